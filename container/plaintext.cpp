// Plaintext: the wiping byte buffer, and the process-wide block allocator it draws on.
#include "plaintext.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "os.h"

class PlaintextImpl {
public:
    unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
    int32_t id;

    explicit PlaintextImpl(int32_t id) : id(id) {}
};

namespace {

void* defaultallocate(uint32_t n) {
    void* block = ::operator new(n);
    largeblockhint(block, n);
    return block;
}

void defaultrelease(void* block, uint32_t) {
    ::operator delete(block);
}

// Creation sequence numbers: diagnostic identities only, so plain counters on the one thread.
int32_t handlecount = 0;
int32_t bodycount = 0;

PlaintextImpl* newbody() {
    return new PlaintextImpl(bodycount++);
}

// Wipes and frees the body's block, if it has one.
void dropblock(PlaintextImpl* impl) {
    if (impl->data) {
        securewipe(impl->data, impl->capacity);
        Plaintext::allocator.release(impl->data, impl->capacity);
        impl->data = nullptr;
    }
}

// Moves the used bytes into a fresh block of n bytes, then wipes and frees the old one.
void moveto(PlaintextImpl* impl, uint32_t n) {
    // The old block is given up only once the new one exists: a failed allocation leaves the
    // buffer as it was.
    unsigned char* block = static_cast<unsigned char*>(Plaintext::allocator.allocate(n));
    if (impl->size != 0) std::memcpy(block, impl->data, impl->size);
    dropblock(impl);
    impl->data = block;
    impl->capacity = n;
}

// Makes room for n bytes the way append promises.
void growfor(PlaintextImpl* impl, uint32_t n) {
    if (n <= impl->capacity) return;
    uint64_t roomy = impl->capacity + uint64_t{impl->capacity} / 2;
    if (roomy > UINT32_MAX) roomy = UINT32_MAX;
    if (roomy > n) {
        try {
            moveto(impl, static_cast<uint32_t>(roomy));
            return;
        } catch (const std::bad_alloc&) {
            // Near the memory limit the exact block may still be had.
        }
    }
    moveto(impl, n);
}

}  // namespace

Plaintext::Allocator Plaintext::allocator = {defaultallocate, defaultrelease};

Plaintext::Plaintext() : id(handlecount++), impl(newbody()) {}

Plaintext::Plaintext(uint32_t n) : id(handlecount++), impl(newbody()) {
    try {
        reserve(n);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        delete impl;
        throw;
    }
}

Plaintext::Plaintext(const Plaintext& other) : id(handlecount++), impl(newbody()) {
    const PlaintextImpl& from = *other.impl;
    try {
        // Even a buffer without a block gives its copy one, of 0 bytes.
        impl->data = static_cast<unsigned char*>(allocator.allocate(from.capacity));
    } catch (...) {
        delete impl;
        throw;
    }
    impl->capacity = from.capacity;
    if (from.size != 0) std::memcpy(impl->data, from.data, from.size);
    impl->size = from.size;
}

Plaintext::~Plaintext() {
    // dropblock wipes the whole block, the used bytes with it.
    dropblock(impl);
    delete impl;
}

unsigned char* Plaintext::data() {
    return impl->data;
}

const unsigned char* Plaintext::data() const {
    return impl->data;
}

uint32_t Plaintext::size() const {
    return impl->size;
}

uint32_t Plaintext::capacity() const {
    return impl->capacity;
}

void Plaintext::reserve(uint32_t n) {
    if (n > impl->capacity) moveto(impl, n);
}

void Plaintext::resize(uint32_t n) {
    if (n == impl->size) return;
    if (n < impl->size) {
        securewipe(impl->data + n, impl->capacity - n);
        impl->size = n;
        return;
    }
    growfor(impl, n);
    impl->size = n;
}

void Plaintext::append(const void* src, uint32_t len) {
    if (len == 0) return;
    uint32_t p = impl->size;
    if (len > UINT32_MAX - p) throw std::bad_alloc();
    // Appending part of ourselves: growth would free the bytes src points at, so remember
    // where they lie and copy from the new block.
    const unsigned char* from = static_cast<const unsigned char*>(src);
    std::less_equal<const unsigned char*> le;
    bool inside = impl->data && le(impl->data, from) && !le(impl->data + p, from);
    uint32_t offset = inside ? static_cast<uint32_t>(from - impl->data) : 0;
    resize(p + len);
    if (inside) from = impl->data + offset;
    std::memmove(impl->data + p, from, len);
}

void Plaintext::clear() {
    if (impl->data) securewipe(impl->data, impl->size);
    impl->size = 0;
}

void Plaintext::swap(Plaintext& other) {
    debugline("Plaintext::swap");
    PlaintextImpl* mine = impl;
    impl = other.impl;
    other.impl = mine;
}

bool Plaintext::equals(const Plaintext& a, const Plaintext& b) {
    if (a.impl->size != b.impl->size) return false;
    return a.impl->size == 0 || std::memcmp(a.impl->data, b.impl->data, a.impl->size) == 0;
}

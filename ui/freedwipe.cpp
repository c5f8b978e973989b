// The wiping wrappers of the system libraries' heap frees, and the import-table patching that
// puts them in place.
#include "freedwipe.h"

#include <windows.h>

#include <cstring>

#include "../container/os.h"

namespace {

using HeapFreeCall = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapReAllocCall = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HandleFreeCall = HANDLE(WINAPI*)(HANDLE);
using FreeCall = void(__cdecl*)(void*);
using ReallocCall = void*(__cdecl*)(void*, size_t);
using MallocCall = void*(__cdecl*)(size_t);
using MsizeCall = size_t(__cdecl*)(void*);

// The functions the import tables named before they were patched: the heap's under both of its
// names (the kernel's and the native one, which need not be the same function), the handles',
// and the C runtime's. One function each: a library that imports the same name from a function
// other than the first one seen keeps its own.
HeapFreeCall heapfree = nullptr, rtlfreeheap = nullptr;
HeapReAllocCall heaprealloc = nullptr, rtlreallocateheap = nullptr;
HandleFreeCall globalfree = nullptr;
HandleFreeCall localfree = nullptr;
FreeCall crtfree = nullptr;
ReallocCall crtrealloc = nullptr;
// The same C runtime's, for the size of a block and a new one.
MallocCall crtmalloc = nullptr;
MsizeCall crtmsize = nullptr;

template <HeapFreeCall* original>
BOOL WINAPI wipingheapfree(HANDLE heap, DWORD flags, LPVOID block) {
    if (block) {
        SIZE_T size = HeapSize(heap, flags & HEAP_NO_SERIALIZE, block);
        if (size != static_cast<SIZE_T>(-1)) securewipe(block, size);
    }
    return (*original)(heap, flags, block);
}

template <HeapReAllocCall* original, HeapFreeCall* release>
LPVOID WINAPI wipingheaprealloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    SIZE_T old = block ? HeapSize(heap, flags & HEAP_NO_SERIALIZE, block) : static_cast<SIZE_T>(-1);
    if (old == static_cast<SIZE_T>(-1) || !*release) return (*original)(heap, flags, block, size);
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
        // Shrinking in place never fails; the tail it gives back goes wiped.
        if (size < old) securewipe(static_cast<char*>(block) + size, old - size);
        return (*original)(heap, flags, block, size);
    }
    // Moved always: the heap's own move would leave the old block as it was. HEAP_ZERO_MEMORY
    // zeroes the whole new block, and the old bytes go over its start, as a reallocation's do.
    LPVOID moved = HeapAlloc(
        heap, flags & (HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS | HEAP_ZERO_MEMORY), size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    securewipe(block, old);
    (*release)(heap, flags & HEAP_NO_SERIALIZE, block);
    return moved;
}

// A global or local memory handle's block, wiped; a discarded or invalid one has no bytes.
template <SIZE_T(WINAPI* sizeof_)(HANDLE), LPVOID(WINAPI* lock)(HANDLE),
          BOOL(WINAPI* unlock)(HANDLE)>
void wipehandle(HANDLE memory) {
    if (!memory) return;
    SIZE_T size = sizeof_(memory);
    if (size == 0) return;
    if (void* bytes = lock(memory)) {
        securewipe(bytes, size);
        unlock(memory);
    }
}

HGLOBAL WINAPI wipingglobalfree(HGLOBAL memory) {
    wipehandle<GlobalSize, GlobalLock, GlobalUnlock>(memory);
    return globalfree(memory);
}

HLOCAL WINAPI wipinglocalfree(HLOCAL memory) {
    wipehandle<LocalSize, LocalLock, LocalUnlock>(memory);
    return localfree(memory);
}

void __cdecl wipingfree(void* block) {
    if (block) securewipe(block, crtmsize(block));
    crtfree(block);
}

void* __cdecl wipingrealloc(void* block, size_t size) {
    if (!block) return crtrealloc(block, size);
    if (size == 0) {
        wipingfree(block);
        return nullptr;
    }
    size_t old = crtmsize(block);
    void* moved = crtmalloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    wipingfree(block);
    return moved;
}

// The wrapper for an import of name whose function is now current, recording current as the
// function the wrapper calls; null when name is none of them, or when a wrapper already calls
// another function of that name.
template <class Call>
void* wrap(Call& original, void* current, Call wrapper) {
    auto function = reinterpret_cast<Call>(current);
    if (!original) original = function;
    return original == function ? reinterpret_cast<void*>(wrapper) : nullptr;
}

HeapFreeCall systemheapfree = nullptr;

void* wrapperfor(const char* name, void* current) {
    if (std::strcmp(name, "HeapFree") == 0)
        return wrap(heapfree, current, &wipingheapfree<&heapfree>);
    if (std::strcmp(name, "RtlFreeHeap") == 0)
        return wrap(rtlfreeheap, current, &wipingheapfree<&rtlfreeheap>);
    // The old block goes back through the kernel's free, which every process has.
    if (std::strcmp(name, "HeapReAlloc") == 0)
        return wrap(heaprealloc, current, &wipingheaprealloc<&heaprealloc, &systemheapfree>);
    if (std::strcmp(name, "RtlReAllocateHeap") == 0)
        return wrap(rtlreallocateheap, current,
                    &wipingheaprealloc<&rtlreallocateheap, &systemheapfree>);
    if (std::strcmp(name, "GlobalFree") == 0) return wrap(globalfree, current, &wipingglobalfree);
    if (std::strcmp(name, "LocalFree") == 0) return wrap(localfree, current, &wipinglocalfree);
    bool isfree = std::strcmp(name, "free") == 0, isrealloc = std::strcmp(name, "realloc") == 0;
    if (!isfree && !isrealloc) return nullptr;
    // The runtime the function lives in, whatever name (an API set) the import gave it.
    HMODULE runtime = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(current), &runtime))
        return nullptr;
    auto msize = reinterpret_cast<MsizeCall>(GetProcAddress(runtime, "_msize"));
    auto malloc_ = reinterpret_cast<MallocCall>(GetProcAddress(runtime, "malloc"));
    if (!msize || !malloc_ || (crtmsize && crtmsize != msize)) return nullptr;
    crtmsize = msize;
    crtmalloc = malloc_;
    return isfree ? wrap(crtfree, current, &wipingfree) : wrap(crtrealloc, current, &wipingrealloc);
}

void patchimports(HMODULE module) {
    auto base = reinterpret_cast<BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return;
    for (auto entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name; ++entry) {
        // Without the names table an import cannot be told from another.
        if (entry->OriginalFirstThunk == 0) continue;
        auto names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto byname =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            void* current = reinterpret_cast<void*>(slots->u1.Function);
            void* wrapper = wrapperfor(reinterpret_cast<const char*>(byname->Name), current);
            if (!wrapper) continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                                &protection))
                continue;
            slots->u1.Function = reinterpret_cast<DWORD_PTR>(wrapper);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
        }
    }
}

}  // namespace

void wipelibraryfrees() {
    static bool done = false;
    if (done) return;
    done = true;
    systemheapfree = reinterpret_cast<HeapFreeCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "HeapFree")));
    // The editor keeps the text; the script library shapes copies of its runs for the screen;
    // the window library holds a copy of every text a message carries between processes.
    for (const wchar_t* name : {L"riched20.dll", L"usp10.dll", L"user32.dll"})
        if (HMODULE module = GetModuleHandleW(name)) patchimports(module);
}

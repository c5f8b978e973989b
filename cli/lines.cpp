// Reading from a descriptor, the same on every platform: a whole stream with a limit, and a line
// of a passphrase source.
#include "notetext.h"
#include "os.h"
#include "system.h"

ReadAll readall(int fd, Plaintext& out, uint32_t limit) {
    uint32_t start = out.size();
    for (;;) {
        uint32_t used = out.size();
        // One byte of room beyond the limit tells a text of exactly limit bytes from a longer one.
        uint32_t left = limit - (used - start) + 1;
        // Room already there (a file's size reserved ahead) is used as it is: growing a full
        // block copies and wipes all of it.
        if (out.capacity() == used) makeroom(out, left < 65536 ? left : 65536);
        uint32_t room = out.capacity() - used;
        if (room > left) room = left;
        int got = readsome(fd, out.data() + used, room);
        if (got < 0) return ReadAll::failed;
        if (got == 0) return ReadAll::ok;
        // The bytes are already in the block; resize only declares them used.
        out.resize(used + static_cast<uint32_t>(got));
        if (out.size() - start > limit) return ReadAll::toolong;
    }
}

LineRead readline(int fd, Plaintext& line) {
    bool any = false;
    for (;;) {
        unsigned char c;
        int got = readsome(fd, &c, 1);
        if (got < 0) return LineRead::failed;
        if (got == 0) break;
        any = true;
        if (c == '\n') break;
        // One byte more than the limit, for the CR of a CR LF line of exactly the limit.
        if (line.size() > passphraselimit) {
            securewipe(&c, 1);
            line.clear();
            return LineRead::toolong;
        }
        pushbyte(line, c);
        securewipe(&c, 1);
    }
    if (!any) return LineRead::end;
    if (line.size() > 0 && line.data()[line.size() - 1] == '\r') line.resize(line.size() - 1);
    if (line.size() > passphraselimit) {
        line.clear();
        return LineRead::toolong;
    }
    return LineRead::line;
}

// Reading a line of a passphrase source, the same on every platform.
#include "notetext.h"
#include "platform.h"
#include "system.h"

LineRead readline(int fd, Plaintext& line) {
    bool any = false;
    for (;;) {
        unsigned char c;
        int got = readbyte(fd, c);
        if (got < 0) return LineRead::failed;
        if (got == 0) break;
        any = true;
        if (c == '\n') break;
        pushbyte(line, c);
        securewipe(&c, 1);
    }
    if (!any) return LineRead::end;
    if (line.size() > 0 && line.data()[line.size() - 1] == '\r') line.resize(line.size() - 1);
    return LineRead::line;
}

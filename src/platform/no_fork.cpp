// Linked into the programs of AddressSanitizer builds only.
//
// That sanitizer's allocator (clang 14) does not hold its locks across fork(), so a child forked while
// another thread is inside malloc can wait forever on a lock no thread of its own will release. SDL shows
// its X11 message boxes from a forked child and waits for it, and its D-Bus client forks a launcher; either
// could hang the program for good. With fork failing, SDL shows the box in the process itself, its own
// fallback, and goes without the bus. The program forks nothing of its own.
#include <cerrno>
#include <unistd.h>

extern "C" pid_t fork()
{
    errno = EAGAIN;
    return -1;
}

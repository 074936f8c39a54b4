// SPDX-License-Identifier: Apache-2.0
// memchr-loop: the reference speed for reading source files.
//
//   memchr-loop FILE...
//
// Reads every named file front to back in 1 MiB blocks with read() and finds
// each line feed with memchr, the least work any line-by-line reader has to
// do.  Prints the total number of line feeds, so that the loop cannot be
// optimised away.  Arguments that begin with "-" are skipped, so the same
// command line as for scrivel can be used.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    static char buf[1 << 20];
    unsigned long long lines = 0;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(errno));
            status = 1;
            continue;
        }
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(errno));
                status = 1;
                break;
            }
            if (n == 0) break;
            const char* p = buf;
            const char* end = buf + n;
            while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
                ++lines;
                p = static_cast<const char*>(lf) + 1;
            }
        }
        close(fd);
    }
    std::printf("%llu\n", lines);
    return status;
}

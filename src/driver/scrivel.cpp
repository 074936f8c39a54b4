#include "scrivel.hpp"

#include "marks-output.hpp"
#include "marks-scanners-c.hpp"
#include "marks-scanners-fixed.hpp"
#include "marks-scanners-opt.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Scrivel {
namespace {

constexpr char Line_Feed = '\n';
constexpr char Form_Feed = '\f';

// One buffer for every file: the unread rest of the current line (at most Max_Line_Length characters once
// the over-long pieces are dropped) and the one or two bytes after its line feed that decide its fate,
// followed by the next block.
char Buffer[Max_Line_Length + 2 + Block_Size];

enum class Open_Result { Opened, Not_Found, Cannot_Open };

Open_Result Open_File(const std::string& name, int& fd) {
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return Open_Result::Opened;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Open_Result::Not_Found;
    default:
        return Open_Result::Cannot_Open;
    }
}

void Put_Too_Long() {
    Marks::Put_Diagnostic("Source-file line is too long (over " + std::to_string(Max_Line_Length) +
                          " characters).");
}

// Hands one complete line (or the last piece of an over-long one) to the engine without its spaces at
// either end; only spaces are removed.
void Hand_Over(const char* first, const char* last, Marks::Line_T line) {
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    Marks::Scan_Line(std::string_view(first, static_cast<std::size_t>(last - first)), line);
}

}  // namespace

void Start_Up() {
    Marks::Output::Start_Up();
    Marks::Scanners::Start_Up();
    Marks::Start_Up();
    Marks::Scanners::C::Start_Up();
    Marks::Scanners::Fixed::Start_Up();
    Marks::Scanners::Opt::Start_Up();
}

void Process_Lines(int fd, bool regular) {
    char* const base = Buffer;
    char* start = base;  // the first byte of the current line not yet dropped
    char* end = base;    // the end of the bytes read
    bool at_end = false;
    Marks::Line_T line = 1;

    for (;;) {
        for (;;) {
            auto* feed = static_cast<char*>(std::memchr(start, Line_Feed, static_cast<std::size_t>(end - start)));
            if (feed == nullptr) {
                // A line not yet ended: drop every 2000 characters that have more of the line after them.
                while (static_cast<std::size_t>(end - start) > Max_Line_Length) {
                    Put_Too_Long();
                    start += Max_Line_Length;
                }
                if (at_end) {
                    if (start < end) Hand_Over(start, end, line);
                    return;
                }
                break;
            }
            while (static_cast<std::size_t>(feed - start) > Max_Line_Length) {
                Put_Too_Long();
                start += Max_Line_Length;
            }
            // In a plain file a form feed right after the line feed is a page break; in other files it is
            // an ordinary character of the next line.
            char* after = feed + 1;
            bool page_break = false;
            if (regular) {
                if (after == end && !at_end) break;
                page_break = after < end && *after == Form_Feed;
                if (page_break) ++after;
            }
            // An empty last line is not read: nothing after its line feed (and page break) means the end.
            if (feed == start && after == end) {
                if (at_end) return;
                break;
            }
            Hand_Over(start, feed, line);
            line = page_break ? 1 : line + 1;
            start = after;
        }

        // Keep the unfinished line at the front and read the next block behind it.
        std::size_t kept = static_cast<std::size_t>(end - start);
        std::memmove(base, start, kept);
        start = base;
        end = base + kept;
        Marks::Output::Flush();
        ssize_t got;
        do {
            got = ::read(fd, end, Block_Size);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            Marks::Put_Diagnostic("Cannot read, perhaps not a text file.");
            return;
        }
        if (got == 0) at_end = true;
        end += got;
    }
}

void Process_File(std::string_view name) {
    std::string file(name);
    int fd = -1;
    switch (Open_File(file, fd)) {
    case Open_Result::Not_Found:
        Marks::Output::Put_Error_Line(file + ":Cannot find this file.\n");
        return;
    case Open_Result::Cannot_Open:
        Marks::Output::Put_Error_Line(file + ":Cannot open this file.\n");
        return;
    case Open_Result::Opened:
        break;
    }
    struct stat status {};
    bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    Marks::Start_File(std::move(file));
    Process_Lines(fd, regular);
    Marks::End_File();
    ::close(fd);
}

void Process_Argument(std::string_view argument) {
    if (argument.starts_with('-')) {
        Marks::Choose_Format(argument);
    } else {
        Process_File(argument);
    }
}

int Run(int argc, char** argv) {
    Start_Up();
    for (int i = 1; i < argc; ++i) Process_Argument(argv[i]);
    return Marks::Output::Finish();
}

}  // namespace Scrivel

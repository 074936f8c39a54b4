#include "scrivel.hpp"

#include "marks-output.hpp"
#include "marks-scanners-c.hpp"
#include "marks-scanners-fixed.hpp"
#include "marks-scanners-opt.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Scrivel {
namespace {

constexpr char Line_Feed = '\n';
constexpr char Form_Feed = '\f';

// The line feeds are found 64 bytes at a time, which may look up to 63 bytes past the data read; the
// indentation of a line is measured 32 bytes at a time, which may look up to 31 bytes past it.
constexpr std::size_t Chunk_Size = 64;

// One buffer for every file: the unread rest of the current line (at most Max_Line_Length characters once
// the over-long pieces are dropped) and the one or two bytes after its line feed that decide its fate,
// followed by the next block.
alignas(Chunk_Size) char Buffer[Max_Line_Length + 2 + Block_Size + Chunk_Size];

// A bit for every line feed among the 64 bytes at p.
std::uint64_t Line_Feed_Bits(const char* p) {
#if defined(__SSE2__)
    const __m128i feeds = _mm_set1_epi8(Line_Feed);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        bits |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)))) << (16 * i);
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < Chunk_Size; ++i) bits |= std::uint64_t(p[i] == Line_Feed) << i;
    return bits;
#endif
}

// The first line feed at or after p; the caller has put one where the search must end.
char* Next_Line_Feed(char* p) {
    std::uint64_t bits = Line_Feed_Bits(p);
    while (bits == 0) {
        p += Chunk_Size;
        bits = Line_Feed_Bits(p);
    }
    return p + std::countr_zero(bits);
}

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

// The number of spaces at the start of the 32 bytes at p (32 when all are spaces). Deep indentation is
// common, and a second step for it would be a branch hard to foresee.
unsigned Leading_Spaces(const char* p) {
#if defined(__SSE2__)
    const __m128i spaces = _mm_set1_epi8(' ');
    auto mask = [&](int i) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces)));
    };
    std::uint64_t others = ~std::uint64_t(mask(0) | mask(1) << 16);
    return static_cast<unsigned>(std::countr_zero(others));
#else
    unsigned n = 0;
    while (n < 32 && p[n] == ' ') ++n;
    return n;
#endif
}

// Hands one complete line (or the last piece of an over-long one) to the engine without its spaces at
// either end; only spaces are removed. The byte at last is a line feed, so the indentation is measured 32
// bytes at a time without a look at the length: the count stops at the line feed at the latest.
[[gnu::always_inline]] inline void Hand_Over(const char* first, const char* last, Marks::Line_T line) {
    unsigned spaces;
    do {
        spaces = Leading_Spaces(first);
        first += spaces;
    } while (spaces == 32);
    while (last > first && last[-1] == ' ') --last;
    Marks::Scan_Line(std::string_view(first, static_cast<std::size_t>(last - first)), line);
}

}  // namespace

void Start_Up() {
    // The buffer is touched once here, so that the memory in use is the same for a small file and a big one.
    std::memset(Buffer, 0, sizeof Buffer);
    Marks::Output::Start_Up();
    Marks::Scanners::Start_Up();
    Marks::Start_Up();
    Marks::Scanners::C::Start_Up();
    Marks::Scanners::Fixed::Start_Up();
    Marks::Scanners::Opt::Start_Up();
}

namespace {

// The line loop, made once for plain files and once for the others, so the choice costs nothing per line.
template <bool regular>
void Read_Lines(int fd, std::int64_t size) {
    char* const base = Buffer;
    char* start = base;  // the first byte of the current line not yet dropped
    char* end = base;    // the end of the bytes read
    bool at_end = false;
    Marks::Line_T line = 1;
    std::int64_t total = 0;  // bytes read so far
    // Signed, as the distances are: after a line the start may already lie past the search limit.
    constexpr std::ptrdiff_t Longest = Max_Line_Length;

    for (;;) {
        // In a plain file a line is taken only once the two bytes after its line feed are in the buffer:
        // they decide the page break and the end rule. Elsewhere, and at the end of the file, a line is
        // taken at once, and only an empty one waits for the byte after it. A line feed put after the
        // data ends the search; at the end of the file it also stands for the missing byte after a last
        // line feed, which is no form feed.
        char* limit = end;
        if (regular && !at_end) limit = end - start > 2 ? end - 2 : start;
        *end = Line_Feed;
        for (;;) {
            // The search for the line feed starts afresh at every line: most lines end within the 64 bytes
            // from their start, so the test of the bits is foreseen except for long lines, where a pass
            // over fixed chunks would have to guess at every line whether its chunk holds another line feed.
            std::uint64_t bits = Line_Feed_Bits(start);
            char* feed = start + std::countr_zero(bits);
            // Rare cases, in one test: a line of 64 bytes or more (the only ones that can be over-long), a
            // line feed at the last byte before the limit or later (the stop, and an empty line that may
            // be the last), a form feed after the line feed. Every other line is followed by the next one
            // right after its line feed.
            if (bits == 0 || feed + 1 >= limit || feed[1] == Form_Feed) {
                if (bits == 0) feed = Next_Line_Feed(start + Chunk_Size);
                if (feed >= limit) break;
                // In a plain file a form feed right after the line feed is a page break; in other files it
                // is an ordinary character of the next line.
                bool page_break = regular && feed[1] == Form_Feed;
                char* after = feed + 1 + page_break;
                // An empty last line is not read: nothing after its line feed (and page break) is the end.
                if (feed == start && after == end) {
                    if (at_end) return;
                    goto refill;
                }
                while (feed - start > Longest) {
                    Put_Too_Long();
                    start += Max_Line_Length;
                }
                Hand_Over(start, feed, line);
                line = page_break ? 1 : line + 1;
                start = after;
                continue;
            }
            Hand_Over(start, feed, line);
            ++line;
            start = feed + 1;
        }
        // A line not yet ended: drop every 2000 characters that have more of the line after them.
        while (limit - start > Longest) {
            Put_Too_Long();
            start += Max_Line_Length;
        }
        if (at_end) {
            if (start < end) Hand_Over(start, end, line);
            return;
        }

    refill:
        // Keep the unfinished line at the front and read the next block behind it.
        std::size_t kept = static_cast<std::size_t>(end - start);
        std::memmove(base, start, kept);
        start = base;
        end = base + kept;
        // Results wait in the output buffer while a plain file is read; before a read that may wait for
        // a writer (a pipe, a terminal) they go out, so nothing produced waits while the program waits.
        if (!regular) Marks::Output::Flush();
        ssize_t got;
        do {
            got = ::read(fd, end, Block_Size);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            Marks::Put_Diagnostic("Cannot read, perhaps not a text file.");
            return;
        }
        total += got;
        // A short read that brings the file to the size it had when it was opened is its end: a further
        // read could only see bytes written after that, and for a small file it would double the reads.
        if (got == 0 || (size > 0 && got < static_cast<ssize_t>(Block_Size) && total == size)) at_end = true;
        end += got;
    }
}

}  // namespace

void Process_Lines(int fd, bool regular, std::int64_t size) {
    if (regular) {
        Read_Lines<true>(fd, size);
    } else {
        Read_Lines<false>(fd, size);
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
    Process_Lines(fd, regular, regular ? static_cast<std::int64_t>(status.st_size) : -1);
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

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
#include <new>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The wide steps are made on x86-64; -DSCRIVEL_WIDE_STEPS=0 leaves them out, to measure the narrow ones.
#if !defined(SCRIVEL_WIDE_STEPS)
#if defined(__x86_64__) && defined(__GNUC__)
#define SCRIVEL_WIDE_STEPS 1
#else
#define SCRIVEL_WIDE_STEPS 0
#endif
#endif
#if SCRIVEL_WIDE_STEPS
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Scrivel {
namespace {

constexpr char Line_Feed = '\n';
constexpr char Form_Feed = '\f';

// The line feeds are found 64 bytes at a time, which may look up to 63 bytes past the data read; the
// indentation of a line is measured 32 bytes at a time, which may look up to 31 bytes past it. The line
// loop also puts a line feed and a form feed right after the data.
constexpr std::size_t Chunk_Size = 64;

// One buffer for every file: the unread rest of the current line (at most Max_Line_Length characters once
// the over-long pieces are dropped) and the one or two bytes after its line feed that decide its fate,
// followed by the next block.
alignas(Chunk_Size) char Buffer[Max_Line_Length + 2 + Block_Size + Chunk_Size];

// The byte searches of the line loop, in two widths with the same results. Narrow_Steps looks at 16 bytes
// at a time with SSE2, which every x86-64 processor has (a plain loop elsewhere); Wide_Steps at 32 with
// AVX2, where the processor has it, which saves about a dozen instructions a line.
struct Narrow_Steps {
    // The position of the lowest bit that is set; bits is not 0.
    static std::size_t Lowest_Bit(std::uint64_t bits) { return static_cast<unsigned>(std::countr_zero(bits)); }

    // A bit for every line feed among the 64 bytes at p.
    static std::uint64_t Line_Feed_Bits(const char* p) {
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

    // The number of spaces at the start of the 32 bytes at p (32 when all are spaces). Deep indentation is
    // common, and a second step for it would be a branch hard to foresee.
    static std::size_t Leading_Spaces(const char* p) {
#if defined(__SSE2__)
        const __m128i spaces = _mm_set1_epi8(' ');
        auto mask = [&](int i) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces)));
        };
        return Lowest_Bit(~std::uint64_t(mask(0) | mask(1) << 16));
#else
        std::size_t n = 0;
        while (n < 32 && p[n] == ' ') ++n;
        return n;
#endif
    }
};

#if SCRIVEL_WIDE_STEPS
// Every processor with AVX2 has BMI too, whose 64-bit count of trailing zeros saves a widening per line.
struct Wide_Steps {
    [[gnu::target("avx2,bmi")]] static std::size_t Lowest_Bit(std::uint64_t bits) { return _tzcnt_u64(bits); }

    [[gnu::target("avx2,bmi")]] static std::uint64_t Line_Feed_Bits(const char* p) {
        const __m256i feeds = _mm256_set1_epi8(Line_Feed);
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feeds)))) |
               std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feeds)))) << 32;
    }

    [[gnu::target("avx2,bmi")]] static std::size_t Leading_Spaces(const char* p) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i spaces = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
        return _tzcnt_u32(~static_cast<std::uint32_t>(_mm256_movemask_epi8(spaces)));
    }
};
#endif

// The first line feed at or after p; the caller has put one where the search must end.
template <typename Steps>
[[gnu::always_inline]] inline char* Next_Line_Feed(char* p) {
    std::uint64_t bits = Steps::Line_Feed_Bits(p);
    while (bits == 0) {
        p += Chunk_Size;
        bits = Steps::Line_Feed_Bits(p);
    }
    return p + Steps::Lowest_Bit(bits);
}

enum class Open_Result { Opened, Not_Found, Cannot_Open, No_Resource };

// Opens without waiting: a FIFO opens at once, with or without a writer (Wait_For_Input then waits for one,
// once all that was produced is out); for a plain file the flag costs nothing.
Open_Result Open_File(const std::string& name, int& fd) {
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return Open_Result::Opened;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Open_Result::Not_Found;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return Open_Result::No_Resource;
    default:
        return Open_Result::Cannot_Open;
    }
}

// Makes a file that is not a plain one ready for the line reader's blocking reads. A FIFO's writer may be
// waiting for what this run has produced so far: it is handed over first, and then the run waits, as a
// blocking open would, until a writer has written or has come and gone. The file stays the one opened, so
// no writer is left without its reader.
void Wait_For_Input(int fd, const struct stat& status, bool known) {
    if (known && S_ISFIFO(status.st_mode)) {
        Marks::Output::Flush();
        pollfd wanted{fd, POLLIN, 0};
        while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {
        }
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void Put_Too_Long() {
    Marks::Put_Diagnostic("Source-file line is too long (over " + std::to_string(Max_Line_Length) +
                          " characters).");
}

// Hands one complete line (or the last piece of an over-long one) to the engine without its spaces at
// either end; only spaces are removed. The byte at last is a line feed, so the indentation is measured 32
// bytes at a time without a look at the length: the count stops at the line feed at the latest. spaces is
// the count of the first 32 bytes at first.
template <typename Steps>
[[gnu::always_inline]] inline void Hand_Over(const char* first, const char* last, Marks::Line_T line,
                                             std::size_t spaces) {
    first += spaces;
    while (spaces == 32) {
        spaces = Steps::Leading_Spaces(first);
        first += spaces;
    }
    while (last > first && last[-1] == ' ') --last;
    Marks::Scan_Line(std::string_view(first, static_cast<std::size_t>(last - first)), line);
}

template <typename Steps>
[[gnu::always_inline]] inline void Hand_Over(const char* first, const char* last, Marks::Line_T line) {
    Hand_Over<Steps>(first, last, line, Steps::Leading_Spaces(first));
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

// Signed, as the distances are: after a line the start may already lie past the search limit.
constexpr std::ptrdiff_t Longest = Max_Line_Length;

bool Wide_Steps_Run_Here() {
#if SCRIVEL_WIDE_STEPS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
    return false;
#endif
}

Byte_Steps_T Steps_In_Use = Wide_Steps_Run_Here() ? Byte_Steps_T::Wide : Byte_Steps_T::Narrow;

// The lines from start on that need no care, nearly all of them: each is at most Max_Line_Length long and
// its line feed is followed by a byte other than a form feed. Hands them to the engine and returns the start
// of the first line that is not such, with line its number. Its own function, so that the few values of the
// loop stay in registers. The caller makes sure that it stops where the lines that may be taken end.
template <typename Steps>
[[gnu::always_inline]] inline char* Take_Common_Lines(char* start, Marks::Line_T& line) {
    Marks::Line_T number = line;
    for (;;) {
        // The search for the line feed starts afresh at every line: most lines end within the 64 bytes from
        // their start, so the test of the bits is foreseen except for long lines, where a pass over fixed
        // chunks would have to guess at every line whether its chunk holds another line feed.
        // The indentation is measured at once, from the same bytes in the processor's registers.
        std::uint64_t bits = Steps::Line_Feed_Bits(start);
        std::size_t spaces = Steps::Leading_Spaces(start);
        char* feed = start + Steps::Lowest_Bit(bits);
        if (bits == 0) {
            // A line of 64 bytes or more; one that is over-long is left to the caller.
            bits = Steps::Line_Feed_Bits(start + Chunk_Size);
            if (bits != 0) {
                feed = start + Chunk_Size + Steps::Lowest_Bit(bits);
            } else {
                feed = Next_Line_Feed<Steps>(start + 2 * Chunk_Size);
                if (feed - start > Longest) break;
            }
        }
        if (feed[1] == Form_Feed) break;
        Hand_Over<Steps>(start, feed, number, spaces);
        ++number;
        start = feed + 1;
    }
    line = number;
    return start;
}

[[gnu::noinline]] char* Take_Lines_Narrow(char* start, Marks::Line_T& line) {
    return Take_Common_Lines<Narrow_Steps>(start, line);
}

#if SCRIVEL_WIDE_STEPS
// Compiled for AVX2, so that the wide steps are built into it; the processor is asked once, at start-up.
[[gnu::noinline, gnu::target("avx2,bmi")]] char* Take_Lines_Wide(char* start, Marks::Line_T& line) {
    return Take_Common_Lines<Wide_Steps>(start, line);
}
#endif

// The common lines from start on whose line feed comes before the last byte before limit; end is the end of
// the data, where a line feed has been put. The one test of the loop after a line feed, for a form feed,
// also stops it at the end of those lines: while it runs, the bytes from the last one before limit up to
// end are form feeds, and so is the byte after the line feed at end. A line feed among them is not found,
// and one just before them, or the one at end, is followed by a form feed.
char* Take_Lines(char* start, char* limit, char* end, Marks::Line_T& line) {
    if (limit - start < 2) return start;
    char* stop = limit - 1;
    char saved[3];
    auto count = static_cast<std::size_t>(end - stop);  // 1, or 3 in a plain file that goes on
    for (std::size_t i = 0; i < count; ++i) {
        saved[i] = stop[i];
        stop[i] = Form_Feed;
    }
    end[1] = Form_Feed;
#if SCRIVEL_WIDE_STEPS
    if (Steps_In_Use == Byte_Steps_T::Wide) {
        start = Take_Lines_Wide(start, line);
    } else {
        start = Take_Lines_Narrow(start, line);
    }
#else
    start = Take_Lines_Narrow(start, line);
#endif
    for (std::size_t i = 0; i < count; ++i) stop[i] = saved[i];
    return start;
}

// The line loop, made once for plain files and once for the others, so the choice costs nothing per line.
template <bool regular>
void Read_Lines(int fd, std::int64_t size) {
    char* const base = Buffer;
    char* start = base;  // the first byte of the current line not yet dropped
    char* end = base;    // the end of the bytes read
    bool at_end = false;
    Marks::Line_T line = 1;
    std::int64_t total = 0;  // bytes read so far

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
            start = Take_Lines(start, limit, end, line);
            // The line at start needs care: its line feed is the last byte before the limit or later (the
            // stop, and an empty line that may be the last), it is over-long, or a form feed follows it.
            char* feed = Next_Line_Feed<Narrow_Steps>(start);
            if (feed >= limit) break;
            // In a plain file a form feed right after the line feed is a page break; in other files it is
            // an ordinary character of the next line.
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
            Hand_Over<Narrow_Steps>(start, feed, line);
            line = page_break ? 1 : line + 1;
            start = after;
        }
        // A line not yet ended: drop every 2000 characters that have more of the line after them.
        while (limit - start > Longest) {
            Put_Too_Long();
            start += Max_Line_Length;
        }
        if (at_end) {
            if (start < end) Hand_Over<Narrow_Steps>(start, end, line);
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

Byte_Steps_T Set_Byte_Steps(Byte_Steps_T steps) {
    Steps_In_Use = steps == Byte_Steps_T::Wide && Wide_Steps_Run_Here() ? Byte_Steps_T::Wide : Byte_Steps_T::Narrow;
    return Steps_In_Use;
}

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
    case Open_Result::No_Resource:
        // Said of the file as for any file that cannot be opened, but the run has failed, not the file.
        Marks::Output::Note_Failure();
        [[fallthrough]];
    case Open_Result::Cannot_Open:
        Marks::Output::Put_Error_Line(file + ":Cannot open this file.\n");
        return;
    case Open_Result::Opened:
        break;
    }
    struct stat status {};
    bool known = ::fstat(fd, &status) == 0;
    bool regular = known && S_ISREG(status.st_mode);
    if (regular && Marks::Output::Is_Standard_Output(status)) {
        // Reading the file that the results go to would feed them back in, without end.
        Marks::Output::Put_Error_Line(file + ":Input file is also the output.\n");
        ::close(fd);
        return;
    }
    if (!regular) Wait_For_Input(fd, status, known);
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
    try {
        Start_Up();
        for (int i = 1; i < argc; ++i) Process_Argument(argv[i]);
    } catch (const std::bad_alloc&) {
        // The results produced so far still go out, and the line that says why the run stopped.
        Marks::Output::Put_Out_Of_Memory();
    }
    return Marks::Output::Finish();
}

}  // namespace Scrivel

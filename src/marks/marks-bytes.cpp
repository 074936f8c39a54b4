// SPDX-License-Identifier: Apache-2.0
#include "marks-bytes.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#if !defined(SCRIVEL_PORTABLE) && defined(__x86_64__) && defined(__GNUC__)
#define SCRIVEL_X86 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define SCRIVEL_X86 0
#endif

namespace Marks::Bytes {
namespace {

bool Is_Quoted(char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; }

// Whether the sieve stops the line that holds the byte at p.
bool Flagged(const char* p, const Sieve_T& sieve) {
    return (sieve.Has_Tag && p[0] == sieve.Head && p[sieve.Reach] == sieve.Tail) ||
           (sieve.Page_Breaks && p[0] == '\n' && p[1] == '\f') ||
           (sieve.Has_Word && !sieve.Word_Three && (p[0] | 0x20) == sieve.Word_Head &&
            (p[1] | 0x20) == sieve.Word_Tail) ||
           (sieve.Word_Three && (p[0] | 0x20) == sieve.Word_Before && (p[1] | 0x20) == sieve.Word_Head &&
            (p[2] | 0x20) == sieve.Word_Tail);
}

#if SCRIVEL_X86
// Every processor feature the fast routines are compiled for, and so every feature the processor must report
// before they run: without one, its instructions fault or, as lzcnt does (run as bsr), give other answers.
// Written as F(name, CPUID leaf, register, bit) for each feature, with Sep between two.
#define SCRIVEL_FAST_FEATURES(F, Sep)                                                                        \
    F("avx", 1, Ecx, 28) Sep F("avx2", 7, Ebx, 5) Sep F("bmi", 7, Ebx, 3) Sep F("lzcnt", 0x80000001, Ecx, 5) \
    Sep F("popcnt", 1, Ecx, 23)
#define SCRIVEL_FEATURE_NAME(name, leaf, reg, bit) name
#define SCRIVEL_FEATURE_REPORTED(name, leaf, reg, bit) Reported(leaf, Reg_T::reg, bit)
#define SCRIVEL_AVX2 [[gnu::target(SCRIVEL_FAST_FEATURES(SCRIVEL_FEATURE_NAME, ","))]]

SCRIVEL_AVX2 inline __m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

SCRIVEL_AVX2 inline std::uint64_t Bits(__m256i low, __m256i high) {
    return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(low))) |
           std::uint64_t(std::uint32_t(_mm256_movemask_epi8(high))) << 32;
}

// The bytes among the 32 at p that stop their line, with the line feeds among them.
// Word: 0, none; 2, the word's last two letters; 3, its last three.
template <bool Tag, bool Pages, int Word>
SCRIVEL_AVX2 inline __m256i Stops(const char* p, __m256i bytes, __m256i feeds, const Sieve_T& sieve) {
    __m256i stop = _mm256_setzero_si256();
    if constexpr (Word == 2) {
        const __m256i lower = _mm256_set1_epi8(0x20);
        stop = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_or_si256(bytes, lower), _mm256_set1_epi8(sieve.Word_Head)),
            _mm256_cmpeq_epi8(_mm256_or_si256(Load(p + 1), lower), _mm256_set1_epi8(sieve.Word_Tail)));
    }
    if constexpr (Word == 3) {
        const __m256i lower = _mm256_set1_epi8(0x20);
        stop = _mm256_and_si256(
            _mm256_and_si256(
                _mm256_cmpeq_epi8(_mm256_or_si256(bytes, lower), _mm256_set1_epi8(sieve.Word_Before)),
                _mm256_cmpeq_epi8(_mm256_or_si256(Load(p + 1), lower), _mm256_set1_epi8(sieve.Word_Head))),
            _mm256_cmpeq_epi8(_mm256_or_si256(Load(p + 2), lower), _mm256_set1_epi8(sieve.Word_Tail)));
    }
    if constexpr (Tag) {
        stop = _mm256_or_si256(stop, _mm256_and_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(sieve.Head)),
                                                      _mm256_cmpeq_epi8(Load(p + sieve.Reach),
                                                                        _mm256_set1_epi8(sieve.Tail))));
    }
    if constexpr (Pages) {
        stop = _mm256_or_si256(stop, _mm256_and_si256(feeds, _mm256_cmpeq_epi8(Load(p + 1), _mm256_set1_epi8('\f'))));
    }
    return stop;
}

// The step of 64 bytes at p that ends a pass, bit by bit: feeds and flags are its line feeds and the bytes
// that stop their lines, of which only those before last count.
SCRIVEL_AVX2 inline Passed_T Last_Step(const char* p, const char* last, const char* line, std::uint64_t lines,
                                       std::uint64_t feeds, std::uint64_t flags, std::ptrdiff_t longest) {
    if (auto room = static_cast<std::size_t>(last - p); room < 64) {
        std::uint64_t inside = (std::uint64_t(1) << room) - 1;
        feeds &= inside;
        flags &= inside;
    }
    if (flags != 0) feeds &= (flags & (~flags + 1)) - 1;  // the line feeds before the first stop
    if (feeds != 0) {
        // Only the first line feed of a step can end a line that began before it.
        if (p + _tzcnt_u64(feeds) - line > longest) return {line, lines};
        lines += static_cast<std::uint64_t>(_mm_popcnt_u64(feeds));
        line = p + 64 - _lzcnt_u64(feeds);
    }
    return {line, lines};
}

// 64 bytes a step: a bit for every line feed and for every byte that stops its line. Whole steps without
// a stop take the short way: the stops are tested in the vector registers, and the first line feed of a
// step is measured against the line's start only when that start lies far enough back for the line to be
// over-long. A step without a line feed takes the same way, with no branch of its own: in code where some
// lines are long such steps come at random, and a branch on them goes wrong often. Without a line feed the
// measure takes the end of the step (tzcnt of no bits is 64), so a line that is over-long there already
// stops, as it would at its line feed. The step with a stop, or with the last bytes before last, is looked
// at bit by bit.
template <bool Tag, bool Pages, int Word>
SCRIVEL_AVX2 Passed_T Pass_Lines_Avx2(const char* first, const char* last, const Sieve_T& sieve) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const auto longest = static_cast<std::ptrdiff_t>(sieve.Longest);
    const char* line = first;
    std::uint64_t lines = 0;
    const char* p = first;
    for (; last - p >= 64; p += 64) {
        __m256i low = Load(p), high = Load(p + 32);
        __m256i low_feeds = _mm256_cmpeq_epi8(low, feed), high_feeds = _mm256_cmpeq_epi8(high, feed);
        if constexpr (Tag || Pages || Word != 0) {
            __m256i low_stops = Stops<Tag, Pages, Word>(p, low, low_feeds, sieve);
            __m256i high_stops = Stops<Tag, Pages, Word>(p + 32, high, high_feeds, sieve);
            __m256i stops = _mm256_or_si256(low_stops, high_stops);
            if (!_mm256_testz_si256(stops, stops)) {
                return Last_Step(p, last, line, lines, Bits(low_feeds, high_feeds), Bits(low_stops, high_stops),
                                 longest);
            }
        }
        std::uint64_t feeds = Bits(low_feeds, high_feeds);
        if (p - line > longest - 64 && p + _tzcnt_u64(feeds) - line > longest) return {line, lines};
        lines += static_cast<std::uint64_t>(_mm_popcnt_u64(feeds));
        // The start of the line moves behind the last line feed, where there is one: a conditional move,
        // since the compiler makes a branch of any form of the choice written in C++.
        const char* after = p + 64 - _lzcnt_u64(feeds);
        __asm__("test %[feeds], %[feeds]\n\tcmovnz %[after], %[line]"
                : [line] "+r"(line)
                : [feeds] "r"(feeds), [after] "r"(after)
                : "cc");
    }
    if (p >= last) return {line, lines};
    __m256i low = Load(p), high = Load(p + 32);
    __m256i low_feeds = _mm256_cmpeq_epi8(low, feed), high_feeds = _mm256_cmpeq_epi8(high, feed);
    std::uint64_t flags = 0;
    if constexpr (Tag || Pages || Word != 0) {
        flags = Bits(Stops<Tag, Pages, Word>(p, low, low_feeds, sieve),
                     Stops<Tag, Pages, Word>(p + 32, high, high_feeds, sieve));
    }
    return Last_Step(p, last, line, lines, Bits(low_feeds, high_feeds), flags, longest);
}

template <int Word>
SCRIVEL_AVX2 Passed_T Pass_Lines_Fast_For(const char* first, const char* last, const Sieve_T& sieve) {
    if (sieve.Has_Tag) {
        return sieve.Page_Breaks ? Pass_Lines_Avx2<true, true, Word>(first, last, sieve)
                                 : Pass_Lines_Avx2<true, false, Word>(first, last, sieve);
    }
    return sieve.Page_Breaks ? Pass_Lines_Avx2<false, true, Word>(first, last, sieve)
                             : Pass_Lines_Avx2<false, false, Word>(first, last, sieve);
}

SCRIVEL_AVX2 Passed_T Pass_Lines_Fast(const char* first, const char* last, const Sieve_T& sieve) {
    if (sieve.Word_Three) return Pass_Lines_Fast_For<3>(first, last, sieve);
    return sieve.Has_Word ? Pass_Lines_Fast_For<2>(first, last, sieve) : Pass_Lines_Fast_For<0>(first, last, sieve);
}

// 64 bytes a step: the bits of the line feeds, taken lowest first. A step is begun only while the feeds
// of a whole step still fit.
SCRIVEL_AVX2 Feeds_T Find_Line_Feeds_Fast(const char* first, const char* last, std::uint32_t* feeds) {
    const __m256i feed = _mm256_set1_epi8('\n');
    std::size_t count = 0;
    const char* p = first;
    for (; p < last && count + 64 <= Feeds_Room; p += 64) {
        std::uint64_t bits = Bits(_mm256_cmpeq_epi8(Load(p), feed), _mm256_cmpeq_epi8(Load(p + 32), feed));
        if (auto room = static_cast<std::size_t>(last - p); room < 64) bits &= (std::uint64_t(1) << room) - 1;
        const auto base = static_cast<std::uint32_t>(p - first);
        while (bits != 0) {
            feeds[count++] = base + static_cast<std::uint32_t>(_tzcnt_u64(bits));
            bits = _blsr_u64(bits);
        }
    }
    return {std::min(p, last), count};
}

// Two fixed-size moves that overlap, unless the size is a power of two; three single bytes below 4, which
// overlap too. The bytes moved, zeros above them, are checked in one step.
bool Copy_Short_Field_Fast(char* to, std::string_view text) {
    const char* from = text.data();
    const std::size_t size = text.size();
    std::uint64_t first = 0, last = 0;  // the bytes moved, zeros above them, which are not quoted
    if (size >= 8) {
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + size - 8, 8);
        std::memcpy(to, &first, 8);
        std::memcpy(to + size - 8, &last, 8);
    } else if (size >= 4) {
        std::uint32_t first4, last4;
        std::memcpy(&first4, from, 4);
        std::memcpy(&last4, from + size - 4, 4);
        std::memcpy(to, &first4, 4);
        std::memcpy(to + size - 4, &last4, 4);
        first = first4;
        last = last4;
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
        first = static_cast<unsigned char>(from[0]) | std::uint64_t(static_cast<unsigned char>(from[size / 2])) << 8;
        last = static_cast<unsigned char>(from[size - 1]);
    }
    __m128i both = _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
    auto is = [&](char c) { return _mm_cmpeq_epi8(both, _mm_set1_epi8(c)); };
    __m128i quoted = _mm_or_si128(_mm_or_si128(is(','), is('"')), _mm_or_si128(is('\n'), is('\r')));
    return _mm_movemask_epi8(quoted) != 0;
}

// 32 bytes a step with AVX2, each byte classified by its two halves: the set gives each of its bytes a bit
// of its own, and a table for each half says which bytes of the set have that half; a byte is held when the
// two tables share a bit for it. The mask is turned over when the bytes looked for are those the set does not
// hold. The step that would reach past last is taken back to end at last, so it overlaps the step before; a
// range of less than 32 bytes goes byte by byte.
// The bits of the 32 bytes at p that the set holds.
SCRIVEL_AVX2 inline std::uint32_t Held_Bits(const char* p, __m256i low_table, __m256i high_table) {
    const __m256i half = _mm256_set1_epi8(0x0f);
    __m256i chunk = Load(p);
    __m256i low = _mm256_shuffle_epi8(low_table, _mm256_and_si256(chunk, half));
    __m256i high = _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(chunk, 4), half));
    __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// The bits of the 64 bytes at p that the set holds.
SCRIVEL_AVX2 std::uint64_t Held_64_Fast(const char* p, const Byte_Set_T& set) {
    const __m256i low_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.Low_Halves()));
    const __m256i high_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.High_Halves()));
    return std::uint64_t(Held_Bits(p, low_table, high_table)) |
           std::uint64_t(Held_Bits(p + 32, low_table, high_table)) << 32;
}

template <bool Held>
SCRIVEL_AVX2 const char* Find_Fast(const char* first, const char* last, const Byte_Set_T& set) {
    const auto size = static_cast<std::size_t>(last - first);
    if (size < 32) return Held ? Plain::Find_Any(first, last, set) : Plain::Find_Not_Any(first, last, set);
    const __m256i low_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.Low_Halves()));
    const __m256i high_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.High_Halves()));
    for (const char* p = first;; p += 32) {
        if (last - p < 32) p = last - 32;
        std::uint32_t found = Held_Bits(p, low_table, high_table);
        if (!Held) found = ~found;
        if (found != 0) return p + std::countr_zero(found);
        if (p + 32 == last) return last;
    }
}

enum class Reg_T { Eax, Ebx, Ecx, Edx };

// Whether CPUID reports the bit in the register for the leaf (subleaf 0); false for a leaf beyond the last.
bool Reported(unsigned leaf, Reg_T reg, unsigned bit) {
    unsigned regs[4] = {};
    if (__get_cpuid_count(leaf, 0, &regs[0], &regs[1], &regs[2], &regs[3]) == 0) return false;
    return (regs[static_cast<int>(reg)] >> bit & 1) != 0;
}

// Whether the system keeps the vector registers of AVX (its XCR0 has the SSE and AVX state) across switches.
bool System_Keeps_Avx_State() {
    if (!Reported(1, Reg_T::Ecx, 27)) return false;  // OSXSAVE: xgetbv may run
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6) == 6;
}

bool Fast_Runs_Here() { return SCRIVEL_FAST_FEATURES(SCRIVEL_FEATURE_REPORTED, &&) && System_Keeps_Avx_State(); }
#else
bool Fast_Runs_Here() { return false; }
#endif

Kind_T In_Use = Fast_Runs_Here() ? Kind_T::Fast : Kind_T::Plain;

}  // namespace

Kind_T Use(Kind_T kind) {
    In_Use = kind == Kind_T::Fast && Fast_Runs_Here() ? Kind_T::Fast : Kind_T::Plain;
    return In_Use;
}

namespace {

// How common a byte is in source code, roughly: blanks and small letters most, then the punctuation and
// digits that code is made of, then capitals, then the rest.
int Commonness(char c) {
    if (c == ' ' || c == '\t') return 4;
    if (c >= 'a' && c <= 'z') return 3;
    if ((c >= '0' && c <= '9') || std::string_view("/*-#;(),.=_{}").find(c) != std::string_view::npos) return 2;
    if (c >= 'A' && c <= 'Z') return 1;
    return 0;
}

}  // namespace

// The two neighbouring bytes of the tag that are least common together: where the comment opener meets the
// tag word ("*M" of "/**Mark"), which is rarer in code than either alone. On the system's C headers the
// first byte alone stops at 27% of the steps, a single "M" at 23%, the first and the last byte at 0.28%,
// "*M" at 0.07%.
Sieve_T::Sieve_T(std::string_view tag, bool page_breaks, std::size_t longest, std::string_view word)
    : Page_Breaks(page_breaks), Longest(longest) {
    if (!word.empty()) {
        // The end of the word: "rk" of "mark" is rarer in code than "ma" or "ar".
        assert(word.size() >= 2);
        Has_Word = true;
        Word_Head = static_cast<char>(word[word.size() - 2] | 0x20);
        Word_Tail = static_cast<char>(word.back() | 0x20);
        // Three letters stop far fewer lines than two: in Ada, "ark" 572 lines of the GNAT run time, "rk"
        // 1288, for the 478 that hold "mark".
        Word_Three = word.size() >= 3;
        if (Word_Three) Word_Before = static_cast<char>(word[word.size() - 3] | 0x20);
    }
    if (tag.empty()) return;
    Has_Tag = true;
    std::size_t at = 0;
    for (std::size_t i = 1; i + 1 < tag.size(); ++i) {
        if (Commonness(tag[i]) + Commonness(tag[i + 1]) < Commonness(tag[at]) + Commonness(tag[at + 1])) at = i;
    }
    Reach = tag.size() > 1 ? Tag_Reach : 0;
    Head = tag[at];
    Tail = tag[at + Reach];
    // A tag that holds the word's two bytes stops its lines by them: "rk" of "/**Mark". Then the word alone
    // stops every line that may hold the tag, and the tag's own test is left out.
    for (std::size_t i = Word_Three ? 1 : 0; Has_Word && i + 1 < tag.size(); ++i) {
        if ((tag[i] | 0x20) == Word_Head && (tag[i + 1] | 0x20) == Word_Tail &&
            (!Word_Three || (tag[i - 1] | 0x20) == Word_Before)) {
            Has_Tag = false;
        }
    }
}

Passed_T Pass_Lines(const char* first, const char* last, const Sieve_T& sieve) {
#if SCRIVEL_X86
    if (In_Use == Kind_T::Fast) return Pass_Lines_Fast(first, last, sieve);
#endif
    return Plain::Pass_Lines(first, last, sieve);
}

const char* Find_Line_Feed(const char* first, const char* last) {
    const void* feed = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
    return feed != nullptr ? static_cast<const char*>(feed) : last;
}

const char* Find_Last_Line_Feed(const char* first, const char* last) {
    return static_cast<const char*>(::memrchr(first, '\n', static_cast<std::size_t>(last - first)));
}

Feeds_T Find_Line_Feeds(const char* first, const char* last, std::uint32_t* feeds) {
#if SCRIVEL_X86
    if (In_Use == Kind_T::Fast) return Find_Line_Feeds_Fast(first, last, feeds);
#endif
    return Plain::Find_Line_Feeds(first, last, feeds);
}

bool Needs_Quotes(std::string_view text) {
    bool quoted = false;
    for (char c : text) quoted |= Is_Quoted(c);
    return quoted;
}

bool Copy_Short_Field(char* to, std::string_view text) {
#if SCRIVEL_X86
    if (In_Use == Kind_T::Fast) return Copy_Short_Field_Fast(to, text);
#endif
    return Plain::Copy_Short_Field(to, text);
}

Byte_Set_T::Byte_Set_T(std::string_view bytes) {
    for (char c : bytes) {
        if (Holds(c) || Count == Max_Bytes) continue;
        Table[static_cast<unsigned char>(c)] = true;
        const auto byte = static_cast<unsigned char>(c);
        const auto bit = static_cast<unsigned char>(1u << Count);
        for (std::size_t lane = 0; lane < 32; lane += 16) {
            Low[lane + (byte & 0x0f)] |= bit;
            High[lane + (byte >> 4)] |= bit;
        }
        List[Count++] = c;
    }
}

const char* Find_Any(const char* first, const char* last, const Byte_Set_T& set) {
#if SCRIVEL_X86
    if (In_Use == Kind_T::Fast) return Find_Fast<true>(first, last, set);
#endif
    return Plain::Find_Any(first, last, set);
}

const char* Find_Not_Any(const char* first, const char* last, const Byte_Set_T& set) {
#if SCRIVEL_X86
    if (In_Use == Kind_T::Fast) return Find_Fast<false>(first, last, set);
#endif
    return Plain::Find_Not_Any(first, last, set);
}

namespace {

// The bits of the 64 bytes at p that the set holds.
std::uint64_t Held_64(const char* p, const Byte_Set_T& set) {
#if SCRIVEL_X86
    if (In_Use == Kind_T::Fast) return Held_64_Fast(p, set);
#endif
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < 64; ++i) bits |= std::uint64_t(set.Holds(p[i])) << i;
    return bits;
}

}  // namespace

const char* Stops_T::Search(const char* p, const Byte_Set_T& set) {
    Set = &set;
    for (; Last - p >= 64; p += 64) {
        Block = p;
        Bits = Held_64(p, set);
        if (Bits != 0) return p + std::countr_zero(Bits);
    }
    if (p == Last) return Last;
    if (Last - First < 64) {
        Block = nullptr;
        Set = nullptr;
        return Plain::Find_Any(p, Last, set);
    }
    // The last block ends at last and overlaps the one before.
    Block = Last - 64;
    Bits = Held_64(Block, set);
    const std::uint64_t bits = Bits & (~std::uint64_t(0) << (p - Block));
    return bits != 0 ? Block + std::countr_zero(bits) : Last;
}

namespace Plain {

const char* Find_Any(const char* first, const char* last, const Byte_Set_T& set) {
    while (first < last && !set.Holds(*first)) ++first;
    return first;
}

const char* Find_Not_Any(const char* first, const char* last, const Byte_Set_T& set) {
    while (first < last && set.Holds(*first)) ++first;
    return first;
}

Passed_T Pass_Lines(const char* first, const char* last, const Sieve_T& sieve) {
    const char* line = first;
    std::uint64_t lines = 0;
    for (const char* p = first; p < last; ++p) {
        if (Flagged(p, sieve)) break;
        if (*p == '\n') {
            if (p - line > static_cast<std::ptrdiff_t>(sieve.Longest)) break;
            ++lines;
            line = p + 1;
        }
    }
    return {line, lines};
}

Feeds_T Find_Line_Feeds(const char* first, const char* last, std::uint32_t* feeds) {
    std::size_t count = 0;
    const char* p = first;
    while (count < Feeds_Room) {
        const char* feed = Marks::Bytes::Find_Line_Feed(p, last);
        if (feed == last) return {last, count};
        feeds[count++] = static_cast<std::uint32_t>(feed - first);
        p = feed + 1;
    }
    return {p, count};
}

bool Copy_Short_Field(char* to, std::string_view text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        to[i] = text[i];
        quoted |= Is_Quoted(text[i]);
    }
    return quoted;
}

}  // namespace Plain

}  // namespace Marks::Bytes

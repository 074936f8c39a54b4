// SPDX-License-Identifier: Apache-2.0
// The byte searches of scrivel: passing the lines of a block that cannot matter, finding line feeds,
// copying a short field. Every vector instruction and bit trick of the program lives here, each fast
// routine beside a plain twin that the tests hold it to.
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <string_view>

namespace Marks::Bytes {

// The fast routines where the processor has what they need, or the plain twins alone. The processor is asked
// once, at the first use; a build with SCRIVEL_PORTABLE has the twins alone.
enum class Kind_T : std::uint8_t { Plain, Fast };

// Chooses the routines for the rest of the run (tests run both) and returns the kind now in use: Fast where
// the processor lacks it, or in a portable build, gives Plain.
Kind_T Use(Kind_T kind);

// The bytes after the end of its data that a caller of Pass_Lines has readable: the fast routines look at
// whole steps, and at the two bytes after each.
constexpr std::size_t Tag_Reach = 1;
constexpr std::size_t Slack = 64 + Tag_Reach + 1;

// What stops Pass_Lines at a line. A line that may hold the tag: one that holds a byte equal to Head with,
// Reach bytes further on, a byte equal to Tail (two neighbouring bytes of the tag, or its one byte with
// Reach 0); the line holding the first of them stops. A line whose line feed a form feed follows, when
// Page_Breaks is set. A line longer than Longest bytes, which is at least 64. A line that may hold the word
// in any letter case, when there is one: a byte that is Word_Head with the next one Word_Tail, each with its
// 0x20 bit set (the word's last two letters in lower case), and, for a word of three letters or more
// (Word_Three), the byte before them Word_Before so (its third letter from the end). A tag that holds those
// bytes has no test of its own (Has_Tag false): the word's stops its lines.
struct Sieve_T {
    // tag empty: no line stops for a tag; word empty: none for a word, else at least two ASCII letters.
    Sieve_T(std::string_view tag, bool page_breaks, std::size_t longest, std::string_view word = {});

    bool Has_Tag = false;
    char Head = 0;
    char Tail = 0;
    std::size_t Reach = 0;
    bool Has_Word = false;
    bool Word_Three = false;
    char Word_Before = 0;
    char Word_Head = 0;
    char Word_Tail = 0;
    bool Page_Breaks = false;
    std::size_t Longest = 0;
};

// What Pass_Lines passed: Stop, the start of the first line it did not pass, and the count of lines before.
struct Passed_T {
    const char* Stop;
    std::uint64_t Lines;
};

// Passes the whole lines from first, the start of a line: a line is passed when its line feed lies before
// last and the sieve does not stop it. The byte at last is data, and Slack bytes after it are readable.
Passed_T Pass_Lines(const char* first, const char* last, const Sieve_T& sieve);

// The first line feed in [first, last), or last.
const char* Find_Line_Feed(const char* first, const char* last);

// The last line feed in [first, last), or none (nullptr).
const char* Find_Last_Line_Feed(const char* first, const char* last);

// The line feeds of [first, last), a batch at a time, for a caller that hands on every line: writes the
// offsets from first of the line feeds before Searched into feeds, in order, and returns their Count, at most
// Feeds_Room. Every line feed before Searched is among them, and none after; Searched is last, or lies
// after at least one line feed. Slack bytes after last are readable.
constexpr std::size_t Feeds_Room = 256;
struct Feeds_T {
    const char* Searched;
    std::size_t Count;
};
Feeds_T Find_Line_Feeds(const char* first, const char* last, std::uint32_t* feeds);

// Whether text holds a byte that makes a result field quoted: a comma, a double quote, a line feed or a
// carriage return.
bool Needs_Quotes(std::string_view text);

// Copies text, at most Short_Field bytes, to to and tells what Needs_Quotes tells of it. Reads and writes no
// byte outside them.
constexpr std::size_t Short_Field = 16;
bool Copy_Short_Field(char* to, std::string_view text);

// A few bytes to look for at once, at most Max_Bytes of them: what a reader of code stops at (the bytes that
// open a comment, a string or a block), to pass the runs of bytes between them in one step.
class Byte_Set_T {
public:
    static constexpr std::size_t Max_Bytes = 8;
    // bytes: 1 to Max_Bytes bytes; a byte given twice is looked for once.
    explicit Byte_Set_T(std::string_view bytes);
    bool Holds(char c) const { return Table[static_cast<unsigned char>(c)]; }
    std::string_view Bytes() const { return {List, Count}; }
    // For each value of a byte's low four bits (and of its high four bits), the bits of the bytes of the set
    // that have it, byte i of the set being bit i; twice over, 32 bytes: the fast routine's tables.
    const unsigned char* Low_Halves() const { return Low; }
    const unsigned char* High_Halves() const { return High; }

private:
    bool Table[256] = {};
    char List[Max_Bytes] = {};
    std::size_t Count = 0;
    alignas(32) unsigned char Low[32] = {};
    alignas(32) unsigned char High[32] = {};
};

// The first byte in [first, last) that the set holds, or last. Reads no byte outside the range.
const char* Find_Any(const char* first, const char* last, const Byte_Set_T& set);

// The first byte in [first, last) that the set does not hold, or last: the end of a line's indentation.
// Reads no byte outside the range.
const char* Find_Not_Any(const char* first, const char* last, const Byte_Set_T& set);

// The bytes of a set in one range [first, last), one after the other, for a reader that stops at most of
// them and may change the set as it goes: 64 bytes are classified at once, and the next stop among them
// costs no search. Reads no byte outside the range.
class Stops_T {
public:
    Stops_T(const char* first, const char* last) : First(first), Last(last) {}
    // The first byte in [p, last) that the set holds, or last; p lies in [first, last].
    const char* Next(const char* p, const Byte_Set_T& set) {
        if (&set == Set && p >= Block && p < Block + 64) {
            const std::uint64_t bits = Bits & (~std::uint64_t(0) << (p - Block));
            if (bits != 0) return Block + std::countr_zero(bits);
            if (Block + 64 == Last) return Last;
            p = Block + 64;
        }
        return Search(p, set);
    }

private:
    const char* Search(const char* p, const Byte_Set_T& set);
    const char* First;
    const char* Last;
    const Byte_Set_T* Set = nullptr;
    const char* Block = nullptr;  // the 64 bytes classified last, whose held ones are the bits of Bits
    std::uint64_t Bits = 0;
};

// The plain twins, for the tests that hold the fast routines to them.
namespace Plain {
const char* Find_Any(const char* first, const char* last, const Byte_Set_T& set);
const char* Find_Not_Any(const char* first, const char* last, const Byte_Set_T& set);
Passed_T Pass_Lines(const char* first, const char* last, const Sieve_T& sieve);
Feeds_T Find_Line_Feeds(const char* first, const char* last, std::uint32_t* feeds);
bool Copy_Short_Field(char* to, std::string_view text);
}  // namespace Plain

}  // namespace Marks::Bytes

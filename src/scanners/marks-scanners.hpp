// The scanner framework: the abstract scanner that knows one source format, the registry that holds the one
// object of every concrete scanner and searches it by option and by file suffix, the text helpers the
// scanners share, the mark keywords and the parser of the text after a mark tag.
// Includes standard headers only; marks-scanners.cpp includes the engine (marks.hpp) to hand marks to
// Add_Mark, the one upward edge between the two modules.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace Marks::Scanners {

// ---- Scanners -------------------------------------------------------------------------------------------

// What a scanner makes of a command-line option. Chosen is true only together with Recognised.
struct Option_Result {
    bool Recognised = false;  // the option is this scanner's own and it has taken it
    bool Chosen = false;      // the option makes this scanner the format of the files named after it
};

// One source format. Every concrete scanner exists as exactly one object, created and registered at start-up
// and alive to the end of the run; nothing copies or deletes it.
class Scanner_T {
public:
    Scanner_T() = default;
    Scanner_T(const Scanner_T&) = delete;
    Scanner_T& operator=(const Scanner_T&) = delete;
    virtual ~Scanner_T() = default;

    // Given one line of the current file (spaces at both ends removed, at most 2000 characters), tells
    // whether the line is markable. Every mark written on the line has reached the engine, through
    // Parse_Mark, before this returns.
    virtual bool Examine_Line(std::string_view line) const = 0;

    // Given a whole command-line option, says whether it is this scanner's and whether it chooses it.
    // Writes nothing; an option that is not its own changes nothing.
    virtual Option_Result Take_Option(std::string_view option) = 0;

    // Given a file-name suffix exactly as written (no case folding), tells whether this scanner handles it.
    virtual bool Takes_Suffix(std::string_view suffix) const = 0;
};

// A non-owning reference to a registered scanner; nullptr means none.
using Scanner_Ref = Scanner_T*;

// ---- Registry -------------------------------------------------------------------------------------------

constexpr int Max_Scanners = 50;

// Empties the registry. The first module start-up of the program.
void Start_Up();

// Adds a scanner at the end of the table. Beyond Max_Scanners the scanner is dropped; the first such call
// writes "Registering too many scanners (over 50)." on standard error, later ones write nothing.
void Register(Scanner_Ref scanner);

// Offers the option to the registered scanners in registration order. The first one that recognises it
// decides: itself when it is chosen, none (and no message) when it only took the option. When none
// recognises it, writes Option "<option>" not recognized. on standard error and returns none.
Scanner_Ref Scanner_For_Option(std::string_view option);

// The first registered scanner that takes the suffix, or none. Writes nothing.
Scanner_Ref Scanner_For_Suffix(std::string_view suffix);

// ---- Text helpers ---------------------------------------------------------------------------------------

// Space, tab, line feed and carriage return; every other byte, form feed included, is not blank.
constexpr std::string_view Blank_Characters = " \t\n\r";
constexpr std::array<bool, 256> Blanks = [] {
    std::array<bool, 256> set{};
    for (char c : Blank_Characters) set[static_cast<unsigned char>(c)] = true;
    return set;
}();

inline bool Is_Blank(char c) { return Blanks[static_cast<unsigned char>(c)]; }

// True when text begins with exactly the bytes of prefix; the empty prefix begins every text. Compared a
// byte at a time: on the per-line path the first byte nearly always decides.
inline bool Starts_With(std::string_view prefix, std::string_view text) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (prefix[i] != text[i]) return false;
    }
    return true;
}

// True when the two texts are the same bytes; inline for the short words of a mark text.
inline bool Same_Text(std::string_view a, std::string_view b) { return a.size() == b.size() && Starts_With(a, b); }

// The position of the first character of text that is not blank, or none.
inline std::optional<std::size_t> First_Non_Blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!Is_Blank(text[i])) return i;
    }
    return std::nullopt;
}

// The first and the last position (both inside text) of the first word at or after from, a word being a
// maximal run of characters that are not blank; none when there is no such character, also when from lies
// beyond the end of text.
struct Word_T {
    std::size_t First;
    std::size_t Last;
};
inline std::optional<Word_T> Next_Word(std::string_view text, std::size_t from) {
    std::size_t first = from;
    while (first < text.size() && Is_Blank(text[first])) ++first;
    if (first >= text.size()) return std::nullopt;
    // Every blank is at most a space, so a byte above it ends no word. While eight bytes remain they are
    // looked at in one step: the subtraction flags every byte below '!' (a borrow may flag more, but only
    // after the first one in memory order, which is exact on a little-endian machine).
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    std::size_t last = first;
    while (last + 1 < text.size()) {
        if (std::endian::native == std::endian::little && last + 9 <= text.size()) {
            std::uint64_t bytes;
            std::memcpy(&bytes, text.data() + last + 1, sizeof bytes);
            std::uint64_t low = (bytes - Ones * (' ' + 1)) & ~bytes & Highs;
            if (low == 0) {
                last += 8;
                continue;
            }
            last += static_cast<std::size_t>(std::countr_zero(low)) / 8;
        }
        if (Is_Blank(text[last + 1])) break;
        ++last;
    }
    return Word_T{first, last};
}

// A mark text of at most Short_Text_Size bytes, the usual case, is read in fixed-size steps instead of a
// byte at a time: Word_Bits marks the bytes of its words in one 64-bit mask, and Take_Word cuts the words
// out of that mask without a loop. Byte-wise loops over such short texts spend most of their time in
// branches the processor cannot foresee.
constexpr std::size_t Short_Text_Size = 64;

// Bit i is set when byte i of text, which holds at most Short_Text_Size bytes, is not blank; no bit at or
// past the end of the text. Reads no byte outside text.
std::uint64_t Word_Bits(std::string_view text);

// The first word left in word bits from Word_Bits, which it then clears; none when no bit is left.
// The words come in the order and with the bounds that Next_Word gives them.
inline std::optional<Word_T> Take_Word(std::uint64_t& word_bits) {
    if (word_bits == 0) return std::nullopt;
    // Adding the lowest set bit carries through the run of ones it starts, leaving the bit after the run
    // as the lowest one set (none when the run reaches bit 63).
    std::uint64_t after = word_bits + (word_bits & (~word_bits + 1));
    auto first = static_cast<std::size_t>(std::countr_zero(word_bits));
    auto end = static_cast<std::size_t>(std::countr_zero(after));
    word_bits &= after;
    return Word_T{first, end - 1};
}

// A copy of text of the same length with the Latin-1 upper-case letters made lower case: A to Z, and the
// characters 192 to 222 except 215 (the multiplication sign). Every other byte is copied unchanged.
std::string Lower_Case(std::string_view text);

void Parse_Mark(std::string_view text, std::string_view terminator);  // the mark-text parser, below

// The first bytes that alone tell a line markable under the rule below: the bytes above the space, which
// are not blank, other than the first byte of comment_start; none when comment_start is empty, as every
// line that is not blank then opens a comment. A scanner with a fixed comment start looks its lines up in
// such a table before it applies the rule.
constexpr std::array<bool, 256> Markable_First_Bytes(std::string_view comment_start) {
    std::array<bool, 256> markable{};
    for (std::size_t c = static_cast<unsigned char>(' ') + 1; c < markable.size(); ++c) {
        markable[c] = !comment_start.empty() && c != static_cast<unsigned char>(comment_start[0]);
    }
    return markable;
}

// The line rule of every comment format that opens with a fixed text: a blank line is not markable; a line
// whose first non-blank text does not start with comment_start is markable; any other line is a comment
// line, not markable, and when it also starts with mark_start the rest of it after the tag goes to
// Parse_Mark with comment_end as the terminator. Inline: it runs for every line of a file.
inline bool Examine_Comment_Line(std::string_view line, std::string_view comment_start,
                                 std::string_view mark_start, std::string_view comment_end) {
    if (line.empty()) return false;
    // Most lines start with a byte above the space, which is not blank, and most of those are told markable
    // by that byte alone.
    auto head = static_cast<unsigned char>(line[0]);
    std::size_t first = 0;
    if (head <= ' ') {
        std::optional<std::size_t> found = First_Non_Blank(line);
        if (!found) return false;
        first = *found;
    } else if (!comment_start.empty() && head != static_cast<unsigned char>(comment_start[0])) {
        return true;
    }
    std::string_view rest(line.data() + first, line.size() - first);
    if (!Starts_With(comment_start, rest)) return true;
    if (Starts_With(mark_start, rest)) Parse_Mark(rest.substr(mark_start.size()), comment_end);
    return false;
}

// ---- Mark keywords --------------------------------------------------------------------------------------

// Any, the first value of each group, means that no keyword of the group was given.
enum class Part_T : std::uint8_t { Any, Subprogram, Luup, Call };
enum class Position_T : std::uint8_t { Any, Here, Above, Below };
enum class Relation_T : std::uint8_t { Any, This, Contain, Span };

// The parsed mark: one value of each group. A plain value.
struct Mark_Keys_T {
    Part_T Part = Part_T::Any;
    Position_T Position = Position_T::Any;
    Relation_T Relation = Relation_T::Any;
    friend bool operator==(const Mark_Keys_T&, const Mark_Keys_T&) = default;
};

// ---- Mark-text parser -----------------------------------------------------------------------------------

// Reads the text after a mark tag: leading keywords (and the filler "line") into a parsed mark, with a
// diagnostic for every keyword that overrides an earlier one of its group; then every further word is a
// mark name, handed to the engine's Add_Mark in order, up to the first word equal to terminator, where the
// rest is ignored. An empty terminator never matches. Called from Examine_Line while the engine scans a line.
void Parse_Mark(std::string_view text, std::string_view terminator);

}  // namespace Marks::Scanners

// SPDX-License-Identifier: Apache-2.0
// The scanner framework: the abstract scanner that knows one source format, the registry that holds the one
// object of every concrete scanner and searches it by option and by file suffix, the table of every
// format's options and suffixes, the text helpers the scanners share, the mark keywords and the parser of
// the text after a mark tag.
// Includes standard headers only; marks-scanners.cpp includes the engine (marks.hpp) to hand marks to
// Add_Mark, the one upward edge between the two modules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Marks::Scanners {

// ---- Scanners -------------------------------------------------------------------------------------------

// What a scanner makes of a command-line option. Chosen is true only together with Recognised.
struct Option_Result {
    bool Recognised = false;  // the option is this scanner's own and it has taken it
    bool Chosen = false;      // the option makes this scanner the format of the files named after it
};

// Which lines of a file may be mark lines. Beginning_With: those whose first text after their blanks
// (space, tab, carriage return) begins with Text, which is not empty. No_Line: none. Every_Line: any line,
// so every line is examined.
struct Mark_Lines_T {
    enum class Kind_T : std::uint8_t { Every_Line, No_Line, Beginning_With };
    Kind_T Kind = Kind_T::Every_Line;
    std::string_view Text;  // valid while the scanner's settings stay as they are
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
    // Parse_Mark, before this returns. Judges the line alone, keeping nothing from one line to the next:
    // the lines do not all come in file order (see Mark_Lines).
    virtual bool Examine_Line(std::string_view line) const = 0;

    // Given a whole command-line option, says whether it is this scanner's and whether it chooses it.
    // Writes nothing; an option that is not its own changes nothing.
    virtual Option_Result Take_Option(std::string_view option) = 0;

    // Given a file-name suffix exactly as written (no case folding), tells whether this scanner handles it.
    virtual bool Takes_Suffix(std::string_view suffix) const = 0;

    // Which lines of the file about to be read may hold a mark, with the settings the scanner has now; asked
    // at the start of every file. The default: every line. The reader then hands Examine_Line, in file
    // order, only the lines that can change the output; the others are counted. When the mark lines are
    // Beginning_With, the counted lines also reach Examine_Line, backwards from the last one and each at
    // most once, until one is markable: that is how the reader finds the last markable line before a line
    // it hands on. The look-back takes only the answer, markable or not, which is safe: a counted line does
    // not begin with Text (after its blanks), and a scanner that says Beginning_With hands text to
    // Parse_Mark only from a line that does, so Examine_Line hands nothing of a counted line to the parser.
    virtual Mark_Lines_T Mark_Lines() const { return {}; }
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

// ---- Format words ---------------------------------------------------------------------------------------

// The built-in formats, named after their scanners, and the choice by file suffix, which the engine makes
// itself.
enum class Format_T : std::uint8_t { By_Suffix, C, Fixed, Opt };

// What a format word does. Option: an argument equal to it chooses the format. Suffix: a file-name suffix
// that, made lower case, equals it maps to the format under the choice by suffix. Comment_Start, Mark_Start,
// Comment_End: an argument that begins with it sets that text of the format to the rest of the argument.
enum class Word_Use_T : std::uint8_t { Option, Suffix, Comment_Start, Mark_Start, Comment_End };

struct Format_Word_T {
    Format_T Format;
    Word_Use_T Use;
    std::string_view Word;  // as the user writes it: "-c", "-com=", "adb"
};

// Every option and every suffix of every format, in the formats' own words, format by format in the order
// of registration: the one home of these words. The scanners answer Take_Option and Takes_Suffix from it;
// the completions, the man page, the CMake package and the fuzz dictionary are held to it by a test. No
// word of a format begins with another of its words, so an argument matches at most one row of each
// format.
std::span<const Format_Word_T> Format_Words();

// Whether the use takes the rest of the argument as its value.
constexpr bool Takes_Value(Word_Use_T use) { return use != Word_Use_T::Option && use != Word_Use_T::Suffix; }

// The row of the format's options that the argument is: an Option equal to it, or a word taking a value
// that the argument begins with; none when there is no such row.
const Format_Word_T* Find_Option(Format_T format, std::string_view argument);

// Whether the suffix, made lower case, is a Suffix word of the format.
bool Has_Suffix(Format_T format, std::string_view suffix);

// ---- Text helpers ---------------------------------------------------------------------------------------

// Space, tab, line feed and carriage return; every other byte, form feed included, is not blank.
constexpr std::string_view Blank_Characters = " \t\n\r";
constexpr std::array<bool, 256> Blanks = [] {
    std::array<bool, 256> set{};
    for (char c : Blank_Characters) set[static_cast<unsigned char>(c)] = true;
    return set;
}();

inline bool Is_Blank(char c) { return Blanks[static_cast<unsigned char>(c)]; }

// True when text begins with exactly the bytes of prefix; the empty prefix begins every text.
inline bool Starts_With(std::string_view prefix, std::string_view text) { return text.starts_with(prefix); }

// The position of the first character of text that is not blank, or none.
std::optional<std::size_t> First_Non_Blank(std::string_view text);

// The first and the last position (both inside text) of the first word at or after from, a word being a
// maximal run of characters that are not blank; none when there is no such character, also when from lies
// beyond the end of text.
struct Word_T {
    std::size_t First;
    std::size_t Last;
};
std::optional<Word_T> Next_Word(std::string_view text, std::size_t from);

// A copy of text of the same length with the Latin-1 upper-case letters made lower case: A to Z, and the
// characters 192 to 222 except 215 (the multiplication sign). Every other byte is copied unchanged.
std::string Lower_Case(std::string_view text);

// The line rule of every comment format that opens with a fixed text: a blank line is not markable; a line
// whose first non-blank text does not begin with comment_start is markable; any other line is a comment
// line, not markable, and when it also begins with mark_start the rest of it after the tag goes to
// Parse_Mark with comment_end as the terminator.
bool Examine_Comment_Line(std::string_view line, std::string_view comment_start, std::string_view mark_start,
                          std::string_view comment_end);

// The lines that may be marks under that rule: those that begin with both texts, so with the longer one
// when one begins with the other (every line when that is empty), and none when neither does.
Mark_Lines_T Comment_Mark_Lines(std::string_view comment_start, std::string_view mark_start);

// ---- Mark keywords --------------------------------------------------------------------------------------

// Any, the first value of each group, means that no keyword of the group was given.
enum class Part_T : std::uint8_t { Any, Subprogram, Luup, Call };
enum class Position_T : std::uint8_t { Any, Here, Above, Below };
enum class Relation_T : std::uint8_t { Any, This, Contain, Span };

// The word of each part, by its Part_T, as a result line gives it: the part's keyword, or "any" for none.
constexpr std::string_view Part_Words[] = {"any", "subprogram", "loop", "call"};

// The words the mark-text parser takes before the names, in the order it tries them: the keywords and the
// filler "line".
std::span<const std::string_view> Keyword_Words();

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

// SPDX-License-Identifier: Apache-2.0
#include "marks-scanners.hpp"

#include "marks-results.hpp"
#include "marks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Marks::Scanners {
namespace {

struct Registry_T {
    std::array<Scanner_Ref, Max_Scanners> Scanners{};
    std::int64_t Scanner_Count = 0;
};
Registry_T Registry;

constexpr Format_Word_T Words[] = {
    {Format_T::By_Suffix, Word_Use_T::Option, "-auto"},
    {Format_T::C, Word_Use_T::Option, "-c"},
    {Format_T::C, Word_Use_T::Suffix, "c"},
    {Format_T::Fixed, Word_Use_T::Option, "-ada"},
    {Format_T::Fixed, Word_Use_T::Suffix, "adb"},
    {Format_T::Opt, Word_Use_T::Comment_Start, "-com="},
    {Format_T::Opt, Word_Use_T::Mark_Start, "-pre="},
    {Format_T::Opt, Word_Use_T::Comment_End, "-suf="},
};
// An argument is at most one option word: no two are equal, and none begins with a word that takes a value.
static_assert([] {
    for (const Format_Word_T& a : Words) {
        for (const Format_Word_T& b : Words) {
            if (&a == &b || a.Use == Word_Use_T::Suffix || b.Use == Word_Use_T::Suffix) continue;
            if (a.Word == b.Word || (Takes_Value(a.Use) && b.Word.starts_with(a.Word))) return false;
        }
    }
    return true;
}());

// The registered scanners: the first min(Scanner_Count, Max_Scanners) entries.
std::size_t Registered() {
    return Registry.Scanner_Count < Max_Scanners ? static_cast<std::size_t>(Registry.Scanner_Count)
                                                 : static_cast<std::size_t>(Max_Scanners);
}

// The keywords and the filler "line"; each sets the field of its group in Keys and leaves the others Any.
enum class Group_T : std::uint8_t { Part, Position, Relation, Filler };
struct Keyword_T {
    std::string_view Word;
    Group_T Group;
    Mark_Keys_T Keys;
};
constexpr Keyword_T Keywords[] = {
    {"subprogram", Group_T::Part, {Part_T::Subprogram, Position_T::Any, Relation_T::Any}},
    {"loop", Group_T::Part, {Part_T::Luup, Position_T::Any, Relation_T::Any}},
    {"call", Group_T::Part, {Part_T::Call, Position_T::Any, Relation_T::Any}},
    {"here", Group_T::Position, {Part_T::Any, Position_T::Here, Relation_T::Any}},
    {"above", Group_T::Position, {Part_T::Any, Position_T::Above, Relation_T::Any}},
    {"below", Group_T::Position, {Part_T::Any, Position_T::Below, Relation_T::Any}},
    {"this", Group_T::Relation, {Part_T::Any, Position_T::Any, Relation_T::This}},
    {"containing", Group_T::Relation, {Part_T::Any, Position_T::Any, Relation_T::Contain}},
    {"spanning", Group_T::Relation, {Part_T::Any, Position_T::Any, Relation_T::Span}},
    {"line", Group_T::Filler, {}},
};
constexpr std::string_view Group_Names[] = {"part", "position", "relation", ""};
static_assert(
    [] {
        for (const Keyword_T& row : Keywords) {
            if (row.Group == Group_T::Part && row.Word != Part_Words[static_cast<std::size_t>(row.Keys.Part)]) {
                return false;
            }
        }
        return true;
    }(),
    "a part's keyword is the word its results give");
constexpr auto Keyword_Word_List = [] {
    std::array<std::string_view, std::size(Keywords)> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = Keywords[i].Word;
    return words;
}();

constexpr std::size_t Shortest_Keyword = std::ranges::min(Keywords, {}, [](const Keyword_T& row) { return row.Word.size(); }).Word.size();
constexpr std::size_t Longest_Keyword = std::ranges::max(Keywords, {}, [](const Keyword_T& row) { return row.Word.size(); }).Word.size();

// Whether word is text. Most words that are not differ in size or in the first byte, which are looked at
// before the rest.
bool Is_Word(std::string_view word, std::string_view text) {
    return word.size() == text.size() && (word.empty() || (word[0] == text[0] && word.substr(1) == text.substr(1)));
}

// The keyword that is word, or none.
const Keyword_T* Find_Keyword(std::string_view word) {
    if (word.size() < Shortest_Keyword || word.size() > Longest_Keyword) return nullptr;  // most names
    for (const Keyword_T& row : Keywords) {
        if (Is_Word(word, row.Word)) return &row;
    }
    return nullptr;
}

// The message for a keyword that overrides an earlier one of its group. Out of line: rare in most code, but
// a run may report it millions of times, so each keyword's message is made once.
[[gnu::noinline]] void Put_Override(const Keyword_T& keyword) {
    static const auto messages = [] {
        std::array<std::string, std::size(Keywords)> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i]
                .append("\"")
                .append(Keywords[i].Word)
                .append("\" overrides earlier ")
                .append(Group_Names[static_cast<std::size_t>(Keywords[i].Group)])
                .append(" keyword.");
        }
        return texts;
    }();
    Put_Diagnostic(messages[static_cast<std::size_t>(&keyword - Keywords)]);
}

// Sets the group of the keyword in keys; true when a keyword of the group had set it before.
bool Set_Keyword(const Keyword_T& keyword, Mark_Keys_T& keys) {
    bool was_set = false;
    switch (keyword.Group) {
    case Group_T::Part:
        was_set = keys.Part != Part_T::Any;
        keys.Part = keyword.Keys.Part;
        break;
    case Group_T::Position:
        was_set = keys.Position != Position_T::Any;
        keys.Position = keyword.Keys.Position;
        break;
    case Group_T::Relation:
        was_set = keys.Relation != Relation_T::Any;
        keys.Relation = keyword.Keys.Relation;
        break;
    case Group_T::Filler:
        break;
    }
    return was_set;
}

// Applies the keyword to keys, with the message for one that overrides an earlier keyword of its group.
void Apply_Keyword(const Keyword_T& keyword, Mark_Keys_T& keys) {
    if (Set_Keyword(keyword, keys)) Put_Override(keyword);
}

}  // namespace

void Start_Up() { Registry = Registry_T{}; }

std::span<const std::string_view> Keyword_Words() { return Keyword_Word_List; }

void Register(Scanner_Ref scanner) {
    ++Registry.Scanner_Count;
    if (Registry.Scanner_Count <= Max_Scanners) {
        Registry.Scanners[static_cast<std::size_t>(Registry.Scanner_Count - 1)] = scanner;
    } else if (Registry.Scanner_Count == Max_Scanners + 1) {
        Put_Message("Registering too many scanners (over " + std::to_string(Max_Scanners) + ").");
    }
}

Scanner_Ref Scanner_For_Option(std::string_view option) {
    for (std::size_t i = 0; i < Registered(); ++i) {
        Option_Result result = Registry.Scanners[i]->Take_Option(option);
        if (result.Chosen) return Registry.Scanners[i];
        if (result.Recognised) return nullptr;
    }
    std::string message = "Option \"";
    message.append(option).append("\" not recognized.");
    Put_Message(message);
    return nullptr;
}

Scanner_Ref Scanner_For_Suffix(std::string_view suffix) {
    for (std::size_t i = 0; i < Registered(); ++i) {
        if (Registry.Scanners[i]->Takes_Suffix(suffix)) return Registry.Scanners[i];
    }
    return nullptr;
}

std::span<const Format_Word_T> Format_Words() { return Words; }

const Format_Word_T* Find_Option(Format_T format, std::string_view argument) {
    for (const Format_Word_T& row : Words) {
        if (row.Format != format || row.Use == Word_Use_T::Suffix) continue;
        if (Takes_Value(row.Use) ? Starts_With(row.Word, argument) : row.Word == argument) return &row;
    }
    return nullptr;
}

bool Has_Suffix(Format_T format, std::string_view suffix) {
    std::string lower = Lower_Case(suffix);
    for (const Format_Word_T& row : Words) {
        if (row.Format == format && row.Use == Word_Use_T::Suffix && row.Word == lower) return true;
    }
    return false;
}

std::string Lower_Case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 192 && byte <= 222 && byte != 215)) {
            c = static_cast<char>(byte + 32);
        }
    }
    return lower;
}

std::optional<std::size_t> First_Non_Blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!Is_Blank(text[i])) return i;
    }
    return std::nullopt;
}

std::optional<Word_T> Next_Word(std::string_view text, std::size_t from) {
    std::size_t first = from;
    while (first < text.size() && Is_Blank(text[first])) ++first;
    if (first >= text.size()) return std::nullopt;
    std::size_t last = first;
    while (last + 1 < text.size() && !Is_Blank(text[last + 1])) ++last;
    return Word_T{first, last};
}

bool Examine_Comment_Line(std::string_view line, std::string_view comment_start, std::string_view mark_start,
                          std::string_view comment_end) {
    std::optional<std::size_t> first = First_Non_Blank(line);
    if (!first) return false;
    std::string_view rest = line.substr(*first);
    if (!Starts_With(comment_start, rest)) return true;
    if (Starts_With(mark_start, rest)) Parse_Mark(rest.substr(mark_start.size()), comment_end);
    return false;
}

Mark_Lines_T Comment_Mark_Lines(std::string_view comment_start, std::string_view mark_start) {
    std::string_view longer = comment_start.size() > mark_start.size() ? comment_start : mark_start;
    std::string_view shorter = comment_start.size() > mark_start.size() ? mark_start : comment_start;
    if (!Starts_With(shorter, longer)) return {Mark_Lines_T::Kind_T::No_Line, {}};
    if (longer.empty()) return {Mark_Lines_T::Kind_T::Every_Line, {}};
    return {Mark_Lines_T::Kind_T::Beginning_With, longer};
}

namespace {

// The words of a text in order.
class Words_T {
public:
    explicit Words_T(std::string_view text) : At(text.data()), End(text.data() + text.size()) {}
    // The next word; empty when none is left.
    std::string_view Next() {
        while (At < End && Is_Blank(*At)) ++At;
        const char* first = At;
        while (At < End && !Is_Blank(*At)) ++At;
        return std::string_view(first, static_cast<std::size_t>(At - first));
    }

private:
    const char* At;
    const char* End;
};

// Reads the mark as Parse_Mark will, and hands it to the mark hook. The word lists are kept from mark to mark.
[[gnu::noinline]] void Hand_On_Mark(std::string_view text, std::string_view terminator) {
    static std::vector<std::string_view> keywords, names;
    keywords.clear();
    names.clear();
    Results::Mark_Event_T mark;
    mark.Text = text;
    mark.Terminator = terminator;
    Words_T words(text);
    std::string_view word = words.Next();
    for (; !word.empty(); word = words.Next()) {
        const Keyword_T* keyword = Find_Keyword(word);
        if (keyword == nullptr) break;
        keywords.push_back(word);
        Set_Keyword(*keyword, mark.Keys);
    }
    for (; !word.empty(); word = words.Next()) {
        if (Is_Word(word, terminator)) {
            mark.Terminated = true;
            break;
        }
        names.push_back(word);
    }
    mark.Keywords = keywords;
    mark.Names = names;
    Results::Hooks().Mark(mark);
}

}  // namespace

void Parse_Mark(std::string_view text, std::string_view terminator) {
    if (Results::Hooks().Mark != nullptr) Hand_On_Mark(text, terminator);
    Words_T words(text);
    Mark_Keys_T keys;
    std::string_view word = words.Next();
    for (; !word.empty(); word = words.Next()) {
        const Keyword_T* keyword = Find_Keyword(word);
        if (keyword == nullptr) break;
        Apply_Keyword(*keyword, keys);
    }
    // The names share the parsed mark, put together once: made anew in memory for every call from its three
    // bytes, it would be read back before those writes could reach the read.
    const Mark_Keys_T mark = keys;
    for (; !word.empty(); word = words.Next()) {
        if (Is_Word(word, terminator)) return;
        Add_Mark(word, mark);
    }
}

}  // namespace Marks::Scanners

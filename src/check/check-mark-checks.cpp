// SPDX-License-Identifier: Apache-2.0
#include "check-mark-checks.hpp"

#include "check-findings.hpp"
#include "marks-bytes.hpp"
#include "marks-scanners.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>

namespace Check::Mark_Checks {
namespace {

namespace Results = Marks::Results;
using Marks::Scanners::Is_Blank;

constexpr std::string_view Filler = "line";
constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";

std::string Quoted(std::string_view text) { return std::string("\"").append(text).append("\""); }

// a and b differ by exactly one edit: one byte inserted, deleted or replaced, or two neighbours swapped.
bool One_Edit(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    if (a.size() - b.size() > 1) return false;
    std::size_t i = 0;
    while (i < b.size() && a[i] == b[i]) ++i;
    if (a.size() != b.size()) return a.substr(i + 1) == b.substr(i);
    if (i == a.size()) return false;
    if (a.substr(i + 1) == b.substr(i + 1)) return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
}

// The first non-blank byte of the line: where a tag must stand.
std::size_t Line_Start(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && Is_Blank(line[i])) ++i;
    return i;
}

bool Is_Word_Byte(char c) {
    auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || c == '_' || byte >= 0x80;
}

// The position of the next occurrence of "mark" at or after from, in any letter case. The checks of the code
// hand every line on, most of them without the word: its last letter, the rarest, is searched for first.
std::size_t Find_Mark(std::string_view line, std::size_t from) {
    static const Marks::Bytes::Byte_Set_T last_letter("kK");
    constexpr std::string_view word = "mark";
    const char* end = line.data() + line.size();
    for (const char* p = line.data() + std::min(from + word.size() - 1, line.size()); p < end; ++p) {
        p = Marks::Bytes::Find_Any(p, end, last_letter);
        if (p == end) break;
        const char* first = p - (word.size() - 1);
        std::size_t j = 0;
        while (j + 1 < word.size() && (first[j] | 0x20) == word[j]) ++j;
        if (j + 1 == word.size()) return static_cast<std::size_t>(first - line.data());
    }
    return std::string_view::npos;
}

// One look of a fixed tag ("/**Mark", "---Mark") at the word "mark" at position at: where it begins and
// how far it is from the tag, in ways (a blank inside, letter case, a fill byte too few or too many per
// byte, after other text); none when no opener stands before the word.
struct Look_T {
    std::size_t First;
    int Ways;
    bool Blank, Cased, Counted, Placed;
};
std::optional<Look_T> Look_At(std::string_view line, std::size_t at, Tag_Kind_T kind, std::size_t start) {
    const char fill = kind == Tag_Kind_T::C_Tag ? '*' : '-';
    const int wanted = kind == Tag_Kind_T::C_Tag ? 2 : 3;
    std::size_t first = at;
    int fills = 0;
    bool blank = false;
    while (first > start && (line[first - 1] == fill || line[first - 1] == ' ' || line[first - 1] == '\t')) {
        --first;
        if (line[first] == fill) ++fills;
    }
    if (kind == Tag_Kind_T::C_Tag) {
        if (first == 0 || line[first - 1] != '/') return std::nullopt;
        --first;
    } else {
        // The run begins at its first dash; blanks before it are not part of the tag.
        while (first < at && line[first] != fill) ++first;
    }
    if (fills == 0) return std::nullopt;
    for (std::size_t i = first; i < at; ++i) blank = blank || line[i] == ' ' || line[i] == '\t';
    Look_T look{first, 0, blank, line.substr(at, 4) != "Mark", fills != wanted, first != start};
    look.Ways = int{look.Blank} + int{look.Cased} + std::abs(fills - wanted) + int{look.Placed};
    return look;
}

std::string Fixed_Message(const Look_T& look, std::string_view seen, std::string_view tag) {
    std::string text = Quoted(seen);
    if (look.Placed) {
        return "the mark tag " + text + " stands after other text, so the scanner does not read it: only a tag that "
               "begins a line opens a mark; put the mark on a line of its own";
    }
    text += " is no mark tag, so this is a plain comment: the tag is " + Quoted(tag);
    if (look.Blank) return text + ", without blanks inside";
    if (look.Cased) return text + ", in this letter case";
    return text + (tag[0] == '/' ? ", with two stars" : ", with three dashes");
}

std::optional<Near_T> Near_Fixed(std::string_view line, Tag_Kind_T kind, std::string_view tag, std::size_t start) {
    for (std::size_t at = Find_Mark(line, start); at != std::string_view::npos; at = Find_Mark(line, at + 1)) {
        if (at + 4 < line.size() && Is_Word_Byte(line[at + 4])) continue;
        std::optional<Look_T> look = Look_At(line, at, kind, start);
        if (!look || look->Ways != 1) continue;
        return Near_T{look->First, Fixed_Message(*look, line.substr(look->First, at + 4 - look->First), tag)};
    }
    return std::nullopt;
}

std::optional<Near_T> Near_Own(std::string_view line, std::string_view tag, std::size_t start) {
    std::string lower = Marks::Scanners::Lower_Case(tag);
    std::string lower_line = Marks::Scanners::Lower_Case(line);
    for (std::size_t at = lower_line.find(lower, start); at != std::string::npos; at = lower_line.find(lower, at + 1)) {
        bool exact = line.substr(at, tag.size()) == tag;
        if (at == start && !exact) {
            return Near_T{at, Quoted(line.substr(at, tag.size())) + " is no mark tag, so this is a plain comment: the tag "
                                  "is " + Quoted(tag) + ", in this letter case"};
        }
        // After other text, the tag must begin a word: "-pre=#Mark" in prose names it and is silent.
        if (at != start && exact && Is_Blank(line[at - 1])) {
            return Near_T{at, "the mark tag " + Quoted(tag) + " stands after other text, so the scanner does not read "
                                  "it: only a tag that begins a line opens a mark; put the mark on a line of its own"};
        }
    }
    return std::nullopt;
}

// ---- The checks ---------------------------------------------------------------------------------------

const char* Tag_Place() {
    std::string_view bytes = Current_File().Line.Bytes;
    return bytes.data() + Line_Start(bytes);
}

class Keyword_Typo_T final : public Fixed_Check_T {
public:
    Keyword_Typo_T()
        : Fixed_Check_T("keyword-typo", Severity_T::Warning,
                        "a first name that looks like a misspelt keyword, or a keyword after the first name",
                        On_Mark) {}
    void Mark(const Results::Mark_Event_T& mark) override {
        std::optional<Typo_T> typo = Keyword_Typo(mark.Names);
        if (typo) Findings::Add_At_Line(*this, mark.Names[typo->Name].data(), std::move(typo->Message));
    }
};

class No_Name_T final : public Fixed_Check_T {
public:
    No_Name_T()
        : Fixed_Check_T("no-name", Severity_T::Warning, "a mark with no name, which gives no result", On_Mark) {}
    void Mark(const Results::Mark_Event_T& mark) override {
        if (!mark.Names.empty()) return;
        Findings::Add_At_Line(*this, Tag_Place(),
                              mark.Keywords.empty()
                                  ? "the mark has no name, so it gives no result; write a name after the tag"
                                  : "the mark has keywords but no name, so it gives no result; write a name after "
                                    "the keywords");
    }
};

class Terminator_Joined_T final : public Fixed_Check_T {
public:
    Terminator_Joined_T()
        : Fixed_Check_T("terminator-joined", Severity_T::Warning,
                        "a name that holds the terminator, which then did not end the mark", On_Mark) {}
    void Mark(const Results::Mark_Event_T& mark) override {
        if (mark.Terminator.empty()) return;
        for (std::string_view name : mark.Names) {
            std::size_t at = name.find(mark.Terminator);
            if (at == std::string_view::npos) continue;
            Findings::Add_At_Line(*this, name.data() + at,
                                  Quoted(name) + " holds the terminator " + Quoted(mark.Terminator) +
                                      ", which ends a mark only as a word of its own, so the name is " +
                                      Quoted(name) + " and the text ran on; put a blank before " +
                                      Quoted(mark.Terminator));
            return;
        }
    }
};

class Duplicate_Name_T final : public Fixed_Check_T {
public:
    Duplicate_Name_T()
        : Fixed_Check_T("duplicate-name", Severity_T::Warning, "a name given twice in one file",
                        On_Start_File | On_Mark) {}
    void Start_File() override { Seen.clear(); }
    void Mark(const Results::Mark_Event_T& mark) override {
        std::int64_t line = Current_File().Line.Editor_Line;
        for (std::string_view name : mark.Names) {
            // A keyword taken as a name is keyword-typo's finding, however often it comes.
            if (Is_Keyword_Word(name)) continue;
            auto [entry, added] = Seen.try_emplace(std::string(name), line);
            if (added) continue;
            Findings::Add_At_Line(*this, name.data(),
                                  Quoted(name) + " is already a name on line " + std::to_string(entry->second) +
                                      "; a name stands for one place of the file, so rename one of the two");
        }
    }

private:
    std::unordered_map<std::string, std::int64_t> Seen;  // each name of the file, with its first editor line
};

class Scrivel_Diagnostic_T final : public Fixed_Check_T {
public:
    Scrivel_Diagnostic_T()
        : Fixed_Check_T("scrivel-diagnostic", Severity_T::Warning,
                        "a message of scrivel's own; a file that cannot be found or opened is an error", On_Message) {}
    void Message(const Results::Message_T& message) override {
        // Not found in a file: the run has failed, which standard error and the status say.
        if (message.Text == "Out of memory.") return;
        bool lost = message.Text == "Cannot find this file." || message.Text == "Cannot open this file.";
        Severity_T severity = lost ? Severity_T::Error : Severity();
        const File_T& file = Current_File();
        if (file.In_File && message.File == file.Name) {
            Findings::Add(*this, severity, message.Editor_Line, message.Line, std::string(message.Text));
        } else {
            Findings::Add_Outside(*this, severity, message.File, std::string(message.Text));
        }
    }
};

class Near_Miss_T final : public Fixed_Check_T {
public:
    Near_Miss_T()
        : Fixed_Check_T("near-miss", Severity_T::Warning,
                        "a mark tag in a form the scanner does not take, or after other text", On_Line) {}
    // The tag's word: a line without it holds no near form of the C or Ada tag.
    Line_Need_T Line_Need() const override { return {false, "mark"}; }
    void Line(const Results::Line_Event_T& line) override {
        const File_T& file = Current_File();
        if (file.Tag_Kind == Tag_Kind_T::No_Tag) return;
        std::optional<Near_T> near =
            Near_Miss(line.Bytes, file.Tag_Kind, file.Tag, line.Editor_Line == 1 && file.Piece_Offset == 0);
        if (near) Findings::Add_At_Line(*this, line.Bytes.data() + near->Offset, std::move(near->Message));
    }
};

class Byte_Order_Mark_T final : public Fixed_Check_T {
public:
    Byte_Order_Mark_T()
        : Fixed_Check_T("byte-order-mark", Severity_T::Warning, "a file that begins with a UTF-8 byte order mark",
                        On_Line) {}
    Line_Need_T Line_Need() const override { return {false, {}}; }  // the first line
    void Line(const Results::Line_Event_T& line) override {
        if (line.Editor_Line != 1 || Current_File().Piece_Offset != 0 || !line.Bytes.starts_with(Byte_Order_Mark)) {
            return;
        }
        Findings::Add_At_Line(*this, line.Bytes.data(),
                              "the file begins with a UTF-8 byte order mark, which scrivel reads as text of the "
                              "first line, so a mark there is not read; save the file without it");
    }
};

class Page_Break_T final : public Fixed_Check_T {
public:
    Page_Break_T()
        : Fixed_Check_T("page-break", Severity_T::Note,
                        "a file with page breaks, where scrivel's line numbers restart", On_Start_File | On_Line) {}
    void Start_File() override { Told = false; }
    Line_Need_T Line_Need() const override { return {false, {}}; }  // the lines after a page break
    void Line(const Results::Line_Event_T& line) override {
        if (!line.Page_Break || Told) return;
        Told = true;
        Findings::Add_At_Line(*this, line.Bytes.data(),
                              "a page break: scrivel's line numbers restart at 1 here, unlike the compiler's and the "
                              "editor's, so its results after this line give other numbers");
    }

private:
    bool Told = false;
};

struct Checks_T {
    Keyword_Typo_T Keyword_Typo;
    No_Name_T No_Name;
    Terminator_Joined_T Terminator_Joined;
    Duplicate_Name_T Duplicate_Name;
    Scrivel_Diagnostic_T Scrivel_Diagnostic;
    Near_Miss_T Near_Miss;
    Byte_Order_Mark_T Byte_Order_Mark;
    Page_Break_T Page_Break;
};
std::optional<Checks_T> Checks;

}  // namespace

bool Is_Keyword_Word(std::string_view word) {
    const auto words = Marks::Scanners::Keyword_Words();
    return std::ranges::find(words, word) != words.end();
}

std::optional<std::string_view> Keyword_Slip(std::string_view word) {
    if (word.size() < 3 || word.size() > 11 || Is_Keyword_Word(word)) return std::nullopt;
    std::string lower = Marks::Scanners::Lower_Case(word);
    for (std::string_view keyword : Marks::Scanners::Keyword_Words()) {
        if (lower == keyword) return keyword;
    }
    for (std::string_view keyword : Marks::Scanners::Keyword_Words()) {
        if (keyword != Filler && One_Edit(lower, keyword)) return keyword;
    }
    return std::nullopt;
}

std::optional<Typo_T> Keyword_Typo(std::span<const std::string_view> names) {
    if (names.size() < 2) return std::nullopt;
    if (std::optional<std::string_view> keyword = Keyword_Slip(names[0])) {
        return Typo_T{0, Quoted(names[0]) + " is no keyword, so it and every word after it are names; did you mean " +
                             Quoted(*keyword) + "?"};
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (!Is_Keyword_Word(names[i])) continue;
        return Typo_T{i, Quoted(names[i]) + " comes after the first name " + Quoted(names[0]) +
                             ", so it is a name, not a keyword; write the keywords before the names"};
    }
    return std::nullopt;
}

std::optional<Near_T> Near_Miss(std::string_view line, Tag_Kind_T kind, std::string_view tag, bool first_line) {
    std::size_t start = first_line && line.starts_with(Byte_Order_Mark) ? Byte_Order_Mark.size() : 0;
    start += Line_Start(line.substr(start));
    switch (kind) {
    case Tag_Kind_T::No_Tag:
        return std::nullopt;
    case Tag_Kind_T::C_Tag:
    case Tag_Kind_T::Ada_Tag:
        return Near_Fixed(line, kind, tag, start);
    case Tag_Kind_T::Own_Tag:
        return Near_Own(line, tag, start);
    }
    return std::nullopt;
}

void Start_Up() {
    Checks.emplace();
    for (Check_Ref check : {static_cast<Check_Ref>(&Checks->Keyword_Typo), static_cast<Check_Ref>(&Checks->No_Name),
                            static_cast<Check_Ref>(&Checks->Terminator_Joined),
                            static_cast<Check_Ref>(&Checks->Duplicate_Name),
                            static_cast<Check_Ref>(&Checks->Scrivel_Diagnostic),
                            static_cast<Check_Ref>(&Checks->Near_Miss), static_cast<Check_Ref>(&Checks->Byte_Order_Mark),
                            static_cast<Check_Ref>(&Checks->Page_Break)}) {
        Register(check);
    }
}

}  // namespace Check::Mark_Checks

// SPDX-License-Identifier: Apache-2.0
#include "check-code-checks.hpp"

#include "check-findings.hpp"
#include "marks-bytes.hpp"
#include "marks-scanners-c.hpp"
#include "marks-scanners-fixed.hpp"
#include "marks.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Check::Code_Checks {
namespace {

namespace Results = Marks::Results;
using Code::Language_T;
using Marks::Line_T;
using Marks::Scanners::Is_Blank;
using Marks::Scanners::Position_T;

constexpr unsigned Code_Events =
    Check_T::On_Start_File | Check_T::On_Line | Check_T::On_Mark | Check_T::On_Result | Check_T::On_End_File;

// One mark whose result is awaited or whose question is asked: where its finding goes, and what silences it.
struct Pending_T {
    Position_T Position = Position_T::Below;
    Line_T Mark_Line = 0;
    Line_T Mark_Editor_Line = 0;
    Column_T Column;
    bool Asked = false;
    bool Silent_Comment = false;
    bool Silent_Part = false;
};

struct State_T {
    bool Comment_On = false;
    bool Part_On = false;
    bool Language_Known = false;
    std::optional<Language_T> Language;  // none: the file's format is not checked
    std::optional<Code::Reader_T> Reader;
    std::vector<Pending_T> Pending;
    // The line being read and the one before it, whole, for the comments that silence a mark.
    std::string Line_Bytes;
    std::string Before_Bytes;
    Line_T Line_Editor = 0;
    Line_T Before_Editor = 0;
    bool Line_In_Comment = false;    // the line being read begins inside a block comment
    bool Before_In_Comment = false;
};
State_T State;

std::optional<Language_T> Language_Of(Marks::Scanners::Scanner_Ref scanner) {
    if (scanner == nullptr) return std::nullopt;
    if (scanner == Marks::Scanners::C::Instance()) return Language_T::C;
    if (scanner == Marks::Scanners::Fixed::Instance()) return Language_T::Ada;
    return std::nullopt;
}

bool Is_Name_Byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ','; }

// Where the first comment of the line opens, outside string literals (and C's character literals; in Ada
// the apostrophe is also the attribute tick); npos: none.
std::size_t Comment_Opener(std::string_view bytes, Language_T language) {
    const bool c = language == Language_T::C;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '"' || (c && byte == '\'')) {
            for (++i; i < bytes.size() && bytes[i] != byte; ++i) {
                if (c && bytes[i] == '\\') ++i;
            }
            continue;
        }
        if (i + 1 == bytes.size()) break;
        if (c ? byte == '/' && (bytes[i + 1] == '/' || bytes[i + 1] == '*') : byte == '-' && bytes[i + 1] == '-') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Whether bytes hold Ignore_Text: its colon, the rarest of its bytes in code, is searched for first.
bool Holds_Ignore_Text(std::string_view bytes) {
    static const Marks::Bytes::Byte_Set_T colon(":");
    const char* end = bytes.data() + bytes.size();
    for (const char* p = bytes.data() + std::min(Ignore_Text.size() - 1, bytes.size()); p < end; ++p) {
        p = Marks::Bytes::Find_Any(p, end, colon);
        if (p == end) break;
        if (std::string_view(p + 1 - Ignore_Text.size(), Ignore_Text.size()) == Ignore_Text) return true;
    }
    return false;
}

void Start_File(bool comment_on, bool part_on) {
    State.Comment_On = comment_on;
    State.Part_On = part_on;
    State.Language_Known = false;
    State.Language.reset();
    State.Pending.clear();
    State.Line_Bytes.clear();
    State.Before_Bytes.clear();
    State.Line_Editor = State.Before_Editor = 0;
    State.Line_In_Comment = State.Before_In_Comment = false;
}

void Line(const Results::Line_Event_T& line) {
    if (!State.Language_Known) {
        // The scanner is chosen by the file's first line.
        State.Language_Known = true;
        State.Language = Language_Of(Marks::Current_Scanner());
        // One reader serves every file, so the room it takes is taken once.
        if (State.Language && State.Reader) State.Reader->Restart(*State.Language);
        if (State.Language && !State.Reader) State.Reader.emplace(*State.Language);
    }
    if (!State.Language) return;
    const bool new_line = line.Editor_Line != State.Line_Editor;
    if (new_line) {
        // Most lines are kept by neither: no bytes move then.
        if (!State.Line_Bytes.empty() || !State.Before_Bytes.empty()) {
            State.Line_Bytes.swap(State.Before_Bytes);
            State.Line_Bytes.clear();
        }
        State.Before_Editor = State.Line_Editor;
        State.Before_In_Comment = State.Line_In_Comment;
        State.Line_Editor = line.Editor_Line;
        State.Line_In_Comment = false;
    }
    // Only a line that can silence a mark is kept, or one in pieces, which is rare. Whether it begins inside a
    // comment matters only for the bytes kept, so the reader is asked only for a line that is.
    if (line.Continued || !State.Line_Bytes.empty() || Holds_Ignore_Text(line.Bytes)) {
        if (new_line) State.Line_In_Comment = State.Reader->Next_Line_In_Comment();
        State.Line_Bytes.append(line.Bytes);
    }
    State.Reader->Line(line);
}

// A run of lines passed in bulk: all but its last line go to the reader as a run; the last one, which may be
// the line before a mark, goes as a line, so that its comment can silence the mark.
void Passed_Lines(const Results::Passed_Lines_T& lines) {
    // A run never holds the first line, which tells the language.
    if (!State.Language || lines.Count == 0) return;
    std::string_view bytes = lines.Bytes;
    bytes.remove_suffix(1);  // the last line feed
    const char* feed = Marks::Bytes::Find_Last_Line_Feed(bytes.data(), bytes.data() + bytes.size());
    const std::size_t last = feed == nullptr ? 0 : static_cast<std::size_t>(feed + 1 - bytes.data());
    const Line_T before = lines.Count - 1;
    if (before > 0) {
        State.Reader->Passed(bytes.substr(0, last), lines.Editor_Line, before);
        // The lines of the run are kept by no one: the one before its last is no mark's line before.
        State.Line_Bytes.clear();
        State.Line_Editor = lines.Editor_Line + before - 1;
        State.Line_In_Comment = false;
    }
    Line({bytes.substr(last), lines.Line + before, lines.Editor_Line + before, false, false});
}

Pending_T* Pending_Of(Line_T mark_editor_line) {
    for (Pending_T& pending : State.Pending) {
        if (pending.Mark_Editor_Line == mark_editor_line) return &pending;
    }
    return nullptr;
}

void Forget(const Pending_T* pending) { State.Pending.erase(State.Pending.begin() + (pending - State.Pending.data())); }

}  // namespace

// The two checks: target-in-comment drives the reader while it is enabled, part-mismatch only when it is
// not, so that one reader serves both.
class Target_In_Comment_T final : public Fixed_Check_T {
public:
    Target_In_Comment_T()
        : Fixed_Check_T("target-in-comment", Severity_T::Warning,
                        "an above or below mark whose target line lies in a comment (C and Ada formats only)",
                        Code_Events) {}
    void Start_File() override;
    void Line(const Results::Line_Event_T& line) override { Code_Checks::Line(line); }
    void Passed_Lines(const Results::Passed_Lines_T& lines) override { Code_Checks::Passed_Lines(lines); }
    Line_Need_T Line_Need() const override { return {true, {}, true}; }
    void Mark(const Results::Mark_Event_T& mark) override;
    void Result(const Results::Result_T& result) override;
    void End_File() override;
};

class Part_Mismatch_T final : public Check_T {
public:
    std::string_view Name() const override { return "part-mismatch"; }
    Severity_T Severity() const override { return Severity_T::Warning; }
    std::string_view Description() const override {
        return "a loop, call or subprogram mark whose target line holds no such part (C and Ada formats only; "
               "not containing, spanning)";
    }
    unsigned Events() const override;
    void Start_File() override { Driver()->Start_File(); }
    void Line(const Results::Line_Event_T& line) override { Driver()->Line(line); }
    void Passed_Lines(const Results::Passed_Lines_T& lines) override { Driver()->Passed_Lines(lines); }
    Line_Need_T Line_Need() const override { return {true, {}, true}; }
    void Mark(const Results::Mark_Event_T& mark) override { Driver()->Mark(mark); }
    void Result(const Results::Result_T& result) override { Driver()->Result(result); }
    void End_File() override { Driver()->End_File(); }

private:
    static Target_In_Comment_T* Driver();
};

namespace {

struct Checks_T {
    Target_In_Comment_T Target_In_Comment;
    Part_Mismatch_T Part_Mismatch;
};
std::optional<Checks_T> Checks;

// The answers decided so far, as findings at their marks.
void Take_Answers() {
    for (const Code::Answer_T& answer : State.Reader->Answers()) {
        Pending_T* pending = Pending_Of(static_cast<Line_T>(answer.Token));
        if (pending == nullptr) continue;
        if (answer.In_Comment && State.Comment_On) {
            Findings::Add_At(Checks->Target_In_Comment, pending->Mark_Editor_Line, pending->Mark_Line,
                             pending->Column, Code::Comment_Message(answer), pending->Silent_Comment);
        }
        if (answer.Part_Mismatch && State.Part_On) {
            Findings::Add_At(Checks->Part_Mismatch, pending->Mark_Editor_Line, pending->Mark_Line, pending->Column,
                             Code::Part_Message(answer), pending->Silent_Part);
        }
        Forget(pending);
    }
    State.Reader->Clear_Answers();
}

}  // namespace

void Target_In_Comment_T::Start_File() {
    Code_Checks::Start_File(Enabled(this), Enabled(&Checks->Part_Mismatch));
}

void Target_In_Comment_T::Mark(const Results::Mark_Event_T& mark) {
    const Position_T position = mark.Keys.Position;
    if (!State.Language || mark.Names.empty() || (position != Position_T::Above && position != Position_T::Below)) {
        return;
    }
    const File_T& file = Current_File();
    std::string_view bytes = file.Line.Bytes;
    std::size_t first = 0;
    while (first < bytes.size() && Is_Blank(bytes[first])) ++first;
    // The results of an earlier "above" mark have come, or never will; of the "below" marks not yet placed,
    // the engine keeps no more than the first Max_Below_Marks. The others are forgotten, so the list stays
    // short whatever the file.
    std::size_t waiting = 0;
    std::erase_if(State.Pending, [&](const Pending_T& p) {
        if (p.Asked) return false;
        return p.Position == Position_T::Above || ++waiting > static_cast<std::size_t>(Marks::Max_Below_Marks);
    });
    Pending_T pending;
    pending.Position = position;
    pending.Mark_Line = file.Line.Line;
    pending.Mark_Editor_Line = file.Line.Editor_Line;
    pending.Column = Column_Of(bytes.data() + first);
    // A comment on the line before, or on the mark's own line after the terminator.
    std::string_view before;
    if (State.Before_Editor + 1 == pending.Mark_Editor_Line) before = State.Before_Bytes;
    std::string_view after;
    const char* last_name = mark.Names.back().data() + mark.Names.back().size();
    if (mark.Terminated && last_name >= bytes.data() && last_name <= bytes.data() + bytes.size()) {
        std::size_t end = bytes.find(mark.Terminator, static_cast<std::size_t>(last_name - bytes.data()));
        if (end != std::string_view::npos) after = bytes.substr(end + mark.Terminator.size());
    }
    const bool in_comment = State.Before_In_Comment;
    auto silences = [&](std::string_view check) {
        return Silences(before, *State.Language, check, in_comment) || Silences(after, *State.Language, check);
    };
    pending.Silent_Comment = silences(Name());
    pending.Silent_Part = silences(Checks->Part_Mismatch.Name());
    State.Pending.push_back(pending);
}

void Target_In_Comment_T::Result(const Results::Result_T& result) {
    if (!State.Language) return;
    // A mark of several names asks once, at its first result.
    Pending_T* pending = Pending_Of(result.Mark_Editor_Line);
    if (pending == nullptr || pending->Asked) return;
    std::optional<Code::Question_T> question =
        Code::Question_For(result, static_cast<std::uint64_t>(pending->Mark_Editor_Line));
    if (!question) {
        Forget(pending);
        return;
    }
    pending->Asked = true;
    if (!State.Part_On) question->Part = Marks::Scanners::Part_T::Any;
    State.Reader->Ask(*question);
    Take_Answers();
}

void Target_In_Comment_T::End_File() {
    if (!State.Language) return;
    State.Reader->End();
    Take_Answers();
    State.Pending.clear();
}

unsigned Part_Mismatch_T::Events() const { return Enabled(&Checks->Target_In_Comment) ? 0 : Code_Events; }

Target_In_Comment_T* Part_Mismatch_T::Driver() { return &Checks->Target_In_Comment; }

bool Silences(std::string_view bytes, Language_T language, std::string_view name, bool in_comment) {
    const std::size_t opener = in_comment ? 0 : Comment_Opener(bytes, language);
    if (opener == std::string_view::npos) return false;
    for (std::size_t at = bytes.find(Ignore_Text, opener); at != std::string_view::npos;
         at = bytes.find(Ignore_Text, at + 1)) {
        std::size_t i = at + Ignore_Text.size();
        std::size_t blanks = i;
        while (i < bytes.size() && Is_Blank(bytes[i])) ++i;
        if (i == blanks || bytes.substr(i, 6) != "ignore") continue;
        i += 6;
        blanks = i;
        while (i < bytes.size() && Is_Blank(bytes[i])) ++i;
        if (i == blanks) continue;
        std::size_t end = i;
        while (end < bytes.size() && Is_Name_Byte(bytes[end])) ++end;
        for (std::string_view names = bytes.substr(i, end - i); !names.empty();) {
            std::size_t comma = std::min(names.find(','), names.size());
            if (names.substr(0, comma) == name) return true;
            names.remove_prefix(std::min(comma + 1, names.size()));
        }
    }
    return false;
}

void Start_Up() {
    Checks.emplace();
    State = State_T{};
    Register(&Checks->Target_In_Comment);
    Register(&Checks->Part_Mismatch);
}

}  // namespace Check::Code_Checks

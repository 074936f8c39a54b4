// SPDX-License-Identifier: Apache-2.0
#include "check-checks.hpp"

#include "check-findings.hpp"
#include "marks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <cassert>

namespace Check {
namespace {

namespace Results = Marks::Results;

constexpr std::size_t Event_Count = 6;

struct Table_T {
    std::array<Check_Ref, Max_Checks> Checks{};
    std::array<bool, Max_Checks> Disabled{};
    std::size_t Count = 0;
    // For each event, the enabled checks that want it, in table order.
    std::array<std::array<Check_Ref, Max_Checks>, Event_Count> Wanting{};
    std::array<std::size_t, Event_Count> Wanting_Count{};
    // The checks of lines that take the passed lines as runs, when the run hands them on so.
    std::array<Check_Ref, Max_Checks> Runs{};
    std::size_t Runs_Count = 0;
};
Table_T Table;

File_T File;
std::string File_Name;  // File.Name's bytes
bool Tag_Known = false;  // File.Tag_Kind and File.Tag are asked for at the file's first line

std::span<const Check_Ref> Wanting(unsigned event) {
    std::size_t index = static_cast<std::size_t>(std::countr_zero(event));
    return {Table.Wanting[index].data(), Table.Wanting_Count[index]};
}

// The tag of the file's mark lines, once its scanner is chosen. C's and the fixed-tag format's tags are
// known by their text, so an option-defined format with the same texts is checked as they are.
void Learn_Tag() {
    Tag_Known = true;
    Marks::Scanners::Mark_Lines_T lines = Marks::Mark_Lines();
    File.Tag = {};
    File.Tag_Kind = Tag_Kind_T::No_Tag;
    if (lines.Kind != Marks::Scanners::Mark_Lines_T::Kind_T::Beginning_With) return;
    File.Tag = lines.Text;
    File.Tag_Kind = lines.Text == "/**Mark" ? Tag_Kind_T::C_Tag
                    : lines.Text == "---Mark" ? Tag_Kind_T::Ada_Tag
                                              : Tag_Kind_T::Own_Tag;
}

void On_Start_File(std::string_view name) {
    File = File_T{};
    File_Name.assign(name);
    File.Name = File_Name;
    File.In_File = true;
    Tag_Known = false;
    Findings::Start_File(name);
    for (Check_Ref check : Wanting(Check_T::On_Start_File)) check->Start_File();
}

void On_Line(const Results::Line_Event_T& line) {
    if (!Tag_Known) Learn_Tag();
    bool same_line = File.Line.Editor_Line == line.Editor_Line && File.Line.Continued;
    File.Piece_Offset = same_line ? File.Piece_Offset + File.Line.Bytes.size() : 0;
    File.Line = line;
    for (Check_Ref check : Wanting(Check_T::On_Line)) check->Line(line);
}

void On_Passed_Lines(const Results::Passed_Lines_T& lines) {
    for (std::size_t i = 0; i < Table.Runs_Count; ++i) Table.Runs[i]->Passed_Lines(lines);
}

void On_Mark(const Results::Mark_Event_T& mark) {
    for (Check_Ref check : Wanting(Check_T::On_Mark)) check->Mark(mark);
}

void On_Result(const Results::Result_T& result) {
    for (Check_Ref check : Wanting(Check_T::On_Result)) check->Result(result);
}

void On_Message(const Results::Message_T& message) {
    for (Check_Ref check : Wanting(Check_T::On_Message)) check->Message(message);
}

void On_End_File() {
    for (Check_Ref check : Wanting(Check_T::On_End_File)) check->End_File();
    Findings::End_File();
    File.Line = {};
    File.In_File = false;
}

}  // namespace

std::string_view Severity_Word(Severity_T severity) {
    switch (severity) {
    case Severity_T::Note:
        return "note";
    case Severity_T::Warning:
        return "warning";
    case Severity_T::Error:
        return "error";
    }
    return "warning";
}

const File_T& Current_File() { return File; }

Column_T Column_Of(const char* where) {
    std::string_view bytes = File.Line.Bytes;
    if (where == nullptr || where < bytes.data() || where > bytes.data() + bytes.size()) return {};
    auto offset = static_cast<std::size_t>(where - bytes.data());
    Column_T column;
    column.Bytes = static_cast<std::int64_t>(File.Piece_Offset + offset) + 1;
    // The characters of earlier pieces are not in hand: they count a byte each.
    column.Characters = static_cast<std::int64_t>(File.Piece_Offset) + 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++column.Characters;
    }
    return column;
}

void Start_Up() {
    Table = Table_T{};
    File = File_T{};
    Tag_Known = false;
}

void Register(Check_Ref check) {
    assert(Table.Count < Max_Checks);
    if (Table.Count < Max_Checks) Table.Checks[Table.Count++] = check;
}

std::span<const Check_Ref> All() { return {Table.Checks.data(), Table.Count}; }

Check_Ref Find(std::string_view name) {
    for (Check_Ref check : All()) {
        if (check->Name() == name) return check;
    }
    return nullptr;
}

void Disable(Check_Ref check) {
    for (std::size_t i = 0; i < Table.Count; ++i) {
        if (Table.Checks[i] == check) Table.Disabled[i] = true;
    }
}

bool Enabled(const Check_T* check) {
    for (std::size_t i = 0; i < Table.Count; ++i) {
        if (Table.Checks[i] == check) return !Table.Disabled[i];
    }
    return false;
}

void Install() {
    for (std::size_t event = 0; event < Event_Count; ++event) {
        Table.Wanting_Count[event] = 0;
        for (std::size_t i = 0; i < Table.Count; ++i) {
            if (Table.Disabled[i] || (Table.Checks[i]->Events() & (1u << event)) == 0) continue;
            Table.Wanting[event][Table.Wanting_Count[event]++] = Table.Checks[i];
        }
    }
    Results::Hooks_T hooks;
    // The lines of the word that every check of lines wants, when they agree on one and none wants every line.
    std::string_view word;
    bool every = false;
    Table.Runs_Count = 0;
    for (Check_Ref check : Wanting(Check_T::On_Line)) {
        Check_T::Line_Need_T need = check->Line_Need();
        if ((need.Every && !need.Passed) || (!need.Word.empty() && !word.empty() && need.Word != word)) every = true;
        if (!need.Word.empty()) word = need.Word;
        if (need.Every && need.Passed) Table.Runs[Table.Runs_Count++] = check;
    }
    hooks.Line_Word = every ? std::string_view{} : word;
    // The checks that take runs get them, unless every line goes out one by one anyway.
    if (every) Table.Runs_Count = 0;
    if (Table.Runs_Count > 0) hooks.Passed_Lines = On_Passed_Lines;
    hooks.Start_File = On_Start_File;
    hooks.Result = On_Result;
    hooks.Mark = On_Mark;
    hooks.Line = On_Line;
    hooks.Message = On_Message;
    hooks.End_File = On_End_File;
    // Every message becomes a finding: written once, as a finding, not twice.
    hooks.Write_Messages = false;
    Results::Set_Hooks(hooks);
}

}  // namespace Check

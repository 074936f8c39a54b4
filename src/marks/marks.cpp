// SPDX-License-Identifier: Apache-2.0
#include "marks.hpp"

#include "marks-output.hpp"

#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace Marks {
namespace {

using Scanners::Mark_Keys_T;
using Scanners::Position_T;

// One waiting "below" mark: the line it was written on, its own copy of the name, its keywords.
struct Mark_T {
    Line_T Line = 0;
    Line_T Editor_Line = 0;
    std::string Name;
    Mark_Keys_T Keys;
};

struct Engine_T {
    Scanners::Scanner_Ref Chosen_Scanner = nullptr;
    Scanners::Scanner_Ref Current_Scanner = nullptr;
    std::string File_Name;
    Line_T Current_Line = 0;
    Line_T Current_Editor_Line = 0;
    Line_T Last_Markable_Line = 0;
    Line_T Last_Markable_Editor_Line = 0;
    // Marks announced since the last markable line, dropped ones included; the first
    // min(Below_Count, Max_Below_Marks) entries of Below_Marks are in use, in announcement order.
    std::int64_t Below_Count = 0;
    std::array<Mark_T, Max_Below_Marks> Below_Marks;
};
Engine_T Engine;

// ---- Messages -----------------------------------------------------------------------------------------

// The diagnostic writer's own cache: the file name and line number, with their colons, that begin every
// diagnostic about the current line. A line may have many.
struct Diagnostic_Prefix_T {
    std::string Text;
    Line_T Line = -1;  // the line it was made for; -1 when it is to be made again
};
Diagnostic_Prefix_T Prefix;

std::string_view Diagnostic_Prefix() {
    if (Prefix.Line != Engine.Current_Line) {
        Prefix.Line = Engine.Current_Line;
        Prefix.Text.clear();
        if (!Engine.File_Name.empty()) Prefix.Text.append(Engine.File_Name).append(":");
        if (Engine.Current_Line != 0) Prefix.Text.append(std::to_string(Engine.Current_Line)).append(":");
    }
    return Prefix.Text;
}

void Hand_On_Message(std::string_view file, Line_T line, Line_T editor_line, std::string_view text) {
    if (Results::Hooks().Message != nullptr) Results::Hooks().Message({file, line, editor_line, text});
}

// ---- Placement ----------------------------------------------------------------------------------------

// Hands one placed mark to the result hook.
void Place(std::string_view name, Mark_Keys_T keys, Line_T line, Line_T editor_line, Line_T mark_line,
           Line_T mark_editor_line) {
    Results::Hooks().Result({name, Engine.File_Name, line, editor_line, mark_line, mark_editor_line, keys});
}

std::size_t Marks_In_Use() {
    return Engine.Below_Count < Max_Below_Marks ? static_cast<std::size_t>(Engine.Below_Count)
                                                : static_cast<std::size_t>(Max_Below_Marks);
}

void Put_Too_Many() {
    Put_Diagnostic("Too many \"below\" marks (over " + std::to_string(Max_Below_Marks) +
                   ") before the next markable line.");
}

void Add_Below_Mark(std::string_view name, Mark_Keys_T keys) {
    ++Engine.Below_Count;
    if (Engine.Below_Count <= Max_Below_Marks) {
        Mark_T& entry = Engine.Below_Marks[static_cast<std::size_t>(Engine.Below_Count - 1)];
        entry.Line = Engine.Current_Line;
        entry.Editor_Line = Engine.Current_Editor_Line;
        entry.Name.assign(name);
        entry.Keys = keys;
    } else if (Engine.Below_Count == Max_Below_Marks + 1) {
        Put_Too_Many();
    }
}

// Places every waiting mark written on a line numbered lower than line, with line as target, when settle
// is Lower_Only; every waiting mark when it is All. The others keep waiting in their order.
enum class Settle_T { Lower_Only, All };
void Settle_Below_Marks(Line_T line, Line_T editor_line, Settle_T which) {
    std::size_t in_use = Marks_In_Use();
    std::size_t remain = 0;
    for (std::size_t j = 0; j < in_use; ++j) {
        Mark_T& entry = Engine.Below_Marks[j];
        if (which == Settle_T::All || entry.Line < line) {
            Place(entry.Name, entry.Keys, line, editor_line, entry.Line, entry.Editor_Line);
        } else {
            if (remain != j) std::swap(Engine.Below_Marks[remain], entry);
            ++remain;
        }
    }
    Engine.Below_Count = static_cast<std::int64_t>(remain);
}

}  // namespace

void Start_Up() {
    Engine = Engine_T{};
    Prefix = Diagnostic_Prefix_T{};
}

void Choose_Format(std::string_view option) {
    const bool by_suffix = Scanners::Find_Option(Scanners::Format_T::By_Suffix, option) != nullptr;
    Engine.Chosen_Scanner = by_suffix ? nullptr : Scanners::Scanner_For_Option(option);
}

std::string_view File_Suffix(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

void Start_File(std::string name) {
    Engine.File_Name = std::move(name);
    Results::Hooks().Start_File(Engine.File_Name);
    Prefix.Line = -1;
    Engine.Current_Scanner = Engine.Chosen_Scanner != nullptr
                                 ? Engine.Chosen_Scanner
                                 : Scanners::Scanner_For_Suffix(File_Suffix(Engine.File_Name));
    if (Engine.Current_Scanner == nullptr) Put_Diagnostic("No format chosen.");
}

Scanners::Scanner_Ref Current_Scanner() { return Engine.Current_Scanner; }

Scanners::Mark_Lines_T Mark_Lines() {
    if (Engine.Current_Scanner == nullptr) return {Scanners::Mark_Lines_T::Kind_T::No_Line, {}};
    return Engine.Current_Scanner->Mark_Lines();
}

void Scan_Line(std::string_view text, Line_T line, Line_T editor_line) {
    if (Engine.Current_Scanner == nullptr) return;
    if (editor_line == 0) editor_line = line;
    Engine.Current_Line = line;
    Engine.Current_Editor_Line = editor_line;
    if (Engine.Current_Scanner->Examine_Line(text)) {
        if (Engine.Below_Count > 0) Settle_Below_Marks(line, editor_line, Settle_T::Lower_Only);
        Engine.Last_Markable_Line = line;
        Engine.Last_Markable_Editor_Line = editor_line;
    }
}

void Count_Lines(Line_T last, Line_T editor_last) {
    if (Engine.Current_Scanner == nullptr) return;
    Engine.Current_Line = last;
    Engine.Current_Editor_Line = editor_last != 0 ? editor_last : last;
}

bool Below_Marks_Waiting() { return Engine.Below_Count > 0; }

bool Examine_Skipped_Line(std::string_view text, Line_T line, Line_T editor_line) {
    if (Engine.Current_Scanner == nullptr || !Engine.Current_Scanner->Examine_Line(text)) return false;
    Engine.Last_Markable_Line = line;
    Engine.Last_Markable_Editor_Line = editor_line != 0 ? editor_line : line;
    return true;
}

void End_File() {
    if (Engine.Below_Count > 0) {
        Put_Diagnostic("No markable line for " + std::to_string(Engine.Below_Count) + " pending \"below\" marks.");
        // Every stored mark is written, also one from a line numbered above the last line (possible after a
        // page break): the report has just counted it as pending.
        Settle_Below_Marks(Engine.Current_Line + 1, Engine.Current_Editor_Line + 1, Settle_T::All);
        Engine.Below_Count = 0;
    }
    if (Results::Hooks().End_File != nullptr) Results::Hooks().End_File();
    Engine.File_Name.clear();
    Engine.Current_Line = 0;
    Engine.Current_Editor_Line = 0;
    Engine.Last_Markable_Line = 0;
    Engine.Last_Markable_Editor_Line = 0;
    Prefix.Line = -1;
}

void Put_Diagnostic(std::string_view message, Line_T editor_line) {
    Hand_On_Message(Engine.File_Name, Engine.Current_Line,
                    editor_line != 0 ? editor_line : Engine.Current_Editor_Line, message);
    if (!Results::Hooks().Write_Messages) return;
    // Written in place in the output buffer, as a result line is: a run may report millions.
    std::string_view prefix = Diagnostic_Prefix();
    std::size_t size = prefix.size() + message.size() + 1;
    if (size > Output::Max_Room) {
        std::string line;
        line.reserve(size);
        line.append(prefix).append(message).append("\n");
        Output::Put_Error_Line(line);
        return;
    }
    char* out = Output::Error_Room(size);
    std::memcpy(out, prefix.data(), prefix.size());
    std::memcpy(out + prefix.size(), message.data(), message.size());
    out[size - 1] = '\n';
    Output::Commit_Error(size);
}

void Put_File_Message(std::string_view file, std::string_view message) {
    Hand_On_Message(file, 0, 0, message);
    if (!Results::Hooks().Write_Messages) return;
    std::string line;
    line.reserve(file.size() + message.size() + 2);
    line.append(file).append(":").append(message).append("\n");
    Output::Put_Error_Line(line);
}

void Put_Message(std::string_view message) {
    Hand_On_Message({}, 0, 0, message);
    if (!Results::Hooks().Write_Messages) return;
    std::string line;
    line.reserve(message.size() + 1);
    line.append(message).append("\n");
    Output::Put_Error_Line(line);
}

void Put_Out_Of_Memory() {
    try {
        Hand_On_Message({}, 0, 0, "Out of memory.");
    } catch (const std::bad_alloc&) {
        // The hook's own record of it is lost; the line below still goes out.
    }
    Output::Put_Out_Of_Memory();
}

void Add_Mark(std::string_view name, Mark_Keys_T keys) {
    const Line_T line = Engine.Current_Line;
    const Line_T editor_line = Engine.Current_Editor_Line;
    switch (keys.Position) {
    case Position_T::Any:
    case Position_T::Here:
        Place(name, keys, line, editor_line, line, editor_line);
        break;
    case Position_T::Above:
        if (Engine.Last_Markable_Line > 0) {
            Place(name, keys, Engine.Last_Markable_Line, Engine.Last_Markable_Editor_Line, line, editor_line);
        } else {
            Put_Diagnostic("No markable line above this line.");
            Place(name, keys, line, editor_line, line, editor_line);
        }
        break;
    case Position_T::Below:
        Add_Below_Mark(name, keys);
        break;
    }
}

}  // namespace Marks

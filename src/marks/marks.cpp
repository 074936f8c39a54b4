// SPDX-License-Identifier: Apache-2.0
#include "marks.hpp"

#include "marks-bytes.hpp"
#include "marks-output.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace Marks {
namespace {

using Scanners::Mark_Keys_T;
using Scanners::Part_T;
using Scanners::Position_T;
using Scanners::Relation_T;

// One waiting "below" mark: the line it was written on, its own copy of the name, its keywords.
struct Mark_T {
    Line_T Line = 0;
    std::string Name;
    Mark_Keys_T Keys;
};

struct Engine_T {
    Scanners::Scanner_Ref Chosen_Scanner = nullptr;
    Scanners::Scanner_Ref Current_Scanner = nullptr;
    std::string File_Name;
    Line_T Current_Line = 0;
    Line_T Last_Markable_Line = 0;
    // Marks announced since the last markable line, dropped ones included; the first
    // min(Below_Count, Max_Below_Marks) entries of Below_Marks are in use, in announcement order.
    std::int64_t Below_Count = 0;
    std::array<Mark_T, Max_Below_Marks> Below_Marks;
};
Engine_T Engine;

// ---- Result lines -----------------------------------------------------------------------------------

constexpr std::string_view Part_Words[] = {"any", "subprogram", "loop", "call"};
constexpr std::string_view Position_Words[] = {"any", "here", "above", "below"};
constexpr std::string_view Relation_Words[] = {"", "", "contain", "span"};

// The end of a result line after its number, ",part,where" and the line feed, for every parsed mark.
struct Tail_T {
    char Text[24];
    std::size_t Size;
};
constexpr std::size_t Tail_Index(Mark_Keys_T keys) {
    return static_cast<std::size_t>(keys.Part) * 16 + static_cast<std::size_t>(keys.Position) * 4 +
           static_cast<std::size_t>(keys.Relation);
}
constexpr std::array<Tail_T, 64> Tails = [] {
    std::array<Tail_T, 64> tails{};
    for (std::size_t part = 0; part < 4; ++part) {
        for (std::size_t position = 0; position < 4; ++position) {
            for (std::size_t relation = 0; relation < 4; ++relation) {
                bool by_position = relation < 2;  // Any and This have no word of their own
                std::string_view where = by_position ? Position_Words[position] : Relation_Words[relation];
                Tail_T& tail = tails[part * 16 + position * 4 + relation];
                tail.Size = 0;
                tail.Text[tail.Size++] = ',';
                for (char c : Part_Words[part]) tail.Text[tail.Size++] = c;
                tail.Text[tail.Size++] = ',';
                for (char c : where) tail.Text[tail.Size++] = c;
                tail.Text[tail.Size++] = '\n';
            }
        }
    }
    return tails;
}();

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

// A whole quoted field: it begins and ends with a double quote, and every double quote between is doubled.
bool Is_Quoted_Field(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '"' && text[++i] != '"') return false;
    }
    return true;
}

// Writes text at out between double quotes with its quotes doubled, and returns the end. Needs room for
// twice the text and two bytes.
char* Put_Quoted(char* out, std::string_view text) {
    *out++ = '"';
    for (char c : text) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// Writes a field at out as it stands or quoted, and returns its end.
char* Put_Field(char* out, std::string_view text, bool quoted) {
    if (quoted) return Put_Quoted(out, text);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The result writer keeps what the lines of one file share: the file field, and the digits of the last
// target line, which the names of one mark share.
struct Writer_T {
    std::string File_Field;  // ",file,"
    Line_T Digits_Line = 0;
    char Digits[24] = {};
    std::size_t Digits_Size = 0;
};
Writer_T Writer;

void Start_Results(std::string_view file_name) {
    Writer.File_Field.resize(2 * file_name.size() + 4);
    char* out = Writer.File_Field.data();
    *out++ = ',';
    out = Put_Field(out, file_name, Bytes::Needs_Quotes(file_name));
    *out++ = ',';
    Writer.File_Field.resize(static_cast<std::size_t>(out - Writer.File_Field.data()));
    Writer.Digits_Line = 0;
}

// Writes the name field at out and returns its end. A name that is a whole quoted field is taken as quoted
// already: its writer meant it so. Most names are short: copied while they are checked.
char* Put_Name(char* out, std::string_view name) {
    bool quoted =
        name.size() <= Bytes::Short_Field ? Bytes::Copy_Short_Field(out, name) : Bytes::Needs_Quotes(name);
    if (!quoted || Is_Quoted_Field(name)) {
        if (name.size() > Bytes::Short_Field) std::memcpy(out, name.data(), name.size());
        return out + name.size();
    }
    return Put_Quoted(out, name);
}

// Writes the result line at out, which has room for Most_Result bytes of it, and returns its end. The digits
// and the tail are copied whole, as the room allows.
std::size_t Most_Result(std::string_view name) {
    return 2 * name.size() + 2 + Writer.File_Field.size() + sizeof Writer.Digits + sizeof Tail_T::Text;
}
char* Write_Result(char* out, std::string_view name, Mark_Keys_T keys, Line_T line) {
    out = Put_Name(out, name);
    std::memcpy(out, Writer.File_Field.data(), Writer.File_Field.size());
    out += Writer.File_Field.size();
    if (line != Writer.Digits_Line) {
        Writer.Digits_Line = line;
        Writer.Digits_Size = static_cast<std::size_t>(
            std::to_chars(Writer.Digits, Writer.Digits + sizeof Writer.Digits, line).ptr - Writer.Digits);
    }
    std::memcpy(out, Writer.Digits, sizeof Writer.Digits);
    out += Writer.Digits_Size;
    const Tail_T& tail = Tails[Tail_Index(keys)];
    std::memcpy(out, tail.Text, sizeof tail.Text);
    return out + tail.Size;
}

// ---- Placement ----------------------------------------------------------------------------------------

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
        entry.Name.assign(name);
        entry.Keys = keys;
    } else if (Engine.Below_Count == Max_Below_Marks + 1) {
        Put_Too_Many();
    }
}

// Writes every waiting mark written on a line numbered lower than line, with line as target, when settle
// is Lower_Only; every waiting mark when it is All. The others keep waiting in their order.
enum class Settle_T { Lower_Only, All };
void Settle_Below_Marks(Line_T line, Settle_T which) {
    std::size_t in_use = Marks_In_Use();
    std::size_t remain = 0;
    for (std::size_t j = 0; j < in_use; ++j) {
        Mark_T& entry = Engine.Below_Marks[j];
        if (which == Settle_T::All || entry.Line < line) {
            Put_Result(entry.Name, entry.Keys, line);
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
    Engine.Chosen_Scanner = option == "-auto" ? nullptr : Scanners::Scanner_For_Option(option);
}

std::string_view File_Suffix(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

void Start_File(std::string name) {
    Engine.File_Name = std::move(name);
    Start_Results(Engine.File_Name);
    Prefix.Line = -1;
    Engine.Current_Scanner = Engine.Chosen_Scanner != nullptr
                                 ? Engine.Chosen_Scanner
                                 : Scanners::Scanner_For_Suffix(File_Suffix(Engine.File_Name));
    if (Engine.Current_Scanner == nullptr) Put_Diagnostic("No format chosen.");
}

Scanners::Mark_Lines_T Mark_Lines() {
    if (Engine.Current_Scanner == nullptr) return {Scanners::Mark_Lines_T::Kind_T::No_Line, {}};
    return Engine.Current_Scanner->Mark_Lines();
}

void Scan_Line(std::string_view text, Line_T line) {
    if (Engine.Current_Scanner == nullptr) return;
    Engine.Current_Line = line;
    if (Engine.Current_Scanner->Examine_Line(text)) {
        if (Engine.Below_Count > 0) Settle_Below_Marks(line, Settle_T::Lower_Only);
        Engine.Last_Markable_Line = line;
    }
}

void Count_Lines(Line_T last) {
    if (Engine.Current_Scanner != nullptr) Engine.Current_Line = last;
}

bool Below_Marks_Waiting() { return Engine.Below_Count > 0; }

bool Examine_Skipped_Line(std::string_view text, Line_T line) {
    if (Engine.Current_Scanner == nullptr || !Engine.Current_Scanner->Examine_Line(text)) return false;
    Engine.Last_Markable_Line = line;
    return true;
}

void End_File() {
    if (Engine.Below_Count > 0) {
        Put_Diagnostic("No markable line for " + std::to_string(Engine.Below_Count) + " pending \"below\" marks.");
        // Every stored mark is written, also one from a line numbered above the last line (possible after a
        // page break): the report has just counted it as pending.
        Settle_Below_Marks(Engine.Current_Line + 1, Settle_T::All);
        Engine.Below_Count = 0;
    }
    Engine.File_Name.clear();
    Engine.Current_Line = 0;
    Engine.Last_Markable_Line = 0;
    Prefix.Line = -1;
}

void Put_Diagnostic(std::string_view message) {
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

void Add_Mark(std::string_view name, Mark_Keys_T keys) {
    switch (keys.Position) {
    case Position_T::Any:
    case Position_T::Here:
        Put_Result(name, keys, Engine.Current_Line);
        break;
    case Position_T::Above:
        if (Engine.Last_Markable_Line > 0) {
            Put_Result(name, keys, Engine.Last_Markable_Line);
        } else {
            Put_Diagnostic("No markable line above this line.");
            Put_Result(name, keys, Engine.Current_Line);
        }
        break;
    case Position_T::Below:
        Add_Below_Mark(name, keys);
        break;
    }
}

void Put_Result(std::string_view name, Mark_Keys_T keys, Line_T line) {
    // The line is written in place in the result buffer, or assembled apart when it is too long for that.
    std::size_t most = Most_Result(name);
    if (most > Output::Max_Room) {
        std::string text(most, '\0');
        char* end = Write_Result(text.data(), name, keys, line);
        Output::Put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
        return;
    }
    char* const first = Output::Room(most);
    Output::Commit(static_cast<std::size_t>(Write_Result(first, name, keys, line) - first));
}

}  // namespace Marks

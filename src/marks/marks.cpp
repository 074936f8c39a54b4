#include "marks.hpp"

#include "marks-output.hpp"

#include <algorithm>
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
    // The scanner that Scan_Line asks: Current_Scanner, or the ignoring one below when that is none.
    Scanners::Scanner_Ref Line_Scanner = nullptr;
    std::string File_Name;
    // File_Name as a result line writes it, between its two commas, and padded with Field_Pad zero bytes
    // so that a short one is copied in one fixed-size move.
    std::string File_Field;
    std::size_t File_Field_Size = 0;
    Line_T Current_Line = 0;
    Line_T Last_Markable_Line = 0;
    // The digits of the last target line written: the names of one mark share their target line.
    Line_T Digits_Line = -1;
    char Digits[24] = {};
    std::size_t Digits_Size = 0;
    // Marks announced since the last markable line, dropped ones included; the first
    // min(Below_Count, Max_Below_Marks) entries of Below_Marks are in use, in announcement order.
    std::int64_t Below_Count = 0;
    std::array<Mark_T, Max_Below_Marks> Below_Marks;
};
Engine_T Engine;

// Stands in for the missing scanner of a file without format, so that the per-line path has no test for
// it. It takes no line and puts the line number back to 0: in such a file no line reaches a scanner.
class Ignoring_Scanner_T final : public Scanners::Scanner_T {
public:
    bool Examine_Line(std::string_view) const override {
        Engine.Current_Line = 0;
        return false;
    }
    Scanners::Option_Result Take_Option(std::string_view) override { return {}; }
    bool Takes_Suffix(std::string_view) const override { return false; }
};
Ignoring_Scanner_T Ignoring_Scanner;

constexpr std::string_view Part_Words[] = {"any", "subprogram", "loop", "call"};
constexpr std::string_view Position_Words[] = {"any", "here", "above", "below"};
constexpr std::string_view Relation_Words[] = {"", "", "contain", "span"};

constexpr std::size_t Field_Pad = 32;

// The end of a result line after its number, ",part,where" and the line feed, for every parsed mark; each
// is copied in one fixed-size move.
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

// The decimal digits of a number, without blank or sign.
struct Digits_T {
    char Text[24];
    std::size_t Size;
    explicit Digits_T(std::int64_t value) {
        Size = static_cast<std::size_t>(std::to_chars(Text, Text + sizeof Text, value).ptr - Text);
    }
    std::string_view View() const { return {Text, Size}; }
};

// Writes a field of a result line at out and returns its end: a text that holds a comma or a double quote
// goes between double quotes with its quotes doubled, unless it already begins with a double quote and so
// counts as quoted. Needs room for twice the text and two quotes.
char* Put_Field(char* out, std::string_view text) {
    // Copied while it is checked: most fields need no quotes.
    static constexpr std::array<bool, 256> Quoted = [] {
        std::array<bool, 256> quoted{};
        quoted['"'] = quoted[','] = true;
        return quoted;
    }();
    bool quote = false;
    char* end = out;
    for (char c : text) {
        quote |= Quoted[static_cast<unsigned char>(c)];
        *end++ = c;
    }
    if (!quote || text.starts_with('"')) return end;
    *out++ = '"';
    for (char c : text) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// Makes File_Field for the file name, reusing its memory from file to file.
void Set_File_Field(std::string_view name) {
    std::string& field = Engine.File_Field;
    field.resize(2 * name.size() + 4 + Field_Pad);
    field[0] = ',';
    char* end = Put_Field(field.data() + 1, name);
    *end++ = ',';
    Engine.File_Field_Size = static_cast<std::size_t>(end - field.data());
    std::fill(end, field.data() + field.size(), '\0');
}

// Writes the result line at out, with room for its fixed-size moves, and returns its end.
char* Write_Result(char* out, std::string_view name, Mark_Keys_T keys, Line_T line) {
    out = Put_Field(out, name);
    if (Engine.File_Field_Size <= Field_Pad) {
        std::memcpy(out, Engine.File_Field.data(), Field_Pad);
    } else {
        std::memcpy(out, Engine.File_Field.data(), Engine.File_Field_Size);
    }
    out += Engine.File_Field_Size;
    if (line != Engine.Digits_Line) {
        Engine.Digits_Line = line;
        Engine.Digits_Size =
            static_cast<std::size_t>(std::to_chars(Engine.Digits, Engine.Digits + sizeof Engine.Digits, line).ptr -
                                     Engine.Digits);
    }
    std::memcpy(out, Engine.Digits, sizeof Engine.Digits);
    out += Engine.Digits_Size;
    const Tail_T& tail = Tails[Tail_Index(keys)];
    std::memcpy(out, tail.Text, sizeof tail.Text);
    return out + tail.Size;
}

// A result line too long for the result buffer's room: assembled apart and handed over whole.
void Put_Long_Result(std::string_view name, Mark_Keys_T keys, Line_T line, std::size_t most) {
    std::string text(most, '\0');
    char* end = Write_Result(text.data(), name, keys, line);
    Output::Put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

std::size_t Marks_In_Use() {
    return Engine.Below_Count < Max_Below_Marks ? static_cast<std::size_t>(Engine.Below_Count)
                                                : static_cast<std::size_t>(Max_Below_Marks);
}

void Add_Below_Mark(std::string_view name, Mark_Keys_T keys) {
    ++Engine.Below_Count;
    if (Engine.Below_Count <= Max_Below_Marks) {
        Mark_T& entry = Engine.Below_Marks[static_cast<std::size_t>(Engine.Below_Count - 1)];
        entry.Line = Engine.Current_Line;
        entry.Name.assign(name);
        entry.Keys = keys;
    } else if (Engine.Below_Count == Max_Below_Marks + 1) {
        Put_Diagnostic("Too many \"below\" marks (over " + std::to_string(Max_Below_Marks) +
                       ") before the next markable line.");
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
    for (std::size_t j = remain; j < in_use; ++j) Engine.Below_Marks[j].Name.clear();
    Engine.Below_Count = static_cast<std::int64_t>(remain);
}

}  // namespace

void Start_Up() {
    Engine = Engine_T{};
    Engine.Line_Scanner = &Ignoring_Scanner;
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
    Set_File_Field(Engine.File_Name);
    Engine.Current_Scanner = Engine.Chosen_Scanner != nullptr
                                 ? Engine.Chosen_Scanner
                                 : Scanners::Scanner_For_Suffix(File_Suffix(Engine.File_Name));
    if (Engine.Current_Scanner == nullptr) Put_Diagnostic("No format chosen.");
    Engine.Line_Scanner = Engine.Current_Scanner != nullptr ? Engine.Current_Scanner : &Ignoring_Scanner;
}

void Scan_Line(std::string_view text, Line_T line) {
    Engine.Current_Line = line;
    if (Engine.Line_Scanner->Examine_Line(text)) {
        if (Engine.Below_Count > 0) Settle_Below_Marks(line, Settle_T::Lower_Only);
        Engine.Last_Markable_Line = line;
    }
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
    Engine.File_Field.clear();
    Engine.File_Field_Size = 0;
    Engine.Current_Line = 0;
    Engine.Last_Markable_Line = 0;
}

void Put_Diagnostic(std::string_view message) {
    std::string line;
    line.reserve(Engine.File_Name.size() + message.size() + 24);
    if (!Engine.File_Name.empty()) line.append(Engine.File_Name).append(":");
    if (Engine.Current_Line != 0) line.append(Digits_T(Engine.Current_Line).View()).append(":");
    line.append(message).append("\n");
    Output::Put_Error_Line(line);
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
    // Its pieces are copied in fixed-size moves, which the room asked for covers.
    std::size_t most = 2 * name.size() + 2 + Engine.File_Field_Size + Field_Pad + sizeof Engine.Digits +
                       sizeof(Tail_T::Text);
    if (most > Output::Max_Room) {
        Put_Long_Result(name, keys, line, most);
        return;
    }
    char* const first = Output::Room(most);
    Output::Commit(static_cast<std::size_t>(Write_Result(first, name, keys, line) - first));
}

}  // namespace Marks

// SPDX-License-Identifier: Apache-2.0
#include "marks-csv.hpp"

#include "marks-bytes.hpp"
#include "marks-output.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cstring>
#include <string>

namespace Marks::Csv {
namespace {

using Scanners::Mark_Keys_T;
using Scanners::Part_Words;

constexpr std::string_view Position_Words[] = {"any", "here", "above", "below"};
constexpr std::string_view Relation_Words[] = {"", "", "contain", "span"};

// The end of a result line after its number, ",part,where" and the line feed, for every parsed mark. It is
// copied in one move of the whole Text.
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

// The digits of a line number, copied in one move of the whole Text: a 64-bit number has at most 19
// digits and its sign.
struct Digits_T {
    char Text[24] = {};
    std::size_t Size = 0;
};

// The fields of a result line in the order they are written, each with the most bytes its writer touches: a
// field copied in one fixed-size move touches the whole move, more than it keeps. The room asked of the
// output buffer is their sum, and the writer checks every field against its own entry.
struct Layout_T {
    std::size_t Name;    // every byte doubled, and the two quotes
    std::size_t File;    // ",file," in whole moves
    std::size_t Digits;  // the digits' move
    std::size_t Tail;    // ",part,where\n"'s move
    std::size_t Total() const { return Name + File + Digits + Tail; }
};

// The file field is copied in moves of this many bytes.
constexpr std::size_t File_Move = 16;

// The result writer keeps what the lines of one file share: the file field, and the digits of the last
// target line, which the names of one mark share.
struct Writer_T {
    std::string File_Field;  // ",file,", then zeros up to a whole number of File_Move bytes
    std::size_t File_Size = 0;  // the bytes of ",file,"
    Line_T Digits_Line = 0;
    Digits_T Digits;
};
Writer_T Writer;

Layout_T Layout(std::string_view name) {
    return {2 * name.size() + 2, Writer.File_Field.size(), sizeof Digits_T::Text, sizeof Tail_T::Text};
}

// The room a line is written into; a write that would leave it is a fault of the layout, caught in checked
// builds.
struct Room_T {
    char* At;
    char* End;
    // Opens the next field, which may touch up to most bytes, and returns where it must end.
    char* Field(std::size_t most) const {
        assert(most <= static_cast<std::size_t>(End - At));
        return At + most;
    }
};

// Writes text at out between double quotes with its quotes doubled, and returns the end: at most twice the
// text and two bytes.
char* Put_Quoted(char* out, std::string_view text) {
    *out++ = '"';
    for (char c : text) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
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

// Writes the result line into room, laid out as layout says, and returns its end.
char* Write_Line(Room_T room, const Layout_T& layout, const Results::Result_T& result) {
    [[maybe_unused]] char* end = room.Field(layout.Name);
    room.At = Put_Name(room.At, result.Name);
    assert(room.At <= end);

    end = room.Field(layout.File);
    // In moves of a fixed size: a short file name costs one or two moves, not a call to copy memory.
    for (std::size_t at = 0; at < Writer.File_Size; at += File_Move) {
        std::memcpy(room.At + at, Writer.File_Field.data() + at, File_Move);
    }
    room.At += Writer.File_Size;

    if (result.Line != Writer.Digits_Line) {
        Writer.Digits_Line = result.Line;
        Digits_T& digits = Writer.Digits;
        digits.Size = static_cast<std::size_t>(
            std::to_chars(digits.Text, digits.Text + sizeof digits.Text, result.Line).ptr - digits.Text);
    }
    end = room.Field(layout.Digits);
    std::memcpy(room.At, Writer.Digits.Text, sizeof Writer.Digits.Text);
    room.At += Writer.Digits.Size;

    const Tail_T& tail = Tails[Tail_Index(result.Keys)];
    end = room.Field(layout.Tail);
    std::memcpy(room.At, tail.Text, sizeof tail.Text);
    room.At += tail.Size;
    assert(room.At <= end);
    return room.At;
}

}  // namespace

bool Is_Quoted_Field(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '"') continue;
        if (i + 1 == inner.size() || inner[i + 1] != '"') return false;
        ++i;
    }
    return true;
}

void Start_File(std::string_view name) {
    Writer.File_Field.resize(2 * name.size() + 4);
    char* out = Writer.File_Field.data();
    *out++ = ',';
    if (Bytes::Needs_Quotes(name)) {
        out = Put_Quoted(out, name);
    } else {
        std::memcpy(out, name.data(), name.size());
        out += name.size();
    }
    *out++ = ',';
    Writer.File_Size = static_cast<std::size_t>(out - Writer.File_Field.data());
    Writer.File_Field.resize((Writer.File_Size + File_Move - 1) / File_Move * File_Move);
    std::fill(Writer.File_Field.begin() + static_cast<std::ptrdiff_t>(Writer.File_Size), Writer.File_Field.end(), '\0');
    Writer.Digits_Line = 0;
}

void Put(const Results::Result_T& result) {
    // The line is written in place in the result buffer, or assembled apart when it is too long for that.
    const Layout_T layout = Layout(result.Name);
    const std::size_t most = layout.Total();
    if (most > Output::Max_Room) {
        std::string text(most, '\0');
        char* end = Write_Line({text.data(), text.data() + most}, layout, result);
        Output::Put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
        return;
    }
    char* const first = Output::Room(most);
    Output::Commit(static_cast<std::size_t>(Write_Line({first, first + most}, layout, result) - first));
}

}  // namespace Marks::Csv

#include "marks.hpp"

#include "marks-output.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Marks {
namespace {

using Scanners::Mark_Keys_T;
using Scanners::Part_T;
using Scanners::Position_T;
using Scanners::Relation_T;

// Copies size bytes, at most 16, and tells whether one of them is a comma or a double quote. Two fixed-size
// moves overlap unless size is a power of two, single bytes below 4; no byte beyond the size bytes is read
// or written. For texts this short the library's copy costs more in its call and its choice of method, and
// a check a byte at a time more in the branch that ends it, than the work itself. Inline, so that a caller
// that ignores the answer does not compute it.
[[gnu::always_inline]] inline bool Copy_Short(char* to, const char* from, std::size_t size) {
    std::uint64_t first = 0, last = 0;  // the bytes moved, zeros above them, which are neither
    if (size >= 8) {
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + size - 8, 8);
        std::memcpy(to, &first, 8);
        std::memcpy(to + size - 8, &last, 8);
    } else if (size >= 4) {
        std::uint32_t first4, last4;
        std::memcpy(&first4, from, 4);
        std::memcpy(&last4, from + size - 4, 4);
        std::memcpy(to, &first4, 4);
        std::memcpy(to + size - 4, &last4, 4);
        first = first4;
        last = last4;
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
        first = static_cast<unsigned char>(from[0]) | std::uint64_t(static_cast<unsigned char>(from[size / 2])) << 8;
        last = static_cast<unsigned char>(from[size - 1]);
    }
#if defined(__SSE2__)
    __m128i both = _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(both, _mm_set1_epi8(',')), _mm_cmpeq_epi8(both, _mm_set1_epi8('"')));
    return _mm_movemask_epi8(special) != 0;
#else
    // The subtraction flags a byte that was zero, and may flag more only above one that was.
    auto has_byte = [](std::uint64_t word, unsigned char c) {
        constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
        std::uint64_t x = word ^ (Ones * c);
        return ((x - Ones) & ~x & Highs) != 0;
    };
    return has_byte(first, ',') | has_byte(first, '"') | has_byte(last, ',') | has_byte(last, '"');
#endif
}

// One waiting "below" mark: the line it was written on, its own copy of the name, its keywords. A name of up
// to Short_Name bytes is kept in Short, a longer one in Long.
constexpr std::size_t Short_Name = 16;
struct Mark_T {
    Line_T Line = 0;
    Mark_Keys_T Keys;
    std::size_t Name_Size = 0;
    char Short[Short_Name] = {};
    std::string Long;
    void Set_Name(std::string_view name) {
        Name_Size = name.size();
        if (name.size() <= Short_Name) {
            Copy_Short(Short, name.data(), name.size());
        } else {
            Long.assign(name);
        }
    }
    std::string_view Name() const { return Name_Size <= Short_Name ? std::string_view(Short, Name_Size) : Long; }
};

struct Engine_T {
    Scanners::Scanner_Ref Chosen_Scanner = nullptr;
    Scanners::Scanner_Ref Current_Scanner = nullptr;
    // The scanner that Scan_Line asks: Current_Scanner, or the ignoring one below when that is none.
    Scanners::Scanner_Ref Line_Scanner = nullptr;
    std::string File_Name;
    // File_Name as a result line writes it, between its two commas, and padded with Field_Pad zero bytes
    // so that it is copied in fixed-size moves, one for a short one.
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
};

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
        if (Engine.Current_Line != 0) {
            Digits_T digits(Engine.Current_Line);
            Prefix.Text.append(digits.Text, digits.Size).append(":");
        }
    }
    return Prefix.Text;
}

// Writes the decimal digits of line at to, which has room for 24 bytes, and returns their count. A number
// under 10^8, the usual case, is made as eight digits with leading zeros from a table of digit pairs, and
// the zeros are shifted out: no loop and no branch on its length.
std::size_t Put_Digits(char* to, Line_T line) {
    static constexpr std::array<char, 200> Pairs = [] {
        std::array<char, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    if (std::endian::native != std::endian::little || line <= 0 || line >= 100000000) {
        return static_cast<std::size_t>(std::to_chars(to, to + 24, line).ptr - to);
    }
    auto pair = [](std::uint32_t n) {
        std::uint16_t two;
        std::memcpy(&two, &Pairs[2 * n], 2);
        return std::uint64_t(two);
    };
    auto value = static_cast<std::uint32_t>(line);
    std::uint32_t high = value / 10000, low = value % 10000;
    std::uint64_t digits =
        pair(high / 100) | pair(high % 100) << 16 | pair(low / 100) << 32 | pair(low % 100) << 48;
    // Every byte is a digit, so subtracting '0' from each borrows nowhere; the lowest byte left non-zero is
    // the first significant digit, and there is one because line is positive.
    auto zeros = static_cast<unsigned>(std::countr_zero(digits - 0x3030303030303030)) / 8;
    digits >>= 8 * zeros;
    std::memcpy(to, &digits, 8);
    return 8 - zeros;
}

// Writes text at out between double quotes with its quotes doubled, and returns the end. Out of line: rare.
[[gnu::noinline]] char* Put_Quoted(char* out, std::string_view text) {
    *out++ = '"';
    for (char c : text) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// Writes a field of a result line at out and returns its end: a text that holds a comma or a double quote
// goes between double quotes with its quotes doubled, unless it already begins with a double quote and so
// counts as quoted. Needs room for twice the text and two quotes.
[[gnu::always_inline]] inline char* Put_Field(char* out, std::string_view text) {
    // Copied while it is checked: most fields need no quotes.
    static constexpr std::array<bool, 256> Quoted = [] {
        std::array<bool, 256> quoted{};
        quoted['"'] = quoted[','] = true;
        return quoted;
    }();
    bool quote = false;
    if (text.size() <= 16) {
        quote = Copy_Short(out, text.data(), text.size());
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            quote |= Quoted[static_cast<unsigned char>(text[i])];
            out[i] = text[i];
        }
    }
    if (!quote || text.starts_with('"')) return out + text.size();
    return Put_Quoted(out, text);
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

// Writes the result line at out, with room for its fixed-size moves, and returns its end. Inline: it is the
// body of every result.
[[gnu::always_inline]] inline char* Write_Result(char* out, std::string_view name, Mark_Keys_T keys, Line_T line) {
    out = Put_Field(out, name);
    // In fixed-size moves, the last one into the padding: a long path costs a few moves, not a library call.
    for (std::size_t i = 0; i < Engine.File_Field_Size; i += Field_Pad) {
        std::memcpy(out + i, Engine.File_Field.data() + i, Field_Pad);
    }
    out += Engine.File_Field_Size;
    if (line != Engine.Digits_Line) {
        Engine.Digits_Line = line;
        Engine.Digits_Size = Put_Digits(Engine.Digits, line);
    }
    std::memcpy(out, Engine.Digits, sizeof Engine.Digits);
    out += Engine.Digits_Size;
    const Tail_T& tail = Tails[Tail_Index(keys)];
    std::memcpy(out, tail.Text, sizeof tail.Text);
    return out + tail.Size;
}

// A result line too long for the result buffer's room: assembled apart and handed over whole.
[[gnu::noinline]] void Put_Long_Result(std::string_view name, Mark_Keys_T keys, Line_T line, std::size_t most) {
    std::string text(most, '\0');
    char* end = Write_Result(text.data(), name, keys, line);
    Output::Put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

std::size_t Marks_In_Use() {
    return Engine.Below_Count < Max_Below_Marks ? static_cast<std::size_t>(Engine.Below_Count)
                                                : static_cast<std::size_t>(Max_Below_Marks);
}

[[gnu::noinline]] void Put_Too_Many() {
    Put_Diagnostic("Too many \"below\" marks (over " + std::to_string(Max_Below_Marks) +
                   ") before the next markable line.");
}

void Add_Below_Mark(std::string_view name, Mark_Keys_T keys) {
    ++Engine.Below_Count;
    if (Engine.Below_Count <= Max_Below_Marks) {
        Mark_T& entry = Engine.Below_Marks[static_cast<std::size_t>(Engine.Below_Count - 1)];
        entry.Line = Engine.Current_Line;
        entry.Set_Name(name);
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
            Put_Result(entry.Name(), entry.Keys, line);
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
    Prefix.Line = -1;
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

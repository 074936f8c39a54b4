#include "marks-scanners.hpp"

#include "marks-output.hpp"
#include "marks.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Marks::Scanners {
namespace {

struct Registry_T {
    std::array<Scanner_Ref, Max_Scanners> Scanners{};
    std::int64_t Scanner_Count = 0;
};
Registry_T Registry;

// The registered scanners: the first min(Scanner_Count, Max_Scanners) entries.
std::size_t Registered() {
    return Registry.Scanner_Count < Max_Scanners ? static_cast<std::size_t>(Registry.Scanner_Count)
                                                 : static_cast<std::size_t>(Max_Scanners);
}

template <typename Value_T>
struct Keyword_Row {
    std::string_view Word;
    Value_T Value;
};

constexpr Keyword_Row<Part_T> Part_Words[] = {
    {"subprogram", Part_T::Subprogram},
    {"loop", Part_T::Luup},
    {"call", Part_T::Call},
};
constexpr Keyword_Row<Position_T> Position_Words[] = {
    {"here", Position_T::Here},
    {"above", Position_T::Above},
    {"below", Position_T::Below},
};
constexpr Keyword_Row<Relation_T> Relation_Words[] = {
    {"this", Relation_T::This},
    {"containing", Relation_T::Contain},
    {"spanning", Relation_T::Span},
};
constexpr std::string_view Filler_Word = "line";

template <typename Value_T>
struct Keyword_Result {
    bool Found;
    Value_T Value;
};

// The keyword test of one group: the group's words, the name used in the override message.
template <typename Value_T, std::size_t N>
Keyword_Result<Value_T> Keyword(std::string_view word, Value_T value, const Keyword_Row<Value_T> (&words)[N],
                                std::string_view group) {
    bool was_set = value != Value_T::Any;
    for (const auto& row : words) {
        if (!Same_Text(row.Word, word)) continue;
        if (was_set) {
            std::string message;
            message.append("\"").append(word).append("\" overrides earlier ").append(group).append(" keyword.");
            Put_Diagnostic(message);
        }
        return {true, row.Value};
    }
    return {false, value};
}

Keyword_Result<Part_T> Part_Keyword(std::string_view word, Part_T value) {
    return Keyword(word, value, Part_Words, "part");
}
Keyword_Result<Position_T> Position_Keyword(std::string_view word, Position_T value) {
    return Keyword(word, value, Position_Words, "position");
}
Keyword_Result<Relation_T> Relation_Keyword(std::string_view word, Relation_T value) {
    return Keyword(word, value, Relation_Words, "relation");
}

// For every first letter, the groups that have a word beginning with it (Part_Group, ...), with the
// shortest and longest of all the words, so that most names are told apart from keywords at a glance and a
// keyword is looked up only in the groups where it may be.
enum : std::uint8_t { Part_Group = 1, Position_Group = 2, Relation_Group = 4, Filler_Group = 8 };
struct Keyword_Shape_T {
    std::size_t Shortest = Filler_Word.size();
    std::size_t Longest = Filler_Word.size();
    std::array<std::uint8_t, 256> Groups{};
    constexpr void Add(std::string_view word, std::uint8_t group) {
        Shortest = std::min(Shortest, word.size());
        Longest = std::max(Longest, word.size());
        Groups[static_cast<unsigned char>(word[0])] |= group;
    }
};
constexpr Keyword_Shape_T Keyword_Shape = [] {
    Keyword_Shape_T shape;
    shape.Add(Filler_Word, Filler_Group);
    for (const auto& row : Part_Words) shape.Add(row.Word, Part_Group);
    for (const auto& row : Position_Words) shape.Add(row.Word, Position_Group);
    for (const auto& row : Relation_Words) shape.Add(row.Word, Relation_Group);
    return shape;
}();

// Tests the word against the three groups in order; true when it was a keyword or the filler.
bool Parse_Keyword(std::string_view word, Mark_Keys_T& keys) {
    if (word.size() < Keyword_Shape.Shortest || word.size() > Keyword_Shape.Longest) return false;
    std::uint8_t groups = Keyword_Shape.Groups[static_cast<unsigned char>(word[0])];
    if (groups & Part_Group) {
        if (auto part = Part_Keyword(word, keys.Part); part.Found) {
            keys.Part = part.Value;
            return true;
        }
    }
    if (groups & Position_Group) {
        if (auto position = Position_Keyword(word, keys.Position); position.Found) {
            keys.Position = position.Value;
            return true;
        }
    }
    if (groups & Relation_Group) {
        if (auto relation = Relation_Keyword(word, keys.Relation); relation.Found) {
            keys.Relation = relation.Value;
            return true;
        }
    }
    return (groups & Filler_Group) && Same_Text(word, Filler_Word);
}

std::string_view Word_Text(std::string_view text, Word_T word) {
    return std::string_view(text.data() + word.First, word.Last - word.First + 1);
}

}  // namespace

void Start_Up() { Registry = Registry_T{}; }

void Register(Scanner_Ref scanner) {
    ++Registry.Scanner_Count;
    if (Registry.Scanner_Count <= Max_Scanners) {
        Registry.Scanners[static_cast<std::size_t>(Registry.Scanner_Count - 1)] = scanner;
    } else if (Registry.Scanner_Count == Max_Scanners + 1) {
        Output::Put_Error_Line("Registering too many scanners (over " + std::to_string(Max_Scanners) + ").\n");
    }
}

Scanner_Ref Scanner_For_Option(std::string_view option) {
    for (std::size_t i = 0; i < Registered(); ++i) {
        Option_Result result = Registry.Scanners[i]->Take_Option(option);
        if (result.Chosen) return Registry.Scanners[i];
        if (result.Recognised) return nullptr;
    }
    std::string line = "Option \"";
    line.append(option).append("\" not recognized.\n");
    Output::Put_Error_Line(line);
    return nullptr;
}

Scanner_Ref Scanner_For_Suffix(std::string_view suffix) {
    for (std::size_t i = 0; i < Registered(); ++i) {
        if (Registry.Scanners[i]->Takes_Suffix(suffix)) return Registry.Scanners[i];
    }
    return nullptr;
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

void Parse_Mark(std::string_view text, std::string_view terminator) {
    Mark_Keys_T keys;
    std::optional<Word_T> word = Next_Word(text, 0);
    while (word && Parse_Keyword(Word_Text(text, *word), keys)) word = Next_Word(text, word->Last + 1);
    for (; word; word = Next_Word(text, word->Last + 1)) {
        std::string_view name = Word_Text(text, *word);
        if (Same_Text(name, terminator)) return;
        Add_Mark(name, keys);
    }
}

}  // namespace Marks::Scanners

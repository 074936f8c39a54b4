#include "marks-scanners.hpp"

#include "marks-output.hpp"
#include "marks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A word is looked up by its size and its second byte, which single out one keyword at most; the word is
// then compared with it in three 4-byte steps, at its start, its middle and its end (they overlap for a
// word under 12 bytes), so that no loop and no byte outside the word is needed. The checks below stop the
// build should a new keyword break either.
constexpr std::size_t Shortest_Keyword = [] {
    std::size_t shortest = Keywords[0].Word.size();
    for (const auto& row : Keywords) shortest = std::min(shortest, row.Word.size());
    return shortest;
}();
constexpr std::size_t Longest_Keyword = [] {
    std::size_t longest = 0;
    for (const auto& row : Keywords) longest = std::max(longest, row.Word.size());
    return longest;
}();
static_assert(Shortest_Keyword >= 4 && Longest_Keyword <= 12, "three 4-byte steps cover every keyword");

constexpr std::size_t Keyword_Slot(std::size_t size, char second) {
    return size * 256 + static_cast<unsigned char>(second);
}
constexpr bool Keyword_Slots_Differ() {
    for (std::size_t i = 0; i < std::size(Keywords); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (Keyword_Slot(Keywords[i].Word.size(), Keywords[i].Word[1]) ==
                Keyword_Slot(Keywords[j].Word.size(), Keywords[j].Word[1])) {
                return false;
            }
        }
    }
    return true;
}
static_assert(Keyword_Slots_Differ(), "two keywords of one size share their second byte");

// For every slot, one more than the index of its keyword in Keywords; 0 for none.
constexpr std::array<std::uint8_t, (Longest_Keyword + 1) * 256> Keyword_Slots = [] {
    std::array<std::uint8_t, (Longest_Keyword + 1) * 256> slots{};
    for (std::size_t i = 0; i < std::size(Keywords); ++i) {
        slots[Keyword_Slot(Keywords[i].Word.size(), Keywords[i].Word[1])] = static_cast<std::uint8_t>(i + 1);
    }
    return slots;
}();

// The three steps of a word of size bytes at text: where they start.
constexpr std::array<std::size_t, 3> Step_Starts(std::size_t size) { return {0, size / 2 - 2, size - 4}; }

// The four bytes at text, as Load_Step reads them from memory.
constexpr std::uint32_t Step_Value(const char* text) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 24 - 8 * i;
        value |= std::uint32_t(static_cast<unsigned char>(text[i])) << shift;
    }
    return value;
}
std::uint32_t Load_Step(const char* text) {
    std::uint32_t value;
    std::memcpy(&value, text, sizeof value);
    return value;
}

// The three steps of every keyword.
constexpr auto Keyword_Steps = [] {
    std::array<std::array<std::uint32_t, 3>, std::size(Keywords)> steps{};
    for (std::size_t i = 0; i < std::size(Keywords); ++i) {
        auto starts = Step_Starts(Keywords[i].Word.size());
        for (std::size_t j = 0; j < 3; ++j) steps[i][j] = Step_Value(Keywords[i].Word.data() + starts[j]);
    }
    return steps;
}();

// The keyword that is the size bytes at word, or none. Reads no byte outside them.
const Keyword_T* Find_Keyword(const char* word, std::size_t size) {
    if (size - Shortest_Keyword > Longest_Keyword - Shortest_Keyword) return nullptr;  // also below: unsigned
    std::size_t index = Keyword_Slots[Keyword_Slot(size, word[1])];
    if (index == 0) return nullptr;
    --index;
    auto starts = Step_Starts(size);
    const auto& steps = Keyword_Steps[index];
    std::uint32_t differ = (Load_Step(word + starts[0]) ^ steps[0]) | (Load_Step(word + starts[1]) ^ steps[1]) |
                           (Load_Step(word + starts[2]) ^ steps[2]);
    return differ == 0 ? &Keywords[index] : nullptr;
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

// Applies the keyword to keys, with the message for one that overrides an earlier keyword of its group.
void Apply_Keyword(const Keyword_T& keyword, Mark_Keys_T& keys) {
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
        return;
    }
    if (was_set) Put_Override(keyword);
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

std::uint64_t Word_Bits(std::string_view text) {
    const char* from = text.data();
    const std::size_t size = text.size();
    std::uint64_t blanks = 0;
#if defined(__SSE2__)
    // Fixed-size loads, the last of them overlapping the one before where the size is no multiple of
    // theirs, so that no byte outside the text is read; their masks are shifted to where they were read.
    auto blank_mask = [](__m128i bytes) {
        __m128i blank = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        return std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(blank)));
    };
    if (size >= 16) {
        for (std::size_t i = 0; i < Short_Text_Size; i += 16) {
            std::size_t at = std::min(i, size - 16);
            blanks |= blank_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at))) << at;
        }
    } else if (size >= 8) {
        blanks = blank_mask(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from))) & 0xff;
        blanks |= (blank_mask(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + size - 8))) & 0xff)
                  << (size - 8);
    } else {
        for (std::size_t i = 0; i < size; ++i) blanks |= std::uint64_t(Is_Blank(from[i])) << i;
    }
#else
    for (std::size_t i = 0; i < size; ++i) blanks |= std::uint64_t(Is_Blank(from[i])) << i;
#endif
    std::uint64_t in_text = size < 64 ? (std::uint64_t(1) << size) - 1 : ~std::uint64_t(0);
    return ~blanks & in_text;
}

namespace {

// The words of a short text, from its word bits.
class Short_Words_T {
public:
    explicit Short_Words_T(std::string_view text) : Bits(Word_Bits(text)) {}
    std::optional<Word_T> Next() { return Take_Word(Bits); }

private:
    std::uint64_t Bits;
};

// The words of any text, a byte at a time.
class Long_Words_T {
public:
    explicit Long_Words_T(std::string_view text) : Text(text) {}
    std::optional<Word_T> Next() {
        std::optional<Word_T> word = Next_Word(Text, From);
        if (word) From = word->Last + 1;
        return word;
    }

private:
    std::string_view Text;
    std::size_t From = 0;
};

template <typename Words_T>
void Parse_Words(std::string_view text, std::string_view terminator, Words_T& words) {
    Mark_Keys_T keys;
    std::optional<Word_T> word = words.Next();
    for (; word; word = words.Next()) {
        const Keyword_T* keyword = Find_Keyword(text.data() + word->First, word->Last - word->First + 1);
        if (keyword == nullptr) break;
        Apply_Keyword(*keyword, keys);
    }
    // The names share the parsed mark. It is put together once: made anew in memory for every call from
    // its three bytes, it would be read back before those writes could reach the read.
    const Mark_Keys_T mark = keys;
    for (; word; word = words.Next()) {
        std::string_view name = Word_Text(text, *word);
        if (Same_Text(name, terminator)) return;
        Add_Mark(name, mark);
    }
}

}  // namespace

void Parse_Mark(std::string_view text, std::string_view terminator) {
    if (text.size() <= Short_Text_Size) {
        Short_Words_T words(text);
        Parse_Words(text, terminator, words);
    } else {
        Long_Words_T words(text);
        Parse_Words(text, terminator, words);
    }
}

}  // namespace Marks::Scanners

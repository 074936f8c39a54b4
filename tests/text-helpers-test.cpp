// SPDX-License-Identifier: Apache-2.0
#include "marks-bytes.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace Marks::Scanners;

TEST(TextHelpers, BlanksAreExactlySpaceTabLineFeedCarriageReturn) {
    for (int c = 0; c < 256; ++c) {
        bool expected = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        EXPECT_EQ(Is_Blank(static_cast<char>(c)), expected) << "byte " << c;
    }
}

TEST(TextHelpers, StartsWith) {
    static const struct {
        std::string_view Prefix, Text;
        bool Expected;
    } cases[] = {
        {"", "", true},          {"", "abc", true},         {"/*", "/* x", true},
        {"/*", "/", false},      {"/**Mark", "/**mark", false}, {"ab", "ab", true},
        {"abc", "ab", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Starts_With(c.Prefix, c.Text), c.Expected) << c.Prefix << " | " << c.Text;
}

TEST(TextHelpers, FirstNonBlank) {
    static const struct {
        std::string_view Text;
        std::optional<std::size_t> Expected;
    } cases[] = {
        {"", std::nullopt},  {" \t \r\n", std::nullopt}, {"x", 0},
        {"\t x", 2},         {"\fx", 0},                   {std::string_view("\0a", 2), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(First_Non_Blank(c.Text), c.Expected) << '"' << c.Text << '"';
}

TEST(TextHelpers, NextWord) {
    static const struct {
        std::string_view Text;
        std::size_t From;
        bool Found;
        std::size_t First, Last;
    } cases[] = {
        {"", 0, false, 0, 0},
        {"   ", 0, false, 0, 0},
        {"abc", 0, true, 0, 2},
        {"  ab  cd", 0, true, 2, 3},
        {"  ab  cd", 4, true, 6, 7},
        {"abcdef", 2, true, 2, 5},   // from inside a word: the rest of that word
        {"ab", 2, false, 0, 0},
        {"ab", 9, false, 0, 0},      // beyond the end
        {"a\tb", 1, true, 2, 2},
        {"x*/\r", 0, true, 0, 2},    // a carriage return is blank
        {"a,b c", 0, true, 0, 2},    // punctuation belongs to the word
        // Long words, looked at eight bytes at a time: control bytes and bytes above 127 are no blanks.
        {"abcdefghijklmnop qr", 0, true, 0, 15},
        {"abcdefgh\x01ijklmnop\x7f\xff q", 0, true, 0, 18},
        {"aaaaaaaaa\tb", 0, true, 0, 8},
        {"  abcdefghijklmnopqrstuvwxyz\r", 0, true, 2, 27},
        {"abcdefghijklmnopqrstuvwxyz", 3, true, 3, 25},
    };
    for (const auto& c : cases) {
        auto word = Next_Word(c.Text, c.From);
        ASSERT_EQ(word.has_value(), c.Found) << '"' << c.Text << "\" from " << c.From;
        if (word) {
            EXPECT_EQ(word->First, c.First) << c.Text;
            EXPECT_EQ(word->Last, c.Last) << c.Text;
        }
    }
}

TEST(TextHelpers, LowerCaseFoldsLatin1UpperCase) {
    for (int c = 0; c < 256; ++c) {
        int expected = (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215) ? c + 32 : c;
        std::string lower = Lower_Case(std::string(1, static_cast<char>(c)));
        ASSERT_EQ(lower.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(lower[0]), expected) << "byte " << c;
    }
    EXPECT_EQ(Lower_Case("AdB.C9"), "adb.c9");
    EXPECT_EQ(Lower_Case(""), "");
}

TEST(TextHelpers, FileSuffix) {
    static const struct {
        std::string_view Name, Suffix;
    } cases[] = {
        {"a.c", "c"},       {"a.tar.gz", "gz"}, {"src.d/main", "d/main"}, {"main", ""},
        {"main.", ""},      {".profile", "profile"}, {"x.C", "C"},      {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Marks::File_Suffix(c.Name), c.Suffix) << c.Name;
}

namespace {

// A fixed-seed generator of test texts (no library distribution, so the texts are the same everywhere).
struct Text_Maker {
    std::uint64_t State;
    std::uint32_t Next() {
        State = State * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(State >> 33);
    }
    // Runs of blanks and of word bytes with lengths from 1 to 20, the bytes chosen among the blanks and
    // the bytes most likely to be mistaken for them or to end a word early.
    std::string Make(std::size_t size) {
        static constexpr char Blanks[] = {' ', '\t', '\n', '\r'};
        static constexpr char Others[] = {'a', 'Z', '\f', '\v', '\0', '\x01', '\x1f', '!', '\x7f', '\x80', '\xa0', '\xff', ',', '"', '*', '/'};
        std::string text;
        bool blank = Next() % 2 == 0;
        while (text.size() < size) {
            std::size_t run = 1 + Next() % (Next() % 4 == 0 ? 20 : 4);
            for (std::size_t i = 0; i < run && text.size() < size; ++i) {
                text += blank ? Blanks[Next() % std::size(Blanks)] : Others[Next() % std::size(Others)];
            }
            blank = !blank;
        }
        return text;
    }
};

}  // namespace

// The short-text splitter against the byte-wise one, on texts of every size it takes, with the fast and the
// plain routines. Each text sits in a heap block of exactly its size, so that a sanitizer build catches a
// read outside it.
TEST(TextHelpers, ShortWordsAreTheWordsNextWordFinds) {
    for (auto kind : {Marks::Bytes::Kind_T::Plain, Marks::Bytes::Kind_T::Fast}) {
        Marks::Bytes::Use(kind);
        Text_Maker maker{12345};
        for (std::size_t size = 0; size <= Marks::Bytes::Short_Text; ++size) {
            for (int round = 0; round < 300; ++round) {
                std::string made = maker.Make(size);
                std::vector<char> block(made.begin(), made.end());
                std::string_view text(block.data(), block.size());

                Marks::Bytes::Short_Words_T words(text);
                std::size_t from = 0, first = 0, length = 0;
                for (;;) {
                    std::optional<Word_T> expected = Next_Word(text, from);
                    bool found = words.Next(first, length);
                    ASSERT_EQ(found, expected.has_value()) << "size " << size << " round " << round;
                    if (!found) break;
                    ASSERT_EQ(first, expected->First) << "size " << size << " round " << round;
                    ASSERT_EQ(first + length - 1, expected->Last) << "size " << size << " round " << round;
                    from = expected->Last + 1;
                }
            }
        }
    }
    Marks::Bytes::Use(Marks::Bytes::Kind_T::Fast);
}

TEST(TextHelpers, BlankBitsAtTheEdges) {
    using namespace std::literals;
    const std::string full(64, 'a');
    const std::string last_blank = std::string(63, 'a') + ' ';
    const std::string first_blank = ' ' + std::string(63, 'a');
    const struct {
        std::string_view Text;
        std::uint64_t Bits;
    } cases[] = {
        {"", 0},
        {"a", 0},
        {" a\t", 5},
        {"\f\v\0\x85"sv, 0},  // only the four blanks are blank
        {"\n\r", 3},
        {"       a        ", 0xff7f},                  // 16 bytes, one load
        {"a              b ", 0x17ffe},                // 17: the second load overlaps the first
        {full, 0},
        {last_blank, std::uint64_t(1) << 63},
        {first_blank, 1},
    };
    for (auto kind : {Marks::Bytes::Kind_T::Plain, Marks::Bytes::Kind_T::Fast}) {
        Marks::Bytes::Use(kind);
        for (const auto& c : cases) EXPECT_EQ(Marks::Bytes::Blank_Bits(c.Text), c.Bits) << '"' << c.Text << '"';
    }
    Marks::Bytes::Use(Marks::Bytes::Kind_T::Fast);

    // A word that reaches the last of 64 bytes.
    Marks::Bytes::Short_Words_T words(std::string(60, ' ') + "abcd");
    std::size_t first = 0, length = 0;
    ASSERT_TRUE(words.Next(first, length));
    EXPECT_EQ(first, 60u);
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(words.Next(first, length));
}

// SPDX-License-Identifier: Apache-2.0
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

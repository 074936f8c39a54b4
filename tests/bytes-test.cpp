// SPDX-License-Identifier: Apache-2.0
// The byte searches: every fast routine against its plain twin, on every alignment and length, and the plain
// line passer against the rule it stands for.
#include "marks-bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace Marks::Bytes;

namespace {

// Bytes rich in what stops a line: line feeds, form feeds, the tag's bytes, and now and then a long run.
std::string Random_Bytes(std::mt19937& random, std::size_t size, std::string_view tag) {
    std::string bytes;
    while (bytes.size() < size) {
        switch (random() % 12) {
        case 0:
            bytes += '\n';
            break;
        case 1:
            bytes += "\n\f";
            break;
        case 2:
            bytes += tag;
            break;
        case 3:
            bytes += tag.substr(0, random() % (tag.size() + 1));
            break;
        case 4:
            if (random() % 8 == 0) bytes += std::string(1990 + random() % 30, 'x');
            break;
        case 5:
            // The end of the word "mark", in some letter case, for a sieve that stops at it, and its last two
            // letters alone, which stop a sieve of those two only.
            bytes += std::array<const char*, 8>{"rk", "Rk", "rK", "RK", "ark", "ARk", "aRK", "Ark"}[random() % 8];
            break;
        default:
            // A form feed inside a line too, which stops nothing.
            bytes += static_cast<char>("ab  \t/*M-k\f"[random() % 11]);
        }
    }
    bytes.resize(size);
    return bytes;
}

// The rule itself, over a string: a line is passed when its line feed lies before last, no position of the
// line up to its line feed is flagged and it is at most longest bytes long.
Passed_T Rule(const char* first, const char* last, const Sieve_T& sieve) {
    std::uint64_t lines = 0;
    const char* line = first;
    for (;;) {
        const char* feed = line;
        while (feed < last && *feed != '\n') ++feed;
        if (feed >= last) return {line, lines};
        for (const char* p = line; p <= feed; ++p) {
            bool tag = sieve.Has_Tag && p[0] == sieve.Head && p[sieve.Reach] == sieve.Tail;
            bool page = sieve.Page_Breaks && p[0] == '\n' && p[1] == '\f';
            auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
            bool word = sieve.Has_Word && (sieve.Word_Three ? lower(p[0]) == sieve.Word_Before &&
                                                                  lower(p[1]) == sieve.Word_Head &&
                                                                  lower(p[2]) == sieve.Word_Tail
                                                            : lower(p[0]) == sieve.Word_Head &&
                                                                  lower(p[1]) == sieve.Word_Tail);
            if (tag || page || word) return {line, lines};
        }
        if (feed - line > static_cast<std::ptrdiff_t>(sieve.Longest)) return {line, lines};
        ++lines;
        line = feed + 1;
    }
}

}  // namespace

TEST(Bytes, SieveTakesTheRarestNeighbouringBytesOfTheTag) {
    const struct {
        std::string_view Tag;
        bool Has_Tag;
        char Head, Tail;
        std::size_t Reach;
    } cases[] = {
        {"", false, 0, 0, 0},
        {"#", true, '#', '#', 0},
        {"/**Mark", true, '*', 'M', 1},
        {"---Mark", true, '-', 'M', 1},
        {"//@", true, '/', '@', 1},
        {"ab", true, 'a', 'b', 1},
        {"0123456789abcdefghij", true, '0', '1', 1},
    };
    for (const auto& c : cases) {
        Sieve_T sieve(c.Tag, true, 2000);
        EXPECT_EQ(sieve.Has_Tag, c.Has_Tag) << c.Tag;
        // Without a tag the head, tail and reach carry no expectation, so they are not compared.
        if (!c.Has_Tag) continue;
        EXPECT_EQ(sieve.Head, c.Head) << c.Tag;
        EXPECT_EQ(sieve.Tail, c.Tail) << c.Tag;
        EXPECT_EQ(sieve.Reach, c.Reach) << c.Tag;
    }
}

TEST(Bytes, SieveLooksForTheEndOfAWordInLowerCase) {
    for (std::string_view word : {"mark", "MARK", "MaRk"}) {
        Sieve_T sieve("/**Mark", false, 2000, word);
        EXPECT_TRUE(sieve.Has_Word) << word;
        EXPECT_TRUE(sieve.Word_Three) << word;
        EXPECT_EQ(sieve.Word_Before, 'a') << word;
        EXPECT_EQ(sieve.Word_Head, 'r') << word;
        EXPECT_EQ(sieve.Word_Tail, 'k') << word;
    }
    Sieve_T two("/**Mark", false, 2000, "Rk");
    EXPECT_TRUE(two.Has_Word);
    EXPECT_FALSE(two.Word_Three);
    EXPECT_EQ(two.Word_Head, 'r');
    EXPECT_EQ(two.Word_Tail, 'k');
    EXPECT_FALSE(Sieve_T("/**Mark", false, 2000).Has_Word);
}

// A tag that holds the letters the sieve takes of the word needs no test of its own: every line that holds it
// stops for the word. A tag without them keeps its test, and a line holding it stops for it.
TEST(Bytes, SieveLeavesOutATagThatTheWordStops) {
    const struct {
        std::string_view Tag, Word;
        bool Has_Tag;
    } cases[] = {
        {"/**Mark", "mark", false}, {"---Mark", "mark", false}, {"//@MARK", "mark", false},
        {"/**Mark", "rk", false},   {"#", "mark", true},        {"/**Mar", "mark", true},
        {"/**Mrk", "mark", true},   {"/**Mrk", "rk", false},    {"/**Mark", "", true},
    };
    const std::string filler = "int x;\n";
    for (const auto& c : cases) {
        Sieve_T sieve(c.Tag, false, 2000, c.Word);
        EXPECT_EQ(sieve.Has_Tag, c.Has_Tag) << c.Tag << " " << c.Word;
        const std::string bytes = filler + "  " + std::string(c.Tag) + " x\n" + filler;
        std::vector<char> buffer(bytes.begin(), bytes.end());
        buffer.resize(bytes.size() + Slack, 'z');
        for (auto kind : {Kind_T::Plain, Kind_T::Fast}) {
            Use(kind);
            Passed_T passed = Pass_Lines(buffer.data(), buffer.data() + bytes.size(), sieve);
            EXPECT_EQ(passed.Lines, 1u) << c.Tag << " " << c.Word;
        }
    }
    Use(Kind_T::Fast);
}

TEST(Bytes, PassLinesFastAndPlainAgreeWithTheRule) {
    if (Use(Kind_T::Fast) != Kind_T::Fast) GTEST_SKIP() << "the processor lacks the fast routines";
    std::mt19937 random(20261222);
    for (std::string_view tag : {"", "/**Mark", "#", "---Mark", "a very long tag of many bytes"}) {
        for (int kind = 0; kind < 6; ++kind) {
            bool pages = kind % 2 == 1;
            // A word stops its lines too: in any letter case, so the random bytes hold it in both; of a word of
            // three letters or more the sieve takes three, of a shorter one two.
            Sieve_T sieve(tag, pages, 2000, kind >= 4 ? "rk" : kind >= 2 ? "mark" : "");
            for (int round = 0; round < 60; ++round) {
                std::string bytes = Random_Bytes(random, 200 + random() % 6000, tag);
                std::vector<char> buffer(bytes.size() + Slack + 64, 'z');
                for (std::size_t offset = 0; offset < 64; offset += 1 + round % 7) {
                    std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
                    const char* data = buffer.data() + offset;
                    for (std::size_t from : {std::size_t(0), std::size_t(random() % 100)}) {
                        std::size_t length = from + random() % (bytes.size() - from);
                        // From a line start: the line feed before from, when there is one.
                        std::size_t start = bytes.rfind('\n', from);
                        start = start == std::string::npos ? 0 : start + 1;
                        const char* first = data + std::min(start, length);
                        const char* last = data + length;
                        Passed_T rule = Rule(first, last, sieve);
                        Passed_T plain = Plain::Pass_Lines(first, last, sieve);
                        Passed_T fast = Pass_Lines(first, last, sieve);
                        ASSERT_EQ(plain.Stop, rule.Stop) << "tag " << tag << " round " << round;
                        ASSERT_EQ(plain.Lines, rule.Lines) << "tag " << tag << " round " << round;
                        ASSERT_EQ(fast.Stop, plain.Stop) << "tag " << tag << " round " << round << " offset " << offset;
                        ASSERT_EQ(fast.Lines, plain.Lines) << "tag " << tag << " round " << round << " offset " << offset;
                    }
                }
            }
        }
    }
    Use(Kind_T::Fast);
}

TEST(Bytes, PassLinesStopsAtEachKindOfLine) {
    const std::string filler = "int x;\n";
    const std::string long_line = std::string(2001, 'y') + "\n";
    std::string form_feeds;  // many steps of lines, each with a form feed inside
    for (int i = 0; i < 40; ++i) form_feeds += "a\fb;\n" + filler;
    const struct {
        const char* Name;
        std::string Bytes;
        std::uint64_t Lines;  // passed before the stop
    } cases[] = {
        {"nothing stops", filler + filler + filler, 3},
        {"a tag", filler + "  /**Mark x */\n" + filler, 1},
        {"a tag after code still stops the line", filler + "x; /**Mark x */\n" + filler, 1},
        {"a page break stops the line before it", filler + filler + "\fz\n" + filler, 1},
        {"a form feed inside a line does not", filler + "a\fb\n" + filler, 3},
        {"nor do form feeds inside lines step after step", form_feeds + filler, 81},
        {"an over-long line", filler + long_line + filler, 1},
        {"2000 bytes pass", filler + std::string(2000, 'y') + "\n" + filler, 3},
    };
    for (auto kind : {Kind_T::Plain, Kind_T::Fast}) {
        Use(kind);
        Sieve_T sieve("/**Mark", true, 2000);
        for (const auto& c : cases) {
            std::string buffer = c.Bytes + "x" + std::string(Slack, '\0');
            const char* last = buffer.data() + c.Bytes.size();
            EXPECT_EQ(Pass_Lines(buffer.data(), last, sieve).Lines, c.Lines) << c.Name;
        }
    }
    Use(Kind_T::Fast);
}

TEST(Bytes, CopyShortFieldFastAndPlainAgree) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', ',', '"', '\n', '\r', ' ', '\0'};
    for (std::size_t size = 0; size <= Short_Field; ++size) {
        for (int round = 0; round < 200; ++round) {
            std::string text;
            // Even rounds draw only from a and b, so their texts never need quotes; odd rounds
            // draw from all eight bytes, where the blank and the zero byte must not ask for
            // quotes.
            for (std::size_t i = 0; i < size; ++i) text += alphabet[random() % (round % 2 ? 8 : 2)];
            bool expected = text.find_first_of(std::string_view(",\"\n\r")) != std::string::npos;
            EXPECT_EQ(Needs_Quotes(text), expected) << '"' << text << '"';
            for (auto kind : {Kind_T::Plain, Kind_T::Fast}) {
                Use(kind);
                // One guard byte stands on each side of the field. For the text a,b the result
                // must be #a,b# and the return value true: the bytes are copied unchanged even
                // when the field needs quotes.
                std::string to(size + 2, '#');
                EXPECT_EQ(Copy_Short_Field(to.data() + 1, text), expected) << '"' << text << '"';
                EXPECT_EQ(to, "#" + text + "#") << "no byte outside is written";
            }
        }
    }
    Use(Kind_T::Fast);
}

// Every start and end in a buffer whose bytes around the range are all in the set (for Find_Not_Any: all
// outside it), so a fast routine that looked outside its range would find them; the range also ends an allocation of its own size, where a
// sanitizer build catches a read past it.
TEST(Bytes, FindAnyAndFindNotAnyFastAndPlainAgreeOnEveryAlignmentAndLength) {
    std::mt19937 random(11);
    const std::string_view sets[] = {"/",        "/\"'{}#",  "-\"'", "abcdefgh", std::string_view("\0\n", 2),
                                     "\x80\xff/o", "*",         "#"};
    for (std::string_view bytes : sets) {
        const Byte_Set_T set(bytes);
        const char wall = set.Bytes()[0];
        // Every byte the set does not hold, among them those that share one half with a byte it holds.
        std::string others;
        for (int c = 0; c < 256; ++c) {
            if (!set.Holds(static_cast<char>(c))) others += static_cast<char>(c);
        }
        auto held = [&] { return set.Bytes()[random() % set.Bytes().size()]; };
        auto other = [&] { return others[random() % others.size()]; };
        for (std::size_t size = 0; size <= 80; ++size) {
            for (int round = 0; round < 12; ++round) {
                // Mostly bytes the set does not hold, so the first hit falls anywhere, or nowhere.
                std::string text(size, 'x');
                for (auto& c : text) c = random() % (round < 4 ? 4 : 40) == 0 ? held() : (round % 2 ? other() : 'x');
                const std::size_t expected = std::min(text.find_first_of(set.Bytes()), size);
                // The same text turned over, for Find_Not_Any: set bytes where it had others, and the other way.
                std::string over = text;
                for (auto& c : over) c = set.Holds(c) ? other() : held();
                const std::size_t expected_not = std::min(over.find_first_not_of(set.Bytes()), size);
                for (std::size_t lead = 0; lead < 17; ++lead) {
                    std::string buffer = std::string(lead, wall) + text + std::string(17, wall);
                    std::string buffer_not = std::string(lead, 'x') + over + std::string(17, 'x');
                    for (auto kind : {Kind_T::Plain, Kind_T::Fast}) {
                        Use(kind);
                        const char* first = buffer.data() + lead;
                        EXPECT_EQ(Find_Any(first, first + size, set) - first, static_cast<std::ptrdiff_t>(expected))
                            << "set \"" << bytes << "\", text \"" << text << "\", lead " << lead;
                        const char* first_not = buffer_not.data() + lead;
                        EXPECT_EQ(Find_Not_Any(first_not, first_not + size, set) - first_not,
                                  static_cast<std::ptrdiff_t>(expected_not))
                            << "set \"" << bytes << "\", text \"" << over << "\", lead " << lead;
                    }
                }
                std::vector<char> exact(text.begin(), text.end());
                std::vector<char> exact_not(over.begin(), over.end());
                Use(Kind_T::Fast);
                EXPECT_EQ(Find_Any(exact.data(), exact.data() + size, set) - exact.data(),
                          static_cast<std::ptrdiff_t>(expected));
                EXPECT_EQ(Find_Not_Any(exact_not.data(), exact_not.data() + size, set) - exact_not.data(),
                          static_cast<std::ptrdiff_t>(expected_not));
            }
        }
    }
    Use(Kind_T::Fast);
}

// Every line feed of a range, batch after batch, in order and once, by both routines; dense runs of line
// feeds fill a batch, and a range may begin and end anywhere.
TEST(Bytes, FindLineFeedsFastAndPlainReportEveryLineFeed) {
    std::mt19937 random(20261224);
    auto all_feeds = [](const char* first, const char* last) {
        std::vector<std::size_t> offsets;
        std::uint32_t feeds[Feeds_Room];
        for (const char* from = first; from < last;) {
            Feeds_T found = Find_Line_Feeds(from, last, feeds);
            EXPECT_LE(found.Count, Feeds_Room);
            EXPECT_TRUE(found.Searched == last || found.Count > 0);
            for (std::size_t i = 0; i < found.Count; ++i) {
                EXPECT_LT(from + feeds[i], found.Searched);
                offsets.push_back(static_cast<std::size_t>(from + feeds[i] - first));
            }
            from = found.Searched;
        }
        return offsets;
    };
    for (int round = 0; round < 300; ++round) {
        std::string bytes = round % 3 == 0 ? std::string(random() % 2000, '\n') : Random_Bytes(random, random() % 3000, "/**Mark");
        for (char& c : bytes) {
            if (round % 3 == 0 && random() % 5 == 0) c = 'q';
        }
        std::vector<char> buffer(bytes.size() + Slack + 64, '\n');
        std::size_t offset = static_cast<std::size_t>(round) % 64;
        std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        const char* first = buffer.data() + offset;
        const char* last = first + bytes.size();
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') expected.push_back(i);
        }
        for (auto kind : {Kind_T::Plain, Kind_T::Fast}) {
            Use(kind);
            ASSERT_EQ(all_feeds(first, last), expected) << "round " << round << " kind " << int(kind);
        }
    }
    Use(Kind_T::Fast);
}

TEST(Bytes, ByteSetHoldsWhatItWasGivenOnce) {
    const Byte_Set_T set("/*/*\"");
    EXPECT_EQ(set.Bytes(), "/*\"");
    EXPECT_TRUE(set.Holds('*'));
    EXPECT_FALSE(set.Holds('x'));
    EXPECT_FALSE(set.Holds('\0'));
}

// A reader that stops at every byte of its set and switches sets as it goes finds with Stops_T what Find_Any
// finds, by both routines, in ranges shorter than a block, of one block and of many, each the whole of an
// allocation so that a sanitizer build catches a read outside it.
TEST(Bytes, StopsFindWhatFindAnyFinds) {
    std::mt19937 random(20270103);
    const Byte_Set_T sets[] = {Byte_Set_T("/\"'{}#"), Byte_Set_T("*"), Byte_Set_T("#")};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = round % 3 == 0 ? random() % 70 : random() % 700;
        std::vector<char> bytes(size);
        for (char& c : bytes) c = "ab /*#{}\"'\n"[random() % (round % 2 ? 11 : 4)];
        const char* first = bytes.data();
        const char* last = first + size;
        for (auto kind : {Kind_T::Plain, Kind_T::Fast}) {
            Use(kind);
            std::mt19937 steps(static_cast<unsigned>(round));
            Stops_T stops(first, last);
            for (const char* p = first; p < last;) {
                const Byte_Set_T& set = sets[steps() % 3];
                const char* found = stops.Next(p, set);
                ASSERT_EQ(found, Plain::Find_Any(p, last, set)) << "round " << round << " at " << (p - first);
                if (found == last) break;
                // On just past the stop, or a few bytes further, as a reader that passes a comment does.
                p = std::min(last, found + 1 + steps() % 3);
            }
        }
    }
    Use(Kind_T::Fast);
}

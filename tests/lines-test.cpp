// SPDX-License-Identifier: Apache-2.0
// The line loop: how a file's bytes become numbered lines. A recording scanner turns every line it is given
// into a diagnostic, so the output shows each line's number and text: f:N:[text].
#include "harness.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"
#include "scrivel.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Marks::Scanners;

namespace {

class Recording_Scanner_T final : public Scanner_T {
public:
    bool Examine_Line(std::string_view line) const override {
        Marks::Put_Diagnostic("[" + std::string(line) + "]");
        return false;
    }
    Option_Result Take_Option(std::string_view) override { return {}; }
    bool Takes_Suffix(std::string_view) const override { return true; }
};

// The line rules stated plainly over a whole string: the end rule, pieces of at most 2000 characters,
// the page break after a line feed in a plain file, spaces trimmed at both ends.
std::string Model(const std::string& bytes, bool regular) {
    std::string out;
    std::size_t pos = 0, size = bytes.size();
    Marks::Line_T line = 1, current = 0;
    for (;;) {
        std::size_t rest = size - pos;
        if (rest == 0 || (rest == 1 && bytes[pos] == '\n') ||
            (regular && rest == 2 && bytes[pos] == '\n' && bytes[pos + 1] == '\f')) {
            break;
        }
        std::size_t k = 0;
        while (k < 2000 && pos + k < size && bytes[pos + k] != '\n') ++k;
        std::string piece = bytes.substr(pos, k);
        pos += k;
        if (pos == size || bytes[pos] == '\n') {
            Marks::Line_T next = line + 1;
            if (pos < size) {
                ++pos;
                if (regular && pos < size && bytes[pos] == '\f') {
                    ++pos;
                    next = 1;
                }
            }
            std::size_t first = piece.find_first_not_of(' ');
            piece = first == std::string::npos ? "" : piece.substr(first, piece.find_last_not_of(' ') - first + 1);
            out += "f:" + std::to_string(line) + ":[" + piece + "]\n";
            current = line;
            line = next;
        } else {
            out += "f:" + (current ? std::to_string(current) + ":" : "") +
                   "Source-file line is too long (over 2000 characters).\n";
        }
    }
    return out;
}

// Runs the line loop over the bytes, read from a plain file, and returns what the scanner saw.
std::string Lines_Of(const std::string& bytes, bool regular) {
    Harness::Temp_Dir folder;
    std::string path = folder.Write("f", bytes);
    Harness::In_Process run;
    Recording_Scanner_T scanner;
    Start_Up();
    Register(&scanner);
    Marks::Start_File("f");
    int fd = ::open(path.c_str(), O_RDONLY);
    Scrivel::Process_Lines(fd, regular);
    ::close(fd);
    Marks::End_File();
    return run.Captured().Both;
}

// The same through a pipe, written in chunks of random size, so lines are cut at any place.
std::string Lines_Through_Pipe(const std::string& bytes, unsigned seed) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::mt19937 random(seed);
        for (std::size_t pos = 0; pos < bytes.size();) {
            std::size_t n = std::min<std::size_t>(bytes.size() - pos, 1 + random() % 5000);
            if (::write(fds[1], bytes.data() + pos, n) != static_cast<ssize_t>(n)) break;
            pos += n;
        }
        ::close(fds[1]);
    });
    Harness::In_Process run;
    Recording_Scanner_T scanner;
    Start_Up();
    Register(&scanner);
    Marks::Start_File("f");
    Scrivel::Process_Lines(fds[0], false);
    Marks::End_File();
    writer.join();
    ::close(fds[0]);
    return run.Captured().Both;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// The line loop comes in two widths of byte steps with the same results; each test runs with both, the
// wide one only where the processor has it.
template <typename Body>
void For_Each_Width(Body body) {
    for (auto steps : {Scrivel::Byte_Steps_T::Narrow, Scrivel::Byte_Steps_T::Wide}) {
        if (Scrivel::Set_Byte_Steps(steps) != steps) continue;
        SCOPED_TRACE(steps == Scrivel::Byte_Steps_T::Wide ? "wide steps" : "narrow steps");
        body();
    }
    Scrivel::Set_Byte_Steps(Scrivel::Byte_Steps_T::Wide);
}

}  // namespace

TEST(Lines, Table) {
    const std::string long_line = Repeat('x', 2000);
    static const std::string too_long = "Source-file line is too long (over 2000 characters).";
    const struct {
        const char* Name;
        std::string Bytes;
        bool Regular;
        std::string Expected;
    } cases[] = {
        {"empty file", "", true, ""},
        {"a single line feed", "\n", true, ""},
        {"a line feed and a form feed", "\n\f", true, ""},
        {"no line feed at the end", "a", true, "f:1:[a]\n"},
        {"empty last line is not read", "a\n\n", true, "f:1:[a]\n"},
        {"empty line inside", "a\n\nb", true, "f:1:[a]\nf:2:[]\nf:3:[b]\n"},
        {"three line feeds at the end", "a\n\n\n", true, "f:1:[a]\nf:2:[]\n"},
        {"only spaces are trimmed", "  x  \n\tx\t\nx\r\n", true, "f:1:[x]\nf:2:[\tx\t]\nf:3:[x\r]\n"},
        {"a line of spaces is empty", "   \nb", true, "f:1:[]\nf:2:[b]\n"},
        {"page break", "a\n\fb\nc", true, "f:1:[a]\nf:1:[b]\nf:2:[c]\n"},
        {"page break after an empty line", "a\n\n\fb", true, "f:1:[a]\nf:2:[]\nf:1:[b]\n"},
        {"page break at the end", "a\n\f", true, "f:1:[a]\n"},
        {"page break then an empty last line", "a\n\f\n", true, "f:1:[a]\n"},
        {"form feed at the start is ordinary", "\fa\nb", true, "f:1:[\fa]\nf:2:[b]\n"},
        {"form feed inside a line is ordinary", "a\fb\nc", true, "f:1:[a\fb]\nf:2:[c]\n"},
        {"two form feeds: the second is ordinary", "a\n\f\fb", true, "f:1:[a]\nf:1:[\fb]\n"},
        {"no page break in a pipe", "a\n\fb\nc", false, "f:1:[a]\nf:2:[\fb]\nf:3:[c]\n"},
        {"line feed and form feed at the end of a pipe", "a\n\n\f", false, "f:1:[a]\nf:2:[]\nf:3:[\f]\n"},
        {"NUL and other bytes are characters", std::string("a\0b\xff\n", 5), true,
         std::string("f:1:[a\0b\xff]\n", 11)},
        {"exactly 2000 characters", long_line + "\nb", true, "f:1:[" + long_line + "]\nf:2:[b]\n"},
        {"2001 characters on line 7", "1\n2\n3\n4\n5\n6\n" + long_line + "y\nz", true,
         "f:1:[1]\nf:2:[2]\nf:3:[3]\nf:4:[4]\nf:5:[5]\nf:6:[6]\nf:6:" + too_long + "\nf:7:[y]\nf:8:[z]\n"},
        {"4500 characters", Repeat('x', 4000) + Repeat('y', 500), true,
         "f:" + too_long + "\nf:" + too_long + "\nf:1:[" + Repeat('y', 500) + "]\n"},
        {"4000 characters: the last piece is whole", Repeat('x', 4000) + "\n", true,
         "f:" + too_long + "\nf:1:[" + long_line + "]\n"},
        {"last piece trimmed", Repeat('x', 2000) + "  y  \n", true, "f:" + too_long + "\nf:1:[y]\n"},
    };
    For_Each_Width([&] {
        for (const auto& c : cases) {
            EXPECT_EQ(Lines_Of(c.Bytes, c.Regular), c.Expected) << c.Name;
            EXPECT_EQ(Model(c.Bytes, c.Regular), c.Expected) << "model: " << c.Name;
        }
    });
}

TEST(Lines, AgreeWithTheRulesAcrossBlockBoundaries) {
    // Random tails of line feeds, form feeds, spaces, long runs and text placed around the ends of the
    // first blocks, for a plain file and for a pipe that delivers chunks of any size.
    For_Each_Width([&] {
        std::mt19937 random(20261222);
        const char alphabet[] = {'a', ' ', '\n', '\f', '\r', '\n'};
        for (int round = 0; round < 120; ++round) {
            std::size_t boundary = Scrivel::Block_Size * (1 + round % 2);
            std::size_t lead = boundary - random() % 4100;
            std::string bytes;
            while (bytes.size() + 41 <= lead) bytes += (random() % 7 == 0) ? "\n" : "    int filler_line_of_forty_characters;\n";
            bytes.resize(lead, 'z');
            std::size_t tail = random() % 6000;
            while (tail > 0) {
                if (random() % 10 == 0) {
                    std::size_t run = std::min<std::size_t>(tail, random() % 4500);
                    bytes += Repeat(alphabet[random() % 2], run);
                    tail -= run;
                } else {
                    bytes += alphabet[random() % sizeof alphabet];
                    --tail;
                }
            }
            ASSERT_EQ(Lines_Of(bytes, true), Model(bytes, true)) << "round " << round << ", plain file";
            ASSERT_EQ(Lines_Of(bytes, false), Model(bytes, false)) << "round " << round << ", read as a pipe";
            if (round % 10 == 0) {
                ASSERT_EQ(Lines_Through_Pipe(bytes, round), Model(bytes, false)) << "round " << round << ", pipe";
            }
        }
    });
}

TEST(Lines, AgreeWithTheRulesOnMixedLines) {
    // Lines of every length up to a few hundred bytes, with indentation and trailing spaces of every depth
    // (also past 32 and 64), tabs, carriage returns and form feeds, and now and then an over-long one.
    For_Each_Width([&] {
        std::mt19937 random(1222);
        const char text[] = {'x', 'x', 'x', ' ', '\t', '\r', '\f', '/'};
        for (int round = 0; round < 40; ++round) {
            std::string bytes;
            while (bytes.size() < 20000) {
                bytes += Repeat(' ', random() % 8 == 0 ? random() % 80 : random() % 9);
                std::size_t length = random() % 50 == 0 ? 1990 + random() % 30 : random() % 140;
                for (std::size_t i = 0; i < length; ++i) bytes += text[random() % sizeof text];
                bytes += Repeat(' ', random() % 4 == 0 ? random() % 70 : 0);
                bytes += random() % 20 == 0 ? "\n\f" : "\n";
            }
            bytes.erase(bytes.size() - random() % 3);
            ASSERT_EQ(Lines_Of(bytes, true), Model(bytes, true)) << "round " << round << ", plain file";
            ASSERT_EQ(Lines_Of(bytes, false), Model(bytes, false)) << "round " << round << ", read as a pipe";
        }
    });
}

TEST(Lines, ReadErrorIsReportedOnceAndEndsTheFile) {
    Harness::Temp_Dir folder;
    Harness::In_Process run;
    Recording_Scanner_T scanner;
    Start_Up();
    Register(&scanner);
    Marks::Start_File("dir");
    int fd = ::open(folder.Path().c_str(), O_RDONLY);
    Scrivel::Process_Lines(fd, false);
    ::close(fd);
    Marks::End_File();
    EXPECT_EQ(run.Captured().Both, "dir:Cannot read, perhaps not a text file.\n");
}

// SPDX-License-Identifier: Apache-2.0
// The result writer against a CSV reader of the test's own: every name and file name reads back as five
// fields, and a line written at any offset near the end of the output buffer is whole and leaves no byte
// outside the room it asked for.
#include "marks-csv.hpp"
#include "marks-output.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Output = Marks::Output;
using Marks::Results::Result_T;
using Marks::Scanners::Mark_Keys_T;
using Marks::Scanners::Part_T;
using Marks::Scanners::Position_T;
using Marks::Scanners::Relation_T;

namespace {

// A strict reader of one CSV record ending in a line feed: a field is either a run of bytes without comma,
// double quote, line feed and carriage return, or a double quote, then any bytes with every double quote
// doubled, then a double quote. Anything else is no record.
std::optional<std::vector<std::string>> Read_Record(std::string_view line) {
    if (line.empty() || line.back() != '\n') return std::nullopt;
    line.remove_suffix(1);
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                if (at >= line.size()) return std::nullopt;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at++];
            }
        } else {
            while (at < line.size() && line[at] != ',') {
                char c = line[at++];
                if (c == '"' || c == '\r' || c == '\n') return std::nullopt;
                field += c;
            }
        }
        fields.push_back(field);
        if (at == line.size()) return fields;
        if (line[at] != ',') return std::nullopt;
        ++at;
    }
}

// What a name reads back as: a name that is itself one whole quoted field (as this reader sees it) stands for
// its content; any other name for itself.
std::string Read_Back(const std::string& name) {
    auto alone = Read_Record(name + "\n");
    if (!name.empty() && name.front() == '"' && alone && alone->size() == 1) return alone->front();
    return name;
}

// Runs the writer with its output captured.
class Writer : public ::testing::Test {
protected:
    void SetUp() override {
        Output::Start_Up();
        Output::Capture(&Captured);
    }
    void TearDown() override { Output::Capture(nullptr); }
    Output::Capture_T Captured;
};

}  // namespace

// Names that quoting must not take for a quoted field, and names that are one; each line reads as five
// fields and gives the name back.
TEST_F(Writer, EveryNameReadsBackAsFiveFields) {
    const std::vector<std::string> names = {
        "plain", "a,b", "\"a,b\"", "\"\"", "\"", "\"\"\"", "\"\"\"\"\"", "\"a\"\"", "\"a\"b\"", "a\"b",
        "\"say \"\"hi\"\"\"", "\"\"\"\"", "\"a", "a\"", "\"\"a\"\"", "x\"\"", "\"x\"\"\"",
        std::string(40, '"'), std::string(41, '"'), "\"" + std::string(30, 'q') + "\"\"",
    };
    const std::vector<std::string> files = {"q.c", "a,b.c", "say\"x\".c", "line\nfeed.c", "cr\r.c", ""};
    for (const std::string& file : files) {
        Marks::Csv::Start_File(file);
        for (const std::string& name : names) {
            SCOPED_TRACE("name " + name + " in file " + file);
            Captured.Out.clear();
            Marks::Csv::Put({name, file, 7, 7, 7, 7, {Part_T::Call, Position_T::Here, Relation_T::Any}});
            Output::Flush();
            auto record = Read_Record(Captured.Out);
            ASSERT_TRUE(record.has_value()) << Captured.Out;
            ASSERT_EQ(record->size(), 5u) << Captured.Out;
            EXPECT_EQ((*record)[0], Read_Back(name));
            EXPECT_EQ((*record)[1], file);
            EXPECT_EQ((*record)[2], "7");
            EXPECT_EQ((*record)[3], "call");
            EXPECT_EQ((*record)[4], "here");
        }
    }
}

// The line the writer must give, made here by the rule as the README states it.
std::string Expected_Line(const std::string& name, const std::string& file, Marks::Line_T line, const char* tail) {
    std::string field = name;
    if (name.find_first_of(",\"") != std::string::npos && Read_Back(name) == name) {
        field = "\"";
        for (char c : name) field += c == '"' ? std::string("\"\"") : std::string(1, c);
        field += '"';
    }
    return field + "," + file + "," + std::to_string(line) + "," + tail + "\n";
}

// Lines of every size, each written with the buffer filled to every offset near its end: the line is whole,
// reads back exactly, and no byte past the room was touched.
TEST_F(Writer, EveryOffsetNearTheBufferEnd) {
    const std::vector<std::string> names = {"", "m", "mm", "abcdefg", "abcdefghijklmno", "abcdefghijklmnop",
                                            "abcdefghijklmnopq", std::string(63, 'n'), "a,b", "\"q\"",
                                            "x\"y", std::string(20, '"')};
    const std::vector<Marks::Line_T> lines = {1, 9, 10, 99999, 1234567890123,
                                              std::numeric_limits<Marks::Line_T>::max()};
    struct Key {
        Mark_Keys_T Keys;
        const char* Tail;
    };
    const Key keys[] = {{{Part_T::Any, Position_T::Any, Relation_T::Any}, "any,any"},
                        {{Part_T::Subprogram, Position_T::Below, Relation_T::Contain}, "subprogram,contain"}};
    const std::string file = "dir/some file.c";
    Marks::Csv::Start_File(file);
    for (const auto& name : names) {
        for (Marks::Line_T line : lines) {
            for (const auto& key : keys) {
                const std::string want = Expected_Line(name, file, line, key.Tail);
                for (std::size_t left = 0; left <= 200; ++left) {
                    SCOPED_TRACE("name " + name + " line " + std::to_string(line) + " room left " +
                                 std::to_string(left));
                    Output::Flush();
                    Captured.Out.clear();
                    Captured.Both.clear();
                    // A filler line that leaves `left` bytes of room in the buffer.
                    std::string filler(Output::Buffer_Size - left - 1, '.');
                    filler += '\n';
                    Output::Put(filler);
                    Marks::Csv::Put({name, file, line, line, 1, 1, key.Keys});
                    ASSERT_TRUE(Output::Guards_Intact());
                    Output::Flush();
                    ASSERT_EQ(Captured.Out.size(), filler.size() + want.size());
                    ASSERT_EQ(Captured.Out.compare(0, filler.size(), filler), 0);
                    ASSERT_EQ(Captured.Out.substr(filler.size()), want);
                }
            }
        }
    }
}

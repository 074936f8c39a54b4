// SPDX-License-Identifier: Apache-2.0
// The output funnel in process, through its capture: what each stream policy hands to the system, and when.
#include "marks-output.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Output = Marks::Output;

namespace {

// A run that writes results and diagnostics in turn, with a Flush between, as the line reader makes before
// a read that may wait.
void Write_Turns() {
    Output::Put("r1\n");
    Output::Put_Error_Line("e1\n");
    Output::Put("r2\n");
    Output::Put_Error_Line("e2\n");
    Output::Flush();
    Output::Put("r3\n");
    Output::Put_Error_Line("e3\n");
}

}  // namespace

TEST(OutputPolicy, WhatEachPolicyHandsOverAndWhen) {
    struct Case {
        const char* Name;
        Output::Streams_T Streams;
        const char* Both;  // everything, hand-over by hand-over
        std::size_t Hand_Overs;
    };
    const Case cases[] = {
        {"one file: one buffer in the order of production", Output::Streams_T::One_File,
         "r1\ne1\nr2\ne2\nr3\ne3\n", 2},
        {"apart: each stream batched alone, both handed over at a flush", Output::Streams_T::Apart,
         "r1\nr2\ne1\ne2\nr3\ne3\n", 4},
        {"standard error a terminal: each diagnostic at once, after the results before it",
         Output::Streams_T::Error_Terminal, "r1\ne1\nr2\ne2\nr3\ne3\n", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Output::Start_Up();
        Output::Capture_T captured;
        captured.Streams = c.Streams;
        Output::Capture(&captured);
        Write_Turns();
        EXPECT_EQ(Output::Finish(), 0);
        Output::Capture(nullptr);
        EXPECT_EQ(captured.Out, "r1\nr2\nr3\n");
        EXPECT_EQ(captured.Err, "e1\ne2\ne3\n");
        EXPECT_EQ(captured.Both, c.Both);
        EXPECT_EQ(captured.Hand_Overs, c.Hand_Overs);
    }
}

// Many diagnostics take a few writes, not one each, and every hand-over ends after a whole line; a line too
// long for the buffer goes out whole in a write of its own.
TEST(OutputPolicy, DiagnosticsAreBatchedInWholeLines) {
    const std::string line = "f.c:12:\"here\" overrides earlier position keyword.\n";
    const std::string long_line = std::string(100000, 'x') + "\n";
    for (auto streams : {Output::Streams_T::One_File, Output::Streams_T::Apart}) {
        SCOPED_TRACE(static_cast<int>(streams));
        Output::Start_Up();
        Output::Capture_T captured;
        captured.Streams = streams;
        Output::Capture(&captured);
        std::string expected;
        for (int i = 0; i < 10000; ++i) {
            Output::Put_Error_Line(line);
            expected += line;
        }
        Output::Put_Error_Line(long_line);
        expected += long_line;
        EXPECT_EQ(Output::Finish(), 0);
        Output::Capture(nullptr);
        EXPECT_TRUE(captured.Err == expected);
        EXPECT_EQ(captured.Out, "");
        // 510 KB of short lines in 64 KiB buffers, then the long line alone.
        EXPECT_LE(captured.Hand_Overs, 10u);
    }
}

// A failure of the run's own makes the status 1; out of memory says so after the results before it.
TEST(OutputPolicy, RunFailuresGiveStatusOne) {
    Output::Start_Up();
    Output::Capture_T captured;
    Output::Capture(&captured);
    Output::Put("r1\n");
    Output::Put_Out_Of_Memory();
    EXPECT_EQ(Output::Finish(), 1);
    Output::Capture(nullptr);
    EXPECT_EQ(captured.Both, "r1\nOut of memory.\n");
    EXPECT_EQ(captured.Err, "Out of memory.\n");

    Output::Start_Up();
    Output::Capture(&captured);
    Output::Note_Failure();
    EXPECT_EQ(Output::Finish(), 1);
    Output::Start_Up();
    EXPECT_EQ(Output::Finish(), 0) << "a new start forgets the failure";
    Output::Capture(nullptr);
}

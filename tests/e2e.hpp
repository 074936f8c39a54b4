// SPDX-License-Identifier: Apache-2.0
// End-to-end cases as data: the arguments, the fixture files and the expected transcript of both streams.
#pragma once

#include "harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Harness {

struct E2E_Case {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<Fixture_File> Files;
    Transcript Expected;
};

// Runs every case and compares standard output, standard error, both streams in one pipe and the status.
inline void Run_Cases(const std::vector<E2E_Case>& cases, Run_Options options = {}) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Run_Result result = Run_Scrivel(c.Args, c.Files, options);
        EXPECT_EQ(result.Out, Expected_Out(c.Expected));
        EXPECT_EQ(result.Err, Expected_Err(c.Expected));
        EXPECT_EQ(result.Both, Expected_Both(c.Expected));
        EXPECT_EQ(result.Status, 0);
    }
}

}  // namespace Harness

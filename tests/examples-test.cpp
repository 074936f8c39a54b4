// SPDX-License-Identifier: Apache-2.0
// The bundled examples, run exactly as the README's quick start runs them, still give their expected output.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Examples, OutputMatchesTheExpectedFiles) {
    const std::string examples = SCRIVEL_EXAMPLES;
    std::vector<std::string> args;
    std::istringstream words(Slurp(examples + "/arguments"));
    for (std::string word; words >> word;) args.push_back(word);
    ASSERT_FALSE(args.empty());
    Harness::Run_Result result = Harness::Run_Scrivel(args, {}, {.Folder = examples});
    EXPECT_EQ(result.Out, Slurp(examples + "/expected.out"));
    EXPECT_EQ(result.Err, Slurp(examples + "/expected.err"));
    EXPECT_EQ(result.Status, 0);
}

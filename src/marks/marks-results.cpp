// SPDX-License-Identifier: Apache-2.0
#include "marks-results.hpp"

#include "marks-csv.hpp"

namespace Marks::Results {
namespace {

// Set before any code runs: the addresses are constants.
Hooks_T Current{Csv::Start_File, Csv::Put};

}  // namespace

Hooks_T Default_Hooks() {
    Hooks_T hooks{};
    hooks.Start_File = Csv::Start_File;
    hooks.Result = Csv::Put;
    return hooks;
}

const Hooks_T& Hooks() { return Current; }

void Set_Hooks(const Hooks_T& hooks) { Current = hooks; }

}  // namespace Marks::Results

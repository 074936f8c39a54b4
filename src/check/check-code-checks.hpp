// SPDX-License-Identifier: Apache-2.0
// The checks of the code a mark names, target-in-comment and part-mismatch: they feed every line of a C or
// Ada file to a Check::Code reader, ask it about each "above" and "below" mark when its result comes, and
// report its answers at the mark. Owns the reader of the current file and the comments that silence them.
#pragma once

#include "check-checks.hpp"
#include "check-code.hpp"

#include <string_view>

namespace Check::Code_Checks {

// The text of a comment that silences checks for one mark: "scrivel-check: ignore NAME[,NAME...]".
constexpr std::string_view Ignore_Text = "scrivel-check:";

// Whether bytes (part of one line of a file in that language) hold a comment that silences the check of
// that name: the text "scrivel-check:", blanks, "ignore", blanks and a list of names joined by commas, one of
// which is name, inside a comment: after a comment opener ("//" or "/*" in C, "--" in Ada) that stands
// outside a string or character literal, or anywhere when in_comment says the bytes begin inside a comment.
// The names end at the first byte that no check name holds (a blank, "*/").
bool Silences(std::string_view bytes, Code::Language_T language, std::string_view name, bool in_comment = false);

// Registers target-in-comment and part-mismatch with the framework, in that order. Called after
// Check::Start_Up, after the checks of the marks.
void Start_Up();

}  // namespace Check::Code_Checks

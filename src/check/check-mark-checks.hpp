// SPDX-License-Identifier: Apache-2.0
// The checks of the marks themselves: a misspelt or misplaced keyword, a mark without a name, a name that
// swallowed the terminator, a name given twice in a file, every message of scrivel's own, a tag in a form
// the scanner does not take, a byte order mark and page breaks. Each is one check of the framework; the
// judgements that need no run are free functions here, so that tests can hold them to tables of cases.
#pragma once

#include "check-checks.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Check::Mark_Checks {

// Whether the word is exactly one of the words the mark-text parser takes before the names
// (Marks::Scanners::Keyword_Words).
bool Is_Keyword_Word(std::string_view word);

// The keyword that word looks like a slip of: the same keyword in other letter case, or one edit away
// (one byte inserted, deleted or replaced, or two neighbours swapped), letter case aside. The filler "line"
// counts in other letter case only. None for a word that is a keyword itself.
std::optional<std::string_view> Keyword_Slip(std::string_view word);

// What keyword-typo says of the names of one mark: the index of the word it is about, and its message. A
// mark whose first name looks like a keyword (Keyword_Slip) and which has further words; else a later name
// that is a keyword word. None for a lone name.
struct Typo_T {
    std::size_t Name;
    std::string Message;
};
std::optional<Typo_T> Keyword_Typo(std::span<const std::string_view> names);

// What near-miss says of one line of a file whose mark lines begin with tag (of the kind given): the offset
// of the first form of the tag that the scanner does not take (a blank inside it, another letter case, a
// star or dash too few or too many, or the tag after other text), and its message. Words that merely hold
// the tag's word ("bookmark", "Marks") and comments that differ from a tag in two ways or more
// ("-- Mark the entry") are none. A byte order mark at the start of the first line is not text before a tag.
struct Near_T {
    std::size_t Offset;
    std::string Message;
};
std::optional<Near_T> Near_Miss(std::string_view line, Tag_Kind_T kind, std::string_view tag, bool first_line);

// Registers the checks of this module with the framework, in the order of the manual. Called after
// Check::Start_Up.
void Start_Up();

}  // namespace Check::Mark_Checks

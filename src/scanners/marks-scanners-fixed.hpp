// SPDX-License-Identifier: Apache-2.0
// The fixed-tag scanner: marks in comments that open with a fixed text and run to the end of the line. The
// whole comment syntax lives in three text fields and the format whose words choose it in a fourth, so that
// the option-defined scanner can derive from this class and reuse its line rule. The registered object
// reads "--" comments and "---Mark" tags, chosen by the words of Format_T::Fixed, its suffix in any case.
#pragma once

#include "marks-scanners.hpp"

#include <optional>
#include <string>

namespace Marks::Scanners::Fixed {

class Scanner_T : public Scanners::Scanner_T {
public:
    // All four fields unset.
    Scanner_T() = default;
    Scanner_T(std::string comment_start, std::string mark_start, std::string comment_end, Format_T format);

    // The line rule of Examine_Comment_Line with Comment_Start, Mark_Start and Comment_End, which must be set.
    bool Examine_Line(std::string_view line) const override;
    // Recognises and chooses an option of Format, which must be set.
    Option_Result Take_Option(std::string_view option) override;
    // True for a suffix of Format in any letter case; Format must be set.
    bool Takes_Suffix(std::string_view suffix) const override;
    // The lines that begin with both Comment_Start and Mark_Start; every line while either is unset.
    Mark_Lines_T Mark_Lines() const override;

protected:
    // Each text field is unset or an owned text; an empty text is set.
    std::optional<std::string> Comment_Start;  // opens a comment
    std::optional<std::string> Mark_Start;     // opens a mark: the comment opener directly followed by the tag
    std::optional<std::string> Comment_End;    // ends the mark text; empty: the mark runs to the line's end
    std::optional<Format_T> Format;            // whose options and suffixes in the format words choose it
};

// Creates the module's scanner with its three texts and Format_T::Fixed, and registers it. Called at
// start-up, after the C scanner's module.
void Start_Up();

// The module's scanner, once started; it lives to the end of the run.
Scanner_Ref Instance();

}  // namespace Marks::Scanners::Fixed

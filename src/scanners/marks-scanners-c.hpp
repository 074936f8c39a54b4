// SPDX-License-Identifier: Apache-2.0
// The C scanner: marks in comments that open with "/**Mark" as the first non-blank text of a line and end
// at the word "*/". Chosen by its option and its file suffix (in either case) among the registry's format
// words, Format_T::C. Its texts are constants; the module owns its one object.
#pragma once

#include "marks-scanners.hpp"

namespace Marks::Scanners::C {

class C_Scanner_T final : public Scanners::Scanner_T {
public:
    // A blank line and a line that starts with "/*" are not markable; every other line is. "//" opens no
    // comment here.
    bool Examine_Line(std::string_view line) const override;
    // Recognises and chooses exactly an option of Format_T::C.
    Option_Result Take_Option(std::string_view option) override;
    // True for a suffix of Format_T::C in any letter case.
    bool Takes_Suffix(std::string_view suffix) const override;
    // The lines that begin with "/**Mark".
    Mark_Lines_T Mark_Lines() const override;
};

// Creates the module's scanner and registers it. Called at start-up, before the other scanner modules.
void Start_Up();

// The module's scanner, once started; it lives to the end of the run.
Scanner_Ref Instance();

}  // namespace Marks::Scanners::C

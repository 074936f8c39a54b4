// SPDX-License-Identifier: Apache-2.0
// The option-defined scanner: the fixed-tag line rule applied to a comment syntax given on the command line
// with the options of Format_T::Opt among the registry's format words, each setting one text: the comment
// opener, the mark opener, or the word that ends a mark text (none by default). Chosen only through those
// options, never by a file suffix.
#pragma once

#include "marks-scanners-fixed.hpp"

namespace Marks::Scanners::Opt {

class Opt_Scanner_T final : public Fixed::Scanner_T {
public:
    // Comment_Start and Mark_Start unset, Comment_End empty; Format stays unset and is never read.
    Opt_Scanner_T();

    // An option that begins with a word of Format_T::Opt replaces the text field that the word sets with the
    // rest of the option, exactly as written (empty included). Chosen once the comment and mark openers are
    // both set, and with every later option of the format, so the scanner is current only with a complete
    // syntax.
    Option_Result Take_Option(std::string_view option) override;
    // Always false.
    bool Takes_Suffix(std::string_view suffix) const override;
};

// Creates the module's scanner, still without its comment texts, and registers it. Called at start-up, last
// of the scanner modules.
void Start_Up();

// The module's scanner, once started; it lives to the end of the run.
Scanner_Ref Instance();

}  // namespace Marks::Scanners::Opt

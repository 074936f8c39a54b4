// SPDX-License-Identifier: Apache-2.0
// The JSON Lines form of the findings, one object a finding (a silenced one with "suppressed":true), and the
// JSON texts that the SARIF log shares: strings of bytes that need not be UTF-8. Bytes that are not UTF-8
// become U+FFFD in a JSON string; a file name that holds such bytes comes a second time, exactly, as the
// array of its byte values "file_bytes".
#pragma once

#include "check-findings.hpp"

#include <string>
#include <string_view>

namespace Check::Json {

// The module's writer; it lives to the end of the run.
Findings::Writer_T* Writer();

// Whether text is well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
bool Is_UTF8(std::string_view text);

// text as a JSON string, quotes included: every byte sequence that is not UTF-8 becomes U+FFFD.
std::string String(std::string_view text);

}  // namespace Check::Json

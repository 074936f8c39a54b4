// SPDX-License-Identifier: Apache-2.0
// The SARIF 2.1.0 form of the findings: one log for the whole run, with the tool, its version and one rule
// per check, written as it goes (the head at the start, each file's results at its end, the tail at the
// finish), so that memory does not grow with the findings. Columns count Unicode code points; a file's URI
// holds its name percent-encoded byte by byte, so every name, whatever its bytes, is a valid URI. A silenced
// finding is a result with a suppression "inSource".
#pragma once

#include "check-findings.hpp"

#include <string>
#include <string_view>

namespace Check::Sarif {

// The module's writer; it lives to the end of the run.
Findings::Writer_T* Writer();

// name as a URI reference: every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") and
// "/" as %XX; an absolute name becomes a file: URI.
std::string Uri(std::string_view name);

}  // namespace Check::Sarif

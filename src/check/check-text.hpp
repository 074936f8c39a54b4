// SPDX-License-Identifier: Apache-2.0
// The text form of the findings: one a line, FILE:LINE:COLUMN: SEVERITY: MESSAGE [CHECK], as gcc writes its
// diagnostics, so that editors and CI problem matchers take them as they take a compiler's. Written on
// standard output through the output funnel. A silenced finding is not written.
#pragma once

#include "check-findings.hpp"

namespace Check::Text {

// The module's writer; it lives to the end of the run.
Findings::Writer_T* Writer();

}  // namespace Check::Text

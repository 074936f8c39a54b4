// SPDX-License-Identifier: Apache-2.0
// The command driver of scrivel: brings the modules up in their fixed order, walks the command line from
// left to right, and takes every named file from opening to closing, cutting it into numbered lines for the
// engine. Keeps no state of its own beyond the file being read.
#pragma once

#include "marks.hpp"

#include <string_view>

namespace Scrivel {

// Starts the modules, in this order: the output funnel, the registry, the engine, then the C, fixed-tag and
// option-defined scanners, whose registration order is the order in which options and suffixes are offered.
void Start_Up();

// An argument that begins with "-" is an option for the format choice; any other (the empty one included)
// names a file.
void Process_Argument(std::string_view argument);

// One file, from opening to closing. A name that cannot be found or opened is reported on its own line and
// the engine never hears of the file; so is the plain file that standard output or standard error writes
// to. Opening never waits: a FIFO is waited for (as long as it takes a writer to come) only once everything
// produced before it has been handed over. A file that cannot be opened for want of descriptors or memory
// fails the run; a name that leads to no file is still told apart from one that does.
void Process_File(std::string_view name);

// The whole program: start-up, every argument in order, and the exit status. Should memory run out, the run
// stops there with the line "Out of memory." after the results produced so far, and status 1.
int Run(int argc, char** argv);

}  // namespace Scrivel

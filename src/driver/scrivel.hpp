// The command driver of scrivel: brings the modules up in their fixed order, walks the command line from
// left to right, and takes every named file from opening to closing, cutting it into numbered lines for the
// engine. Keeps no state of its own beyond the file being read.
#pragma once

#include "marks.hpp"

#include <cstdint>
#include <string_view>

namespace Scrivel {

// The longest piece of a line handed to the engine; longer lines lose 2000 characters at a time, each loss
// reported.
constexpr std::size_t Max_Line_Length = 2000;

// Files are read in blocks of this size; memory stays one block and one line whatever the file's size.
constexpr std::size_t Block_Size = 256 * 1024;

// Starts the modules, in this order: the output funnel, the registry, the engine, then the C, fixed-tag and
// option-defined scanners, whose registration order is the order in which options and suffixes are offered.
void Start_Up();

// An argument that begins with "-" is an option for the format choice; any other (the empty one included)
// names a file.
void Process_Argument(std::string_view argument);

// One file, from opening to closing. A name that cannot be found or opened is reported on its own line and
// the engine never hears of the file; so is the plain file that standard output writes to. Opening never
// waits: a FIFO is waited for (as long as it takes a writer to come) only once everything produced before it
// has been handed over. A file that cannot be opened for want of descriptors or memory fails the run.
void Process_File(std::string_view name);

// Reads the open file fd to its end and hands every line to the engine with its number. regular tells a
// plain file, where a form feed right after a line feed is a page break that restarts the numbering at 1.
// Over-long lines and a read error are reported through the engine; returns normally in every case. size,
// when above 0, is the size of a plain file when it was opened: a short read that reaches it ends the file.
void Process_Lines(int fd, bool regular, std::int64_t size = -1);

// The line loop looks at 16 bytes at a time, or at 32 on a processor with AVX2, which it takes when it can.
// Tests ask for either; Wide gives Narrow where the processor lacks it. Returns the steps now in use.
enum class Byte_Steps_T { Narrow, Wide };
Byte_Steps_T Set_Byte_Steps(Byte_Steps_T steps);

// The whole program: start-up, every argument in order, and the exit status. Should memory run out, the run
// stops there with the line "Out of memory." after the results produced so far, and status 1.
int Run(int argc, char** argv);

}  // namespace Scrivel

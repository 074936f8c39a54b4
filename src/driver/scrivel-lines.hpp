// SPDX-License-Identifier: Apache-2.0
// The line reader of the driver: reads one open file to its end, cuts it into numbered lines and hands to
// the engine the lines that can change the output; the others are only counted. Called by Process_File;
// owns the one buffer that every file is read into.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Scrivel::Lines {

// The longest piece of a line handed to the engine; longer lines lose 2000 characters at a time, each loss
// reported.
constexpr std::size_t Max_Line_Length = 2000;

// Files are read in blocks of this size; memory stays one block and one line whatever the file's size.
constexpr std::size_t Block_Size = 256 * 1024;

// Reads the open file fd to its end. Every line goes to the engine's Scan_Line when it may change the output
// (it may begin with the tag of the file's mark lines, it is over-long, a page break follows it, or "below"
// marks wait); the lines between are counted (Count_Lines), and the last markable line among them is
// found before the next line that reaches the scanner. Where such lines come densely, the lines between go
// to Scan_Line too for a while: examining them costs less than passing them. regular tells a plain file,
// where a form feed right after a line feed is a page break that restarts the numbering at 1. Over-long
// lines and a read error are reported through the engine; returns normally in every case. size, when above
// 0, is the size of a plain file when it was opened: a short read that reaches it ends the file.
void Process_Lines(int fd, bool regular, std::int64_t size = -1);

// For tests and the fuzzer: reads of Block bytes (1 to Block_Size), a read error once Fail_After bytes have
// been read (never when negative), and with Skip false every line reaches the scanner.
struct Seam_T {
    std::size_t Block = Block_Size;
    std::int64_t Fail_After = -1;
    bool Skip = true;
};
void Set_Seam(const Seam_T& seam);

}  // namespace Scrivel::Lines

// The one funnel for every byte that scrivel writes on standard output and standard error.
// Results collect in one buffer and reach the operating system before anything is written on standard
// error, before every read of input that may wait, when the buffer is full and at the end of the run; an
// error line goes out at once and whole. So both streams keep the order in which their pieces were
// produced, as unbuffered streams would, at a fraction of the system calls. The module also owns what a
// failed write means.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Marks::Output {

// Empties the result buffer and forgets earlier write failures; from here on a reader that has gone makes a
// write fail instead of ending the process (SIGPIPE is ignored). Called first at start-up.
void Start_Up();

// Appends a piece of a result line for standard output. The piece is copied; nothing is held by reference.
// Should standard output fail, one line "Cannot write the results." goes to standard error and the process
// ends at once with status 1; a reader that has gone (a broken pipe) ends it with status 1 and no message.
void Put(std::string_view piece);

// For a result line written in place: Room gives space for up to size bytes at the end of the result
// buffer (size at most Max_Room), and Commit then appends the first used of them.
constexpr std::size_t Max_Room = 16 * 1024;
char* Room(std::size_t size);
void Commit(std::size_t used);

// Writes one whole line (the caller ends it with a line feed) on standard error, after handing every result
// produced before it to the operating system. A failed write (a broken pipe included) is remembered for
// Finish and processing goes on.
void Put_Error_Line(std::string_view line);

// Hands the buffered results to the operating system. The driver calls it before every read of input that
// may wait (anything but a plain file), so nothing produced waits while the program waits for input.
void Flush();

// Ends the run: flushes, closes standard output (unless captured) so that a write error reported only at
// the close still counts, and gives the exit status: 0, or 1 when standard error could not be written or
// the close failed (then after "Cannot write the results." on standard error). Nothing may be written after.
int Finish();

// For tests and the fuzzer: while a capture is set, nothing reaches the file descriptors; standard output
// goes to Out, standard error to Err, and both, in the order in which they would have reached the operating
// system, to Both. Capture (nullptr) returns to the real streams. The capture is not owned.
struct Capture_T {
    std::string Out;
    std::string Err;
    std::string Both;
};
void Capture(Capture_T* capture);

}  // namespace Marks::Output

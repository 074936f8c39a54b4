// SPDX-License-Identifier: Apache-2.0
// The one funnel for every byte that scrivel writes on standard output and standard error, and the owner of
// the stream policy: which lines share a buffer, when each buffer is handed to the operating system, what a
// failed write, a signal or a lack of memory does to the run, and the exit status. The engine, the registry
// and the driver write through it; tests point it at a capture.
//
// What holds, whatever the streams are:
// - Every line goes out whole: a buffer holds whole lines only, and a line that does not fit in the room
//   left is preceded by the hand-over of the buffer.
// - Standard output and standard error the same file (same device and inode: "2>&1", one pipe) and not a
//   terminal: one buffer holds the lines of both, in the order in which they were produced.
// - Standard error a terminal: every diagnostic goes out at once, after the results produced before it, so
//   that a person watching sees it as it happens.
// - Otherwise each stream has a buffer of its own; the order between two files cannot be seen.
// - Every buffer is handed over when it is full, at Flush and at Finish.
// - A write to a plain file that fails part-way (a full disk, a file-size limit) is taken back to the end of
//   the last whole line it wrote, so the file never ends inside a line this run wrote, and the lines of
//   earlier runs (under ">>") stay. Only bytes the run added at the end of the file are taken back: a cut
//   line written over the file's own bytes ("1<>") stays, and so do they. On a pipe or a terminal, the
//   part of a line that got out stays.
// - SIGPIPE and SIGXFSZ are ignored: a reader that has gone and a file-size limit make the write fail, and
//   the rules below apply. Every other signal whose default action ends the process and that can be
//   caught (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGXCPU, the real-time ones...; not those
//   of a fault in the program) ends the run at once with the signal's own status, as the default action
//   would, except during a write to a plain file: that write is finished first, so a signal never cuts a
//   line in a file, and then the process ends with the signal. (A signal that was ignored when the program
//   started stays ignored. SIGKILL cannot be caught, and may cut a line.)
// - Standard output failing ends the run at once with the failure status (Set_Failure_Status): the lines
//   of standard error produced so far are handed over, then one line "Cannot write the results." goes to
//   standard error, after every line already in its file when both streams are one file; a reader that has
//   gone (a broken pipe) ends it quietly. Standard error failing is remembered and the run goes on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace Marks::Output {

// Empties the buffers, forgets earlier failures and looks at what standard output and standard error are,
// which decides the policy above; sets the signal actions. Called first at start-up.
void Start_Up();

// The size of each output buffer: a buffer is handed over when the next line does not fit.
constexpr std::size_t Buffer_Size = 64 * 1024;

// Appends a piece of a result line for standard output. The piece is copied; nothing is held by reference.
void Put(std::string_view piece);

// For a result line written in place: Room gives space for up to size bytes at the end of the result
// buffer (size at most Max_Room), and Commit then appends the first used of them (used at most size). A
// writer must touch no byte past the room: checked builds assert it, and Guards_Intact tells a test.
constexpr std::size_t Max_Room = 16 * 1024;
char* Room(std::size_t size);
void Commit(std::size_t used);

// Writes one whole line (the caller ends it with a line feed) on standard error, batched or at once as the
// policy says.
void Put_Error_Line(std::string_view line);

// For a line of standard error written in place: Error_Room gives space for up to size bytes (size at most
// Max_Room), and Commit_Error then writes the first used of them, which end with a line feed, as
// Put_Error_Line would. Nothing else may be written between the two.
char* Error_Room(std::size_t size);
void Commit_Error(std::size_t used);

// Hands everything produced so far, on both streams, to the operating system. Called before anything that
// may wait (a read or an open of anything but a plain file), so nothing produced waits while the program
// waits.
void Flush();

// The run has failed for want of a resource of its own (file descriptors, memory), not for anything in the
// files: Finish gives the failure status.
void Note_Failure();

// Writes the line "Out of memory." on standard error, after every result produced so far, without asking
// for memory to do so, and notes the failure. The caller then ends the run with Finish.
void Put_Out_Of_Memory();

// Whether the file with this status is the plain file that standard output (standard error) writes to,
// so that reading it would feed the output back into the input. Never while a capture is set.
bool Is_Standard_Output(const struct stat& file);
bool Is_Standard_Error(const struct stat& file);

// The exit status of a run that fails (standard output failing, a lack of resources): 1 unless set, which
// is scrivel's; another command on the same modules sets its own. Kept across Start_Up.
void Set_Failure_Status(int status);

// Ends the run: hands everything over, closes standard output (unless captured) so that a write error
// reported only at the close still counts, and gives the exit status: 0, or the failure status when a write
// failed (a close that failed after "Cannot write the results." on standard error) or the run failed for
// want of a resource. Nothing may be written after.
int Finish();

// For tests and the fuzzer: while a capture is set, nothing reaches the file descriptors. The lines of
// standard output go to Out, those of standard error to Err, and everything, hand-over by hand-over, to
// Both, in the order in which it would have reached the system; Hand_Overs counts the writes that would
// have been made. Streams says which policy to follow: the default, one file, makes Both the order of
// production. Capture(nullptr) returns to the real streams. The capture is not owned; Capture hands over
// what is buffered before it switches.
enum class Streams_T { One_File, Apart, Error_Terminal };
struct Capture_T {
    std::string Out;
    std::string Err;
    std::string Both;
    std::size_t Hand_Overs = 0;
    Streams_T Streams = Streams_T::One_File;
};
void Capture(Capture_T* capture);

// For tests: no writer has touched the bytes just past the end of either buffer since the start-up.
bool Guards_Intact();

}  // namespace Marks::Output

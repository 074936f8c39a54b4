#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Turns scrivel's result lines into JSON Lines: one object per result, with the keys name, file, line,
part and where, as in {"name": "outer", "file": "main.c", "line": 4, "part": "loop", "where": "below"}.
Installed as the command scrivel-to-jsonl; needs Python 3.7 or later and its standard library only.

The result lines are CSV: each reads as exactly five fields, and a field between double quotes is read as
a CSV reader reads it (a file name with a line feed in it makes one result span two lines). A mark
written as a quoted field ("the,call") is read as its content (the,call), as scrivel means it to be.
A record that is not five fields of the result form, or not UTF-8, is reported on standard error with
the file name and the number of the line it starts on, and skipped.
"""

import csv
import json
import os
import sys

USAGE = """\
Usage: scrivel-to-jsonl [FILE]...
Turns scrivel's result lines (name,file,line,part,where) into JSON Lines, one object a result:
  {"name": "outer", "file": "main.c", "line": 4, "part": "loop", "where": "below"}
Reads each FILE in turn, or standard input when there is none or a FILE is "-", and writes standard
output. A record that is not a result line is reported on standard error and skipped.

  -h, --help  print this text and stop
  --version   print the version and stop
  --          every argument after it is a FILE

Exit status: 0 when every record was converted, 1 when one was skipped, 2 when a FILE could not be
read, an option was not recognized or standard output could not be written (its reader gone too).
See scrivel-to-jsonl(1) and scrivel(1).
"""

# The project's version, put in by the build when it makes the command scrivel-to-jsonl of this file.
VERSION = "@PROJECT_VERSION@"

PARTS = {"any", "subprogram", "loop", "call"}
WHERES = {"any", "here", "above", "below", "contain", "span"}


class ReadError(Exception):
    """A read of the input failed; holds the OSError."""


class Lines:
    """The lines of a byte stream as text for the csv module, keeping the ones the current record took.
    Bytes that are not UTF-8 become lone surrogates, so that such a record can be told and reported."""

    def __init__(self, stream):
        self.stream = stream
        self.taken = []

    def __iter__(self):
        return self

    def __next__(self):
        try:
            raw = self.stream.readline()
        except OSError as error:
            raise ReadError(error) from error
        if not raw:
            raise StopIteration
        self.taken.append(raw)
        return raw.decode("utf-8", errors="surrogateescape")


def problem(row):
    """What keeps a row of fields from being a result, or None."""
    if len(row) != 5:
        return f"{len(row)} fields, not 5"
    number, part, where = row[2:]
    if not (number.isascii() and number.isdigit()):
        return "field 3 is not a line number"
    if part not in PARTS:
        return "field 4 is not a part"
    if where not in WHERES:
        return "field 5 is not a position or relation"
    try:
        for field in row[:2]:
            field.encode("utf-8")
    except UnicodeEncodeError:
        return "not UTF-8"
    return None


def convert(stream, label, out):
    """Writes the object of every result of the stream; True when no record was skipped."""
    lines = Lines(stream)
    reader = csv.reader(lines, strict=True)
    first, ok = 1, True
    while True:
        try:
            row = next(reader)
            why = problem(row)
        except StopIteration:
            break
        except csv.Error as error:
            why = f"not valid CSV: {error}"
        if why is None:
            name, file, number, part, where = row
            record = {"name": name, "file": file, "line": int(number), "part": part, "where": where}
            out.write((json.dumps(record, ensure_ascii=False) + "\n").encode("utf-8"))
        else:
            shown = b"".join(lines.taken)
            shown = shown[:-1] if shown.endswith(b"\n") else shown
            shown = shown.decode("utf-8", errors="backslashreplace").replace("\n", "\\n").replace("\r", "\\r")
            out.flush()
            sys.stderr.write(f"{label}:{first}: skipped, {why}: {shown}\n")
            ok = False
        lines.taken = []
        first = reader.line_num + 1
    return ok


def version_line():
    """What --version prints: the name and the version, or, in the copy that the build has not made into
    the command, that it has none."""
    if VERSION.startswith("@"):
        return "scrivel-to-jsonl, unversioned: the copy in the source tree, not a built command"
    return f"scrivel-to-jsonl {VERSION}"


def main(args):
    files, options_end = [], False
    for arg in args:
        if options_end or arg == "-" or not arg.startswith("-"):
            files.append(arg)
        elif arg == "--":
            options_end = True
        elif arg in ("-h", "--help"):
            sys.stdout.write(USAGE)
            return 0
        elif arg == "--version":
            sys.stdout.write(version_line() + "\n")
            return 0
        else:
            sys.stderr.write(f'scrivel-to-jsonl: option "{arg}" not recognized; see scrivel-to-jsonl --help\n')
            return 2
    out = sys.stdout.buffer
    status = 0
    for path in files or ["-"]:
        try:
            if path == "-":
                ok = convert(sys.stdin.buffer, "-", out)
            else:
                with open(path, "rb") as stream:
                    ok = convert(stream, path, out)
        except (OSError, ReadError) as failure:
            error = failure.args[0] if isinstance(failure, ReadError) else failure
            if isinstance(failure, OSError) and failure.filename != path:
                raise  # not the input: a write failed
            out.flush()
            sys.stderr.write(f"scrivel-to-jsonl: {path}: {error.strerror or error}\n")
            status = 2
            continue
        if not ok and status == 0:
            status = 1
    out.flush()
    return status


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The reader has gone: standard output cannot be written. Stop quietly, as scrivel does, with the
        # status of a failed write (1 would say that a record was skipped).
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(2)
    except OSError as error:
        sys.stderr.write(f"scrivel-to-jsonl: cannot write the output: {error.strerror or error}\n")
        sys.exit(2)
    except KeyboardInterrupt:
        sys.exit(130)

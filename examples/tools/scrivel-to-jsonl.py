#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Turns scrivel's result lines into JSON Lines: one object per line, with the keys name, file, line,
part and where, as in {"name": "outer", "file": "main.c", "line": 4, "part": "loop", "where": "below"}.

    scrivel -c src/*.c | python3 scrivel-to-jsonl.py > marks.jsonl

Reads the files named as arguments, or standard input, and writes standard output; standard library only.

A name or file name that scrivel quoted (it held a comma or a double quote) is unquoted, as a CSV reader
would. A name that already begins with a double quote is written by scrivel unchanged, as quoted already:
when it is a well-formed quoted field ("the,call") it is unquoted all the same (the,call), so a mark that
says "the,call" and one that says the,call give the same object; when it is not ("odd) its text is kept
as it stands. A line that cannot be split into the five fields in exactly one way, or that is not UTF-8,
is reported on standard error with its number and skipped, and the exit status is then 1.
"""

import json
import os
import sys

PARTS = {"any", "subprogram", "loop", "call"}
WHERES = {"any", "here", "above", "below", "contain", "span"}


def quoted_value(field):
    """The value of a well-formed quoted CSV field, or None."""
    if len(field) < 2 or not field.endswith('"'):
        return None
    value, i, end = [], 1, len(field) - 1
    while i < end:
        if field[i] == '"':
            if i + 1 < end and field[i + 1] == '"':
                value.append('"')
                i += 2
                continue
            return None
        value.append(field[i])
        i += 1
    return "".join(value)


def field_value(field):
    """The name or file name that scrivel could have written as this field, or None when it could not."""
    if field.startswith('"'):
        value = quoted_value(field)
        return field if value is None else value
    # scrivel quotes every other text with a comma or a quote in it, and never writes an empty field.
    if not field or "," in field or '"' in field:
        return None
    return field


def parse(line):
    """The object for one result line (without its line feed), or None."""
    # The last three fields never hold a comma, so the last three commas end the two text fields.
    pieces = line.rsplit(",", 3)
    if len(pieces) != 4:
        return None
    texts, number, part, where = pieces
    if not (number.isascii() and number.isdigit()) or part not in PARTS or where not in WHERES:
        return None
    # The comma between name and file: the one split after which both fields are possible scrivel output.
    splits = []
    for i, c in enumerate(texts):
        if c == ",":
            name, file = field_value(texts[:i]), field_value(texts[i + 1:])
            if name is not None and file is not None:
                splits.append((name, file))
    if len(splits) != 1:
        return None
    name, file = splits[0]
    return {"name": name, "file": file, "line": int(number), "part": part, "where": where}


def convert(stream, label, out):
    ok = True
    for number, raw in enumerate(stream, 1):
        raw = raw.removesuffix(b"\n")
        try:
            record = parse(raw.decode("utf-8"))
            problem = "cannot be split into the five fields in exactly one way"
        except UnicodeDecodeError:
            record = None
            problem = "is not UTF-8"
        if record is None:
            shown = raw.decode("utf-8", errors="backslashreplace")
            print(f"{label}:{number}: this line {problem}: {shown}", file=sys.stderr)
            ok = False
            continue
        out.write((json.dumps(record, ensure_ascii=False) + "\n").encode("utf-8"))
    return ok


def main(args):
    out = sys.stdout.buffer
    ok = True
    if not args:
        ok = convert(sys.stdin.buffer, "-", out)
    for path in args:
        with open(path, "rb") as stream:
            ok = convert(stream, path, out) and ok
    out.flush()
    return 0 if ok else 1


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The reader has gone: stop quietly, like scrivel itself.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(1)

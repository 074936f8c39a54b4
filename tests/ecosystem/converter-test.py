# SPDX-License-Identifier: Apache-2.0
"""The JSON Lines converter, scrivel-to-jsonl. Fed CSV text directly, it reads every form of field that
scrivel writes (testdata/quoting-cases.csv: quoted names and file names, a name that is a quoted field, a
file name holding a line feed) and reports and skips the records that are not results, with the line
each starts on (the expected output is quoting-cases.jsonl and .err). Its command line: help, files and
standard input, a missing file. End to end, the marks given to scrivel come back as they were written.
Usage: converter-test.py CONVERTER SCRIVEL SOURCE_DIR"""

import json
import os
import subprocess
import sys
import tempfile

converter, scrivel, source = sys.argv[1:4]
data = os.path.join(source, "examples", "tools", "testdata", "quoting-cases")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def convert(args, stdin=b"", cwd=None):
    run = subprocess.run([sys.executable, converter] + args, input=stdin, capture_output=True, cwd=cwd)
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


# The golden case: every field form, then the records that must be skipped.
with open(data + ".csv", "rb") as f:
    status, out, err = convert([], f.read())
with open(data + ".jsonl", encoding="utf-8") as f:
    check(out == f.read(), "standard output differs from quoting-cases.jsonl:\n" + out)
with open(data + ".err", encoding="utf-8") as f:
    check(err == f.read(), "standard error differs from quoting-cases.err:\n" + err)
check(status == 1, f"quoting-cases.csv: status {status}, want 1 for the records it skipped")

# Cases fed as bytes: (what, arguments, standard input, standard output, standard error, status).
obj = '{{"name": "{}", "file": "{}", "line": 1, "part": "any", "where": "here"}}\n'.format
cases = [
    ("a carriage return in a quoted file name", [], b'n,"a\rb.c",1,any,here\n', obj("n", "a\\rb.c"), "", 0),
    ("a record that is not UTF-8", [], b"n,\xff.c,1,any,here\nm,b.c,1,any,here\n", obj("m", "b.c"),
     "-:1: skipped, not UTF-8: n,\\xff.c,1,any,here\n", 1),
    ("no line feed after the last record", [], b"n,a.c,1,any,here", obj("n", "a.c"), "", 0),
    ("CR LF line ends", [], b"n,a.c,1,any,here\r\nm,b.c,1,any,here\r\n", obj("n", "a.c") + obj("m", "b.c"),
     "", 0),
    ("empty input", [], b"", "", "", 0),
    ("files in turn, standard input as -", ["one.csv", "-", "one.csv"], b"s,in.c,1,any,here\n",
     obj("o", "one.c") + obj("s", "in.c") + obj("o", "one.c"), "", 0),
    ("a missing file, and the others all the same", ["missing.csv", "one.csv"], b"", obj("o", "one.c"),
     "scrivel-to-jsonl: missing.csv: No such file or directory\n", 2),
    ("a folder", ["."], b"", "", "scrivel-to-jsonl: .: Is a directory\n", 2),
    ("after --, a file name that begins with -", ["--", "-x.csv"], b"", obj("d", "dash.c"), "", 0),
    ("an option not recognized", ["-x"], b"", "",
     'scrivel-to-jsonl: option "-x" not recognized; see scrivel-to-jsonl --help\n', 2),
]
with tempfile.TemporaryDirectory() as work:
    for name, text in [("one.csv", "o,one.c,1,any,here\n"), ("-x.csv", "d,dash.c,1,any,here\n")]:
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write(text)
    for what, args, stdin, want_out, want_err, want_status in cases:
        got = convert(args, stdin, cwd=work)
        check(got == (want_status, want_out, want_err),
              f"{what}: got status {got[0]}, {got[1]!r}, {got[2]!r}; want {want_status}, {want_out!r}, {want_err!r}")

for flag in ["-h", "--help"]:
    status, out, err = convert([flag, "missing.csv"])
    check(status == 0 and out.startswith("Usage: scrivel-to-jsonl [FILE]...\n") and err == "",
          f"{flag}: status {status}, {out[:60]!r}, {err!r}")
# This copy is the one in the source tree, which the build has not given the version (the test
# ecosystem.version holds the built command to it).
status, out, err = convert(["--version", "missing.csv"])
check((status, out, err) == (0, "scrivel-to-jsonl, unversioned: the copy in the source tree, not a built command\n", ""),
      f"--version: status {status}, {out!r}, {err!r}")

# End to end: mark names and file names with commas, quotes and a line feed, given to scrivel, come back
# as written; a name written as a quoted field comes back as its content.
marks = [
    ("plain.c", ["plain", "a,b", 'x"y', '"the,call"', '""', '"a""b"', 'say""hi', "b*/"]),
    ("with,comma.c", ["n", '"x,y"']),
    ('with"quote.c', ["n"]),
    ("naïve.c", ["ünï"]),
    ("odd.c", ['"odd', '"x"y', '"a",b']),
    ('"lead.c', ["n"]),
    ('"c,d.c', ["ok", "a,b"]),
    ("a\nb.c", ["n"]),
]


def well_formed(word):
    return len(word) >= 2 and word[0] == word[-1] == '"' and '"' not in word[1:-1].replace('""', "")


with tempfile.TemporaryDirectory() as work:
    for name, words in marks:
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write("/**Mark here " + " ".join(words) + " */\n")
    run = subprocess.run([scrivel, "-c"] + [name for name, _ in marks], cwd=work, capture_output=True)
check(run.returncode == 0 and run.stderr == b"", f"scrivel: status {run.returncode}, {run.stderr!r}")
results = run.stdout
status, out, err = convert([], results)
check(status == 0 and err == "", f"scrivel's results: status {status}, {err!r}")
got = [(r["file"], r["name"]) for r in map(json.loads, out.splitlines())]
want = [(name, word[1:-1].replace('""', '"') if well_formed(word) else word)
        for name, words in marks for word in words]
check(got == want, f"scrivel's results came back as {got}, want {want}")

# A reader that goes away stops the converter quietly, with the status of a failed write.
many = b"m,a.c,1,any,here\n" * 200000
cut = subprocess.run(f"'{sys.executable}' '{converter}' | head -c 10 >/dev/null; exit ${{PIPESTATUS[0]}}",
                     shell=True, executable="bash", input=many, capture_output=True)
check((cut.returncode, cut.stderr) == (2, b""), f"after the reader went: status {cut.returncode}, {cut.stderr[-300:]!r}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

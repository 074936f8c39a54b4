# SPDX-License-Identifier: Apache-2.0
"""The JSON Lines converter of examples/tools, end to end: mark names and file names with commas and
quotes go through scrivel and the converter and come back as they were written (a name that begins with a
double quote as a CSV reader reads it), the result agrees with Python's csv module on every line that is
valid CSV, and the one line that splits two ways is reported and skipped.
Usage: converter-test.py SCRIVEL SOURCE_DIR"""

import csv
import json
import os
import subprocess
import sys
import tempfile

scrivel, source = sys.argv[1], sys.argv[2]
tools = os.path.join(source, "examples", "tools")
converter = os.path.join(tools, "scrivel-to-jsonl.py")
data = os.path.join(tools, "testdata", "quoting-cases")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


cases = []
with open(data + ".txt", encoding="utf-8") as lines:
    for line in lines:
        if line.strip() and not line.startswith("#"):
            name, words = line.rstrip("\n").split("\t")
            cases.append((name, words.split(" ")))

with tempfile.TemporaryDirectory() as work:
    for name, words in cases:
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write("/**Mark here " + " ".join(words) + " */\n")
    run = subprocess.run([scrivel, "-c"] + [name for name, _ in cases], cwd=work, capture_output=True)
    check(run.returncode == 0 and run.stderr == b"", f"scrivel: status {run.returncode}, {run.stderr!r}")
    results = run.stdout
    converted = subprocess.run([sys.executable, converter], input=results, capture_output=True)

with open(data + ".jsonl", "rb") as f:
    check(converted.stdout == f.read(), "standard output differs from quoting-cases.jsonl:\n"
          + converted.stdout.decode("utf-8", "replace"))
with open(data + ".err", "rb") as f:
    check(converted.stderr == f.read(), "standard error differs from quoting-cases.err:\n"
          + converted.stderr.decode("utf-8", "replace"))
check(converted.returncode == 1, f"status {converted.returncode}, want 1 for the line it skipped")

# Round trip: every name and file name that does not begin with a quote comes back exactly.
records = [json.loads(line) for line in converted.stdout.decode("utf-8").splitlines()]
got = {(r["file"], r["name"]) for r in records}
for name, words in cases:
    for word in words:
        if not name.startswith('"') and not word.startswith('"'):
            check((name, word) in got, f"{word} in {name} did not come back")

# Where the line is five valid CSV fields, the converter reads what a CSV reader reads.
lines = results.decode("utf-8").splitlines()
by_line = iter(records)
skipped = set(int(l.split(":")[1]) for l in converted.stderr.decode("utf-8").splitlines())
for number, line in enumerate(lines, 1):
    if number in skipped:
        continue
    record = next(by_line)
    try:
        row = next(csv.reader([line], strict=True))
    except csv.Error:
        continue
    if len(row) == 5:
        mine = [record["name"], record["file"], str(record["line"]), record["part"], record["where"]]
        check(row == mine, f"line {number}: csv reads {row}, the converter {mine}")

# A reader that goes away stops the converter quietly.
many = b"m,a.c,1,any,here\n" * 200000
cut = subprocess.run(f"'{sys.executable}' '{converter}' | head -c 10 >/dev/null", shell=True, input=many,
                     capture_output=True)
check(cut.stderr == b"", f"after the reader went: {cut.stderr[-300:]!r}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

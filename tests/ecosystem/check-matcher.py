# SPDX-License-Identifier: Apache-2.0
"""The GitHub Actions problem matcher in data/ takes every line of scrivel-check's text form, and what it
takes from a line (file, line, column, severity, message, check) is what the JSON form says of the same
finding. Run on the fixtures, every check among them.
Usage: check-matcher.py MATCHER SCRIVEL_CHECK FIXTURES"""

import json
import re
import subprocess
import sys

matcher, check, fixtures = sys.argv[1:4]
arguments = ["faults.c", "faults.adb", "bom.c", "pages.c", "missing.c", "-x", "api.h"]
with open(matcher, encoding="utf-8") as f:
    matchers = json.load(f)["problemMatcher"]


def run(*options):
    done = subprocess.run([check, *options, *arguments], cwd=fixtures, stdout=subprocess.PIPE, check=False)
    if done.returncode != 1:
        sys.exit(f"scrivel-check {' '.join(options)} exited {done.returncode}, not 1")
    return done.stdout.decode("utf-8").splitlines()


failures = []
text, objects = run(), [json.loads(line) for line in run("--format=json")]
if len(text) != len(objects) or not text:
    failures.append(f"{len(text)} text lines, {len(objects)} JSON objects")
seen = set()
for line, finding in zip(text, objects):
    matches = []
    for m in matchers:
        # Single-line patterns only; the expressions use no syntax where JavaScript and Python differ.
        pattern = m["pattern"][0]
        found = re.match(pattern["regexp"], line)
        if found:
            group = lambda key: found.group(pattern[key]) if key in pattern else None
            matches.append({
                "file": group("file"), "line": int(group("line")), "column": int(group("column")),
                "severity": group("severity") or m.get("severity"), "message": group("message"),
                "check": group("code")})
    if len(matches) != 1:
        failures.append(f"{len(matches)} matchers take: {line}")
        continue
    got = matches[0]
    want = {"file": finding["file"], "line": finding["line"], "column": finding["column"],
            "severity": {"note": "notice"}.get(finding["severity"], finding["severity"]),
            "message": finding["message"], "check": finding["check"]}
    if got != want:
        failures.append(f"the matcher takes {got}\n  from: {line}\n  JSON: {want}")
    seen.add(finding["check"])
if len(seen) < 8:
    failures.append(f"the fixtures give findings of {sorted(seen)} only")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

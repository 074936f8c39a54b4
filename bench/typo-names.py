#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""How often scrivel-check's keyword-typo check would speak of a real name: the identifiers of real code
(the system headers and the GNAT runtime by default; comments and strings left out), each made the first
of two names of a mark, as in
/**Mark IDENT other */, in one file that scrivel-check reads. Every keyword-typo finding there is a false
one, since the name is a real identifier. Prints the share of the distinct identifiers and of their
occurrences that are flagged, and the flagged names.

    bench/typo-names.py [--check PATH] [FOLDER...]
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
ap = argparse.ArgumentParser()
ap.add_argument("--check", default=str(REPO / "build" / "scrivel-check"))
ap.add_argument("folders", nargs="*",
                default=["/usr/include", "/usr/lib/gcc/x86_64-linux-gnu/12/adainclude"])
args = ap.parse_args()

word = re.compile(rb"[A-Za-z_][A-Za-z0-9_]*")
# Ada's reserved words are no identifiers, in any letter case ("all" is one edit from "call").
ADA_RESERVED = set(b"""abort abs abstract accept access aliased all and array at begin body case constant declare
delay delta digits do else elsif end entry exception exit for function generic goto if in interface is limited
loop mod new not null of or others out overriding package pragma private procedure protected raise range record
rem renames requeue return reverse select separate some subtype synchronized tagged task terminate then type
until use when while with xor""".split())
for folder in args.folders:
    counts = collections.Counter()
    for root, _, files in os.walk(folder):
        for name in files:
            if not re.search(r"\.(h|hpp|c|adb|ads)$", name):
                continue
            try:
                text = Path(root, name).read_bytes()
            except OSError:
                continue
            # Identifiers, not the words of comments and strings (roughly: no preprocessor or raw strings).
            if name.endswith((".adb", ".ads")):
                text = re.sub(rb'--[^\n]*|"(?:[^"\n]|"")*"', b" ", text)
            else:
                text = re.sub(rb'/\*.*?\*/|//[^\n]*|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', b" ", text,
                              flags=re.S)
            found = word.findall(text)
            if name.endswith((".adb", ".ads")):
                found = [w for w in found if w.lower() not in ADA_RESERVED]
            counts.update(found)
    names = sorted(counts)
    with tempfile.TemporaryDirectory() as work:
        marks = Path(work, "names.c")
        marks.write_bytes(b"".join(b"/**Mark here " + n + b" other */\n" for n in names))
        run = subprocess.run([args.check, "--disable=duplicate-name", str(marks)], stdout=subprocess.PIPE)
        if run.returncode > 1:
            sys.exit(f"scrivel-check exited {run.returncode}")
    flagged = []
    for line in run.stdout.decode("latin-1").splitlines():
        if line.endswith("[keyword-typo]"):
            flagged.append(names[int(line.split(":")[1]) - 1])
    occurrences = sum(counts[n] for n in flagged)
    total = sum(counts.values())
    print(f"{folder}: {len(names):,} distinct identifiers ({total:,} occurrences); keyword-typo flags "
          f"{len(flagged)} of them ({len(flagged) / len(names) * 1e4:.1f} in 10,000), "
          f"{occurrences:,} occurrences ({occurrences / total * 1e4:.1f} in 10,000)")
    top = sorted(flagged, key=lambda n: -counts[n])
    print("   " + " ".join(f"{n.decode()}({counts[n]})" for n in top[:40]))

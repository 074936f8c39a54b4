# SPDX-License-Identifier: Apache-2.0
"""The README's examples are true: every file it shows after a "file:" marker is written into a temp
folder (which also holds a copy of examples/), every transcript after a "transcript" marker is run there
line by line with the built scrivel first on PATH, and each command must print exactly the lines shown
under it (standard output and standard error in one stream). What the quick start shows under its first
command is what the run of scrivel in that command prints (.ci/run runs the whole command, and the test
command after it). The README also names every diagnostic, and gives every build a number of jobs.
Usage: readme-test.py README SCRIVEL_DIR SOURCE_DIR DIAGNOSTICS_LIST"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

readme, scrivel_dir, source, diagnostics = sys.argv[1:5]
failures = []
with open(readme, encoding="utf-8") as f:
    lines = f.read().split("\n")

text = "\n".join(lines)
with open(diagnostics, encoding="utf-8") as f:
    for message in f.read().split("\n"):
        if message and not message.startswith("#") and message not in text:
            failures.append(f"the README does not name the diagnostic: {message}")


# A bare -j (or --parallel) lets make start as many jobs as there are rules: every build command of the
# README gives the number of jobs.
for number, line in enumerate(lines, 1):
    if "cmake --build" in line and re.search(r"(?:^|\s)(?:-j|--parallel)(?:$|\s+(?:-|&&|\|\||[|;)]|$))", line):
        failures.append(f"README line {number}: cmake --build with -j and no number of jobs: {line}")


def blocks():
    """(kind, argument, first line number, lines of the fenced block) for each marked block, in order."""
    marker = re.compile(r"<!-- (file|transcript|quick-start|quick-start-output)(?:: (\S+))? -->$")
    i = 0
    while i < len(lines):
        m = marker.match(lines[i].strip())
        i += 1
        if not m:
            continue
        while i < len(lines) and not lines[i].startswith("```"):
            i += 1
        start = i + 1
        i = start
        while i < len(lines) and not lines[i].startswith("```"):
            i += 1
        yield m.group(1), m.group(2), start + 1, lines[start:i]
        i += 1


def commands(block, first):
    """(line number, command, expected output) for each "$ " line of a transcript; "> " continues it."""
    i = 0
    while i < len(block):
        if not block[i].startswith("$ "):
            failures.append(f"README line {first + i}: transcript line without a command before it")
            i += 1
            continue
        number, command = first + i, block[i][2:]
        i += 1
        while i < len(block) and block[i].startswith("> "):
            command += "\n" + block[i][2:]
            i += 1
        output = []
        while i < len(block) and not block[i].startswith("$ "):
            output.append(block[i])
            i += 1
        yield number, command, "".join(line + "\n" for line in output)


with tempfile.TemporaryDirectory() as work:
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"))
    env = dict(os.environ, PATH=os.path.abspath(scrivel_dir) + os.pathsep + os.environ["PATH"], LC_ALL="C")
    ran = 0
    quick_start = None
    for kind, name, first, block in blocks():
        if kind == "quick-start":
            quick_start = block[0] if len(block) == 1 else None
            continue
        if kind == "quick-start-output":
            # The run in the quick start's command, "(cd examples && ../build/scrivel ...)", with the scrivel
            # under test.
            run = quick_start[quick_start.rfind("(cd examples && "):] if quick_start else ""
            if not run.startswith("(cd examples && ../build/scrivel "):
                failures.append(f"README line {first}: no quick-start command that runs ../build/scrivel in examples")
                continue
            run = run.replace("../build/scrivel", shlex.quote(os.path.join(os.path.abspath(scrivel_dir), "scrivel")), 1)
            got = subprocess.run(["bash", "-c", run], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            expected = "".join(line + "\n" for line in block)
            if got.stdout.decode("utf-8", "replace") != expected:
                failures.append(f"README line {first}: the quick start shows\n{expected}--- but prints:\n"
                                + got.stdout.decode("utf-8", "replace"))
            continue
        if kind == "file":
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in block))
            continue
        for number, command, expected in commands(block, first):
            ran += 1
            run = subprocess.run(["bash", "-c", command], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            got = run.stdout.decode("utf-8", "replace")
            if got != expected:
                failures.append(f"README line {number}: $ {command}\n--- shown:\n{expected}--- printed:\n{got}")
    if ran == 0:
        failures.append("no transcript found in the README")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

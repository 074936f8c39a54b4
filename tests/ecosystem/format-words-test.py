# SPDX-License-Identifier: Apache-2.0
"""Every list of scrivel's options and file suffixes outside the program names exactly the words of the
registry's table of format words (printed by scrivel_format_words): the three completions and their tests,
the CMake package's suffix filter, the man page, the README and the fuzz dictionary. A format added to the
table fails here until each of them knows it; a list that can no longer be found fails too, so that it is
looked at.

Usage: format-words-test.py FORMAT_WORDS_PROGRAM SOURCE_DIR
"""
import pathlib
import re
import subprocess
import sys

program, source = sys.argv[1], pathlib.Path(sys.argv[2])
rows = [line.split(" ", 2) for line in subprocess.run([program], check=True, capture_output=True,
                                                       text=True).stdout.splitlines()]
OPTIONS = {word for use, _, word in rows if use in ("option", "valued")}
VALUED = {word for use, _, word in rows if use == "valued"}
FORMAT_OPTIONS = {word for use, format, word in rows if use in ("option", "valued") and format != "by-suffix"}
SUFFIXES = {word for use, _, word in rows if use == "suffix"}
assert OPTIONS and VALUED and SUFFIXES, rows

failures = []


def text(name):
    return (source / name).read_text()


def expect(where, got, want):
    """The words found in a place, or None when the list was not found there."""
    if got is None:
        failures.append(f"{where}: the list is not where this test looks for it")
    elif set(got) != want:
        missing, extra = sorted(want - set(got)), sorted(set(got) - want)
        failures.append(f"{where}: lists {sorted(set(got))}; missing {missing}, not in the table {extra}")


def one(pattern, string, flags=0):
    found = re.findall(pattern, string, flags)
    return found[0] if len(found) == 1 else None


def split(words, separator=None):
    return None if words is None else [w for w in re.split(separator or r"\s+", words.strip()) if w]


def value_patterns(line):
    """The options in shell patterns that match an option with its value: -com=* and the like."""
    return None if line is None else re.findall(r"(-[\w-]+=)\*", line)


# The bash completion: the words it offers, and the options whose values it leaves alone.
bash = text("data/bash-completion/scrivel")
expect("bash completion, offered options", split(one(r"compgen -W '([^']*)'", bash)), OPTIONS)
expect("bash completion, options with a value", value_patterns(one(r"\n\s*if \[\[ (\$cur == = .*)\]\]", bash)),
       VALUED)

# The zsh completion: the options without and with a value, the values it leaves alone, and the suffixes
# that -auto's description names.
zsh = text("data/zsh/_scrivel")
expect("zsh completion, options=()",
       re.findall(r"^\s*'(-[^:]+):", one(r"\noptions=\(\n(.*?)\n\)", zsh, re.S) or "", re.M) or None,
       OPTIONS - VALUED)
expect("zsh completion, valued=()",
       re.findall(r"^\s*'(-[^:]+):", one(r"\nvalued=\(\n(.*?)\n\)", zsh, re.S) or "", re.M) or None, VALUED)
pattern = one(r"\$PREFIX == -\(([^)]*)\)=\*", zsh)
expect("zsh completion, values", None if pattern is None else [f"-{w}=" for w in pattern.split("|")], VALUED)
expect("zsh completion, -auto's suffixes", split(one(r"'-auto:[^']*\(([^)]*)\)'", zsh), r",\s*"), SUFFIXES)

# The fish completion: the options it prints, the values it leaves alone, -auto's suffixes.
fish = text("data/fish/scrivel.fish")
printed = one(r"printf '%s\\t%s\\n' \\\n(.*?[^\\])\n", fish, re.S)
expect("fish completion, offered options", None if printed is None else re.findall(r"^\s*(-\S+) '", printed, re.M),
       OPTIONS)
expect("fish completion, values", value_patterns(one(r"\n\s*case ('-[^\n]*=\*')\n", fish)), VALUED)
expect("fish completion, -auto's suffixes", split(one(r"-auto '[^']*\(([^)]*)\)'", fish), r",\s*"), SUFFIXES)

# The completions' tests: what they expect after a lone "-" (zsh marks an option that takes a value with the
# empty suffix {-S} it is inserted with).
for shell, line, separator in [("bash", r'\nexpect "([^"]*)" "" scrivel -\n', None),
                               ("zsh", r'\nexpect "([^"]*)" "scrivel -"\n', None),
                               ("fish", r'\nexpect "([^"]*)" "scrivel -"\n', r",\s*")]:
    words = split(one(line, text(f"tests/ecosystem/completion-{shell}.sh")), separator)
    expect(f"completion-{shell}.sh, the options after \"-\"",
           None if words is None else [w.removesuffix("{-S}") for w in words], OPTIONS)
    if shell == "zsh" and words is not None:
        expect("completion-zsh.sh, the options after \"-\" inserted without a blank",
               [w.removesuffix("{-S}") for w in words if w.endswith("{-S}")], VALUED)

# scrivel-check's completions offer scrivel's options too, and leave their values alone.
check_bash = text("data/bash-completion/scrivel-check")
expect("scrivel-check bash completion, scrivel's options",
       split(one(r"\n\s*candidates\+=\((-auto[^)]*)\)", check_bash)), OPTIONS)
expect("scrivel-check bash completion, options with a value",
       value_patterns(one(r"\n\s*elif \[\[ (\$cur == -com=.*)\]\]", check_bash)), VALUED)
check_zsh = text("data/zsh/_scrivel-check")
expect("scrivel-check zsh completion, scrivel_options=()",
       re.findall(r"^\s*'(-[^:]+):", one(r"\nscrivel_options=\(\n(.*?)\n\)", check_zsh, re.S) or "", re.M) or None,
       OPTIONS - VALUED)
expect("scrivel-check zsh completion, scrivel_valued=()",
       re.findall(r"^\s*'(-[^:]+):", one(r"\nscrivel_valued=\(\n(.*?)\n\)", check_zsh, re.S) or "", re.M) or None,
       VALUED)
check_fish = text("data/fish/scrivel-check.fish")
printed = re.findall(r"printf '%s\\t%s\\n' \\\n(.*?[^\\])\n", check_fish, re.S)
expect("scrivel-check fish completion, scrivel's options",
       None if len(printed) != 2 else re.findall(r"^\s*(-[^-]\S*) '", printed[1], re.M), OPTIONS)
expect("completion-check.sh, scrivel's options",
       split(one(r'\nscrivel="([^"]*)"\n', text("tests/ecosystem/completion-check.sh"))), OPTIONS)

# The CMake package: the suffixes that choose a target's sources, in the filter and in the comment that
# documents it.
package = "".join(text(f"cmake/{name}") for name in ("ScrivelMarks.cmake", "ScrivelMarksRun.cmake"))
expect("CMake package, the suffix filter", split(one(r'\\+\.\(([\w|]+)\)\$', package), r"\|"), SUFFIXES)
# The filter of the files a run depends on spells each suffix in either case: [cC]|[aA][dD][bB].
spelled = one(r'INCLUDE,\\\\\.\(([][\w|]+)\)\$', package)
expect("CMake package, the dependency filter",
       None if spelled is None else [re.sub(r"\[(\w)\w\]", r"\1", w).lower() for w in spelled.split("|")], SUFFIXES)
expect("CMake package, its comment", re.findall(r"\.(\w+)", one(r"by suffix \(([^)]*), in any", package) or "")
       or None, SUFFIXES)

# The man page: the options under OPTIONS, the suffixes that -auto names there, each format's options and
# suffix in its heading under Formats, and the suffixes of the NOTES.
page = text("doc/scrivel.1")
def unescape(word):
    return word.replace("\\-", "-")
options = one(r"\n\.SH OPTIONS\n(.*?)\n\.SH ", page, re.S) or ""
expect("man page, OPTIONS", [unescape(w) for w in re.findall(r"^\.TP\n\.BI? (\\-\S+)", options, re.M)] or None,
       OPTIONS)
auto = one(r"^\.B \\-auto\n(.*?)\n\.TP\n", options, re.S | re.M)
expect("man page, -auto's suffixes", None if auto is None else re.findall(r"^\.B (\w+)$", auto, re.M), SUFFIXES)
formats = one(r"\n\.SS Formats\n(.*?)\n\.SS ", page, re.S) or ""
headings = re.findall(r"^\.TP\n(.*)$", formats, re.M)
expect("man page, the options in Formats",
       [unescape(w) for h in headings for w in re.findall(r"\\fB(\\-[^\\]+)\\fP", h)] or None, FORMAT_OPTIONS)
expect("man page, the suffixes in Formats",
       [w for h in headings for w in re.findall(r"the suffix \\fB(\w+)\\fP", h)] or None, SUFFIXES)
notes = one(r"by suffix only\n(.*?)\nchoose a format", page, re.S)
expect("man page, NOTES", None if notes is None else re.findall(r"^\.B (\w+)$", notes, re.M), SUFFIXES)

# The README: each format's options and suffix in the table of formats, the options in the table of the
# choice with the suffixes of the choice by suffix, its surprises, and the CMake package's suffixes.
readme = text("README.md")
formats = one(r"\n### Formats and their tags\n\n(.*?)\n\n", readme, re.S) or ""
chosen_by = [row.split("|")[2] for row in formats.splitlines()[2:]]
expect("README, the table of formats, options",
       [w for c in chosen_by for w in re.findall(r"`(-[^`]+)`", c)] or None, FORMAT_OPTIONS)
expect("README, the table of formats, suffixes",
       [w for c in chosen_by for w in re.findall(r"the file suffix `(\w+)`", c)] or None, SUFFIXES)
choice = one(r"\n### Choosing the format\n\n.*?\n\n(\|.*?)\n\n", readme, re.S) or ""
first = [row.split("|")[1] for row in choice.splitlines()[2:]]
expect("README, the table of the choice, options",
       [re.sub(r"=[A-Z]+$", "=", w) for c in first for w in re.findall(r"`(-\w[^`]*)`", c)] or None, OPTIONS)
expect("README, the table of the choice, suffixes",
       re.findall(r"`(\w+)` as ", one(r"\n\| [^|]*`-auto` \|([^\n]*)", choice) or "") or None, SUFFIXES)
surprises = re.findall(r"by suffix only ((?:`\w+`(?:, | and ))*`\w+`) choose", readme)
expect("README, what the suffixes choose", [w for s in surprises for w in re.findall(r"`(\w+)`", s)] or None,
       SUFFIXES)
expect("README, the CMake package's suffixes",
       re.findall(r"`\.(\w+)`", one(r"scrivel reads by suffix \(([^)]*), in any", readme.replace("\n", " ")) or "")
       or None, SUFFIXES)

# The fuzz dictionary: the options, and the suffixes with their dot.
dictionary = re.findall(r'^"([^"]*)"$', text("tests/fuzz/scrivel.dict"), re.M)
expect("fuzz dictionary, options", [w for w in dictionary if re.match(r"-\w", w)] or None, OPTIONS)
expect("fuzz dictionary, suffixes", [w[1:] for w in dictionary if re.match(r"\.\w", w)] or None, SUFFIXES)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

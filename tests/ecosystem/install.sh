#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# cmake --install into a temp prefix puts the program, the converter, their man pages (with the project
# version and the day of the last commit), the completions, the licence and the CMake package where GNUInstallDirs says, and the
# installed programs run: scrivel on the bundled examples as expected, the converter as a command.
# Usage: install.sh BUILD_DIR SOURCE_DIR VERSION BINDIR MANDIR DATADIR LIBDIR
set -euo pipefail
build=$1 source=$2 version=$3 bindir=$4 mandir=$5 datadir=$6 libdir=$7
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log"
for file in "$bindir/scrivel" "$bindir/scrivel-to-jsonl" "$mandir/man1/scrivel.1" "$mandir/man1/scrivel-to-jsonl.1" \
    "$datadir/bash-completion/completions/scrivel" "$datadir/zsh/site-functions/_scrivel" \
    "$datadir/fish/vendor_completions.d/scrivel.fish" "$datadir/doc/scrivel/LICENSE" \
    "$libdir/cmake/scrivel/scrivel-config.cmake" "$libdir/cmake/scrivel/scrivel-config-version.cmake"; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; fail=1; }
done
# scrivel-check, where the build has it, with its page, completions and problem matcher; it runs on the
# bundled examples, where it finds scrivel's two diagnostics.
if [ -x "$build/scrivel-check" ]; then
    for file in "$bindir/scrivel-check" "$mandir/man1/scrivel-check.1" "$datadir/bash-completion/completions/scrivel-check" \
        "$datadir/zsh/site-functions/_scrivel-check" "$datadir/fish/vendor_completions.d/scrivel-check.fish" \
        "$datadir/scrivel/scrivel-check-matcher.json"; do
        [ -f "$prefix/$file" ] || { echo "not installed: $file"; fail=1; }
    done
    # shellcheck disable=SC2046 # the arguments file holds one command line, split into words on purpose
    found=$(cd "$source/examples" && "$prefix/$bindir/scrivel-check" $(cat arguments) | sed 's/:.*\[/ [/' || true)
    [ "$found" = $'main.c [scrivel-diagnostic]\nqueue.adb [scrivel-diagnostic]' ] ||
        { echo "the installed scrivel-check found on the examples:"; echo "$found"; fail=1; }
fi
for program in scrivel scrivel-to-jsonl; do
    [ -x "$prefix/$bindir/$program" ] || { echo "not executable: $bindir/$program"; fail=1; }
done

# The man pages are dated with the day of the last commit (in UTC), unless SOURCE_DATE_EPOCH says otherwise.
day='[0-9]{4}-[0-9]{2}-[0-9]{2}'
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1 &&
    [ "$(realpath "$(git -C "$source" rev-parse --show-toplevel)")" = "$(realpath "$source")" ]; then
    day=$(date -u -d "@$(git -C "$source" log -1 --format=%ct)" +%F)
fi
pages=(SCRIVEL SCRIVEL-TO-JSONL)
[ -x "$build/scrivel-check" ] && pages+=(SCRIVEL-CHECK)
for page in "${pages[@]}"; do
    file=$(tr A-Z a-z <<<"$page").1
    grep -qEx "\.TH $page 1 \"$day\" \"scrivel $version\" \"User Commands\"" "$prefix/$mandir/man1/$file" ||
        { echo "the installed man page $file does not name day $day and version $version:";
          grep '^\.TH' "$prefix/$mandir/man1/$file"; fail=1; }
done
# The CHANGELOG's latest entry is the version being built.
latest=$(grep -m1 "^## " "$source/CHANGELOG.md" | sed "s/^## \([^ ]*\).*/\1/" || true)
[ "$latest" = "$version" ] || { echo "CHANGELOG.md's latest entry is $latest, the project is $version"; fail=1; }

cd "$source/examples"
# shellcheck disable=SC2046 # the arguments file holds one command line, split into words on purpose
"$prefix/$bindir/scrivel" $(cat arguments) >"$prefix/out" 2>"$prefix/err" || { echo "exit status $?"; fail=1; }
cmp -s "$prefix/out" expected.out || { echo "standard output differs:"; diff expected.out "$prefix/out"; fail=1; }
cmp -s "$prefix/err" expected.err || { echo "standard error differs:"; diff expected.err "$prefix/err"; fail=1; }

if command -v python3 >/dev/null; then
    usage=$(PATH="$prefix/$bindir:$PATH" scrivel-to-jsonl --help)
    usage=${usage%%$'\n'*}
    [ "$usage" = "Usage: scrivel-to-jsonl [FILE]..." ] || { echo "scrivel-to-jsonl --help printed: $usage"; fail=1; }
    told=$(PATH="$prefix/$bindir:$PATH" scrivel-to-jsonl --version)
    [ "$told" = "scrivel-to-jsonl $version" ] || { echo "scrivel-to-jsonl --version printed: $told"; fail=1; }
    json=$(PATH="$prefix/$bindir:$PATH" scrivel-to-jsonl expected.out)
    json=${json%%$'\n'*}
    [ "$json" = '{"name": "sum_of_squares", "file": "main.c", "line": 5, "part": "subprogram", "where": "below"}' ] ||
        { echo "the installed scrivel-to-jsonl wrote: $json"; fail=1; }
fi
exit $fail

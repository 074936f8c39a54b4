#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The zsh completion parses, and, driven through zsh's own completion system in a pseudo-terminal
# (zsh-complete.zsh), offers the options after a "-" (-com=, -pre=, -suf= without a blank after them),
# nothing for their values, and file and folder names otherwise, a name that begins with "-" as ./-name.
# Usage: completion-zsh.sh COMPLETION_FILE
set -uo pipefail
command -v zsh >/dev/null || { echo "SKIP: zsh is not installed"; exit 77; }
completion=$(realpath "$1")
driver=$(realpath "$(dirname "$0")/zsh-complete.zsh")
zsh -n "$completion" || { echo "zsh -n: $completion does not parse"; exit 1; }
[ "$(head -n 1 "$completion")" = "#compdef scrivel" ] || { echo "the first line is not #compdef scrivel"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fpath" "$work/files" && cp "$completion" "$work/fpath/_scrivel"
cd "$work/files" && mkdir src && touch main.c notes.txt src/queue.adb -- -d.c src/-e.c
fail=0

# expect WANT LINE: the matches for LINE, sorted and joined by blanks.
expect() {
    local got status
    got=$(timeout 20 zsh -f "$driver" "$work/fpath" "$work/files" "$2")
    status=$?
    [ $status -eq 77 ] && { echo "$got"; exit 77; }
    got=$(sort <<<"$got" | tr '\n' ' ')
    got=${got% }
    [ "$got" = "$1" ] || { echo "completing [$2]: got [$got], want [$1] (status $status)"; fail=1; }
}
expect "-ada -auto -c -com={-S} -pre={-S} -suf={-S}" "scrivel -"
expect "-ada -auto" "scrivel -a"
expect "-com={-S}" "scrivel -c -co"
expect "" "scrivel -com="
expect "./-d.c main.c notes.txt src" "scrivel "
expect "./-d.c" "scrivel ./-"
expect "main.c" "scrivel -c m"
expect "src/-e.c src/queue.adb" "scrivel -ada main.c src/"
exit $fail

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A reader of standard output that goes away (as in "command | head -1") is, to every command, standard
# output that cannot be written: the command stops at once, without a message, with its status for a
# failed write, and never with the status of a finding or a skipped record. Each argument is
# STATUS:INPUT:COMMAND, INPUT being "source" (a C file of many marks) or "results" (scrivel's results of
# it), which the command is given as its one argument.
# Usage: reader-gone.sh SCRIVEL STATUS:INPUT:COMMAND...
set -uo pipefail
scrivel=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for ((i = 0; i < 100000; i++)); do echo "/**Mark here mark_$i */"; done >"$work/source.c"
"$scrivel" "$work/source.c" >"$work/results.csv" || { echo "scrivel could not make the results"; exit 1; }
for entry in "$@"; do
    want=${entry%%:*} rest=${entry#*:}
    input=${rest%%:*} command=${rest#*:}
    interpreter=$(sed -n '1s/^#!\/usr\/bin\/env //p' "$command")
    [ -z "$interpreter" ] || command -v "$interpreter" >/dev/null ||
        { echo "SKIP: $interpreter, which runs ${command##*/}, is not installed"; exit 77; }
    case $input in
        source) file=$work/source.c ;;
        results) file=$work/results.csv ;;
        *) echo "reader-gone.sh: no input \"$input\""; exit 2 ;;
    esac
    "$command" "$file" 2>"$work/err" | head -c 10 >/dev/null
    status=${PIPESTATUS[0]}
    [ "$status" = "$want" ] || { echo "${command##*/}, its reader gone: status $status, want $want"; fail=1; }
    [ ! -s "$work/err" ] || { echo "${command##*/}, its reader gone, wrote:"; head -5 "$work/err"; fail=1; }
done
exit $fail

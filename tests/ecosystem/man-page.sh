#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The man page renders without a single groff warning (and through man, when it is there), has the
# sections a reader looks for, and spells every diagnostic exactly as scrivel writes it.
# Usage: man-page.sh MAN_PAGE DIAGNOSTICS_LIST
set -euo pipefail
page=$1 messages=$2
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>"$work/groff.err" || fail=1
if [ -s "$work/groff.err" ]; then echo "groff warns:"; cat "$work/groff.err"; fail=1; fi

LC_ALL=C.UTF-8 groff -man -ww -Tutf8 -P-cbou "$page" >"$work/page.txt" 2>/dev/null
if command -v man >/dev/null; then
    MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail=1
    if [ -s "$work/man.err" ]; then echo "man warns:"; cat "$work/man.err"; fail=1; fi
else
    echo "note: man is not installed; rendered with groff only"
fi

# Joined into one line, so that a message broken over two lines is still found.
text=$(tr -s ' \n' '  ' <"$work/page.txt")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS MARKS OUTPUT "EXIT STATUS" EXAMPLES NOTES; do
    grep -q "^$section\$" "$work/page.txt" || { echo "missing section: $section"; fail=1; }
done
while IFS= read -r message; do
    [[ -z $message || $message == \#* ]] && continue
    [[ $text == *"$message"* ]] || { echo "missing diagnostic: $message"; fail=1; }
done < <(cat "$messages"; echo "Cannot write the results.")
exit $fail

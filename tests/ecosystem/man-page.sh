#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A man page renders without a single groff warning (and through man, when it is there) and has the
# sections a reader looks for. Given the list of diagnostics (scrivel's own page), it also has the
# sections on marks and output, spells every diagnostic exactly as scrivel writes it, and says in its
# SYNOPSIS that there is no --help.
# Usage: man-page.sh MAN_PAGE [DIAGNOSTICS_LIST]
set -euo pipefail
page=$1 messages=${2:-}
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
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
[ -z "$messages" ] || sections+=(MARKS OUTPUT NOTES)
for section in "${sections[@]}"; do
    grep -q "^$section\$" "$work/page.txt" || { echo "missing section: $section"; fail=1; }
done
[ -n "$messages" ] || exit $fail

synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' "$work/page.txt" | tr -s ' \n' '  ')
[[ $synopsis == *'There is no --help'*'Option "--help" not recognized.'* ]] ||
    { echo "the SYNOPSIS does not say that there is no --help: $synopsis"; fail=1; }
while IFS= read -r message; do
    [[ -z $message || $message == \#* ]] && continue
    [[ $text == *"$message"* ]] || { echo "missing diagnostic: $message"; fail=1; }
done < <(cat "$messages"; echo "Cannot write the results.")
exit $fail

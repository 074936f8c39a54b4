#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scrivel-check's man page renders cleanly with the usual sections (man-page.sh), has a CHECKS section, and
# names in it every check of --list-checks with its severity.
# Usage: check-man-page.sh MAN_PAGE SCRIVEL_CHECK
set -uo pipefail
page=$1 check=$2
bash "$(dirname "$0")/man-page.sh" "$page"
status=$?
[ $status -eq 0 ] || exit $status
text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
grep -q "^CHECKS\$" <<<"$text" || { echo "missing section: CHECKS"; exit 1; }
fail=0
while read -r name severity _; do
    grep -Eq "^       $name +\($severity" <<<"$text" || { echo "the man page does not list $name ($severity)"; fail=1; }
done < <("$check" --list-checks)
exit $fail

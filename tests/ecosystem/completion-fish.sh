#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The fish completion, through fish's own "complete -C": the options after a "-" with a description,
# nothing for the values of -com=, -pre= and -suf=, file and folder names otherwise, a name that begins
# with "-" as ./-name (fish shows names that begin with "." only once a "." is typed).
# Usage: completion-fish.sh COMPLETION_FILE
set -uo pipefail
command -v fish >/dev/null || { echo "SKIP: fish is not installed"; exit 77; }
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir src && touch main.c notes.txt src/queue.adb -- -d.c src/-e.c
fail=0

# expect WANT LINE: the candidates of "complete -C LINE" without their descriptions, joined by blanks.
expect() {
    local got
    got=$(fish --no-config -c "source '$completion'; complete -C '$2'" | cut -f1 | sort | tr '\n' ' ')
    got=${got% }
    [ "$got" = "$1" ] || { echo "completing [$2]: got [$got], want [$1]"; fail=1; }
}
expect "-ada -auto -c -com= -pre= -suf=" "scrivel -"
expect "-ada -auto" "scrivel -a"
expect "-com=" "scrivel -c -co"
expect "" "scrivel -com="
expect "" "scrivel -pre=#Ma"
expect "main.c notes.txt src/" "scrivel "
expect "./-d.c" "scrivel ./-"
expect "./-d.c ./main.c ./notes.txt ./src/" "scrivel ./"
expect "main.c" "scrivel -c m"
expect "src/-e.c src/queue.adb" "scrivel -ada main.c src/"
described=$(fish --no-config -c "source '$completion'; complete -C 'scrivel -ad'")
[ "$described" = $'-ada\tread the files after it as Ada' ] || { echo "-ada described as [$described]"; fail=1; }
exit $fail

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The fish completion, through fish's own "complete -C": the options after a "-" with a description,
# nothing for the values of -com=, -pre= and -suf=, file and folder names otherwise as fish completes them
# for any command (after ~/ and $HOME/, inside quotes, after an escaped blank), a name that begins with
# "-" as ./-name, also after a lone "." (fish shows names that begin with "." only once a "." is typed).
# Usage: completion-fish.sh COMPLETION_FILE
set -uo pipefail
command -v fish >/dev/null || { echo "SKIP: fish is not installed"; exit 77; }
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir src home home/docs 'with space' &&
    touch main.c notes.txt src/queue.adb -- -d.c src/-e.c home/h.c home/-i.c 'with space.c' "with'quote.c"
export HOME=$work/home
fail=0

# expect WANT LINE: the candidates of "complete -C LINE" without their descriptions, sorted, joined by ", ".
expect() {
    local got
    got=$(LINE=$2 fish --no-config -c "source '$completion'; complete -C \"\$LINE\"" | cut -f1 | sort |
        sed -z 's/\n/, /g')
    got=${got%, }
    [ "$got" = "$1" ] || { echo "completing [$2]: got [$got], want [$1]"; fail=1; }
}
expect "-ada, -auto, -c, -com=, -pre=, -suf=" "scrivel -"
expect "-ada, -auto" "scrivel -a"
expect "-com=" "scrivel -c -co"
expect "" "scrivel -com="
expect "" "scrivel -pre=#Ma"
expect "home/, main.c, notes.txt, src/, with space.c, with space/, with'quote.c" "scrivel "
expect "./-d.c" "scrivel ./-"
expect "./-d.c" "scrivel ."
expect "./-d.c, ./home/, ./main.c, ./notes.txt, ./src/, ./with space.c, ./with space/, ./with'quote.c" "scrivel ./"
expect "main.c" "scrivel -c m"
expect "src/-e.c, src/queue.adb" "scrivel -ada main.c src/"
expect "~/-i.c, ~/docs/, ~/h.c" "scrivel ~/"
expect "\$HOME/-i.c, \$HOME/docs/, \$HOME/h.c" "scrivel \$HOME/"
expect "with space.c, with space/" "scrivel with\\ "
expect "with space.c, with space/" "scrivel 'with "
expect "with space.c, with space/" "scrivel \"with "
expect "with'quote.c" "scrivel with\\'"
described=$(fish --no-config -c "source '$completion'; complete -C 'scrivel -ad'")
[ "$described" = $'-ada\tread the files after it as Ada' ] || { echo "-ada described as [$described]"; fail=1; }
exit $fail

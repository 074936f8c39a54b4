#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion offers the options after a "-" (without a blank after -com=, -pre=, -suf=), nothing
# for their values, and file and folder names otherwise, a name that begins with "-" as ./-name. No
# bash-completion package is needed.
# Usage: completion-bash.sh COMPLETION_FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir src && touch main.c notes.txt src/queue.adb -- -d.c src/-e.c
fail=0

# Outside a real completion compopt refuses to run; record what the function asks of it instead.
compopt() { options+=" $*"; }

# complete WORDS... : runs the completion with the last word as the one being completed.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    options=
    _scrivel
    reply=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    reply=${reply% }
}
expect() {
    local want=$1 want_options=$2
    shift 2
    complete_words "$@"
    if [ "$reply" != "$want" ] || [ "$options" != "$want_options" ]; then
        echo "completing [$*]: got [$reply] with options [$options], want [$want] with [$want_options]"
        fail=1
    fi
}

expect "-ada -auto -c -com= -pre= -suf=" "" scrivel -
expect "-ada -auto" "" scrivel -a
expect "-com=" " -o nospace" scrivel -co
expect "-c -com=" "" scrivel -c
expect "" "" scrivel -x
# Bash splits "-com=#" into -com, = and #; without "=" in COMP_WORDBREAKS the value stays in the word.
expect "" "" scrivel -com =
expect "" "" scrivel -com = '#'
expect "" "" scrivel -pre='#Ma'
expect "./-d.c main.c notes.txt src" " -o filenames" scrivel ''
expect "main.c" " -o filenames" scrivel -c m
expect "src/-e.c src/queue.adb" " -o filenames" scrivel -ada main.c src/
expect "./-d.c" " -o filenames" scrivel ./-
[ "$(complete -p scrivel)" = "complete -F _scrivel scrivel" ] || { echo "not registered for scrivel"; fail=1; }
exit $fail

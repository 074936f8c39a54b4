#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The completions of scrivel-check in bash, zsh and fish: its own options while only they came before, the
# values of --format= and --disable=, file names for --files0-from=, then scrivel's options and file names.
# The check names they offer are those of --list-checks, and the options those of --help. bash is driven
# by hand (as bash splits a line at "="), zsh through its completion system in a pseudo-terminal, fish by
# its own "complete -C"; a shell that is not installed is left out, and named.
# Usage: completion-check.sh SCRIVEL_CHECK DATA_DIR
set -uo pipefail
check=$(realpath "$1") data=$(realpath "$2")
here=$(realpath "$(dirname "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" && cd "$work/files" && mkdir src && touch main.c list0 src/queue.adb -- -d.c
fail=0

checks=$("$check" --list-checks | cut -d' ' -f1 | sort | tr '\n' ' ')
checks=${checks% }
own=$("$check" --help | grep -o -- '--[a-z0-9-]*=\?' | sort -u | tr '\n' ' ')
own=${own% }
scrivel="-ada -auto -c -com= -pre= -suf="
all=$(tr ' ' '\n' <<<"$own $scrivel" | sort | tr '\n' ' ')
all=${all% }
formats="--format=json --format=sarif --format=text"
disabled=$(for c in $checks; do echo "--disable=no-name,$c"; done | sort | tr '\n' ' ')
disabled=${disabled% }

# bash: the line as typed, split as bash splits it with "=" among its word breaks; the replies are put back
# in place of the last word, to compare the whole words.
# shellcheck source=/dev/null
source "$data/bash-completion/scrivel-check"
compopt() { :; }
bash_expect() {
    local want=$1 line=$2 split
    COMP_LINE=$line COMP_POINT=${#line}
    split=${line//=/ = }
    read -ra COMP_WORDS <<<"$split"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _scrivel_check
    local head=${line%"${COMP_WORDS[COMP_CWORD]}"} word got=
    head=${head##* }
    for word in "${COMPREPLY[@]}"; do got+="$head$word"$'\n'; done
    got=$(sort <<<"${got%$'\n'}" | tr '\n' ' ')
    got=${got% }
    [ "$got" = "$want" ] || { echo "bash, completing [$line]: got [$got], want [$want]"; fail=1; }
}
bash_expect "$own" "scrivel-check --"
bash_expect "$all" "scrivel-check -"
bash_expect "$scrivel" "scrivel-check -c -"
bash_expect "$formats" "scrivel-check --format="
bash_expect "--format=json" "scrivel-check --format=j"
bash_expect "$disabled" "scrivel-check --disable=no-name,"
bash_expect "--files0-from=list0" "scrivel-check --files0-from=li"
bash_expect "" "scrivel-check -com="
bash_expect "./-d.c list0 main.c src" "scrivel-check "
bash_expect "main.c" "scrivel-check --format=json -c m"
[ "$(complete -p scrivel-check)" = "complete -F _scrivel_check scrivel-check" ] ||
    { echo "bash: not registered for scrivel-check"; fail=1; }

if command -v fish >/dev/null; then
    fish_expect() {
        local got
        got=$(fish --no-config -c "source '$data/fish/scrivel-check.fish'; complete -C '$2'" | cut -f1 | sort | tr '\n' ' ')
        got=${got% }
        [ "$got" = "$1" ] || { echo "fish, completing [$2]: got [$got], want [$1]"; fail=1; }
    }
    fish_expect "$own" "scrivel-check --"
    fish_expect "$all" "scrivel-check -"
    fish_expect "$scrivel" "scrivel-check -c -"
    fish_expect "$formats" "scrivel-check --format="
    fish_expect "$disabled" "scrivel-check --disable=no-name,"
    fish_expect "--files0-from=list0" "scrivel-check --files0-from=li"
    fish_expect "main.c" "scrivel-check -c m"
else
    echo "fish is not installed: its completion is not tested"
fi

if command -v zsh >/dev/null && zsh -c 'zmodload zsh/zpty' 2>/dev/null; then
    zsh -n "$data/zsh/_scrivel-check" || { echo "zsh -n: _scrivel-check does not parse"; fail=1; }
    mkdir "$work/fpath" && cp "$data/zsh/_scrivel-check" "$work/fpath/"
    zsh_expect() {
        local got
        got=$(timeout 20 zsh -f "$here/zsh-complete.zsh" "$work/fpath" "$work/files" "$2" | sort | tr '\n' ' ')
        got=${got% }
        [ "$got" = "$1" ] || { echo "zsh, completing [$2]: got [$got], want [$1]"; fail=1; }
    }
    zsh_expect "--disable={-S} --files0-from={-S} --format={-S} --help --list-checks --version" "scrivel-check --"
    zsh_expect "json sarif text" "scrivel-check --format="
    zsh_expect "$checks" "scrivel-check --disable=no-name,"
    zsh_expect "-ada -auto -c -com={-S} -pre={-S} -suf={-S}" "scrivel-check -c -"
    zsh_expect "main.c" "scrivel-check -c m"
else
    echo "zsh (with zsh/zpty) is not installed: its completion is not tested"
fi
exit $fail

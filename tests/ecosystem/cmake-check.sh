#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scrivel_add_marks(... CHECK) in the installed CMake package: a consumer's build runs scrivel-check on the
# same files after scrivel, with absolute file names in the build log; a warning fails the build and
# marks.csv is written all the same; the failed check runs again at the next build, until the fault is
# mended. Run with each generator that is installed: Unix Makefiles, and Ninja.
# Usage: cmake-check.sh BUILD_DIR
set -uo pipefail
build=$(realpath "$1")
command -v cc >/dev/null || command -v gcc >/dev/null || { echo "SKIP: no C compiler for the consumer"; exit 77; }
[ -x "$build/scrivel-check" ] || { echo "SKIP: this build has no scrivel-check"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

generators=("Unix Makefiles")
command -v ninja >/dev/null && generators+=(Ninja)
for generator in "${generators[@]}"; do
    src="$work/src-${generator// /_}" bin="$work/bin-${generator// /_}"
    mkdir -p "$src"
    cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(scrivel 0.1 REQUIRED)
add_executable(app main.c)
scrivel_add_marks(TARGET app OUTPUT marks.csv CHECK)
CMAKE
    printf '/**Mark subprogram below main */\nint main(void) { return 0; }\n' >"$src/main.c"
    cmake -S "$src" -B "$bin" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; exit 1; }
    step() {
        local what=$1 want=$2 status=0
        cmake --build "$bin" >"$work/build.log" 2>&1 || status=$?
        if { [ "$want" = pass ] && [ $status -ne 0 ]; } || { [ "$want" = fail ] && [ $status -eq 0 ]; }; then
            echo "$generator, $what: the build should $want (status $status):"
            cat "$work/build.log"
            fail=1
        fi
    }
    step "a clean mark" pass
    [ "$(cat "$bin/marks.csv")" = "main,main.c,2,subprogram,below" ] || { echo "$generator: marks.csv holds $(cat "$bin/marks.csv")"; fail=1; }
    sleep 1
    printf '/**Mark subprogram below main */\nint main(void) { return 0; }\n/**Mark loop below */\n' >"$src/main.c"
    step "a mark without a name" fail
    grep -qF "$src/main.c:3:1: warning: the mark has keywords but no name" "$work/build.log" ||
        { echo "$generator: the build log does not show the finding at its absolute path:"; cat "$work/build.log"; fail=1; }
    grep -q "^main,main.c,2,subprogram,below\$" "$bin/marks.csv" || { echo "$generator: marks.csv was not written"; fail=1; }
    step "the same fault, nothing changed" fail
    sleep 1
    printf '/**Mark subprogram below main */\nint main(void) { return 0; }\n' >"$src/main.c"
    step "the fault mended" pass
    step "nothing changed" pass
done
exit $fail

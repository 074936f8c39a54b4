#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scrivel gives the same output on every processor: under emulation (qemu-x86_64) the bundled examples and a
# file whose lines are passed in one vector step each run on a processor with every feature the fast byte
# searches are compiled for, on one without each of those features in turn, and on an older model without
# AVX at all. The features are read from the list in marks-bytes.cpp that the fast routines' compile target
# and the processor check both come from, so a feature added there is also taken away here.
# Usage: processors.sh SCRIVEL_BINARY STATIC SOURCE_DIR
set -uo pipefail
scrivel=$(realpath "$1") static=$2 source=$3
command -v qemu-x86_64 >/dev/null || { echo "SKIP: qemu-x86_64 is not installed (Debian's qemu-user)"; exit 77; }
[ "$static" = 1 ] ||
    { echo "SKIP: scrivel is not linked statically, as qemu-x86_64 needs (sanitizer build)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

features=$(sed -n '/^#define SCRIVEL_FAST_FEATURES/,/[^\\]$/p' "$source/src/marks/marks-bytes.cpp" |
    grep -o 'F("[^"]*"' | sed 's/F("//; s/"$//')
[ -n "$features" ] || { echo "no SCRIVEL_FAST_FEATURES list in marks-bytes.cpp"; exit 1; }

# The processor without one feature, in qemu's names for CPUID flags. No processor has BMI2 without BMI1,
# and the C library's own routines for BMI2 fault under such a one, so BMI goes with BMI2.
cpus=(max Nehalem)
for feature in $features; do
    case $feature in
    avx | avx2 | popcnt) cpus+=("max,-$feature") ;;
    bmi) cpus+=(max,-bmi1,-bmi2) ;;
    lzcnt) cpus+=(max,-abm) ;;
    *) echo "no qemu CPUID flag is known here for the feature $feature: add it to processors.sh"; fail=1 ;;
    esac
done

# Three lines of code between marks: every line feed of the file lies in the one step that ends the pass.
printf 'int a;\nint b;\n/**Mark above up */\nint c;\n/**Mark here h */\n' >"$work/lz.c"
printf 'up,lz.c,2,any,above\nh,lz.c,5,any,here\n' >"$work/lz.out"
: >"$work/lz.err"
read -ra example_args <"$source/examples/arguments"

# run CPU NAME FOLDER EXPECTED_OUT EXPECTED_ERR ARGS...: scrivel under qemu in FOLDER gives those streams
# and status 0.
run() {
    local cpu=$1 name=$2 folder=$3 out=$4 err=$5
    shift 5
    (cd "$folder" && qemu-x86_64 -cpu "$cpu" "$scrivel" "$@" >"$work/got.out" 2>"$work/got.err")
    local status=$?
    if [ $status -ne 0 ] || ! cmp -s "$work/got.out" "$out" || ! cmp -s "$work/got.err" "$err"; then
        echo "-cpu $cpu, $name: status $status (want 0); differences from the expected output:"
        diff "$out" "$work/got.out" | head -n 10
        diff "$err" "$work/got.err" | head -n 10
        fail=1
    fi
}
for cpu in "${cpus[@]}"; do
    run "$cpu" lz.c "$work" "$work/lz.out" "$work/lz.err" lz.c
    run "$cpu" examples "$source/examples" "$source/examples/expected.out" "$source/examples/expected.err" \
        "${example_args[@]}"
done
exit $fail

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The SARIF logs of scrivel-check on the fixtures are valid SARIF 2.1.0: the SARIF Multitool validates each,
# and the test fails on any result of level error in its output (validate itself exits 0 even then).
# The Multitool is taken from $SARIF_MULTITOOL, the build folder or the cache that .ci/run fills; where it
# is in none of them it is installed into the build folder with npm. Skips when npm is not installed.
# Usage: check-sarif.sh SCRIVEL_CHECK FIXTURES BUILD_DIR
set -euo pipefail
check=$1 fixtures=$2 build=$3
tool=""
for candidate in "${SARIF_MULTITOOL:-}" "$build/sarif-multitool/node_modules/.bin/sarif-multitool" \
                 "${XDG_CACHE_HOME:-$HOME/.cache}/scrivel/sarif-multitool/node_modules/.bin/sarif-multitool"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then tool=$candidate; break; fi
done
if [ -z "$tool" ]; then
    command -v npm >/dev/null || { echo "SKIP: npm is not installed, so the SARIF Multitool cannot be"; exit 77; }
    npm install --no-audit --no-fund --prefix "$build/sarif-multitool" @microsoft/sarif-multitool >/dev/null
    tool=$build/sarif-multitool/node_modules/.bin/sarif-multitool
fi
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$fixtures"/. "$work"
cp "$work/names.c" "$work/"$'\xe9'"-latin1.c"
cd "$work"
status=0
run() {
    local log=$1
    shift
    local code=0
    "$check" --format=sarif "$@" > "$log" || code=$?
    if [ $code -gt 1 ]; then echo "FAIL: scrivel-check $* exited $code"; status=1; return; fi
    "$tool" validate "$log" -o "$log.out" >/dev/null
    if ! python3 - "$log" "$log.out" <<'PY'
import json, sys
log, out = sys.argv[1:3]
json.load(open(log, encoding="utf-8"))  # the log itself is JSON in UTF-8
errors = [r for run in json.load(open(out, encoding="utf-8-sig"))["runs"] for r in run.get("results", [])
          if r.get("level") == "error"]
for r in errors:
    print(f"{log}: {r['ruleId']}: {r['message'].get('text', r['message'])}")
sys.exit(1 if errors else 0)
PY
    then
        echo "FAIL: the SARIF log of scrivel-check $* is not valid"
        status=1
    fi
}
run all.sarif faults.c faults.adb code.c bom.c pages.c names.c $'\xe9'-latin1.c missing.c -x api.h
run none.sarif
run clean.sarif --disable=near-miss,keyword-typo,no-name,terminator-joined,duplicate-name,scrivel-diagnostic \
    --disable=target-in-comment,part-mismatch faults.c
exit $status

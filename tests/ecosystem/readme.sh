#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs readme-test.py, or skips when python3 or make is missing.
# Usage: readme.sh README SCRIVEL_DIR SOURCE_DIR DIAGNOSTICS_LIST
for tool in python3 make; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
exec python3 "$(dirname "$0")/readme-test.py" "$@"

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs converter-test.py, or skips when there is no python3.
# Usage: converter.sh CONVERTER SCRIVEL SOURCE_DIR
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/converter-test.py" "$@"

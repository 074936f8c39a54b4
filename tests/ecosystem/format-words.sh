#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs format-words-test.py, or skips when there is no python3.
# Usage: format-words.sh FORMAT_WORDS_PROGRAM SOURCE_DIR
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/format-words-test.py" "$@"

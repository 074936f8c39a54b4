#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The repository carries the Apache License 2.0 in LICENSE, and every source, header, script and CMake file
# names it in an SPDX line among its first two lines (the second after a "#!" or "#compdef" line).
# Usage: licence.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    { echo "SKIP: not a git checkout, so the list of the project's files is not known"; exit 77; }
fail=0

grep -q "^ *Apache License\$" LICENSE && grep -q "^ *Version 2.0, January 2004\$" LICENSE &&
    grep -q "^   Copyright 2026 The scrivel authors\$" LICENSE || { echo "LICENSE is not the Apache License 2.0 of the scrivel authors"; fail=1; }

# Files that hold no such line: the examples, whose line numbers the expected output gives, and files that
# are data, not code (data/debian/ holds the copyright file and the lintian override; data/github/ a problem
# matcher in JSON, which has no comments; the checker's fixtures give findings at their lines and columns).
exempt='^(examples/[^/]*$|examples/tools/testdata/|data/debian/|data/github/[^/]*\.json$|tests/ecosystem/check-fixtures/|CMakePresets\.json$|LICENSE$|.*\.md$|\.gitignore$|.*/\.gitignore$|tests/ecosystem/diagnostics\.txt$|tests/fuzz/scrivel\.dict$)'
while IFS= read -r file; do
    [[ $file =~ $exempt ]] && continue
    head -n 2 "$file" | grep -q "SPDX-License-Identifier: Apache-2.0\$" || { echo "no SPDX line: $file"; fail=1; }
done < <(git ls-files --cached --others --exclude-standard | while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done)
exit $fail

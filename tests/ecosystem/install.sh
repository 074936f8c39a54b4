#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# cmake --install into a temp prefix puts the binary, the man page (with the project version) and the bash
# completion where GNUInstallDirs says, and the installed binary runs the bundled examples as expected.
# Usage: install.sh BUILD_DIR SOURCE_DIR VERSION BINDIR MANDIR DATADIR
set -euo pipefail
build=$1 source=$2 version=$3 bindir=$4 mandir=$5 datadir=$6
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log"
for file in "$bindir/scrivel" "$mandir/man1/scrivel.1" "$datadir/bash-completion/completions/scrivel"; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; fail=1; }
done
[ -x "$prefix/$bindir/scrivel" ] || { echo "not executable: $bindir/scrivel"; fail=1; }

grep -qx ".TH SCRIVEL 1 \"\" \"scrivel $version\" \"User Commands\"" "$prefix/$mandir/man1/scrivel.1" ||
    { echo "the installed man page does not name version $version"; fail=1; }
# The CHANGELOG's latest entry is the version being built.
latest=$(grep -m1 "^## " "$source/CHANGELOG.md" | sed "s/^## \([^ ]*\).*/\1/" || true)
[ "$latest" = "$version" ] || { echo "CHANGELOG.md's latest entry is $latest, the project is $version"; fail=1; }

cd "$source/examples"
# shellcheck disable=SC2046 # the arguments file holds one command line, split into words on purpose
"$prefix/$bindir/scrivel" $(cat arguments) >"$prefix/out" 2>"$prefix/err" || { echo "exit status $?"; fail=1; }
cmp -s "$prefix/out" expected.out || { echo "standard output differs:"; diff expected.out "$prefix/out"; fail=1; }
cmp -s "$prefix/err" expected.err || { echo "standard error differs:"; diff expected.err "$prefix/err"; fail=1; }
exit $fail

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian package builds to the same bytes twice from the same commit: two clones of the checkout's
# last commit in folders of different names, each configured, built and packed with a plain cpack -G DEB
# and no SOURCE_DATE_EPOCH in the environment, a second apart, give identical .deb files. The time stamps
# come from the last commit.
# Usage: reproducible.sh SOURCE_DIR
set -uo pipefail
source=$1
for tool in git cpack dpkg-deb; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "SKIP: not a git checkout"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
fail=0

for clone in first second-clone; do
    git clone -q "$source" "$work/$clone" || exit 1
    (cd "$work/$clone" && cmake -S . -B build -DSCRIVEL_TESTS=OFF && cmake --build build -j 4 &&
        cd build && cpack -G DEB) >"$work/$clone.log" 2>&1 || { echo "$clone:"; cat "$work/$clone.log"; exit 1; }
    sleep 1
done
one=("$work"/first/build/scrivel_*.deb) two=("$work"/second-clone/build/scrivel_*.deb)
if ! cmp "${one[0]}" "${two[0]}"; then
    fail=1
    # What differs, member by member.
    for deb in "${one[0]}" "${two[0]}"; do
        dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time >"$deb.control"
        dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time >"$deb.data"
        ar tv "$deb" >"$deb.ar" 2>/dev/null || true
    done
    for part in ar control data; do
        diff "${one[0]}.$part" "${two[0]}.$part" | head -20
    done
fi
exit $fail

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# CPack builds a .deb named after the project version that holds the binary, the man page and the bash
# completion under /usr; the binary unpacked from it runs.
# Usage: package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
for tool in cpack dpkg-deb; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$work"/scrivel_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "no scrivel_${version}_*.deb:"; ls "$work"; exit 1; }
deb=${debs[0]}

dpkg-deb --info "$deb" >"$work/info"
for field in "Package: scrivel" "Version: $version" "Section: devel"; do
    grep -q "^ $field\$" "$work/info" || { echo "no \"$field\" in the package info:"; cat "$work/info"; fail=1; }
done
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
for file in ./usr/bin/scrivel ./usr/share/man/man1/scrivel.1 ./usr/share/bash-completion/completions/scrivel; do
    grep -qx "$file" "$work/contents" || { echo "not in the package: $file"; cat "$work/contents"; fail=1; }
done

dpkg-deb -x "$deb" "$work/root"
# A static binary (the default) needs nothing; a dynamic one must name the libraries it loads.
if command -v readelf >/dev/null && readelf -d "$work/root/usr/bin/scrivel" | grep -q NEEDED; then
    grep -q "^ Depends: .*libc6" "$work/info" || { echo "a dynamic binary without Depends on libc6"; fail=1; }
fi
printf '/**Mark here packaged */\n' >"$work/a.c"
result=$("$work/root/usr/bin/scrivel" "$work/a.c")
[ "$result" = "packaged,$work/a.c,1,any,here" ] || { echo "the packaged binary wrote: $result"; fail=1; }
exit $fail

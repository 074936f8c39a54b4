#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# CPack builds a .deb named after the project version that holds the program, the converter, their man
# pages compressed with gzip -9n, the three completions (zsh's where Debian's zsh looks for it), the
# CMake package, the copyright file (with the libraries a static binary holds, and Built-Using) and the
# changelog under /usr; lintian (when installed) reports no
# error and no warning; the programs unpacked from it run. The package is made with a maintainer address that is not a placeholder, as a packager's is.
# Usage: package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
for tool in cpack dpkg-deb gzip; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" \
    -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=scrivel packaging test <packaging-test@scrivel.example.org>" \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/scrivel_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "no scrivel_${version}_*.deb:"; ls "$work"; exit 1; }
deb=${debs[0]}

dpkg-deb --info "$deb" >"$work/info"
for field in "Package: scrivel" "Version: $version" "Section: devel" "Depends: python3.*"; do
    grep -q "^ $field\$" "$work/info" || { echo "no \"$field\" in the package info:"; cat "$work/info"; fail=1; }
done
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
for file in bin/scrivel bin/scrivel-to-jsonl share/man/man1/scrivel.1.gz share/man/man1/scrivel-to-jsonl.1.gz \
    share/bash-completion/completions/scrivel share/zsh/vendor-completions/_scrivel \
    share/fish/vendor_completions.d/scrivel.fish share/doc/scrivel/copyright share/doc/scrivel/changelog.gz \
    lib/cmake/scrivel/scrivel-config.cmake lib/cmake/scrivel/scrivel-config-version.cmake; do
    grep -qx "./usr/$file" "$work/contents" || { echo "not in the package: /usr/$file"; cat "$work/contents"; fail=1; }
done
# scrivel-check, where the build has it, with its page, completions and problem matcher.
checker=0
if [ -x "$build/scrivel-check" ]; then
    checker=1
    for file in bin/scrivel-check share/man/man1/scrivel-check.1.gz share/bash-completion/completions/scrivel-check \
        share/zsh/vendor-completions/_scrivel-check share/fish/vendor_completions.d/scrivel-check.fish \
        share/scrivel/scrivel-check-matcher.json; do
        grep -qx "./usr/$file" "$work/contents" || { echo "not in the package: /usr/$file"; fail=1; }
    done
fi
! grep -E '\.[1-9]$|/LICENSE$|/site-functions/' "$work/contents" ||
    { echo "an uncompressed man page, LICENSE beside copyright, or zsh's site-functions"; fail=1; }

dpkg-deb -x "$deb" "$work/root"
# gzip -9n: no file name and no time stamp in the header, so that the same page gives the same bytes, and
# the flag of the best compression (2).
for page in "$work"/root/usr/share/man/man1/*.gz "$work/root/usr/share/doc/scrivel/changelog.gz"; do
    header=$(od -An -tu1 -N9 "$page" | tr -s ' ')
    [[ $header == " 31 139 8 0 0 0 0 0 2" ]] || { echo "${page#"$work/root"}: not made with gzip -9n ($header)"; fail=1; }
done
grep -q "^License: Apache-2.0\$" "$work/root/usr/share/doc/scrivel/copyright" || { echo "copyright: no licence"; fail=1; }
zcat "$work/root/usr/share/doc/scrivel/changelog.gz" | head -n 1 | grep -q "^scrivel ($version) " ||
    { echo "changelog.gz does not begin with version $version"; fail=1; }

# The shells of this machine look for completions where the package puts them.
if command -v zsh >/dev/null; then
    zsh -fc 'print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions ||
        { echo "zsh does not look in /usr/share/zsh/vendor-completions"; fail=1; }
fi
if command -v fish >/dev/null; then
    fish -c 'string join \n $__fish_vendor_completionsdirs' | grep -qx /usr/share/fish/vendor_completions.d ||
        { echo "fish does not look in /usr/share/fish/vendor_completions.d"; fail=1; }
fi

# A static binary (the default) needs nothing; a dynamic one must name the libraries it loads. A static
# one holds parts of glibc and of GCC's runtime libraries: the copyright file gives their licences and the
# exception of libstdc++, and Built-Using names the glibc linked, whose licence asks for its source.
copyright=$(tr -s ' \n' '  ' <"$work/root/usr/share/doc/scrivel/copyright")
if command -v readelf >/dev/null && readelf -d "$work/root/usr/bin/scrivel" | grep -q NEEDED; then
    grep -q "^ Depends: .*libc6" "$work/info" || { echo "a dynamic binary without Depends on libc6"; fail=1; }
    [[ $copyright != *"GNU C Library"* ]] || { echo "the copyright file of a dynamic binary names glibc"; fail=1; }
else
    for words in "Files: usr/bin/scrivel" "License: LGPL-2.1+" "GNU C Library" "/usr/share/common-licenses/LGPL-2.1" \
        "License: GPL-3+ with GCC-Runtime-Library-3.1 exception" "libstdc++" "GCC Runtime Library Exception"; do
        [[ $copyright == *"$words"* ]] || { echo "the copyright file of a static binary lacks \"$words\""; fail=1; }
    done
    if command -v dpkg-query >/dev/null; then
        libc=$(dpkg-query -S "$(realpath "$(g++ -print-file-name=libc.a)")" 2>/dev/null | cut -d: -f1)
        glibc=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$libc" 2>/dev/null)
        grep -qxF " Built-Using: $glibc" "$work/info" ||
            { echo "no \"Built-Using: $glibc\" for the static binary:"; cat "$work/info"; fail=1; }
    fi
fi
printf '/**Mark here packaged */\n' >"$work/a.c"
result=$("$work/root/usr/bin/scrivel" "$work/a.c")
[ "$result" = "packaged,$work/a.c,1,any,here" ] || { echo "the packaged binary wrote: $result"; fail=1; }
if [ $checker -eq 1 ]; then
    printf '/**Mark loop below */\nint x;\n' >"$work/b.c"
    status=0
    result=$("$work/root/usr/bin/scrivel-check" "$work/b.c") || status=$?
    [ $status -eq 1 ] && [[ $result == "$work/b.c:1:1: warning: "*"[no-name]" ]] ||
        { echo "the packaged scrivel-check wrote (status $status): $result"; fail=1; }
fi
if command -v strings >/dev/null; then
    told=$(strings "$work/root/usr/bin/scrivel" | grep -E '^scrivel [0-9.]+$')
    [ "$told" = "scrivel $version" ] || { echo "the packaged, stripped binary tells the version [$told]"; fail=1; }
fi
[ "$(head -n 1 "$work/root/usr/bin/scrivel-to-jsonl")" = "#!/usr/bin/python3" ] ||
    { echo "the packaged converter is not run by /usr/bin/python3"; fail=1; }
if command -v python3 >/dev/null; then
    json=$("$work/root/usr/bin/scrivel" "$work/a.c" | python3 "$work/root/usr/bin/scrivel-to-jsonl")
    [ "$json" = "{\"name\": \"packaged\", \"file\": \"$work/a.c\", \"line\": 1, \"part\": \"any\", \"where\": \"here\"}" ] ||
        { echo "the packaged converter wrote: $json"; fail=1; }
fi

# lintian: any error or warning fails (information and overridden tags are shown, and do not).
if command -v lintian >/dev/null; then
    lintian --display-info "$deb" >"$work/lintian" 2>&1 || true
    if grep -E '^(E|W): ' "$work/lintian"; then echo "lintian:"; cat "$work/lintian"; fail=1; fi
else
    echo "note: lintian is not installed; the package was not checked with it"
    [ -z "${CI:-}" ] || { echo "CI installs lintian"; fail=1; }
fi
exit $fail

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The CMake package, used as another project uses it: after cmake --install into a temporary prefix, a
# small consumer project finds scrivel with find_package and keeps two marks files with
# scrivel_add_marks, and each of its builds is checked: the first build, a build with nothing changed,
# an edited source, an edited header that is not read (nothing to do), a source added (with an old time
# stamp) and one removed, the build after that (nothing to do), a name in SOURCES that names no file
# (an error), and a failing scrivel.
# Run with each generator that is installed: Unix Makefiles, and Ninja. Then a cross build, under a
# toolchain file of the kind embedded teams write: find_package(scrivel) finds nothing there, and finds
# it with NO_CMAKE_FIND_ROOT_PATH or with scrivel_DIR, as the README says.
# Usage: cmake-package.sh BUILD_DIR
set -uo pipefail
build=$(realpath "$1")
command -v cc >/dev/null || command -v gcc >/dev/null || { echo "SKIP: no C compiler for the consumer"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

# The consumer: an app whose sources are named before and after the call, in several folders, one of
# them beginning with "-", and an Ada file (not compiled, but read by its suffix in any letter case); a
# library made in a folder of its own, whose marks are kept from the top folder; a file made by the build
# in SOURCES, and, on demand, a name in SOURCES that names no file.
write_consumer() {
    local src=$1
    mkdir -p "$src/src" "$src/include"
    cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(scrivel 0.1 REQUIRED)
option(WITH_EXTRA "extra.c is one of the app's sources" ON)
option(BREAK "scrivel::scrivel is a program that fails" OFF)
if(BREAK)
  set_target_properties(scrivel::scrivel PROPERTIES IMPORTED_LOCATION ${CMAKE_CURRENT_SOURCE_DIR}/broken
                        IMPORTED_LOCATION_RELEASE ${CMAKE_CURRENT_SOURCE_DIR}/broken)
endif()
add_executable(app main.c include/app.h)
scrivel_add_marks(TARGET app OUTPUT marks.csv)
scrivel_add_marks(TARGET app OUTPUT headers/marks.csv OPTIONS -c SOURCES include/app.h)
target_sources(app PRIVATE src/util.c -dash.c queue.ADB)
if(WITH_EXTRA)
  target_sources(app PRIVATE extra.c)
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/late.c)
  target_sources(app PRIVATE late.c)
endif()
add_subdirectory(lib)
scrivel_add_marks(TARGET lib OUTPUT lib.csv)
scrivel_add_marks(TARGET app OUTPUT made.csv SOURCES ${CMAKE_CURRENT_BINARY_DIR}/made.c)
add_custom_command(OUTPUT made.c COMMAND ${CMAKE_COMMAND} -E echo "/**Mark here made */" > made.c VERBATIM)
option(TYPO "SOURCES names a file that does not exist" OFF)
if(TYPO)
  scrivel_add_marks(TARGET app OUTPUT typo.csv SOURCES main.c typo.h)
endif()
CMAKE
    mkdir -p "$src/lib"
    printf 'add_library(lib STATIC lib.c lib.h)\n' >"$src/lib/CMakeLists.txt"
    printf '/**Mark here lib */\nint lib;\n' >"$src/lib/lib.c"
    printf '/**Mark here lib_h */\nint lib(void);\n' >"$src/lib/lib.h"
    printf '#include "include/app.h"\n/**Mark subprogram below main */\nint main(void) { return util(); }\n/**Mark below nothing */\n' >"$src/main.c"
    printf '/**Mark here util_h */\nint util(void);\n' >"$src/include/app.h"
    printf '/**Mark here util */\nint util(void) { return 0; }\n' >"$src/src/util.c"
    printf '/**Mark here dash */\nint dash;\n' >"$src/-dash.c"
    printf '/**Mark here extra */\nint extra;\n' >"$src/extra.c"
    printf -- '---Mark here queue\nprocedure Queue is begin null; end;\n' >"$src/queue.ADB"
    printf '#!/bin/sh\necho "half,main.c,1,any,here"\necho "broken scrivel: cannot go on" >&2\nexit 1\n' >"$src/broken"
    chmod +x "$src/broken"
}

# step WHAT WANT_STATUS: builds; the build must end with the status, and the marks file must hold WANT.
check_marks() {
    local what=$1 file=$2 want=$3 got
    got=$(cat "$file" 2>/dev/null)
    [ "$got" = "$want" ] || { echo "$generator, $what: $file holds"; echo "$got"; echo "want"; echo "$want"; fail=1; }
}
build_step() {
    local what=$1 want_status=$2
    cmake --build "$bin" >"$work/build.log" 2>&1
    local status=$?
    if { [ "$want_status" = 0 ] && [ $status -ne 0 ]; } || { [ "$want_status" != 0 ] && [ $status -eq 0 ]; }; then
        echo "$generator, $what: the build ended with status $status"; cat "$work/build.log"; fail=1
    fi
}

generators=("Unix Makefiles")
command -v ninja >/dev/null && generators+=(Ninja) || echo "note: ninja is not installed; Unix Makefiles only"
for generator in "${generators[@]}"; do
    src="$work/consumer-${generator// /-}" bin="$work/build-${generator// /-}"
    write_consumer "$src"
    cmake -S "$src" -B "$bin" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
        { echo "$generator: the consumer does not configure:"; cat "$work/configure.log"; fail=1; continue; }

    first='main,main.c,3,subprogram,below
nothing,main.c,5,any,below
util,src/util.c,1,any,here
dash,./-dash.c,1,any,here
queue,queue.ADB,1,any,here
extra,extra.c,1,any,here'
    build_step "first build" 0
    check_marks "first build" "$bin/marks.csv" "$first"
    check_marks "first build" "$bin/headers/marks.csv" "util_h,include/app.h,1,any,here"
    check_marks "first build" "$bin/lib.csv" "lib,lib.c,1,any,here"
    check_marks "first build" "$bin/made.csv" "made,../${bin##*/}/made.c,1,any,here"
    grep -q '^main.c:4:No markable line for 1 pending "below" marks.$' "$work/build.log" ||
        { echo "$generator: scrivel's diagnostic is not in the build log:"; cat "$work/build.log"; fail=1; }

    before=$(stat -c %Y.%y "$bin/marks.csv")
    sleep 1
    build_step "nothing changed" 0
    [ "$(stat -c %Y.%y "$bin/marks.csv")" = "$before" ] || { echo "$generator: marks.csv made again with nothing changed"; fail=1; }

    sleep 1
    printf '/**Mark here util_again */\nint util(void) { return 0; }\n' >"$src/src/util.c"
    build_step "an edited source" 0
    check_marks "an edited source" "$bin/marks.csv" "${first/util,src/util_again,src}"

    # A header among the target's sources is not read by suffix: editing it leaves marks.csv alone. The
    # Ada file, with its suffix in capitals, and the library's source in its own folder are read.
    before=$(stat -c %Y.%y "$bin/marks.csv")
    sleep 1
    printf '/**Mark here util_h_again */\nint util(void);\n' >"$src/include/app.h"
    build_step "an edited header" 0
    [ "$(stat -c %Y.%y "$bin/marks.csv")" = "$before" ] || { echo "$generator: marks.csv made again for a header"; fail=1; }
    check_marks "an edited header" "$bin/headers/marks.csv" "util_h_again,include/app.h,1,any,here"
    printf -- '---Mark here queue_again\nprocedure Queue is begin null; end;\n' >"$src/queue.ADB"
    printf '/**Mark here lib_again */\nint lib;\n' >"$src/lib/lib.c"
    build_step "an edited Ada file and library source" 0
    first=${first/queue,/queue_again,} first=${first/util,src/util_again,src}
    check_marks "an edited Ada file" "$bin/marks.csv" "$first"
    check_marks "an edited library source" "$bin/lib.csv" "lib_again,lib.c,1,any,here"

    printf '/**Mark here late */\nint late;\n' >"$src/late.c" && touch -d 2001-01-01 "$src/late.c"
    cmake "$bin" -DWITH_EXTRA=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail=1; }
    rm "$src/extra.c"
    build_step "a source added with an old time stamp and one removed" 0
    check_marks "a source added with an old time stamp and one removed" "$bin/marks.csv" \
        "$(printf '%s\n' "$first" | grep -v '^extra,'; echo 'late,late.c,1,any,here')"

    # Make keeps the names of removed files in what it learnt of the dependencies: the build after the
    # removal must find nothing to do all the same.
    before=$(stat -c %Y.%y "$bin/marks.csv")
    sleep 1
    build_step "the build after a removal" 0
    [ "$(stat -c %Y.%y "$bin/marks.csv")" = "$before" ] && ! grep -q "Marks of app" "$work/build.log" ||
        { echo "$generator: marks.csv made again on the build after a removal:"; cat "$work/build.log"; fail=1; }

    # A name in SOURCES that names no file is an error when the build is generated, as for add_executable.
    if cmake "$bin" -DTYPO=ON >"$work/configure.log" 2>&1 ||
        ! grep -q "scrivel_add_marks: cannot find the file typo.h of SOURCES for app" "$work/configure.log"; then
        echo "$generator: a name in SOURCES that names no file:"; cat "$work/configure.log"; fail=1
    fi
    cmake "$bin" -DTYPO=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail=1; }

    cp "$bin/marks.csv" "$work/marks.kept"
    cmake "$bin" -DBREAK=ON >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail=1; }
    build_step "a failing scrivel" 1
    grep -q "broken scrivel: cannot go on" "$work/build.log" || { echo "$generator: the failing run's message is not in the build log"; fail=1; }
    cmp -s "$bin/marks.csv" "$work/marks.kept" || { echo "$generator: a failing run replaced marks.csv"; fail=1; }
done

# The cross build: the toolchain file searches the target's root alone for libraries, headers and
# packages, and the build machine for programs.
cross=$work/cross
mkdir -p "$cross/src" "$cross/sysroot"
cat >"$cross/toolchain.cmake" <<CMAKE
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER $(command -v cc || command -v gcc))
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH $cross/sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE
cat >"$cross/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(firmware C)
if(HOST_PACKAGE)
  find_package(scrivel 0.1 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
else()
  find_package(scrivel 0.1 REQUIRED)
endif()
add_library(firmware STATIC main.c)
scrivel_add_marks(TARGET firmware OUTPUT marks.csv)
CMAKE
printf '/**Mark here boot */\nint boot;\n' >"$cross/src/main.c"
# cross_build WHAT ARGUMENTS...: configures with the toolchain file and the arguments, and builds.
cross_build() {
    local what=$1; shift
    rm -rf "$cross/build"
    cmake -S "$cross/src" -B "$cross/build" --toolchain "$cross/toolchain.cmake" "$@" >"$work/cross.log" 2>&1 &&
        cmake --build "$cross/build" >>"$work/cross.log" 2>&1
}
if cross_build "the plain search" -DCMAKE_PREFIX_PATH="$work/prefix" ||
    ! grep -q 'provided by "scrivel"' "$work/cross.log"; then
    echo "cross build: the plain find_package(scrivel) did not fail for want of the package:"; cat "$work/cross.log"
    fail=1
fi
for how in "-DHOST_PACKAGE=ON -DCMAKE_PREFIX_PATH=$work/prefix" "-Dscrivel_DIR=$work/prefix/lib/cmake/scrivel"; do
    # shellcheck disable=SC2086 # two arguments in one word on purpose
    cross_build "$how" $how || { echo "cross build with $how:"; cat "$work/cross.log"; fail=1; continue; }
    [ "$(cat "$cross/build/marks.csv")" = "boot,main.c,1,any,here" ] ||
        { echo "cross build with $how: marks.csv holds"; cat "$cross/build/marks.csv"; fail=1; }
done
exit $fail

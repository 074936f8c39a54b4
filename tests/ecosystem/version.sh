#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every command tells the project's version, the one written in project(): "NAME X.Y.Z", NAME being the
# command's file name. Each argument after the version is HOW:COMMAND, HOW saying how the command tells
# it: "strings" for a binary that holds the line among its strings (scrivel, which has no --version since
# every argument beginning with "-" is one of its options), "--version" for a command that prints it.
# Usage: version.sh VERSION HOW:COMMAND...
set -uo pipefail
version=$1; shift
fail=0
for entry in "$@"; do
    how=${entry%%:*} command=${entry#*:}
    name=${command##*/} want="${command##*/} $version"
    case $how in
        strings)
            command -v strings >/dev/null || { echo "SKIP: strings (binutils) is not installed"; exit 77; }
            # A build with debug information holds the line there too.
            got=$(strings "$command" | grep -E "^$name [0-9]+(\.[0-9]+)*\$" | sort -u) ;;
        --version)
            got=$("$command" --version) || { echo "$command --version: status $?"; fail=1; } ;;
        *)
            echo "version.sh: no way \"$how\" for $command"; exit 2 ;;
    esac
    [ "$got" = "$want" ] || { echo "$name tells its version as [$got], the project's is [$want] ($how)"; fail=1; }
done
exit $fail

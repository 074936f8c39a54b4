#!/bin/sh
# A shell script read with the comment syntax given on the command line: -com=# -pre=#Mark
set -e

#Mark subprogram below build
build() {
    make all
}

#Mark loop below targets
for target in "$@"; do
    build "$target"
#Mark call above built built_again
done

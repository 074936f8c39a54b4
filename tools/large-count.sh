#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Shows that line numbers past 2^31 stay exact: builds a C file of 2^31 code lines "x" followed by six mark
# and code lines (4 GiB and a few bytes, in a scratch folder that is removed at the end), runs scrivel on it
# and compares both streams with what they must be. Not part of CI: it needs the disk space and a minute.
#
# Usage: tools/large-count.sh [SCRIVEL [FOLDER]]   (defaults: build/scrivel, $TMPDIR or /tmp)
# BLOCKS=8192 tools/large-count.sh doubles the file to 2^32 code lines (8 GiB).
set -euo pipefail
cd "$(dirname "$0")/.."
scrivel=$(realpath "${1:-build/scrivel}")
folder=${2:-${TMPDIR:-/tmp}}
blocks=${BLOCKS:-4096}               # blocks of 1 MiB, each 2^19 lines "x"
code_lines=$((blocks << 19))
size=$((blocks << 20))

free_kb=$(df -Pk "$folder" | awk 'NR == 2 {print $4}')
if ((free_kb * 1024 < size + (1 << 30))); then
  echo "large-count: $folder has $((free_kb >> 10)) MiB free; $((size >> 20)) MiB and 1 GiB to spare are needed" >&2
  exit 1
fi
work=$(mktemp -d "$folder/scrivel-large-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

start=$(date +%s.%N)
head -c $((1 << 20)) < <(yes x) >block  # yes ends on SIGPIPE, outside pipefail
for ((i = 0; i < blocks; i++)); do cat block; done >big.c
rm block
printf '%s\n' '/**Mark below after */' 'y;' '/**Mark above up */' '/**Mark here h */' \
  '/**Mark loop loop twice */' '/**Mark below last */' >>big.c
made=$(date +%s.%N)

n=$code_lines
cat >expected.out <<END
after,big.c,$((n + 2)),any,below
up,big.c,$((n + 2)),any,above
h,big.c,$((n + 4)),any,here
twice,big.c,$((n + 5)),loop,any
last,big.c,$((n + 7)),any,below
END
cat >expected.err <<END
big.c:$((n + 5)):"loop" overrides earlier part keyword.
big.c:$((n + 6)):No markable line for 1 pending "below" marks.
END

status=0
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f '%e s elapsed, %U s user, %S s system, %M KB peak memory' -o time.txt \
    "$scrivel" big.c >out 2>err || status=$?
else
  "$scrivel" big.c >out 2>err || status=$?
fi
done_at=$(date +%s.%N)

echo "file: $(stat -c %s big.c) bytes, $((n + 6)) lines (2^31 = $((1 << 31))); made in $(awk "BEGIN {printf \"%.1f\", $made - $start}") s"
echo "scrivel: exit status $status, $(cat time.txt 2>/dev/null || echo "$(awk "BEGIN {printf \"%.1f\", $done_at - $made}") s")"
echo "--- standard output"; cat out
echo "--- standard error"; cat err
if [ "$status" -eq 0 ] && cmp -s out expected.out && cmp -s err expected.err; then
  echo "large-count: every line number is exact"
else
  echo "large-count: output differs from the expected" >&2
  diff expected.out out >&2 || true
  diff expected.err err >&2 || true
  exit 1
fi

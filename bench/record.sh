#!/usr/bin/env bash
# Records the figures of docs/performance.md in docs/performance-run.txt:
#
#   bench/record.sh BUILD_DIR OLD [--repeat N]
#
# BUILD_DIR is a Release build of this tree configured with -DKORVA_BENCHMARKS=ON (its
# kernels bench/bench_td and bench/bench_rv and its programs bin/ are measured). OLD is
# the build to compare with: a bin folder, or a git revision of this repository, which is
# then built from `git archive` in a temporary folder (Release, no tests, -j4).
set -euo pipefail
usage="usage: bench/record.sh BUILD_DIR OLD_BIN_DIR|OLD_REVISION [--repeat N]"
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "$1" && pwd)
old=$2
shift 2
for k in bench_td bench_rv; do
  [ -x "$build/bench/$k" ] || { echo "bench/record.sh: $build/bench/$k missing (configure with -DKORVA_BENCHMARKS=ON and build it)" >&2; exit 2; }
done

tmp=""
trap '[ -n "$tmp" ] && rm -rf "$tmp"' EXIT
if [ -d "$old" ]; then
  old_bin=$(cd "$old" && pwd)
  old_text="$old_bin"
else
  rev=$(git -C "$root" rev-parse --short --verify "$old^{commit}") ||
    { echo "bench/record.sh: $old is neither a folder nor a revision" >&2; exit 2; }
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/korva-old-XXXXXX")
  git -C "$root" archive "$rev" | tar -x -C "$tmp"
  echo "bench/record.sh: building revision $rev in $tmp" >&2
  cmake -S "$tmp" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF >/dev/null
  cmake --build "$tmp/build" -j4 >/dev/null
  old_bin="$tmp/build/bin"
  old_text="revision $rev of this repository, Release build"
fi

out="$root/docs/performance-run.txt"
# Changes to the tree other than the file this run rewrites.
dirty=""
git -C "$root" diff --quiet HEAD -- . ':(exclude)docs/performance-run.txt' 2>/dev/null ||
  dirty=" (with uncommitted changes)"
{
  echo "# bench/record.sh $(basename "$build") ... on $(date '+%Y-%m-%d %H:%M'); old = $old_text"
  echo "# tree: $(git -C "$root" rev-parse --short HEAD)$dirty"
  echo
  echo "## Machine (lscpu)"
  lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Core\(s\) per socket|L2 cache|L3 cache):' | sed 's/  */ /g'
  echo "Wider instruction sets: $(grep -o -w -E 'avx2|fma|avx512f|avx512dq|avx512bw|avx512vl' /proc/cpuinfo | sort -u | tr '\n' ' ')"
  echo
  echo "## Kernels (Google Benchmark, one thread)"
  "$build/bench/bench_td" 2>&1 | grep -E '^(BM_|Benchmark|-)'
  "$build/bench/bench_rv" 2>&1 | grep -E '^BM_'
  echo
  echo "## Programs (bench/run.sh)"
  "$here/run.sh" "$build/bin" "$old_bin" "$@" || echo "(bench/run.sh ended with status $?)"
} > "$out"
echo "bench/record.sh: wrote $out" >&2

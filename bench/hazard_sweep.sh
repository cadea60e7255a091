#!/usr/bin/env bash
# The weighted 27-branch sweep from a base model to an OpenQuake logic tree, timed:
#
#   bench/hazard_sweep.sh BIN_DIR [--shards N] [--keep DIR]
#
# A peakgrid of 30 magnitudes x 40 distances x (pgv, pga and 25 periods) of
# examples/wna-generic-rock.params, swept over 3 stress drops x 3 kappas x 3 Q models with
# weights (examples/weighted-logic-tree.sweep's lines), N shards per branch (5 by default),
# run by cluster/parallel/sweep --oq-table on all the cores of this machine (GNU parallel,
# one thread per shard). Reports the wall time of the whole command, the time per branch
# (wall time / 27, and one branch's compute time in shard-CPU seconds), and the merge's
# share: the 27 merges with their tables and the tree, timed again on their own after the
# sweep as the runner does them (side by side on this machine, after all shards, then the
# tree). Other work on the
# machine slows every figure: say what else was running.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/hazard_sweep.sh BIN_DIR [--shards N] [--keep DIR]" >&2; exit 2; }
bin=$(cd "$1" && pwd)
shift
src=$(cd "$(dirname "$0")/.." && pwd)
shards=5 keep=""
while [ $# -gt 0 ]; do
    case $1 in
        --shards) shards=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        *) echo "bench/hazard_sweep.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
command -v parallel >/dev/null || { echo "bench/hazard_sweep.sh: GNU parallel is needed" >&2; exit 2; }
if [ -n "$keep" ]; then
    mkdir -p "$keep" && work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d /tmp/korva-hazard-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
cd "$work"
cp "$src/examples/wna-generic-rock.params" "$src/examples/sigma-by-magnitude.txt" .
periods="-1 0 0.01 0.02 0.03 0.04 0.05 0.07 0.1 0.15 0.2 0.25 0.3 0.4 0.5 0.6 0.75 1 1.5 2 2.5 3 4 5 6 7.5 9"
{
    echo "Hazard benchmark: 30 magnitudes, 40 distances, pgv, pga and 25 periods, psa in g"
    printf '%s\n' hazard.sum '!' '!' '!Name of parameter file:' wna-generic-rock.params \
        '!Stem of the table-file names:' hz '!V1, V2:' ' 0.0 0.0' '!maglow, dmag, nmag:' \
        ' 4.0 0.15 30' '!rlow, rhigh, ndist:' ' 1.0 300.0 40' '!g units:' ' 1' \
        '!i_type_rs:' ' 2' '!damp, nper:' ' 0.05 27' '!periods:'
    for p in $periods; do echo " $p"; done
} >hazard.ctl
{
    printf '%s\n' "program peakgrid" "control hazard.ctl" "shards $shards" "base wna-generic-rock.params"
    grep -E '^(vary|pair) ' "$src/examples/weighted-logic-tree.sweep"
} >hazard.sweep

now() { date +%s.%N; }
cores=$(nproc)
echo "hazard sweep: 27 branches x $shards shards, 30 x 40 cells x 27 tables each, on $cores cores"
t0=$(now)
KORVA_BIN=$bin "$src/cluster/parallel/sweep" --oq-table --sigma sigma-by-magnitude.txt \
    --trt "Stable Shallow Crust" hazard.sweep >sweep.log 2>&1 || { tail -n 5 sweep.log; exit 1; }
t1=$(now)
mapfile -t branches < <(grep -v '^#' logic-tree-branches.txt | cut -d' ' -f1)
[ ${#branches[@]} = 27 ] && [ "$(ls */*.hdf5 | wc -l)" = 27 ] && [ -f gmpe_logic_tree.xml ] ||
    { echo "bench/hazard_sweep.sh: the sweep did not give 27 tables and the tree" >&2; exit 1; }
# the merges again, on their own, as the runner does them: side by side, then the tree
dirs=()
for k in $(seq 1 "$shards"); do dirs+=("shard-$k-of-$shards"); done
m0=$(now)
parallel --will-cite --halt never --keep-order \
    "cd {} && KORVA_THREADS=1 $(printf '%q ' "$bin/korva-merge" --sigma "$work/sigma-by-magnitude.txt") --oq-table {}.hdf5 ${dirs[*]} >/dev/null" \
    ::: "${branches[@]}"
"$bin/korva-merge" --logic-tree logic-tree-branches.txt --trt "Stable Shallow Crust" >/dev/null
m1=$(now)
# one branch's compute: the CPU seconds of its shards, from a run of its shards one by one
b=${branches[13]}
mkdir -p one && cp "$b/hazard.ctl" "$b/wna-generic-rock.params" one/
cpu=$( { cd one && TIMEFORMAT=%U+%S; time (for k in $(seq 1 "$shards"); do
    KORVA_THREADS=1 "$bin/peakgrid" hazard.ctl --shard "$k/$shards" --quiet >/dev/null; done); } 2>&1 )
awk -v t0="$t0" -v t1="$t1" -v m0="$m0" -v m1="$m1" -v cpu="$cpu" 'BEGIN {
    split(cpu, c, "+"); one = c[1] + c[2]
    total = t1 - t0; merge = m1 - m0
    printf "whole command (27 branches, their tables and the tree): %.2f s wall\n", total
    printf "per branch: %.3f s wall (whole / 27); one branch computes in %.2f s of shard CPU\n", total / 27, one
    printf "merges (27 side by side, with their tables) and the tree, on their own: %.2f s = %.1f %% of the whole command\n", merge, 100 * merge / total
    printf "all cores busy: %.2f s of shard CPU for 27 branches would take %.2f s on the cores alone\n", 27 * one, 27 * one / '"$cores"'
}'

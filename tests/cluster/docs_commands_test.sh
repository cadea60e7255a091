#!/usr/bin/env bash
# docs_commands_test.sh WHAT SOURCE-DIR BIN-DIR
#
# Runs, as typed, the command blocks of docs/cluster.md and docs/hazard.md marked
# "<!-- checked: WHAT -->"
# (parallel, or slurm inside with_slurm_cluster.sh), each in a fresh copy of the examples
# folder (the first, which makes its copy itself, in an empty folder), with the programs
# on the PATH. Every block must end with status 0; a block that merges peakgrid-table.ctl
# must leave the whole run's files (clock fields masked), in merged/ or in the folder; a
# sweep must leave every branch's tables, and one with --oq-table 27 OpenQuake tables and
# the logic tree. Slurm blocks are waited for until the queue is empty. The runners are the
# build tree's (share/korva/cluster/ beside bin/). Exit status 0, 1 on a failure, 77 when
# the runner is missing (skipped).
set -uo pipefail
what=$1
src=$(cd "$2" && pwd)
bin=$(cd "$3" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
need_runner "$what"
export PATH="$bin:$PATH" KORVA_CLUSTER="$bin/../share/korva/cluster" KORVA_DOC="$src"
unset KORVA_BIN
work_folder korva-docs-test

# the whole run of the example, the reference
mkdir -p "$work/whole" && cp "$src"/examples/* "$work/whole/"
(cd "$work/whole" && peakgrid peakgrid-table.ctl --quiet >/dev/null) || fail "the whole run of the example"
tables="peakgrid-table.sum gr___pgv.tbl gr___pga.tbl gr__0p10.tbl gr__1p00.tbl gr__3p00.tbl"

# the blocks, one file each
awk -v mark="<!-- checked: $what -->" -v dir="$work" '
    $0 == mark { want = 1; next }
    want && /^```/ { if (inside) { inside = 0; want = 0; close(f) } else { inside = 1; n++; f = dir "/block" n ".sh" } next }
    inside { print > f }
' "$src/docs/cluster.md" "$src/docs/hazard.md"
nblocks=$(ls "$work"/block*.sh 2>/dev/null | wc -l)
[ "$nblocks" -gt 0 ] || fail "no block of docs/cluster.md or docs/hazard.md is marked checked: $what"

for b in $(seq 1 "$nblocks"); do
    block="$work/block$b.sh"
    run="$work/run$b"
    mkdir -p "$run"
    if grep -q 'cp -r "$KORVA_DOC/examples"' "$block"; then
        cd "$run"
    else
        cp "$src"/examples/* "$run/" && cd "$run"
    fi
    if ! bash -e "$block" >"$work/out$b.txt" 2>&1; then
        fail "block $b of docs/cluster.md and docs/hazard.md ($(head -n 1 "$block")): $(tail -n 3 "$work/out$b.txt")"
        continue
    fi
    if [ "$what" = slurm ]; then
        for _ in $(seq 2000); do
            [ -z "$(squeue -h 2>/dev/null)" ] && break
            sleep 0.1
        done
    fi
    if grep -q -- --oq-table "$block"; then
        [ "$(find "$run" -name '*.hdf5' -not -path '*/shard-*' | wc -l)" = 27 ] ||
            fail "block $b ($(head -n 1 "$block")): not 27 OpenQuake tables"
        [ "$(grep -c '<logicTreeBranch ' "$run/gmpe_logic_tree.xml" 2>/dev/null)" = 27 ] ||
            fail "block $b ($(head -n 1 "$block")): no gmpe_logic_tree.xml of 27 branches"
        continue
    fi
    # where the block left the run's files
    result=$(find "$run" -name gr___pga.tbl -not -path '*/shard-*' -printf '%h\n' | sort)
    [ -n "$result" ] || fail "block $b ($(head -n 1 "$block")) left no merged tables"
    if grep -q sweep "$block"; then
        [ "$(echo "$result" | wc -l)" = 6 ] || fail "block $b: $(echo "$result" | wc -l) branches merged, not 6"
        continue
    fi
    for f in $tables; do
        cmp -s <(masked "$work/whole/$f") <(masked "$result/$f") ||
            fail "block $b ($(head -n 1 "$block")): $f is not the whole run's"
    done
done
[ "$failures" = 0 ] || exit 1
echo "the $nblocks \"$what\" blocks of docs/cluster.md run as typed"

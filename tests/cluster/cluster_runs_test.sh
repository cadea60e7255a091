#!/usr/bin/env bash
# cluster_runs_test.sh WHAT SOURCE-DIR BIN-DIR
#
# The batch programs run whole, and split into shards and merged, on the fixtures of
# tests/cluster/fixtures; the merged files must be the whole run's, byte for byte, the
# clock fields (dates, times of day, elapsed seconds) masked:
#   parallel  3 shards with GNU parallel (cluster/parallel/*.sh), and a 3 x 2 sweep of
#             peakgrid over stress and kappa, each branch against its own whole run
#   slurm     a 4-task Slurm job array and its afterok merge job (cluster/slurm/*.sh), and
#             the same sweep as Slurm jobs; run inside with_slurm_cluster.sh
#   faults    a failing branch, a missing, duplicated or foreign shard, merging twice
# Exit status 0 when every check holds, 1 otherwise, 77 when a tool is missing (skipped).
set -uo pipefail

what=$1
src=$(cd "$2" && pwd)
export KORVA_BIN=$(cd "$3" && pwd)
fixtures=$src/tests/cluster/fixtures
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
work_folder korva-cluster-test

# The outputs of a run folder: its files but the inputs, shard folders and runner logs.
outputs() {
    (cd "$1" && find . -maxdepth 1 -type f ! -name '*.ctl' ! -name '*.params' \
        ! -name 'korva-merge-*.log' -printf '%f\n' | LC_ALL=C sort)
}

# same_run WHOLE SPLIT WHAT: the same output files, equal with their clocks masked.
same_run() {
    local f
    if [ "$(outputs "$1")" != "$(outputs "$2")" ]; then
        fail "$3: the merged folder holds [$(outputs "$2" | tr '\n' ' ')], the whole run" \
            "[$(outputs "$1" | tr '\n' ' ')]"
        return
    fi
    [ -n "$(outputs "$1")" ] || fail "$3: the whole run wrote nothing"
    for f in $(outputs "$1"); do
        if ! cmp -s <(masked "$1/$f") <(masked "$2/$f"); then
            fail "$3: $f differs from the whole run's:"
            diff <(masked "$1/$f") <(masked "$2/$f") | head -n 6 >&2
        fi
    done
}

# A fresh run folder holding the fixtures.
run_folder() {
    mkdir -p "$work/$1"
    cp "$fixtures"/* "$work/$1/"
    echo "$work/$1"
}

runs=("peakgrid grid.ctl" "peakscan scan.ctl" "gridsynt synt.ctl" "accwrite acc.ctl")

# The whole runs, the reference of every check.
whole_runs() {
    local r prog ctl
    for r in "${runs[@]}"; do
        read -r prog ctl <<<"$r"
        local d
        d=$(run_folder "whole-$prog")
        (cd "$d" && "$KORVA_BIN/$prog" "$ctl" --quiet >/dev/null) || fail "whole $prog run"
    done
}

sweep_file() {
    printf '%s\n' "program peakgrid" "control grid.ctl" "shards 3" "base wna.params" \
        "vary stressc 50 100 200" "vary akappa 0.02 0.04" >"$1/stress-kappa.sweep"
}

# Every branch of the sweep folder $1 against a whole run of its own folder's inputs.
check_sweep() {
    local branches b n=0
    branches=$(cd "$1" && ls -d stressc*-akappa* 2>/dev/null)
    for b in $branches; do
        n=$((n + 1))
        mkdir -p "$work/whole-$2-$b"
        cp "$1/$b/grid.ctl" "$1/$b/wna.params" "$work/whole-$2-$b/"
        (cd "$work/whole-$2-$b" && "$KORVA_BIN/peakgrid" grid.ctl --quiet >/dev/null) ||
            fail "whole run of branch $b"
        same_run "$work/whole-$2-$b" "$1/$b" "$2 sweep, branch $b"
    done
    [ "$n" = 6 ] || fail "$2 sweep: $n branch folders, not 6"
    # the branches differ from each other: the changes reached the parameter files
    cmp -s "$1/stressc50-akappa0.02/gr___pga.tbl" "$1/stressc200-akappa0.04/gr___pga.tbl" &&
        fail "$2 sweep: branches stressc50-akappa0.02 and stressc200-akappa0.04 agree"
    grep -q '^ 200 0.0 4.0 7.0$' "$1/stressc200-akappa0.04/wna.params" ||
        fail "$2 sweep: stressc 200 is not in branch stressc200-akappa0.04's parameter file"
}

case $what in
parallel)
    need_runner parallel
    whole_runs
    for r in "${runs[@]}"; do
        read -r prog ctl <<<"$r"
        d=$(run_folder "parallel-$prog")
        (cd "$d" && "$src/cluster/parallel/$prog.sh" "$ctl" 3 >/dev/null) ||
            fail "cluster/parallel/$prog.sh $ctl 3"
        same_run "$work/whole-$prog" "$d" "$prog over 3 shards with GNU parallel"
    done
    mkdir -p "$work/parallel-sweep"
    cp "$fixtures"/grid.ctl "$fixtures"/wna.params "$work/parallel-sweep/"
    sweep_file "$work/parallel-sweep"
    (cd "$work/parallel-sweep" && "$src/cluster/parallel/sweep" stress-kappa.sweep >/dev/null) ||
        fail "cluster/parallel/sweep stress-kappa.sweep"
    check_sweep "$work/parallel-sweep" parallel
    ;;
slurm)
    need_runner slurm
    whole_runs
    merges=()
    for r in "${runs[@]}"; do
        read -r prog ctl <<<"$r"
        d=$(run_folder "slurm-$prog")
        ids=$(cd "$d" && "$src/cluster/slurm/$prog.sh" "$ctl" 4 | tail -n 1) ||
            fail "cluster/slurm/$prog.sh $ctl 4"
        merges+=("${ids##* }")
    done
    mkdir -p "$work/slurm-sweep"
    cp "$fixtures"/grid.ctl "$fixtures"/wna.params "$work/slurm-sweep/"
    sweep_file "$work/slurm-sweep"
    while read -r branch array merge; do
        merges+=("$merge")
    done < <(cd "$work/slurm-sweep" && "$src/cluster/slurm/sweep" stress-kappa.sweep | grep -E '^[^ ]+ [0-9]+ [0-9]+$')
    # every merge job ends (the array before it), within two minutes
    for job in "${merges[@]}"; do
        state=""
        for _ in $(seq 1200); do
            state=$(scontrol show job "$job" -o 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2)
            case $state in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) break ;; esac
            sleep 0.1
        done
        [ "$state" = COMPLETED ] || fail "merge job $job ended as \"$state\""
    done
    for r in "${runs[@]}"; do
        read -r prog ctl <<<"$r"
        same_run "$work/whole-$prog" "$work/slurm-$prog" "$prog over a 4-task Slurm job array"
        for k in 1 2 3 4; do
            grep -q "^shard $k of 4$" "$work/slurm-$prog/shard-$k-of-4/manifest" 2>/dev/null ||
                fail "$prog: array task $k did not write shard-$k-of-4/manifest as shard $k of 4"
        done
    done
    check_sweep "$work/slurm-sweep" slurm
    ;;
faults)
    d=$(run_folder "faults")
    cd "$d"
    for k in 1 2 3; do "$KORVA_BIN/peakgrid" grid.ctl --shard "$k/3" --quiet >/dev/null || fail "shard $k"; done
    mkdir -p whole && cp grid.ctl wna.params whole/ && (cd whole && "$KORVA_BIN/peakgrid" grid.ctl --quiet >/dev/null)

    # refused_merge WHAT EXPECTED-TEXT FOLDER...: status non-zero, the text on standard
    # error, nothing written
    refused_merge() {
        local label=$1 text=$2
        shift 2
        rm -rf refused
        if "$KORVA_BIN/korva-merge" -o refused "$@" >/dev/null 2>err.txt; then
            fail "$label: the merge ended with status 0"
        fi
        grep -qF -- "$text" err.txt || fail "$label: \"$text\" not in the diagnostic \"$(cat err.txt)\""
        [ -z "$(ls refused 2>/dev/null)" ] || fail "$label: the refused merge wrote $(ls refused)"
    }
    refused_merge "a shard left out" "shard 2 of 3 of the peakgrid run is missing" shard-1-of-3 shard-3-of-3
    refused_merge "a shard given twice" "shard-1-of-3: shard 1 of 3 is given twice" \
        shard-1-of-3 shard-2-of-3 shard-1-of-3 shard-3-of-3

    # a shard of the same control file and inputs split 4 ways
    "$KORVA_BIN/peakgrid" grid.ctl --shard 2/4 --quiet >/dev/null
    refused_merge "a shard of a 4-way split" "shard-2-of-4: a shard of another run than shard-1-of-3 (4 shards, not 3)" \
        shard-1-of-3 shard-2-of-4 shard-3-of-3
    # a shard of another model: the same names, another parameter file
    mkdir -p other && cp grid.ctl other/ && sed 's/^ 70.0 0.0 4.0 7.0$/ 140.0 0.0 4.0 7.0/' wna.params >other/wna.params
    (cd other && "$KORVA_BIN/peakgrid" grid.ctl --shard 2/3 --quiet >/dev/null)
    refused_merge "a shard of another run" "other/shard-2-of-3: a shard of another run" \
        shard-1-of-3 other/shard-2-of-3 shard-3-of-3
    # a part changed after the shard ran
    cp -r shard-3-of-3 tampered
    part=$(ls tampered/*.part | head -n 1)
    sed -i '1s/^\([0-9]*\) ........$/\1 3f800000/' "$part"
    refused_merge "a changed part" "the part file is missing or not the one the shard wrote" \
        shard-1-of-3 shard-2-of-3 tampered
    # an input changed after the shards ran
    cp wna.params wna.params.kept && echo >>wna.params
    refused_merge "a changed input" "wna.params: the input has changed since the shards ran" \
        shard-1-of-3 shard-2-of-3 shard-3-of-3
    mv wna.params.kept wna.params

    # a shard that failed before it wrote anything leaves the folder of its earlier run as
    # it was; a folder without a manifest (a shard that did not finish) is refused, the
    # others' parts stay intact
    cp -r shard-2-of-3 kept-2
    mv wna.params wna.params.kept && printf 'not a parameter file\n' >wna.params
    "$KORVA_BIN/peakgrid" grid.ctl --shard 2/3 --quiet >/dev/null 2>&1 && fail "shard 2 on a broken parameter file ended with status 0"
    mv wna.params.kept wna.params
    diff -r kept-2 shard-2-of-3 >/dev/null || fail "a failed shard changed the folder of its earlier run"
    rm shard-2-of-3/manifest
    refused_merge "a failed shard" "shard-2-of-3: no manifest (the shard did not finish" \
        shard-1-of-3 shard-2-of-3 shard-3-of-3
    [ -f shard-1-of-3/manifest ] && [ -f shard-3-of-3/manifest ] || fail "a failed shard took the others' manifests"
    rm -rf shard-2-of-3 && mv kept-2 shard-2-of-3

    # merging twice gives the same files
    "$KORVA_BIN/korva-merge" -o first shard-1-of-3 shard-2-of-3 shard-3-of-3 >/dev/null || fail "first merge"
    "$KORVA_BIN/korva-merge" -o second shard-3-of-3 shard-1-of-3 shard-2-of-3 >/dev/null || fail "second merge"
    same_run whole first "the first merge"
    same_run first second "the second merge, shards in another order"

    # command lines that are refused: a shard number outside 1..N, slurm/N outside an
    # array, korva-merge without folders or with an unknown option
    for bad in 4/3 0/3 3 slurm/3; do
        env -u SLURM_ARRAY_TASK_ID "$KORVA_BIN/peakgrid" grid.ctl --shard "$bad" --quiet >/dev/null 2>err.txt &&
            fail "--shard $bad ended with status 0"
        grep -qF -- "--shard $bad" err.txt || fail "--shard $bad: the diagnostic does not name it: $(cat err.txt)"
    done
    "$KORVA_BIN/korva-merge" >/dev/null 2>&1
    [ $? = 2 ] || fail "korva-merge without shard folders: status is not 2"
    "$KORVA_BIN/korva-merge" --frobnicate shard-1-of-3 >/dev/null 2>&1
    [ $? = 2 ] || fail "korva-merge with an unknown option: status is not 2"
    "$KORVA_BIN/korva-merge" --version | grep -q '^korva-merge (KORVA) ' || fail "korva-merge --version"

    # a sweep with a broken branch: its merge names its missing shard, the others merge
    mkdir -p sweep && cd sweep
    cp "$fixtures"/grid.ctl . && cp ../wna.params good.params && printf 'not a parameter file\n' >bad.params
    sed -i 's/^wna.params$/good.params/' grid.ctl
    printf '%s\n' "program peakgrid" "control grid.ctl" "shards 3" "branch good good.params" \
        "branch bad bad.params" >two.sweep
    "$src/cluster/parallel/sweep" two.sweep >out.txt 2>err.txt && fail "a sweep with a broken branch ended with status 0"
    grep -qF "shard-1-of-3: no manifest" err.txt || fail "the broken branch's missing shard is not named: $(cat err.txt)"
    grep -qF "branch bad was not merged" err.txt || fail "the broken branch is not named"
    [ -f good/gr___pga.tbl ] || fail "the good branch of a sweep with a broken one was not merged"
    ;;
*)
    echo "usage: cluster_runs_test.sh parallel|slurm|faults SOURCE-DIR BIN-DIR" >&2
    exit 2
    ;;
esac

[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "every check of \"$what\" holds"

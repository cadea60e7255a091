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
#   faults    a failing branch, a missing, duplicated or foreign shard, merging twice;
#             refused sweep files, branch titles, a runner that finds no program
#   The parallel and slurm cases also run a weighted 3 x 3 x 3 sweep with --oq-table: 27
#   tables, each the table of a plain run of its branch, and one gmpe_logic_tree.xml; the
#   slurm case runs it with both runners and compares their files.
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

# The weighted sweep: three stress drops, three kappas, and the Q of both segments of
# Q(f) varied together.
oq_sweep_file() {
    printf '%s\n' "program peakgrid" "control grid.ctl" "shards 2" "base wna.params" \
        "vary stressc 50 100 200 weights 0.3 0.4 0.3" \
        "vary akappa 0.02 0.03 0.04 weights 0.25 0.5 0.25" \
        "pair Qr1,qr2 150,150 180,180 220,220 weights 0.2 0.6 0.2" >"$1/oq.sweep"
    # sigma by magnitude and period
    printf '%s\n' "columns M T sigma" "4 -1 0.7" "4 0 0.75" "4 0.1 0.8" "4 3 0.7" \
        "7 -1 0.6" "7 0 0.65" "7 0.1 0.7" "7 3 0.6" >"$1/sigma.txt"
}
oq_options=(--oq-table --sigma sigma.txt --trt "Stable Shallow Crust")

# check_oq_sweep FOLDER WHAT: 27 tables, each a plain run's, and the tree over them with
# weights adding up to exactly 1, paths relative to the tree, also once the folder moved.
check_oq_sweep() {
    local d=$1 b n=0
    [ -f "$d/gmpe_logic_tree.xml" ] || { fail "$2: no gmpe_logic_tree.xml"; return; }
    while read -r b _; do
        [ "${b:0:1}" = "#" ] && continue
        n=$((n + 1))
        local plain="$work/plain-$2-$b"
        mkdir -p "$plain" && cp "$d/$b/grid.ctl" "$d/$b/wna.params" "$d/sigma.txt" "$plain/"
        (cd "$plain" && "$KORVA_BIN/peakgrid" grid.ctl --quiet --oq-table t.hdf5 --sigma sigma.txt >/dev/null) ||
            fail "$2: plain run of branch $b"
        cmp -s "$plain/t.hdf5" "$d/$b/$b.hdf5" || fail "$2: $b/$b.hdf5 is not the plain run's table"
        local f
        for f in grid.sum gr___pgv.tbl gr___pga.tbl gr__0p10.tbl gr__1p00.tbl gr__3p00.tbl; do
            cmp -s <(masked "$plain/$f") <(masked "$d/$b/$f") || fail "$2, branch $b: $f is not the plain run's"
        done
    done <"$d/logic-tree-branches.txt"
    [ "$n" = 27 ] || fail "$2: $n branches, not 27"
    mkdir -p "$work/moved-$2" && cp -r "$d" "$work/moved-$2/tree"
    python3 - "$work/moved-$2/tree/gmpe_logic_tree.xml" <<'PY' || fail "$2: the tree is not as NRML reads it"
import decimal, os, re, sys, xml.etree.ElementTree as ET
path = sys.argv[1]
ns = {"n": "http://openquake.org/xmlns/nrml/0.5"}
root = ET.parse(path).getroot()
assert root.tag == "{http://openquake.org/xmlns/nrml/0.5}nrml", root.tag
sets = root.findall("n:logicTree/n:logicTreeBranchSet", ns)
assert len(sets) == 1 and sets[0].get("uncertaintyType") == "gmpeModel"
assert sets[0].get("applyToTectonicRegionType") == "Stable Shallow Crust"
total, ids = decimal.Decimal(0), set()
for br in sets[0].findall("n:logicTreeBranch", ns):
    bid = br.get("branchID")
    assert re.fullmatch(r"[A-Za-z0-9_-]+", bid) and bid not in ids, bid
    ids.add(bid)
    model = br.find("n:uncertaintyModel", ns).text
    m = re.fullmatch(r'\[GMPETable\]\ngmpe_table = "([^"]+)"', model)
    assert m, model
    table = os.path.join(os.path.dirname(path), m.group(1))
    assert not os.path.isabs(m.group(1)) and os.path.isfile(table), table
    total += decimal.Decimal(br.find("n:uncertaintyWeight", ns).text)
assert len(ids) == 27 and total == 1, (len(ids), total)
# one branch worked by hand: 0.4 x 0.5 x 0.6
w = {b.get("branchID"): b.find("n:uncertaintyWeight", ns).text for b in sets[0]}
assert w["stressc100-akappa0p03-Qr1180-qr2180"] == "0.12", w
PY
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
    mkdir -p "$work/parallel-oq"
    cp "$fixtures"/grid.ctl "$fixtures"/wna.params "$work/parallel-oq/"
    oq_sweep_file "$work/parallel-oq"
    (cd "$work/parallel-oq" && "$src/cluster/parallel/sweep" "${oq_options[@]}" oq.sweep >/dev/null) ||
        fail "cluster/parallel/sweep --oq-table oq.sweep"
    check_oq_sweep "$work/parallel-oq" parallel-oq
    # a two-field weighted sweep: its tree as laid out by hand
    mkdir -p "$work/parallel-two" && cd "$work/parallel-two"
    cp "$fixtures"/grid.ctl "$fixtures"/wna.params .
    printf '%s\n' "program peakgrid" "control grid.ctl" "shards 2" "base wna.params" \
        "vary stressc 50 100 weights 0.4 0.6" "vary akappa 0.02 0.04 weights 0.25 0.75" >two.sweep
    "$src/cluster/parallel/sweep" --oq-table --sigma 0.6 --trt "Stable Shallow Crust" two.sweep >/dev/null ||
        fail "cluster/parallel/sweep --oq-table two.sweep"
    cmp -s gmpe_logic_tree.xml "$src/tests/oq_tree/fixtures/two-field-gmpe_logic_tree.xml" ||
        fail "the two-field sweep's tree is not tests/oq_tree/fixtures/two-field-gmpe_logic_tree.xml"
    cd "$work"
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
    # the weighted sweep with its tree on Slurm, and with GNU parallel: the same files
    for runner in slurm parallel; do
        mkdir -p "$work/$runner-oq"
        cp "$fixtures"/grid.ctl "$fixtures"/wna.params "$work/$runner-oq/"
        oq_sweep_file "$work/$runner-oq"
    done
    tree_job=$(cd "$work/slurm-oq" && "$src/cluster/slurm/sweep" "${oq_options[@]}" oq.sweep | tail -n 1)
    [[ $tree_job =~ ^gmpe_logic_tree.xml\ [0-9]+$ ]] || fail "slurm/sweep --oq-table: last line \"$tree_job\""
    (cd "$work/parallel-oq" && "$src/cluster/parallel/sweep" "${oq_options[@]}" oq.sweep >/dev/null) ||
        fail "cluster/parallel/sweep --oq-table oq.sweep"
    for _ in $(seq 1800); do
        [ -z "$(squeue -h 2>/dev/null)" ] && break
        sleep 0.1
    done
    check_oq_sweep "$work/slurm-oq" slurm-oq
    # a broken branch on Slurm: its merge job is cancelled, the tree job still runs and
    # names it, the good branch keeps its table
    mkdir -p "$work/slurm-broken" && cd "$work/slurm-broken"
    cp "$fixtures"/grid.ctl . && cp "$fixtures"/wna.params good.params && printf 'not a parameter file\n' >bad.params
    sed -i 's/^wna.params$/good.params/' grid.ctl
    printf '%s\n' "program peakgrid" "control grid.ctl" "shards 1" "branch good good.params weight 0.4" \
        "branch bad bad.params weight 0.6" >two.sweep
    "$src/cluster/slurm/sweep" --oq-table --sigma 0.6 --trt "Active Shallow Crust" two.sweep >/dev/null ||
        fail "slurm/sweep --oq-table with a broken branch: not submitted"
    for _ in $(seq 1200); do
        [ -z "$(squeue -h 2>/dev/null)" ] && break
        sleep 0.1
    done
    [ -f good/good.hdf5 ] || fail "slurm: the good branch of a sweep with a broken one has no table"
    [ ! -e gmpe_logic_tree.xml ] || fail "slurm: a tree was written with a branch not merged"
    grep -qF "branches have no table (not merged): bad" korva-logic-tree.log 2>/dev/null ||
        fail "slurm: the tree job does not name the broken branch: $(cat korva-logic-tree.log 2>&1)"
    cd "$work"
    for f in gmpe_logic_tree.xml logic-tree-branches.txt $(cd "$work/parallel-oq" && ls */*.hdf5); do
        cmp -s "$work/parallel-oq/$f" "$work/slurm-oq/$f" || fail "slurm and parallel sweeps: $f differs"
    done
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
    # a shard that fails before it writes a part leaves no folder of its own behind
    mv wna.params wna.params.kept && printf 'not a parameter file\n' >wna.params
    "$KORVA_BIN/peakgrid" grid.ctl --shard 2/5 --quiet >/dev/null 2>&1 && fail "shard 2 of 5 on a broken parameter file ended with status 0"
    mv wna.params.kept wna.params
    [ -e shard-2-of-5 ] && fail "a failed shard left its empty folder shard-2-of-5"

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

    # the same with weights and --oq-table: the good branch keeps its table, no tree is
    # written, and the missing branch is named
    printf '%s\n' "program peakgrid" "control grid.ctl" "shards 2" "branch good good.params weight 0.4" \
        "branch bad bad.params weight 0.6" >two-oq.sweep
    "$src/cluster/parallel/sweep" --oq-table --sigma 0.6 --trt "Active Shallow Crust" two-oq.sweep \
        >out.txt 2>err.txt && fail "a weighted sweep with a broken branch ended with status 0"
    [ -f good/good.hdf5 ] || fail "the good branch of a weighted sweep with a broken one has no table"
    [ ! -e gmpe_logic_tree.xml ] || fail "a tree was written with a branch not merged"
    grep -qF "no gmpe_logic_tree.xml: 1 of the 2 branches have no table (not merged): bad" err.txt ||
        fail "the branch without a table is not named: $(cat err.txt)"
    cd ..

    # refused sweeps: the rule named, no folder made (sweep-expand and both runners)
    mkdir -p refusals && cd refusals
    cp "$fixtures"/grid.ctl "$fixtures"/wna.params .
    head="program peakgrid\ncontrol grid.ctl\nshards 2\nbase wna.params\nvary akappa 0.02 0.04 weights 0.5 0.5\n"
    refusals=(
        "vary stressc 50 100 weights 0.3 0.6|line 6: the weights 0.3 0.6 add up to 0.9, not 1"
        "vary stressc 50 100 weights 0.5 0.5000001|line 6: the weights 0.5 0.5000001 add up to 1.0000001, not 1"
        "vary stressc 50 100 weights -0.3 1.3|line 6: weight -0.3 is not positive"
        "vary stressc 50 100 weights 0 1|line 6: weight 0 is not positive"
        "vary stressc 50 100 200 weights 0.5 0.5|line 6: 3 values and 2 weights (one weight for each value)"
        "pair stressc,akappa 50,0.02 100 weights 0.5 0.5|line 6: \"100\" is not 2 values for stressc,akappa"
        "vary stressc 50 100|line 6: no weights, where other vary lines have them"
    )
    for r in "${refusals[@]}"; do
        printf "$head%s\n" "${r%%|*}" >bad.sweep
        for runner in "$src/cluster/sweep-expand" "$src/cluster/parallel/sweep" "$src/cluster/slurm/sweep"; do
            "$runner" bad.sweep >/dev/null 2>err.txt && fail "${r%%|*}: $(basename "$runner") ended with status 0"
            grep -qF "bad.sweep ${r#*|}" err.txt || fail "${r%%|*}: $(basename "$runner") said \"$(cat err.txt)\""
            [ -z "$(find . -mindepth 1 -type d)" ] || fail "${r%%|*}: $(basename "$runner") made a folder"
        done
    done
    printf "program peakgrid\ncontrol grid.ctl\nshards 2\nbase wna.params\nvary akappa 0.02 0.04\n" >plain.sweep
    "$src/cluster/parallel/sweep" --oq-table --sigma 0.6 --trt "Active Shallow Crust" plain.sweep >/dev/null 2>err.txt &&
        fail "--oq-table on a sweep without weights ended with status 0"
    grep -qF "the sweep has no weights" err.txt || fail "--oq-table without weights: $(cat err.txt)"
    [ -z "$(find . -mindepth 1 -type d)" ] || fail "--oq-table without weights made a folder"

    # a runner that finds no program says so before any folder is made; the runners of the
    # build tree find the build's programs without PATH or KORVA_BIN
    env -u KORVA_BIN PATH=/usr/bin:/bin "$src/cluster/parallel/sweep" plain.sweep >/dev/null 2>err.txt &&
        fail "a sweep without its programs ended with status 0"
    grep -qF "peakgrid is not on the PATH" err.txt || fail "the missing program is not named: $(cat err.txt)"
    [ -z "$(find . -mindepth 1 -type d)" ] || fail "a sweep without its programs made a folder"
    build_runners=$KORVA_BIN/../share/korva/cluster
    if [ -d "$build_runners" ]; then
        env -u KORVA_BIN PATH=/usr/bin:/bin "$build_runners/parallel/sweep" plain.sweep >/dev/null 2>err.txt ||
            fail "the build tree's sweep runner: $(cat err.txt)"
        [ -f akappa0.04/gr___pga.tbl ] || fail "the build tree's sweep runner merged no branch"
        env -u KORVA_BIN PATH=/usr/bin:/bin "$build_runners/parallel/peakgrid.sh" grid.ctl 2 >/dev/null 2>err.txt ||
            fail "the build tree's parallel/peakgrid.sh: $(cat err.txt)"
    else
        fail "no runners in the build tree ($build_runners)"
    fi
    cd ..

    # branch titles: the base title and the changes, cut to the 70 characters of a title
    mkdir -p titles && cd titles
    cp "$fixtures"/grid.ctl .
    t47="WNA generic rock, single-corner source, 70 bars"
    t70=$(printf '%070d' 0 | tr 0 x)
    titles=(
        "Rock|vary stressc 200|stressc200|Rock [stressc=200]"
        "$t47|vary stressc 200\nvary akappa 0.04|stressc200-akappa0.04|WNA generic rock, single-corner source, 70 [stressc=200 akappa=0.04]"
        "$t47|pair stressc,akappa 50,0.02|stressc50-akappa0.02|WNA generic rock, single-corner source, 70 [stressc=50 akappa=0.02]"
        "$t70|vary stressc 200|stressc200|${t70:0:56} [stressc=200]"
        "|vary stressc 200|stressc200|[stressc=200]"
    )
    for t in "${titles[@]}"; do
        IFS='|' read -r title lines branch expected <<<"$t"
        rm -rf ./*/ && { echo "$title"; tail -n +2 "$fixtures/wna.params"; } >wna.params
        printf "program peakgrid\ncontrol grid.ctl\nshards 1\nbase wna.params\n$lines\n" >t.sweep
        "$src/cluster/sweep-expand" t.sweep >/dev/null || fail "title case \"$title\": sweep-expand"
        got=$(head -n 1 "$branch/wna.params")
        [ "$got" = "$expected" ] || fail "title of \"$title\" with $lines: \"$got\", not \"$expected\""
    done
    (cd stressc200 && "$KORVA_BIN/peakgrid" grid.ctl --quiet >/dev/null) || fail "a run of a titled branch"
    grep -q "^    \[stressc=200\] *$" stressc200/grid.sum || fail "the summary of a titled branch lacks its title"
    ;;
*)
    echo "usage: cluster_runs_test.sh parallel|slurm|faults SOURCE-DIR BIN-DIR" >&2
    exit 2
    ;;
esac

[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "every check of \"$what\" holds"

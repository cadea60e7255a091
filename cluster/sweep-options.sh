# sweep-options.sh: the OpenQuake options of the sweep runners, sourced by them (not run on
# its own).
#
#   sweep_options ARG...   reads --oq-table, --sigma S, --distance-metric M and --trt TYPE
#                          from the front of the arguments: $oq (1 with --oq-table), $sigma
#                          (a number, or a sigma file named absolutely), $metric, $trt;
#                          the other arguments in $rest; dies on a malformed use
#   check_oq_sweep PROG    with --oq-table: dies unless PROG is peakgrid
#   clear_oq_outputs BRANCH...  with --oq-table: removes the tree and the branches' tables
#                          of an earlier sweep, so that none is taken for this sweep's
#   merge_options BRANCH   the korva-merge options of the branch (its table), one a line
# $weights_option holds sweep-expand's option that writes the branch list $tree_branches.
tree_branches=logic-tree-branches.txt
oq=0 sigma="" metric="" trt="" has_trt=0
weights_option=()
sweep_options() {
    rest=()
    while [ $# -gt 0 ]; do
        case $1 in
            --oq-table)
                oq=1
                shift
                ;;
            --sigma | --distance-metric | --trt)
                [ $# -ge 2 ] || die "$1 needs a value"
                case $1 in
                    --sigma) sigma=$2 ;;
                    --distance-metric) metric=$2 ;;
                    --trt) trt=$2 has_trt=1 ;;
                esac
                shift 2
                ;;
            *) break ;;
        esac
    done
    rest=("$@")
    if [ "$oq" = 0 ]; then
        [ -z "$sigma" ] && [ -z "$metric" ] && [ "$has_trt" = 0 ] ||
            die "--sigma, --distance-metric and --trt go with --oq-table"
        return
    fi
    [ -n "$sigma" ] || die "--oq-table needs --sigma S (a number, or a sigma file)"
    [ "$has_trt" = 1 ] && [ -n "${trt// /}" ] ||
        die "--oq-table needs --trt TYPE, the tectonic region type of the logic tree"
    case $metric in "" | rhypo | rrup | rjb | repi) ;; *) die "--distance-metric $metric is not rhypo, rrup, rjb or repi" ;; esac
    if ! [[ $sigma =~ ^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$ ]]; then
        [ -f "$sigma" ] || die "--sigma $sigma: no such sigma file"
        sigma=$(cd "$(dirname "$sigma")" && pwd)/$(basename "$sigma")
    fi
    weights_option=(--weights "$tree_branches")
}

check_oq_sweep() {
    [ "$oq" = 0 ] || [ "$1" = peakgrid ] || die "--oq-table: a $1 sweep writes no OpenQuake tables (peakgrid does)"
}

clear_oq_outputs() {
    [ "$oq" = 1 ] || return 0
    rm -f gmpe_logic_tree.xml
    local b
    for b in "$@"; do rm -f "$b/$b.hdf5"; done
}

merge_options() {
    [ "$oq" = 1 ] || return 0
    printf '%s\n' --oq-table "$1.hdf5" --sigma "$sigma"
    [ -z "$metric" ] || printf '%s\n' --distance-metric "$metric"
}

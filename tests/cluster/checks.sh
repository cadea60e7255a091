# checks.sh: what the cluster test scripts share, sourced by them (not run on its own).
#
#   need_runner WHAT   exit 77 (skipped), with the reason, when WHAT (parallel or slurm)
#                      cannot run here; other values need nothing
#   work_folder NAME   a fresh temporary folder in $work, removed when the script ends
#   fail TEXT...       report a failed check on standard error and count it in $failures
#   masked FILE        the text of FILE with its clock fields (dates, times of day, elapsed
#                      seconds) masked
failures=0

need_runner() {
    case $1 in
    parallel)
        command -v parallel >/dev/null 2>&1 ||
            { echo "SKIPPED: GNU parallel is not installed" >&2; exit 77; } ;;
    slurm)
        [ -n "${SLURM_CONF:-}" ] ||
            { echo "SKIPPED: no Slurm cluster (run inside with_slurm_cluster.sh)" >&2; exit 77; } ;;
    esac
}

work_folder() {
    work=$(mktemp -d "/tmp/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

masked() {
    sed -E -e 's#[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}#hh:mm:ss.hh#g' \
        -e 's#[0-9]{2}/[0-9]{2}/[0-9]{2}#mm/dd/yy#g' \
        -e 's#(Elapsed time \(sec\):).*#\1 (elapsed)#' "$1"
}

# programs.sh: sourced by the runners (not run on its own).
#
#   korva_bin PROGRAM   sets $bin to the folder that holds PROGRAM and korva-merge:
#                       KORVA_BIN when it is set; else the bin folder of the installation
#                       or build tree these runners are part of (share/korva/cluster/ beside
#                       bin/); else the folder of PROGRAM on the PATH. Ends the runner with
#                       a message naming the places looked at when there is none.
korva_bin() {
    local prog=$1 here own="" found
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    # only runners under share/korva/cluster/ have a bin folder of their own
    [[ $here != */share/korva/cluster ]] || own=${here%/share/korva/cluster}/bin
    if [ -n "${KORVA_BIN:-}" ]; then
        bin=$KORVA_BIN
    elif [ -n "$own" ] && [ -x "$own/$prog" ] && [ -x "$own/korva-merge" ]; then
        bin=$own
    elif found=$(command -v "$prog"); then
        bin=$(dirname "$found")
    else
        echo "$(basename "$0"): $prog is ${own:+not in $own beside these runners and }not on the PATH (set KORVA_BIN, or use the runners of a build tree, BUILD/share/korva/cluster/)" >&2
        exit 1
    fi
    [ -x "$bin/$prog" ] && [ -x "$bin/korva-merge" ] || {
        echo "$(basename "$0"): $bin holds no $prog and korva-merge" >&2
        exit 1
    }
}

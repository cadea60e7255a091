#!/bin/sh
# Rebuilds every generated expected file of the golden cases from the gfortran programs
# of this folder. Run from anywhere: tests/golden-generators/run.sh
# NOTES says which expected files each program writes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/../programs/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
FC=${FC:-gfortran}
fflags="-O0 -ffp-contract=off -J $work"

$FC $fflags -o "$work/gridquot_ratio" "$here/free_format.f90" "$here/gridquot_ratio.f90"

# gridquot: ratio tables
c=$golden/gridquot/log_ratios
(cd "$c/inputs" && "$work/gridquot_ratio" num.tbl den.tbl ratio.tbl log) > "$c/expected/ratio.tbl"
(cd "$c/inputs" && "$work/gridquot_ratio" num.tbl den.tbl a_long_outpu log) > "$c/expected/a_long_outpu"
c=$golden/gridquot/plain_ratios
(cd "$c/inputs" && "$work/gridquot_ratio" a.tbl b.tbl c.tbl plain) > "$c/expected/c.tbl"

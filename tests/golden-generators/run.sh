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

# The clock fields of the expected files, as FILE LINE COLUMN WIDTH, from the layout of
# each clock line (its label fixes the column): dates of 8 characters in a 10-character
# field, times of 11 characters, elapsed times in their E10.3 or F6.1 field.
write_masks() {
  dir=$1
  (cd "$dir/expected" && for f in *; do
    [ "$f" = absent ] && continue
    awk -v f="$f" '
      /^ Date: /                { print f, NR, 8, 10 }
      /^ Time: /                { print f, NR, 8, 11 }
      /^ Time Stop: /           { print f, NR, 13, 11 }
      /^ Time Start: /          { print f, NR, 14, 11 }
      /^   Time Start: /        { print f, NR, 16, 11 }
      /^   Time Stop: /         { print f, NR, 15, 11 }
      /^ Elapsed time \(sec\): / { print f, NR, 23, 10 }
      /^   Elapsed time \(sec\): / { print f, NR, 25, 6 }
      /^ perosc, amag, r, kappa, Time Stop: / { print f, NR, 81, 11 }
    ' "$f"
  done) > "$dir/masks"
}

# Every file of the run folder that is not an input becomes an expected file (names
# that begin with a dot too).
collect() {
  dir=$1
  mkdir -p "$dir/expected"
  for f in "$work/run"/* "$work/run"/.[!.]*; do
    [ -e "$f" ] || continue
    n=$(basename "$f")
    [ -e "$dir/inputs/$n" ] || cp "$f" "$dir/expected/$n"
  done
  write_masks "$dir"
}

# The random-vibration programs
$FC $fflags -o "$work/peakgrid_tables" "$here/free_format.f90" "$here/rv_model.f90" \
  "$here/peakgrid_tables.f90"

# peakgrid: a control file in inputs/, its tables, summary and console in expected/
for c in small_grid site_factor_sd_g twenty_two_magnitudes; do
  d=$golden/peakgrid/$c
  rm -rf "$work/run" && cp -r "$d/inputs" "$work/run"
  (cd "$work/run" && "$work/peakgrid_tables" grid.ctl > stdout)
  collect "$d"
done

$FC $fflags -o "$work/peakscan_cases" "$here/free_format.f90" "$here/rv_model.f90" \
  "$here/peakscan_cases.f90"

# peakscan: the control file named at the prompt (scan_cases) or taken by default
for c in scan_cases:scan.ctl default_control_file:peakscan.ctl case_over_two_lines:scan.ctl; do
  d=$golden/peakscan/${c%%:*}
  rm -rf "$work/run" && cp -r "$d/inputs" "$work/run"
  (cd "$work/run" && "$work/peakscan_cases" "${c#*:}" > stdout)
  collect "$d"
done
# peakscan: a case that is no four numbers (the generator stops with status 1)
d=$golden/peakscan/case_not_a_number
rm -rf "$work/run" && cp -r "$d/inputs" "$work/run"
(cd "$work/run" && ! "$work/peakscan_cases" scan.ctl > stdout 2> /dev/null)
collect "$d"

$FC $fflags -o "$work/peakcalc_pair" "$here/free_format.f90" "$here/rv_model.f90" \
  "$here/peakcalc_pair.f90"

# peakcalc: each case's dialogue, read from its stdin as the program reads it
for c in one_pair standard_periods_peak_motion log_range_two_pairs individual_two_corner \
  no_spectra no_periods; do
  d=$golden/peakcalc/$c
  rm -rf "$work/run" && cp -r "$d/inputs" "$work/run"
  (cd "$work/run" && "$work/peakcalc_pair" < "$d/stdin" > stdout)
  collect "$d"
done
# Two fields of the standard-period column file sit on a rounding boundary: the model here
# gives domfreq 12.00784969 Hz at 0.07 s and psa 1.523500323 cm/s2 at 13 s, one float ulp
# from 12.00785 and 1.5235, where the program's value (one ulp away) rounds the other way.
# Either digit agrees with the model to single precision; the expected lines take the
# program's rounding (hand check, see NOTES).
f=$golden/peakcalc/standard_periods_peak_motion/expected/m6r20.col
sed -i -e 's/^\(   0\.0700 .*\)12\.0078$/\112.0079/' \
  -e 's/^\(  13\.0000 .*\)1\.524E+00\(.*\)$/\11.523E+00\2/' "$f"
# On the two-corner model the moments here and the program's differ by up to 6e-6
# relative, within the integration accuracy eps_int = 1e-5 of the parameter file; one
# printed field crosses a rounding point: domfreq 3.46736813 Hz here, 3.467349 Hz in the
# program, at 0.3 s. The expected line takes the program's rounding (hand check, NOTES).
f=$golden/peakcalc/individual_two_corner/expected/.col
sed -i -e 's/^\(   0\.3000 .*\)3\.4674$/\13.4673/' "$f"

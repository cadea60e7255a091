#!/usr/bin/env bash
# Whole-program benchmarks, side by side in one run:
#
#   bench/run.sh NEW_BIN_DIR [OLD_BIN_DIR] [--repeat N] [--only NAME,...] [--keep DIR]
#
# NEW runs with KORVA_THREADS=1 and with all the cores of this process, OLD (when given)
# with one thread; every kind of run is repeated (best and median of 3 by default) in a
# rotating order. The report gives wall times, costs per unit of work, speed-ups and peak
# memory, and says whether the files and console text of all runs are identical (clock
# lines masked). Exit status 0 when every benchmark ran and all outputs agree.
# Benchmarks: startup (peakgrid's start beside peakcalc's), peakgrid, peakscan, wavesynt,
# gridsynt, accwrite (docs/performance.md).
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bench/run.sh NEW_BIN_DIR [OLD_BIN_DIR] [--repeat N] [--only NAME,...] [--keep DIR]" >&2
  exit 2
fi
command -v python3 >/dev/null 2>&1 || { echo "bench/run.sh: python3 is needed" >&2; exit 2; }
exec python3 "$(dirname "$0")/run_programs.py" "$@"

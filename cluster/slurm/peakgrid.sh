#!/usr/bin/env bash
# peakgrid as a Slurm job array: N shards, then the merge into the run's files.
# Run it from the folder of the control file; edit the control file's name and N here
# (or give them as arguments: peakgrid.sh CONTROL N). Extra sbatch options, such as
# --partition or --time, may follow N.
CONTROL=peakgrid.ctl
N=4
exec "$(dirname "$0")/submit" peakgrid "${1:-$CONTROL}" "${2:-$N}" "${@:3}"

#!/usr/bin/env bash
# peakscan as a Slurm job array: N shards, then the merge into the run's files.
# Run it from the folder of the control file; edit the control file's name and N here
# (or give them as arguments: peakscan.sh CONTROL N). Extra sbatch options, such as
# --partition or --time, may follow N.
CONTROL=peakscan.ctl
N=4
exec "$(dirname "$0")/submit" peakscan "${1:-$CONTROL}" "${2:-$N}" "${@:3}"

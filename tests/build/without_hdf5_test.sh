#!/usr/bin/env bash
# The build without HDF5: it configures and builds, and peakgrid --oq-table then ends with
# one line saying so, a non-zero status and no file.
#   without_hdf5_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"

cmake -S "$src" -B "$scratch/build" -DCMAKE_DISABLE_FIND_PACKAGE_HDF5=ON -DKORVA_TESTS=OFF \
  > "$scratch/configure.log"
grep -q "HDF5 not found: peakgrid --oq-table is built without HDF5" "$scratch/configure.log" \
  || { echo "no message about the missing HDF5"; exit 1; }
cmake --build "$scratch/build" -j4 --target peakgrid > "$scratch/build.log" \
  || { tail -20 "$scratch/build.log"; echo "peakgrid does not build without HDF5"; exit 1; }

mkdir -p "$scratch/run" && cd "$scratch/run"
status=0
"$scratch/build/bin/peakgrid" "$src/examples/peakgrid.ctl" --oq-table t.hdf5 --sigma 0.6 \
  > stdout 2> stderr || status=$?
[ "$status" -ne 0 ] || { echo "status 0 without HDF5"; exit 1; }
[ "$(cat stderr)" = "peakgrid was built without HDF5" ] \
  || { echo "standard error: $(cat stderr)"; exit 1; }
[ -z "$(ls)" ] || [ "$(ls)" = "$(printf 'stderr\nstdout')" ] \
  || { echo "files written: $(ls)"; exit 1; }
rm -rf "$scratch"
echo "build without HDF5: fine"

#!/usr/bin/env bash
# The build without libmseed: it configures and builds, accwrite --format mseed then ends
# with one line saying so, status 1 and no file, and the other formats are written.
#   without_libmseed_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"

cmake -S "$src" -B "$scratch/build" -DKORVA_MSEED=OFF -DKORVA_TESTS=OFF > "$scratch/configure.log"
grep -q "libmseed not found: accwrite --format mseed" "$scratch/configure.log" \
  || { echo "no message about the missing libmseed"; exit 1; }
cmake --build "$scratch/build" -j4 --target accwrite > "$scratch/build.log" \
  || { tail -20 "$scratch/build.log"; echo "accwrite does not build without libmseed"; exit 1; }

ctl=$src/tests/programs/golden/accwrite/two_smc_records/inputs
mkdir -p "$scratch/run" && cd "$scratch/run" && cp "$ctl"/* .
status=0
"$scratch/build/bin/accwrite" aw.ctl --format mseed > stdout 2> stderr || status=$?
[ "$status" -eq 1 ] || { echo "status $status, not 1, without libmseed"; exit 1; }
[ "$(cat stderr)" = "accwrite was built without libmseed: --format mseed is not available (install libmseed-dev and build again)" ] \
  || { echo "standard error: $(cat stderr)"; exit 1; }
[ ! -e aw.sum ] && [ -z "$(ls ./*.mseed 2>/dev/null)" ] || { echo "files written: $(ls)"; exit 1; }
"$scratch/build/bin/accwrite" aw.ctl --format at2 --quiet > /dev/null
[ -s run001.at2 ] && [ -s run002.at2 ] || { echo "no AT2 files without libmseed"; exit 1; }
rm -rf "$scratch"
echo "build without libmseed: fine"

#!/usr/bin/env bash
# The build without GoogleTest, and the installation of the programs and documentation.
#   install_and_no_gtest_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
set -euo pipefail
src=$1 build=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch"

# Configuring with GoogleTest hidden still works and says that the tests are left out.
cmake -S "$src" -B "$scratch/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$scratch/configure.log"
grep -q "GoogleTest not found: the tests are not built" "$scratch/configure.log" \
  || { echo "no message about the missing GoogleTest"; exit 1; }
[ ! -e "$scratch/no-gtest/tests" ] || { echo "the tests were configured without GoogleTest"; exit 1; }

# The installation of this build tree: the eight programs and the documentation.
cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
for prog in peakcalc peakgrid peakscan gridquot wavesynt spekstat gridsynt accwrite korva-merge korva-rvt; do
  [ -x "$scratch/prefix/bin/$prog" ] || { echo "bin/$prog not installed"; exit 1; }
done
"$scratch/prefix/bin/peakgrid" --version | grep -q '^peakgrid (KORVA) ' || { echo "installed peakgrid does not run"; exit 1; }
doc="$scratch/prefix/share/doc/korva"
for f in README.md examples/wna-generic-rock.params; do
  [ -f "$doc/$f" ] || { echo "share/doc/korva/$f not installed"; exit 1; }
done
if [ -d "$src/docs" ]; then
  for f in "$src"/docs/*.md; do
    [ -f "$doc/$(basename "$f")" ] || { echo "share/doc/korva/$(basename "$f") not installed"; exit 1; }
  done
fi
for f in sweep-expand slurm/submit slurm/peakgrid.sh parallel/run parallel/peakgrid.sh; do
  [ -x "$scratch/prefix/share/korva/cluster/$f" ] || { echo "share/korva/cluster/$f not installed"; exit 1; }
done
# The korva Python package and korva-plot, which finds the package beside itself
# (bin/../lib/python3/dist-packages) when it is not on the module path.
for f in __init__.py files.py plots.py; do
  [ -f "$scratch/prefix/lib/python3/dist-packages/korva/$f" ] \
    || { echo "lib/python3/dist-packages/korva/$f not installed"; exit 1; }
done
plot="$scratch/prefix/bin/korva-plot"
[ -x "$plot" ] || { echo "bin/korva-plot not installed"; exit 1; }
"$plot" --help | grep -q '^usage: korva-plot' || { echo "installed korva-plot --help fails"; exit 1; }
table="$src/tests/programs/golden/peakgrid/twenty_two_magnitudes/expected/w___0p50.tbl"
if (cd "$scratch" && env -u PYTHONPATH "$plot" "$table" -o "$scratch/table.png" > plot.log 2>&1); then
  [ -s "$scratch/table.png" ] || { echo "installed korva-plot wrote no figure"; exit 1; }
elif grep -q "cannot load the korva module and matplotlib" "$scratch/plot.log" \
    && ! $(head -1 "$plot" | sed "s/^#!//") -c "import numpy, matplotlib" 2>/dev/null; then
  echo "no numpy and matplotlib: the installed korva-plot is not run on a table"
else
  echo "installed korva-plot fails on a table:"; cat "$scratch/plot.log"; exit 1
fi
rm -rf "$scratch"
echo "install and no-GoogleTest build: fine"

#!/bin/sh
# pip install --no-build-isolation of a copy of the source tree into a fresh virtual
# environment that sees the system's packages (numpy), with no package index, then
# import korva from it and compute one peak.
# Usage: pip_install_test.sh SOURCE-DIR PYTHON WORK-DIR. Exit 77 (skipped) when the
# Python has no venv or pip.
src=$1 python=$2 work=$3
"$python" -c "import venv, ensurepip, pip" 2>/dev/null ||
  { echo "no venv or pip for $python (python3-venv, python3-pip)"; exit 77; }
set -e
rm -rf "$work"
mkdir -p "$work/src"
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/src" -xf -
"$python" -m venv --system-site-packages "$work/venv"
KORVA_BUILD_JOBS=4 "$work/venv/bin/python" -m pip install --no-build-isolation --no-index \
  --disable-pip-version-check -q "$work/src"
cd "$work"
"$work/venv/bin/python" - "$src/examples/wna-generic-rock.params" "$work/venv" <<'PY'
import sys
import korva
assert korva.__file__.startswith(sys.argv[2]), korva.__file__
m = korva.Model.read(sys.argv[1])
psa = m.rv(6.5, 20.0, [0.2]).psa[0, 0, 0]
# peakscan's case 3 of examples/peakscan.ctl prints 3.263E+02
assert f"{psa:.3E}" == "3.263E+02", psa
print("korva from", korva.__file__, "psa", psa)
PY

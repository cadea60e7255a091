#!/bin/sh
# cmake --install of the build tree into a scratch prefix, then import korva from
# PREFIX/lib/python3/dist-packages (Debian's place of site packages) and compute one peak;
# run the installed korva-fit;
# and a configuration without pybind11, which leaves the extension out and says so.
# Usage: cmake_install_test.sh SOURCE-DIR BUILD-DIR PYTHON PREFIX
src=$1 build=$2 python=$3 prefix=$4
set -e
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$(dirname "$prefix")"
PYTHONPATH="$prefix/lib/python3/dist-packages" "$python" - "$src/examples/wna-generic-rock.params" "$prefix" <<'PY'
import sys
import korva
assert korva.__file__.startswith(sys.argv[2]), korva.__file__
m = korva.Model.read(sys.argv[1])
psa = m.rv(6.5, 20.0, [0.2]).psa[0, 0, 0]
assert f"{psa:.3E}" == "3.263E+02", psa
print("korva from", korva.__file__, "psa", psa)
PY

# korva-fit, installed beside the programs, finds the installed package by itself: a table
# that does not exist is refused by the fit, not by the import
status=0
err=$(env -u PYTHONPATH "$prefix/bin/korva-fit" missing.csv --params "$src/examples/wna-generic-rock.params" \
  --free stress -o "$prefix-fit" 2>&1) || status=$?
case "$status:$err" in
  "1:korva-fit: missing.csv: cannot be read"*) ;;
  *) echo "installed korva-fit: status $status: $err"; exit 1 ;;
esac

# Without pybind11 the configuration goes on and says that the extension is left out.
cmake -S "$src" -B "$prefix-no-pybind11" -DKORVA_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON > "$prefix-no-pybind11.log"
grep -q "pybind11 not found: the extension korva._engine is not built" "$prefix-no-pybind11.log" ||
  { echo "no message about the missing pybind11"; exit 1; }
rm -rf "$prefix-no-pybind11" "$prefix-no-pybind11.log"

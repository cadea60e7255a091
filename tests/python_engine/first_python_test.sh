#!/bin/sh
# The README's Python commands as written, in the repository's layout (build/, examples/),
# with a python3 first on PATH that cannot import numpy (as a venv or pyenv without it):
# they run the interpreter the package is built for, through build/korva-python.
# Usage: first_python_test.sh SOURCE-DIR BUILD-DIR PYTHON SCRATCH
src=$1 build=$2 python=$3 scratch=$4
set -e
rm -rf "$scratch"
mkdir -p "$scratch/first-on-path" "$scratch/tree"
cat > "$scratch/first-on-path/python3" <<'SH'
#!/bin/sh
echo "ModuleNotFoundError: No module named 'numpy' (the first python3 on PATH)" >&2
exit 1
SH
chmod +x "$scratch/first-on-path/python3"
ln -s "$build" "$scratch/tree/build"
ln -s "$src/examples" "$scratch/tree/examples"
cd "$scratch/tree"
export PATH="$scratch/first-on-path:$PATH"

# the first python3 on PATH is the one without numpy, as on the machine of the report
if PYTHONPATH=build/python python3 -c "import korva" 2>/dev/null; then
  echo "the python3 first on PATH imports korva: the case is not made"; exit 1
fi
got=$(build/korva-python -c "import sys, korva; print(sys.executable)")
[ "$got" = "$python" ] || { echo "build/korva-python runs $got, not $python"; exit 1; }

commands=$(awk '/^## Python$/ { on = 1; next } /^## / { on = 0 }
  on && /^    / { sub(/^    /, ""); print }' "$src/README.md")
[ -n "$commands" ] || { echo "README.md: no command in its section '## Python'"; exit 1; }
echo "$commands" | while IFS= read -r command; do
  sh -c "$command" > command.log 2>&1 ||
    { cat command.log; echo "failed: $command"; exit 1; }
  echo "ran: $command"
done
for f in response_spectrum.png logic_tree.csv logic_tree.png simulated_record.png; do
  [ -s "out/notebook/$f" ] || { echo "the notebook wrote no out/notebook/$f"; exit 1; }
done
cd / && rm -rf "$scratch"

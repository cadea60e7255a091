"""Fixtures: the result files of every program, made by running the built programs
(KORVA_BIN_DIR) on the examples (KORVA_SOURCE_DIR/examples) once per test session, as the
README's "Running each program" does."""
import os
import shutil
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

SOURCE_DIR = os.environ.get("KORVA_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "..", "..")))
BIN_DIR = os.path.abspath(os.environ.get("KORVA_BIN_DIR", os.path.join(SOURCE_DIR, "build", "bin")))
GOLDEN = os.path.join(SOURCE_DIR, "tests", "programs", "golden")

INTERACTIVE = ["peakcalc", "wavesynt", "spekstat"]
BATCH = ["peakgrid", "peakscan", "gridsynt", "accwrite", "gridquot"]  # gridquot after peakgrid


def run_program(program, args, cwd, stdin=None):
    exe = os.path.join(BIN_DIR, program)
    if not os.access(exe, os.X_OK):
        pytest.fail(f"{exe} is not built")
    with open(stdin or os.devnull) as inp:
        r = subprocess.run([exe] + args, cwd=cwd, stdin=inp, capture_output=True, timeout=300)
    assert r.returncode == 0, f"{program} {args}: status {r.returncode}: {r.stderr[-500:]!r}"
    return r


@pytest.fixture(scope="session")
def out(tmp_path_factory):
    """The folder out/ beside a copy of examples/, after every program ran its example."""
    root = tmp_path_factory.mktemp("examples-run")
    shutil.copytree(os.path.join(SOURCE_DIR, "examples"), root / "examples")
    out_dir = root / "out"
    out_dir.mkdir()
    for p in INTERACTIVE:
        run_program(p, [], out_dir, stdin=str(root / "examples" / f"{p}.answers"))
    for p in BATCH:
        run_program(p, [f"../examples/{p}.ctl"], out_dir)
    return out_dir


@pytest.fixture(scope="session")
def twenty_two_magnitudes():
    return os.path.join(GOLDEN, "peakgrid", "twenty_two_magnitudes", "expected", "w___0p50.tbl")


@pytest.fixture(scope="session")
def wide_ratio(tmp_path_factory):
    """gridquot's ratio table of two log tables whose cell (10 km, M 7) gives
    10**(4.000 - 1.900) = 125.9, too wide for F6.3: six asterisks."""
    d = tmp_path_factory.mktemp("wide-ratio")
    inputs = os.path.join(GOLDEN, "gridquot", "log_ratios", "inputs")
    for name in ("num.tbl", "den.tbl"):
        shutil.copy(os.path.join(inputs, name), d / name)
    (d / "q.ctl").write_text("num.tbl den.tbl ratio.tbl\nstop\n")
    run_program("gridquot", ["q.ctl"], d)
    return d / "ratio.tbl"

"""What the tests of korva's engines share: the programs, scratch folders, the models, and
the reading of the programs' fixed-column files.

The reference values are the programs' own output files: every value the API returns
must round to the digits they print (rounded_as), and equal bit for bit the value of a
CSV file where a program writes one (--csv)."""

import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

SOURCE_DIR = Path(os.environ.get("KORVA_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BIN_DIR = Path(os.environ.get("KORVA_BIN_DIR", SOURCE_DIR / "build" / "bin"))

# The models the numbers are checked on: the bundled model (source model 1, exponential
# window) and test models with source model 2, a low-cut filter, the Liu-Pezeshk
# oscillator correction and a box window.
MODELS = {
    "wna": SOURCE_DIR / "examples" / "wna-generic-rock.params",
    "numbers": SOURCE_DIR / "tests" / "programs" / "fixtures" / "peakcalc_numbers.params",
    "joyner": SOURCE_DIR / "tests" / "programs" / "golden" / "peakscan" / "default_control_file"
    / "inputs" / "joyner.params",
    "box": SOURCE_DIR / "tests" / "programs" / "fixtures" / "wavesynt_box3.params",
}

# Every parameter file of the repository (the round trip is checked on each).
ALL_PARAMETER_FILES = sorted(
    [SOURCE_DIR / "examples" / "wna-generic-rock.params"]
    + [p for p in (SOURCE_DIR / "tests").rglob("*.params")])


def program(name):
    path = BIN_DIR / name
    if not path.exists():
        pytest.skip(f"{path} is not built")
    return path


def run(name, workdir, args=(), answers=None, env=None):
    """Runs a program in workdir; its status must be 0."""
    proc = subprocess.run([str(program(name)), *args], cwd=workdir, input=answers,
                          capture_output=True, text=True, timeout=300,
                          env={**os.environ, **(env or {})})
    assert proc.returncode == 0, f"{name} failed ({proc.returncode}): {proc.stderr}"
    return proc


@pytest.fixture
def workdir(tmp_path):
    return tmp_path


def copy_model(key, workdir):
    """The model as model.params in workdir (a short name for the programs' 80 columns)."""
    shutil.copy(MODELS[key], workdir / "model.params")
    return "model.params"


def rounded_as(value, printed, kind):
    """True when `value` written as `kind` gives the number of `printed`: 'E3' is 1P,Ew.3
    (four significant digits), 'F3' is Fw.3, and so on."""
    v = float(np.float32(value))
    digits = int(kind[1:])
    text = f"{v:.{digits}E}" if kind[0] == "E" else f"{v:.{digits}f}"
    return float(text) == float(printed.replace("D", "E"))


def assert_rounds(values, printed, kind, what):
    values = np.ravel(values)
    assert len(values) == len(printed), f"{what}: {len(values)} values, {len(printed)} printed"
    bad = [(i, float(v), p) for i, (v, p) in enumerate(zip(values, printed))
           if not rounded_as(v, p, kind)]
    assert not bad, f"{what}: {len(bad)} of {len(values)} differ, first {bad[:3]}"


def smc_samples(path):
    """The samples of an SMC file: the 10-column fields after its last comment line."""
    lines = Path(path).read_text().splitlines()
    last_comment = max(i for i, line in enumerate(lines) if line.startswith("|"))
    values = []
    for line in lines[last_comment + 1:]:
        values += [line[k:k + 10] for k in range(0, len(line.rstrip()), 10)]
    return values


def csv_of_run(name, workdir, args, csv_name, answers=None):
    """Runs a program with --csv and returns the rows of its CSV file csv_name."""
    proc = subprocess.run([str(program(name)), *args, "--csv"], cwd=workdir, input=answers,
                          capture_output=True, text=True, timeout=300)
    assert proc.returncode == 0, f"{name} --csv: {proc.stderr.strip()[:200]}"
    assert (workdir / csv_name).exists(), f"{name} --csv wrote no {csv_name}"
    return csv_rows(workdir / csv_name)


def csv_rows(path):
    import csv

    with open(path, newline="") as f:
        return list(csv.DictReader(f))

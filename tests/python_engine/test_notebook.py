"""examples/notebook.py runs as a script and writes its plots and the logic-tree table."""

import os
import subprocess
import sys

import pandas as pd

from conftest import SOURCE_DIR


def test_notebook_writes_its_plots(tmp_path):
    out = tmp_path / "out"
    proc = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "notebook.py"),
                           "--out", str(out)], capture_output=True, text=True, timeout=600,
                          env={**os.environ, "MPLBACKEND": "Agg"}, cwd=tmp_path)
    assert proc.returncode == 0, proc.stderr
    for name in ("response_spectrum.png", "logic_tree.png", "simulated_record.png"):
        data = (out / name).read_bytes()
        assert data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) > 10000, name
    tree = pd.read_csv(out / "logic_tree.csv")
    # 6 branches x 7 magnitudes x 8 distances x (pga + psa at 2 periods)
    assert len(tree) == 6 * 7 * 8 * 3
    assert {"stress_bars", "kappa_s", "weight", "distance_km", "period_s"} <= set(tree.columns)
    assert abs(tree.groupby(["magnitude", "distance_km", "measure", "period_s"],
                            dropna=False).weight.sum() - 1).max() < 1e-12

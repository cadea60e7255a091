"""korva.plots and the korva-plot command: the lines drawn hold the files' numbers (read
here by their record layouts), the axes carry units, every output format is written, and
an unknown or broken file gives one line on stderr and a non-zero status."""
import os
import subprocess
import sys

import numpy as np
import pytest

import korva
from korva import plots
from layout import read_body, read_line

from conftest import BIN_DIR, SOURCE_DIR

SCRIPT = os.path.join(SOURCE_DIR, "python", "bin", "korva-plot")


def lines_of(ax):
    return {l.get_label(): l for l in ax.get_lines()}


def test_response_spectra_are_overlaid_log_log_with_the_files_numbers(out):
    fig = plots.figure([korva.read(out / n) for n in
                        ("peakcalc.psv", "wavesynt.rs", "peakcalc.pk", "peakscan.col")])
    ax = fig.axes[0]
    assert (ax.get_xscale(), ax.get_yscale()) == ("log", "log")
    assert ax.get_xlabel() == "Period (s)" and ax.get_ylabel() == "psa (cm/s²)"
    drawn = lines_of(ax)
    psv = np.array(read_body(out / "peakcalc.psv", "1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,"
                             "T47,E10.3,0P,T67,F7.3,T75,F9.4"))
    np.testing.assert_array_equal(drawn["peakcalc.psv"].get_xdata(), psv[:, 0])
    np.testing.assert_array_equal(drawn["peakcalc.psv"].get_ydata(), psv[:, 4])
    rs = np.array(read_body(out / "wavesynt.rs", "1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,"
                            "T45,E10.3,T62,E10.3"))
    np.testing.assert_array_equal(drawn["wavesynt.rs"].get_ydata(), rs[:, 4])
    # pga segment: the last group of the .pk lines (t, pga/w2, pga/w, pga)
    pk = read_body(out / "peakcalc.pk", "3(0P,1X,F7.3,1P,3(1X,E10.3))")
    np.testing.assert_array_equal(drawn["pga peakcalc.pk"].get_xdata(), [pk[0][8], pk[1][8]])
    np.testing.assert_array_equal(drawn["pga peakcalc.pk"].get_ydata(), [pk[0][11], pk[1][11]])
    # peakscan: the psa cases (T > 0) of M 6.5 at 20 km, lines 4 and 5 of the file
    cases = drawn["peakscan.col M 6.5, R 20 km"]
    np.testing.assert_array_equal(cases.get_xdata(), [0.2, 1.0])
    np.testing.assert_array_equal(cases.get_ydata(), [326.3, 115.1])


def test_fourier_spectrum_mean_plus_minus_one_std_against_the_model(out):
    fig = plots.figure([korva.read(out / "spekstat.fs")])
    ax = fig.axes[0]
    assert (ax.get_xscale(), ax.get_yscale()) == ("log", "log")
    assert ax.get_xlabel() == "Frequency (Hz)" and "(cm/s)" in ax.get_ylabel()
    rows = np.array(read_body(out / "spekstat.fs", "1P,2(2X,E11.4),4(1X,E11.4)"))
    rows = rows[rows[:, 0] > 0]  # f = 0 has no place on a log axis
    f, model, rms, mean = rows[:, 0], rows[:, 1], rows[:, 3], rows[:, 4]
    drawn = lines_of(ax)
    np.testing.assert_array_equal(drawn["model"].get_xdata(), f)
    np.testing.assert_array_equal(drawn["model"].get_ydata(), model)
    np.testing.assert_array_equal(drawn["simulated mean"].get_ydata(), mean)
    # one standard deviation over the records: E(fa^2) - E(fa)^2 = var
    np.testing.assert_allclose(drawn["mean ± 1 std"].get_ydata(),
                               mean + np.sqrt(rms ** 2 - mean ** 2), rtol=1e-12)


def test_time_series_panels(out):
    fig = plots.figure([korva.read(out / "wavesynt.avd"), korva.read(out / "wna001.smc")])
    assert len(fig.axes) == 8
    avd = np.array(read_body(out / "wavesynt.avd", "1X,F11.6,1P,3(1X,E11.4)"))
    labels = ["Acceleration (cm/s²)", "Velocity (cm/s)", "Displacement (cm)",
              "Normalised Arias intensity (1)"]
    assert [a.get_ylabel() for a in fig.axes[:4]] == labels
    assert fig.axes[3].get_xlabel() == "Time (s)"
    for k in range(3):
        (line,) = fig.axes[k].get_lines()
        np.testing.assert_array_equal(line.get_xdata(), avd[:, 0])
        np.testing.assert_array_equal(line.get_ydata(), avd[:, k + 1])
    (husid,) = fig.axes[3].get_lines()
    h = husid.get_ydata()
    assert h[0] == 0.0 and h[-1] == pytest.approx(1.0) and np.all(np.diff(h) >= 0)
    # the Arias build-up: the running integral of a^2 over its total, by hand with the
    # trapezoid rule at a few samples
    a2 = avd[:, 1] ** 2
    total = np.sum(0.5 * (a2[1:] + a2[:-1]))
    for k in (1, 2000, 4000):
        assert h[k] == pytest.approx(np.sum(0.5 * (a2[1:k + 1] + a2[:k])) / total)
    # the SMC record: its samples against time k*dt, dt = 1/200 s (real header slot 2)
    (acc,) = fig.axes[4].get_lines()
    smc = korva.read(out / "wna001.smc")
    np.testing.assert_array_equal(acc.get_ydata(), smc.samples)
    np.testing.assert_allclose(acc.get_xdata(), np.arange(8192) / 200.0)


def test_peakgrid_table_one_curve_per_magnitude_log_log(out, twenty_two_magnitudes):
    fig = plots.figure([korva.read(out / "wna_0p20.tbl"), korva.read(twenty_two_magnitudes)])
    ax, wide = fig.axes
    assert (ax.get_xscale(), ax.get_yscale()) == ("log", "log")
    assert ax.get_xlabel() == "Distance (km)" and ax.get_ylabel() == "psa (g)"
    assert wide.get_ylabel() == "psv (cm/s)" and len(wide.get_lines()) == 22
    lines = open(out / "wna_0p20.tbl").read().split("\n")[9:12]
    rows = np.array([read_line(l, "T3,F4.2,T9,3(1X,F6.3)") for l in lines])
    for j, m in enumerate(("M 5.00", "M 6.00", "M 7.00")):
        line = lines_of(ax)[m]
        np.testing.assert_allclose(line.get_xdata(), 10 ** rows[:, 0], rtol=1e-15)
        np.testing.assert_allclose(line.get_ydata(), 10 ** rows[:, j + 1], rtol=1e-15)
    # the continued cell of the 22-magnitude table (row 1, M 8.25): 10**2.472
    assert lines_of(wide)["M 8.25"].get_ydata()[0] == pytest.approx(10 ** 2.472)


def test_ratio_table_against_distance(wide_ratio):
    with pytest.warns(korva.MissingValueWarning):
        q = korva.read(wide_ratio)
    ax = plots.figure([q]).axes[0]
    assert ax.get_xscale() == "log" and ax.get_ylabel() == "Ratio (dimensionless)"
    assert ax.get_xlabel() == "Distance (km)"
    np.testing.assert_allclose(lines_of(ax)["M 5.00"].get_ydata(), [1.995, 0.818])
    assert np.isnan(lines_of(ax)["M 7.00"].get_ydata()[0])  # the asterisk cell


def test_csv_files_are_drawn_by_their_columns(tmp_path):
    table = tmp_path / "grid.csv"
    table.write_text("magnitude,distance_km,measure,period_s,damping,value,unit\n"
                     "5,10,pga,,,0.1,g\n5,100,pga,,,0.01,g\n6,100,pga,,,0.03,g\n"
                     "6,10,pga,,,0.3,g\n")
    spectrum = tmp_path / "rs.csv"
    spectrum.write_text("period_s,frequency_hz,psa_cm_s2\n0.1,10,250.5\n1,1,50.25\n")
    fig = plots.figure([korva.read(table), korva.read(spectrum)])
    rs, grid = fig.axes
    np.testing.assert_array_equal(lines_of(rs)["rs.csv"].get_ydata(), [250.5, 50.25])
    assert grid.get_ylabel() == "pga (g)" and grid.get_xlabel() == "Distance (km)"
    m6 = lines_of(grid)["M 6"]  # sorted by distance
    np.testing.assert_array_equal(m6.get_xdata(), [10.0, 100.0])
    np.testing.assert_array_equal(m6.get_ydata(), [0.3, 0.03])


def run_plot(*args, cwd=None):
    return subprocess.run([sys.executable, SCRIPT, *map(str, args)], capture_output=True,
                          text=True, cwd=cwd, timeout=120)


@pytest.mark.parametrize("ext,magic", [(".png", b"\x89PNG\r\n\x1a\n"), (".svg", b"<svg"),
                                       (".pdf", b"%PDF-")])
def test_each_output_format_is_written(out, tmp_path, ext, magic):
    name = tmp_path / f"fig{ext}"
    r = run_plot(out / "peakcalc.psv", out / "spekstat.fs", out / "wna_0p20.tbl", "-o", name)
    assert r.returncode == 0, r.stderr
    data = name.read_bytes()
    assert (magic in data[:400]) if ext == ".svg" else data.startswith(magic)


def test_default_output_is_a_png_named_after_the_first_file(out, tmp_path):
    r = run_plot(out / "wavesynt.avd", cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "wavesynt.png").read_bytes().startswith(b"\x89PNG")


def test_help(tmp_path):
    r = run_plot("--help")
    assert r.returncode == 0 and "-o NAME" in r.stdout and ".pdf" in r.stdout


def test_unknown_broken_or_missing_files_give_one_line_and_a_failure(out, tmp_path):
    unknown = tmp_path / "notes.txt"
    unknown.write_text("not a result\n")
    broken = tmp_path / "broken.tbl"
    broken.write_text("".join(open(out / "wna_0p20.tbl").readlines()[:10]))
    missing = tmp_path / "absent.psv"
    for bad in (unknown, broken, missing):
        r = run_plot(out / "peakcalc.psv", bad, "-o", tmp_path / "x.png")
        assert r.returncode != 0
        err = r.stderr.strip().split("\n")
        assert len(err) == 1 and str(bad) in err[0], r.stderr
        assert not (tmp_path / "x.png").exists()
    r = run_plot(out / "peakcalc.psv", "-o", tmp_path / "x.gif")
    assert r.returncode != 0 and len(r.stderr.strip().split("\n")) == 1 and "x.gif" in r.stderr


def test_the_readme_plot_command(out):
    # the build tree's korva-plot as the README runs it, without PYTHONPATH: it finds the
    # korva package in the source tree by itself
    readme = open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8").read()
    (command,) = [l.split() for l in readme.split("\n")
                  if l.startswith("    ../build/korva-plot ")]
    name = command[command.index("-o") + 1]
    target = out / name
    if target.exists():
        target.unlink()
    exe = os.path.join(os.path.dirname(BIN_DIR), "korva-plot")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    r = subprocess.run([exe, *command[1:]], capture_output=True, text=True, cwd=out,
                       env=env, timeout=120)
    assert r.returncode == 0, r.stderr
    assert target.read_bytes().startswith(b"\x89PNG")

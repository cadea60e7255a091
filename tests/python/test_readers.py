"""korva.read on every output kind. Expected numbers come from the record layouts of
docs/output-files.md (read here by column with layout.py), from the example runs' known
sizes (3 magnitudes and 3 distances, npw2 = 8192 samples of dt = 0.005 s) and from hand
checks of the files."""
import math
import os
import re

import numpy as np
import pytest

import korva
from layout import read_body, read_line

# file, result type, layout of its lines (docs/output-files.md), the reader's arrays in
# the layout's field order
COLUMN_FILES = [
    ("peakcalc.psv", korva.ResponseSpectrum,
     "1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4",
     ["period", "frequency", "sd", "psv", "psa", "psa_over_pga", "domfreq"]),
    ("wavesynt.rs", korva.ResponseSpectrum,
     "1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,T45,E10.3,T62,E10.3",
     ["period", "frequency", "sd", "psv", "psa", "sem_psv"]),
    ("spekstat.rs", korva.ResponseSpectrum,
     "1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,T45,E10.3,T62,E10.3",
     ["period", "frequency", "sd", "psv", "psa", "sem_psv"]),
    ("wavesynt.avd", korva.TimeSeries, "1X,F11.6,1P,3(1X,E11.4)", ["time", "acc", "vel", "dis"]),
    ("spekstat.fs", korva.FourierSpectrum, "1P,2(2X,E11.4),4(1X,E11.4)",
     ["frequency", "model", "last", "rms", "mean", "ratio"]),
    ("peakscan.col", korva.CaseList,
     "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3",
     ["index", "damping", "period", "magnitude", "distance", "value_cgs", "value_g", "arias"]),
    ("gridsynt.col", korva.CaseList,
     "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3",
     ["index", "damping", "period", "magnitude", "distance", "value_cgs", "value_g", "arias"]),
]


@pytest.mark.parametrize("name,cls,fmt,names", COLUMN_FILES, ids=[c[0] for c in COLUMN_FILES])
def test_column_files_hold_the_numbers_at_their_layout_positions(out, name, cls, fmt, names):
    result = korva.read(out / name)
    assert isinstance(result, cls)
    rows = np.array(read_body(out / name, fmt), dtype=float)
    assert rows.shape[1] == len(names)
    for k, n in enumerate(names):
        np.testing.assert_array_equal(getattr(result, n), rows[:, k], err_msg=n)


def test_peak_motion_segments_by_layout(out):
    pk = korva.read(out / "peakcalc.pk")
    assert isinstance(pk, korva.PeakMotions)
    rows = read_body(out / "peakcalc.pk", "3(0P,1X,F7.3,1P,3(1X,E10.3))")
    for g, m in enumerate(("pgd", "pgv", "pga")):
        for j in range(4):
            np.testing.assert_array_equal(pk.segments[m][j], [rows[0][4 * g + j],
                                                              rows[1][4 * g + j]])
    # hand check of the file: pgd 5.818 cm, pgv 11.80 cm/s, pga 130.9 cm/s2
    assert (pk.pgd, pk.pgv, pk.pga) == (5.818, 11.80, 130.9)


def test_record_lengths_and_grids_follow_from_npw2_and_dt(out):
    # the example records have npw2 = 8192 samples of dt = 0.005 s (wavesynt.sum)
    avd = korva.read(out / "wavesynt.avd")
    assert len(avd.time) == 8192
    np.testing.assert_allclose(avd.time, np.arange(8192) * 0.005, atol=5e-7)
    fs = korva.read(out / "spekstat.fs")
    assert len(fs.frequency) == 8192 // 2 + 1
    np.testing.assert_allclose(fs.frequency, np.arange(4097) / (8192 * 0.005), rtol=5e-5)
    assert fs.frequency[-1] == 100.0  # the Nyquist frequency 1/(2 dt)
    np.testing.assert_allclose(fs.std, np.sqrt(fs.rms ** 2 - fs.mean ** 2), rtol=1e-12)


def test_first_lines_as_checked_by_hand(out):
    psv = korva.read(out / "peakcalc.psv")
    assert psv.label == "peakcalc" and psv.program == "peakcalc"
    assert [psv.period[0], psv.frequency[0], psv.sd[0], psv.psv[0], psv.psa[0]] == \
        [0.04, 25.0, 7.113e-3, 1.117, 175.5]
    assert len(psv.period) == 91  # the standard periods, 0.04 s to 15 s
    assert psv.period[-1] == 15.0
    cases = korva.read(out / "peakscan.col")
    assert cases.label == "wna"
    assert list(cases.period) == [-1.0, 0.0, 0.2, 1.0, 0.2]
    assert cases.value_g[2] == 0.3326 and cases.value_cgs[0] == 11.80


def test_peakgrid_table(out):
    t = korva.read(out / "wna_0p20.tbl")
    assert isinstance(t, korva.GridTable)
    assert (t.measure, t.unit, t.period, t.damping) == ("psa", "g", 0.2, 0.05)
    assert (t.maglow, t.maghigh, t.dmag, t.rlow, t.rhigh, t.dlogr) == \
        (5.0, 7.0, 1.0, 10.0, 100.0, 0.5)
    np.testing.assert_array_equal(t.magnitudes, [5.0, 6.0, 7.0])
    np.testing.assert_array_equal(t.log_distance, [1.0, 1.5, 2.0])
    np.testing.assert_allclose(t.distances, [10.0, 10 ** 1.5, 100.0])
    # the cells by their layout T3,F4.2,T9,20(1X,F6.3)
    lines = open(out / "wna_0p20.tbl").read().split("\n")[9:12]
    rows = [read_line(l, "T3,F4.2,T9,3(1X,F6.3)") for l in lines]
    np.testing.assert_array_equal(t.values, [r[1:] for r in rows])
    pgv = korva.read(out / "wna__pgv.tbl")
    assert (pgv.measure, pgv.unit) == ("pgv", "cm/s") and math.isnan(pgv.period)


def test_table_of_twenty_two_magnitudes_reads_its_continuation_lines(twenty_two_magnitudes):
    t = korva.read(twenty_two_magnitudes)
    assert (t.measure, t.unit, t.period) == ("psv", "cm/s", 0.5)
    np.testing.assert_allclose(t.magnitudes, 3.0 + 0.25 * np.arange(22))
    assert t.values.shape == (2, 22)
    np.testing.assert_array_equal(t.log_distance, [0.70, 1.70])
    # hand check: the last magnitude of each row's first line and the two continued ones
    assert list(t.values[0, 19:]) == [2.316, 2.395, 2.472]
    assert list(t.values[1, 19:]) == [1.210, 1.292, 1.372]
    assert t.values[0, 0] == -1.107 and t.values[1, 0] == -2.270


def test_gridquot_ratio_table_reads_asterisks_as_missing_with_a_warning(wide_ratio):
    with pytest.warns(korva.MissingValueWarning, match="asterisks"):
        q = korva.read(wide_ratio)
    assert isinstance(q, korva.RatioTable)
    assert (q.numerator, q.denominator) == ("num.tbl", "den.tbl")
    assert (q.measure, q.unit, q.period) == ("psa", "g", 0.2)
    # 10**(num - den) of the two input tables, to three decimals
    expected = [[10 ** 0.3, 10 ** 0.5, math.nan], [10 ** (0.413 - 0.5), 10 ** 0.2,
                                                    10 ** -0.25]]
    np.testing.assert_allclose(q.values, np.round(expected, 3), equal_nan=True)
    assert math.isnan(q.values[0, 2])


def test_gridquot_table_of_twenty_two_magnitudes(twenty_two_magnitudes, tmp_path):
    # a table divided by itself: every ratio 1; the heading line holds 20 magnitudes, the
    # others follow from maglow and dmag
    import shutil
    from conftest import run_program
    shutil.copy(twenty_two_magnitudes, tmp_path / "a.tbl")
    (tmp_path / "q.ctl").write_text("a.tbl a.tbl same.tbl\n")
    run_program("gridquot", ["q.ctl"], tmp_path)
    q = korva.read(tmp_path / "same.tbl")
    assert q.values.shape == (2, 22)
    assert np.all(q.values == 1.0)
    np.testing.assert_allclose(q.magnitudes, 3.0 + 0.25 * np.arange(22))


def test_smc_samples_by_column_and_header_slots(out):
    s = korva.read(out / "wna001.smc")
    assert isinstance(s, korva.SmcRecord)
    assert s.data_type == "1 UNCORRECTED ACCELEROGRAM"
    lines = open(out / "wna001.smc").read().split("\n")
    assert s.iheader[15] == 8 and s.iheader[16] == 8192 and len(s.samples) == 8192
    assert s.dt == 1 / 200.0
    # samples: 10-column fields that touch, taken here by a pattern of the field itself
    text = "".join(lines[27 + 8:])
    fields_seen = re.findall(r"[ -]\d\.\d{4}E[+-]\d", text)
    np.testing.assert_array_equal(s.samples, [float(v) for v in fields_seen])
    assert (s.samples < 0).sum() > 0 and "E-4-" in lines[35]  # negative fields do touch
    # the real header's extremes (slots 29 to 32) and "pk mtn =" (columns 42 to 50 of
    # text line 7) agree with the samples to their printed precision
    i_max, i_min = int(np.argmax(s.samples)), int(np.argmin(s.samples))
    assert s.rheader[28] == pytest.approx(i_max * s.dt)
    assert s.rheader[30] == pytest.approx(i_min * s.dt)
    assert s.samples[i_max] == pytest.approx(s.rheader[29], rel=1e-4)
    assert s.samples[i_min] == pytest.approx(s.rheader[31], rel=1e-4)
    assert lines[6][33:41] == "pk mtn ="
    assert float(lines[6][41:50]) == pytest.approx(s.samples[i_min], rel=1e-3)
    assert s.comments[3].startswith("|   simulation    1 of    2")


def test_smc_file_laid_out_by_hand(tmp_path):
    # a caller's own line 1 (negative data-type code), 2 comments, 10 samples: a full line
    # of 8 touching fields and a last line of 2, one field too wide (asterisks)
    samples = ["-1.2345E-3", " 9.8765E+2", "-5.0000E-1", " 0.0000E+0", "-7.7770E+9",
               " 1.0000E-9", "**********", " 3.1416E+0", "-2.7183E+1", " 4.0000E+3"]
    iheader = [-32768] * 48
    iheader[15], iheader[16] = 2, 10
    rheader = ["  0.1700000E+39"] * 50
    rheader[1] = "  0.1000000E+03"
    lines = ["station XYZ, component N".ljust(80)] + ["*".ljust(80)] * 10
    lines += ["".join(f"{v:10d}" for v in iheader[k:k + 8]) for k in range(0, 48, 8)]
    lines += ["".join(rheader[k:k + 5]) for k in range(0, 50, 5)]
    lines += ["| first comment".ljust(80), "| second comment".ljust(80)]
    lines += ["".join(samples[:8]), "".join(samples[8:])]
    path = tmp_path / "hand.smc"
    path.write_text("\n".join(lines) + "\n")
    with pytest.warns(korva.MissingValueWarning, match="1 field"):
        s = korva.read(path)
    assert s.data_type == "station XYZ, component N" and s.dt == 0.01
    assert s.comments[1].rstrip() == "| second comment"
    expected = [-1.2345e-3, 987.65, -0.5, 0.0, -7.777e9, 1e-9, math.nan, 3.1416, -27.183, 4e3]
    np.testing.assert_array_equal(s.samples, expected)
    np.testing.assert_allclose(s.time, np.arange(10) * 0.01)


def test_summaries(out):
    pc = korva.read(out / "peakcalc.sum")
    assert isinstance(pc, korva.RunSummary) and pc.program == "peakcalc"
    (pair,) = pc.pairs
    # hand check of the file's pair block
    assert (pair["r"], pair["amag"], pair["kappa"]) == (20.0, 6.5, 0.035)
    assert (pair["pga"], pair["pgv"], pair["pgd"], pair["arias"]) == (131.0, 11.8, 5.82, 17.9)
    assert pair["spectrum"]["psa"][0] == 176.0 and len(pair["spectrum"]["period"]) == 91
    ws = korva.read(out / "wavesynt.sum")
    (pair,) = ws.pairs
    assert (pair["pgd"], pair["sem_pgd"], pair["pga"], pair["sem_pga"]) == \
        (6.01, 0.081, 146.0, 0.0279)
    assert (pair["arias"], pair["sem_arias"]) == (18.0, 0.0237)
    assert len(pair["spectrum"]["psa"]) == 9
    pg = korva.read(out / "peakgrid.sum")
    assert isinstance(pg, korva.PeakgridSummary)
    # the README's table names and the periods of examples/peakgrid.ctl
    assert pg.tables == ["wna__pgv.tbl", "wna__pga.tbl", "wna_0p20.tbl", "wna_1p00.tbl"]
    assert list(pg.perosc) == [-1.0, 0.0, 0.2, 1.0] and list(pg.ampzel) == [1.0] * 4
    gq = korva.read(out / "gridquot.sum")
    assert gq.divisions == [("wna_0p20.tbl", "wna__pga.tbl", "sa02_pga.tbl"),
                            ("wna_1p00.tbl", "wna__pga.tbl", "sa10_pga.tbl")]
    for name, program in (("peakscan.sum", "peakscan"), ("gridsynt.sum", "gridsynt"),
                          ("accwrite.sum", "accwrite")):
        assert korva.read(out / name).program == program


def test_csv_files(tmp_path):
    p = tmp_path / "t.csv"
    p.write_text("magnitude,distance_km,measure,period_s,damping,value,unit\n"
                 "5,10,pga,,,0.125,g\n6.5,100,psa,0.2,0.05,1e-3,g\n")
    t = korva.read(p)
    assert isinstance(t, korva.CsvTable)
    np.testing.assert_array_equal(t["magnitude"], [5.0, 6.5])
    assert list(t["measure"]) == ["pga", "psa"]
    assert math.isnan(t["period_s"][0]) and t["period_s"][1] == 0.2
    assert t.units["distance_km"] == "km" and t.units["period_s"] == "s"
    bad = tmp_path / "bad.csv"
    bad.write_text("period_s,psa_g\n0.1,0.2\n0.3\n")
    with pytest.raises(korva.KorvaFileError, match=r"bad\.csv: line 3"):
        korva.read(bad)


def _cut(src, dst, n_lines):
    with open(src) as f:
        dst.write_text("".join(f.readlines()[:n_lines]))
    return dst


def test_unknown_and_broken_files_name_the_file(out, tmp_path):
    cases = [
        (tmp_path / "notes.txt", "a file of notes\n", "no known layout"),
        (tmp_path / "empty.txt", "", "no known layout"),
        (_cut(out / "wna_0p20.tbl", tmp_path / "short.tbl", 10), None, "cut short"),
        (_cut(out / "wna001.smc", tmp_path / "short.smc", 40), None, "cut short"),
    ]
    psv = open(out / "peakcalc.psv").read().split("\n")
    psv[3] = psv[3][:25] + "x.xxxE+00" + psv[3][34:]
    cases.append((tmp_path / "bad.psv", "\n".join(psv), "line 4"))
    for path, text, what in cases:
        if text is not None:
            path.write_text(text)
        with pytest.raises(korva.KorvaFileError) as e:
            korva.read(path)
        assert str(path) in str(e.value) and what in str(e.value), str(e.value)
    (tmp_path / "bin.dat").write_bytes(b"\x00\x01\x02")
    with pytest.raises(korva.KorvaFileError, match="binary"):
        korva.read(tmp_path / "bin.dat")
    assert korva.recognise(tmp_path / "notes.txt") is None
    assert korva.recognise(out / "sa02_pga.tbl") == "ratio_table"


def test_data_frames(out, twenty_two_magnitudes):
    pd = pytest.importorskip("pandas")
    f = korva.read(twenty_two_magnitudes).to_frame()
    assert isinstance(f, pd.DataFrame) and len(f) == 2 * 22
    assert list(f.columns) == ["magnitude", "distance", "log_distance", "value"]
    assert f["value"].iloc[21] == 2.472 and f["magnitude"].iloc[21] == 8.25
    assert len(korva.read(out / "wna002.smc").to_frame()) == 8192


def test_summary_of_two_pairs(out, tmp_path):
    # the example's answers with a second pair (50 km, M 7) before the last "n"
    from conftest import run_program
    answers = open(out.parent / "examples" / "peakcalc.answers").read().split("\n")
    answers = [a.replace("../examples/", str(out.parent / "examples") + "/")
               for a in answers if a != ""][:-1] + ["y", "50", "7.0", "second.psv", "n", "n"]
    (tmp_path / "two.answers").write_text("\n".join(answers) + "\n")
    run_program("peakcalc", [], tmp_path, stdin=str(tmp_path / "two.answers"))
    s = korva.read(tmp_path / "peakcalc.sum")
    assert [(p["r"], p["amag"]) for p in s.pairs] == [(20.0, 6.5), (50.0, 7.0)]
    assert [len(p["spectrum"]["period"]) for p in s.pairs] == [91, 91]
    assert s.pairs[1]["pga"] < s.pairs[0]["pga"]  # farther away
    second = korva.read(tmp_path / "second.psv")
    assert second.label == "second__" and len(second.psa) == 91  # padded to 8 with "_"


def test_table_of_thirty_magnitudes_the_most_a_table_holds(tmp_path, twenty_two_magnitudes):
    # the 22-magnitude run's inputs with nmag = 30 and 3 distances: the heading holds 20 + 10
    # magnitudes, each row 20 + 10 values; the cells read here by the two lines' layouts
    import shutil
    from conftest import run_program
    inputs = os.path.join(os.path.dirname(os.path.dirname(twenty_two_magnitudes)), "inputs")
    shutil.copy(os.path.join(inputs, "rock.params"), tmp_path)
    ctl = open(os.path.join(inputs, "grid.ctl")).read()
    ctl = ctl.replace(" 3.0 0.25 22", " 3.0 0.25 30").replace(" 5.0 50.0 2", " 5.0 50.0 3")
    (tmp_path / "grid.ctl").write_text(ctl)
    run_program("peakgrid", ["grid.ctl"], tmp_path)
    # M 10.00 and 10.25 do not fit the heading's F4.2: asterisks, taken from the grid
    with pytest.warns(korva.MissingValueWarning, match="2 field"):
        t = korva.read(tmp_path / "w___0p50.tbl")
    np.testing.assert_allclose(t.magnitudes, 3.0 + 0.25 * np.arange(30))
    lines = open(tmp_path / "w___0p50.tbl").read().split("\n")
    assert lines[9].split()[-2:] == ["****", "****"]  # the heading's continuation line
    for i in range(3):
        first = read_line(lines[10 + 2 * i], "T3,F4.2,T9,20(1X,F6.3)")
        rest = read_line(lines[11 + 2 * i], "10(1X,F6.3)")
        assert t.log_distance[i] == first[0]
        np.testing.assert_array_equal(t.values[i], first[1:] + rest)
    # rlow 5 km to rhigh 50 km in 3 steps: dlogr 0.5; log10 r printed to 2 decimals
    assert t.dlogr == 0.5
    np.testing.assert_allclose(t.distances, 5.0 * 10 ** (0.5 * np.arange(3)), rtol=0.012)

"""The parameter file as a Model: byte-identical round trip, fields by name, changed
copies, and the refusals of the programs' reader as ValueErrors naming the field."""

import numpy as np
import pytest

import korva
from conftest import ALL_PARAMETER_FILES, MODELS


def readable(paths):
    out = []
    for p in paths:
        try:
            korva.Model.read(p)
            out.append(p)
        except ValueError:
            pass
    return out


@pytest.mark.parametrize("path", readable(ALL_PARAMETER_FILES), ids=lambda p: p.name)
def test_round_trip_is_byte_identical(path, tmp_path):
    model = korva.Model.read(path)
    model.write(tmp_path / "out.params")
    assert (tmp_path / "out.params").read_bytes() == path.read_bytes()
    # setting fields to the values they hold leaves every byte
    same = model.replace(stressc=model.stressc, famp=model.famp, title=model.title)
    assert same.text == model.text


@pytest.mark.parametrize("path", readable(ALL_PARAMETER_FILES), ids=lambda p: p.name)
def test_changed_fields_are_read_back_from_every_file(path):
    # one field of each group of lines, and a list with its count: the reader of the
    # programs finds the new values, and every other field as it was
    m = korva.Model.read(path)
    changes = {"stressc": m.stressc * 2, "akappa": m.akappa + np.float32(0.01),
               "c_q": m.c_q + np.float32(0.5), "famp": m.famp * np.float32(1.5),
               "amp": m.amp, "fcut": 0.2, "zup": m.zup + 1, "dt": 0.01, "nsims": 2}
    changed = m.replace(**changes)
    for name, value in changes.items():
        np.testing.assert_array_equal(changed[name], np.float32(value), err_msg=name)
    for name, value in m.fields().items():
        if name not in changes and name != "fup":
            np.testing.assert_array_equal(changed[name], value, err_msg=name)


def test_every_repository_parameter_file_is_read_or_refused_by_name():
    # the files of the repository that the reader refuses: one holds 51 segments, one ends
    # early (gridsynt's golden case of a short parameter file)
    refused = sorted(set(ALL_PARAMETER_FILES) - set(readable(ALL_PARAMETER_FILES)))
    assert sorted(p.name for p in refused) == ["bad.params", "nsegs51.params"]
    by_name = {p.name: p for p in refused}
    with pytest.raises(ValueError, match=r"line 16: nsegs = 51 exceeds the 50"):
        korva.Model.read(by_name["nsegs51.params"])
    with pytest.raises(ValueError, match=r"bad.params"):
        korva.Model.read(by_name["bad.params"])


def test_fields_by_name_hold_the_file_values():
    # examples/wna-generic-rock.params, read by eye
    m = korva.Model.read(MODELS["wna"])
    expected = {"rho": 2.8, "beta": 3.5, "numsource": 1, "stressc": 70.0, "nsegs": 2,
                "Qr1": 180.0, "c_q": 3.5, "namps": 11, "fm": 100.0, "akappa": 0.035,
                "zup": 10.0, "osc_crrctn": 1, "indxwind": 1, "dt": 0.005, "seed": 123.0,
                "nsims": 20}
    for name, value in expected.items():
        assert m[name] == np.float32(value), name
        assert getattr(m, name) == np.float32(value), name
    assert m.stress == m.stressc and m.kappa == m.akappa
    assert m.title == "WNA generic rock, single-corner source, 70 bars"
    np.testing.assert_array_equal(m.rlow, np.float32([1.0, 40.0]))
    assert m.famp[-1] == np.float32(61.2) and m.amp[-1] == np.float32(4.0)
    # fup = min(fm/amp_cutoff^0.25, -ln(amp_cutoff)/(pi akappa)) = 6.9078/(pi 0.035) Hz
    assert m.fup == pytest.approx(62.823, abs=1e-3)


CHANGES = [
    # (changes, field read back, value)
    ({"stress": 100.0}, "stressc", 100.0),
    ({"kappa": 0.02}, "akappa", 0.02),
    ({"Qr1": 250.0, "s1": 0.5}, "s1", 0.5),
    ({"nsims": 7, "seed": 99.0}, "nsims", 7),
    ({"famp": [0.1, 1.0, 10.0], "amp": [1.0, 1.5, 2.0]}, "namps", 3),
    ({"rlow": [1.0], "a_s": [-1.0], "b_s": [0.0], "m_s": [6.5]}, "nsegs", 1),
    ({"title": "another title"}, "title", "another title"),
]


@pytest.mark.parametrize("changes,name,value", CHANGES)
def test_replace_returns_a_changed_copy(changes, name, value, tmp_path):
    m = korva.Model.read(MODELS["wna"])
    before = m.fields()
    changed = m.replace(**changes)
    assert changed[name] == (value if isinstance(value, str) else np.float32(value))
    assert m.fields().keys() == before.keys() and m.text == korva.Model.read(MODELS["wna"]).text
    # what is written reads back the same, and the other fields are untouched
    changed.write(tmp_path / "c.params")
    again = korva.Model.read(tmp_path / "c.params")
    untouched = set(before) - set(changes) - {"nsegs", "namps", "fup", "stressc", "akappa"}
    for key in untouched:
        np.testing.assert_array_equal(again[key], before[key], err_msg=key)
    assert again.text == changed.text


def test_setting_a_field_changes_the_model_in_place():
    m = korva.Model.read(MODELS["wna"])
    m.akappa = 0.01
    assert m.akappa == np.float32(0.01)
    # fup follows the kappa: -ln(0.001)/(pi 0.01) = 219.9 Hz > fm/0.001^0.25 = 562 Hz? no:
    # the smaller of 219.9 and 562.3
    assert m.fup == pytest.approx(219.88, abs=0.01)
    # the remark of a rewritten value line is kept
    with_remark = korva.Model(m.text.replace(" 100.0 0.01 0.0 6.0", " 100.0 0.01 0.0 6.0 ! dimin"))
    assert " 100.0 0.02 0.0 6.0 ! dimin" in with_remark.replace(kappa=0.02).text


REFUSALS = [
    # (changes, what the message must say)
    ({"rho": -2.8}, r"line 3: rho = -2.8 refused"),
    ({"beta": 0.0}, r"beta = 0 refused"),
    ({"pf": -1.0}, r"pf = -1 refused"),
    ({"numsource": 2.5}, r"numsource = 2.5 refused: numsource is an integer"),
    ({"Qr1": -1.0}, r"Qr1 = -1 refused"),
    ({"famp": [3.0, 2.0], "amp": [1.0, 1.0]}, r"famp\(2\) = 2 refused"),
    ({"famp": [1.0, 2.0]}, r"famp, amp refused: the lists of namps must have one length"),
    ({"zup": -1.0}, r"zup = -1 refused"),
    ({"dt": 0.0}, r"dt = 0 refused"),
    ({"stressc": float("nan")}, r"stressc = nan refused"),
    ({"nosuchfield": 1.0}, r"nosuchfield: no such field"),
    ({"fup": 50.0}, r"fup is derived"),
    ({"nsegs": 3}, r"nsegs is the length of its lists"),
    ({"title": "x" * 71}, r"title = .* refused: a title is one line of at most 70"),
]


@pytest.mark.parametrize("changes,message", REFUSALS)
def test_invalid_values_raise_value_error_naming_the_field(changes, message):
    m = korva.Model.read(MODELS["wna"])
    with pytest.raises(ValueError, match=message):
        m.replace(**changes)
    assert m.text == korva.Model.read(MODELS["wna"]).text  # the model is left as it was


def test_unreadable_file_names_the_line(tmp_path):
    text = MODELS["wna"].read_text().replace(" 2.8 3.5 0.707 0.55 2.0", " 2.8 x 0.707 0.55 2.0")
    with pytest.raises(ValueError, match=r"bad\.params: line 3"):
        korva.Model(text, name=str(tmp_path / "bad.params"))


def test_a_family_the_file_does_not_serve_raises_when_used():
    text = MODELS["wna"].read_text()
    # the rv line refused: the time-domain programs pass over it and still simulate
    bad_rv = korva.Model(text.replace(" 10.0 0.00001 0.001 1", " -1.0 0.00001 0.001 1"))
    with pytest.raises(ValueError, match=r"line 45: zup = -1 refused"):
        bad_rv.rv(6.0, 10.0, [0.1])
    assert bad_rv.simulate(6.0, 10.0, nsims=1, periods_s=[]).acc.shape[0] == 1
    # a file that ends after the rv line serves the random-vibration programs only
    rv_only = korva.Model(text[:text.index("!window params")])
    assert rv_only.rv(6.0, 10.0, [0.1]).psa.shape == (1, 1, 1)
    assert "dt" not in rv_only.fields()
    with pytest.raises(ValueError, match=r"model.params: end of input after line 45"):
        rv_only.simulate(6.0, 10.0)


def test_an_illegal_source_model_stops_the_computation():
    # the reader takes any numsource; the source model refuses an illegal one when used
    m = korva.Model.read(MODELS["wna"]).replace(numsource=11)
    with pytest.raises(RuntimeError, match=r"numsource =\s+11"):
        m.rv(6.0, 10.0, [0.1])

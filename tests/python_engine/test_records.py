"""Simulation.write and the record writers of the engine: accwrite's files of every format
are the files Simulation.write gives for the same records, every format reads back to the
32-bit samples where it holds them, a record read in one format and written in another
keeps them, and the C++ readers of the programs read what the Python readers read."""

import numpy as np
import pytest

import korva
from conftest import copy_model, run

FORMATS = ["smc", "at2", "mseed", "csv"]


def formats():
    return [f for f in FORMATS if f != "mseed" or korva._engine.mseed_available]


@pytest.fixture
def accwrite_run(workdir):
    copy_model("wna", workdir)
    (workdir / "acc.ctl").write_text("\n".join([
        "!", "api records", "!", "acc.sum", "!", "model.params", "!", "rec", "!",
        " 6.5 20.0", "!", " 3 2 2"]) + "\n")
    for fmt in formats():
        run("accwrite", workdir, ["acc.ctl", "--quiet", "--format", fmt])
    model = korva.Model.read(workdir / "model.params")
    return workdir, model.simulate(6.5, 20.0, nsims=3, periods_s=[], fourier=False)


def test_accwrite_and_simulation_write_agree(accwrite_run):
    workdir, sim = accwrite_run
    for fmt in formats():
        if fmt == "smc":
            continue  # SMC comments carry the program's date and control file
        names = sim.write(workdir / f"api.{fmt}")
        assert [n.rsplit("/", 1)[1] for n in names] == [f"api00{k}.{fmt}" for k in (1, 2, 3)]
        program = (workdir / f"rec001.{fmt}").read_bytes()
        api = (workdir / f"api002.{fmt}").read_bytes()
        if fmt == "at2":  # line 2 names the run: the title, or korva.Model.simulate
            program, api = program.split(b"\n", 2)[2], api.split(b"\n", 2)[2]
        assert program == api, fmt


def test_every_format_reads_back_to_the_samples(accwrite_run):
    workdir, sim = accwrite_run
    for fmt in formats():
        sim.write(workdir / f"one.{fmt}", record=3)
        r = korva.read(workdir / f"one.{fmt}")
        assert r.dt == 0.005 and r.format == fmt
        acc = r.acc_in("cm/s2").astype(np.float32)
        if fmt == "smc":  # five significant digits
            np.testing.assert_allclose(acc, sim.acc[2], rtol=5e-5, atol=1e-9)
        else:
            np.testing.assert_array_equal(acc, sim.acc[2])
        # the programs' reader reads the same
        (cpp,) = korva._engine.read_records(str(workdir / f"one.{fmt}"))
        assert cpp["dt"] == r.dt and cpp["units"] == r.units
        np.testing.assert_array_equal(cpp["acc"].astype(np.float32), r.acc.astype(np.float32))


def test_a_record_changes_format_and_keeps_its_samples(accwrite_run):
    workdir, _ = accwrite_run
    chain = [f for f in ["at2", "mseed", "csv", "at2"] if f in formats()]
    first = korva.read(workdir / f"rec002.{chain[0]}")
    r = first
    for k, fmt in enumerate(chain[1:]):
        r.write(workdir / f"chain{k}.{fmt}")
        r = korva.read(workdir / f"chain{k}.{fmt}")
        np.testing.assert_array_equal(r.acc_in("cm/s2").astype(np.float32),
                                      first.acc_in("cm/s2").astype(np.float32))
    # AT2 -> ... -> AT2: the sample lines are the same text
    assert (workdir / f"chain{len(chain) - 2}.at2").read_text().split("\n")[4:] == \
        (workdir / "rec002.at2").read_text().split("\n")[4:]


@pytest.mark.parametrize("kwargs, message", [
    ({"format": "sac"}, "smc, at2, mseed or csv"),
    ({"station": "TOOLONG", "format": "mseed"}, "--station"),
    ({"start_time": "yesterday", "format": "mseed"}, "--start-time"),
])
def test_write_refusals(accwrite_run, kwargs, message):
    workdir, sim = accwrite_run
    if kwargs["format"] == "mseed" and not korva._engine.mseed_available:
        pytest.skip("built without libmseed")
    with pytest.raises(ValueError, match=message):
        sim.write(workdir / "x.rec", record=1, **kwargs)


@pytest.mark.parametrize("samples, fmt, message", [
    ([1e300, 0.0], "csv", "sample 1 = .* is no 32-bit value"),
    ([0.0, float("nan")], "at2", "sample 2 is not a finite number"),
    ([], "at2", "without samples"),
])
def test_write_record_refusals(workdir, samples, fmt, message):
    with pytest.raises(ValueError, match=message):
        korva.write_record(workdir / f"x.{fmt}", samples, 0.005)

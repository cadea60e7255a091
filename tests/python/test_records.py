"""korva.read on record files laid out by hand from the formats' definitions: a PEER AT2
file (four header lines, blank-separated samples in g), SEED 2.4 data records byte by byte
(48-byte fixed header, blockette 1000, the data in each encoding, Steim frames with X0 and
Xn), an SMC file with an agency's unpadded lines, and the CSV time series; then accwrite's
files of every format, read back to the same samples."""
import os
import struct
import subprocess

import numpy as np
import pytest

import korva
from conftest import BIN_DIR, SOURCE_DIR

HEAD = ("PEER NGA STRONG MOTION DATABASE RECORD\n"
        "Imperial Valley, 10/15/79, El Centro Array #9, 180\n"
        "ACCELERATION TIME SERIES IN UNITS OF G\n")
SAMPLES = ("  .1234567E-03  -.2345678E-03   .3456789E-03  -.4567890E-03   .5678901E-03\n"
           "  .6789012E-03\n")
VALUES = [.1234567E-03, -.2345678E-03, .3456789E-03, -.4567890E-03, .5678901E-03,
          .6789012E-03]


@pytest.mark.parametrize("line4, dt", [
    ("NPTS=     6, DT=   .0050 SEC", 0.005),   # NGA-West2
    ("NPTS= 6 DT= .005", 0.005),                # no comma, no unit
    ("NPTS=6,DT=.0100SEC", 0.01),               # nothing between the fields
    ("npts =  6, dt = 0.02 sec", 0.02),         # lower case, blanks around '='
    ("     6   .0050    NPTS, DT", 0.005),      # the older form
])
def test_at2_fourth_line_variants(tmp_path, line4, dt):
    p = tmp_path / "r.at2"
    p.write_text(HEAD + line4 + "\n" + SAMPLES)
    r = korva.read(p)
    assert r.format == "at2" and r.units == "g" and r.dt == dt
    assert list(r.acc) == VALUES
    assert (r.station, r.component) == ("El Centro Array #9", "180")
    np.testing.assert_array_equal(r.acc_in("cm/s2"), np.array(VALUES) * 981.0)


@pytest.mark.parametrize("text, reason", [
    (HEAD + "NPTS=     7, DT=   .0050 SEC\n" + SAMPLES, "gives NPTS = 7, but the file holds 6"),
    (HEAD + "NPTS=     5, DT=   .0050 SEC\n" + SAMPLES, "holds more samples than that"),
    (HEAD + "NPTS=     6, DT=   .0000 SEC\n" + SAMPLES, "is not a sample interval"),
    (HEAD + "NPTS=     6\n" + SAMPLES, "lacks NPTS= or DT="),
    (HEAD + "NPTS=     6, DT=   .0050 SEC\n  .12345x7E-03\n", "line 5"),
])
def test_at2_refusals(tmp_path, text, reason):
    p = tmp_path / "bad.at2"
    p.write_text(text)
    with pytest.raises(korva.KorvaFileError, match=reason) as e:
        korva.read(p)
    assert str(p) in str(e.value)


# ---- miniSEED: one 512-byte SEED data record ----------------------------------------------

def seed_record(channel, encoding, nsamples, data, rate_factor=200, start_frac=0, seq=1):
    """Fixed header: sequence number, quality D, station, location, channel, network,
    BTime 2000-001 00:00:00 + start_frac/10000 s, sample count, rate factor and multiplier,
    one blockette, data at 64, blockette 1000 at 48; blockette 1000: encoding, big-endian,
    2^9 bytes."""
    head = (f"{seq:06d}D ".encode() + b"STA01" + b"00" + channel.encode() + b"XX" +
            struct.pack(">HHBBBBHHhhBBBBiHH", 2000, 1, 0, 0, 0, 0, start_frac, nsamples,
                        rate_factor, 1, 0, 0, 0, 1, 0, 64, 48))
    b1000 = struct.pack(">HHBBBB", 1000, 0, encoding, 1, 9, 0)
    rec = head + b1000 + bytes(8) + data
    return rec + bytes(512 - len(rec))


def words(ws):
    return b"".join(struct.pack(">I", w & 0xFFFFFFFF) for w in ws)


# samples 10, 12, 9, 9, 300, -5: differences 2, -3, 0, 291, -305 after X0 = 10
STEIM1 = words([0x01800000, 10, -5, 0x0002FD00, 0x0123FECF])  # 4 x 8 bits, 2 x 16 bits
STEIM2 = words([0x01800000, 10, -5, 0x0002FD00, 0x8091FECF])  # 4 x 8 bits, 2 x 15 bits
INTS = [10, 12, 9, 9, 300, -5]


@pytest.mark.parametrize("encoding, n, data, expected, name, units", [
    (1, 6, struct.pack(">6h", *INTS), INTS, "INT16", "counts"),
    (3, 6, struct.pack(">6i", *INTS), INTS, "INT32", "counts"),
    (4, 3, struct.pack(">3I", 0x3FC00000, 0xC0100000, 0x3A83126F),
     [1.5, -2.25, float(np.float32(0.001))], "FLOAT32", "cm/s2"),
    (5, 1, struct.pack(">Q", 0x3FB999999999999A), [0.1], "FLOAT64", "cm/s2"),
    (10, 6, STEIM1, INTS, "STEIM1", "counts"),
    (11, 6, STEIM2, INTS, "STEIM2", "counts"),
])
def test_mseed_encodings(tmp_path, encoding, n, data, expected, name, units):
    p = tmp_path / "r.mseed"
    p.write_bytes(seed_record("HNZ", encoding, n, data))
    r = korva.read(p)
    assert list(r.acc) == expected and r.encoding == name and r.units == units
    assert r.dt == 0.005 and r.start_time == "2000-01-01T00:00:00.000000Z"
    assert (r.network, r.station, r.location, r.component) == ("XX", "STA01", "00", "HNZ")


def test_mseed_channels(tmp_path):
    p = tmp_path / "three.mseed"
    p.write_bytes(seed_record("HNZ", 11, 6, STEIM2) + seed_record("HNE", 10, 6, STEIM1, seq=2)
                  + seed_record("HNZ", 10, 6, STEIM1, start_frac=300, seq=3))
    hnz, hne = korva.read_records(p)
    assert (hnz.component, list(hnz.acc)) == ("HNZ", INTS + INTS)
    assert (hne.component, list(hne.acc)) == ("HNE", INTS)
    with pytest.raises(korva.KorvaFileError, match="holds 2 channels"):
        korva.read(p)


GOOD = seed_record("HNZ", 10, 6, STEIM1)


@pytest.mark.parametrize("data, reason", [
    (seed_record("HNZ", 99, 6, STEIM1), "has encoding 99"),
    (GOOD[:300], "cut short: 300 bytes"),
    (GOOD + GOOD[:100], "cut short: 100 bytes"),
    (seed_record("HNZ", 10, 6, words([0x01800000, 10, 7, 0x0002FD00, 0x0123FECF])),
     "differs from the Steim frames' last value"),
    (seed_record("HNZ", 10, 7, STEIM1), "its header gives 7 samples, its data hold 6"),
    (seed_record("HNZ", 10, 6, STEIM1, rate_factor=0), "is not a rate"),
    (GOOD + seed_record("HNZ", 10, 6, STEIM1, start_frac=900, seq=2), "a gap"),
    (GOOD + seed_record("HNZ", 10, 6, STEIM1, rate_factor=100, start_frac=300, seq=2),
     "changes its sample rate from 200"),
])
def test_mseed_refusals(tmp_path, data, reason):
    p = tmp_path / "bad.mseed"
    p.write_bytes(data)
    with pytest.raises(korva.KorvaFileError, match=reason) as e:
        korva.read_records(p)
    assert str(p) in str(e.value)


# ---- SMC of another agency, CSV time series ------------------------------------------------

def smc_text(sps, npts, samples):
    ints = "".join(f"{(1 if k == 16 else npts if k == 17 else -999):10d}"
                   + ("\n" if k % 8 == 0 else "") for k in range(1, 49))
    reals = "".join((sps if k == 2 else "  0.1000000E+31") + ("\n" if k % 5 == 0 else "")
                    for k in range(1, 51))
    text = "".join(f"line {k}\n" for k in range(2, 12))
    return "2 CORRECTED ACCELEROGRAM\n" + text + ints + reals + "| a comment\n" + samples


def test_smc_of_an_agency(tmp_path):
    p = tmp_path / "a.smc"
    p.write_text(smc_text("  0.1000000E+03", 3, " 1.2345E+0-6.7890E-1 0.0000E+0\n"))
    r = korva.read(p)
    assert list(r.acc) == [1.2345, -0.6789, 0.0] and r.dt == 0.01 and r.units == "cm/s2"
    assert r.ivalues[0] is None and r.ivalues[15] == 1 and np.isnan(r.rvalues[0])


@pytest.mark.parametrize("sps, npts, samples, reason", [
    ("  0.1000000E+31", 3, " 1.2345E+0-6.7890E-1 0.0000E+0\n", "rheader\\(2\\) is undefined"),
    ("  0.1000000E+03", 9, " 1.2345E+0-6.7890E-1 0.0000E+0\n", "line 29: sample"),
    ("  0.1000000E+03", 2, " 1.2345E+0-6.7890E-1 0.0000E+0\n", "beyond the 2"),
])
def test_smc_refusals(tmp_path, sps, npts, samples, reason):
    p = tmp_path / "bad.smc"
    p.write_text(smc_text(sps, npts, samples))
    with pytest.raises(korva.KorvaFileError, match=reason):
        korva.read(p)


@pytest.mark.parametrize("text, reason", [
    ("time_s,acc_g\n0,1\n0.01,2\n0.03,3\n", "is off the step"),
    ("time_s,acc_g\n0,1\n", "two samples at least"),
])
def test_csv_record(tmp_path, text, reason):
    p = tmp_path / "r.csv"
    p.write_text("time_s,acc_cm_s2,vel_cm_s\n0,1.5,0\n0.01,-2,0\n0.02,0.25,0\n")
    r = korva.read(p)
    assert list(r.acc) == [1.5, -2.0, 0.25] and r.dt == 0.01 and r.units == "cm/s2"
    p.write_text(text)
    with pytest.raises(korva.KorvaFileError, match=reason):
        korva.read(p)


# ---- accwrite's files of every format ------------------------------------------------------

@pytest.fixture(scope="module")
def formats_run(tmp_path_factory):
    d = tmp_path_factory.mktemp("formats")
    (d / "out").mkdir()
    subprocess.run(["cp", "-r", os.path.join(SOURCE_DIR, "examples"), str(d)], check=True)
    for fmt in ("smc", "at2", "mseed", "csv"):
        r = subprocess.run([os.path.join(BIN_DIR, "accwrite"), "../examples/accwrite.ctl",
                            "--format", fmt, "--quiet"], cwd=d / "out", capture_output=True)
        if fmt == "mseed" and r.returncode != 0 and b"without libmseed" in r.stderr:
            continue
        assert r.returncode == 0, r.stderr
    return d / "out"


def test_every_format_of_accwrite_reads_back_alike(formats_run):
    at2 = korva.read(formats_run / "wna002.at2")
    csv = korva.read(formats_run / "wna002.csv")
    smc = korva.read(formats_run / "wna002.smc")
    expected = csv.acc.astype(np.float32)  # the 32-bit samples, shortest decimals
    np.testing.assert_array_equal(at2.acc_in("cm/s2").astype(np.float32), expected)
    assert at2.dt == csv.dt == smc.dt == 0.005 and len(smc.acc) == 8192
    np.testing.assert_allclose(smc.acc, expected, rtol=5e-5, atol=1e-9)  # 5 digits
    if (formats_run / "wna002.mseed").exists():
        ms = korva.read(formats_run / "wna002.mseed")
        np.testing.assert_array_equal(ms.acc.astype(np.float32), expected)
        assert (ms.network, ms.station, ms.location, ms.component) == ("XX", "KORVA", "00",
                                                                        "HNZ")
        assert ms.start_time == "2000-01-01T00:00:00.000000Z"


def test_korva_plot_draws_records_of_every_format(formats_run):
    from korva import plots
    names = [n for n in ("wna001.at2", "wna001.mseed", "wna001.csv")
             if (formats_run / n).exists()]
    records = [korva.read(formats_run / n) for n in names]
    fig = plots.figure(records)
    assert len(fig.axes) == 4 * len(records)
    for k, r in enumerate(records):  # the acceleration axes: the samples in cm/s2
        np.testing.assert_array_equal(fig.axes[4 * k].lines[0].get_ydata(), r.acc_in("cm/s2"))

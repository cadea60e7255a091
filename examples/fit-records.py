#!/usr/bin/env python3
"""The worked example of korva-fit (docs/fit.md): accelerograms simulated by accwrite for
4 events at 6 stations of a model whose stress (per event) and kappa (per station) are
known, and the table korva-fit reads them by.

    PYTHONPATH=build/python python3 examples/fit-records.py --bin-dir build/bin --out out/fit
    build/korva-fit out/fit/data.csv --params examples/wna-generic-rock.params \\
        --free stress,kappa --per-event stress --per-station kappa --bootstrap 200 \\
        --seed 1 -o out/fit/result

The model is the bundled one (examples/wna-generic-rock.params) with the stress of each
event and the kappa of each station of the tables below; each record has a seed of its
own. out/fit/truth.csv lists the true values beside which to read estimates.csv.
"""
import argparse
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
for path in (ROOT / "build" / "python", ROOT / "python"):
    if (path / "korva").is_dir():
        sys.path.insert(0, str(path))
        break
import korva  # noqa: E402

# event: (magnitude, stress in bars); station: (distance in km, kappa in s)
EVENTS = {"E1": (5.0, 40.0), "E2": (5.7, 80.0), "E3": (6.3, 120.0), "E4": (6.9, 60.0)}
STATIONS = {"ST1": (12.0, 0.015), "ST2": (25.0, 0.025), "ST3": (40.0, 0.035),
            "ST4": (65.0, 0.045), "ST5": (100.0, 0.03), "ST6": (150.0, 0.05)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", default=str(ROOT / "build" / "bin"),
                        help="the folder of accwrite")
    parser.add_argument("--out", default="out/fit", help="the folder of the records")
    args = parser.parse_args()
    out = Path(args.out)
    (out / "records").mkdir(parents=True, exist_ok=True)
    base = korva.Model.read(ROOT / "examples" / "wna-generic-rock.params")
    accwrite = os.path.abspath(os.path.join(args.bin_dir, "accwrite"))
    rows = ["file,event,station,magnitude,distance_km"]
    truth = ["parameter,event,station,value"]
    for i, (event, (mag, stress)) in enumerate(EVENTS.items()):
        truth.append(f"stress,{event},,{stress}")
        for j, (station, (r, kappa)) in enumerate(STATIONS.items()):
            stem = f"r{i + 1}{j + 1}"
            model = base.replace(stress=stress, kappa=kappa, seed=float(1000 + 10 * i + j),
                                 title=f"fit example: {event} at {station}")
            model.write(out / "records" / f"{stem}.params")
            (out / "records" / f"{stem}.ctl").write_text(
                f"!Title\n{event} at {station}\n!Summary file\n{stem}.sum\n!Parameter file\n"
                f"{stem}.params\n!Stem of the SMC file names\n{stem}\n!amag, r (km)\n"
                f" {mag} {r}\n!nsims_total, nsims_start, nsims\n 1 1 1\n")
            subprocess.run([accwrite, f"{stem}.ctl"], cwd=out / "records", check=True,
                           stdout=subprocess.DEVNULL)
            rows.append(f"records/{stem}001.smc,{event},{station},{mag},{r}")
    for station, (r, kappa) in STATIONS.items():
        truth.append(f"kappa,,{station},{kappa}")
    (out / "data.csv").write_text("\n".join(rows) + "\n")
    (out / "truth.csv").write_text("\n".join(truth) + "\n")
    print(f"wrote {len(rows) - 1} records, {out / 'data.csv'} and {out / 'truth.csv'}")


if __name__ == "__main__":
    main()

# %% [markdown]
# # KORVA from Python
#
# A response spectrum by random vibration, a stress x kappa logic tree over M 5-8 and
# R 10-200 km, and a simulated record with its Arias intensity build-up, all on the bundled
# western-US generic-rock model. Opens as a notebook (percent cells) or runs as a script:
#
#     build/korva-python examples/notebook.py --out out/notebook
#
# which writes its plots (PNG) and the logic-tree table (CSV) in the --out folder.

# %%
import argparse
import sys
from pathlib import Path

import matplotlib

if "ipykernel" not in sys.modules:
    matplotlib.use("Agg")  # a script writes its plots to files
import matplotlib.pyplot as plt
import numpy as np
import pandas as pd

import korva

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--out", default="notebook-out", help="folder of the plots and tables")
args, _ = parser.parse_known_args()
out = Path(args.out)
out.mkdir(parents=True, exist_ok=True)

here = Path(__file__).resolve().parent if "__file__" in globals() else Path("examples")
model = korva.Model.read(here / "wna-generic-rock.params")
print(model)
print("stress", model.stress, "bars; kappa", model.kappa, "s; fup", model.fup, "Hz")

# %% [markdown]
# ## A response spectrum
# psa (cm/s^2) of 5%-damped oscillators at the standard 91 periods for M 6.5 at 20 km, and
# pga drawn at the shortest period.

# %%
rs = model.rv(magnitude=6.5, distance_km=20.0, damping=0.05)
fig, ax = plt.subplots(figsize=(6, 4))
ax.loglog(rs.periods_s, rs.psa[0, 0] / 981.0, label="psa, 5% damping")
ax.plot(rs.periods_s[0], rs.pga[0, 0] / 981.0, "o", label="pga")
ax.set_xlabel("period (s)")
ax.set_ylabel("psa (g)")
ax.set_title("M 6.5, R 20 km, WNA generic rock")
ax.grid(True, which="both", alpha=0.3)
ax.legend()
fig.tight_layout()
fig.savefig(out / "response_spectrum.png", dpi=100)
print("pga", rs.pga[0, 0], "cm/s^2; psa(0.2 s)",
      rs.psa[0, 0, np.argmin(np.abs(rs.periods_s - 0.2))], "cm/s^2")

# %% [markdown]
# ## A stress x kappa logic tree
# Each branch is a changed copy of the model; the branches' pga and psa at 0.2 s and 1 s
# over M 5-8 and R 10-200 km go into one long DataFrame with the branch weights, and the
# weighted mean of log10 psa is formed per magnitude, distance and period.

# %%
stresses = {50.0: 0.3, 100.0: 0.4, 200.0: 0.3}
kappas = {0.02: 0.5, 0.04: 0.5}
magnitudes = np.arange(5.0, 8.01, 0.5)
distances = np.geomspace(10.0, 200.0, 8)
frames = []
for stress, w_stress in stresses.items():
    for kappa, w_kappa in kappas.items():
        branch = model.replace(stress=stress, kappa=kappa)
        res = branch.rv(magnitudes, distances, periods_s=[0.2, 1.0])
        f = res.to_frame()
        f = f[f.measure.isin(["pga", "psa"])]
        frames.append(f.assign(stress_bars=stress, kappa_s=kappa, weight=w_stress * w_kappa))
tree = pd.concat(frames, ignore_index=True)
tree["log10_value"] = np.log10(tree.value)
keys = ["magnitude", "distance_km", "measure", "period_s"]
mean = (tree.assign(w_log=tree.weight * tree.log10_value)
        .groupby(keys, dropna=False)[["w_log", "weight"]].sum())
mean = (mean.w_log / mean.weight).rename("mean_log10_value").reset_index()
print("logic tree:", tree.shape, "rows x columns;", len(mean), "weighted means")
print(mean[(mean.measure == "psa") & (mean.period_s == np.float32(1.0))].head())
tree.to_csv(out / "logic_tree.csv", index=False)

fig, ax = plt.subplots(figsize=(6, 4))
at = tree[(tree.measure == "psa") & (tree.period_s == np.float32(0.2)) & (tree.magnitude == 6.5)]
for (stress, kappa), branch in at.groupby(["stress_bars", "kappa_s"]):
    ax.loglog(branch.distance_km, branch.value / 981.0,
              label=f"{stress:.0f} bars, kappa {kappa:.2f} s")
ax.set_xlabel("distance (km)")
ax.set_ylabel("psa(0.2 s) (g)")
ax.set_title("M 6.5: the branches of the logic tree")
ax.legend(fontsize=8)
fig.tight_layout()
fig.savefig(out / "logic_tree.png", dpi=100)

# %% [markdown]
# ## A simulated record and its Arias build-up
# Twenty records of M 6.5 at 20 km from the parameter file's seed (the records wavesynt and
# accwrite simulate); the first one with its Arias intensity accumulated over time.

# %%
sim = model.simulate(magnitude=6.5, distance_km=20.0, periods_s=[0.2, 1.0])
t = sim.time_s
fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(7, 5))
top.plot(t, sim.acc[0], lw=0.6)
top.set_ylabel("acceleration (cm/s^2)")
top.set_title(f"record 1 of {sim.nsims}: pga {sim.pga[0]:.1f} cm/s^2")
bottom.plot(t, sim.arias_buildup[0])
bottom.set_xlabel("time (s)")
bottom.set_ylabel("Arias intensity (cm/s)")
fig.tight_layout()
fig.savefig(out / "simulated_record.png", dpi=100)
print("mean pga", sim.mean["pga"], "cm/s^2, sd", sim.std["pga"], "; mean Arias",
      sim.mean["arias"], "cm/s")
print("wrote", ", ".join(sorted(p.name for p in out.iterdir())))

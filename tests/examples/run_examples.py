#!/usr/bin/env python3
"""Runs the command lines of README.md's section "Running each program" on a fresh copy of
examples/ and checks what each program writes.

The commands are read from README.md, so the README cannot drift from what is tested.
Each runs from a scratch out/ folder beside the copy of examples/ and a build/bin link,
with standard input from /dev/null (the interactive programs take their answer file by
the command's own "<"). Every file that the README's table names for a program must
exist after its run. The heading lines expected below are built from the record layouts
of the files (Tc: text continues at column c); the numbers of lines follow from the
example inputs (3 magnitudes and 3 distances, 5 cases, 9 periods, ...) and from the record
length npw2 that the summary file reports.

usage: run_examples.py --source-dir DIR --bin-dir DIR
"""
import argparse
import math
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ["peakcalc", "peakgrid", "peakscan", "wavesynt", "spekstat", "gridsynt",
            "accwrite", "gridquot", "korva-rvt"]
# programs with one command line per command; the others have one line each
COMMANDS = {"korva-rvt": 2}
TIMEOUT_S = 120  # each example runs in about a second; this only stops a hung run

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def tabbed(fields):
    """A heading line in the layout T c1,A,T c2,A,...: each text starts at column c."""
    line = ""
    for col, text in fields:
        line = line.ljust(col - 1) + text
    return line


def lines_of(path):
    with open(path, encoding="latin-1") as f:
        return f.read().split("\n")[:-1]


def readme_section(readme):
    text = open(readme, encoding="utf-8").read()
    m = re.search(r"^## Running each program\n(.*?)(?=^## )", text, re.S | re.M)
    if not m:
        sys.exit("README.md has no section '## Running each program'")
    body = m.group(1)
    commands = [l.strip() for l in body.split("\n") if l.startswith("    ../build/bin/")]
    written = {}
    for row in body.split("\n"):
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if len(cells) == 2 and cells[0] in PROGRAMS:
            written[cells[0]] = re.findall(r"`([^`]+)`", cells[1])
    return commands, written


def run(command, out_dir):
    words = shlex.split(command)
    stdin_name = "/dev/null"
    if "<" in words:
        k = words.index("<")
        stdin_name = os.path.join(out_dir, words[k + 1])
        words = words[:k] + words[k + 2:]
    exe = os.path.normpath(os.path.join(out_dir, words[0]))
    with open(stdin_name) as stdin:
        r = subprocess.run([exe] + words[1:], cwd=out_dir, stdin=stdin, capture_output=True,
                           timeout=TIMEOUT_S)
    return os.path.basename(words[0]), r


def npw2_from(summary, label):
    """npw2 from the summary line that begins with `label` (blanks of the layout included)."""
    for l in lines_of(summary):
        if l.startswith(label):
            return int(l[len(label):].split()[0])
    failures.append(f"{summary}: no line '{label}'")
    return 0


def check_peakcalc(d):
    psv = lines_of(os.path.join(d, "peakcalc.psv"))
    check(psv[0] == tabbed([(7, "per"), (15, "freq"), (19, " sd:peakcalc"), (32, "psv:peakcalc"),
                            (45, "psa:peakcalc"), (58, "psa/pga:peakcalc"), (75, "domfrqpsv")]),
          "peakcalc.psv heading")
    check(len(psv) == 1 + 91, "peakcalc.psv: 91 periods of the standard set")
    check(psv[1].split()[0] == "0.0400" and psv[-1].split()[0] == "15.0000",
          "peakcalc.psv: periods from 0.04 s to 15 s")
    pk = lines_of(os.path.join(d, "peakcalc.pk"))
    check(len(pk) == 3 and pk[0].split() == ["t_pgd", "pgd", "w*pgd", "w2*pgd", "t_pgv", "pgv/w",
                                             "pgv", "w*pgv", "t_pga", "pga/w2", "pga/w", "pga"],
          "peakcalc.pk: heading and two segment lines")
    check(" *** Results computed using PEAKCALC ***" in lines_of(os.path.join(d, "peakcalc.sum")),
          "peakcalc.sum header")


def check_peakgrid(d):
    kinds = {"wna__pgv.tbl": " log pgv(cm/s)", "wna__pga.tbl": " log pga(g)",
             "wna_0p20.tbl": " log psa(g), T, damp =   0.2000  0.05",
             "wna_1p00.tbl": " log psa(g), T, damp =   1.0000  0.05"}
    for name, kind in kinds.items():
        t = lines_of(os.path.join(d, name))
        check(t[0] == kind, f"{name}: kind line {t[0]!r}")
        check(len(t) == 9 + 3, f"{name}: 9 header lines and 3 distances")
        check(t[5] == "    5.00  7.00  1.00   3", f"{name}: magnitude grid {t[5]!r}")
        check(t[8] == "  logR\\M:  5.00   6.00   7.00", f"{name}: heading {t[8]!r}")
        check([r.split()[0] for r in t[9:]] == ["1.00", "1.50", "2.00"],
              f"{name}: log10 distances 1, 1.5, 2")


def check_column_file(d, name, label, ncases):
    col = lines_of(os.path.join(d, name))
    check(col[0] == tabbed([(2, "indx"), (8, "damp"), (13, "T:" + label), (20, "M:" + label),
                            (31, "R:" + label), (38, "psa(cgs):" + label), (52, "psa(g)" + label),
                            (64, "Arias(cgs):" + label)]), f"{name} heading {col[0]!r}")
    check(len(col) == 1 + ncases, f"{name}: {ncases} cases")
    check([int(l[1:5]) for l in col[1:]] == list(range(1, ncases + 1)), f"{name}: case numbers")
    return col


def check_peakscan(d):
    col = check_column_file(d, "peakscan.col", "wna", 5)
    pgv = col[1].split()
    check(pgv[2] == "-1.000" and pgv[5] == pgv[6], "peakscan.col: pgv case, same value twice")


def check_gridsynt(d):
    check_column_file(d, "gridsynt.col", "wna", 3)


def check_time_domain(d, prog):
    rs = lines_of(os.path.join(d, prog + ".rs"))
    check(rs[0] == tabbed([(5, "per"), (13, "freq"), (17, " sd:" + prog), (30, "psv:" + prog),
                           (43, "psa:" + prog), (56, "sem/psv:" + prog)]), f"{prog}.rs heading")
    check(len(rs) == 1 + 9, f"{prog}.rs: 9 periods")
    check(rs[1].split()[0] == "0.050" and rs[-1].split()[0] == "5.000",
          f"{prog}.rs: periods from 0.05 s to 5 s")


def check_wavesynt(d):
    check_time_domain(d, "wavesynt")
    npw2 = npw2_from(os.path.join(d, "wavesynt.sum"), "   npw2, dt, te, total duration = ")
    ts = lines_of(os.path.join(d, "wavesynt.avd"))
    check(ts[0] == tabbed([(12, "T"), (24, "A"), (36, "V"), (48, "D")]), "wavesynt.avd heading")
    check(len(ts) == npw2 + 1 and npw2 >= 4, f"wavesynt.avd: npw2 = {npw2} samples")
    check(ts[1].split()[0] == "0.000000", "wavesynt.avd: first sample at time 0")
    check(len(lines_of(os.path.join(d, "wavesynt.pk"))) == 3, "wavesynt.pk: three lines")


def check_spekstat(d):
    check_time_domain(d, "spekstat")
    npw2 = npw2_from(os.path.join(d, "spekstat.sum"), "   npw2, dt, total duration = ")
    fs = lines_of(os.path.join(d, "spekstat.fs"))
    check(fs[0] == tabbed([(2, "frq:spekstat"), (15, "fas:spekstat"), (32, "lastfas"),
                           (40, "E(fa^2)^1/2"), (58, "E(fa)"), (68, "E(^2)/E")]),
          "spekstat.fs heading")
    check(len(fs) == 1 + npw2 // 2 + 1 and npw2 >= 4, f"spekstat.fs: npw2/2+1 frequencies, npw2 = {npw2}")
    check(float(fs[1].split()[0]) == 0.0 and abs(float(fs[-1].split()[0]) - 100.0) < 1e-3,
          "spekstat.fs: 0 Hz to the Nyquist frequency 1/(2 dt) = 100 Hz")


def check_accwrite(d):
    npw2 = npw2_from(os.path.join(d, "accwrite.sum"), " npw2, te = ")
    for k, sim in ((1, 2), (2, 3)):
        name = f"wna{k:03d}.smc"
        smc = lines_of(os.path.join(d, name))
        check(smc[0] == "1 UNCORRECTED ACCELEROGRAM", f"{name}: data type (no low-cut filter)")
        check(smc[6][33:41] == "pk mtn =", f"{name}: peak on text line 7")
        # file lines 12-17 hold iheader 8 per line: slot 16 ends line 13, slot 17 opens line 14
        check(int(smc[12][70:80]) == 8 and int(smc[13][0:10]) == npw2,
              f"{name}: 8 comment lines and npw2 = {npw2} samples in the integer header")
        check(smc[27 + 4].rstrip() == f"|   starting at simulation {sim:4d}",
              f"{name}: comment line 5 names simulation {sim}")
        check(len(smc) == 27 + 8 + (npw2 + 7) // 8, f"{name}: samples 8 per line")
    check(not os.path.exists(os.path.join(d, "wna003.smc")), "accwrite: two files only")


def check_gridquot(d):
    for out, num in (("sa02_pga.tbl", "wna_0p20.tbl"), ("sa10_pga.tbl", "wna_1p00.tbl")):
        q = lines_of(os.path.join(d, out))
        n = lines_of(os.path.join(d, num))
        p = lines_of(os.path.join(d, "wna__pga.tbl"))
        check(q[0] == " Arithmetic ratio of ground motions for the parameter given in the next line",
              f"{out}: line 1")
        # columns 41-80: " | " and the names, cut at 37 characters
        check(q[1][:40] == n[0][:40].ljust(40) and
              q[1][40:] == (" | " + f"{num} divided by wna__pga.tbl = {out}"[:37]).ljust(40),
              f"{out}: line 2 {q[1]!r}")
        check(len(q) == 9 + 3, f"{out}: 9 header lines and 3 rows")
        for j in range(3):
            a = [float(v) for v in n[9 + j].split()[1:]]
            b = [float(v) for v in p[9 + j].split()[1:]]
            ratio = [float(v) for v in q[9 + j].split()[1:]]
            # the tables hold log10 values to 3 decimals: 10**(a-b) to within that rounding
            for x, y, r in zip(a, b, ratio):
                check(abs(r - 10 ** (x - y)) <= 10 ** (x - y) * (math.log(10) * 0.001 + 1e-3),
                      f"{out}: row {j + 1}: {r} against 10**({x} - {y})")
    check(len([l for l in lines_of(os.path.join(d, "gridquot.sum")) if "Processed:" in l]) == 2,
          "gridquot.sum: two triples processed")


def csv_columns(path):
    rows = [l.split(",") for l in lines_of(path)]
    return {name: [r[k] for r in rows[1:]] for k, name in enumerate(rows[0])}


def check_korva_rvt(d):
    # fa2psa: the pga and the 31 periods of the target file; psa2fa: the target met to 1 %
    psa = csv_columns(os.path.join(d, "rvt-psa.csv"))
    target = csv_columns(os.path.join(d, "..", "examples", "wna-m6.5-r20-target.csv"))
    check(psa.get("measure", [None])[0] == "pga" and len(psa["measure"]) == 32,
          "rvt-psa.csv: the pga row and 31 periods")
    for got, want in zip(psa.get("psa_cm_s2", [])[1:], target["psa_g"]):
        check(abs(float(got) / 981 / float(want) - 1) < 3e-3,
              f"rvt-psa.csv: psa {got} cm/s2 against the model's {want} g")
    check(lines_of(os.path.join(d, "rvt-fas.csv"))[0] == "freq_hz,fas_g_s", "rvt-fas.csv: header")
    misfit = csv_columns(os.path.join(d, "rvt-fas.psa.csv")).get("misfit", [])
    check(len(misfit) == 32 and all(abs(float(m)) <= 0.01 for m in misfit[1:]),
          "rvt-fas.psa.csv: every psa within 1 % of the target")


CHECKS = {"korva-rvt": check_korva_rvt, "peakcalc": check_peakcalc, "peakgrid": check_peakgrid, "peakscan": check_peakscan,
          "wavesynt": check_wavesynt, "spekstat": check_spekstat, "gridsynt": check_gridsynt,
          "accwrite": check_accwrite, "gridquot": check_gridquot}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source-dir", required=True)
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()

    commands, written = readme_section(os.path.join(args.source_dir, "README.md"))
    progs = [os.path.basename(shlex.split(c)[0]) for c in commands]
    if sorted(progs) != sorted(p for p in PROGRAMS for _ in range(COMMANDS.get(p, 1))):
        sys.exit(f"README's 'Running each program' lists {progs}, not one line per program "
                 "(per command of korva-rvt)")
    check(sorted(written) == sorted(PROGRAMS), "README: a row of files written for every program")

    scratch = tempfile.mkdtemp(prefix="korva-examples-")
    try:
        shutil.copytree(os.path.join(args.source_dir, "examples"),
                        os.path.join(scratch, "examples"))
        os.makedirs(os.path.join(scratch, "build"))
        os.symlink(os.path.abspath(args.bin_dir), os.path.join(scratch, "build", "bin"))
        out = os.path.join(scratch, "out")
        os.makedirs(out)
        for k, command in enumerate(commands):
            prog, r = run(command, out)
            if not check(r.returncode == 0, f"{command}: status {r.returncode}\n"
                         f"{r.stderr.decode(errors='replace')}"):
                continue
            if prog in progs[k + 1:]:
                continue  # the files are checked after the program's last command
            missing = [f for f in written.get(prog, [])
                       if not os.path.isfile(os.path.join(out, f))]
            if not check(not missing, f"{command}: files not written: {missing}"):
                continue
            CHECKS[prog](out)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for f in failures:
        print("FAILED:", f)
    print(f"{len(commands)} example command lines run, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

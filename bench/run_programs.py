#!/usr/bin/env python3
"""Whole-program timings, side by side in one run (called by bench/run.sh).

    bench/run.sh NEW_BIN_DIR [OLD_BIN_DIR] [--repeat N] [--only NAME,...] [--threads N,...]
                 [--keep DIR]

For every benchmark the programs of NEW_BIN_DIR run with KORVA_THREADS=1 and with
KORVA_THREADS=<cores of this process>, and those of OLD_BIN_DIR (when given) with
KORVA_THREADS=1; the runs are repeated --repeat times (default 3), in an order that
rotates from one repetition to the next, so that the noise of a shared machine falls
on all of them alike.  Reported per run: the best and the median wall time, the cost
per unit of work, and the peak resident memory; then the speed-ups.  The files and the
console text of all runs must be identical (lines that carry the clock masked, as in
the frozen check), and the report says whether they are.

The benchmark "startup" sets peakgrid's start beside peakcalc's: both programs of each
bin folder run --version and a run of one pair many times, in rotating order, and the
report gives the medians and the ratios of peakgrid to peakcalc.

peakgrid also runs with --rv-moments=grid when the NEW program offers that option;
those runs are compared with each other, and their tables with the default ones.

--threads N,... adds runs of NEW with those thread counts (the parallel efficiency at
each).  wavesynt also runs one record on one thread, to tell the fixed cost of a run
(start, reading, spectrum table, writing) from the cost of a record, and the report gives
the speed-up those two costs allow at each thread count.  peakgrid and wavesynt also run
as many one-thread copies at once as there are cores, to tell what the machine gives with
every core busy from what the program's threads make of it.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
EXAMPLE_PARAMS = ROOT / 'examples' / 'wna-generic-rock.params'
CLOCK = re.compile(r'\d\d:\d\d:\d\d\.\d\d|\d\d/\d\d/\d\d|[Ee]lapsed time')
TIMEOUT_SECONDS = 3600
GRID_OPTION = '--rv-moments=grid'
CELL_VALUE = re.compile(r'-?\d*\.\d{3}$')

# The 91 standard periods of the interactive programs, 0.04 s to 15 s.
STANDARD_PERIODS = (
    ['0.040', '0.042', '0.044', '0.046', '0.048', '0.050'] +
    ['%.3f' % (0.055 + 0.005 * i) for i in range(10)] +
    ['%.2f' % (0.11 + 0.01 * i) for i in range(10)] +
    ['%.2f' % (0.22 + 0.02 * i) for i in range(15)] +
    ['%.2f' % (0.55 + 0.05 * i) for i in range(10)] +
    ['%.1f' % (1.1 + 0.1 * i) for i in range(10)] +
    ['%.1f' % (2.2 + 0.2 * i) for i in range(15)] +
    ['%.1f' % (5.5 + 0.5 * i) for i in range(10)] +
    ['%d' % (11 + i) for i in range(5)])
assert len(STANDARD_PERIODS) == 91

# The time-domain pair: M 7 at 20 km, dt 0.005 s, which gives records of 8192 samples.
TD_MAG, TD_DIST, TD_NSIMS, TD_NPW2 = '7.0', '20.0', 100, 8192


# ----------------------------------------------------------------------------- inputs

def example_params(nsims=None):
    """The bundled generic-rock file; with nsims, its number of simulations replaced."""
    lines = EXAMPLE_PARAMS.read_text().split('\n')
    if nsims is not None:
        i = max(k for k, l in enumerate(lines) if l.startswith('!timing stuff')) + 1
        v = lines[i].split()
        if len(v) != 6:
            sys.exit('run.sh: %s line %d: expected dur_fctr, dt, tshift, seed, nsims, '
                     'iran_type, found "%s"' % (EXAMPLE_PARAMS, i + 1, lines[i]))
        v[4] = str(nsims)
        lines[i] = ' ' + ' '.join(v)
    return '\n'.join(lines)


def peakgrid_periods():
    """pgv, pga and 98 oscillator periods, log-spaced from 0.04 s to 15 s, each moved up
    to the next period whose table-file code (F4.2 below 10 s, F4.1 above) is free, so
    that every one of the 100 entries writes its own table."""
    periods, codes = ['-1.0', '0.0'], set()
    for k in range(98):
        t = 0.04 * (15.0 / 0.04) ** (k / 97.0)
        step = 0.01 if t < 9.99 else 0.1
        c = round(t / step)
        while (c, step) in codes:
            c += 1
            if step == 0.01 and c * step >= 9.99:
                step, c = 0.1, 100
        codes.add((c, step))
        periods.append('%.2f' % (c * step) if step == 0.01 else '%.1f' % (c * step))
    return periods


def peakgrid_inputs():
    periods = peakgrid_periods()
    ctl = [
        'Benchmark grid: 30 magnitudes x 20 distances x 100 periods, generic rock',
        'peakgrid.sum', '!free text', '!free text', '!Name of parameter file:',
        'wna.params', '!Stem of the table-file names:', 'bg',
        '!V1, V2 (0 for either: no site factor):', ' 0.0 0.0',
        '!maglow, dmag, nmag:', ' 4.0 0.15 30', '!rlow, rhigh, ndist:', ' 1.0 300.0 20',
        '!g units (0 = cm/s/s, otherwise g):', ' 1',
        '!i_type_rs (0 = Sd, 1 = psv, 2 = psa):', ' 2', '!damp, nper:',
        ' 0.05 %d' % len(periods), '!periods:'] + [' ' + t for t in periods]
    return {'wna.params': example_params(), 'peakgrid.ctl': '\n'.join(ctl) + '\n'}


PEAKSCAN_DAMPINGS = ['0.02', '0.05', '0.10']
PEAKSCAN_PERIODS = ['-1.0', '0.0', '0.05', '0.1', '0.2', '0.3', '0.5', '1.0', '2.0', '3.0',
                    '5.0', '10.0']
PEAKSCAN_MAGS = ['4.0', '4.5', '5.0', '5.5', '6.0', '6.5', '7.0', '7.5', '8.0']
PEAKSCAN_DISTS = ['1.0', '3.0', '10.0', '30.0', '100.0', '200.0', '300.0']


def peakscan_inputs():
    ctl = ['!Title:', 'Benchmark cases: 3 dampings x 12 periods x 9 magnitudes x 7 distances',
           '!Name of parameter file:', 'wna.params', '!Name of summary file:', 'peakscan.sum',
           '!Name of column file:', 'peakscan.col', '!Stem (columns 2 to 5):', ' bs',
           '!damp, per, M, R:']
    for m in PEAKSCAN_MAGS:
        for r in PEAKSCAN_DISTS:
            for d in PEAKSCAN_DAMPINGS:
                for t in PEAKSCAN_PERIODS:
                    ctl.append(' %s %s %s %s' % (d, t, m, r))
    return {'wna.params': example_params(), 'peakscan.ctl': '\n'.join(ctl) + '\n'}


def wavesynt_inputs():
    # message, parameter file, summary file, psv yes, not individual periods, the
    # standard set, damping; one pair; response-spectrum file, no peak-motion file, no
    # saved series; no other pair.
    answers = ['benchmark: 100 records x 91 periods', 'wna.params', 'wavesynt.sum', 'y', 'n',
               'y', '0.05', TD_DIST, TD_MAG, 'rs.col', 'n', 'n', 'n']
    return {'wna.params': example_params(TD_NSIMS), 'stdin': '\n'.join(answers) + '\n'}


def gridsynt_inputs():
    ctl = ['gridsynt benchmark: the 91 standard periods at one pair',
           'Generic rock, 100 records per case', 'parameter file', 'wna.params',
           'summary file', 'gridsynt.sum', 'column file', 'gridsynt.col',
           'column label (columns 2 to 5)', ' bs', ' damp  perosc  amag   r']
    ctl += [' 0.05 %s %s %s' % (t, TD_MAG, TD_DIST) for t in STANDARD_PERIODS]
    return {'wna.params': example_params(TD_NSIMS), 'gridsynt.ctl': '\n'.join(ctl) + '\n'}


def accwrite_inputs():
    ctl = ['! accwrite benchmark', '!title:', '100 records at M 7, R 20 km, generic rock',
           '!summary file:', 'accwrite.sum', '!parameter file:', 'wna.params',
           '!stem of the SMC file names:', 'acc', '!amag, r:', '%s %s' % (TD_MAG, TD_DIST),
           '!nsims_total, nsims_start, nsims:', '100 1 100']
    return {'wna.params': example_params(), 'accwrite.ctl': '\n'.join(ctl) + '\n'}


# ------------------------------------------------------------------------ work units

def summary_int(run_dir, name, label):
    """The first integer after `label` in the file `name` of a run, or None."""
    try:
        for line in (run_dir / name).read_text(errors='replace').split('\n'):
            if label in line:
                return int(line.split(label, 1)[1].split()[0])
    except (OSError, ValueError, IndexError):
        pass
    return None


class Benchmark:
    def __init__(self, name, program, what, inputs, stdin_text, units, grid=False,
                 one_record=None, side_by_side=False):
        self.name, self.program, self.what = name, program, what
        self.inputs, self.stdin_text, self.units, self.grid = inputs, stdin_text, units, grid
        self.one_record = one_record  # inputs of the same run with one record
        self.side_by_side = side_by_side  # also N one-thread runs at once


def peakgrid_units(run_dir):
    n = 30 * 20 * 100
    return [('ms/ordinate', 1e3 / n, True)], '30 x 20 x 100 = %d ordinates' % n


def peakscan_units(run_dir):
    n = len(PEAKSCAN_DAMPINGS) * len(PEAKSCAN_PERIODS) * len(PEAKSCAN_MAGS) * len(PEAKSCAN_DISTS)
    return [('ms/case', 1e3 / n, True)], '%d cases' % n


def wavesynt_units(run_dir):
    npw2 = summary_int(run_dir, 'wavesynt.sum', 'npw2, dt, te, total duration =')
    note = ''
    if npw2 is None:
        npw2, note = TD_NPW2, ' (npw2 not found in wavesynt.sum, taken as %d)' % TD_NPW2
    elif npw2 != TD_NPW2:
        note = ' (WARNING: npw2 %d, not %d)' % (npw2, TD_NPW2)
    n = TD_NSIMS * npw2 * len(STANDARD_PERIODS)
    return ([('ns/step.period', 1e9 / n, True)],
            '%d records x npw2 %d x %d periods%s' % (TD_NSIMS, npw2, len(STANDARD_PERIODS), note))


def gridsynt_units(run_dir):
    cases = len(STANDARD_PERIODS)
    return ([('ms/case', 1e3 / cases, True), ('us/record', 1e6 / (cases * TD_NSIMS), True)],
            '%d one-period cases x %d records' % (cases, TD_NSIMS))


def accwrite_units(run_dir):
    npw2 = summary_int(run_dir, 'accwrite.sum', 'npw2, te =')
    return ([('ms/record', 1e3 / 100, True)],
            '100 records of npw2 %s, 100 SMC files' % (npw2 if npw2 is not None else '?'))


BENCHMARKS = [
    Benchmark('peakgrid', 'peakgrid', 'random-vibration tables, 30 M x 20 R x 100 periods',
              peakgrid_inputs, 'peakgrid.ctl\n', peakgrid_units, grid=True, side_by_side=True),
    Benchmark('peakscan', 'peakscan', 'random-vibration case list, 2268 cases',
              peakscan_inputs, 'peakscan.ctl\n', peakscan_units),
    Benchmark('wavesynt', 'wavesynt', 'time domain, 100 records x 91 periods at M 7, 20 km',
              wavesynt_inputs, None, wavesynt_units,
              one_record=lambda: dict(wavesynt_inputs(), **{'wna.params': example_params(1)}),
              side_by_side=True),
    Benchmark('gridsynt', 'gridsynt', 'time domain, 91 one-period cases at M 7, 20 km',
              gridsynt_inputs, 'gridsynt.ctl\n', gridsynt_units),
    Benchmark('accwrite', 'accwrite', 'time domain, 100 records written as SMC files',
              accwrite_inputs, 'accwrite.ctl\n', accwrite_units),
]


# ------------------------------------------------------------------------ start-up

STARTUP_RUNS = 100  # runs of each kind in each repetition
STARTUP_TARGET = 1.2  # peakgrid's start at most this many times peakcalc's


def startup_inputs():
    """The least work of each program on the same pair, M 6.5 at 20 km: peakcalc's peaks
    without response spectra (pgd, pgv, pga), peakgrid's pga table of one magnitude at
    two distances (20 and 40 km)."""
    ctl = ['Start-up: the pga at M 6.5, 20 and 40 km', 'peakgrid.sum', '!3', '!4',
           '!Name of parameter file:', 'wna.params', '!Stem:', 'su', '!V1, V2:', ' 0.0 0.0',
           '!maglow, dmag, nmag:', ' 6.5 0.5 1', '!rlow, rhigh, ndist:', ' 20.0 40.0 2',
           '!g units:', ' 1', '!i_type_rs:', ' 2', '!damp, nper:', ' 0.05 1', '!periods:',
           ' 0.0']
    # message, parameter file, summary file, no psv, keep fup, the pair, no other pair
    answers = ['start-up', 'wna.params', 'peakcalc.sum', 'n', 'n', '20', '6.5', 'n', 'n']
    return {'wna.params': example_params(), 'peakgrid.ctl': '\n'.join(ctl) + '\n',
            'peakcalc.answers': '\n'.join(answers) + '\n',
            'peakgrid.answers': 'peakgrid.ctl\n', 'empty': ''}


def spawn_timed(argv, stdin_name):
    """Wall and CPU seconds (user + system, from wait4) of one run in the current folder,
    and its exit status; standard output and error go to /dev/null."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_name, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, ru = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return wall, ru.ru_utime + ru.ru_stime, os.waitstatus_to_exitcode(status)


def startup(new_bin, old_bin, repeat, work):
    """peakgrid's start against peakcalc's, side by side: --version, and a run of one pair.
    Returns True when every run ended normally."""
    bins = [('new', new_bin)]
    if old_bin:
        # an old build that predates --version is left out of this benchmark
        answers = [subprocess.run([str(old_bin / prog), '--version'], capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=30).returncode == 0
                   for prog in ('peakcalc', 'peakgrid')]
        if all(answers):
            bins.append(('old', old_bin))
        else:
            print('startup: the old programs do not answer --version; only new is measured')
    kinds = []  # (label, argv, stdin file)
    for tag, d in bins:
        for prog in ('peakcalc', 'peakgrid'):
            kinds.append(('%s %s --version' % (tag, prog), [str(d / prog), '--version'],
                          'empty'))
        for prog in ('peakcalc', 'peakgrid'):
            kinds.append(('%s %s one pair' % (tag, prog), [str(d / prog)], prog + '.answers'))
    folder = work / 'startup'
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir()
    for name, text in startup_inputs().items():
        (folder / name).write_text(text)
    walls = {k[0]: [] for k in kinds}
    cpus = {k[0]: [] for k in kinds}
    failed = []
    here = os.getcwd()
    os.chdir(folder)
    try:
        for k in range(repeat * STARTUP_RUNS):
            r = k % len(kinds)
            for label, argv, stdin_name in kinds[r:] + kinds[:r]:
                wall, cpu, status = spawn_timed(argv, stdin_name)
                if status != 0 and label not in failed:
                    failed.append(label)
                walls[label].append(wall)
                cpus[label].append(cpu)
    finally:
        os.chdir(here)
    shutil.rmtree(folder, ignore_errors=True)

    print('== startup: peakgrid against peakcalc, %d runs of each kind in rotating order'
          % (repeat * STARTUP_RUNS))
    print('   work: --version; one pair (M 6.5, 20 km): peakcalc pgd, pgv and pga, peakgrid '
          'a pga table at 20 and 40 km')
    if failed:
        for label in failed:
            print('   FAILED %s: a non-zero exit status' % label)
        print()
        return False
    print('   %-28s %10s %10s %12s' % ('run', 'median ms', 'best ms', 'cpu ms (med)'))
    for label, _, _ in kinds:
        print('   %-28s %10.3f %10.3f %12.3f' % (label, 1e3 * statistics.median(walls[label]),
                                                1e3 * min(walls[label]),
                                                1e3 * statistics.median(cpus[label])))
    for tag, _ in bins:
        ratios = []
        for what in ('--version', 'one pair'):
            pc, pg = '%s peakcalc %s' % (tag, what), '%s peakgrid %s' % (tag, what)
            wall = statistics.median(walls[pg]) / statistics.median(walls[pc])
            cpu = statistics.median(cpus[pg]) / statistics.median(cpus[pc])
            ratios.append('%s %.2fx (cpu %.2fx)' % (what, wall, cpu))
        print('   %s peakgrid / peakcalc, medians: %s; target at most %.1fx' % (
            tag, ', '.join(ratios), STARTUP_TARGET))
    print('   (wall: from the spawn to the end of the wait, the benchmark\'s own spawn '
          'included; cpu: the run\'s user and system time)')
    print()
    return True


# ------------------------------------------------------------------------ running

def gnu_time():
    exe = shutil.which('time') or ('/usr/bin/time' if os.path.exists('/usr/bin/time') else None)
    if not exe:
        return None
    try:
        r = subprocess.run([exe, '--version'], capture_output=True, text=True, timeout=10)
        if 'GNU' in r.stdout + r.stderr:
            return exe
    except (OSError, subprocess.TimeoutExpired):
        pass
    return None


class Run:
    """One run of one program: wall seconds, peak resident memory (KB), status."""

    def __init__(self, variant, rep, run_dir, wall, max_rss_kb, status):
        self.variant, self.rep, self.run_dir = variant, rep, run_dir
        self.wall, self.max_rss_kb, self.status = wall, max_rss_kb, status


def run_once(exe, args, threads, run_dir, stdin_text, time_exe):
    env = dict(os.environ)
    env['KORVA_THREADS'] = str(threads)
    cmd = [str(exe)] + args
    mem_file = run_dir.parent / (run_dir.name + '.maxrss')
    if time_exe:
        cmd = [time_exe, '-f', '%M', '-o', str(mem_file)] + cmd
    with open(run_dir / 'stdin.txt', 'w') as f:
        f.write(stdin_text)
    with open(run_dir / 'stdin.txt', 'rb') as fin, \
            open(run_dir.parent / (run_dir.name + '.console'), 'wb') as fout, \
            open(run_dir.parent / (run_dir.name + '.stderr'), 'wb') as ferr:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=run_dir, stdin=fin, stdout=fout, stderr=ferr, env=env)
        timer = threading.Timer(TIMEOUT_SECONDS, proc.kill)
        timer.start()
        _, wait_status, rusage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(wait_status)
    (run_dir / 'stdin.txt').unlink()
    max_rss = rusage.ru_maxrss  # KB on Linux; the time program's own when it wraps the run
    if time_exe:
        try:
            max_rss = int(mem_file.read_text().split()[-1])
        except (OSError, ValueError, IndexError):
            max_rss = None
    return wall, max_rss, proc.returncode


def side_by_side(exe, copies, inputs, stdin_text, root):
    """Wall seconds of each of `copies` one-thread runs of exe started together (each in
    its own folder under root), or None when one of them fails."""
    env = dict(os.environ)
    env['KORVA_THREADS'] = '1'
    dirs = []
    for k in range(copies):
        d = root / ('copy-%d' % (k + 1))
        d.mkdir(parents=True)
        for name, text in inputs.items():
            (d / name).write_text(text)
        (d / 'stdin.txt').write_text(stdin_text)
        dirs.append(d)
    started, walls, files = {}, {}, []
    try:
        for d in dirs:
            fin = open(d / 'stdin.txt', 'rb')
            files.append(fin)
            proc = subprocess.Popen([str(exe)], cwd=d, stdin=fin, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, env=env)
            started[proc.pid] = time.perf_counter()
        ok = True
        while len(walls) < len(started):
            pid, status = os.wait4(-1, 0)[:2]
            if pid in started:
                walls[pid] = time.perf_counter() - started[pid]
                ok = ok and os.waitstatus_to_exitcode(status) == 0
    finally:
        for f in files:
            f.close()
    shutil.rmtree(root, ignore_errors=True)
    return list(walls.values()) if ok else None


def masked_outputs(run):
    """{relative name: [(line number, text)] without the clock lines} of every file the
    run left, and of the console (standard output) under the name <console>."""
    out = {}
    for p in sorted(run.run_dir.rglob('*')):
        if p.is_file():
            out[str(p.relative_to(run.run_dir))] = p.read_bytes()
    out['<console>'] = (run.run_dir.parent / (run.run_dir.name + '.console')).read_bytes()
    return {k: [(n + 1, l) for n, l in enumerate(v.decode('latin-1').split('\n'))
                if not CLOCK.search(l)] for k, v in out.items()}


def differences(ref, other):
    a, b = masked_outputs(ref), masked_outputs(other)
    bad = []
    for name in sorted(set(a) | set(b)):
        if name not in a or name not in b:
            bad.append('%s: only in %s' % (name, ref.variant if name in a else other.variant))
            continue
        x, y = [l for _, l in a[name]], [l for _, l in b[name]]
        if x == y:
            continue
        i = next((i for i, (u, v) in enumerate(zip(x, y)) if u != v), min(len(x), len(y)))
        if i >= len(x) or i >= len(y):
            bad.append('%s: %s has more lines (from line %d)' % (
                name, ref.variant if len(x) > len(y) else other.variant,
                (a[name] if len(x) > len(y) else b[name])[i][0]))
        else:
            bad.append('%s line %d: "%s" against "%s"' % (name, b[name][i][0], y[i][:60],
                                                         x[i][:60]))
    return bad


def table_values(run):
    """The log10 values (F6.3) of every peakgrid table, by file and position; the log10
    distances and the magnitudes carry two decimals and are left out."""
    vals = {}
    for p in sorted(run.run_dir.glob('*.tbl')):
        rows = p.read_text(errors='replace').split('\n')[9:]
        for j, row in enumerate(rows):
            for k, tok in enumerate(row.split()):
                if CELL_VALUE.match(tok):
                    vals[(p.name, j, k)] = float(tok)
    return vals


def has_grid_option(exe):
    try:
        r = subprocess.run([str(exe), '--help'], capture_output=True, text=True, timeout=30)
        if 'rv-moments' in r.stdout:
            return True
        r = subprocess.run([str(exe), GRID_OPTION, '--version'], capture_output=True,
                           text=True, timeout=30)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


# ------------------------------------------------------------------------ report

def fmt_seconds(s):
    return '%.3f' % s if s < 100 else '%.1f' % s


def machine_lines():
    lines = []
    try:
        info = subprocess.run(['lscpu'], capture_output=True, text=True, timeout=10).stdout
        fields = dict(l.split(':', 1) for l in info.split('\n') if ':' in l)
        model = fields.get('Model name', '?').strip()
        cpus = fields.get('CPU(s)', '?').strip()
        flags = fields.get('Flags', '').split()
        wide = [f for f in ('avx2', 'fma', 'avx512f', 'avx512dq', 'avx512bw', 'avx512vl')
                if f in flags]
        lines.append('machine: %s, %s CPUs, %s thread(s) per core; flags: %s' % (
            model, cpus, fields.get('Thread(s) per core', '?').strip(),
            ' '.join(wide) if wide else 'no avx2/avx512'))
    except (OSError, subprocess.TimeoutExpired, ValueError):
        lines.append('machine: (lscpu not available)')
    lines.append('cores of this process (affinity): %d; load average at start: %s' % (
        len(os.sched_getaffinity(0)), ' '.join('%.2f' % x for x in os.getloadavg())))
    return lines


def bin_description(d):
    try:
        r = subprocess.run(['git', '-C', str(d), 'rev-parse', '--short', 'HEAD'],
                           capture_output=True, text=True, timeout=10)
        if r.returncode == 0:
            return '%s (tree at %s)' % (d, r.stdout.strip())
    except (OSError, subprocess.TimeoutExpired):
        pass
    return str(d)


def group_of(variants, label):
    return next(v[4] for v in variants if v[0] == label)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    ap = argparse.ArgumentParser(prog='bench/run.sh', description=__doc__.split('\n')[0])
    ap.add_argument('new_bin', type=Path, help='bin folder of the build to measure')
    ap.add_argument('old_bin', type=Path, nargs='?', help='bin folder of the build to compare')
    ap.add_argument('--repeat', type=int, default=3, help='runs of each kind (default 3)')
    ap.add_argument('--only', default='', help='comma-separated benchmarks: ' +
                    ','.join([b.name for b in BENCHMARKS] + ['startup']))
    ap.add_argument('--threads', default='',
                    help='comma-separated thread counts to run NEW with besides 1 and all cores')
    ap.add_argument('--keep', type=Path, help='work in this folder and keep it')
    a = ap.parse_args()

    if a.repeat < 1:
        ap.error('--repeat needs at least 1, not %d' % a.repeat)
    chosen = [b for b in BENCHMARKS if not a.only or b.name in a.only.split(',')]
    with_startup = not a.only or 'startup' in a.only.split(',')
    known = [b.name for b in BENCHMARKS] + ['startup']
    unknown = set(filter(None, a.only.split(','))) - set(known)
    if unknown:
        ap.error('unknown benchmark %s (known: %s)' % (', '.join(sorted(unknown)),
                                                       ', '.join(known)))
    for d in [a.new_bin] + ([a.old_bin] if a.old_bin else []):
        for prog in [b.program for b in chosen] + (['peakcalc', 'peakgrid'] if with_startup
                                                   else []):
            if not os.access(d / prog, os.X_OK):
                ap.error('%s: no program %s there' % (d, prog))
    new_bin = a.new_bin.resolve()
    old_bin = a.old_bin.resolve() if a.old_bin else None
    nthreads = len(os.sched_getaffinity(0))
    try:
        extra_threads = sorted({int(t) for t in a.threads.split(',') if t.strip()})
    except ValueError:
        ap.error('--threads takes whole numbers separated by commas, not %s' % a.threads)
    if any(t < 1 for t in extra_threads):
        ap.error('--threads: a thread count is at least 1')
    extra_threads = [t for t in extra_threads if 1 < t < nthreads]
    time_exe = gnu_time()

    work = a.keep.resolve() if a.keep else Path(tempfile.mkdtemp(prefix='korva-bench-'))
    work.mkdir(parents=True, exist_ok=True)

    print('KORVA program benchmarks, %s' % time.strftime('%Y-%m-%d %H:%M'))
    for l in machine_lines():
        print(l)
    print('new: %s' % bin_description(new_bin))
    print('old: %s' % (bin_description(old_bin) if old_bin else '(none given)'))
    print('runs of each kind: %d, in rotating order; times are wall clock, best (median)'
          % a.repeat)
    print('peak memory: %s' % ('maximum resident set size from one more run of each kind '
                               'under %s -f %%M (the timed runs start the program directly)'
                               % time_exe if time_exe else 'ru_maxrss of the child (wait4)'))
    print()

    all_identical = True
    if with_startup:
        all_identical = startup(new_bin, old_bin, a.repeat, work)
    for b in chosen:
        variants = []  # (label, exe, threads, args, group)
        if old_bin:
            variants.append(('old', old_bin / b.program, 1, [], 'default'))
        variants.append(('new-1', new_bin / b.program, 1, [], 'default'))
        for t in extra_threads:
            variants.append(('new-%d' % t, new_bin / b.program, t, [], 'default'))
        if nthreads > 1:
            variants.append(('new-%d' % nthreads, new_bin / b.program, nthreads, [], 'default'))
        if b.one_record:
            variants.append(('one-rec', new_bin / b.program, 1, [], 'one record'))
        grid = b.grid and has_grid_option(new_bin / b.program)
        if grid:
            variants.append(('grid-1', new_bin / b.program, 1, [GRID_OPTION], 'grid'))
            if nthreads > 1:
                variants.append(('grid-%d' % nthreads, new_bin / b.program, nthreads,
                                 [GRID_OPTION], 'grid'))

        bdir = work / b.name
        if bdir.exists():
            shutil.rmtree(bdir)
        bdir.mkdir()
        inputs = b.inputs()
        stdin_text = inputs.pop('stdin', b.stdin_text)
        one_inputs, one_stdin = {}, stdin_text
        if b.one_record:
            one_inputs = b.one_record()
            one_stdin = one_inputs.pop('stdin', b.stdin_text)
        runs = {v[0]: [] for v in variants}
        failed = []

        def run_in(run_dir, group, exe, args, threads, wrapper):
            # a fresh folder with the inputs of the run's kind, and one run there
            run_dir.mkdir()
            one = group == 'one record'
            for name, text in (one_inputs if one else inputs).items():
                (run_dir / name).write_text(text)
            return run_once(exe, args, threads, run_dir, one_stdin if one else stdin_text,
                            wrapper)

        for rep in range(a.repeat):
            k = rep % len(variants)
            for label, exe, threads, args, group in variants[k:] + variants[:k]:
                run_dir = bdir / ('%s.%d' % (label, rep + 1))
                wall, rss, status = run_in(run_dir, group, exe, args, threads, None)
                runs[label].append(Run(label, rep, run_dir, wall, rss, status))
                if status != 0:
                    err = (bdir / (run_dir.name + '.stderr')).read_text(errors='replace')
                    err = err.strip().split('\n')[-1] if err.strip() else 'nothing on stderr'
                    failed.append('%s run %d: exit status %d: %s' % (label, rep + 1, status,
                                                                    err[:100]))

        # The peak memory of each kind from one more run under GNU time, untimed: the
        # wrapper's own start and end (about 1.5 ms) stay out of the timed runs.
        peak_kb = {}
        if time_exe:
            for label, exe, threads, args, group in variants:
                run_dir = bdir / ('%s.memory' % label)
                _, rss, status = run_in(run_dir, group, exe, args, threads, time_exe)
                if status != 0:
                    failed.append('%s, the run for its memory: exit status %d' % (label, status))
                peak_kb[label] = rss
                shutil.rmtree(run_dir, ignore_errors=True)

        # N one-thread runs at once against one alone: what the cores of the machine give
        # when every one of them is busy, whatever the program does with threads.
        copies = []
        if b.side_by_side and nthreads > 1:
            for rep in range(a.repeat):
                walls = side_by_side(new_bin / b.program, nthreads, inputs, stdin_text,
                                     bdir / ('side-by-side.%d' % (rep + 1)))
                if walls is None:
                    failed.append('side by side, round %d: a run failed' % (rep + 1))
                else:
                    copies.append(walls)

        print('== %s: %s' % (b.name, b.what))
        if failed:
            all_identical = False
            for f in failed:
                print('   FAILED ' + f)
            print()
            continue
        units, work_text = b.units(runs['new-1'][0].run_dir)
        print('   work: %s' % work_text)

        # Identical outputs within each group (default, grid), against its first run.
        for group in ('default', 'grid'):
            members = [r for v in variants if v[4] == group for r in runs[v[0]]]
            if not members:
                continue
            ref = members[0]
            bad = []
            for r in members[1:]:
                bad += ['%s run %d vs %s run %d: %s' % (r.variant, r.rep + 1, ref.variant,
                                                        ref.rep + 1, d)
                        for d in differences(ref, r)]
            nfiles = len(masked_outputs(ref))
            if bad:
                all_identical = False
                print('   outputs%s: DIFFERENT' % ('' if group == 'default' else ' (grid mode)'))
                for d in bad[:10]:
                    print('     ' + d)
                if len(bad) > 10:
                    print('     ... and %d more' % (len(bad) - 10))
            else:
                print('   outputs%s: identical in all %d runs (%d files and the console, '
                      'clock lines masked)' % ('' if group == 'default' else ' (grid mode)',
                                               len(members), nfiles - 1))

        best = {l: min(r.wall for r in rs) for l, rs in runs.items()}
        print('   %-9s %8s %10s %10s  %s' % ('run', 'threads', 'best s', 'median s',
                                              '  '.join('%14s' % u[0] for u in units) +
                                              '  %14s %8s' % ('per core', 'peak MB')))
        for label, exe, threads, args, _ in variants:
            rs = runs[label]
            med = statistics.median(r.wall for r in rs)
            costs = '  '.join('%14.4g' % (best[label] * u[1]) for u in units)
            per_core = '%14.4g' % (best[label] * units[0][1] * threads)
            rss = ([peak_kb[label]] if peak_kb.get(label) is not None else
                   [r.max_rss_kb for r in rs if r.max_rss_kb is not None] if not time_exe else [])
            mem = '%8.1f' % (max(rss) / 1024.0) if rss else '%8s' % '?'
            if group_of(variants, label) == 'one record':
                costs = '  '.join('%14s' % '' for u in units)
                per_core = '%14s' % ''
            print('   %-9s %8d %10s %10s  %s  %s %s' % (label, threads, fmt_seconds(best[label]),
                                                      fmt_seconds(med), costs, per_core, mem))
        print('   (per core: the first cost times the threads of the run%s)' %
              ('; one-rec: the same run with one record' if b.one_record else ''))

        n_label = 'new-%d' % nthreads
        ratios = []
        if old_bin:
            ratios.append(('new-1 vs old', best['old'] / best['new-1']))
        if nthreads > 1:
            ratios.append(('%s vs new-1' % n_label, best['new-1'] / best[n_label]))
            if old_bin:
                ratios.append(('%s vs old' % n_label, best['old'] / best[n_label]))
        if grid:
            g_label = 'grid-%d' % nthreads
            ratios.append(('grid-1 vs new-1', best['new-1'] / best['grid-1']))
            if nthreads > 1:
                ratios.append(('%s vs grid-1' % g_label, best['grid-1'] / best[g_label]))
                if old_bin:
                    ratios.append(('%s vs old' % g_label, best['old'] / best[g_label]))
        if ratios:
            print('   speed-up: ' + ', '.join('%s %.2fx' % r for r in ratios))
        if nthreads > 1:
            print('   parallel efficiency: ' + ', '.join(
                'new-%d %.2f' % (t, best['new-1'] / best['new-%d' % t] / t)
                for t in extra_threads + [nthreads]) + ' (speed-up / threads)')
        else:
            print('   one core only: no run with more threads')
        if b.one_record and TD_NSIMS > 1:
            # T(1 record) = F + c and T(n records) = F + n c on one thread; n records on N
            # threads take at least F + ceil(n/N) c.
            c = (best['new-1'] - best['one-rec']) / (TD_NSIMS - 1)
            fixed = best['one-rec'] - c
            print('   one thread: fixed cost of a run %.4f s, %.4f s per record (from one-rec '
                  'and new-1)' % (fixed, c))
            bounds = ['%d threads %.2fx (%.2f per thread)' % (
                t, best['new-1'] / (fixed + -(-TD_NSIMS // t) * c),
                best['new-1'] / (fixed + -(-TD_NSIMS // t) * c) / t)
                for t in extra_threads + [nthreads] if t > 1]
            if bounds:
                print('   speed-up those allow (the fixed cost serial, whole records per '
                      'thread): ' + ', '.join(bounds))
        if copies:
            # the round whose runs took least on average, against new-1's best
            walls = min(copies, key=statistics.mean)
            mean, slowest = statistics.mean(walls), max(walls)
            print('   side by side: %d one-thread runs started together took %.2fx (mean) and '
                  '%.2fx (slowest) the best time of one alone; with every core busy the cores '
                  'give at most %.1fx (%.2f per thread) on work that divides evenly'
                  % (nthreads, mean / best['new-1'], slowest / best['new-1'],
                     nthreads * best['new-1'] / mean, best['new-1'] / mean))
        if grid:
            d = table_values(runs['new-1'][0])
            g = table_values(runs['grid-1'][0])
            common = [k for k in d if k in g]
            if common:
                worst = max(abs(d[k] - g[k]) for k in common)
                ndiff = sum(1 for k in common if d[k] != g[k])
                print('   grid mode against the default: %d of %d table values differ, by at '
                      'most %.3f in log10 (a factor %.5f; the tables carry 3 decimals of log10)'
                      % (ndiff, len(common), worst, 10.0 ** worst))
        elif b.grid:
            print('   grid mode: %s offers no %s; not measured' % (b.program, GRID_OPTION))
        print()

    print('all outputs identical: %s' % ('yes' if all_identical else 'NO'))
    if a.keep or not all_identical:
        print('runs kept in %s' % work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all_identical else 1


if __name__ == '__main__':
    sys.exit(main())

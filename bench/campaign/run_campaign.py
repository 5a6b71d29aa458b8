#!/usr/bin/env python3
"""Fault campaign: dlv7418-cli against meter-sim with random link faults.

Fills a logger block on a fault-free meter-sim (its state saved to a file),
then starts meter-sim again on that state with --chaos SEED:RATE and
--served FILE and runs, through dlv7418-cli over the pseudo-terminal:
  - logger-readout of the block, dated, then values only;
  - measure --count N --record FILE --reconnect (restarted when it gives up).
It compares what arrived with what the simulator served and prints the
figures: faults injected per class, faults the client reported, values lost,
duplicated, misattributed (a value under the wrong memory number or time, or
a value never served), crashes (a program ended by a signal) and the longest
wait between two live values.

    run_campaign.py --bin build/rel/bin [--seed 1] [--rate 50] [--values 2000]
                    [--live 1000] [--budget 600]
"""

import argparse
import collections
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

VALUE_RE = re.compile(r"^\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*([A-Za-z]*)")
UNIT_FACTOR = {"MOHM": 1e-3, "OHM": 1.0, "KOHM": 1e3, "MEGOHM": 1e6}


def ohms_of(text):
    """Ohms of a meter value text ("1.2345OHM", "150.00MOHM"); None otherwise."""
    m = VALUE_RE.match(text)
    if not m:
        return None
    factor = UNIT_FACTOR.get(m.group(2).upper(), 1.0)
    return round(float(m.group(1)) * factor, 9)


class Sim:
    def __init__(self, binary, workdir, extra):
        self.tty = os.path.join(workdir, "tty")
        self.proc = subprocess.Popen(
            [binary, "--link", self.tty] + extra,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("pty:"):
            raise RuntimeError("meter-sim did not start: " + line)

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        _, err = self.proc.communicate(timeout=30)
        return self.proc.returncode, err


def cli(args, binary, tty, env, timeout):
    return subprocess.run([binary, "--serial", tty] + args, env=env, capture_output=True,
                          text=True, timeout=timeout)


def fill_logger(args, env, work, state):
    sim = Sim(args.sim, work, ["--meas-time", "10", "--noise", "0.01", "--state", state,
                               "--logger-memory", str(max(args.values, 40000))])
    try:
        size = ["DAT:SIZE 0,%d" % args.values] if args.values > 1250 else []
        for cmd in ["DAT:CLEAR 0"] + [f"DAT:SIZE {b},0" for b in range(1, 32)] + size + [
                "DAT:SEL:BLOCK 0", "DAT:STAT 1", "INIT:CONT ON", "IN"]:
            r = cli(["send", cmd], args.cli, sim.tty, env, 30)
            if r.returncode != 0:
                raise RuntimeError(f"{cmd}: {r.stderr.strip()}")
        while True:
            time.sleep(0.5)
            r = cli(["query", "DAT:COUNT? 0"], args.cli, sim.tty, env, 30)
            if r.returncode == 0 and int(r.stdout.strip() or 0) >= args.values:
                break
        cli(["send", "AB"], args.cli, sim.tty, env, 30)
    finally:
        sim.stop()


def read_served(path):
    fetched, logged, injected = [], {}, ""
    with open(path, encoding="latin-1") as f:
        for line in f:
            parts = line.split()
            if line.startswith("# injected"):
                injected = line[len("# injected"):].strip()
            elif parts and parts[0] == "FE":
                fetched.append(ohms_of(parts[3]))
            elif parts and parts[0] == "LOG":
                rec = logged.setdefault(int(parts[2]), [])
                rec.append((ohms_of(parts[3]), parts[4].replace(",", ".") if len(parts) > 4
                            else "", parts[5].replace(",", ":") if len(parts) > 5 else ""))
    return fetched, logged, injected


def read_export(path):
    """Count -> list of (ohms, date, time) of a logger export file."""
    out = collections.defaultdict(list)
    if not os.path.exists(path):
        return out
    with open(path, encoding="latin-1") as f:
        for line in f:
            cols = [c.strip() for c in line.split("\t")]
            if not cols or not cols[0].isdigit() or len(cols) < 3:
                continue
            value = ohms_of(cols[1] + cols[2]) if cols[1] else None
            out[int(cols[0])].append((value, cols[3] if len(cols) > 3 else "",
                                      cols[4] if len(cols) > 4 else ""))
    return out


def compare_logger(export, served, dated, n):
    lost = dup = wrong = unread = 0
    for m in range(1, n + 1):
        lines = export.get(m, [])
        got = [r for r in lines if r[0] is not None]
        if len(got) > 1:
            dup += len(got) - 1
        if not lines:
            lost += 1  # neither a value nor reported as not read
            continue
        if not got:
            unread += 1  # reported as not read
            continue
        truth = served.get(m)
        if not truth:
            wrong += 1  # a value never served
            continue
        value, date, tm = got[0]
        if all(value != s[0] or (dated and (date, tm) != (s[1], s[2])) for s in truth):
            wrong += 1
    return lost, dup, wrong, unread


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", default="build/rel/bin")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--rate", type=int, default=50)
    p.add_argument("--values", type=int, default=2000, help="logger values to read out")
    p.add_argument("--live", type=int, default=1000, help="live values to record")
    p.add_argument("--budget", type=float, default=600, help="seconds for the live part")
    args = p.parse_args()
    args.sim = os.path.join(args.bin, "meter-sim")
    args.cli = os.path.join(args.bin, "dlv7418-cli")

    work = tempfile.mkdtemp(prefix="campaign-")
    env = dict(os.environ, DLV7418_DATA_DIR=os.path.join(work, "data"))
    os.makedirs(env["DLV7418_DATA_DIR"])
    state = os.path.join(work, "state.json")
    served_path = os.path.join(work, "served.txt")
    fill_logger(args, env, work, state)

    sim = Sim(args.sim, work, ["--state", state, "--meas-time", "50", "--noise", "0.01",
                               "--chaos", f"{args.seed}:{args.rate}", "--served", served_path])
    crashes = reported = cli_failures = 0
    figures = {}
    exports = {}
    for dated in (True, False):
        out = os.path.join(work, "dated.txt" if dated else "values.txt")
        cmd = ["logger-readout", "--block", "0", "--from", "1", "--to", str(args.values), out]
        if not dated:
            cmd.insert(1, "--values-only")
        r = cli(cmd, args.cli, sim.tty, env, 3600)
        crashes += r.returncode < 0
        cli_failures += r.returncode > 0
        reported += sum(1 for l in r.stderr.splitlines() if "rror" in l)
        exports[dated] = out

    # Live values, restarted when the CLI gives up (it reads the meter's
    # settings first and stops at a failed transfer).
    live, stamps, longest = [], [], 0.0
    record = os.path.join(work, "live.txt")
    deadline = time.monotonic() + args.budget
    while len(live) < args.live and time.monotonic() < deadline:
        proc = subprocess.Popen([args.cli, "--serial", sim.tty, "measure", "--reconnect",
                                 "--count", str(args.live - len(live)), "--record", record],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        last = time.monotonic()
        for line in proc.stdout:
            cols = line.rstrip("\n").split("\t")
            now = time.monotonic()
            if len(cols) >= 3:
                live.append(round(float(cols[2]), 9) if cols[2] else None)
                longest = max(longest, now - last)
                last = now
            if now > deadline:
                proc.terminate()
                break
        err = proc.stderr.read()
        proc.wait()
        crashes += proc.returncode < 0 and proc.returncode != -signal.SIGTERM
        cli_failures += proc.returncode > 0
        reported += sum(1 for l in err.splitlines() if "rror" in l)
    sim_rc, sim_err = sim.stop()
    crashes += sim_rc < 0

    fetched, logged, injected = read_served(served_path)
    lost_d, dup_d, wrong_d, unread_d = compare_logger(read_export(exports[True]), logged, True,
                                                      args.values)
    lost_v, dup_v, wrong_v, unread_v = compare_logger(read_export(exports[False]), logged, False,
                                                      args.values)
    want, got = collections.Counter(fetched), collections.Counter(v for v in live if v is not None)
    lost_l = sum(max(0, want[v] - got[v]) for v in want)
    extra_l = sum(max(0, got[v] - want[v]) for v in got)

    print(f"work folder: {work}")
    print(f"faults injected: {injected}")
    print(f"faults reported by the client (error lines): {reported}; CLI runs that failed: "
          f"{cli_failures}; crashes: {crashes}")
    print(f"logger read-out, dated ({args.values}): lost {lost_d}, duplicated {dup_d}, "
          f"misattributed {wrong_d}, reported not read {unread_d}")
    print(f"logger read-out, values only ({args.values}): lost {lost_v}, duplicated {dup_v}, "
          f"misattributed {wrong_v}, reported not read {unread_v}")
    print(f"live values: {len(live)} recorded, {len(fetched)} served; lost {lost_l}, "
          f"duplicated or never served {extra_l}")
    print(f"longest wait between two live values: {longest:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

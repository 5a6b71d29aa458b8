#!/usr/bin/env python3
"""Fault campaign: dlv7418-cli against meter-sim with random link faults.

Fills a logger block on a fault-free meter-sim (its state saved to a file),
then, for each link asked for (--link rs232, gpib or both), starts meter-sim
again on that state with --chaos SEED:RATE on that link (--chaos-link) and
--served FILE. Its other side has no faults (the GPIB-Ethernet controller for
an RS-232 run, the pseudo-terminal for a GPIB run): there the meter's whole
configuration is read twice first, as it is (the reference) and with a few
settings changed (the file to write later). Then it runs, through
dlv7418-cli over the faulty link:
  - logger-readout of the block, dated, then values only;
  - measure --count N --record FILE --reconnect (restarted when it gives up);
  - read-config (a read-all) and write-config of the changed file (a
    write-all), checked afterwards by a read-all over GPIB.
It compares what arrived with what the simulator served and prints the
figures: faults injected per class, faults the client reported, values lost,
duplicated, misattributed (a value under the wrong memory number or time, or
a value never served), configurations that differ from the meter's although
the client reported success, crashes (a program ended by a signal) and the
longest wait between two live values.

    run_campaign.py [--bin build/release/bin] [--link rs232|gpib|both] [--seed 1]
                    [--rate 50] [--values 2000] [--live 1000] [--budget 600]
                    [--attempts 5]
"""

import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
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
        self.gpib = None
        if "--prologix" in extra:
            line = self.proc.stdout.readline()
            if not line.startswith("prologix:"):
                raise RuntimeError("meter-sim has no GPIB-Ethernet side: " + line)
            self.gpib = ["--gpib", "5", "--gpib-backend",
                         "prologix://" + line.split(":", 1)[1].strip()]

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        _, err = self.proc.communicate(timeout=30)
        return self.proc.returncode, err


def cli(args, binary, tty, env, timeout):
    return subprocess.run([binary, "--serial", tty] + args, env=env, capture_output=True,
                          text=True, timeout=timeout)


# How long meter-sim's pulled cable or dropped connection stays out
# (--chaos-replug's default).
REPLUG_SECONDS = 3.0

# Settings the write-all changes (each differs from the meter's default).
CHANGED_SETTINGS = ["SENS:AVER:COUN 7", "HCOP:ITEM:TEMP:STAT 1"]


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


def fault_free(args, env, sim, link, step):
    """A dlv7418-cli command over the simulator's fault-free side (the one
    the link under test is not)."""
    side = sim.gpib if link == "rs232" else ["--serial", sim.tty]
    r = subprocess.run([args.cli] + side + step, env=env, capture_output=True, text=True,
                       timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(step)} over the fault-free side: {r.stderr.strip()}")


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def read_served(path):
    fetched, logged, injected, drops = [], {}, "", collections.Counter()
    spoilt = False  # the next "FE" line is a reply that lost a byte of its text
    with open(path, encoding="latin-1") as f:
        for line in f:
            parts = line.split()
            if line.startswith("# injected"):
                injected = line[len("# injected"):].strip()
            elif line.startswith("# dropped-byte"):
                place, command = parts[2], parts[4].upper()
                kind = ("live" if command == "FE?" else
                        "logger" if command in ("DV?", "DA?") or ":DATA:" in command else
                        "settings")
                drops[place if place == "framing" else f"{kind} text"] += 1
                spoilt = kind == "live" and place == "text"
            elif parts and parts[0] == "FE":
                # A reply the client rightly refused (and fetched again) is
                # not owed to it; taken, it shows as a value never served.
                if not spoilt:
                    fetched.append(ohms_of(parts[3]))
                spoilt = False
            elif parts and parts[0] == "LOG":
                rec = logged.setdefault(int(parts[2]), [])
                rec.append((ohms_of(parts[3]), parts[4].replace(",", ".") if len(parts) > 4
                            else "", parts[5].replace(",", ":") if len(parts) > 5 else ""))
    return fetched, logged, injected, drops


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


class Watched:
    """A dlv7418-cli run whose output is watched as it comes: each stdout line
    goes to on_line, stderr is kept, and the longest silence on both streams
    together (no byte on either) is measured: how long the program kept the
    user without a word."""

    def __init__(self, args, env, argv, on_line=None):
        self.proc = subprocess.Popen([args.cli] + argv, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.on_line = on_line
        self.err = bytearray()
        self.lock = threading.Lock()
        self.last = time.monotonic()
        self.silence = 0.0
        self.last_bytes = b""
        self.around = ("", "")  # what came before and after the longest silence
        self.threads = [threading.Thread(target=self._pump, args=(self.proc.stdout, True)),
                        threading.Thread(target=self._pump, args=(self.proc.stderr, False))]
        for t in self.threads:
            t.start()

    def _heard(self, chunk):
        with self.lock:
            now = time.monotonic()
            if now - self.last > self.silence:
                self.silence = now - self.last
                self.around = (self.last_bytes[-100:].decode("latin-1"),
                               chunk[:100].decode("latin-1"))
            self.last = now
            self.last_bytes = chunk

    def _pump(self, stream, is_out):
        pending = b""
        while True:
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                break
            self._heard(chunk)
            if not is_out:
                self.err += chunk
                continue
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                if self.on_line:
                    self.on_line(line.decode("latin-1"))

    def wait(self, deadline=None):
        """The exit code; past the deadline (time.monotonic()) the run is ended."""
        while True:
            try:
                self.proc.wait(timeout=0.5)
                break
            except subprocess.TimeoutExpired:
                if deadline is not None and time.monotonic() > deadline:
                    self.proc.terminate()
        for t in self.threads:
            t.join()
        return self.proc.returncode

    def stderr(self):
        return self.err.decode("latin-1")


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", default="build/release/bin")
    p.add_argument("--link", choices=["rs232", "gpib", "both"], default="both",
                   help="the link the random faults strike (the other stays fault-free)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--rate", type=int, default=50)
    p.add_argument("--values", type=int, default=2000, help="logger values to read out")
    p.add_argument("--live", type=int, default=1000, help="live values to record")
    p.add_argument("--budget", type=float, default=600, help="seconds for the live part")
    p.add_argument("--attempts", type=int, default=5,
                   help="read-all and write-all runs at most (each until one is done)")
    args = p.parse_args()
    args.sim = os.path.join(args.bin, "meter-sim")
    args.cli = os.path.join(args.bin, "dlv7418-cli")
    timeout = 2.0  # the CLI's default session timeout, and meter-sim's --chaos-timeout

    work = tempfile.mkdtemp(prefix="campaign-")
    env = dict(os.environ, DLV7418_DATA_DIR=os.path.join(work, "data"))
    os.makedirs(env["DLV7418_DATA_DIR"])
    state = os.path.join(work, "state.json")
    fill_logger(args, env, work, state)

    for link in (["rs232", "gpib"] if args.link == "both" else [args.link]):
        run_link(args, env, work, state, link, timeout)
    return 0


def run_link(args, env, work, state, link, timeout):
    """The campaign's read-outs, live part and configuration runs over one
    link with random faults; prints its figures."""
    work = os.path.join(work, link)
    os.makedirs(work)
    # Each link starts from the filled meter as it was.
    shutil.copy(state, os.path.join(work, "state.json"))
    state = os.path.join(work, "state.json")
    if link == "gpib":
        # The CLI's 2 s become the GPIB timeout code of 3 s.
        timeout = 3.0
    served_path = os.path.join(work, "served.txt")
    reference = os.path.join(work, "reference.cfg")
    changed = os.path.join(work, "changed.cfg")
    sim = Sim(args.sim, work, ["--state", state, "--meas-time", "50", "--noise", "0.01",
                               "--chaos", f"{args.seed}:{args.rate}", "--chaos-link", link,
                               "--chaos-timeout", str(int(timeout * 1000)),
                               "--served", served_path, "--prologix", "0"])
    # The meter measures continuously (as for recording); the reference, the
    # changed settings, and the meter back as it was.
    for step in [["send", "INIT:CONT ON"], ["read-config", reference]] + [["send", c] for c in CHANGED_SETTINGS] + [
            ["read-config", changed], ["write-config", reference]]:
        fault_free(args, env, sim, link, step)

    serial = ["--serial", sim.tty] if link == "rs232" else sim.gpib
    crashes = 0
    reported = collections.Counter()  # phase -> error lines the client wrote
    silence = {}                      # phase -> longest silence of the client
    around = {}                       # phase -> the output before and after it
    seconds = {}                      # phase -> wall time

    def run(phase, argv, on_line=None, deadline=None):
        nonlocal crashes
        w = Watched(args, env, serial + argv, on_line)
        rc = w.wait(deadline)
        crashes += rc < 0 and rc != -signal.SIGTERM
        reported[phase] += sum(1 for l in w.stderr().splitlines() if "rror" in l)
        if w.silence >= silence.get(phase, 0.0):
            silence[phase] = w.silence
            around[phase] = w.around
        return rc

    exports = {}
    for dated in (True, False):
        phase = "read-out dated" if dated else "read-out values only"
        out = os.path.join(work, "dated.txt" if dated else "values.txt")
        cmd = ["logger-readout", "--block", "0", "--from", "1", "--to", str(args.values), out]
        if not dated:
            cmd.insert(1, "--values-only")
        start = time.monotonic()
        run(phase, cmd)
        seconds[phase] = time.monotonic() - start
        exports[dated] = out

    # Live values; the CLI is started again only if it ends before the count
    # (with --reconnect it waits for the meter itself).
    live, longest, restarts = [], 0.0, -1
    last = [time.monotonic()]
    records = []  # one record file per start of the CLI

    def on_value(line):
        nonlocal longest
        cols = line.split("\t")
        if len(cols) >= 3:
            now = time.monotonic()
            live.append(round(float(cols[2]), 9) if cols[2] else None)
            longest = max(longest, now - last[0])
            last[0] = now

    start = time.monotonic()
    deadline = start + args.budget
    while sum(v is not None for v in live) < args.live and time.monotonic() < deadline:
        restarts += 1
        left = args.live - sum(v is not None for v in live)
        records.append(os.path.join(work, f"live-{restarts + 1}.txt"))
        run("live", ["measure", "--reconnect", "--count", str(left), "--record", records[-1]],
            on_value, deadline)
    seconds["live"] = time.monotonic() - start

    # A read-all, then a write-all of the changed settings (the data logger
    # left as it is): each run again, as a user would, until one is done.
    config_runs = {}
    for name, argv in (("read-all", ["read-config", os.path.join(work, "read.cfg")]),
                       ("write-all", ["write-config", changed])):
        start = time.monotonic()
        codes = []
        while len(codes) < args.attempts and (not codes or codes[-1] != 0):
            if codes:
                time.sleep(REPLUG_SECONDS)  # as a user would, before trying again
            codes.append(run(name, argv))
        seconds[name] = time.monotonic() - start
        config_runs[name] = codes
    # What the write-all left in the meter, read without faults.
    fault_free(args, env, sim, link, ["read-config", os.path.join(work, "check.cfg")])
    sim_rc, sim_err = sim.stop()
    crashes += sim_rc < 0

    fetched, logged, injected, drops = read_served(served_path)
    lost_d, dup_d, wrong_d, unread_d = compare_logger(read_export(exports[True]), logged, True,
                                                      args.values)
    lost_v, dup_v, wrong_v, unread_v = compare_logger(read_export(exports[False]), logged, False,
                                                      args.values)
    values = [v for v in live if v is not None]
    want, got = collections.Counter(fetched), collections.Counter(values)
    lost_l = sum(max(0, want[v] - got[v]) for v in want)
    dup_l = sum(max(0, got[v] - want[v]) for v in got if v in want)
    changed_l = sum(got[v] for v in got if v not in want)

    # The record files hold what the CLI printed, value for value.
    in_files = []
    for path in records:
        if not os.path.exists(path):
            continue
        with open(path, encoding="latin-1") as f:
            for line in f:
                cols = [c.strip() for c in line.split("\t")]
                if len(cols) >= 3 and re.match(r"^\d\d:\d\d:\d\d", cols[0]):
                    in_files.append(ohms_of(cols[1] + cols[2]) if cols[1] else None)
    files_match = collections.Counter(v for v in in_files if v is not None) == got

    def config_figure(name, got, want):
        codes = config_runs[name]
        done = codes and codes[-1] == 0
        same = os.path.exists(got) and same_file(got, want)
        verdict = ("the meter's settings" if same else
                   "DIFFERS although done" if done else "not done, reported")
        return (f"{name}: {len(codes)} run(s), exit codes {' '.join(map(str, codes))}; "
                f"result: {verdict}")

    print(f"== {link}: work folder: {work}")
    print(f"faults injected: {injected}")
    print("dropped bytes by place: " + ", ".join(f"{k} {v}" for k, v in sorted(drops.items())))
    print(f"crashes: {crashes}")
    for phase in ("read-out dated", "read-out values only", "live", "read-all", "write-all"):
        stall = max(0.0, silence.get(phase, 0.0) - timeout)
        print(f"{phase}: {seconds.get(phase, 0):.0f} s, error lines {reported[phase]}, "
              f"longest silence {silence.get(phase, 0):.1f} s (past the {timeout:.0f} s "
              f"timeout: {stall:.1f} s)")
        if phase in around:
            print(f"  around it: {around[phase][0]!r} ... {around[phase][1]!r}")
    print(f"logger read-out, dated ({args.values}): lost {lost_d}, duplicated {dup_d}, "
          f"misattributed {wrong_d}, reported not read {unread_d}")
    print(f"logger read-out, values only ({args.values}): lost {lost_v}, duplicated {dup_v}, "
          f"misattributed {wrong_v}, reported not read {unread_v}")
    print(f"live values: {len(values)} recorded ({len(live) - len(values)} fault lines), "
          f"{len(fetched)} served; lost {lost_l}, duplicated {dup_l}, changed (never served) "
          f"{changed_l}; "
          f"CLI started again {restarts} times; longest wait between two lines "
          f"{longest:.1f} s; record files: {sum(v is not None for v in in_files)} values, "
          f"{'the same as printed' if files_match else 'NOT the same as printed'}")
    print(config_figure("read-all", os.path.join(work, "read.cfg"), reference))
    print(config_figure("write-all", os.path.join(work, "check.cfg"), changed))


if __name__ == "__main__":
    sys.exit(main())

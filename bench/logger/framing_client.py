#!/usr/bin/env python3
"""A plain client of the meter's RS-232 framing, standard library only.

It does the data-logger read-out the program does, over the same serial
device (a meter-sim pseudo-terminal): seven records with date and time per
"DV? b,r" or twenty values per "DA? b,r", the rest one record per query,
0.05 s before the first query and 0.01 s after each. Each query is the full
exchange: STX, command, LF, ETX; the meter's ACK; EOT; the meter's start
byte, reply, CR LF, ETX; ACK; the meter's closing byte.

It prints its wall and CPU time and a line "result: key=value ..." that
bench_logger_readout reads.

    framing_client.py PORT [--block B] [--from A] [--to Z] [--values-only]
                      [--older] [--timeout S]
"""

import argparse
import errno
import os
import select
import sys
import termios
import time

STX, ETX, EOT, ACK, NAK = b"\x02", b"\x03", b"\x04", b"\x06", b"\x15"
DATED_CHUNK, VALUE_CHUNK = 7, 20
STEP_PAUSE, LOOP_PAUSE = 0.05, 0.01
UNITS = (("MOHM", 1e-3), ("KOHM", 1e3), ("OHM", 1.0))


class LinkError(Exception):
    pass


class Port:
    def __init__(self, path, timeout):
        deadline = time.monotonic() + 2.0
        while True:
            try:
                self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
                break
            except OSError as e:  # a lock the last client left is released soon
                if e.errno != errno.EBUSY or time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        attrs = termios.tcgetattr(self.fd)
        attrs[0] &= ~(termios.IGNBRK | termios.BRKINT | termios.PARMRK | termios.ISTRIP
                      | termios.INLCR | termios.IGNCR | termios.ICRNL | termios.IXON)
        attrs[1] &= ~termios.OPOST
        attrs[2] &= ~(termios.CSIZE | termios.PARENB)
        attrs[2] |= termios.CS8
        attrs[3] &= ~(termios.ECHO | termios.ECHONL | termios.ICANON | termios.ISIG
                      | termios.IEXTEN)
        attrs[6][termios.VMIN] = 1
        attrs[6][termios.VTIME] = 0
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.timeout = timeout
        self.sent = 0
        self.received = 0
        self.pending = b""

    def close(self):
        os.close(self.fd)

    def write(self, data):
        view = memoryview(data)
        while view:
            n = os.write(self.fd, view)
            view = view[n:]
        self.sent += len(data)

    def discard_input(self):
        termios.tcflush(self.fd, termios.TCIFLUSH)
        self.pending = b""

    def _fill(self):
        ready, _, _ = select.select([self.fd], [], [], self.timeout)
        if not ready:
            raise LinkError("timeout")
        data = os.read(self.fd, 4096)
        if not data:
            raise LinkError("closed")
        self.received += len(data)
        self.pending += data

    def byte(self):
        if not self.pending:
            self._fill()
        b, self.pending = self.pending[:1], self.pending[1:]
        return b

    def until_etx(self, limit=299):
        """Bytes up to ETX (not kept), or the first `limit` bytes without one."""
        while True:
            end = self.pending.find(ETX, 0, limit)
            if end >= 0:
                text, self.pending = self.pending[:end], self.pending[end + 1:]
                return text
            if len(self.pending) >= limit:
                text, self.pending = self.pending[:limit], self.pending[limit:]
                return text
            self._fill()


def query(port, command):
    """One query exchange; the reply without its line end, None when refused."""
    port.discard_input()
    port.write(STX + command.encode("ascii") + b"\n" + ETX)
    answer = port.byte()
    if answer in (EOT, NAK):
        return None
    port.discard_input()
    port.write(EOT)
    if port.byte() == EOT:
        return None
    reply = port.until_etx()
    port.write(ACK)
    port.byte()  # the closing byte
    return reply[:-2].decode("latin-1")


def ohms(text):
    for unit, factor in UNITS:
        if text.endswith(unit):
            try:
                return float(text[: -len(unit)]) * factor
            except ValueError:
                return None
    return None


def dated_records(reply, count, date_width):
    """(value, date, time) of a "DV?" reply: the date and time by their widths."""
    records, pos = [], 0
    for i in range(count):
        if i > 0:
            if reply[pos:pos + 1] != ",":
                break
            pos += 1
        comma = reply.find(",", pos)
        if comma <= pos:
            break
        value = reply[pos:comma]
        pos = comma + 1
        date, time_ = reply[pos:pos + date_width], reply[pos + date_width + 1:pos + date_width + 12]
        if len(time_) != 11 or reply[pos + date_width:pos + date_width + 1] != ",":
            break
        pos += date_width + 12
        records.append((value, date.replace(",", "."), time_.replace(",", ":")))
    return records


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("port")
    p.add_argument("--block", type=int, default=0)
    p.add_argument("--from", dest="first", type=int, default=1)
    p.add_argument("--to", dest="last", type=int, default=20000)
    p.add_argument("--values-only", action="store_true")
    p.add_argument("--older", action="store_true", help="dates dd,mm,yy (older firmware)")
    p.add_argument("--timeout", type=float, default=5.0)
    a = p.parse_args()

    port = Port(a.port, a.timeout)
    n = a.last - a.first + 1
    chunk = VALUE_CHUNK if a.values_only else DATED_CHUNK
    date_width = 8 if a.older else 10
    values = [None] * n
    queries = pauses = 0
    paused = 0.0

    def pause(seconds):
        nonlocal pauses, paused
        pauses += 1
        paused += seconds
        time.sleep(seconds)

    wall0, cpu0 = time.monotonic(), time.process_time()
    pause(STEP_PAUSE)
    r = a.first
    while r + chunk - 1 <= a.last:
        try:
            if a.values_only:
                reply = query(port, "DA? %d,%d" % (a.block, r))
                texts = reply.split(",")[:chunk] if reply is not None else []
            else:
                reply = query(port, "DV? %d,%d" % (a.block, r))
                texts = [v for v, _, _ in dated_records(reply or "", chunk, date_width)]
        except LinkError:
            texts = []
        queries += 1
        for i, text in enumerate(texts):
            values[r - a.first + i] = ohms(text)
        r += chunk
        pause(LOOP_PAUSE)
    while r <= a.last:
        command = ("DAT:DATA:FRES? %d,%d" if a.values_only else "dat:data:all? %d,%d")
        try:
            reply = query(port, command % (a.block, r))
        except LinkError:
            reply = None
        queries += 1
        if reply:
            values[r - a.first] = ohms(reply.split(",")[0])
        r += 1
        pause(LOOP_PAUSE)
    wall, cpu = time.monotonic() - wall0, time.process_time() - cpu0
    port.close()

    read = sum(v is not None for v in values)
    print("framing_client: %d of %d values in %d queries, wall %.3f s, CPU %.3f s, "
          "%d pauses (%.3f s), %d bytes sent, %d received"
          % (read, n, queries, wall, cpu, pauses, paused, port.sent, port.received))
    print("result: wall=%.6f cpu=%.6f queries=%d pauses=%d paused=%.6f read=%d bytes=%d"
          % (wall, cpu, queries, pauses, paused, read, port.sent + port.received))
    return 0 if read == n else 1


if __name__ == "__main__":
    sys.exit(main())

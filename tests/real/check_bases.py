#!/usr/bin/env python3
"""Tosses the final node's packets of the crashmail network with crashmail,
into JAM bases and, apart, into *.MSG directories, and runs a Linktrail
program on the bases alone (MsgBases crashmail, no packets): it must give the
hops the same packets give (routes.py decodes them as the packet scan reads
them), each seen on the day of the toss, and leave the bases as they were;
a second run reads nothing new and changes nothing.

Usage: check_bases.py NETWORK_DIR
  LINKTRAIL_PROGRAM, LINKTRAIL_RUNNER and LINKTRAIL_BUILD as for check_real.py.
"""

import datetime
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_real  # noqa: E402
import routes  # noqa: E402

from check_real import check, failures  # noqa: E402


def prefs(node, kind, keys):
    """crashmail's configuration of the final node, every area in a base of `kind`."""
    lines = [
        'SYSOP "Sysop of 2:5020/1"',
        'LOGFILE "crashmail.log"',
        "LOGLEVEL 3",
        'DUPEFILE "dupes" 5000',
        "DUPEMODE IGNORE",
        "DEFAULTZONE 2",
        'INBOUND "toss"',
        'OUTBOUND "outbound"',
        'TEMPDIR "tmp"',
        'CREATEPKTDIR "tmp"',
        'PACKETDIR "packets"',
        'STATSFILE "crashmail.stats"',
        "AKA 2:5020/1",
        'NETMAIL "NETMAIL" 2:5020/1 MSG "netmail"',
        'AREA "BAD" 2:5020/1 MSG "bad"',
    ]
    for key in sorted(keys):
        tag = key.decode("latin-1")
        lines.append('AREA "%s" 2:5020/1 %s "%s/%s"' % (tag, kind, kind.lower(), routes.tag_of(key)))
        if kind == "MSG":
            os.makedirs(os.path.join(node, "msg", routes.tag_of(key)), exist_ok=True)
    with open(os.path.join(node, "crashmail.prefs"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def snapshot(top):
    """Every file under `top`: its bytes' digest and its modification time."""
    seen = {}
    for root, _, names in os.walk(top):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                seen[path] = (hashlib.sha256(f.read()).hexdigest(), os.stat(path).st_mtime_ns)
    return seen


def main(argv):
    packets = os.path.join(argv[1], "inbound")
    names = sorted(os.listdir(packets))
    decoded = routes.decode([os.path.join(packets, n) for n in names], check_real.OWN)
    today = check_real.today()
    # Noon UTC of today, the toss's clock: crashmail stores it as DateProcessed.
    noon = int(datetime.datetime.combine(datetime.date.today(), datetime.time(12),
                                         datetime.timezone.utc).timestamp())
    runner = os.environ.get("LINKTRAIL_RUNNER", "").split()
    program = os.environ["LINKTRAIL_PROGRAM"]
    for kind in ("JAM", "MSG"):
        node = tempfile.mkdtemp(prefix="linktrail-bases-")
        print("scratch node: " + node)
        for sub in ("toss", "outbound", "tmp", "packets", "netmail", "bad", "jam", "msg",
                    "inbound", "data"):
            os.makedirs(os.path.join(node, sub), exist_ok=True)
        for n in names:
            shutil.copy(os.path.join(packets, n), os.path.join(node, "toss", n))
        prefs(node, kind, decoded.keys())
        env = dict(os.environ, TZ="Z")
        tossed = subprocess.run(["faketime", "@%d" % noon, "crashmail", "SETTINGS",
                                 "crashmail.prefs", "TOSSDIR", "toss", "NOSECURITY"],
                                cwd=node, env=env, capture_output=True, timeout=120)
        check(tossed.returncode == 0, "%s: crashmail tossed: %r" % (kind, tossed.stdout[-400:]))
        with open(os.path.join(node, "linktrail.cfg"), "w", newline="\n") as f:
            f.write("Address 5020/1\nPktPath inbound\nDataDir data\nLog linktrail.log\n"
                    "MsgBases crashmail crashmail.prefs\n")
        bases = snapshot(os.path.join(node, kind.lower()))
        check(len(bases) > 0, "%s: crashmail stored messages" % kind)
        for run in ("first run", "second run"):
            done = subprocess.run(runner + [program, "-c", "linktrail.cfg"], cwd=node,
                                  capture_output=True, timeout=120)
            check(done.returncode == 0, "%s, %s: exit status %d" % (kind, run, done.returncode))
            check(done.stderr == b"", "%s, %s: standard error %r" % (kind, run, done.stderr))
            for key, hops in decoded.items():
                base = os.path.join(node, "data", "%s.ptb" % routes.tag_of(key))
                records = check_real.read_base(base) if os.path.exists(base) else []
                got = {((r[0], r[1]), (r[2], r[3])) for r in records}
                check(got == hops, "%s, %s: %s hops %s, from the packets %s"
                      % (kind, run, key.decode("latin-1"), sorted(got), sorted(hops)))
                check(len(got) == len(records), "%s, %s: %s holds a hop twice" % (kind, run, base))
                check(all(r[4] == today for r in records),
                      "%s, %s: %s days %r" % (kind, run, base, sorted({r[4] for r in records})))
            check(snapshot(os.path.join(node, kind.lower())) == bases,
                  "%s, %s: the bases were changed" % (kind, run))
            if run == "first run":
                marks = os.path.join(node, "data", "msgbase.hwm")
                check(os.path.exists(marks), "%s: high-water marks written" % kind)
                data = snapshot(os.path.join(node, "data"))
        check(snapshot(os.path.join(node, "data")) == data,
              "%s: the second run changed the data directory" % kind)
        if not failures:
            shutil.rmtree(node)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Runs a Linktrail program on the packets of the crashmail network and checks
its bases and reports against the routes that routes.py decodes from them.

Usage: check_real.py NETWORK_DIR [--shape]
  NETWORK_DIR/inbound holds the final node's untossed packets (make-network.sh).
  --shape only checks that the traffic holds what the checks are meant to cover.
  LINKTRAIL_PROGRAM names the program, LINKTRAIL_RUNNER (e.g. "wine") is put in
  front of it, LINKTRAIL_BUILD (posix, os2, win32) names the build.

The node runs three times in a scratch directory: scan, save and build; the
same again (nothing may change); then, with some records made older by hand,
clean and build. Every base, report, the configuration file and the log are
checked after each run.
"""

import datetime
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import routes  # noqa: E402

OWN = (5020, 1)
CONFIG = (
    "; The final node of the test network.\n"
    "Address 5020/1\n"
    "PktPath inbound\n"
    "DataDir data\n"
    "Log linktrail.log\n"
    "Default 30\n"
    "Area NET5020.LOCAL 30\n"
    "Area OLD.AREA 30\n"
)
CONFIGURED = [b"NET5020.LOCAL", b"OLD.AREA"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def today():
    """The program's day number of the local date: Julian Day Number minus one."""
    return datetime.date.today().toordinal() + 1721424


def read_base(path):
    with open(path, "rb") as f:
        data = f.read()
    return [struct.unpack_from("<iiiiI", data, i) for i in range(0, len(data) - len(data) % 20, 20)]


def write_base(path, records):
    with open(path, "wb") as f:
        for r in records:
            f.write(struct.pack("<iiiiI", *r))


def unix_lines(text):
    return text.replace(b"\r\n", b"\n")


# Text the program writes (console, log, configuration lines) is in text mode:
# CR LF on Win32, LF on the POSIX builds.
EOL = b"\r\n" if os.environ.get("LINKTRAIL_BUILD") == "win32" else b"\n"


def program_lines(data, what):
    """The program's text with its line ends checked, returned with LF."""
    if EOL == b"\r\n":
        check(data.count(b"\n") == data.count(b"\r\n"), "%s: every line ends in CR LF" % what)
    else:
        check(b"\r" not in data, "%s: lines end in LF" % what)
    return data.replace(EOL, b"\n")


class Node:
    def __init__(self, packets):
        self.dir = tempfile.mkdtemp(prefix="linktrail-real-")
        os.makedirs(os.path.join(self.dir, "data"))
        shutil.copytree(packets, os.path.join(self.dir, "inbound"))
        with open(self.path("linktrail.cfg"), "w", newline="\n") as f:
            f.write(CONFIG)
        self.runner = os.environ.get("LINKTRAIL_RUNNER", "").split()
        self.program = os.environ["LINKTRAIL_PROGRAM"]

    def path(self, relative):
        return os.path.join(self.dir, relative)

    def read(self, relative):
        with open(self.path(relative), "rb") as f:
            return f.read()

    def run(self, *args):
        done = subprocess.run(self.runner + [self.program, "-c", "linktrail.cfg"] + list(args),
                              cwd=self.dir, capture_output=True, timeout=120)
        return (done.returncode, program_lines(done.stdout, "console"),
                program_lines(done.stderr, "standard error"))


def check_bases(node, expected, stage):
    """Every area with hops has exactly those records, each once, last seen today."""
    for key, hops in expected.items():
        base = "data/%s.ptb" % routes.tag_of(key)
        name = key.decode("latin-1")
        if not hops:
            check(not os.path.exists(node.path(base)) or os.path.getsize(node.path(base)) == 0,
                  "%s: %s has no hops and no records" % (stage, name))
            continue
        if not os.path.exists(node.path(base)):
            check(False, "%s: %s missing" % (stage, base))
            continue
        records = read_base(node.path(base))
        check(os.path.getsize(node.path(base)) == 20 * len(records), "%s: %s size" % (stage, base))
        got = [((r[0], r[1]), (r[2], r[3])) for r in records]
        check(len(got) == len(set(got)), "%s: %s holds a hop twice" % (stage, base))
        check(set(got) == hops, "%s: %s hops %s, decoded %s" % (stage, base, sorted(got), sorted(hops)))
        check(all(r[4] == today() for r in records), "%s: %s last seen today" % (stage, base))


def check_reports(node, expected, stage):
    for key, hops in expected.items():
        report = "data/%s.pth" % routes.tag_of(key)
        if not hops:
            check(not os.path.exists(node.path(report)), "%s: no %s" % (stage, report))
        elif not os.path.exists(node.path(report)):
            check(False, "%s: %s missing" % (stage, report))
        else:
            want = routes.report(key, hops, OWN)
            got = node.read(report)
            if got != want:
                print(want.decode("cp437"))
                print(got.decode("cp437"))
            check(got == want, "%s: %s bytes" % (stage, report))


def statistics(log):
    return log.rstrip(b"\n").split(b"\n")[-2:]


def check_network_shape(paths, decoded):
    """The traffic holds what the checks are meant to cover."""
    texts = [(kind, text) for p in paths for kind, text in routes.messages(p)]
    echomail = [t for _, t in texts if t.startswith(b"AREA:")]
    check(len(echomail) < len(texts), "shape: a netmail message among the echomail")
    check(any(t.count(b"\rSEEN-BY: ") >= 2 for t in echomail), "shape: a wrapped SEEN-BY line")
    check(any(t.count(b"\r\x01PATH: ") >= 2 for t in echomail), "shape: a wrapped PATH line")
    check(any(re.search(rb"\x01PATH: [^\r]*\d/\d+\.\d", t) for t in echomail), "shape: a point in a PATH line")
    check(max(len(routes.route(t, OWN)) - 1 for t in echomail) >= 5, "shape: a route of five hops or more")
    check(any(len({h[1] for h in hops if h[0] == OWN}) >= 2 for hops in decoded.values()),
          "shape: an area fed by two links")


def main(argv):
    packets = os.path.join(argv[1], "inbound")
    names = sorted(os.listdir(packets))
    decoded = routes.decode([os.path.join(packets, n) for n in names], OWN)
    check_network_shape([os.path.join(packets, n) for n in names], decoded)
    if "--shape" in argv:
        return 1 if failures else 0
    message_count = sum(1 for n in names for _ in routes.messages(os.path.join(packets, n)))
    for key in CONFIGURED:
        decoded.setdefault(key, set())
    new_areas = sorted(k for k in decoded if k not in CONFIGURED)
    node = Node(packets)
    print("scratch node: " + node.dir)

    # 1. Scan, save and build.
    status, out, err = node.run("-b", "*")
    check(status == 0, "first run: exit status %d" % status)
    check(err == b"", "first run: standard error %r" % err)
    changed = sum(1 for hops in decoded.values() if hops)
    check(out == b"Scan  pkt files: %s\nSave  ptb files: %s\nBuild pth files: %s\n"
          % (b"." * len(names), b"." * changed, b"." * len(decoded)),
          "first run: console %r" % out)
    check_bases(node, decoded, "first run")
    check_reports(node, decoded, "first run")
    config = node.read("linktrail.cfg")
    check(config.startswith(CONFIG.encode()), "first run: configuration kept")
    added = program_lines(config[len(CONFIG):], "first run: appended lines").split(b"\n")[:-1]
    check(all(c.startswith(b"; Autoadded at  ") for c in added[0::2]), "first run: autoadded comments")
    check(sorted(added[1::2]) == [b"AREA  %-30s  30" % k for k in new_areas],
          "first run: appended area lines %r" % added[1::2])
    log = program_lines(node.read("linktrail.log"), "first run: log")
    check(statistics(log) == [b"    Packets: %5d  Messages: %5d" % (len(names), message_count),
                              b"    New areas: %3d  Kill areas: %3d" % (len(new_areas), 0)],
          "first run: statistics %r" % statistics(log))
    for key in new_areas:
        check(b"Create new area %30s\n" % key in log, "first run: log creates %s" % key.decode())

    # 2. The same packets again: every hop is known and was seen today.
    bases_before = {n: node.read("data/" + n) for n in os.listdir(node.path("data"))}
    config_before = node.read("linktrail.cfg")
    status, out, err = node.run("-b", "*")
    check(status == 0 and err == b"", "second run: exit status %d, %r" % (status, err))
    check(out == b"Scan  pkt files: %s\nSave  ptb files: \nBuild pth files: %s\n"
          % (b"." * len(names), b"." * len(decoded)), "second run: console %r" % out)
    check({n: node.read("data/" + n) for n in os.listdir(node.path("data"))} == bases_before,
          "second run: bases and reports unchanged")
    check(node.read("linktrail.cfg") == config_before, "second run: configuration unchanged")

    # 3. Age the bases by hand, then clean and build. FIDOTEST was last seen 31 days
    #    ago and dies; in INTERZONE.TALK the hops from the far end of the chain (nets
    #    1013 and up) are 31 days old and go, the others are 30 days old and stay;
    #    R50/ADMIN is 30 days old everywhere and stays whole.
    aged = dict(decoded)
    survivors = {}
    for key, hops in decoded.items():
        if not hops:
            continue
        base = node.path("data/%s.ptb" % routes.tag_of(key))
        if not os.path.exists(base):
            continue  # reported by the first run
        records = read_base(base)
        if key == b"FIDOTEST":
            records = [r[:4] + (today() - 31,) for r in records]
            aged[key] = set()
        elif key == b"INTERZONE.TALK":
            records = [r[:4] + (today() - (31 if r[2] >= 1013 else 30),) for r in records]
            aged[key] = {h for h in hops if h[1][0] < 1013}
        elif key == b"R50/ADMIN":
            records = [r[:4] + (today() - 30,) for r in records]
        write_base(base, records)
        survivors[key] = [r for r in records if today() - r[4] <= 30]
    config_before = node.read("linktrail.cfg")
    status, out, err = node.run("-n", "-l", "-b", "*")
    # OLD.AREA was configured and never had mail: its end is told on stderr.
    never_fed = (b"Linktrail: area OLD.AREA has had no mail yet and is killed; its AREA line in "
                 b"linktrail.cfg is commented out and comes back with its first mail\n")
    check(status == 0 and err == never_fed,
          "clean run: exit status %d, %r" % (status, err))
    check(out == b"Clean ptb files: %s\nBuild pth files: %s\n" % (b"." * len(decoded), b"." * len(decoded)),
          "clean run: console %r" % out)
    for key, kept in survivors.items():
        base = "data/%s.ptb" % routes.tag_of(key)
        if kept:
            check(read_base(node.path(base)) == kept, "clean run: %s keeps its survivors in order" % base)
        else:
            check(not os.path.exists(node.path(base)), "clean run: %s deleted" % base)
    check_reports(node, aged, "clean run")
    dead = [k for k in sorted(aged) if not aged[k]]
    check(dead == [b"FIDOTEST", b"OLD.AREA"], "clean run: dead areas %r" % dead)
    want = b""
    for line in unix_lines(config_before).split(b"\n")[:-1]:
        words = line.split(b" ")
        if line[:4].upper() == b"AREA" and routes.area_key([w for w in words if w][1]) in dead:
            want += b"; Autokilled at <now>\n; " + line + b"\n"
        else:
            want += line + b"\n"
    got = re.sub(rb"; Autokilled at [^\n]+\n", b"; Autokilled at <now>\n",
                 program_lines(node.read("linktrail.cfg"), "clean run: rewritten configuration"))
    check(got == want, "clean run: configuration\n%s\nwanted\n%s" % (got.decode(), want.decode()))
    check(os.path.exists(node.path("linktrail.bak")) and node.read("linktrail.bak") == config_before, "clean run: backup holds the old configuration")
    log = program_lines(node.read("linktrail.log"), "clean run: log")
    check(statistics(log)[1] == b"    New areas:   0  Kill areas:   2", "clean run: statistics %r" % statistics(log))

    if failures:
        print("%d checks failed; the scratch node stays in %s" % (len(failures), node.dir))
        return 1
    shutil.rmtree(node.dir)
    print("all checks passed: %d packets, %d messages, %d areas" % (len(names), message_count, len(decoded)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

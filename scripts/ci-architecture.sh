#!/usr/bin/env bash
# Checks doc/architecture.md against the code wherever a script can: the layer
# table and the diagram against the folders of src/ and the ranks of
# scripts/ci-layers.sh, the modules of each folder, the pass order of the
# driver, the exit statuses, the members of the run state and the keywords,
# and the platform seam against the platform folders and the programs of the
# top-level CMakeLists.txt ("What the check holds" in the page lists it all).
# Fails with every mismatch found. First it checks itself: it plants one
# mismatch of each kind in a copy of the tree and fails unless every one is
# caught, so that a change of the code's shape cannot blind it unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import os
import re
import shutil
import sys
import tempfile

PAGE = "doc/architecture.md"


def read(root, name):
    with open(os.path.join(root, name), encoding="utf-8") as f:
        return f.read()


def sections(text):
    """The page's "## " sections by title."""
    parts = {}
    title = ""
    for line in text.splitlines():
        if line.startswith("## "):
            title = line[3:].strip()
            parts[title] = []
        else:
            parts.setdefault(title, []).append(line)
    return parts


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def ticked(text):
    return re.findall(r"`([^`]+)`", text)


def short(folder):
    return folder[len("src/"):] if folder.startswith("src/") else folder


def source_folders(root):
    """Folders of src/ (as "lib/posix") that hold headers or sources."""
    found = {}
    for dirpath, _, files in os.walk(os.path.join(root, "src")):
        sources = sorted(f for f in files if f.endswith((".h", ".cc")))
        if sources:
            found[os.path.relpath(dirpath, os.path.join(root, "src"))] = sources
    return found


def layer_ranks(root):
    """The ranks of the rank() function in scripts/ci-layers.sh, by folder."""
    text = read(root, "scripts/ci-layers.sh")
    body = re.search(r"^function rank\(folder\)\s*\{(.*?)^\}", text, re.S | re.M)
    ranks = {}
    if body:
        for tests, rank in re.findall(r"^\s*if \((.*)\) return (-?\d+)\s*$", body.group(1), re.M):
            for folder in re.findall(r'folder == "([^"]+)"', tests):
                ranks[folder] = int(rank)
    return ranks


def check(root):
    problems = []
    fail = problems.append
    page = read(root, PAGE)
    part = sections(page)
    folders = source_folders(root)

    # The layer table and the diagram.
    layers = part.get("Layers", [])
    in_block = False
    diagram = set()
    rows = []
    for line in layers:
        if line.startswith("```"):
            in_block = not in_block
            continue
        if in_block:
            diagram.update(short(f) for f in re.findall(r"src(?:/[a-z0-9_]+)+", line))
        elif line.startswith("|"):
            c = cells(line)
            if len(c) >= 4 and re.fullmatch(r"\d+", c[0]):
                row_folders = [short(t) for t in ticked(c[1]) if t.startswith("src/")]
                rows.append((int(c[0]), row_folders, c[2], c[3]))
    if not rows:
        fail(f"{PAGE}: no layer table found in the section \"Layers\"")
    if not diagram:
        fail(f"{PAGE}: no diagram of the layers found in the section \"Layers\"")
    table = {}
    for rank, row_folders, _, _ in rows:
        for f in row_folders:
            if f in table:
                fail(f"{PAGE}: src/{f} has two rows in the layer table")
            table[f] = rank
    for f in sorted(folders):
        if f not in table:
            fail(f"{PAGE}: src/{f} is missing from the layer table")
        if f not in diagram:
            fail(f"{PAGE}: src/{f} is missing from the diagram of the layers")
    for f in sorted(set(table) | diagram):
        if f not in folders:
            fail(f"{PAGE}: names src/{f} as a layer, but it holds no sources")

    ranks = layer_ranks(root)
    if not ranks:
        fail("scripts/ci-layers.sh: no ranks found in its rank() function")
    for f, rank in sorted(table.items()):
        if f in ranks and ranks[f] != rank:
            fail(f"{PAGE}: src/{f} has rank {rank}, scripts/ci-layers.sh gives it {ranks[f]}")
        elif f not in ranks and ranks:
            fail(f"scripts/ci-layers.sh gives src/{f} no rank")
    for f in sorted(ranks):
        if f not in folders:
            fail(f"scripts/ci-layers.sh ranks src/{f}, which holds no sources")

    def platform(f):
        return f.startswith("lib/")

    for rank, row_folders, owns, may in rows:
        for f in row_folders:
            stems = {t.rsplit(".", 1)[0] if t.endswith((".h", ".cc")) else t
                     for t in ticked(owns) if re.fullmatch(r"[a-z0-9_]+(\.h|\.cc)?", t)}
            for name in folders.get(f, []):
                if name.rsplit(".", 1)[0] not in stems:
                    fail(f"{PAGE}: src/{f}/{name} is not named in the row of src/{f}")
            if platform(f):
                expected = {"lib"}
            else:
                expected = {short(g) for g, r in table.items() if r < rank and not platform(g)}
            named = {short(t) for t in ticked(may)}
            if named != expected:
                fail(f"{PAGE}: src/{f} may include {sorted(expected) or 'nothing'} by its rank, "
                     f"the table says {sorted(named) or 'nothing'}")

    # The pass order and the exit statuses.
    run = part.get("One run", [])
    passes = [ticked(l)[0] for l in run if re.match(r"\d+\. ", l) and ticked(l)]
    driver = read(root, "src/app/driver.cc")
    if not passes:
        fail(f"{PAGE}: no numbered list of passes in the section \"One run\"")
    at = -1
    for name in passes:
        found = driver.find(name + "(")
        if found < 0:
            fail(f"{PAGE}: the pass {name} is not called in src/app/driver.cc")
        elif found < at:
            fail(f"{PAGE}: src/app/driver.cc calls {name} before the pass listed above it")
        at = max(at, found)
    statuses = {}
    for line in run:
        c = cells(line) if line.startswith("|") else []
        if len(c) >= 2 and re.fullmatch(r"\d+", c[0]) and ticked(c[1]):
            statuses[ticked(c[1])[0]] = int(c[0])
    code = dict((n, int(v)) for n, v in re.findall(r"(kExit\w+)\s*=\s*(\d+)",
                                                    read(root, "src/run/exit_status.h")))
    if statuses != code:
        fail(f"{PAGE}: the exit statuses {sorted(statuses.items(), key=lambda s: s[1])} differ "
             f"from src/run/exit_status.h {sorted(code.items(), key=lambda s: s[1])}")

    # The run state and the keywords.
    header = read(root, "src/run/run_state.h")
    body = re.search(r"^struct RunState \{(.*?)^\};", header, re.S | re.M)
    members = set()
    if body:
        for line in body.group(1).splitlines():
            line = line.split("//")[0].strip()
            if line.endswith(";") and "(" not in line:
                m = re.search(r"(\w+)\s*(?:=[^;]*|\{[^;]*\})?;$", line)
                if m:
                    members.add(m.group(1))
    if not members:
        fail("src/run/run_state.h: no members of struct RunState found")
    listed = set()
    for line in part.get("The run state", []):
        c = cells(line) if line.startswith("|") else []
        if len(c) >= 2 and not set(c[0]) <= set("-") and c[0] != "members":
            listed.update(ticked(c[0]))
    for m in sorted(members - listed):
        fail(f"{PAGE}: the run state member {m} is missing from the run state table")
    for m in sorted(listed - members):
        fail(f"{PAGE}: the run state table names {m}, which RunState does not have")
    keywords = re.findall(r'\{"(\w+)",\s*Keyword::', read(root, "src/run/config.cc"))
    if not keywords:
        fail("src/run/config.cc: no keyword table found")
    for k in keywords:
        if k not in members:
            fail(f"src/run/config.cc: the keyword {k} has no run state member of its name")

    # The platform seam.
    seam = part.get("The platform seam", [])
    platforms = sorted(f for f in folders if platform(f))
    headers = []
    programs = {}
    for line in seam:
        c = cells(line) if line.startswith("|") else []
        if len(c) < 2 or not ticked(c[0]):
            continue
        first = ticked(c[0])[0]
        if first.endswith(".h"):
            headers.append(first)
        elif ticked(c[1]) and ticked(c[1])[0].startswith("src/lib/"):
            programs[re.sub(r"\.exe$", "", first)] = short(ticked(c[1])[0])
    if not headers:
        fail(f"{PAGE}: no table of the service headers in \"The platform seam\"")
    for h in headers:
        if not os.path.exists(os.path.join(root, "src/lib", h)):
            fail(f"{PAGE}: the service header src/lib/{h} does not exist")
        for p in platforms:
            impl = h[:-2] + ".cc"
            if impl not in folders[p]:
                fail(f"src/{p} has no {impl} for the service header {h}")
    built = {name: "lib/" + lib for name, lib in
             re.findall(r"linktrail_program\((\S+)\s+linktrail_platform_(\w+)\)",
                        read(root, "CMakeLists.txt"))}
    if programs != built:
        fail(f"{PAGE}: the programs {sorted(programs.items())} differ from those of "
             f"CMakeLists.txt {sorted(built.items())}")

    # DEVELOPERS.md sends the reader here for the layers and names no other.
    developers = sections(read(root, "DEVELOPERS.md")).get("Layout", [])
    layout = "\n".join(developers)
    if PAGE not in layout:
        fail(f"DEVELOPERS.md: its Layout section does not refer to {PAGE}")
    for f in re.findall(r"src(?:/[a-z0-9_]+)+", layout):
        if short(f) in folders and short(f) not in table:
            fail(f"DEVELOPERS.md: names the folder {f}, which the layer table of {PAGE} lacks")
    return problems


def plant(root, name, old, new):
    path = os.path.join(root, name)
    text = read(root, name)
    if old not in text:
        return False
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))
    return True


def add_file(root, name, text=""):
    os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
    with open(os.path.join(root, name), "w", encoding="utf-8") as f:
        f.write(text)
    return True


def remove_file(root, name):
    if not os.path.exists(os.path.join(root, name)):
        return False
    os.remove(os.path.join(root, name))
    return True


# Each mismatch, and a piece of the message that must report it.
MISMATCHES = [
    ("a rank changed in ci-layers.sh",
     lambda r: plant(r, "scripts/ci-layers.sh", 'if (folder == "run") return 3',
                    'if (folder == "run") return 7'),
     "scripts/ci-layers.sh gives it 7"),
    ("a rank for a folder that does not exist",
     lambda r: plant(r, "scripts/ci-layers.sh", 'if (folder == "app") return 6',
                    'if (folder == "app" || folder == "gone") return 6'),
     "ranks src/gone"),
    ("a new source folder",
     lambda r: add_file(r, "src/extra/extra.h"), "src/extra is missing from the layer table"),
    ("a new module",
     lambda r: add_file(r, "src/base/extra_module.h"), "src/base/extra_module.h is not named"),
    ("a folder dropped from the diagram",
     lambda r: plant(r, PAGE, "src/report  src/views", "src/report"),
     "src/views is missing from the diagram"),
    ("a wrong may-include",
     lambda r: plant(r, PAGE, "(`read_ahead`). It reads", "(`read_ahead`), `views`. It reads") and
     plant(r, PAGE, "at once | `route`, `run`, `base`, `lib` |",
           "at once | `views`, `route`, `run`, `base`, `lib` |"),
     "src/pkt may include"),
    ("two passes swapped",
     lambda r: plant(r, PAGE, "5. `cleanBases`", "5. `buildReports`") and
     plant(r, PAGE, "6. `buildReports`", "6. `cleanBases`"),
     "calls cleanBases before"),
    ("an exit status changed",
     lambda r: plant(r, "src/run/exit_status.h", "kExitLocked = 2", "kExitLocked = 7"),
     "differ from src/run/exit_status.h"),
    ("a run state member added",
     lambda r: plant(r, "src/run/run_state.h", "  int pendingDots = 0;\n",
                     "  int pendingDots = 0;\n  int extraMember = 0;\n"),
     "extraMember is missing"),
    ("a keyword without its member",
     lambda r: plant(r, "src/run/config.cc", '{"Log", Keyword::Log},',
                     '{"Log", Keyword::Log}, {"Extra", Keyword::Log},'),
     "the keyword Extra has no run state member"),
    ("a service without its implementation",
     lambda r: remove_file(r, "src/lib/win32/dir_walk.cc"), "src/lib/win32 has no dir_walk.cc"),
    ("a program renamed",
     lambda r: plant(r, "CMakeLists.txt", "linktrail_program(linktrail-os2 ",
                     "linktrail_program(linktrail-warp "),
     "differ from those of CMakeLists.txt"),
]


def copy_tree(to):
    for name in (PAGE, "DEVELOPERS.md", "scripts/ci-layers.sh", "CMakeLists.txt"):
        os.makedirs(os.path.dirname(os.path.join(to, name)) or to, exist_ok=True)
        shutil.copy(name, os.path.join(to, name))
    shutil.copytree("src", os.path.join(to, "src"))


def self_test():
    missed = []
    with tempfile.TemporaryDirectory() as scratch:
        clean = os.path.join(scratch, "clean")
        copy_tree(clean)
        if check(clean):
            missed.append("the unchanged copy of the tree does not pass")
        for n, (what, make, expected) in enumerate(MISMATCHES):
            root = os.path.join(scratch, str(n))
            copy_tree(root)
            if not make(root):
                missed.append(f"{what}: cannot be planted any more (the self-test needs updating)")
                continue
            found = check(root)
            if not any(expected in p for p in found):
                missed.append(f"{what}: not caught (wanted \"{expected}\", got {found})")
    return missed


if sys.argv[1:]:
    sys.exit("usage: scripts/ci-architecture.sh")
# The tree first, so that its own problems are shown even when the self-test
# fails on them too.
problems = check(".")
for p in problems:
    print(p, file=sys.stderr)
if problems:
    print(f"ci-architecture.sh: {PAGE} does not hold (see the list above)", file=sys.stderr)
    sys.exit(1)
missed = self_test()
for m in missed:
    print(f"ci-architecture.sh: self-test: {m}", file=sys.stderr)
if missed:
    sys.exit(1)
print(f"ci-architecture.sh: self-test: all {len(MISMATCHES)} planted mismatches caught")
print(f"ci-architecture.sh: {PAGE} agrees with the code")
PY

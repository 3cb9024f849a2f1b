#!/usr/bin/env python3
"""Decodes the routes of echomail packets, independently of Linktrail.

Reads FTS-0001 type 2 packets, takes from every echomail message the
addresses of its ^APATH lines (after the last SEEN-BY line), appends the
receiving node's own address and gives the hops per area, and the route tree
and .pth report bytes that those hops make.

Usage: routes.py NET/NODE PACKET...   prints the hops and trees per area
"""

import struct
import sys

SEEN_BY = b"SEEN-BY: "
PATH = b"\x01PATH:"


def area_key(tag):
    """The area key: ASCII a-z upper-cased, every other byte kept."""
    return bytes(c - 32 if 0x61 <= c <= 0x7A else c for c in tag)


def messages(packet):
    """Yields (message type, text) for each packed message of a packet file."""
    with open(packet, "rb") as f:
        data = f.read()
    pos = 58
    while pos + 2 <= len(data):
        (kind,) = struct.unpack_from("<H", data, pos)
        if kind != 2:
            return
        pos += 14
        for _ in range(4):  # date, to, from, subject
            pos = data.index(b"\0", pos) + 1
        end = data.index(b"\0", pos)
        yield kind, data[pos:end]
        pos = end + 1


def route(text, own):
    """The route of one echomail text: the PATH addresses as (net, node) pairs,
    points dropped, bare node numbers taken in the net before them, then own."""
    lines = text.split(b"\r")
    last_seen_by = max((i for i, l in enumerate(lines) if l.startswith(SEEN_BY)), default=-1)
    hops = []
    net = None
    for line in lines[last_seen_by + 1 :]:
        if not line.startswith(PATH):
            continue
        for token in line[len(PATH) :].split():
            token = token.split(b".")[0]  # net/node.point -> net/node
            if b"/" in token:
                net_text, node_text = token.split(b"/")
                net = int(net_text)
                hops.append((net, int(node_text)))
            else:
                hops.append((net, int(token)))
    hops.append(own)
    return hops


def decode(packets, own):
    """Area key -> set of hops (to, from) for the echomail in the packets.
    Netmail and other messages without an AREA line are passed over."""
    areas = {}
    for packet in packets:
        for _, text in messages(packet):
            if not text.startswith(b"AREA:"):
                continue
            tag = text[5:].split(b"\r")[0]
            hops = areas.setdefault(area_key(tag), set())
            r = route(text, own)
            if r[0][0] is None:  # a route must begin with a full net/node
                continue
            for earlier, later in zip(r, r[1:]):
                if earlier != later:
                    hops.add((later, earlier))
    return areas


def tree(hops, root):
    """The route tree: (address, children) with every hop used once; a system's
    feeds hang under its first occurrence in depth-first order."""
    unused = set(hops)

    def grow(address):
        feeds = sorted(h[1] for h in unused if h[0] == address)
        unused.difference_update((address, f) for f in feeds)
        return (address, [grow(f) for f in feeds])

    return grow(root)


def report(key, hops, root, shift=3):
    """The bytes of the .pth report of one area (CP437 box drawing, CR LF)."""
    out = [b"/*{", b"  Path for " + key + b":"]

    def draw(node, columns, last):
        (net, num), children = node
        out.append(columns + (b"\xc0" if last else b"\xc3") + b"\xc4" * shift + b"%d/%d" % (net, num))
        inner = columns + (b" " if last else b"\xb3") + b" " * shift
        for i, child in enumerate(children):
            draw(child, inner, i == len(children) - 1)

    draw(tree(hops, root), b"", True)
    return b"".join(line + b"\r\n" for line in out)


def tag_of(key):
    """The file stem of an area: its key with "/" turned into "."."""
    return key.replace(b"/", b".").decode("latin-1")


def main(argv):
    net, node = (int(x) for x in argv[1].split("/"))
    for key, hops in sorted(decode(argv[2:], (net, node)).items()):
        print(key.decode("latin-1"))
        for to, frm in sorted(hops):
            print("  %d/%d -> %d/%d" % (frm + to))
        sys.stdout.write(report(key, hops, (net, node)).decode("cp437").replace("\r", ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

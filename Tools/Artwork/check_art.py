#!/usr/bin/env python3
"""Checks the resource manifest: every line well formed, no (type, id) twice, every source
present, and every SVG rendered by rsvg-convert at its listed size gives a picture of exactly
that size (a PNG source must already be that size).

    check_art.py <Resources folder> [<folder for the rendered PNGs>]

Exit status 0 when all entries pass; each fault is printed on a line of its own.
"""

import os
import struct
import subprocess
import sys
import tempfile


def png_size(data):
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def read_manifest(path):
    entries, faults = [], []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            s = raw.strip()
            if not s or s.startswith("#"):
                continue
            parts = s.split()
            try:
                if len(parts) != 4:
                    raise ValueError
                rtype, rid = int(parts[0]), int(parts[1])
                w, h = (int(v) for v in parts[3].split("x"))
                if not (0 <= rtype <= 0xFFFF and 0 <= rid <= 0xFFFF and w > 0 and h > 0):
                    raise ValueError
            except ValueError:
                faults.append("line %d: not '<type> <id> <source> <width>x<height>': %s"
                              % (n, s))
                continue
            entries.append((n, rtype, rid, parts[2], w, h))
    return entries, faults


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    res = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="qs-art-")
    os.makedirs(out, exist_ok=True)
    entries, faults = read_manifest(os.path.join(res, "Resources.txt"))
    seen = {}
    for n, rtype, rid, src, w, h in entries:
        key = (rtype, rid)
        if key in seen:
            faults.append("line %d: %d/%d already listed on line %d" % (n, rtype, rid,
                                                                        seen[key]))
            continue
        seen[key] = n
        full = os.path.join(res, src)
        if not os.path.isfile(full):
            faults.append("line %d: %s is missing" % (n, src))
            continue
        if src.endswith(".svg"):
            png = os.path.join(out, "%d-%d.png" % (rtype, rid))
            r = subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png, full],
                               capture_output=True, text=True)
            if r.returncode != 0:
                faults.append("line %d: rsvg-convert failed on %s: %s" % (n, src,
                                                                          r.stderr.strip()))
                continue
            with open(png, "rb") as f:
                size = png_size(f.read(32))
        elif src.endswith(".png"):
            with open(full, "rb") as f:
                size = png_size(f.read(32))
        else:
            faults.append("line %d: %s is neither SVG nor PNG" % (n, src))
            continue
        if size != (w, h):
            faults.append("line %d: %s gives %s, listed as %dx%d" % (n, src, size, w, h))
    for fault in faults:
        print(fault)
    print("%d entries, %d faults" % (len(entries), len(faults)))
    return 1 if faults or not entries else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the icon font with fc-query: its family is "Quilly-Icons-10" and it covers every
code point of the symbol table of the icon elements, U+E001 (the check mark) and the glyphs the
built-in control templates name (U+E62B, the search box's lens; U+E8BB, the text box's delete
button, is in the symbol table), and the manuscript's row icons (U+E618 title, U+E61D chapter).

    check_font.py <Quilly-Icons-10.ttf>
"""

import subprocess
import sys

FAMILY = "Quilly-Icons-10"

# The symbol table's code points (names sharing a code appear once), the check mark, then the
# glyphs of the control templates that the table lacks, then the manuscript's.
CODES = [
    0xE632, 0xE710, 0xE8D6, 0xE72B, 0xE830, 0xE894, 0xE8C8, 0xE8C6, 0xE74D, 0xE75F, 0xE70F,
    0xE76E, 0xE783, 0xE734, 0xE7C1, 0xE774, 0xE946, 0xEDA7, 0xE8E1, 0xE72E, 0xE769, 0xE771,
    0xE77F, 0xE892, 0xE893, 0xE712, 0xE7A6, 0xE8EB, 0xE713, 0xE72D, 0xE7F4, 0xE7A7, 0xE7BA,
    0xEA3B, 0xE70E, 0xE70D, 0xE76B, 0xE76C, 0xE700, 0xE768, 0xE71A, 0xE7C8, 0xEB9E, 0xEB9D,
    0xF857, 0xF858, 0xF848, 0xF849, 0xF84A, 0xF84B, 0xF84C, 0xF84D, 0xF84E, 0xF84F, 0xF850,
    0xF851, 0xF852, 0xF853, 0xF854, 0xE8BB, 0xF856, 0xECCA, 0xECCB, 0xF16B, 0xF16C, 0xF16D,
    0xE73D, 0xF85A, 0xF859, 0xF85B, 0xF85C,
    0xE001,
    0xE62B,
    0xE618, 0xE61D,
]


def query(path, fmt):
    r = subprocess.run(["fc-query", "-f", fmt, path], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("fc-query failed on %s: %s" % (path, r.stderr.strip()))
    return r.stdout


def charset(text):
    codes = set()
    for part in text.split():
        lo, _, hi = part.partition("-")
        codes.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return codes


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    path = sys.argv[1]
    faults = []
    family = query(path, "%{family}").strip()
    if family != FAMILY:
        faults.append("family is %r, not %r" % (family, FAMILY))
    have = charset(query(path, "%{charset}"))
    missing = [c for c in CODES if c not in have]
    if missing:
        faults.append("missing code points: " + " ".join("U+%04X" % c for c in missing))
    for fault in faults:
        print(fault)
    print("%s: family %s, %d code points, %d faults" % (path, family, len(have), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

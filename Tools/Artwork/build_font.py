"""Builds the icon font "Quilly-Icons-10" from the glyph SVGs of Resources/Font (uXXXX.svg, the
file name gives the code point). Run by fontforge:

    fontforge -lang=py -script build_font.py <glyph folder> <output .ttf>
"""

import os
import re
import sys

import fontforge


def main():
    src, out = sys.argv[1], sys.argv[2]
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = 1000
    font.ascent = 800
    font.descent = 200
    font.fontname = "Quilly-Icons-10"
    font.familyname = "Quilly-Icons-10"
    font.fullname = "Quilly-Icons-10"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = "Drawn for Quillstone"
    names = sorted(n for n in os.listdir(src) if re.fullmatch(r"u[0-9A-F]{4,6}\.svg", n))
    if not names:
        sys.exit("no glyphs in " + src)
    space = font.createChar(0x20, "space")
    space.width = 1000
    for name in names:
        code = int(name[1:-4], 16)
        glyph = font.createChar(code, "uni%04X" % code)
        glyph.importOutlines(os.path.join(src, name))
        glyph.removeOverlap()
        glyph.correctDirection()
        glyph.round()
        glyph.width = 1000
    font.os2_winascent = 800
    font.os2_windescent = 200
    font.hhea_ascent = 800
    font.hhea_descent = -200
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp.ttf"
    font.generate(tmp, flags=("opentype",))
    os.replace(tmp, out)
    print("%s: %d glyphs" % (out, len(names)))


main()

#!/usr/bin/env python3
"""Writes the program's artwork: the SVG pictures under Resources/Art, the manifest
Resources/Resources.txt that the resource packer reads, and the table of Resources/README.md.

Run it from anywhere after changing a picture here; the written files are kept in the
repository, so a build needs only rsvg-convert, never this script.

    python3 Tools/Artwork/make_art.py
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svg import (arc_d, circle, doc, ellipse, group, line, linear, path,  # noqa: E402
                 poly, radial, rect, text)

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RES = os.path.join(ROOT, "Resources")

ENTRIES = []  # (type, id, source, w, h, what, role)


def emit(rtype, rid, rel, w, h, body, what, role, defs=""):
    full = os.path.join(RES, "Art", rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(doc(w, h, body, defs))
    ENTRIES.append((rtype, rid, "Art/" + rel, w, h, what, role))


# ---------------------------------------------------------------------------------------------
# Colours the light-theme maps of the transport strip and the track view recognise. Pixels of
# exactly these values are swapped while the light theme loads the pictures, so the dark-theme
# pictures use them for everything that must change with the theme.
NEAR_WHITE = (251, 253, 253)      # transport glyphs -> (83, 83, 83)
NEAR_WHITE_2 = (253, 251, 251)    # transport glyph details -> (83, 83, 83)
ORANGE = (255, 168, 0)            # transport "on" colour -> (255, 158, 57)
LIGHT_GLYPH = (83, 83, 83)        # what the map makes of the near-whites
LIGHT_ORANGE = (255, 158, 57)
HDR_DIM = (0x66, 0x66, 0x67)      # track header: dim parts -> 0xCCCCCC
HDR_HI = (0xA2, 0xA1, 0xA0)       # track header: highlights -> 0xFCFCFC
HDR_FG = (0xBC, 0xBC, 0xBB)       # track header: glyphs -> 0x535353
HDR_FG2 = (0xB9, 0xB9, 0xBA)      # track header: second glyph grey -> 0x535353
RED = (226, 58, 46)
TOOL = (232, 232, 232)            # toolbar icons, drawn light
TOOL_ACCENT = (122, 190, 255)


# ---------------------------------------------------------------------------------------------
# Tile, display panel, toolbar button backgrounds

def tiles():
    for rid, name, top, bot, hi, lo in ((0, "dark", (60, 61, 63), (44, 45, 47), (78, 79, 81),
                                         (26, 26, 28)),
                                        (1, "light", (240, 240, 241), (221, 221, 223),
                                         (252, 252, 252), (190, 190, 192))):
        defs = linear("g", [(0, top), (1, bot)])
        body = [rect(0, 0, 11, 48, fill="url(#g)"), rect(0, 0, 11, 1, fill=hi),
                rect(0, 47, 11, 1, fill=lo)]
        emit(4, rid, "Tile/tile-%s.svg" % name, 11, 48, body,
             "background tile, %s theme" % name,
             "shared background of the transport strip, toolbars and docks", defs)


def display_panels():
    # 39 high, stretched sideways: corners lie inside the 15 edge columns that a stretch keeps.
    for rid, name, fill, edge, shade, glow in ((0, "dark", (26, 26, 26), (8, 8, 8),
                                                (0, 0, 0), (255, 255, 255)),
                                               (1, "light", (246, 246, 246), (176, 176, 178),
                                                (0, 0, 0), (255, 255, 255))):
        body = [rect(0.5, 0.5, 39, 38, 4, fill=glow, fill_opacity=0.10 if rid == 0 else 0.7),
                rect(1, 1, 38, 36.5, 3.5, fill=fill, stroke=edge, width=1),
                rect(2, 2, 36, 2, 1, fill=shade, fill_opacity=0.35 if rid == 0 else 0.06)]
        emit(6, rid, "Panel/display-%s.svg" % name, 40, 39, body,
             "display panel, %s theme (stretchable)" % name,
             "level meter and time counter background of the transport strip")


def button_backgrounds():
    specs = ((0, "hover-dark", (255, 255, 255), 0.10, (255, 255, 255), 0.20),
             (1, "pressed-dark", (0, 0, 0), 0.32, (0, 0, 0), 0.45),
             (2, "hover-light", (0, 0, 0), 0.05, (0, 0, 0), 0.16),
             (3, "pressed-light", (0, 0, 0), 0.13, (0, 0, 0), 0.28))
    for rid, name, fill, fo, edge, eo in specs:
        body = [rect(0.5, 0.5, 39, 37, 4, fill=fill, fill_opacity=fo, stroke=edge, width=1,
                     stroke_opacity=eo)]
        if "pressed" in name:
            body.append(rect(2, 1.5, 36, 1.5, 0.75, fill=(0, 0, 0), fill_opacity=0.18))
        emit(29, rid, "Toolbar/button-%s.svg" % name, 40, 39, body,
             "toolbar button background, %s" % name.replace("-", ", "),
             "toolbar: %s" % ("hover or checked" if "hover" in name else "pressed"))


# ---------------------------------------------------------------------------------------------
# Toolbar icons, 20 x 20, light strokes; the toolbar makes the grey twin itself.

def tool(w=1.6, c=TOOL):
    return dict(stroke=c, width=w)


def icon_new():
    return [path("M5 2.5 H11.5 L15.5 6.5 V17.5 H5 Z", **tool()),
            path("M11.5 2.5 V6.5 H15.5", **tool()),
            line(10.25, 9.5, 10.25, 15, **tool(1.6, TOOL_ACCENT)),
            line(7.5, 12.25, 13, 12.25, **tool(1.6, TOOL_ACCENT))]


def icon_open():
    return [path("M2.5 15.5 V4.5 H7.5 L9 6 H15.5 V8.5", **tool()),
            path("M2.5 15.5 L5 9 H18 L15.5 15.5 Z", **tool())]


def icon_save():
    return [path("M3 3 H14.5 L17 5.5 V17 H3 Z", **tool()),
            rect(6.5, 3, 6, 4, **tool()),
            rect(6, 11, 8, 6, **tool(1.4))]


def icon_import():
    return [path("M3 11 V16.5 H17 V11", **tool()),
            line(10, 2.5, 10, 12, **tool(1.7, TOOL_ACCENT)),
            path("M6.5 8.5 L10 12 L13.5 8.5", **tool(1.7, TOOL_ACCENT))]


def icon_export():
    return [path("M3 11 V16.5 H17 V11", **tool()),
            line(10, 12.5, 10, 3, **tool(1.7, TOOL_ACCENT)),
            path("M6.5 6.5 L10 3 L13.5 6.5", **tool(1.7, TOOL_ACCENT))]


def icon_publish():
    a = dict(stroke=TOOL_ACCENT, width=1.5)
    return [circle(10, 8.5, 1.9, fill=TOOL),
            path("M10 10 L6.5 18 M10 10 L13.5 18 M7.6 15.5 H12.4", **tool(1.5)),
            path(arc_d(10, 8.5, 4.2, 140, 220), **a), path(arc_d(10, 8.5, 4.2, -40, 40), **a),
            path(arc_d(10, 8.5, 7.4, 145, 215), **a), path(arc_d(10, 8.5, 7.4, -35, 35), **a)]


def icon_cut():
    return [circle(6, 14.5, 2.6, **tool()), circle(14, 14.5, 2.6, **tool()),
            line(7.6, 12.4, 13.5, 2.5, **tool()), line(12.4, 12.4, 6.5, 2.5, **tool())]


def icon_copy():
    return [rect(6.5, 6.5, 10, 11, 1, **tool()),
            path("M3.5 13.5 V3.5 Q3.5 2.5 4.5 2.5 H12.5", **tool())]


def icon_paste():
    return [path("M7 4 H4.5 V17.5 H15.5 V4 H13", **tool()),
            rect(7, 2.5, 6, 3, 1, **tool()),
            line(7.5, 10, 12.5, 10, **tool(1.4)), line(7.5, 13.5, 12.5, 13.5, **tool(1.4))]


def icon_insert():
    return [rect(2.5, 11, 5.5, 6, 1, **tool()), rect(12, 11, 5.5, 6, 1, **tool()),
            line(10, 2.5, 10, 10, **tool(1.7, TOOL_ACCENT)),
            path("M7.2 7.4 L10 10.2 L12.8 7.4", **tool(1.7, TOOL_ACCENT))]


def icon_clear():
    return [line(3, 5, 17, 5, **tool()), path("M8 5 V3 H12 V5", **tool()),
            path("M4.8 5 L5.8 17.5 H14.2 L15.2 5", **tool()),
            line(8.3, 8.5, 8.5, 14.5, **tool(1.3)), line(11.7, 8.5, 11.5, 14.5, **tool(1.3))]


def icon_split():
    wave = "M2.5 10 L4 7 L5.5 13 L7 8.5 L8 10"
    wave2 = "M12 10 L13 7.5 L14.5 12.5 L16 8 L17.5 10"
    return [path(wave, **tool(1.4)), path(wave2, **tool(1.4)),
            line(10, 2.5, 10, 17.5, **tool(1.7, TOOL_ACCENT)),
            poly([(8.3, 2.5), (11.7, 2.5), (10, 5)], fill=TOOL_ACCENT)]


def icon_undo(mirror=False):
    body = [path("M5 8 H12.5 A4.5 4.5 0 0 1 12.5 17 H8", **tool(1.7)),
            path("M8.5 4.5 L5 8 L8.5 11.5", **tool(1.7))]
    return [group(body, "translate(20 0) scale(-1 1)")] if mirror else body


def icon_zoom(plus):
    body = [circle(8.5, 8.5, 5.5, **tool(1.7)), line(12.6, 12.6, 17, 17, **tool(2.4)),
            line(6, 8.5, 11, 8.5, **tool(1.6))]
    if plus:
        body.append(line(8.5, 6, 8.5, 11, **tool(1.6)))
    return body


def toolbar_icons():
    icons = [(19, "new", icon_new(), "New"), (20, "open", icon_open(), "Open"),
             (27, "save", icon_save(), "Save"), (61, "import", icon_import(), "Import"),
             (10, "export", icon_export(), "Export"),
             (66, "publish", icon_publish(), "Publish"),
             (7, "cut", icon_cut(), "Cut"), (5, "copy", icon_copy(), "Copy"),
             (21, "paste", icon_paste(), "Paste"), (13, "insert", icon_insert(), "Insert"),
             (3, "clear", icon_clear(), "Clear"), (62, "split", icon_split(), "Split"),
             (37, "undo", icon_undo(), "Undo"), (24, "redo", icon_undo(True), "Redo"),
             (39, "zoom-out", icon_zoom(False), "Zoom Out"),
             (38, "zoom-in", icon_zoom(True), "Zoom In")]
    for rtype, name, body, label in icons:
        emit(rtype, 0, "Toolbar/%s.svg" % name, 20, 20, body,
             "%s icon (light; the grey twin is made by the toolbar)" % label,
             "toolbar: %s" % label)


# ---------------------------------------------------------------------------------------------
# Transport strip buttons

TW, TH = 36, 38     # transport buttons
SW, SH = 34, 34     # varispeed button


def key_face(w, h, pressed):
    """The key behind a transport glyph: reads on the dark and on the light tile."""
    body = [rect(0.5, 0.5, w - 1, h - 1, 5, fill=(0, 0, 0), fill_opacity=0.18 if pressed
                 else 0.0, stroke=(0, 0, 0), width=1, stroke_opacity=0.38)]
    if pressed:
        body.append(rect(2, 1.5, w - 4, 2, 1, fill=(0, 0, 0), fill_opacity=0.22))
    else:
        body.append(rect(1.5, 1.5, w - 3, h - 3, 4, stroke=(255, 255, 255), width=1,
                         stroke_opacity=0.10))
    return body


def tri_right(cx, cy, s):
    return [(cx - s * 0.45, cy - s * 0.55), (cx + s * 0.6, cy), (cx - s * 0.45, cy + s * 0.55)]


def tri_left(cx, cy, s):
    return [(cx + s * 0.45, cy - s * 0.55), (cx - s * 0.6, cy), (cx + s * 0.45, cy + s * 0.55)]


def glyph_transport(kind, c, cx=18, cy=19):
    s = 13
    if kind == "play":
        return [poly(tri_right(cx + 1, cy, s), fill=c)]
    if kind == "stop":
        return [rect(cx - 5.5, cy - 5.5, 11, 11, 1, fill=c)]
    if kind == "record":
        return [circle(cx, cy, 6.5, fill=c)]
    if kind == "rewind":
        return [poly(tri_left(cx - 2.5, cy, 10), fill=c), poly(tri_left(cx + 4, cy, 10), fill=c)]
    if kind == "ffwd":
        return [poly(tri_right(cx - 4, cy, 10), fill=c), poly(tri_right(cx + 2.5, cy, 10),
                                                              fill=c)]
    if kind == "zero":
        return [rect(cx - 7, cy - 6, 2.5, 12, fill=c), poly(tri_left(cx + 1.5, cy, 11), fill=c),
                poly(tri_left(cx + 7.5, cy, 11), fill=c)]
    if kind == "end":
        return [poly(tri_right(cx - 7, cy, 11), fill=c), poly(tri_right(cx - 1, cy, 11), fill=c),
                rect(cx + 5, cy - 6, 2.5, 12, fill=c)]
    raise ValueError(kind)


def loop_badge(c, cx=27.5, cy=29.5):
    return [path(arc_d(cx, cy, 4, -60, 230), stroke=c, width=1.6),
            poly([(cx + 1.2, cy - 6.9), (cx + 4.6, cy - 4.4), (cx + 0.6, cy - 2.2)], fill=c)]


def preroll_badge(c, cx=27.5, cy=29.5):
    return [path(arc_d(cx, cy, 4, 180, 360), stroke=c, width=1.6),
            line(cx + 4, cy, cx + 4, cy + 2.5, stroke=c, width=1.6),
            poly([(cx - 6.6, cy - 1.2), (cx - 4, cy + 3), (cx - 1.4, cy - 1.2)], fill=c)]


def transport_buttons():
    simple = [(26, "go-to-zero", "zero", "Go to Zero"), (25, "rewind", "rewind", "Rewind"),
              (28, "stop", "stop", "Stop"), (11, "fast-forward", "ffwd", "Fast Forward"),
              (9, "go-to-end", "end", "Go to End")]
    for rtype, name, kind, label in simple:
        for fid, pressed in ((0, False), (1, True)):
            body = key_face(TW, TH, pressed) + glyph_transport(kind, ORANGE if pressed
                                                               else NEAR_WHITE)
            emit(rtype, fid, "Transport/%s-%d.svg" % (name, fid), TW, TH, body,
                 "%s button, %s" % (label, "pressed or active" if pressed else "released"),
                 "transport: %s, frame %d of 4 (%s)" % (label, fid,
                                                       "on" if pressed else "off"))
        # Frames 2 and 3: the same key drawn for the light theme directly.
        for fid, pressed in ((2, False), (3, True)):
            body = key_face(TW, TH, pressed) + glyph_transport(kind, LIGHT_ORANGE if pressed
                                                               else LIGHT_GLYPH)
            emit(rtype, fid, "Transport/%s-%d.svg" % (name, fid), TW, TH, body,
                 "%s button, light theme, %s" % (label, "pressed" if pressed else "released"),
                 "transport: %s, frame %d of 4 (light theme %s)" % (
                     label, fid, "on" if pressed else "off"))

    # Play: 0 released, 1 playing, 2 LoopPlay (dark), 3 LoopPlay (light), 4/5 LoopPlay while
    # playing (dark, light).
    play = [(0, False, NEAR_WHITE, None, "released"),
            (1, True, ORANGE, None, "playing"),
            (2, False, NEAR_WHITE, ORANGE, "LoopPlay on, dark theme"),
            (3, False, LIGHT_GLYPH, LIGHT_ORANGE, "LoopPlay on, light theme"),
            (4, True, ORANGE, ORANGE, "LoopPlay while playing, dark theme"),
            (5, True, LIGHT_ORANGE, LIGHT_ORANGE, "LoopPlay while playing, light theme")]
    for fid, pressed, gc, lc, what in play:
        body = key_face(TW, TH, pressed)
        if lc is None:
            body += glyph_transport("play", gc)
        else:
            body += glyph_transport("play", gc, 16, 17) + loop_badge(lc)
        emit(22, fid, "Transport/play-%d.svg" % fid, TW, TH, body, "Play button, " + what,
             "transport: Play, frame %d of 6 (%s)" % (fid, what))

    # Record: 0 released, 1 recording, 2 armed blink, 3 RecPreroll (dark), 4 RecPreroll
    # (light), 5 RecPreroll while recording.
    rec = [(0, False, RED, None, None, "released"),
           (1, True, (255, 48, 36), None, None, "recording"),
           (2, False, (255, 92, 72), None, ORANGE, "armed track, blink"),
           (3, False, RED, NEAR_WHITE_2, None, "RecPreroll on, dark theme"),
           (4, False, RED, LIGHT_GLYPH, None, "RecPreroll on, light theme"),
           (5, True, (255, 48, 36), ORANGE, None, "RecPreroll while recording")]
    for fid, pressed, gc, bc, ring, what in rec:
        body = key_face(TW, TH, pressed)
        if bc is None:
            body += glyph_transport("record", gc)
            if ring:
                body.append(circle(18, 19, 9, stroke=ring, width=1.6))
        else:
            body += glyph_transport("record", gc, 16, 17) + preroll_badge(bc)
        emit(23, fid, "Transport/record-%d.svg" % fid, TW, TH, body, "Record button, " + what,
             "transport: Record, frame %d of 6 (%s)" % (fid, what))


def gauge(c, cx=17, cy=19):
    return [path(arc_d(cx, cy, 8, 150, 390), stroke=c, width=1.8),
            line(cx, cy, cx + 4.6, cy - 4.6, stroke=c, width=2),
            circle(cx, cy, 2, fill=c)]


def varispeed():
    # 64: on/off, frames 0/1 dark, 2/3 light.
    frames = [(0, False, NEAR_WHITE, "off, dark theme"), (1, True, ORANGE, "on, dark theme"),
              (2, False, LIGHT_GLYPH, "off, light theme"),
              (3, True, LIGHT_ORANGE, "on, light theme")]
    for fid, on, c, what in frames:
        body = key_face(SW, SH, on) + gauge(c)
        emit(64, fid, "Transport/varispeed-%d.svg" % fid, SW, SH, body,
             "VariSpeed switch, " + what, "transport: VariSpeed on/off, frame %d of 4" % fid)
    # 63: the speed display, frames 0/1 dark normal/editing, 2/3 light.
    frames = [(0, (22, 22, 22), (6, 6, 6), "normal, dark theme"),
              (1, (22, 22, 22), ORANGE, "editing, dark theme"),
              (2, (246, 246, 246), (172, 172, 174), "normal, light theme"),
              (3, (246, 246, 246), LIGHT_ORANGE, "editing, light theme")]
    for fid, fill, edge, what in frames:
        body = [rect(0.5, 4.5, 47, 25, 4, fill=(255, 255, 255),
                     fill_opacity=0.08 if fid < 2 else 0.6),
                rect(1, 5, 46, 23.5, 3.5, fill=fill, stroke=edge, width=1.2 if fid % 2 else 1)]
        if fid % 2 == 0:
            body.append(rect(2, 6, 44, 1.5, 0.75, fill=(0, 0, 0),
                             fill_opacity=0.35 if fid == 0 else 0.06))
        emit(63, fid, "Transport/speed-display-%d.svg" % fid, 48, SH, body,
             "VariSpeed speed display, " + what,
             "transport: VariSpeed speed display, frame %d of 4" % fid)
    # 65: the rocker, base 0 dark / 3 light; +1 upper half held, +2 lower half held.
    for base, theme, glyph, hold in ((0, "dark", NEAR_WHITE, ORANGE),
                                     (3, "light", LIGHT_GLYPH, LIGHT_ORANGE)):
        for k, what in ((0, "at rest"), (1, "faster half held"), (2, "slower half held")):
            body = [rect(0.5, 0.5, 19, 33, 5, stroke=(0, 0, 0), width=1, stroke_opacity=0.38),
                    rect(1.5, 1.5, 17, 31, 4, stroke=(255, 255, 255), width=1,
                         stroke_opacity=0.10),
                    line(3, 17, 17, 17, stroke=(0, 0, 0), width=1, stroke_opacity=0.38,
                         cap="butt")]
            up, down = glyph, glyph
            if k == 1:
                body.append(path("M1 17 V6 Q1 1 6 1 H14 Q19 1 19 6 V17 Z", fill=(0, 0, 0),
                                 fill_opacity=0.22))
                up = hold
            if k == 2:
                body.append(path("M1 17 V28 Q1 33 6 33 H14 Q19 33 19 28 V17 Z",
                                 fill=(0, 0, 0), fill_opacity=0.22))
                down = hold
            body += [poly([(5.5, 11.5), (10, 7), (14.5, 11.5)], closed=False, stroke=up,
                          width=2),
                     poly([(5.5, 22.5), (10, 27), (14.5, 22.5)], closed=False, stroke=down,
                          width=2)]
            fid = base + k
            emit(65, fid, "Transport/speed-rocker-%d.svg" % fid, 20, SH, body,
                 "VariSpeed rocker, %s theme, %s" % (theme, what),
                 "transport: VariSpeed rocker, frame %d of 6" % fid)


def overload_lights():
    frames = [(0, (70, 22, 20), (20, 6, 6), "off, dark theme"),
              (1, (255, 52, 36), (120, 10, 6), "on, dark theme"),
              (2, (222, 204, 203), (170, 150, 150), "off, light theme"),
              (3, (236, 40, 28), (150, 20, 14), "on, light theme")]
    for fid, fill, edge, what in frames:
        body = [rect(0.5, 0.5, 9, 7, 1.5, fill=fill, stroke=edge, width=1)]
        if fid in (1, 3):
            body.append(rect(2, 1.5, 6, 1.5, 0.75, fill=(255, 255, 255), fill_opacity=0.45))
        emit(40, fid, "Meter/overload-%d.svg" % fid, 10, 8, body, "overload light, " + what,
             "level meter: overload light, frame %d of 4" % fid)


# ---------------------------------------------------------------------------------------------
# Track view: header buttons, close icon, marker icons

def header_knob(fill, line_c):
    return [rect(4.5, 0.5, 9, 11, 2, fill=fill), rect(8.25, 2, 1.5, 8, fill=line_c)]


def speaker(c):
    return [poly([(0.5, 4), (3, 4), (6.5, 1), (6.5, 11), (3, 8), (0.5, 8)], fill=c),
            path(arc_d(6.5, 6, 2.6, -50, 50), stroke=c, width=1.2),
            path(arc_d(6.5, 6, 4.8, -50, 50), stroke=c, width=1.2)]


def mic(c):
    return [rect(3.5, 0.5, 4, 7, 2, fill=c), path("M1.8 5 A3.7 3.7 0 0 0 9.2 5", stroke=c,
                                                  width=1.2),
            line(5.5, 8.7, 5.5, 11, stroke=c, width=1.2, cap="butt"),
            line(3, 11.2, 8, 11.2, stroke=c, width=1.2, cap="butt")]


def pan_icon(c):
    return [line(1.5, 6, 10.5, 6, stroke=c, width=1.2),
            poly([(0.3, 6), (3.3, 3.3), (3.3, 8.7)], fill=c),
            poly([(11.7, 6), (8.7, 3.3), (8.7, 8.7)], fill=c)]


def track_header():
    # 32: name box geometry (the view sizes the name box from it; it is not drawn)
    for fid, what, fill in ((0, "normal", None), (1, "selected", HDR_DIM),
                            (2, "selected, focused", HDR_HI)):
        body = [rect(0.5, 0.5, 111, 17, 1.5, fill=fill, stroke=HDR_DIM, width=1)]
        emit(32, fid, "TrackHeader/name-box-%d.svg" % fid, 112, 18, body, "name box, " + what,
             "track header: name box geometry, frame %d of 3" % fid)
    # 36: level slider knobs and icons
    frames36 = [(0, header_knob(HDR_DIM, HDR_FG2), "volume knob, inactive"),
                (1, header_knob(HDR_FG, HDR_DIM), "volume knob"),
                (2, speaker(HDR_FG), "volume icon"),
                (3, header_knob((214, 78, 64), (255, 255, 255)), "input-gain knob"),
                (4, mic(HDR_DIM), "input icon, no input available"),
                (5, mic(HDR_FG), "input icon, input available")]
    for fid, body, what in frames36:
        emit(36, fid, "TrackHeader/level-%d.svg" % fid, 18, 12, body, "level slider " + what,
             "track header: level slider, frame %d of 6 (%s)" % (fid, what))
    frames33 = [(0, header_knob(HDR_DIM, HDR_FG2), "knob, inactive"),
                (1, header_knob(HDR_FG, HDR_DIM), "knob"),
                (2, pan_icon(HDR_FG), "pan icon")]
    for fid, body, what in frames33:
        emit(33, fid, "TrackHeader/pan-%d.svg" % fid, 18, 12, body, "pan slider " + what,
             "track header: pan slider, frame %d of 3 (%s)" % (fid, what))
    # 34: record arm dot, drawn inside its 22 x 20 cell
    for fid, c, what in ((0, (196, 62, 50), "not armed"), (1, (255, 255, 255), "armed")):
        emit(34, fid, "TrackHeader/record-%d.svg" % fid, 7, 7, [circle(3.5, 3.5, 3.2, fill=c)],
             "record button dot, " + what, "track header: record, frame %d of 2 (%s)" % (fid,
                                                                                          what))
    # 35: mute and solo button (the label is drawn by the view over its face colour)
    for fid, body, what in ((0, [], "plain"),
                            (1, [rect(1, 1, 20, 18, 1.5, fill=(0, 0, 0), fill_opacity=0.16)],
                             "pressed shade"),
                            (2, [rect(1, 1, 20, 18, 1.5, fill=(255, 255, 255),
                                      fill_opacity=0.10)], "hover shade")):
        emit(35, fid, "TrackHeader/mute-solo-%d.svg" % fid, 22, 20, body,
             "mute/solo button, " + what,
             "track header: mute and solo (labels M, S), frame %d of 3" % fid)
    # 46: effects button icon: three faders
    for fid, c, what in ((0, HDR_DIM, "no effects"), (1, HDR_FG, "track has effects"),
                         (2, (255, 255, 255), "highlighted")):
        body = []
        for x, k in ((2, 6.5), (7, 2.5), (12, 5)):
            body += [line(x, 0.8, x, 9.2, stroke=c, width=1, cap="butt"),
                     rect(x - 1.8, k - 1.2, 3.6, 2.4, 0.6, fill=c)]
        emit(46, fid, "TrackHeader/effects-%d.svg" % fid, 14, 10, body,
             "effects button icon, " + what,
             "track header: effects, frame %d of 3 (%s)" % (fid, what))
    # 47: drop-down triangle
    for fid, c, what in ((0, HDR_FG, "normal"), (1, (255, 255, 255), "menu open"),
                         (2, HDR_DIM, "disabled")):
        emit(47, fid, "TrackHeader/drop-down-%d.svg" % fid, 7, 4,
             [poly([(0, 0), (7, 0), (3.5, 4)], fill=c)], "drop-down triangle, " + what,
             "track header: drop-down (track menu, input box), frame %d of 3" % fid)
    # 44: close icon of the effects panel
    emit(44, 0, "TrackHeader/close.svg", 10, 10,
         [line(1.5, 1.5, 8.5, 8.5, stroke=(150, 150, 150), width=1.6),
          line(8.5, 1.5, 1.5, 8.5, stroke=(150, 150, 150), width=1.6)],
         "close icon", "effects panel: close")


def markers():
    # 15 x 14, the time point at column 8 (the ruler centres them on the time).
    outline = dict(stroke=(0, 0, 0), width=1, stroke_opacity=0.45)

    def tag(c):
        return [poly([(2.5, 1.5), (13.5, 1.5), (13.5, 8.5), (8, 13), (2.5, 8.5)], fill=c,
                     **outline)]

    icons = [(0, "mark-in", [rect(7, 0.5, 2, 13.5, fill=(48, 190, 88)),
                             poly([(9, 0.5), (14.5, 0.5), (12.5, 3.5), (14.5, 6.5), (9, 6.5)],
                                  fill=(48, 190, 88))], "mark-in flag"),
             (1, "mark-out", [rect(7, 0.5, 2, 13.5, fill=(226, 72, 58)),
                              poly([(7, 0.5), (1.5, 0.5), (3.5, 3.5), (1.5, 6.5), (7, 6.5)],
                                   fill=(226, 72, 58))], "mark-out flag"),
             (2, "marker", tag((244, 196, 48)), "marker"),
             (3, "cue-point", [poly([(3.5, 3), (12.5, 3), (8, 12)], fill=(64, 196, 226),
                                    **outline)], "cue point"),
             (4, "chapter", [poly([(3.5, 1), (12.5, 1), (12.5, 13), (8, 9.5), (3.5, 13)],
                                  fill=(84, 140, 255), **outline)], "chapter"),
             (5, "rad", tag((178, 112, 240)) + [circle(8, 6, 1.8, fill=(255, 255, 255))],
              "RAD marker")]
    for fid, name, body, what in icons:
        emit(16, fid, "Markers/%s.svg" % name, 15, 14, body, what + " icon",
             "time ruler: %s (marker icon %d)" % (what, fid))
    spare = [(255, 138, 60), (240, 98, 146), (120, 200, 80), (80, 200, 190), (110, 160, 240),
             (150, 130, 230), (200, 200, 200), (230, 170, 110), (160, 210, 250),
             (250, 230, 120)]
    for k, c in enumerate(spare):
        fid = 6 + k
        emit(16, fid, "Markers/spare-%d.svg" % fid, 15, 14, tag(c),
             "marker icon in a further colour",
             "time ruler: marker icon %d (no role yet)" % fid)


def marker_list_icons():
    # 12 x 12, drawn beside each row of the marker list. Frame 0 sits on dark rows and on the
    # selected light rows (blue or grey fills), frame 1 on the unselected light rows, which are
    # near white: the same tag in a deeper tone with a darker edge.
    def tag(c, edge, opacity):
        return [poly([(1.5, 1.5), (10.5, 1.5), (10.5, 7), (6, 10.5), (1.5, 7)], fill=c,
                     stroke=edge, width=1, stroke_opacity=opacity)]

    icons = [(0, "list-marker", tag((250, 204, 64), (0, 0, 0), 0.5),
              "marker list icon on dark or selected rows",
              "marker list: plain marker, dark theme or selected row (frame 0)"),
             (1, "list-marker-light", tag((224, 150, 0), (96, 60, 0), 0.8),
              "marker list icon on light rows",
              "marker list: plain marker, unselected light row (frame 1)"),
             (2, "list-chapter", [poly([(2.5, 0.5), (9.5, 0.5), (9.5, 11.5), (6, 8.5),
                                        (2.5, 11.5)], fill=(84, 140, 255), stroke=(0, 0, 0),
                                       width=1, stroke_opacity=0.5)],
              "marker list chapter icon", "marker list: chapter (frame 2)")]
    for fid, name, body, what, role in icons:
        emit(17, fid, "Markers/%s.svg" % name, 12, 12, body, what, role)


# ---------------------------------------------------------------------------------------------
# Dialog pictures

def check_images():
    emit(42, 0, "Dialog/check-off.svg", 18, 18,
         [rect(1.5, 1.5, 15, 15, 3, stroke=(150, 150, 152), width=1.4)],
         "check box, not ticked", "information dialog: check row, not ticked")
    emit(42, 1, "Dialog/check-on.svg", 18, 18,
         [rect(1, 1, 16, 16, 3.5, fill=(44, 120, 220)),
          poly([(4.8, 9.2), (7.7, 12.1), (13.4, 5.8)], closed=False, stroke=(255, 255, 255),
               width=2.2)],
         "check box, ticked", "information dialog: check row, ticked")


def folder(x, y, w, h, c=(236, 174, 58), c2=(250, 202, 92)):
    return [path("M%g %g V%g H%g L%g %g H%g V%g Z" % (x, y + h, y + 2, x + w * 0.38,
                                                    x + w * 0.48, y + h * 0.2, x + w,
                                                    y + h), fill=c),
            rect(x, y + h * 0.32, w, h * 0.68, 1.5, fill=c2)]


def document(x, y, w, h):
    fold = w * 0.32
    return [path("M%g %g H%g L%g %g V%g H%g Z" % (x, y, x + w - fold, x + w, y + fold, y + h,
                                                x), fill=(238, 240, 244),
                 stroke=(120, 126, 138), width=1),
            path("M%g %g V%g H%g" % (x + w - fold, y, y + fold, x + w), stroke=(120, 126, 138),
                 width=1)]


def magnifier(cx, cy, r, c=(40, 110, 210)):
    return [circle(cx, cy, r, fill=(255, 255, 255), fill_opacity=0.85, stroke=c, width=2.2),
            line(cx + r * 0.72, cy + r * 0.72, cx + r * 1.6, cy + r * 1.6, stroke=c, width=3)]


def choice_icons():
    blue = (40, 110, 210)
    icons = [
        (0, "original-location", folder(2, 6, 28, 22) +
         [path("M22 20 H12 M15.5 16.5 L12 20 L15.5 23.5", stroke=(255, 255, 255), width=2.2)],
         "folder with a return arrow", "missing files: original location; moved session: "
         "move folder"),
        (1, "copy-folder", folder(1, 3, 22, 17, (200, 146, 40), (226, 176, 70)) +
         folder(9, 12, 22, 17) +
         [path("M20 20.5 V26.5 M17 23.5 H23", stroke=(255, 255, 255), width=2.2)],
         "two folders", "moved session: copy folder"),
        (2, "locate-folder", folder(1, 5, 26, 21) + magnifier(22, 21, 5.5, blue),
         "folder with a magnifier", "missing files: locate folder"),
        (3, "locate-files", document(4, 2, 19, 25) +
         [line(8, 12, 18, 12, stroke=(150, 156, 168), width=1.4),
          line(8, 16, 16, 16, stroke=(150, 156, 168), width=1.4)] +
         magnifier(22, 21, 5.5, blue), "document with a magnifier",
         "missing files: locate files"),
        (4, "cloud-download",
         [path("M8 24 A6 6 0 0 1 8.6 12.1 A8 8 0 0 1 23.8 10.6 A6.7 6.7 0 0 1 24.5 24 Z",
               fill=(120, 180, 240)),
          line(16, 12.5, 16, 27, stroke=(255, 255, 255), width=2.4),
          path("M11.5 22.5 L16 27 L20.5 22.5", stroke=(255, 255, 255), width=2.4)],
         "cloud with a download arrow", "missing files: download from the cloud")]
    for fid, name, body, what, role in icons:
        emit(51, fid, "Dialog/choice-%s.svg" % name, 32, 32, body, what,
             "information dialog row: " + role)


def note_symbol(cx, cy, s, c):
    """A pair of beamed notes centred near (cx, cy), s = overall height."""
    k = s / 100.0
    return [poly([(cx - 18 * k, cy - 38 * k), (cx + 34 * k, cy - 50 * k), (cx + 34 * k,
                                                                         cy - 36 * k),
                   (cx - 18 * k, cy - 24 * k)], fill=c),
            rect(cx - 18 * k, cy - 34 * k, 7 * k, 62 * k, fill=c),
            rect(cx + 27 * k, cy - 46 * k, 7 * k, 62 * k, fill=c),
            ellipse(cx - 26 * k, cy + 30 * k, 14 * k, 10.5 * k, fill=c,
                    extra=' transform="rotate(-20 %g %g)"' % (cx - 26 * k, cy + 30 * k)),
            ellipse(cx + 19 * k, cy + 18 * k, 14 * k, 10.5 * k, fill=c,
                    extra=' transform="rotate(-20 %g %g)"' % (cx + 19 * k, cy + 18 * k))]


def placeholders():
    for fid, name, size, what, role in ((0, "cover", 160, "empty cover picture",
                                         "session properties: cover placeholder"),
                                        (1, "chapter", 32, "empty chapter picture",
                                         "chapters pane: thumbnail placeholder")):
        r = size * 0.08
        defs = linear("g", [(0, (122, 126, 134)), (1, (92, 96, 104))])
        body = [rect(0, 0, size, size, r, fill="url(#g)"),
                rect(size * 0.03, size * 0.03, size * 0.94, size * 0.94, r * 0.8,
                     stroke=(255, 255, 255), width=max(1, size / 80), stroke_opacity=0.25)]
        body += note_symbol(size * 0.5, size * 0.52, size * 0.62, (214, 218, 226))
        emit(43, fid, "Dialog/placeholder-%s.svg" % name, size, size, body, what, role, defs)


def chapter_default():
    s = 900
    defs = (linear("bg", [(0, (28, 44, 72)), (1, (14, 20, 34))], 0, 0, 1, 1) +
            radial("glow", [(0, (84, 150, 230), 0.55), (1, (84, 150, 230), 0)], 0.5, 0.42,
                   0.5))
    body = [rect(0, 0, s, s, fill="url(#bg)"), rect(0, 0, s, s, fill="url(#glow)")]
    # microphone
    c = (232, 238, 248)
    body += [rect(370, 170, 160, 300, 80, fill=c),
             path("M300 380 A150 150 0 0 0 600 380", stroke=c, width=28, cap="round"),
             line(450, 530, 450, 620, stroke=c, width=28, cap="butt"),
             line(360, 630, 540, 630, stroke=c, width=28)]
    for k in range(5):
        body.append(line(398, 230 + k * 40, 502, 230 + k * 40, stroke=(28, 44, 72), width=10,
                         stroke_opacity=0.35))
    # waveform
    heights = [18, 30, 52, 84, 60, 110, 148, 96, 70, 120, 168, 120, 76, 98, 146, 108, 62, 86,
               54, 34, 20]
    x0 = 450 - (len(heights) - 1) * 18
    for i, h in enumerate(heights):
        x = x0 + i * 36
        body.append(line(x, 760 - h / 2, x, 760 + h / 2, stroke=(96, 168, 250), width=16))
    emit(52, 0, "Export/chapter-default.svg", s, s, body, "default chapter picture: a "
         "microphone over a waveform", "MP4 export: picture of chapters without one", defs)


def about():
    w, h = 1000, 760
    defs = (linear("bg", [(0, (20, 24, 32)), (1, (4, 5, 8))]) +
            radial("glow", [(0, (64, 120, 200), 0.45), (1, (64, 120, 200), 0)], 0.5, 0.26,
                   0.55) +
            linear("wave", [(0, (60, 140, 240), 0), (0.5, (110, 190, 255)),
                            (1, (60, 140, 240), 0)], 0, 0, 1, 0))
    body = [rect(0, 0, w, h, fill="url(#bg)"), rect(0, 0, w, h, fill="url(#glow)")]
    # Wordmark with a quill stroke above it; the pane writes the version and notices below.
    body.append(text(500, 262, "Quillstone", 104, (236, 240, 246), weight="bold",
                     spacing=2))
    body.append(text(500, 316, "MULTITRACK AUDIO EDITOR", 26, (140, 160, 190), spacing=8))
    # A quill: a feather vane along a curved shaft, with a few notches in the vane.
    quill = [path("M0 0 C40 -60 150 -120 300 -128 C250 -90 150 -20 40 8 Z",
                  fill=(120, 186, 255), opacity=0.9),
             path("M0 0 C70 -34 190 -92 300 -128 C200 -70 100 -30 18 4 Z",
                  fill=(200, 228, 255), opacity=0.55),
             path("M-30 14 C60 -30 180 -92 300 -128", stroke=(236, 244, 255), width=3),
             path("M150 -60 L176 -98 M200 -82 L228 -113 M100 -34 L116 -62",
                  stroke=(30, 46, 76), width=3)]
    body.append(group(quill, "translate(336 152)"))
    # A waveform along the bottom, clear of the encoder credit at the lower left.
    pts = []
    for i in range(0, 1001, 5):
        x = i
        env = math.sin(math.pi * i / 1000.0) ** 2
        y = 735 + env * 22 * math.sin(i / 11.0) * math.cos(i / 37.0)
        pts.append((x, y))
    body.append(poly(pts, closed=False, stroke="url(#wave)", width=3))
    emit(1, 0, "About/about.svg", w, h, body, "about picture (packed as JPEG)",
         "about box: background picture", defs)


def encoder_badge():
    body = [rect(1, 1, 70, 38, 6, fill=(24, 24, 26), stroke=(150, 150, 150), width=1.5),
            text(36, 24, "MP3", 19, (225, 225, 225), weight="bold", spacing=1),
            text(36, 34, "ENCODER", 7.5, (150, 150, 150), spacing=1.5)]
    emit(15, 1, "About/mp3-encoder.svg", 72, 40, body, "MP3 encoder badge",
         "about box: MP3 encoder credit")


# ---------------------------------------------------------------------------------------------
# Effect panels

PANEL_TOP = (62, 64, 68)
PANEL_BOT = (40, 41, 44)


def panel_base(w, h):
    defs = linear("pb", [(0, PANEL_TOP), (1, PANEL_BOT)])
    body = [rect(0, 0, w, h, fill="url(#pb)"), rect(0, 0, w, 1, fill=(255, 255, 255),
                                                    fill_opacity=0.10),
            rect(0, h - 1, w, 1, fill=(0, 0, 0), fill_opacity=0.5)]
    return defs, body


def recess(x, y, w, h, fill=(18, 19, 21), r=4):
    return [rect(x - 0.5, y - 0.5, w + 1, h + 1, r + 0.5, fill=(255, 255, 255),
                 fill_opacity=0.07),
            rect(x, y, w, h, r, fill=fill, stroke=(6, 6, 7), width=1),
            rect(x + 1.5, y + 1, w - 3, 2, 1, fill=(0, 0, 0), fill_opacity=0.35)]


def groove(x1, x2, y):
    return [line(x1, y, x2, y, stroke=(0, 0, 0), width=1, stroke_opacity=0.45, cap="butt"),
            line(x1, y + 1, x2, y + 1, stroke=(255, 255, 255), width=1, stroke_opacity=0.07,
                 cap="butt")]


def effect_panels():
    # 53: noise reduction and equaliser (322 x 277): spectrum display and a knob row.
    defs, body = panel_base(322, 277)
    body += recess(10, 8, 305, 138) + groove(10, 312, 176)
    emit(53, 0, "Effects/spectrum-panel.svg", 322, 277, body,
         "effect panel background with a spectrum display",
         "noise reduction and equaliser editors: background", defs)

    # 54: compressor (322 x 277): gain-reduction meter face around the needle pivot (160, 169).
    defs, body = panel_base(322, 277)
    defs += linear("face", [(0, (30, 31, 34)), (1, (16, 17, 19))])
    body += recess(45, 14, 234, 122, "url(#face)")
    cx, cy = 160, 169

    def ang(db):  # needle angle from vertical, clockwise, for a reduction in dB
        return (1.49 * db / 20.0 - 0.74)

    def pt(r, db):
        a = ang(db)
        return (cx + r * math.sin(a), cy - r * math.cos(a))

    a0 = math.degrees(ang(0)) - 90
    a10 = math.degrees(ang(10)) - 90
    a20 = math.degrees(ang(20)) - 90
    body.append(path(arc_d(cx, cy, 128, a0, a10), stroke=(200, 200, 200), width=1.5,
                     cap="butt"))
    body.append(path(arc_d(cx, cy, 128, a10, a20), stroke=(226, 70, 54), width=1.5,
                     cap="butt"))
    body.append(path(arc_d(cx, cy, 131.5, a10, a20), stroke=(226, 70, 54), width=5,
                     cap="butt", extra=' stroke-opacity="0.55"'))
    for db in range(0, 21):
        major = db % 5 == 0
        r1, r2 = (128, 140) if major else (128, 135)
        (x1, y1), (x2, y2) = pt(r1, db), pt(r2, db)
        c = (226, 70, 54) if db > 10 else (200, 200, 200)
        body.append(line(x1, y1, x2, y2, stroke=c, width=2 if major else 1, cap="butt"))
        if major:
            x, y = pt(116, db)
            body.append(text(x, y + 4, "%d" % db, 11, c))
    body.append(text(160, 104, "GAIN REDUCTION dB", 9, (150, 150, 150), spacing=1.5))
    emit(54, 0, "Effects/compressor-panel.svg", 322, 277, body,
         "compressor panel background with the gain-reduction meter face",
         "compressor editor: background", defs)

    # 58: loudness meter (322 x 470): meter area at (20, 50), 282 x 282.
    defs, body = panel_base(322, 470)
    body += recess(20, 50, 282, 282, (16, 17, 19)) + groove(10, 312, 340)
    emit(58, 0, "Effects/loudness-panel.svg", 322, 470, body,
         "loudness meter panel background", "loudness meter editor: background", defs)

    # 67: PPM (564 x 180, the whole panel with the power switch's row below the dials): two dial
    # windows; the panel draws the scales onto them.
    defs, body = panel_base(564, 180)
    body += recess(33, 12, 234, 124, (10, 10, 11)) + recess(297, 12, 234, 124, (10, 10, 11))
    emit(67, 0, "Effects/ppm-panel.svg", 564, 180, body,
         "PPM panel background with two dial windows", "PPM meter editor: background", defs)

    # Knob plates: 55 (60 x 60, centre 30, 29) and 56 (130 x 125, centre 65, 63).
    for rtype, w, h, cx, cy, r, name, role in (
            (55, 60, 60, 30, 29, 22, "knob-small", "noise reduction and equaliser editors: "
                                                  "knob plate"),
            (56, 130, 125, 65, 63, 45, "knob-large", "compressor editor: knob plate")):
        defs = (radial("body", [(0, (236, 236, 238)), (0.7, (176, 177, 180)),
                                (1, (128, 129, 132))], 0.5, 0.5, 0.5, 0.38, 0.3) +
                radial("shadow", [(0.7, (0, 0, 0), 0.45), (1, (0, 0, 0), 0)], 0.5, 0.5, 0.5))
        body = [circle(cx, cy + r * 0.06, r * 1.16, fill="url(#shadow)"),
                circle(cx, cy, r + 1.5, fill=(26, 26, 28)),
                circle(cx, cy, r, fill="url(#body)"),
                circle(cx, cy, r * 0.82, stroke=(255, 255, 255), width=max(1, r / 22),
                       stroke_opacity=0.35)]
        emit(rtype, 0, "Effects/%s.svg" % name, w, h, body, "knob plate", role, defs)

    # 48: push button, two frames, stretched sideways under its label.
    for fid, top, bot, what in ((0, (86, 88, 93), (62, 64, 68), "released"),
                                (1, (40, 41, 44), (54, 55, 59), "pressed")):
        defs = linear("b", [(0, top), (1, bot)])
        body = [rect(0.5, 0.5, 39, 23, 4, fill="url(#b)", stroke=(16, 16, 18), width=1)]
        if fid == 0:
            body.append(rect(2, 1.5, 36, 1, 0.5, fill=(255, 255, 255), fill_opacity=0.16))
        else:
            body.append(rect(2, 1.5, 36, 1.5, 0.75, fill=(0, 0, 0), fill_opacity=0.35))
        emit(48, fid, "Effects/button-%d.svg" % fid, 40, 24, body,
             "effect panel button, %s (stretchable)" % what,
             "effect editors: push button under a label, frame %d of 2 (%s)" % (fid, what),
             defs)

    # 49: power switch; 57: high-pass switch. Frame 0 off, 1 on.
    def round_button(fid):
        defs = linear("b", [(0, (78, 80, 85)), (1, (46, 47, 51))])
        return defs, [circle(12, 12, 11, fill=(14, 14, 16)),
                      circle(12, 12, 10, fill="url(#b)"),
                      path(arc_d(12, 12, 9, 200, 340), stroke=(255, 255, 255), width=1,
                           stroke_opacity=0.12)]
    for fid, c, what in ((0, (120, 120, 124), "bypassed"), (1, (94, 226, 122), "active")):
        defs, body = round_button(fid)
        if fid:
            body.append(circle(12, 12, 7.5, fill=c, fill_opacity=0.18))
        body += [path(arc_d(12, 12.6, 5, -55, 235), stroke=c, width=1.8),
                 line(12, 5.5, 12, 11.5, stroke=c, width=1.8)]
        emit(49, fid, "Effects/power-%d.svg" % fid, 24, 24, body, "power switch, " + what,
             "effect editors: power switch, frame %d of 2 (%s)" % (fid, what), defs)
    for fid, c, what in ((0, (120, 120, 124), "off"), (1, (54, 180, 240), "on")):
        defs, body = round_button(fid)
        if fid:
            body.append(circle(12, 12, 7.5, fill=c, fill_opacity=0.18))
        body.append(path("M5.5 16 C7.5 16 8 9 11 9 H18.5", stroke=c, width=1.8))
        emit(57, fid, "Effects/high-pass-%d.svg" % fid, 24, 24, body,
             "high-pass switch, " + what,
             "equaliser and voice profiler editors: high-pass switch, frame %d of 2 (%s)"
             % (fid, what), defs)


# ---------------------------------------------------------------------------------------------

def write_manifest():
    lines = ["# The resource package's entries: <type> <id> <source> <width>x<height>.",
             "# Sources are relative to this folder; an SVG is rendered at that pixel size,",
             "# a PNG is taken as it is. Written by Tools/Artwork/make_art.py.", ""]
    last = None
    for rtype, rid, src, w, h, _, _ in sorted(ENTRIES, key=lambda e: (e[0], e[1])):
        if last is not None and rtype != last:
            lines.append("")
        lines.append("%d %d %s %dx%d" % (rtype, rid, src, w, h))
        last = rtype
    with open(os.path.join(RES, "Resources.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


README_HEAD = """# Resources

The inputs of the resource package "Quillstone.res" and of the icon font
"Quilly-Icons-10.ttf". Everything here was drawn for this program.

- `Resources.txt`: the package's manifest, one entry a line: `<type> <id> <source>
  <width>x<height>`. The packer renders each SVG at that pixel size (JPEG for types 0, 1 and
  60, PNG for the others) and writes the entries in this order.
- `Art/`: the pictures, SVG. They, the manifest and the table below are written by
  `Tools/Artwork/make_art.py`; change a picture there and run it again.
- `Font/`: one SVG per glyph of the icon font, named after its code point, written by
  `Tools/Artwork/make_glyphs.py`. `CMakeLists.txt` builds the font from them with fontforge
  (`Tools/Artwork/build_font.py`) into `<build>/share/quillstone/Quilly-Icons-10.ttf`.
- `Tools/Artwork/check_art.py` (run by ctest as `Resources.Artwork`) renders every entry at
  its size and checks the size; `Resources.IconFont` checks the font's family and code
  points with fc-query. `Tools/Artwork/contact_sheet.sh` puts all entries on two sheets, on a
  dark and a light background, for a look.

Frames of one control are consecutive ids of one type (a `SimpleButton` loads ids 0, 1, ...).
The track view's marker icons are type 16, ids 0-15, the marker list's type 17, ids 0-2; type 6 is
the display panel.
Stretchable pictures keep their corners within the 15 columns at each edge that a stretched
variant copies, and their middle columns are alike.

Colours the light theme swaps while pictures load: the transport buttons' glyphs are exactly
(251,253,253) and their "on" orange (255,168,0); the track header's parts use 0x666667 (dim),
0xA2A1A0 (highlight) and 0xBCBCBB/0xB9B9BA (glyphs). Keep those values when redrawing them.
Pictures that have frames for the light theme of their own use the swapped colours directly.
Toolbar icons are drawn light; the toolbar makes the grey twin for the light theme itself.

| type/id | what it shows | size | used by |
|---|---|---|---|
"""


def write_readme():
    rows = []
    for rtype, rid, src, w, h, what, role in sorted(ENTRIES, key=lambda e: (e[0], e[1])):
        rows.append("| %d/%d | %s | %d x %d | %s |" % (rtype, rid, what, w, h, role))
    with open(os.path.join(RES, "README.md"), "w") as f:
        f.write(README_HEAD + "\n".join(rows) + "\n")


def main():
    about()
    encoder_badge()
    tiles()
    display_panels()
    toolbar_icons()
    button_backgrounds()
    transport_buttons()
    varispeed()
    overload_lights()
    track_header()
    markers()
    marker_list_icons()
    check_images()
    choice_icons()
    placeholders()
    chapter_default()
    effect_panels()
    seen = set()
    for e in ENTRIES:
        assert (e[0], e[1]) not in seen, e
        seen.add((e[0], e[1]))
    write_manifest()
    write_readme()
    print("%d entries" % len(ENTRIES))


if __name__ == "__main__":
    main()

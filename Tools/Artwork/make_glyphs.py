#!/usr/bin/env python3
"""Writes the glyphs of the icon font "Quilly-Icons-10" as SVG files, one per code point, into
Resources/Font (uXXXX.svg). Every glyph is built from filled contours on a 1000 x 1000 grid (y
down; the font maps the grid's top to the ascent, 800, and its bottom to the descent, -200);
holes are contours of the opposite direction, so the nonzero rule of both SVG and TrueType
shows the same shape.

    python3 Tools/Artwork/make_glyphs.py
"""

import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "Resources", "Font")

W = 80          # stroke width of outline icons
C = 500         # centre of the grid


def area(pts):
    return sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
               for i in range(len(pts)))


def contour(pts, hole=False):
    """One closed contour: clockwise on screen for a fill, anticlockwise for a hole."""
    pts = list(pts)
    if (area(pts) > 0) == hole:
        pts.reverse()
    return "M" + " L".join("%.1f %.1f" % p for p in pts) + " Z"


def circle_pts(cx, cy, r, n=72):
    return [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n))
            for k in range(n)]


def disc(cx, cy, r, hole=False):
    return contour(circle_pts(cx, cy, r), hole)


def ring(cx, cy, r, w=W):
    return disc(cx, cy, r) + disc(cx, cy, r - w, True)


def poly(pts, hole=False):
    return contour(pts, hole)


def rect(x, y, w, h, hole=False):
    return contour([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], hole)


def rrect_pts(x, y, w, h, r, n=8):
    if r <= 0:
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    pts = []
    for cx, cy, a0 in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0),
                       (x + r, y + h - r, 90), (x + r, y + r, 180)):
        for k in range(n + 1):
            a = math.radians(a0 + 90.0 * k / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rrect(x, y, w, h, r, hole=False):
    return contour(rrect_pts(x, y, w, h, r), hole)


def frame(x, y, w, h, r=60, t=W):
    """An outlined rounded rectangle."""
    return rrect(x, y, w, h, r) + rrect(x + t, y + t, w - 2 * t, h - 2 * t, max(0, r - t), True)


def stroke_pts(pts, w=W, round_caps=True):
    """The outline of a polyline drawn with width w: mitred joins and round or flat ends, as
    one contour, so that no two contours of a stroke touch."""
    h = w / 2.0

    def norm(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy) or 1.0
        return (-dy / n, dx / n)

    def offset_side(points, sign):
        out = []
        for i, p in enumerate(points):
            if i == 0:
                nx, ny = norm(points[0], points[1])
                out.append((p[0] + sign * h * nx, p[1] + sign * h * ny))
            elif i == len(points) - 1:
                nx, ny = norm(points[-2], points[-1])
                out.append((p[0] + sign * h * nx, p[1] + sign * h * ny))
            else:
                n1, n2 = norm(points[i - 1], p), norm(p, points[i + 1])
                mx, my = n1[0] + n2[0], n1[1] + n2[1]
                ml = math.hypot(mx, my) or 1.0
                mx, my = mx / ml, my / ml
                cosh = mx * n1[0] + my * n1[1]
                k = h / max(cosh, 0.3)
                out.append((p[0] + sign * k * mx, p[1] + sign * k * my))
        return out

    def cap(p, q, sign):
        # half circle around p from the left side to the right side, bulging away from q
        a0 = math.atan2(q[1] - p[1], q[0] - p[0])
        res = []
        for k in range(1, 12):
            a = a0 + sign * (math.pi / 2 + math.pi * k / 12)
            res.append((p[0] + h * math.cos(a), p[1] + h * math.sin(a)))
        return res

    left = offset_side(pts, 1)
    right = offset_side(pts, -1)
    outline = list(left)
    if round_caps:
        outline += cap(pts[-1], pts[-2], -1)
    outline += list(reversed(right))
    if round_caps:
        outline += cap(pts[0], pts[1], -1)
    return outline


def seg(x1, y1, x2, y2, w=W, round_caps=True):
    return contour(stroke_pts([(x1, y1), (x2, y2)], w, round_caps))


def polyline(pts, w=W):
    return contour(stroke_pts(pts, w))


def arc(cx, cy, r, a0, a1, w=W, caps=False):
    """A band of width w along a circle of radius r from angle a0 to a1 (degrees, clockwise on
    screen from the right)."""
    n = max(8, int(abs(a1 - a0) / 4))
    outer = [(cx + (r + w / 2) * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
              cy + (r + w / 2) * math.sin(math.radians(a0 + (a1 - a0) * k / n)))
             for k in range(n + 1)]
    inner = [(cx + (r - w / 2) * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
              cy + (r - w / 2) * math.sin(math.radians(a0 + (a1 - a0) * k / n)))
             for k in range(n, -1, -1)]
    d = contour(outer + inner)
    if caps:
        for a in (a0, a1):
            d += disc(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)),
                      w / 2)
    return d


def arrow_head(x, y, angle, size=150):
    """A filled triangle with its tip at (x, y) pointing along angle (degrees)."""
    a = math.radians(angle)
    bx, by = x - size * math.cos(a), y - size * math.sin(a)
    px, py = -math.sin(a) * size * 0.62, math.cos(a) * size * 0.62
    return poly([(x, y), (bx + px, by + py), (bx - px, by - py)])


def arc_head(cx, cy, r, a, size):
    """An arrow head at angle a of a clockwise arc, pointing on along the circle."""
    tip_a = a + math.degrees(size * 0.55 / r)
    tx, ty = cx + r * math.cos(math.radians(tip_a)), cy + r * math.sin(math.radians(tip_a))
    return arrow_head(tx, ty, tip_a + 90 - math.degrees(size * 0.3 / r), size)


def star(cx, cy, r1, r2, hole=False):
    pts = []
    for k in range(10):
        r = r1 if k % 2 == 0 else r2
        a = math.radians(-90 + 36 * k)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts, hole)


# --- transport symbols -----------------------------------------------------------------------

def play(cx=C, cy=C, s=1.0, hole=False):
    return poly([(cx - 210 * s, cy - 270 * s), (cx + 270 * s, cy), (cx - 210 * s, cy + 270 * s)],
                hole)


def stop(cx=C, cy=C, s=1.0, hole=False):
    return rrect(cx - 230 * s, cy - 230 * s, 460 * s, 460 * s, 30 * s, hole)


def pause(cx=C, cy=C, s=1.0, hole=False):
    return (rrect(cx - 220 * s, cy - 260 * s, 150 * s, 520 * s, 20 * s, hole) +
            rrect(cx + 70 * s, cy - 260 * s, 150 * s, 520 * s, 20 * s, hole))


def tri_l(cx, cy, h):
    return poly([(cx + h * 0.5, cy - h * 0.55), (cx - h * 0.5, cy), (cx + h * 0.5, cy + h * 0.55)])


def tri_r(cx, cy, h):
    return poly([(cx - h * 0.5, cy - h * 0.55), (cx + h * 0.5, cy), (cx - h * 0.5, cy + h * 0.55)])


def in_ring(symbol, style):
    """A transport symbol inside a ring; style "plain", "loop" (the ring is a circular arrow)
    or "rehearse" (a dashed ring)."""
    r = 400
    if style == "plain":
        outline = ring(C, C, r)
    elif style == "loop":
        outline = arc(C, C, r - W / 2, -50, 230) + arc_head(C, C, r - W / 2, 230, 220)
    else:
        outline = "".join(arc(C, C, r - W / 2, a + 6, a + 39) for a in range(0, 360, 45))
    return outline + symbol(C, C, 0.55)


# --- other pictures --------------------------------------------------------------------------

def chevron(direction):
    pts = {"up": [(220, 640), (500, 360), (780, 640)],
           "down": [(220, 360), (500, 640), (780, 360)],
           "left": [(640, 220), (360, 500), (640, 780)],
           "right": [(360, 220), (640, 500), (360, 780)]}[direction]
    return polyline(pts, 100)


def curved_arrow(mirror):
    # An undo arrow: a hook from the right bending back to the left, head at the left.
    d = arc(560, 560, 230, -90, 90, W) + seg(590, 330, 270, 330, W, False) + \
        seg(590, 790, 330, 790, W) + arrow_head(140, 330, 180, 230)
    if mirror:
        d = mirror_d(d)
    return d


def mirror_d(d):
    out = []
    for tok in d.replace("M", " M ").replace("L", " L ").replace("Z", " Z ").split():
        out.append(tok)
    res, i = [], 0
    while i < len(out):
        t = out[i]
        if t in ("M", "L"):
            x, y = float(out[i + 1]), float(out[i + 2])
            res.append("%s%.1f %.1f" % (t, 1000 - x, y))
            i += 3
        else:
            res.append(" Z")
            i += 1
    # Mirroring reverses every contour's direction; reverse them back.
    return "".join(contour(parse_pts(c)) if not is_hole(c) else contour(parse_pts(c), True)
                   for c in split_contours(" ".join(res)))


def split_contours(d):
    return [c.strip() + " Z" for c in d.split("Z") if c.strip()]


def parse_pts(c):
    nums = c.replace("M", " ").replace("L", " ").replace("Z", " ").split()
    return [(float(nums[k]), float(nums[k + 1])) for k in range(0, len(nums), 2)]


def is_hole(c):
    # After mirroring, a fill is anticlockwise on screen (negative area).
    return area(parse_pts(c)) > 0


def document(x=210, y=110, w=580, h=780, fold=200):
    outer = [(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)]
    t = W
    inner = [(x + t, y + t), (x + w - fold - t * 0.4, y + t), (x + w - t, y + fold + t * 0.4),
             (x + w - t, y + h - t), (x + t, y + h - t)]
    return poly(outer) + poly(inner, True) + seg(x + w - fold, y, x + w - fold, y + fold, W,
                                                  False) + \
        seg(x + w - fold, y + fold, x + w, y + fold, W, False)


def gear():
    d = ""
    for k in range(8):
        a = 45 * k
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        # a tooth: a rectangle along the angle
        pts = []
        for (u, v) in ((250, -75), (400, -75), (400, 75), (250, 75)):
            pts.append((C + u * ca - v * sa, C + u * sa + v * ca))
        d += poly(pts)
    return d + disc(C, C, 300) + disc(C, C, 130, True)


def glyphs():
    g = {}
    g[0xE632] = arc(C, C, 300, -20, 250) + arc_head(C, C, 300, 250, 240)             # Refresh
    g[0xE710] = seg(500, 150, 500, 850, 100) + seg(150, 500, 850, 500, 100)           # Add
    # Audio: a pair of beamed notes
    g[0xE8D6] = (poly([(330, 230), (800, 130), (800, 250), (330, 350)]) +
                 rect(330, 260, 80, 450) + rect(720, 160, 80, 450) +
                 disc(280, 730, 120) + disc(670, 630, 120))
    g[0xE72B] = seg(262, 500, 820, 500, W) + polyline([(480, 220), (200, 500), (480, 780)])  # Back
    g[0xE830] = seg(266, 500, 800, 500, 60) + polyline([(460, 260), (220, 500), (460, 740)], 60)
    g[0xE894] = seg(220, 220, 780, 780, 100) + seg(780, 220, 220, 780, 100)           # Clear
    g[0xE8C8] = frame(330, 310, 490, 590, 50) + polyline([(180, 700), (180, 160), (620, 160)])
    # Cut: two rings and crossing blades
    g[0xE8C6] = (ring(300, 730, 140, 70) + ring(700, 730, 140, 70) +
                 seg(380, 620, 680, 130, 80) + seg(620, 620, 320, 130, 80))
    # Delete: a bin
    g[0xE74D] = (seg(160, 240, 840, 240, W) + frame(400, 110, 200, 180, 30, 70) +
                 poly([(230, 280), (770, 280), (720, 880), (280, 880)]) +
                 poly([(310, 360), (690, 360), (655, 800), (345, 800)], True) +
                 rect(380, 420, 60, 320) + rect(560, 420, 60, 320))
    g[0xE75F] = "".join(disc(250 + 250 * i, 140 + 240 * j, 75) for i in range(3)
                        for j in range(3)) + disc(500, 860, 75)                     # Dialpad
    # Edit: a pencil
    g[0xE70F] = (poly([(650, 130), (870, 350), (380, 840), (160, 620)]) +
                 poly([(140, 660), (340, 860), (110, 890)]))
    # Emoji2: a smiling face
    g[0xE76E] = (ring(C, C, 400) + disc(370, 400, 60) + disc(630, 400, 60) +
                 arc(C, 520, 190, 20, 160, 70, True))
    g[0xE783] = ring(C, C, 400) + seg(360, 360, 640, 640) + seg(640, 360, 360, 640)  # Error
    g[0xE734] = star(C, 530, 420, 180)                                              # Favorite
    g[0xE7C1] = (rect(200, 100, 80, 800) +                                          # Flag
                 poly([(280, 140), (820, 140), (700, 330), (820, 520), (280, 520)]))
    # Globe
    g[0xE774] = (ring(C, C, 400) + frame(320, 100, 360, 800, 180, 70) +
                 rect(110, 465, 780, 70))
    g[0xE946] = ring(C, C, 400) + disc(C, 300, 55) + rrect(455, 410, 90, 320, 20)     # Info
    # KeyboardShortcut: a keyboard
    g[0xEDA7] = (frame(80, 230, 840, 540, 60, 70) +
                 "".join(rect(180 + 120 * i, 340, 80, 80) for i in range(6)) +
                 "".join(rect(240 + 120 * i, 460, 80, 80) for i in range(5)) +
                 rect(300, 590, 400, 70))
    # Like: a heart
    heart = []
    for k in range(73):
        t = 2 * math.pi * k / 72
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        heart.append((C + x * 24, 480 - y * 24))
    g[0xE8E1] = poly(heart)
    keyhole = circle_pts(C, 610, 75)[42:72] + circle_pts(C, 610, 75)[0:31]
    keyhole = [p for p in keyhole if p[1] <= 650] + [(535, 770), (465, 770)]
    g[0xE72E] = (rrect(200, 430, 600, 450, 50) + poly(keyhole, True) +               # Lock
                 arc(C, 330, 190, 180, 360, W) +
                 rect(270, 330, W, 110) + rect(650, 330, W, 110))
    g[0xE769] = pause()                                                              # Pause
    # Personalize: a palette
    g[0xE771] = (disc(C, C, 400) + disc(330, 380, 70, True) + disc(500, 280, 70, True) +
                 disc(670, 380, 70, True) + disc(620, 650, 110, True))
    g[0xE77F] = (frame(200, 180, 600, 720, 50) + rrect(350, 100, 300, 170, 40) +      # Paste
                 rect(330, 500, 340, 70) + rect(330, 660, 260, 70))
    g[0xE892] = rect(190, 230, 90, 540) + tri_l(540, 500, 540)                       # Previous
    g[0xE893] = rect(720, 230, 90, 540) + tri_r(460, 500, 540)                       # Next
    g[0xE712] = disc(200, C, 80) + disc(C, C, 80) + disc(800, C, 80)                 # More
    g[0xE7A6] = curved_arrow(True)                                                   # Redo
    g[0xE7A7] = curved_arrow(False)                                                  # Undo
    # Reshare: two arrows chasing each other
    g[0xE8EB] = (polyline([(150, 560), (150, 300), (720, 300)]) + arrow_head(860, 300, 0, 200) +
                 polyline([(850, 440), (850, 700), (280, 700)]) + arrow_head(140, 700, 180, 200))
    g[0xE713] = gear()                                                               # Settings
    g[0xE72D] = (seg(270, 500, 720, 250, 70) + seg(270, 500, 720, 750, 70) +          # Share
                 disc(250, 500, 130) + disc(730, 240, 130) + disc(730, 760, 130))
    g[0xE7F4] = (frame(80, 150, 840, 560, 40, 70) + rect(460, 710, 80, 110) +         # TVMonitor
                 rrect(280, 800, 440, 70, 30))
    # Warning: a triangle with the exclamation mark cut out
    g[0xE7BA] = (poly([(C, 90), (930, 860), (70, 860)]) +
                 poly([(455, 360), (545, 360), (530, 630), (470, 630)], True) +
                 disc(C, 730, 55, True))
    g[0xEA3B] = disc(C, C, 400)                                                      # CircleFill
    g[0xE70E] = chevron("up")
    g[0xE70D] = chevron("down")
    g[0xE76B] = chevron("left")
    g[0xE76C] = chevron("right")
    g[0xE700] = rect(120, 220, 760, 90) + rect(120, 455, 760, 90) + rect(120, 690, 760, 90)
    g[0xE768] = play()
    g[0xE71A] = stop()
    g[0xE7C8] = disc(C, C, 320)                                                      # Record
    g[0xEB9E] = tri_l(320, 500, 440) + tri_l(700, 500, 440)                          # Rewind
    g[0xEB9D] = tri_r(300, 500, 440) + tri_r(680, 500, 440)                          # FastForward
    g[0xF857] = rect(110, 250, 90, 500) + tri_l(420, 500, 400) + tri_l(760, 500, 400)  # Home
    g[0xF858] = tri_r(240, 500, 400) + tri_r(580, 500, 400) + rect(800, 250, 90, 500)  # End
    g[0xF848] = play(s=0.6)
    g[0xF849] = stop(s=0.6)
    g[0xF84A] = pause(s=0.6)
    g[0xF84B] = in_ring(play, "plain")
    g[0xF84C] = in_ring(stop, "plain")
    g[0xF84D] = in_ring(pause, "plain")
    g[0xF84E] = in_ring(play, "loop")
    g[0xF84F] = in_ring(stop, "loop")
    g[0xF850] = in_ring(pause, "loop")
    g[0xF851] = in_ring(play, "rehearse")
    g[0xF852] = in_ring(stop, "rehearse")
    g[0xF853] = in_ring(pause, "rehearse")
    vdots = disc(C, 200, 80) + disc(C, C, 80) + disc(C, 800, 80)
    g[0xF854] = vdots                                                                # VerticalMore
    g[0xE8BB] = vdots
    g[0xF856] = disc(C, C, 180)                                                      # CircleFillSmall
    g[0xECCA] = ring(C, C, 400)                                                      # RadioBtnOff
    g[0xECCB] = ring(C, C, 400) + disc(C, C, 200)                                    # RadioBtnOn
    g[0xF16B] = frame(120, 120, 760, 760, 90)                                        # Checkbox
    check = polyline([(280, 520), (430, 670), (730, 330)], 100)
    g[0xF16C] = check                                                                # CheckboxComposite
    g[0xF16D] = rrect(290, 290, 420, 420, 40)                                        # ...Indeterminate
    g[0xE73D] = (rrect(120, 120, 760, 760, 90) +                                     # ...Reversed
                 poly([(252, 520), (308, 464), (430, 586), (702, 302), (758, 358),
                       (430, 754)], True))
    # EditedSvg: a document with a pencil over its lower right
    g[0xF85A] = (document(150, 90, 520, 700, 170) +
                 poly([(770, 470), (890, 590), (570, 910), (450, 790)]) +
                 poly([(430, 820), (540, 930), (400, 950)]))
    # ExportedAsDocument: a document with an arrow leaving it
    g[0xF859] = (document(130, 90, 520, 780, 170) + seg(420, 560, 760, 560, W, False) +
                 arrow_head(930, 560, 0, 210))
    # RemovedTranslate: a speech bubble struck through
    g[0xF85B] = (frame(100, 150, 800, 520, 80, 70) + poly([(260, 660), (420, 660), (230, 860)]) +
                 seg(160, 880, 860, 120, 80))
    # SaveCopyAsSvg: a disk with a plus
    g[0xF85C] = (poly([(110, 110), (640, 110), (760, 230), (760, 480), (680, 480), (680, 263),
                       (607, 190), (190, 190), (190, 810), (480, 810), (480, 890), (110, 890)]) +
                 frame(290, 110, 300, 210, 20, 70) +
                 seg(740, 560, 740, 900, 90, False) + seg(570, 730, 910, 730, 90, False))
    g[0xE001] = polyline([(170, 540), (400, 770), (840, 250)], 120)                  # check mark
    g[0xE62B] = ring(410, 410, 290) + seg(640, 640, 860, 860, 110)                   # search lens
    # Manuscript title: a page with a heading bar and text lines
    g[0xE618] = (document(190, 90, 620, 820, 190) + rect(290, 330, 320, 90) +
                 "".join(rect(290, 500 + 120 * i, 420, 50) for i in range(3)))
    # Manuscript chapter: a bookmark ribbon
    g[0xE61D] = poly([(260, 100), (740, 100), (740, 900), (500, 700), (260, 900)])
    return g


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".svg"):
            os.remove(os.path.join(OUT, name))
    g = glyphs()
    for code, d in sorted(g.items()):
        with open(os.path.join(OUT, "u%04X.svg" % code), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000" '
                    'viewBox="0 0 1000 1000"><path fill="#000" d="%s"/></svg>\n' % d)
    print("%d glyphs" % len(g))


if __name__ == "__main__":
    main()

"""Small helpers for writing the program's SVG artwork.

Colours are given as (r, g, b) tuples or "#rrggbb" strings; every helper returns SVG text.
"""

import math


def col(c):
    if isinstance(c, str):
        return c
    return "#%02x%02x%02x" % tuple(c)


def doc(w, h, body, defs=""):
    d = "<defs>%s</defs>" % defs if defs else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">%s%s</svg>\n' % (w, h, w, h, d, "".join(body)))


def attrs(fill=None, stroke=None, width=None, opacity=None, fill_opacity=None,
          stroke_opacity=None, cap="round", join="round", extra=""):
    a = ' fill="%s"' % (col(fill) if fill is not None else "none")
    if fill_opacity is not None:
        a += ' fill-opacity="%g"' % fill_opacity
    if stroke is not None:
        a += ' stroke="%s" stroke-width="%g" stroke-linecap="%s" stroke-linejoin="%s"' % (
            col(stroke), width if width is not None else 1, cap, join)
        if stroke_opacity is not None:
            a += ' stroke-opacity="%g"' % stroke_opacity
    if opacity is not None:
        a += ' opacity="%g"' % opacity
    return a + extra


def rect(x, y, w, h, r=0, **kw):
    rr = ' rx="%g" ry="%g"' % (r, r) if r else ""
    return '<rect x="%g" y="%g" width="%g" height="%g"%s%s/>' % (x, y, w, h, rr, attrs(**kw))


def circle(cx, cy, r, **kw):
    return '<circle cx="%g" cy="%g" r="%g"%s/>' % (cx, cy, r, attrs(**kw))


def ellipse(cx, cy, rx, ry, **kw):
    return '<ellipse cx="%g" cy="%g" rx="%g" ry="%g"%s/>' % (cx, cy, rx, ry, attrs(**kw))


def line(x1, y1, x2, y2, **kw):
    return '<line x1="%g" y1="%g" x2="%g" y2="%g"%s/>' % (x1, y1, x2, y2, attrs(**kw))


def path(d, **kw):
    return '<path d="%s"%s/>' % (d, attrs(**kw))


def poly(points, closed=True, **kw):
    d = "M" + " L".join("%g %g" % p for p in points) + (" Z" if closed else "")
    return path(d, **kw)


def text(x, y, s, size, fill, weight="normal", anchor="middle", family="DejaVu Sans",
         spacing=0, opacity=None):
    ls = ' letter-spacing="%g"' % spacing if spacing else ""
    op = ' opacity="%g"' % opacity if opacity is not None else ""
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" '
            'text-anchor="%s" fill="%s"%s%s>%s</text>' % (x, y, family, size, weight, anchor,
                                                         col(fill), ls, op, s))


def group(body, transform=None, opacity=None):
    t = ' transform="%s"' % transform if transform else ""
    o = ' opacity="%g"' % opacity if opacity is not None else ""
    return "<g%s%s>%s</g>" % (t, o, "".join(body))


def linear(id_, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join('<stop offset="%g" stop-color="%s"%s/>' % (
        o, col(c), ' stop-opacity="%g"' % a if a is not None else "")
        for o, c, a in [(t + (None,))[:3] for t in stops])
    return ('<linearGradient id="%s" x1="%g" y1="%g" x2="%g" y2="%g">%s</linearGradient>'
            % (id_, x1, y1, x2, y2, s))


def radial(id_, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    f = ""
    if fx is not None:
        f = ' fx="%g" fy="%g"' % (fx, fy)
    s = "".join('<stop offset="%g" stop-color="%s"%s/>' % (
        o, col(c), ' stop-opacity="%g"' % a if a is not None else "")
        for o, c, a in [(t + (None,))[:3] for t in stops])
    return ('<radialGradient id="%s" cx="%g" cy="%g" r="%g"%s>%s</radialGradient>'
            % (id_, cx, cy, r, f, s))


def arc_d(cx, cy, r, a0, a1):
    """Path data of a circular arc from angle a0 to a1 (degrees, 0 = right, clockwise on
    screen)."""
    x0 = cx + r * math.cos(math.radians(a0))
    y0 = cy + r * math.sin(math.radians(a0))
    x1 = cx + r * math.cos(math.radians(a1))
    y1 = cy + r * math.sin(math.radians(a1))
    large = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    return "M%g %g A%g %g 0 %d %d %g %g" % (x0, y0, r, r, large, sweep, x1, y1)


def polar(cx, cy, r, a):
    return (cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))

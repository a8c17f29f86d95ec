"""A tiny SVG writer that only emits what QtSvg's Tiny 1.2 renderer draws.

Everything is presentation attributes (no CSS), gradients live in <defs> and
are shared by content, numbers are written with one decimal so the output is
stable from run to run and small.
"""

from contextlib import contextmanager
import math


def fmt(v):
    if isinstance(v, str):
        return v
    s = f"{v:.1f}"
    if s.endswith(".0"):
        s = s[:-2]
    if s == "-0":
        s = "0"
    return s


# --- colours ---------------------------------------------------------------

def rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def hexc(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))
    return "#%02x%02x%02x" % (clamp(r), clamp(g), clamp(b))


def mix(a, b, t):
    """Blend colour a toward b by t (0 gives a, 1 gives b)."""
    ra, ga, ba = rgb(a)
    rb, gb, bb = rgb(b)
    return hexc(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def dark(c, t=0.25):
    return mix(c, "#1e1008", t)


def light(c, t=0.25):
    return mix(c, "#fff8e8", t)


# --- paths -----------------------------------------------------------------

class P:
    """Path data builder: P().M(0, 0).L(10, 0).Z()."""

    def __init__(self):
        self.d = []

    def _add(self, cmd, *nums):
        self.d.append(cmd + " ".join(fmt(n) for n in nums))
        return self

    def M(self, x, y):
        return self._add("M", x, y)

    def L(self, x, y):
        return self._add("L", x, y)

    def H(self, x):
        return self._add("H", x)

    def V(self, y):
        return self._add("V", y)

    def Q(self, x1, y1, x, y):
        return self._add("Q", x1, y1, x, y)

    def C(self, x1, y1, x2, y2, x, y):
        return self._add("C", x1, y1, x2, y2, x, y)

    def A(self, rx, ry, rot, large, sweep, x, y):
        return self._add("A", rx, ry, rot, int(large), int(sweep), x, y)

    def Z(self):
        self.d.append("Z")
        return self

    def __str__(self):
        return "".join(self.d)


def smooth_path(points, closed=True, tension=1.0):
    """Catmull-Rom spline through points as cubic Beziers."""
    n = len(points)
    p = P().M(*points[0])
    count = n if closed else n - 1
    for i in range(count):
        p0 = points[(i - 1) % n] if closed or i > 0 else points[0]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if closed or i + 2 < n else points[-1]
        k = tension / 6.0
        c1 = (p1[0] + (p2[0] - p0[0]) * k, p1[1] + (p2[1] - p0[1]) * k)
        c2 = (p2[0] - (p3[0] - p1[0]) * k, p2[1] - (p3[1] - p1[1]) * k)
        p.C(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    if closed:
        p.Z()
    return str(p)


def blob(cx, cy, rx, ry, rng, n=9, wobble=0.15, rot=0.0):
    pts = []
    for i in range(n):
        a = rot + 2 * math.pi * i / n
        k = 1 + rng.uniform(-wobble, wobble)
        pts.append((cx + math.cos(a) * rx * k, cy + math.sin(a) * ry * k))
    return smooth_path(pts)


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + math.pi * i / n
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return pts


# --- document --------------------------------------------------------------

def _attrs(kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if k == "xlink-href":
            k = "xlink:href"
        out.append(f'{k}="{fmt(v)}"')
    return (" " + " ".join(out)) if out else ""


class Svg:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.defs = []
        self.body = []
        self._grad_keys = {}
        self._depth = 1

    # gradients: stops are (offset, colour) or (offset, colour, opacity)
    def _stops(self, stops):
        out = []
        for s in stops:
            off, col = s[0], s[1]
            op = s[2] if len(s) > 2 else None
            extra = f' stop-opacity="{fmt(op)}"' if op is not None and op < 1 else ""
            out.append(f'<stop offset="{fmt(off) if off not in (0, 1) else int(off)}" stop-color="{col}"{extra}/>')
        return "".join(out)

    def _grad(self, key, make):
        if key in self._grad_keys:
            return self._grad_keys[key]
        gid = "g%d" % len(self._grad_keys)
        self.defs.append(make(gid))
        ref = f"url(#{gid})"
        self._grad_keys[key] = ref
        return ref

    def lin(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        """Linear gradient; by default top to bottom over the shape's box."""
        stops = tuple(tuple(s) for s in stops)
        key = ("l", stops, x1, y1, x2, y2, user)
        units = ' gradientUnits="userSpaceOnUse"' if user else ""

        def make(gid):
            return (f'<linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" '
                    f'x2="{fmt(x2)}" y2="{fmt(y2)}"{units}>{self._stops(stops)}</linearGradient>')
        return self._grad(key, make)

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False):
        stops = tuple(tuple(s) for s in stops)
        key = ("r", stops, cx, cy, r, fx, fy, user)
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        focus = ""
        if fx is not None:
            focus = f' fx="{fmt(fx)}" fy="{fmt(fy)}"'

        def make(gid):
            return (f'<radialGradient id="{gid}" cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}"{focus}'
                    f'{units}>{self._stops(stops)}</radialGradient>')
        return self._grad(key, make)

    def glow(self, cx, cy, r, colour, strength=0.6, mid=0.35):
        """A soft pool of light drawn as a circle with a fading radial gradient."""
        g = self.rad([(0, colour, strength), (mid, colour, strength * 0.45), (1, colour, 0)])
        self.circle(cx, cy, r, fill=g)

    # elements
    def raw(self, text):
        self.body.append("  " * self._depth + text)

    def el(self, tag, **kw):
        self.raw(f"<{tag}{_attrs(kw)}/>")

    def rect(self, x, y, w, h, fill, rx=None, **kw):
        self.el("rect", x=x, y=y, width=w, height=h, rx=rx, fill=fill, **kw)

    def circle(self, cx, cy, r, fill, **kw):
        self.el("circle", cx=cx, cy=cy, r=r, fill=fill, **kw)

    def ellipse(self, cx, cy, rx, ry, fill, **kw):
        self.el("ellipse", cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, **kw)

    def path(self, d, fill, **kw):
        self.el("path", d=str(d), fill=fill, **kw)

    def poly(self, pts, fill, **kw):
        self.el("polygon", points=" ".join(f"{fmt(x)},{fmt(y)}" for x, y in pts), fill=fill, **kw)

    def polyline(self, pts, stroke, width=2, **kw):
        kw.setdefault("fill", "none")
        self.el("polyline", points=" ".join(f"{fmt(x)},{fmt(y)}" for x, y in pts),
                stroke=stroke, stroke_width=width, **kw)

    def line(self, x1, y1, x2, y2, stroke, width=2, **kw):
        self.el("line", x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=width, **kw)

    @contextmanager
    def group(self, transform=None, opacity=None, **kw):
        self.raw(f"<g{_attrs(dict(transform=transform, opacity=opacity, **kw))}>")
        self._depth += 1
        try:
            yield
        finally:
            self._depth -= 1
            self.raw("</g>")

    @contextmanager
    def at(self, x, y, scale=1.0, rotate=0.0, opacity=None, flip=False):
        t = f"translate({fmt(x)} {fmt(y)})"
        if rotate:
            t += f" rotate({fmt(rotate)})"
        if scale != 1.0 or flip:
            sx = -scale if flip else scale
            t += f" scale({sx:.3g} {scale:.3g})"
        with self.group(transform=t, opacity=opacity):
            yield

    def text(self):
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
                f'width="{self.w}" height="{self.h}" viewBox="0 0 {self.w} {self.h}">\n')
        defs = ""
        if self.defs:
            defs = "  <defs>\n" + "".join("    " + d + "\n" for d in self.defs) + "  </defs>\n"
        return head + defs + "\n".join(self.body) + "\n</svg>\n"

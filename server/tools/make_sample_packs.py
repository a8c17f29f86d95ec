#!/usr/bin/env python3
"""Draws the sample picture packs that quillbay-server offers by default.

Every picture is a portrait 1080x1920 vector scene built from plain shapes and
gradients (SVG that Qt's renderer draws), made from a fixed seed so a rerun
gives the same files. Run from anywhere:

    python3 server/tools/make_sample_packs.py

It rewrites server/sample_packs/nookery/.
"""

import json
import math
import random
from pathlib import Path

W, H = 1080, 1920
OUT = Path(__file__).resolve().parent.parent / "sample_packs" / "nookery"


class Svg:
    def __init__(self, seed):
        self.rnd = random.Random(seed)
        self.defs = []
        self.body = []
        self._ids = 0

    def _id(self, stem):
        self._ids += 1
        return f"{stem}{self._ids}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        gid = self._id("lg")
        s = "".join(
            f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in _stops(stops)
        )
        self.defs.append(
            f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{s}</linearGradient>'
        )
        return f"url(#{gid})"

    def radial(self, stops):
        gid = self._id("rg")
        s = "".join(
            f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in _stops(stops)
        )
        self.defs.append(f'<radialGradient id="{gid}" cx="0.5" cy="0.5" r="0.5">{s}</radialGradient>')
        return f"url(#{gid})"

    def add(self, text):
        self.body.append(text)

    def rect(self, x, y, w, h, fill, rx=0, opacity=1):
        self.add(f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" rx="{rx}" '
                 f'fill="{fill}" opacity="{opacity}"/>')

    def circle(self, cx, cy, r, fill, opacity=1):
        self.add(f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r:.1f}" fill="{fill}" opacity="{opacity}"/>')

    def ellipse(self, cx, cy, rx, ry, fill, opacity=1, stroke=None, sw=0):
        st = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
        self.add(f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{fill}" '
                 f'opacity="{opacity}"{st}/>')

    def poly(self, points, fill, opacity=1):
        pts = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        self.add(f'<polygon points="{pts}" fill="{fill}" opacity="{opacity}"/>')

    def path(self, d, fill="none", stroke=None, sw=0, opacity=1, cap="round"):
        st = f' stroke="{stroke}" stroke-width="{sw}" stroke-linecap="{cap}"' if stroke else ""
        self.add(f'<path d="{d}" fill="{fill}" opacity="{opacity}"{st}/>')

    def line(self, x1, y1, x2, y2, stroke, sw, opacity=1):
        self.add(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{stroke}" '
                 f'stroke-width="{sw}" stroke-linecap="round" opacity="{opacity}"/>')

    def glow(self, cx, cy, r, colour, strength=0.8):
        self.ellipse(cx, cy, r, r, self.radial([(0, colour, strength), (1, colour, 0)]))

    def text(self):
        return (
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
            f'<defs>{"".join(self.defs)}</defs>{"".join(self.body)}</svg>\n'
        )


def _stops(stops):
    for stop in stops:
        if len(stop) == 2:
            yield stop[0], stop[1], 1
        else:
            yield stop


def hills(svg, base_y, amp, colour, seed_step=0.0, opacity=1):
    rnd = svg.rnd
    pts = [(0, H)]
    phase = rnd.uniform(0, 6) + seed_step
    for i in range(0, 13):
        x = i * W / 12
        y = base_y - amp * (0.5 + 0.5 * math.sin(i * 0.9 + phase)) - rnd.uniform(0, amp * 0.3)
        pts.append((x, y))
    pts.append((W, H))
    svg.poly(pts, colour, opacity)


def birds(svg, count, x0, y0, spread, colour):
    for _ in range(count):
        x = x0 + svg.rnd.uniform(-spread, spread)
        y = y0 + svg.rnd.uniform(-spread / 3, spread / 3)
        s = svg.rnd.uniform(14, 26)
        svg.path(f"M{x - s:.0f},{y:.0f} q{s / 2:.0f},{-s / 2:.0f} {s:.0f},0 q{s / 2:.0f},{-s / 2:.0f} {s:.0f},0",
                 stroke=colour, sw=4)


def stars(svg, count, y_max, colour="#fff6d8"):
    for _ in range(count):
        svg.circle(svg.rnd.uniform(0, W), svg.rnd.uniform(0, y_max), svg.rnd.uniform(1.5, 4), colour,
                   svg.rnd.uniform(0.4, 1))


# ---- Ocean Views ---------------------------------------------------------

def sunset_bay():
    s = Svg(11)
    horizon = 1150
    s.rect(0, 0, W, horizon, s.linear([(0, "#5a2a6e"), (0.45, "#e0605a"), (0.8, "#f7a65b"), (1, "#ffd88a")]))
    s.glow(540, horizon, 520, "#ffe4a0", 0.7)
    s.circle(540, horizon, 170, "#fff1c4")
    hills(s, horizon + 10, 90, "#7a3b5c", opacity=0.85)
    s.rect(0, horizon, W, H - horizon, s.linear([(0, "#c8566a"), (0.35, "#7e3a6e"), (1, "#2e1f4f")]))
    for i in range(26):
        y = horizon + 20 + i * i * 1.05
        w = max(40, 340 - i * 11) * s.rnd.uniform(0.7, 1.2)
        s.rect(540 - w / 2 + s.rnd.uniform(-30, 30), y, w, 6 + i * 0.4, "#ffd98f", rx=4,
               opacity=max(0.15, 0.9 - i * 0.03))
    for i in range(40):
        x, y = s.rnd.uniform(0, W), s.rnd.uniform(horizon + 60, H)
        s.path(f"M{x:.0f},{y:.0f} q30,-12 60,0", stroke="#f3b3a0", sw=3, opacity=0.35)
    birds(s, 6, 300, 520, 160, "#3b1f3f")
    return s.text()


def lighthouse_dusk():
    s = Svg(12)
    s.rect(0, 0, W, H, s.linear([(0, "#2b1b4a"), (0.5, "#a24a6b"), (1, "#f4a261")]))
    stars(s, 60, 600)
    s.rect(0, 1300, W, 620, s.linear([(0, "#d9826a"), (1, "#3a2350")]))
    s.poly([(560, 1300), (640, 1060), (760, 980), (1080, 960), (1080, 1920), (480, 1920)], "#3d2433")
    s.poly([(600, 1300), (680, 1120), (800, 1050), (1080, 1040), (1080, 1920), (540, 1920)], "#55303f")
    # Beams first, so the tower stands in front of them.
    s.poly([(800, 500), (0, 300), (0, 520)], "#fff3b0", 0.25)
    s.poly([(800, 500), (1080, 420), (1080, 560)], "#fff3b0", 0.2)
    tower = [(740, 1000), (860, 1000), (840, 540), (760, 540)]
    s.poly(tower, "#f6efe3")
    for k in range(4):
        y0 = 560 + k * 115
        t0 = (y0 - 540) / 460
        t1 = (y0 + 55 - 540) / 460
        s.poly([(760 - 20 * t0, y0), (840 + 20 * t0, y0), (840 + 20 * t1, y0 + 55), (760 - 20 * t1, y0 + 55)],
               "#c4453c")
    s.rect(745, 500, 110, 45, "#3b2a3a", rx=6)
    s.glow(800, 480, 160, "#ffe9a6", 0.9)
    s.rect(760, 440, 80, 60, "#ffe9a6", rx=8)
    s.poly([(750, 440), (850, 440), (800, 390)], "#3b2a3a")
    s.rect(720, 995, 160, 20, "#3b2a3a", rx=6)
    for i in range(30):
        x, y = s.rnd.uniform(0, 560), s.rnd.uniform(1330, H)
        s.path(f"M{x:.0f},{y:.0f} q25,-10 50,0", stroke="#f0b48a", sw=3, opacity=0.4)
    birds(s, 4, 300, 760, 120, "#2b1b3a")
    return s.text()


def harbour_morning():
    s = Svg(13)
    horizon = 1000
    s.rect(0, 0, W, horizon, s.linear([(0, "#f6c7a1"), (0.6, "#ffdca8"), (1, "#fff0c9")]))
    s.glow(820, 760, 300, "#fff7d6", 0.9)
    s.circle(820, 760, 90, "#fff7e0")
    hills(s, horizon, 120, "#d99a7a", opacity=0.7)
    hills(s, horizon + 20, 60, "#c07f68", opacity=0.9)
    s.rect(0, horizon, W, H - horizon, s.linear([(0, "#e9b48e"), (1, "#6f8fa0")]))
    colours = ["#c4453c", "#2f6f7e", "#e9a23b", "#7b4b8a", "#3f7f5f"]
    for i in range(5):
        x = 120 + i * 200 + s.rnd.uniform(-30, 30)
        y = 1250 + (i % 2) * 160 + s.rnd.uniform(-20, 20)
        c = colours[i]
        s.ellipse(x, y + 50, 110, 14, "#4a3a4a", 0.25)
        s.poly([(x - 110, y), (x + 110, y), (x + 80, y + 50), (x - 80, y + 50)], c)
        s.rect(x - 110, y - 8, 220, 12, "#f4e6d0")
        s.line(x, y, x, y - 330, "#5a3e36", 7)
        s.poly([(x + 6, y - 320), (x + 6, y - 40), (x + 150, y - 40)], "#fff7ea")
        s.poly([(x - 6, y - 280), (x - 6, y - 60), (x - 100, y - 60)], "#f7dcc0")
        for k in range(4):
            s.rect(x - 60 + k * 8, y + 60 + k * 22, 120 - k * 16, 6, c, rx=3, opacity=0.35 - k * 0.07)
    s.rect(0, 1700, W, 40, "#7a5040")
    for i in range(9):
        s.rect(30 + i * 125, 1700, 26, 220, "#5e3a2e", rx=6)
    birds(s, 5, 300, 500, 200, "#8a5a50")
    return s.text()


# ---- Spice Market ---------------------------------------------------------

SPICES = ["#e9a23b", "#c4453c", "#d9822b", "#8a4b2a", "#f2c14e", "#a33a2e", "#b5651d", "#e3b448"]


def mound(s, cx, base, w, h, colour):
    s.path(f"M{cx - w / 2:.0f},{base:.0f} Q{cx:.0f},{base - 2 * h:.0f} {cx + w / 2:.0f},{base:.0f} Z", colour)
    for _ in range(25):
        x = cx + s.rnd.uniform(-w / 3, w / 3)
        y = base - s.rnd.uniform(0, h * 0.8)
        s.circle(x, y, s.rnd.uniform(2, 5), "#fff3d0", 0.35)


def spice_stall():
    s = Svg(21)
    s.rect(0, 0, W, H, s.linear([(0, "#b8573a"), (1, "#e08a56")]))
    for row in range(12):
        for col in range(6):
            s.rect(col * 190 + (row % 2) * 95 - 40, row * 110 + 8, 180, 100, "#c76a45", rx=6, opacity=0.5)
    stripes = ["#f2c14e", "#c4453c"]
    for i in range(9):
        s.rect(i * 120, 0, 120, 330, stripes[i % 2])
    for i in range(18):
        s.circle(30 + i * 60, 330, 32, stripes[i % 2])
    for i in range(7):
        x = 90 + i * 150
        s.line(x, 330, x, 480 + (i % 3) * 60, "#6b3b2a", 4)
        for k in range(5):
            s.ellipse(x, 420 + (i % 3) * 60 + k * 28, 14, 18, ["#e8d7b0", "#a33a2e", "#f0e0c0"][k % 3])
    s.rect(0, 1250, W, 670, "#6b3b2a")
    s.rect(0, 1230, W, 40, "#8a5036")
    for row, base in enumerate((1180, 1500, 1820)):
        count = 4 if row != 1 else 3
        for i in range(count):
            cx = (i + 0.5) * W / count + s.rnd.uniform(-20, 20)
            colour = s.rnd.choice(SPICES)
            s.ellipse(cx, base + 10, 130, 30, "#3e2418", 0.4)
            s.path(f"M{cx - 130:.0f},{base - 30:.0f} L{cx + 130:.0f},{base - 30:.0f} "
                   f"L{cx + 100:.0f},{base + 40:.0f} L{cx - 100:.0f},{base + 40:.0f} Z", "#d9b98a")
            s.ellipse(cx, base - 30, 130, 22, "#b8925f")
            mound(s, cx, base - 32, 240, 120, colour)
    return s.text()


def lantern_alley():
    s = Svg(22)
    s.rect(0, 0, W, H, s.linear([(0, "#2a1838"), (0.6, "#5a2d4a"), (1, "#8a4a3a")]))
    s.poly([(0, 0), (300, 300), (300, 1500), (0, 1920)], "#3d2236")
    s.poly([(W, 0), (780, 300), (780, 1500), (W, 1920)], "#452640")
    s.path("M300,300 L300,1500 L780,1500 L780,300 Q540,120 300,300 Z", "#1c1028")
    s.glow(540, 1100, 420, "#f4a261", 0.35)
    for row in range(10):
        y = 1520 + row * 42
        for col in range(10):
            x = col * 115 + (row % 2) * 55
            s.ellipse(x, y, 52, 16, "#6b3b3a", 0.8)
    for k in range(4):
        y = 260 + k * 250
        s.path(f"M0,{y} Q540,{y + 160} {W},{y}", stroke="#2a1a20", sw=3)
        for i in range(7):
            t = (i + 0.5) / 7
            x = t * W
            yy = y + 160 * 2 * t * (1 - t) + 40
            colour = ["#f25c3b", "#f2c14e", "#e9823b", "#d94a6a"][(i + k) % 4]
            s.line(x, yy - 40, x, yy - 10, "#2a1a20", 3)
            s.glow(x, yy + 30, 90, colour, 0.5)
            s.ellipse(x, yy + 30, 34, 44, colour)
            s.rect(x - 20, yy - 20, 40, 10, "#3a2410", rx=3)
            s.rect(x - 20, yy + 70, 40, 10, "#3a2410", rx=3)
            s.ellipse(x - 8, yy + 20, 8, 18, "#fff1c4", 0.6)
    return s.text()


def saffron_baskets():
    s = Svg(23)
    s.rect(0, 0, W, H, "#7a3e2a")
    for i in range(40):
        s.rect(0, i * 48, W, 24, "#8a4a32", opacity=0.6)
    spots = [(280, 330), (800, 360), (540, 760), (250, 1150), (820, 1180), (540, 1580), (180, 1720), (900, 1700)]
    for n, (cx, cy) in enumerate(spots):
        r = 210 if n < 6 else 150
        s.circle(cx + 12, cy + 16, r + 20, "#3e2418", 0.45)
        s.circle(cx, cy, r + 20, "#c99a5e")
        for k in range(6):
            s.add(f'<circle cx="{cx}" cy="{cy}" r="{r + 16 - k * 6}" fill="none" stroke="#9c7040" '
                  f'stroke-width="2" opacity="0.6"/>')
        colour = SPICES[n % len(SPICES)]
        s.circle(cx, cy, r - 20, colour)
        s.circle(cx - r * 0.25, cy - r * 0.25, r * 0.45, "#ffffff", 0.12)
        for _ in range(60):
            a, d = s.rnd.uniform(0, 2 * math.pi), s.rnd.uniform(0, r - 30)
            s.circle(cx + d * math.cos(a), cy + d * math.sin(a), s.rnd.uniform(2, 5), "#3e2418", 0.25)
    for _ in range(14):
        x, y = s.rnd.uniform(60, W - 60), s.rnd.uniform(60, H - 60)
        a = s.rnd.uniform(0, math.pi)
        s.line(x, y, x + 50 * math.cos(a), y + 50 * math.sin(a), "#6b3b2a", 12)
    return s.text()


# ---- Night Bakery ---------------------------------------------------------

def bricks(s, y0, y1, base, mortar):
    s.rect(0, y0, W, y1 - y0, mortar)
    row = 0
    y = y0
    while y < y1:
        off = 60 if row % 2 else 0
        for x in range(-off, W, 120):
            shade = s.rnd.uniform(-0.08, 0.08)
            s.rect(x + 4, y + 4, 112, 52, base, rx=4, opacity=0.85 + shade)
        y += 60
        row += 1


def loaf(s, cx, cy, w, h, colour="#c9843f"):
    s.ellipse(cx, cy + h * 0.35, w * 0.55, h * 0.2, "#2a1408", 0.3)
    s.ellipse(cx, cy, w / 2, h / 2, colour)
    s.ellipse(cx - w * 0.1, cy - h * 0.15, w * 0.3, h * 0.18, "#f0c080", 0.5)
    for k in range(3):
        x = cx - w * 0.25 + k * w * 0.25
        s.path(f"M{x - 20:.0f},{cy - 10:.0f} q20,-20 40,0", stroke="#f6d9a0", sw=5)


def oven_glow():
    s = Svg(31)
    bricks(s, 0, H, "#7a3a2a", "#3a1a14")
    s.glow(540, 900, 700, "#f4a261", 0.45)
    s.path("M190,1250 L190,800 Q540,420 890,800 L890,1250 Z", "#2a120c")
    s.path("M240,1230 L240,820 Q540,500 840,820 L840,1230 Z", s.linear([(0, "#ff9b3d"), (1, "#ffdc7a")]))
    for i in range(9):
        x = 280 + i * 65
        h = s.rnd.uniform(120, 260)
        s.path(f"M{x - 35:.0f},1230 Q{x:.0f},{1230 - h * 1.6:.0f} {x + 35:.0f},1230 Z", "#ff6a2a", opacity=0.8)
        s.path(f"M{x - 18:.0f},1230 Q{x:.0f},{1230 - h:.0f} {x + 18:.0f},1230 Z", "#fff0a0", opacity=0.9)
    s.rect(140, 1250, 800, 60, "#4a2418", rx=10)
    s.rect(0, 1310, W, 610, s.linear([(0, "#5a2e1e"), (1, "#2a140c")]))
    s.rect(90, 1420, 900, 40, "#a8703e", rx=16)
    s.rect(900, 1425, 180, 30, "#8a5a30", rx=12)
    for i in range(3):
        loaf(s, 260 + i * 250, 1395, 200, 110)
    for i in range(20):
        s.circle(s.rnd.uniform(250, 830), s.rnd.uniform(600, 1200), s.rnd.uniform(3, 7), "#fff0a0",
                 s.rnd.uniform(0.3, 0.8))
    return s.text()


def bread_shelves():
    s = Svg(32)
    s.rect(0, 0, W, H, s.linear([(0, "#4a2a1e"), (1, "#7a4a2e")]))
    s.rect(360, 80, 360, 300, "#1e2348", rx=20)
    s.circle(610, 170, 45, "#fff3c4")
    stars(s, 20, 360, "#fff3c4")
    s.add('<rect x="360" y="80" width="360" height="300" rx="20" fill="none" stroke="#a8703e" stroke-width="18"/>')
    s.line(540, 80, 540, 380, "#a8703e", 12)
    s.glow(540, 900, 800, "#ffcf7a", 0.25)
    for shelf, y in enumerate((760, 1160, 1560)):
        s.rect(40, y, 1000, 36, "#b07a44", rx=8)
        s.rect(40, y + 36, 1000, 14, "#6b3f22")
        if shelf == 0:
            for i in range(4):
                loaf(s, 170 + i * 245, y - 65, 210, 120, ["#c9843f", "#b8702e"][i % 2])
        elif shelf == 1:
            for i in range(5):
                x = 150 + i * 190
                s.add(f'<g transform="rotate(-12 {x} {y - 120})">'
                      f'<rect x="{x - 30}" y="{y - 300}" width="60" height="300" rx="30" fill="#d4964e"/>'
                      f'<path d="M{x - 15},{y - 250} l30,-20 M{x - 15},{y - 180} l30,-20 M{x - 15},{y - 110} '
                      f'l30,-20" stroke="#f6d9a0" stroke-width="6" stroke-linecap="round"/></g>')
        else:
            for i in range(5):
                x = 140 + i * 200
                yy = y - 55
                s.path(f"M{x - 80},{yy} Q{x},{yy - 120} {x + 80},{yy} Q{x},{yy - 50} {x - 80},{yy} Z", "#e0a050")
                for k in (-40, 0, 40):
                    s.path(f"M{x + k - 10},{yy - 60} q10,30 20,0", stroke="#a8642a", sw=5)
    s.rect(0, 1700, W, 220, "#3a2014")
    return s.text()


def window_moon():
    s = Svg(33)
    s.rect(0, 0, W, H, s.linear([(0, "#141a3c"), (0.6, "#2c2856"), (1, "#4a3050")]))
    stars(s, 120, 700)
    s.glow(820, 260, 200, "#fff3c4", 0.5)
    s.circle(820, 260, 90, "#fff3d6")
    s.circle(850, 240, 80, "#2a2856", 0.35)
    s.rect(80, 620, 920, 1300, "#6b3b4a")
    s.poly([(40, 640), (1040, 640), (980, 560), (100, 560)], "#4a2434")
    for i in range(10):
        s.rect(100 + i * 88, 880, 88, 110, ["#f2c14e", "#fff0d0"][i % 2])
    for i in range(10):
        s.circle(144 + i * 88, 990, 44, ["#f2c14e", "#fff0d0"][i % 2])
    s.glow(540, 1300, 560, "#ffc96b", 0.5)
    s.rect(160, 1060, 760, 520, s.linear([(0, "#ffe7a8"), (1, "#ffb85c")]), rx=16)
    s.add('<rect x="160" y="1060" width="760" height="520" rx="16" fill="none" stroke="#3a1a24" stroke-width="22"/>')
    s.line(540, 1060, 540, 1580, "#3a1a24", 14)
    for i, x in enumerate((280, 420, 660, 800)):
        s.rect(x - 70, 1470, 140, 20, "#d9b98a", rx=6)
        s.path(f"M{x - 60},1470 L{x - 50},{1400 - i % 2 * 30} L{x + 50},{1400 - i % 2 * 30} L{x + 60},1470 Z",
               ["#c96a7a", "#8a4b2a", "#f0e0c0", "#e9a23b"][i])
        s.ellipse(x, 1400 - i % 2 * 30, 50, 12, "#fff3e0")
        s.circle(x, 1380 - i % 2 * 30, 12, "#c4453c")
    s.rect(0, 1820, W, 100, "#2a1a2a")
    s.line(1000, 1820, 1000, 1300, "#1e1420", 16)
    s.glow(1000, 1290, 120, "#ffe3a0", 0.8)
    s.circle(1000, 1290, 30, "#fff3c4")
    return s.text()


# ---- Wine Cellar (18+) ----------------------------------------------------

def vault(s):
    s.rect(0, 0, W, H, "#2a1612")
    for k in range(4):
        inset = k * 70
        shade = ["#4a2a1e", "#3e2218", "#331c14", "#2a1612"][k]
        s.path(f"M{inset},{H} L{inset},{700 + inset} Q540,{80 + inset * 1.6} {W - inset},{700 + inset} "
               f"L{W - inset},{H} Z", shade)


def barrel_row():
    s = Svg(41)
    vault(s)
    s.glow(540, 700, 520, "#f4a261", 0.3)
    s.rect(0, 1500, W, 420, "#24120c")
    for row, (y, r) in enumerate(((1020, 150), (1320, 170))):  # back row first
        count = 4 if row == 0 else 3
        for i in range(count):
            cx = (i + 0.5) * W / count
            s.circle(cx, y + 14, r + 6, "#140a06", 0.5)
            s.circle(cx, y, r, "#8a4a2a")
            for k in range(1, 5):
                s.add(f'<circle cx="{cx:.0f}" cy="{y}" r="{r * k / 5:.0f}" fill="none" stroke="#6b3620" '
                      f'stroke-width="5"/>')
            s.add(f'<circle cx="{cx:.0f}" cy="{y}" r="{r - 8}" fill="none" stroke="#3a2a24" stroke-width="14"/>')
            s.circle(cx, y + r * 0.55, 10, "#3a1a0e")
    for x in (140, 940):
        s.rect(x - 14, 560, 28, 90, "#f6e6c8", rx=6)
        s.glow(x, 540, 120, "#ffd27a", 0.8)
        s.ellipse(x, 540, 10, 22, "#fff3b0")
    return s.text()


def bottle_rack():
    s = Svg(42)
    s.rect(0, 0, W, H, "#3a1e16")
    s.rect(60, 140, 960, 1560, "#5a3220", rx=12)
    colours = ["#2e4a2a", "#4a1a24", "#3a3a1a", "#5a1a2a", "#1e3a30"]
    for row in range(9):
        for col in range(6):
            cx = 150 + col * 156
            cy = 240 + row * 160
            s.rect(cx - 76, cy - 76, 152, 152, "#3a2014", rx=6)
            if s.rnd.random() < 0.88:
                s.circle(cx, cy, 60, s.rnd.choice(colours))
                s.circle(cx, cy, 26, "#1a0e0a")
                s.circle(cx, cy, 18, ["#c4453c", "#e9c46a", "#8a4b2a"][s.rnd.randrange(3)])
                s.ellipse(cx - 24, cy - 24, 12, 20, "#ffffff", 0.18)
    s.rect(0, 1700, W, 220, "#24120c")
    s.rect(820, 1560, 60, 150, "#f6e6c8", rx=8)
    s.glow(850, 1530, 200, "#ffd27a", 0.6)
    s.ellipse(850, 1530, 14, 30, "#fff3b0")
    return s.text()


def tasting_table():
    s = Svg(43)
    vault(s)
    s.glow(540, 1000, 600, "#f4a261", 0.35)
    s.rect(0, 1260, W, 660, s.linear([(0, "#7a4426"), (1, "#3a1e12")]))
    s.rect(0, 1240, W, 40, "#9a5a32")
    s.rect(390, 780, 90, 460, "#2e1a22", rx=30)
    s.rect(410, 640, 50, 180, "#2e1a22", rx=16)
    s.rect(392, 960, 86, 150, "#e8d7b0", rx=8)
    s.circle(435, 1035, 30, "#a33a2e")
    for x, level in ((640, 0.55), (810, 0.35)):
        s.path(f"M{x - 70},860 Q{x - 70},1030 {x},1040 Q{x + 70},1030 {x + 70},860 Z", "#f6efe6", opacity=0.35)
        s.path(f"M{x - 62},{860 + 170 * (1 - level):.0f} Q{x - 60},1026 {x},1034 Q{x + 60},1026 "
               f"{x + 62},{860 + 170 * (1 - level):.0f} Z", "#7a1a2a")
        s.rect(x - 6, 1040, 12, 160, "#f6efe6", opacity=0.5)
        s.ellipse(x, 1205, 60, 12, "#f6efe6", opacity=0.5)
    s.poly([(120, 1240), (330, 1240), (330, 1130)], "#f2c14e")
    s.poly([(120, 1240), (330, 1130), (300, 1110), (110, 1225)], "#f7d66e")
    for k in range(18):
        gx = 210 + (k % 5) * 34 + (k // 5) * 17
        gy = 1360 + (k // 5) * 30
        s.circle(gx, gy, 20, ["#6a2a4a", "#7a3a5a"][k % 2])
    s.rect(967, 1000, 46, 240, "#f6e6c8", rx=8)
    s.glow(990, 960, 160, "#ffd27a", 0.8)
    s.ellipse(990, 965, 12, 28, "#fff3b0")
    return s.text()


PACKS = {
    "Ocean Views": {"title": "Ocean Views",
                    "pictures": {"sunset_bay": sunset_bay, "lighthouse_dusk": lighthouse_dusk,
                                 "harbour_morning": harbour_morning}},
    "spice_market": {"title": "Spice Market",
                     "pictures": {"spice_stall": spice_stall, "lantern_alley": lantern_alley,
                                  "baskets/saffron_baskets": saffron_baskets}},
    "night_bakery": {"title": "Night Bakery",
                     "pictures": {"oven_glow": oven_glow, "bread_shelves": bread_shelves,
                                  "window_moon": window_moon}},
    "wine_cellar": {"title": "Wine Cellar", "min_age": 18,
                    "pictures": {"barrel_row": barrel_row, "bottle_rack": bottle_rack,
                                 "tasting_table": tasting_table}},
}


def main():
    for slug, pack in PACKS.items():
        folder = OUT / slug
        folder.mkdir(parents=True, exist_ok=True)
        meta = {"title": pack["title"]}
        if "min_age" in pack:
            meta["min_age"] = pack["min_age"]
        (folder / "pack.json").write_text(json.dumps(meta, indent="\t", sort_keys=True) + "\n")
        for name, draw in pack["pictures"].items():
            target = folder / f"{name}.svg"
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(draw())
            print(target.relative_to(OUT.parent.parent))


if __name__ == "__main__":
    main()

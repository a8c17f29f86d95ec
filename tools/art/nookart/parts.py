"""Reusable pieces of scenery: skies, hills, rooms, shelves, food, stalls.

Every function draws into an Svg at the given place and size. Anything that
looks different from one copy to the next takes the scene's random generator,
so a scene stays the same for the same seed. Windows are made by drawing the
view outside first and then the wall with a hole in it (even-odd fill), which
keeps QtSvg away from clip paths.
"""

import math

from .svg import P, blob, smooth_path, mix, dark, light, star_points

# The game's warm palette.
WOOD = "#8a5a34"
WOOD_D = "#5a371e"
WOOD_L = "#b47c49"
CREAM = "#f6ead2"
PAPER = "#efe0c2"
GOLD = "#f2c35a"
HONEY = "#e9a23a"
TOMATO = "#d8432c"
LEAF = "#5a9a3a"
LEAF_D = "#3c7330"
SKY = "#8cc4e6"
INK = "#3a2414"

FRUIT = {
    "apple": ("#d8352a", "#ff7a5c"),
    "green_apple": ("#8dbb3c", "#c8e06a"),
    "orange": ("#ee8a1e", "#ffbb5a"),
    "lemon": ("#f2d13a", "#fff08a"),
    "tomato": ("#e0442c", "#ff8a6a"),
    "plum": ("#7a3a6a", "#b06a9a"),
    "peach": ("#f2a066", "#ffd0a0"),
    "lime": ("#7ab83a", "#b8e06a"),
    "pear": ("#c8c23a", "#eeea8a"),
    "onion": ("#c8823a", "#eebb7a"),
    "potato": ("#b8905a", "#dcc08a"),
    "egg": ("#f4e6cc", "#fffaf0"),
}


def _c(x):
    return max(0, x)


# --- skies and outdoors ----------------------------------------------------

def sky(s, x, y, w, h, top, bottom, mid=None):
    stops = [(0, top), (1, bottom)]
    if mid:
        stops = [(0, top), (0.55, mid), (1, bottom)]
    s.rect(x, y, w, h, fill=s.lin(stops))


def sun(s, cx, cy, r, colour="#fff2c0", halo="#ffd77a", halo_r=None):
    s.glow(cx, cy, halo_r or r * 5, halo, 0.55)
    s.circle(cx, cy, r * 1.25, fill=halo, opacity=0.35)
    s.circle(cx, cy, r, fill=colour)


def moon(s, cx, cy, r, sky_colour, glow_colour="#dfe8ff"):
    s.glow(cx, cy, r * 6, glow_colour, 0.35)
    s.circle(cx, cy, r, fill="#f7f1dc")
    # a thin crescent shade on one side and a few soft craters
    s.path(P().M(cx + r * 0.2, cy - r * 0.98).A(r, r, 0, 0, 1, cx + r * 0.2, cy + r * 0.98)
           .A(r * 0.8, r, 0, 0, 0, cx + r * 0.2, cy - r * 0.98).Z(), fill="#d9d2b8", opacity=0.55)
    for dx, dy, rr in ((-0.35, -0.2, 0.16), (0.1, 0.35, 0.12), (-0.1, 0.05, 0.08), (0.35, -0.35, 0.1)):
        s.circle(cx + dx * r, cy + dy * r, rr * r, fill="#e6dfc6")


def stars(s, rng, x, y, w, h, n, colour="#fff6d8"):
    for _ in range(n):
        sx, sy = x + rng.uniform(0, w), y + rng.uniform(0, h) ** 1.0
        r = rng.choice((1.2, 1.6, 2.2, 2.8))
        op = rng.uniform(0.4, 1.0)
        if r > 2.5 and rng.random() < 0.5:
            s.poly(star_points(sx, sy, r * 3.2, r * 0.9, 4, 0), fill=colour, opacity=op)
        else:
            s.circle(sx, sy, r, fill=colour, opacity=op)


def cloud(s, rng, cx, cy, w, colour="#fffaf0", opacity=0.9, shade=None):
    h = w * 0.32
    shade = shade or mix(colour, "#c9b8a8", 0.35)
    with s.group(opacity=opacity):
        s.ellipse(cx, cy + h * 0.18, w * 0.5, h * 0.32, fill=shade)
        n = rng.randint(4, 6)
        for i in range(n):
            t = (i + 0.5) / n
            bx = cx - w * 0.42 + w * 0.84 * t
            br = h * (0.45 + 0.45 * math.sin(math.pi * t)) * rng.uniform(0.85, 1.1)
            s.circle(bx, cy - br * 0.25, br, fill=colour)
        s.ellipse(cx, cy + h * 0.1, w * 0.48, h * 0.28, fill=colour)


def birds(s, rng, x, y, w, h, n, colour=INK, size=14):
    for _ in range(n):
        bx, by = x + rng.uniform(0, w), y + rng.uniform(0, h)
        k = size * rng.uniform(0.6, 1.2)
        s.path(P().M(bx - k, by - k * 0.3).Q(bx - k * 0.45, by - k * 0.65, bx, by)
               .Q(bx + k * 0.45, by - k * 0.65, bx + k, by - k * 0.3),
               fill="none", stroke=colour, stroke_width=max(2, k * 0.18), stroke_linecap="round", opacity=0.75)


def hills(s, rng, x0, x1, base_y, height, colour, bottom=None, n=6, wobble=0.5, top_colour=None):
    """A rolling ridge between x0 and x1, filled down to `bottom`."""
    bottom = bottom if bottom is not None else base_y + height * 3
    pts = []
    steps = n + 1
    for i in range(steps + 1):
        t = i / steps
        px = x0 + (x1 - x0) * t
        py = base_y - height * (0.5 + wobble * rng.uniform(-1, 1) * 0.9) * (0.6 + 0.4 * math.sin(t * 3.1 + rng.random()))
        pts.append((px, py))
    d = smooth_path(pts, closed=False)
    d += f"L{x1:.1f} {bottom:.1f}L{x0:.1f} {bottom:.1f}Z"
    fill = colour
    if top_colour:
        fill = s.lin([(0, top_colour), (1, colour)])
    s.path(d, fill=fill)
    return pts


def ridge_y(pts, x):
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        if ax <= x <= bx:
            t = (x - ax) / (bx - ax) if bx != ax else 0
            return ay + (by - ay) * t
    return pts[-1][1]


def round_tree(s, rng, x, ground, h, leaf=LEAF, trunk=WOOD_D, fruit=None, light_side=1):
    tw = h * 0.09
    s.ellipse(x, ground, h * 0.32, h * 0.05, fill="#2a1a0c", opacity=0.18)
    s.path(P().M(x - tw, ground).L(x - tw * 0.6, ground - h * 0.45).L(x + tw * 0.6, ground - h * 0.45)
           .L(x + tw, ground).Z(), fill=trunk)
    cy = ground - h * 0.62
    r = h * 0.36
    s.path(blob(x, cy, r * 1.05, r * 0.92, rng, 11, 0.1), fill=dark(leaf, 0.18))
    for _ in range(5):
        bx = x + rng.uniform(-r * 0.55, r * 0.55)
        by = cy + rng.uniform(-r * 0.5, r * 0.3)
        s.circle(bx, by, r * rng.uniform(0.38, 0.55), fill=leaf)
    s.circle(x + light_side * r * 0.3, cy - r * 0.35, r * 0.35, fill=light(leaf, 0.22), opacity=0.8)
    if fruit:
        base, hi = FRUIT[fruit]
        for _ in range(int(9 + h / 40)):
            a = rng.uniform(0, 2 * math.pi)
            d = r * math.sqrt(rng.uniform(0.05, 0.8))
            fx, fy = x + math.cos(a) * d, cy + math.sin(a) * d * 0.9
            fr = max(3, h * 0.035)
            s.circle(fx, fy, fr, fill=base)
            s.circle(fx - fr * 0.3, fy - fr * 0.3, fr * 0.35, fill=hi, opacity=0.8)


def pine_tree(s, x, ground, h, colour="#3f6e3a"):
    s.rect(x - h * 0.03, ground - h * 0.15, h * 0.06, h * 0.15, fill=WOOD_D)
    for i in range(3):
        top = ground - h * (1 - i * 0.22)
        wide = h * (0.2 + i * 0.07)
        s.poly([(x, top), (x + wide, ground - h * (0.45 - i * 0.14)), (x - wide, ground - h * (0.45 - i * 0.14))],
               fill=mix(colour, "#1e3a1e", i * 0.12))


def cypress(s, x, ground, h, colour="#4a7a3a"):
    s.path(P().M(x, ground - h).C(x + h * 0.16, ground - h * 0.7, x + h * 0.14, ground - h * 0.1, x, ground)
           .C(x - h * 0.14, ground - h * 0.1, x - h * 0.16, ground - h * 0.7, x, ground - h).Z(), fill=colour)
    s.path(P().M(x + 2, ground - h * 0.92).C(x + h * 0.1, ground - h * 0.6, x + h * 0.08, ground - h * 0.2,
                                               x + 2, ground - h * 0.05), fill="none",
           stroke=light(colour, 0.25), stroke_width=h * 0.03, opacity=0.6)


def bush(s, rng, cx, ground, w, colour=LEAF, flowers=None):
    h = w * 0.55
    s.path(blob(cx, ground - h * 0.45, w * 0.5, h * 0.55, rng, 10, 0.12), fill=dark(colour, 0.15))
    for _ in range(4):
        s.circle(cx + rng.uniform(-w * 0.3, w * 0.3), ground - h * rng.uniform(0.4, 0.7), w * 0.2, fill=colour)
    s.circle(cx - w * 0.1, ground - h * 0.75, w * 0.14, fill=light(colour, 0.2))
    s.rect(cx - w * 0.52, ground - 2, w * 1.04, 6, fill=dark(colour, 0.3), opacity=0.5)
    if flowers:
        for _ in range(int(w / 12)):
            fx = cx + rng.uniform(-w * 0.42, w * 0.42)
            fy = ground - h * rng.uniform(0.2, 0.9)
            s.circle(fx, fy, max(2.5, w * 0.025), fill=rng.choice(flowers))


def fence(s, x0, x1, ground, h, colour="#f1e4c8", spacing=34):
    s.rect(x0, ground - h * 0.75, x1 - x0, h * 0.1, fill=dark(colour, 0.12))
    s.rect(x0, ground - h * 0.35, x1 - x0, h * 0.1, fill=dark(colour, 0.12))
    x = x0
    while x < x1:
        pw = spacing * 0.55
        s.path(P().M(x, ground).L(x, ground - h * 0.85).L(x + pw / 2, ground - h).L(x + pw, ground - h * 0.85)
               .L(x + pw, ground).Z(), fill=colour, stroke=dark(colour, 0.3), stroke_width=1.5)
        x += spacing


def grass_tufts(s, rng, x0, x1, y0, y1, n, colour=LEAF_D, size=18):
    for _ in range(n):
        gx, gy = rng.uniform(x0, x1), rng.uniform(y0, y1)
        k = size * (0.5 + (gy - y0) / max(1, (y1 - y0)))
        d = P().M(gx - k * 0.4, gy).Q(gx - k * 0.3, gy - k * 0.6, gx - k * 0.5, gy - k).Q(gx - k * 0.1, gy - k * 0.5,
                                                                                          gx, gy - k * 1.2)
        d.Q(gx + k * 0.1, gy - k * 0.5, gx + k * 0.5, gy - k * 0.9).Q(gx + k * 0.3, gy - k * 0.5, gx + k * 0.4, gy).Z()
        s.path(d, fill=colour, opacity=0.8)


def flowers(s, rng, x0, x1, y0, y1, n, colours, size=7):
    for _ in range(n):
        fx, fy = rng.uniform(x0, x1), rng.uniform(y0, y1)
        k = size * (0.6 + 0.8 * (fy - y0) / max(1, (y1 - y0)))
        s.line(fx, fy, fx, fy + k * 2.5, stroke=LEAF_D, width=max(1, k * 0.3))
        c = rng.choice(colours)
        for a in range(0, 360, 72):
            r = math.radians(a)
            s.circle(fx + math.cos(r) * k * 0.7, fy + math.sin(r) * k * 0.7, k * 0.55, fill=c)
        s.circle(fx, fy, k * 0.45, fill=GOLD)


def sunflower(s, x, ground, h, rng):
    s.line(x, ground, x + rng.uniform(-8, 8), ground - h, stroke="#4f7a2c", width=max(3, h * 0.03))
    for side in (-1, 1):
        ly = ground - h * rng.uniform(0.3, 0.6)
        s.path(P().M(x, ly).Q(x + side * h * 0.12, ly - h * 0.1, x + side * h * 0.22, ly - h * 0.02)
               .Q(x + side * h * 0.1, ly + h * 0.04, x, ly).Z(), fill="#5a8a30")
    cx, cy = x, ground - h
    r = h * 0.12
    for i in range(14):
        a = 2 * math.pi * i / 14
        s.ellipse(cx + math.cos(a) * r * 1.25, cy + math.sin(a) * r * 1.25, r * 0.55, r * 0.22, fill="#f4b92a",
                  transform=f"rotate({math.degrees(a):.0f} {cx + math.cos(a) * r * 1.25:.1f} {cy + math.sin(a) * r * 1.25:.1f})")
    s.circle(cx, cy, r, fill="#6a3a18")
    s.circle(cx - r * 0.25, cy - r * 0.25, r * 0.4, fill="#8a5228", opacity=0.7)


def light_rays(s, x, y, spread, length, angle, colour="#fff2c8", n=4, opacity=0.18, rng=None):
    """Soft shafts of light fanning out from (x, y) toward `angle` degrees."""
    for i in range(n):
        a = math.radians(angle + (i - (n - 1) / 2) * spread / max(1, n - 1))
        w = length * 0.07 * (1 + (i % 2) * 0.6)
        ex, ey = x + math.cos(a) * length, y + math.sin(a) * length
        nx, ny = -math.sin(a) * w, math.cos(a) * w
        g = s.lin([(0, colour, opacity), (1, colour, 0)], x, y, ex, ey, user=True)
        s.poly([(x, y), (ex + nx, ey + ny), (ex - nx, ey - ny)], fill=g)


def sea(s, rng, x, y, w, h, top="#6fb0d2", bottom="#2f6f95", sparkle="#fff6d8"):
    s.rect(x, y, w, h, fill=s.lin([(0, top), (1, bottom)]))
    rows = int(h / 18)
    for i in range(rows):
        t = i / max(1, rows)
        yy = y + 6 + (h - 10) * (t ** 1.6)
        k = 0.4 + 2.6 * t
        xx = x + rng.uniform(-40, 0)
        while xx < x + w:
            seg = rng.uniform(30, 90) * k
            if rng.random() < 0.55:
                col = light(top, 0.5) if rng.random() < 0.7 else dark(bottom, 0.2)
                x2 = min(x + w - 2, xx + seg)
                if x2 > xx + 4:
                    s.line(_c(xx), yy, x2, yy, stroke=col, width=max(1.2, k * 1.5), opacity=0.55,
                           stroke_linecap="round")
            xx += seg * rng.uniform(1.2, 2.4)
    for _ in range(int(w / 25)):
        sx, sy = rng.uniform(x + 10, x + w - 10), y + h * rng.uniform(0.0, 0.35)
        s.line(sx - 6, sy, sx + 6, sy, stroke=sparkle, width=2, opacity=0.8, stroke_linecap="round")


def boat(s, x, water_y, size, hull="#c8432c", sail="#f6ead2", trim="#f6ead2", flip=False, mast=True):
    k = size
    with s.at(x, water_y, flip=flip):
        s.path(P().M(-k, -k * 0.28).L(k, -k * 0.34).Q(k * 0.8, k * 0.06, k * 0.55, k * 0.08).L(-k * 0.65, k * 0.08)
               .Q(-k * 0.9, 0, -k, -k * 0.28).Z(), fill=hull)
        s.path(P().M(-k * 0.95, -k * 0.22).L(k * 0.95, -k * 0.28), fill="none", stroke=trim, stroke_width=k * 0.05)
        if mast:
            s.line(0, -k * 0.3, 0, -k * 1.6, stroke=WOOD_D, width=max(2, k * 0.05))
            s.poly([(k * 0.05, -k * 1.55), (k * 0.75, -k * 0.42), (k * 0.05, -k * 0.42)], fill=sail)
            s.poly([(-k * 0.05, -k * 1.3), (-k * 0.55, -k * 0.45), (-k * 0.05, -k * 0.45)], fill=dark(sail, 0.08))
        s.ellipse(0, k * 0.1, k * 1.1, k * 0.06, fill="#1e3a50", opacity=0.25)


def gull(s, x, y, k, colour="#fbf6ec"):
    s.path(P().M(x - k, y - k * 0.2).Q(x - k * 0.5, y - k * 0.7, x, y).Q(x + k * 0.5, y - k * 0.7, x + k, y - k * 0.2)
           .Q(x + k * 0.5, y - k * 0.35, x, y + k * 0.12).Q(x - k * 0.5, y - k * 0.35, x - k, y - k * 0.2).Z(),
           fill=colour, stroke="#6a7a88", stroke_width=max(1, k * 0.06))


# --- rooms -----------------------------------------------------------------

def rect_hole(x, y, w, h):
    return f"M{x:.1f} {y:.1f}h{w:.1f}v{h:.1f}h{-w:.1f}Z"


def arch_hole(x, y, w, h):
    r = w / 2
    return str(P().M(x, y + h).L(x, y + r).A(r, r, 0, 0, 1, x + w, y + r).L(x + w, y + h).Z())


def wall_with_holes(s, x, y, w, h, fill, holes):
    d = rect_hole(x, y, w, h) + "".join(holes)
    s.path(d, fill=fill, fill_rule="evenodd")


def plank_lines(s, rng, x, y, w, h, colour, spacing=60, vertical=True, opacity=0.35):
    if vertical:
        xx = x + spacing
        while xx < x + w:
            s.line(xx, y, xx, y + h, stroke=colour, width=2.5, opacity=opacity)
            for _ in range(2):
                ky = y + rng.uniform(0, h)
                s.ellipse(xx - spacing / 2 + rng.uniform(-8, 8), ky, 3, 7, fill=colour, opacity=opacity * 0.6)
            xx += spacing
    else:
        yy = y + spacing
        while yy < y + h:
            s.line(x, yy, x + w, yy, stroke=colour, width=2.5, opacity=opacity)
            jx = x + rng.uniform(0, w)
            s.line(jx, yy - spacing, jx, yy, stroke=colour, width=2, opacity=opacity * 0.8)
            yy += spacing


def tile_grid(s, x, y, w, h, tw, th, colour, offset_rows=True, opacity=0.5, width=2):
    rows = int(h / th) + 1
    for r in range(rows):
        yy = y + r * th
        if yy > y + h:
            break
        s.line(x, yy, x + w, yy, stroke=colour, width=width, opacity=opacity)
        off = (tw / 2 if (offset_rows and r % 2) else 0)
        xx = x + off
        y2 = min(y + h, yy + th)
        while xx <= x + w:
            if xx >= x:
                s.line(xx, yy, xx, y2, stroke=colour, width=width, opacity=opacity)
            xx += tw


def bricks(s, rng, x, y, w, h, base, bw=72, bh=30, mortar=None):
    mortar = mortar or light(base, 0.35)
    s.rect(x, y, w, h, fill=mortar)
    r = 0
    yy = y
    while yy < y + h:
        xx = x - (bw / 2 if r % 2 else 0)
        while xx < x + w:
            x0, x1 = max(x, xx + 2), min(x + w, xx + bw - 2)
            y1 = min(y + h, yy + bh - 3)
            if x1 > x0 + 2 and y1 > yy + 2:
                s.rect(x0, yy + 1, x1 - x0, y1 - yy - 1, fill=mix(base, rng.choice(("#1e1008", "#fff0d8")),
                                                                    rng.uniform(0, 0.18)), rx=3)
            xx += bw
        yy += bh
        r += 1


def floor_perspective(s, x0, x1, y0, y1, vx, colour, line_colour, n=14, across=7):
    """Boards running toward a vanishing point at (vx, far above)."""
    s.rect(x0, y0, x1 - x0, y1 - y0, fill=s.lin([(0, dark(colour, 0.18)), (1, colour)]))
    for i in range(n + 1):
        bx = x0 - (x1 - x0) * 0.6 + (x1 - x0) * 2.2 * i / n
        tx = vx + (bx - vx) * 0.35
        s.line(tx, y0, bx, y1, stroke=line_colour, width=2.5, opacity=0.35)
    for j in range(1, across):
        t = (j / across) ** 1.8
        yy = y0 + (y1 - y0) * t
        s.line(x0, yy, x1, yy, stroke=line_colour, width=1.5, opacity=0.18)


def checker_floor(s, x0, x1, y0, y1, vx, c1, c2, n=10, rows=8):
    s.rect(x0, y0, x1 - x0, y1 - y0, fill=c1)
    span = (x1 - x0) * 2.4
    ys = [y0 + (y1 - y0) * (r / rows) ** 1.7 for r in range(rows + 1)]

    def xat(i, yy):
        bx = x0 - (span - (x1 - x0)) / 2 + span * i / n
        t = (yy - y0) / (y1 - y0)
        return vx + (bx - vx) * (0.35 + 0.65 * t)
    for r in range(rows):
        for i in range(n):
            if (i + r) % 2:
                continue
            ya, yb = ys[r], ys[r + 1]
            s.poly([(xat(i, ya), ya), (xat(i + 1, ya), ya), (xat(i + 1, yb), yb), (xat(i, yb), yb)], fill=c2)


def window_frame(s, x, y, w, h, colour="#f3e6cc", panes=(2, 2), bar=10, sill=True, arch=False):
    shade = dark(colour, 0.25)
    if arch:
        r = w / 2
        outer = P().M(x - bar, y + h + bar).L(x - bar, y + r).A(r + bar, r + bar, 0, 0, 1, x + w + bar, y + r) \
            .L(x + w + bar, y + h + bar).Z()
        s.path(str(outer) + arch_hole(x, y, w, h), fill=colour, fill_rule="evenodd")
    else:
        s.path(rect_hole(x - bar, y - bar, w + 2 * bar, h + 2 * bar) + rect_hole(x, y, w, h), fill=colour,
               fill_rule="evenodd")
        s.rect(x, y, w, 6, fill=shade, opacity=0.4)
    cols, rows = panes
    for i in range(1, cols):
        s.rect(x + w * i / cols - bar * 0.35, y, bar * 0.7, h, fill=colour)
    for j in range(1, rows):
        s.rect(x, y + h * j / rows - bar * 0.35, w, bar * 0.7, fill=colour)
    if sill:
        s.rect(x - bar * 2.5, y + h + bar * 0.6, w + bar * 5, bar * 1.6, fill=light(colour, 0.1), rx=3)
        s.rect(x - bar * 2.5, y + h + bar * 2.2, w + bar * 5, bar * 0.7, fill=shade, opacity=0.5)
    # glass sheen
    s.poly([(x + w * 0.1, y + h), (x + w * 0.35, y), (x + w * 0.5, y), (x + w * 0.25, y + h)], fill="#ffffff",
           opacity=0.08)


def curtain(s, x, y, w, h, colour, side=1, ruffles=4):
    """A gathered curtain hanging from (x, y); side=1 gathers to the left edge."""
    pts_top = x
    d = P().M(x, y)
    d.L(x + w, y)
    d.C(x + w * 0.7, y + h * 0.4, x + w * 0.2, y + h * 0.55, x + w * 0.35, y + h)
    d.L(x, y + h).Z()
    if side < 0:
        d = P().M(x + w, y).L(x, y).C(x + w * 0.3, y + h * 0.4, x + w * 0.8, y + h * 0.55, x + w * 0.65, y + h) \
            .L(x + w, y + h).Z()
    s.path(d, fill=colour)
    for i in range(1, ruffles):
        t = i / ruffles
        fx = x + w * t * 0.6 if side > 0 else x + w - w * t * 0.6
        s.line(fx, y + 4, fx + (w * 0.1 * side), y + h * 0.98, stroke=dark(colour, 0.3), width=3, opacity=0.5)
    s.rect(x - 6, y - 10, w + 12, 14, fill=WOOD_D, rx=7)
    _ = pts_top


def shelf(s, x, y, w, thick=22, colour=WOOD, brackets=True, shadow=True):
    if shadow:
        s.rect(x + 6, y + thick, w - 12, 18, fill=s.lin([(0, "#1e1008", 0.35), (1, "#1e1008", 0)]))
    s.rect(x, y, w, thick, fill=s.lin([(0, light(colour, 0.15)), (1, dark(colour, 0.2))]), rx=3)
    s.rect(x, y, w, 4, fill=light(colour, 0.35), rx=2)
    if brackets:
        for bx in (x + w * 0.12, x + w * 0.88):
            s.path(P().M(bx - 6, y + thick).L(bx + 6, y + thick).L(bx + 6, y + thick + 38)
                   .Q(bx + 2, y + thick + 20, bx - 6, y + thick + 14).Z(), fill=dark(colour, 0.3))


# --- things on shelves -----------------------------------------------------

def jar(s, rng, x, yb, w, h, content, lid="#c8923f", label=None, fill_level=None):
    fill_level = fill_level if fill_level is not None else rng.uniform(0.55, 0.9)
    s.ellipse(x + w / 2, yb, w * 0.52, w * 0.09, fill="#1e1008", opacity=0.25)
    glass = s.lin([(0, "#eaf4f4", 0.3), (0.5, "#ffffff", 0.08), (1, "#c8dcdc", 0.35)], 0, 0, 1, 0)
    body = P().M(x, yb - h * 0.85).Q(x, yb - h * 0.92, x + w * 0.12, yb - h * 0.92).L(x + w * 0.88, yb - h * 0.92) \
        .Q(x + w, yb - h * 0.92, x + w, yb - h * 0.85).L(x + w, yb - w * 0.1).Q(x + w, yb, x + w * 0.85, yb) \
        .L(x + w * 0.15, yb).Q(x, yb, x, yb - w * 0.1).Z()
    ch = h * 0.85 * fill_level
    s.path(P().M(x + 3, yb - ch).L(x + w - 3, yb - ch).L(x + w - 3, yb - w * 0.1).Q(x + w - 3, yb - 3, x + w * 0.85, yb - 3)
           .L(x + w * 0.15, yb - 3).Q(x + 3, yb - 3, x + 3, yb - w * 0.1).Z(),
           fill=s.lin([(0, light(content, 0.15)), (1, dark(content, 0.2))], 0, 0, 1, 0))
    if rng.random() < 0.5:
        for _ in range(int(w * h / 900)):
            s.circle(x + rng.uniform(6, w - 6), yb - rng.uniform(6, ch - 4), rng.uniform(2, 4),
                     fill=light(content, 0.3), opacity=0.6)
    s.path(body, fill=glass, stroke="#ffffff", stroke_width=2, stroke_opacity=0.5)
    s.rect(x + w * 0.12, yb - h * 0.78, w * 0.08, h * 0.6, fill="#ffffff", opacity=0.35, rx=3)
    s.rect(x + w * 0.05, yb - h, w * 0.9, h * 0.12, fill=s.lin([(0, light(lid, 0.2)), (1, dark(lid, 0.25))]), rx=4)
    if label:
        s.rect(x + w * 0.18, yb - h * 0.55, w * 0.64, h * 0.26, fill=label, rx=4)
        s.rect(x + w * 0.28, yb - h * 0.45, w * 0.44, 3, fill=dark(label, 0.5), opacity=0.5)


def cloth_jar(s, rng, x, yb, w, h, content, cloth="#d8432c"):
    jar(s, rng, x, yb, w, h, content, lid=cloth, label=CREAM)
    s.path(P().M(x - w * 0.05, yb - h * 0.9).Q(x + w / 2, yb - h * 1.12, x + w * 1.05, yb - h * 0.9)
           .L(x + w * 0.95, yb - h * 0.78).Q(x + w / 2, yb - h * 0.86, x + w * 0.05, yb - h * 0.78).Z(), fill=cloth)
    s.line(x + w * 0.05, yb - h * 0.86, x + w * 0.95, yb - h * 0.86, stroke=CREAM, width=3)
    for i in range(4):
        s.circle(x + w * (0.2 + 0.2 * i), yb - h * 0.95, 2.5, fill=CREAM, opacity=0.8)


def can(s, x, yb, w, h, label, band=None):
    s.ellipse(x + w / 2, yb, w * 0.55, w * 0.1, fill="#1e1008", opacity=0.25)
    metal = s.lin([(0, "#8c949b"), (0.35, "#e9eef0"), (0.7, "#b7bfc4"), (1, "#7c848a")], 0, 0, 1, 0)
    s.rect(x, yb - h, w, h, fill=metal, rx=w * 0.08)
    s.rect(x, yb - h * 0.82, w, h * 0.64, fill=s.lin([(0, dark(label, 0.2)), (0.4, light(label, 0.15)),
                                                        (1, dark(label, 0.3))], 0, 0, 1, 0))
    if band:
        s.circle(x + w / 2, yb - h * 0.5, min(w, h) * 0.2, fill=band)
    s.ellipse(x + w / 2, yb - h, w / 2, w * 0.1, fill="#dfe5e8")


def bottle(s, x, yb, w, h, colour, cap="#c8923f", label=CREAM):
    s.ellipse(x + w / 2, yb, w * 0.55, w * 0.1, fill="#1e1008", opacity=0.25)
    neck = w * 0.32
    cx = x + w / 2
    d = P().M(x, yb).L(x, yb - h * 0.55).Q(x, yb - h * 0.7, cx - neck / 2, yb - h * 0.78).L(cx - neck / 2, yb - h * 0.95) \
        .L(cx + neck / 2, yb - h * 0.95).L(cx + neck / 2, yb - h * 0.78).Q(x + w, yb - h * 0.7, x + w, yb - h * 0.55) \
        .L(x + w, yb).Z()
    s.path(d, fill=s.lin([(0, dark(colour, 0.25)), (0.45, light(colour, 0.2)), (1, dark(colour, 0.35))], 0, 0, 1, 0))
    s.rect(cx - neck * 0.6, yb - h, neck * 1.2, h * 0.07, fill=cap, rx=2)
    if label:
        s.rect(x + 2, yb - h * 0.45, w - 4, h * 0.25, fill=label)
        s.rect(x + w * 0.25, yb - h * 0.36, w * 0.5, 3, fill=colour, opacity=0.7)
    s.rect(x + w * 0.15, yb - h * 0.68, w * 0.1, h * 0.5, fill="#ffffff", opacity=0.3, rx=2)


def box(s, x, yb, w, h, colour, accent=CREAM, art=None):
    s.rect(x + 4, yb - 6, w, 8, fill="#1e1008", opacity=0.2)
    s.rect(x, yb - h, w, h, fill=s.lin([(0, light(colour, 0.1)), (1, dark(colour, 0.15))], 0, 0, 1, 0), rx=3)
    s.rect(x, yb - h, w, h * 0.12, fill=dark(colour, 0.2), rx=3)
    s.rect(x + w * 0.12, yb - h * 0.7, w * 0.76, h * 0.38, fill=accent, rx=5)
    if art:
        s.circle(x + w / 2, yb - h * 0.51, min(w, h) * 0.13, fill=art)
    s.rect(x + w * 0.2, yb - h * 0.22, w * 0.6, 4, fill=accent, opacity=0.6)


def sack(s, x, yb, w, h, colour="#d8c498", content=None, rng=None):
    s.ellipse(x + w / 2, yb, w * 0.6, w * 0.1, fill="#1e1008", opacity=0.25)
    d = P().M(x + w * 0.08, yb).C(x - w * 0.06, yb - h * 0.4, x + w * 0.02, yb - h * 0.8, x + w * 0.1, yb - h) \
        .L(x + w * 0.9, yb - h).C(x + w * 0.98, yb - h * 0.8, x + w * 1.06, yb - h * 0.4, x + w * 0.92, yb).Z()
    s.path(d, fill=s.lin([(0, light(colour, 0.1)), (1, dark(colour, 0.2))], 0, 0, 1, 0))
    s.path(P().M(x + w * 0.1, yb - h).Q(x + w / 2, yb - h * 0.9, x + w * 0.9, yb - h), fill="none",
           stroke=dark(colour, 0.3), stroke_width=3)
    if content and rng:
        s.ellipse(x + w / 2, yb - h * 0.98, w * 0.4, h * 0.08, fill=content)
        for _ in range(12):
            s.circle(x + w / 2 + rng.uniform(-w * 0.34, w * 0.34), yb - h * 0.99 + rng.uniform(-h * 0.05, h * 0.03),
                     max(2, w * 0.04), fill=light(content, 0.2))
    s.rect(x + w * 0.25, yb - h * 0.55, w * 0.5, h * 0.22, fill=light(colour, 0.35), rx=4, opacity=0.8)


def fruit(s, cx, cy, r, kind, leaf=False):
    base, hi = FRUIT[kind]
    s.circle(cx, cy, r, fill=s.rad([(0, hi), (0.7, base), (1, dark(base, 0.25))], cx=0.38, cy=0.35, r=0.7))
    if leaf and kind in ("apple", "green_apple", "orange", "lemon", "peach"):
        s.path(P().M(cx, cy - r * 0.9).Q(cx + r * 0.5, cy - r * 1.5, cx + r * 0.9, cy - r * 1.1)
               .Q(cx + r * 0.4, cy - r * 0.8, cx, cy - r * 0.9).Z(), fill=LEAF)
    if kind == "tomato":
        s.poly(star_points(cx, cy - r * 0.85, r * 0.45, r * 0.15, 5), fill=LEAF_D)


def fruit_pile(s, rng, x, y, w, h, kind, r):
    """A heap of fruit whose bottom is the rectangle's bottom edge."""
    rows = max(1, int(h / (r * 1.6)))
    for j in range(rows):
        t = j / max(1, rows)
        yy = y + h - r - j * r * 1.5
        x0 = x + r + w * 0.12 * t
        x1 = x + w - r - w * 0.12 * t
        n = max(1, int((x1 - x0) / (r * 1.8)) + 1)
        for i in range(n):
            fx = x0 + (x1 - x0) * (i / max(1, n - 1)) + rng.uniform(-r * 0.2, r * 0.2)
            fruit(s, fx, yy + rng.uniform(-r * 0.15, r * 0.15), r * rng.uniform(0.9, 1.08), kind,
                  leaf=(j == rows - 1 and rng.random() < 0.4))


def crate(s, rng, x, yb, w, h, kind=None, r=None, colour="#c08a52", heap=2):
    """A slatted wooden crate, optionally heaped with `heap` rows of fruit."""
    if kind:
        r = r or 20
        ph = r * (0.6 + 1.6 * heap)
        fruit_pile(s, rng, x + 4, yb - h * 0.55 - ph, w - 8, ph, kind, r)
    s.rect(x, yb - h, w, h, fill=colour, rx=3)
    for j in range(3):
        yy = yb - h + h * j / 3
        s.rect(x, yy + 2, w, h / 3 - 6, fill=light(colour, 0.12), rx=2)
        s.line(x + 6, yy + h / 6, x + w - 6, yy + h / 6 + rng.uniform(-2, 2), stroke=dark(colour, 0.2), width=1.5,
               opacity=0.6)
    s.rect(x, yb - h, 10, h, fill=dark(colour, 0.2))
    s.rect(x + w - 10, yb - h, 10, h, fill=dark(colour, 0.2))
    s.rect(x, yb - 4, w, 6, fill="#1e1008", opacity=0.2)


def basket(s, rng, cx, yb, w, h, colour="#c8924a", handle=True, kind=None, r=None, cloth=None):
    if handle:
        s.path(P().M(cx - w * 0.4, yb - h).C(cx - w * 0.4, yb - h * 2.4, cx + w * 0.4, yb - h * 2.4,
                                            cx + w * 0.4, yb - h), fill="none", stroke=dark(colour, 0.2),
               stroke_width=max(4, w * 0.05))
    if kind:
        fruit_pile(s, rng, cx - w * 0.45, yb - h - (r or 16) * 2.2, w * 0.9, (r or 16) * 3, kind, r or 16)
    if cloth:
        s.path(P().M(cx - w * 0.48, yb - h).Q(cx - w * 0.2, yb - h * 1.5, cx, yb - h * 1.1)
               .Q(cx + w * 0.2, yb - h * 1.5, cx + w * 0.48, yb - h).Z(), fill=cloth)
    d = P().M(cx - w / 2, yb - h).L(cx + w / 2, yb - h).L(cx + w * 0.4, yb).L(cx - w * 0.4, yb).Z()
    s.path(d, fill=s.lin([(0, light(colour, 0.1)), (1, dark(colour, 0.25))]))
    rows = max(2, int(h / 12))
    for j in range(1, rows):
        yy = yb - h + h * j / rows
        s.line(cx - w / 2 + w * 0.1 * j / rows, yy, cx + w / 2 - w * 0.1 * j / rows, yy, stroke=dark(colour, 0.35),
               width=2, opacity=0.6)
    for i in range(1, 8):
        t = i / 8
        s.line(cx - w / 2 + w * t, yb - h, cx - w * 0.4 + w * 0.8 * t, yb, stroke=dark(colour, 0.3), width=2,
               opacity=0.45)
    s.rect(cx - w / 2 - 3, yb - h - 4, w + 6, 9, fill=dark(colour, 0.1), rx=4)


# --- bakery ----------------------------------------------------------------

def loaf(s, cx, yb, w, h, colour="#c47d35", slashes=3):
    s.ellipse(cx, yb, w * 0.52, h * 0.12, fill="#1e1008", opacity=0.25)
    d = P().M(cx - w / 2, yb).C(cx - w / 2, yb - h * 1.2, cx + w / 2, yb - h * 1.2, cx + w / 2, yb).Z()
    s.path(d, fill=s.lin([(0, light(colour, 0.25)), (1, dark(colour, 0.25))]))
    for i in range(slashes):
        t = (i + 0.5) / slashes
        sx = cx - w * 0.35 + w * 0.7 * t
        s.path(P().M(sx - w * 0.08, yb - h * 0.55).Q(sx, yb - h * 0.85, sx + w * 0.1, yb - h * 0.75), fill="none",
               stroke=light(colour, 0.5), stroke_width=max(2, w * 0.035), stroke_linecap="round")
    s.path(P().M(cx - w * 0.3, yb - h * 0.7).Q(cx - w * 0.1, yb - h * 0.9, cx + w * 0.1, yb - h * 0.88), fill="none",
           stroke="#ffffff", stroke_width=max(2, w * 0.03), opacity=0.35, stroke_linecap="round")


def baguette(s, x, y, length, thick, angle=0, colour="#d09048"):
    with s.group(transform=f"translate({x:.1f} {y:.1f}) rotate({angle:.1f})"):
        s.rect(-length / 2, -thick / 2, length, thick, rx=thick / 2,
               fill=s.lin([(0, light(colour, 0.25)), (1, dark(colour, 0.25))]))
        for i in range(5):
            sx = -length * 0.38 + length * 0.19 * i
            s.line(sx, thick * 0.15, sx + length * 0.1, -thick * 0.25, stroke=light(colour, 0.5),
                   width=max(2, thick * 0.12), stroke_linecap="round")


def round_bread(s, cx, yb, r, colour="#b86e2e", seeds=False, rng=None):
    s.ellipse(cx, yb, r * 1.05, r * 0.2, fill="#1e1008", opacity=0.25)
    s.path(P().M(cx - r, yb).C(cx - r, yb - r * 1.3, cx + r, yb - r * 1.3, cx + r, yb).Z(),
           fill=s.rad([(0, light(colour, 0.3)), (1, dark(colour, 0.2))], cx=0.4, cy=0.3, r=0.8))
    s.path(P().M(cx - r * 0.5, yb - r * 0.75).L(cx + r * 0.5, yb - r * 0.75).M(cx, yb - r * 0.98).L(cx, yb - r * 0.45),
           fill="none", stroke=light(colour, 0.45), stroke_width=max(2, r * 0.07), stroke_linecap="round")
    if seeds and rng:
        for _ in range(int(r / 3)):
            a = rng.uniform(math.pi * 1.1, math.pi * 1.9)
            d = r * rng.uniform(0.2, 0.85)
            s.ellipse(cx + math.cos(a) * d, yb - r * 0.2 + math.sin(a) * d * 0.8, 2, 1.2, fill=CREAM)


def croissant(s, cx, cy, w, colour="#d8953e"):
    h = w * 0.45
    s.path(P().M(cx - w / 2, cy + h * 0.3).Q(cx - w * 0.3, cy - h, cx, cy - h * 0.8).Q(cx + w * 0.3, cy - h,
                                                                                        cx + w / 2, cy + h * 0.3)
           .Q(cx + w * 0.2, cy, cx, cy + h * 0.2).Q(cx - w * 0.2, cy, cx - w / 2, cy + h * 0.3).Z(),
           fill=s.lin([(0, light(colour, 0.25)), (1, dark(colour, 0.2))]))
    for t in (-0.25, 0, 0.25):
        s.line(cx + w * t, cy - h * 0.78 + abs(t) * h * 0.6, cx + w * t * 0.9, cy + h * 0.05, stroke=dark(colour, 0.3),
               width=max(1.5, w * 0.025), opacity=0.7)


def pretzel(s, cx, cy, r, colour="#a4602a"):
    sw = r * 0.28
    d = P().M(cx - r * 0.6, cy + r * 0.8).C(cx - r * 1.6, cy - r * 0.2, cx - r * 0.6, cy - r * 1.2, cx, cy - r * 0.3) \
        .C(cx + r * 0.6, cy - r * 1.2, cx + r * 1.6, cy - r * 0.2, cx + r * 0.6, cy + r * 0.8) \
        .M(cx - r * 0.6, cy + r * 0.8).L(cx + r * 0.4, cy - r * 0.1).M(cx + r * 0.6, cy + r * 0.8).L(cx - r * 0.4, cy - r * 0.1)
    s.path(d, fill="none", stroke=colour, stroke_width=sw, stroke_linecap="round")
    s.path(d, fill="none", stroke=light(colour, 0.35), stroke_width=sw * 0.3, stroke_linecap="round", opacity=0.6)


def cake(s, cx, yb, w, h, sponge="#f2d49a", frosting="#f8e8f0", berry=TOMATO):
    s.ellipse(cx, yb, w * 0.6, w * 0.08, fill="#1e1008", opacity=0.2)
    s.rect(cx - w / 2, yb - h, w, h, fill=sponge)
    s.rect(cx - w / 2, yb - h * 0.55, w, h * 0.1, fill=frosting)
    s.ellipse(cx, yb - h, w / 2, w * 0.1, fill=frosting)
    s.path(P().M(cx - w / 2, yb - h).Q(cx - w * 0.4, yb - h * 0.75, cx - w * 0.3, yb - h)
           .Q(cx - w * 0.2, yb - h * 0.7, cx - w * 0.05, yb - h).Q(cx + w * 0.1, yb - h * 0.8, cx + w * 0.2, yb - h)
           .Q(cx + w * 0.35, yb - h * 0.72, cx + w / 2, yb - h).Z(), fill=frosting)
    for i in range(5):
        s.circle(cx - w * 0.32 + w * 0.16 * i, yb - h - w * 0.04, w * 0.045, fill=berry)


def cake_stand(s, cx, yb, w, colour="#f3f0ea"):
    s.rect(cx - w * 0.06, yb - w * 0.22, w * 0.12, w * 0.22, fill=dark(colour, 0.1))
    s.ellipse(cx, yb, w * 0.22, w * 0.04, fill=dark(colour, 0.15))
    s.ellipse(cx, yb - w * 0.22, w * 0.5, w * 0.06, fill=colour)


# --- kitchen ---------------------------------------------------------------

def pendant_lamp(s, cx, top, drop, w, shade="#2f5a4a", bulb="#fff2c0", light_len=900, light_op=0.16):
    s.line(cx, top, cx, top + drop, stroke=INK, width=3)
    y = top + drop
    g = s.lin([(0, bulb, light_op), (1, bulb, 0)], cx, y, cx, y + light_len, user=True)
    s.poly([(cx - w * 0.45, y + w * 0.45), (cx + w * 0.45, y + w * 0.45), (cx + light_len * 0.45, y + light_len),
            (cx - light_len * 0.45, y + light_len)], fill=g)
    s.glow(cx, y + w * 0.5, w * 1.8, bulb, 0.45)
    s.path(P().M(cx - w * 0.12, y).L(cx + w * 0.12, y).L(cx + w / 2, y + w * 0.45).L(cx - w / 2, y + w * 0.45).Z(),
           fill=s.lin([(0, light(shade, 0.15)), (1, dark(shade, 0.2))], 0, 0, 1, 0))
    s.ellipse(cx, y + w * 0.45, w / 2, w * 0.07, fill=dark(shade, 0.3))
    s.ellipse(cx, y + w * 0.47, w * 0.16, w * 0.1, fill=bulb)


def string_lights(s, x0, y0, x1, y1, sag, n, colours, glow=True, wire=INK):
    pts = []
    for i in range(n + 1):
        t = i / n
        pts.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + sag * 4 * t * (1 - t)))
    s.polyline(pts, stroke=wire, width=2, opacity=0.8)
    for i, (px, py) in enumerate(pts[1:-1]):
        c = colours[i % len(colours)]
        if glow:
            s.glow(px, py + 12, 34, c, 0.5)
        s.ellipse(px, py + 10, 5, 8, fill=c)


def bunting(s, x0, y0, x1, y1, sag, n, colours, size=36):
    pts = []
    for i in range(n + 1):
        t = i / n
        pts.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + sag * 4 * t * (1 - t)))
    s.polyline(pts, stroke=CREAM, width=2.5)
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[i + 1]
        mx, my = (ax + bx) / 2, (ay + by) / 2
        s.poly([(ax + (bx - ax) * 0.1, ay + (by - ay) * 0.1), (bx - (bx - ax) * 0.1, by - (by - ay) * 0.1),
                (mx, my + size)], fill=colours[i % len(colours)])


def hanging_pan(s, cx, top, r, colour="#6a6e72", copper=False):
    c = "#c0703a" if copper else colour
    s.circle(cx, top + 4, 5, fill="none", stroke=INK, stroke_width=3)
    s.rect(cx - r * 0.12, top + 8, r * 0.24, r * 1.2, fill=dark(c, 0.3), rx=r * 0.1)
    s.circle(cx, top + r * 1.2 + r, r, fill=s.rad([(0, light(c, 0.35)), (0.8, c), (1, dark(c, 0.3))], cx=0.4,
                                                         cy=0.35, r=0.7))
    s.circle(cx, top + r * 1.2 + r, r * 0.78, fill="none", stroke=dark(c, 0.25), stroke_width=3, opacity=0.6)


def hanging_herbs(s, rng, cx, top, length, colour="#6a8a3a"):
    s.line(cx, top, cx, top + length * 0.3, stroke="#b0322a", width=3)
    for _ in range(9):
        a = math.radians(rng.uniform(70, 110))
        l = length * rng.uniform(0.6, 1.0)
        ex, ey = cx + math.cos(a) * l * 0.4, top + length * 0.25 + math.sin(a) * l * 0.75
        s.line(cx, top + length * 0.28, ex, ey, stroke=dark(colour, 0.2), width=2)
        for k in range(4):
            t = 0.35 + 0.18 * k
            lx = cx + (ex - cx) * t
            ly = top + length * 0.28 + (ey - top - length * 0.28) * t
            s.ellipse(lx + rng.uniform(-6, 6), ly, 4, 8, fill=mix(colour, rng.choice(("#9ab84a", "#4a6a2a")), 0.3))
    s.rect(cx - 8, top + length * 0.24, 16, 8, fill="#b0322a", rx=3)


def garlic_string(s, rng, cx, top, n, colour="#f3ecdc"):
    s.line(cx, top, cx, top + n * 34 + 20, stroke="#b89a6a", width=4)
    for i in range(n):
        y = top + 30 + i * 34
        for side in (-1, 1):
            gx = cx + side * 14 + rng.uniform(-3, 3)
            s.path(P().M(gx, y - 22).Q(gx + 16, y - 4, gx + 10, y + 10).Q(gx, y + 16, gx - 10, y + 10)
                   .Q(gx - 16, y - 4, gx, y - 22).Z(), fill=colour, stroke="#c8b898", stroke_width=1.5)
            s.line(gx, y - 14, gx, y + 8, stroke="#d8ccb0", width=1.5)


def pot_plant(s, rng, cx, yb, w, pot="#c0603a", leaf=LEAF, kind="round"):
    h = w * 0.8
    if kind == "round":
        s.path(blob(cx, yb - h - w * 0.3, w * 0.55, w * 0.45, rng, 9, 0.15), fill=dark(leaf, 0.1))
        for _ in range(6):
            s.circle(cx + rng.uniform(-w * 0.4, w * 0.4), yb - h - w * rng.uniform(0.15, 0.5), w * 0.18, fill=leaf)
    elif kind == "spiky":
        for i in range(9):
            a = math.radians(-160 + 140 * i / 8 + rng.uniform(-5, 5))
            l = w * rng.uniform(0.9, 1.4)
            ex, ey = cx + math.cos(a) * l * 0.7, yb - h + math.sin(a) * l
            s.path(P().M(cx - w * 0.06, yb - h).Q((cx + ex) / 2 - 6, (yb - h + ey) / 2, ex, ey)
                   .Q((cx + ex) / 2 + 6, (yb - h + ey) / 2, cx + w * 0.06, yb - h).Z(),
                   fill=mix(leaf, "#2a4a1a", rng.uniform(0, 0.3)))
    elif kind == "trailing":
        for side in (-1, 1):
            for k in range(2):
                sx = cx + side * w * (0.25 + 0.15 * k)
                vine = [(sx, yb - h), (sx + side * w * 0.2, yb - h * 0.4), (sx + side * w * 0.15, yb + h * 0.3 * (k + 1))]
                s.path(smooth_path(vine, closed=False), fill="none", stroke=dark(leaf, 0.2), stroke_width=2)
                for t in range(4):
                    px, py = vine[1][0], yb - h + (h * 0.3 * (k + 1) + h) * t / 4
                    s.ellipse(px + rng.uniform(-6, 6), py, w * 0.07, w * 0.05, fill=leaf)
        s.path(blob(cx, yb - h - w * 0.12, w * 0.5, w * 0.22, rng, 8, 0.2), fill=leaf)
    elif kind == "herb":
        for i in range(14):
            sx = cx + rng.uniform(-w * 0.35, w * 0.35)
            l = w * rng.uniform(0.5, 0.9)
            s.line(sx, yb - h, sx + rng.uniform(-10, 10), yb - h - l, stroke=dark(leaf, 0.2), width=2)
            s.ellipse(sx + rng.uniform(-8, 8), yb - h - l * rng.uniform(0.5, 1), w * 0.08, w * 0.05,
                      fill=mix(leaf, "#8ab84a", rng.uniform(0, 0.5)))
    s.path(P().M(cx - w / 2, yb - h).L(cx + w / 2, yb - h).L(cx + w * 0.38, yb).L(cx - w * 0.38, yb).Z(),
           fill=s.lin([(0, light(pot, 0.1)), (1, dark(pot, 0.25))], 0, 0, 1, 0))
    s.rect(cx - w * 0.55, yb - h - 4, w * 1.1, h * 0.2, fill=light(pot, 0.1), rx=3)


def teapot(s, cx, yb, w, colour="#3f7a8a", pattern=CREAM):
    h = w * 0.7
    s.ellipse(cx, yb, w * 0.6, w * 0.08, fill="#1e1008", opacity=0.25)
    s.path(P().M(cx + w * 0.35, yb - h * 0.45).Q(cx + w * 0.6, yb - h * 0.5, cx + w * 0.72, yb - h * 0.9)
           .L(cx + w * 0.64, yb - h * 0.92).Q(cx + w * 0.55, yb - h * 0.65, cx + w * 0.32, yb - h * 0.6).Z(), fill=colour)
    s.path(P().M(cx - w * 0.38, yb - h * 0.75).C(cx - w * 0.75, yb - h * 0.8, cx - w * 0.7, yb - h * 0.2,
                                                  cx - w * 0.35, yb - h * 0.3), fill="none", stroke=colour,
           stroke_width=w * 0.07)
    s.ellipse(cx, yb - h * 0.45, w * 0.42, h * 0.46, fill=s.rad([(0, light(colour, 0.35)), (0.8, colour),
                                                                 (1, dark(colour, 0.3))], cx=0.38, cy=0.3, r=0.7))
    s.ellipse(cx, yb - h * 0.9, w * 0.22, h * 0.07, fill=dark(colour, 0.15))
    s.circle(cx, yb - h * 1.0, w * 0.06, fill=dark(colour, 0.1))
    for i in range(5):
        s.circle(cx - w * 0.24 + w * 0.12 * i, yb - h * 0.45, w * 0.035, fill=pattern, opacity=0.9)
    s.path(P().M(cx - w * 0.3, yb - h * 0.25).Q(cx, yb - h * 0.1, cx + w * 0.3, yb - h * 0.25), fill="none",
           stroke=pattern, stroke_width=3, opacity=0.7)


def cup(s, cx, yb, w, colour=CREAM, drink="#8a5a2a", saucer=True):
    h = w * 0.7
    if saucer:
        s.ellipse(cx, yb, w * 0.75, w * 0.12, fill=dark(colour, 0.1))
    s.path(P().M(cx + w * 0.45, yb - h * 0.7).C(cx + w * 0.85, yb - h * 0.7, cx + w * 0.8, yb - h * 0.2,
                                                 cx + w * 0.4, yb - h * 0.3), fill="none", stroke=colour,
           stroke_width=max(3, w * 0.1))
    s.path(P().M(cx - w / 2, yb - h).L(cx + w / 2, yb - h).Q(cx + w * 0.48, yb - h * 0.1, cx, yb - h * 0.05)
           .Q(cx - w * 0.48, yb - h * 0.1, cx - w / 2, yb - h).Z(),
           fill=s.lin([(0, light(colour, 0.1)), (1, dark(colour, 0.15))], 0, 0, 1, 0))
    s.ellipse(cx, yb - h, w / 2, w * 0.1, fill=drink)


def steam(s, cx, top, h, colour="#ffffff", opacity=0.45, n=2):
    for i in range(n):
        x = cx + (i - (n - 1) / 2) * h * 0.25
        s.path(P().M(x, top).C(x - h * 0.15, top - h * 0.3, x + h * 0.15, top - h * 0.5, x, top - h * 0.8)
               .C(x - h * 0.1, top - h * 0.9, x + h * 0.05, top - h, x, top - h * 1.05), fill="none", stroke=colour,
               stroke_width=max(3, h * 0.06), stroke_linecap="round", opacity=opacity)


def kettle(s, cx, yb, w, colour="#c8432c"):
    h = w * 0.8
    s.path(P().M(cx - w * 0.3, yb - h * 0.75).Q(cx, yb - h * 1.25, cx + w * 0.3, yb - h * 0.75), fill="none",
           stroke=INK, stroke_width=w * 0.06)
    s.path(P().M(cx + w * 0.3, yb - h * 0.35).L(cx + w * 0.7, yb - h * 0.75).L(cx + w * 0.62, yb - h * 0.8)
           .L(cx + w * 0.28, yb - h * 0.55).Z(), fill=colour)
    s.path(P().M(cx - w * 0.45, yb).Q(cx - w * 0.5, yb - h * 0.7, cx - w * 0.2, yb - h * 0.8)
           .L(cx + w * 0.2, yb - h * 0.8).Q(cx + w * 0.5, yb - h * 0.7, cx + w * 0.45, yb).Z(),
           fill=s.lin([(0, light(colour, 0.25)), (1, dark(colour, 0.3))], 0, 0, 1, 0))
    s.ellipse(cx, yb - h * 0.8, w * 0.2, h * 0.05, fill=dark(colour, 0.2))
    s.circle(cx, yb - h * 0.88, w * 0.05, fill=INK)
    s.rect(cx - w * 0.42, yb - h * 0.22, w * 0.84, h * 0.06, fill=CREAM, opacity=0.6)


def stove(s, x, yb, w, h, colour="#2f4a44", glow=None):
    """An old range: hob on top, oven door with a window below."""
    s.rect(x - 6, yb - 8, w + 12, 10, fill="#1e1008", opacity=0.3)
    s.rect(x, yb - h, w, h, fill=s.lin([(0, light(colour, 0.12)), (1, dark(colour, 0.25))], 0, 0, 1, 0), rx=10)
    s.rect(x - 10, yb - h - 14, w + 20, 22, fill=dark(colour, 0.3), rx=6)
    for i in range(4):
        s.circle(x + w * (0.15 + 0.23 * i), yb - h + 34, 10, fill="#d8d0c0", stroke=INK, stroke_width=2)
    dw, dh = w * 0.78, h * 0.52
    dx, dy = x + (w - dw) / 2, yb - h + h * 0.3
    s.rect(dx, dy, dw, dh, fill=dark(colour, 0.2), rx=8)
    s.rect(dx, dy - 16, dw, 10, fill="#d8d0c0", rx=5)
    win = glow or "#3a2a1e"
    s.rect(dx + dw * 0.15, dy + dh * 0.2, dw * 0.7, dh * 0.55,
           fill=s.rad([(0, light(win, 0.35)), (1, dark(win, 0.35))]), rx=6)
    if glow:
        s.glow(dx + dw / 2, dy + dh * 0.5, dw, glow, 0.35)
    s.rect(x + 10, yb - h * 0.12, w - 20, h * 0.06, fill=dark(colour, 0.35), rx=4)


def cutting_board(s, x, yb, w, h, colour=WOOD_L):
    s.rect(x, yb - h, w, h, fill=colour, rx=h * 0.4)
    s.circle(x + w * 0.9, yb - h / 2, h * 0.18, fill=dark(colour, 0.35))
    s.line(x + w * 0.1, yb - h * 0.6, x + w * 0.7, yb - h * 0.62, stroke=dark(colour, 0.15), width=2, opacity=0.6)


def rolling_pin(s, cx, cy, length, angle=0, colour=WOOD_L):
    with s.group(transform=f"translate({cx:.1f} {cy:.1f}) rotate({angle:.1f})"):
        s.rect(-length / 2, -5, length, 10, fill=dark(colour, 0.2), rx=5)
        s.rect(-length * 0.35, -14, length * 0.7, 28, fill=s.lin([(0, light(colour, 0.2)), (1, dark(colour, 0.15))]),
               rx=12)


def plate(s, cx, cy, r, colour="#f6f0e4", rim="#3f7a9a"):
    s.ellipse(cx, cy, r, r * 0.35, fill=colour)
    s.ellipse(cx, cy, r * 0.95, r * 0.32, fill="none", stroke=rim, stroke_width=3)
    s.ellipse(cx, cy + r * 0.03, r * 0.6, r * 0.2, fill=dark(colour, 0.06))


def standing_plate(s, cx, cy, r, colour="#f6f0e4", rim="#3f7a9a"):
    s.circle(cx, cy, r, fill=colour)
    s.circle(cx, cy, r * 0.9, fill="none", stroke=rim, stroke_width=max(2, r * 0.08))
    s.circle(cx, cy, r * 0.55, fill=dark(colour, 0.05))
    s.circle(cx, cy, r * 0.3, fill="none", stroke=rim, stroke_width=max(1.5, r * 0.04), opacity=0.6)


def table(s, x, y, w, h, top_colour=WOOD, legs=True, cloth=None, cloth_check=None, depth=40):
    """A table seen slightly from above; y is the front edge of the top."""
    if legs:
        for lx in (x + w * 0.06, x + w * 0.9):
            s.rect(lx, y, w * 0.04, h, fill=dark(top_colour, 0.35))
    s.poly([(x + 30, y - depth), (x + w - 30, y - depth), (x + w, y), (x, y)], fill=light(top_colour, 0.1))
    if cloth:
        s.poly([(x + 20, y - depth + 4), (x + w - 20, y - depth + 4), (x + w + 14, y + 6), (x - 14, y + 6)], fill=cloth)
        s.path(P().M(x - 14, y + 6).L(x + w + 14, y + 6).L(x + w + 10, y + 80).Q(x + w * 0.75, y + 92, x + w / 2, y + 80)
               .Q(x + w * 0.25, y + 92, x - 10, y + 80).Z(), fill=dark(cloth, 0.08))
        if cloth_check:
            for i in range(1, 12):
                t = i / 12
                s.line(x - 14 + (w + 28) * t, y + 6, x - 12 + (w + 24) * t, y + 86, stroke=cloth_check, width=8,
                       opacity=0.35)
            for yy in (y + 26, y + 56):
                s.line(x - 12, yy, x + w + 12, yy, stroke=cloth_check, width=8, opacity=0.35)
    else:
        s.rect(x, y, w, 24, fill=dark(top_colour, 0.2))


def rug(s, cx, cy, rx, ry, colour=TOMATO, stripe=GOLD):
    s.ellipse(cx, cy, rx, ry, fill=colour)
    s.ellipse(cx, cy, rx * 0.82, ry * 0.78, fill="none", stroke=stripe, stroke_width=6)
    s.ellipse(cx, cy, rx * 0.55, ry * 0.5, fill="none", stroke=CREAM, stroke_width=4, opacity=0.8)
    s.ellipse(cx, cy, rx * 0.28, ry * 0.25, fill=stripe, opacity=0.8)


def cat(s, cx, yb, size, colour="#e3a05a", stripes=None, sleeping=False, flip=False):
    k = size
    with s.at(cx, yb, flip=flip):
        if sleeping:
            s.ellipse(0, -k * 0.3, k * 0.75, k * 0.32, fill=colour)
            s.circle(k * 0.55, -k * 0.38, k * 0.26, fill=colour)
            s.poly([(k * 0.38, -k * 0.55), (k * 0.45, -k * 0.78), (k * 0.58, -k * 0.6)], fill=colour)
            s.poly([(k * 0.62, -k * 0.6), (k * 0.75, -k * 0.8), (k * 0.78, -k * 0.52)], fill=colour)
            s.path(P().M(-k * 0.7, -k * 0.25).Q(-k * 0.95, -k * 0.05, -k * 0.4, -k * 0.02), fill="none", stroke=colour,
                   stroke_width=k * 0.14, stroke_linecap="round")
            for dx in (0.46, 0.64):
                s.path(P().M(k * (dx - 0.06), -k * 0.4).Q(k * dx, -k * 0.35, k * (dx + 0.06), -k * 0.4), fill="none",
                       stroke=INK, stroke_width=max(1.5, k * 0.025))
            if stripes:
                for i in range(4):
                    x = -k * 0.4 + i * k * 0.22
                    s.path(P().M(x, -k * 0.6).Q(x + k * 0.05, -k * 0.45, x, -k * 0.32), fill="none", stroke=stripes,
                           stroke_width=k * 0.05, stroke_linecap="round")
        else:
            s.path(P().M(-k * 0.3, 0).C(-k * 0.45, -k * 0.5, -k * 0.25, -k * 0.95, 0, -k * 0.95)
                   .C(k * 0.25, -k * 0.95, k * 0.45, -k * 0.5, k * 0.3, 0).Z(), fill=colour)
            s.path(P().M(k * 0.25, -k * 0.05).Q(k * 0.8, -k * 0.05, k * 0.6, -k * 0.5), fill="none", stroke=colour,
                   stroke_width=k * 0.1, stroke_linecap="round")
            s.circle(0, -k * 1.05, k * 0.25, fill=colour)
            s.poly([(-k * 0.22, -k * 1.15), (-k * 0.2, -k * 1.42), (-k * 0.04, -k * 1.26)], fill=colour)
            s.poly([(k * 0.22, -k * 1.15), (k * 0.2, -k * 1.42), (k * 0.04, -k * 1.26)], fill=colour)
            if stripes:
                for i in range(3):
                    y = -k * (0.3 + 0.18 * i)
                    s.path(P().M(-k * 0.3, y).Q(-k * 0.15, y + k * 0.06, -k * 0.05, y), fill="none", stroke=stripes,
                           stroke_width=k * 0.05, stroke_linecap="round")
            for dx in (-0.09, 0.09):
                s.ellipse(k * dx, -k * 1.08, k * 0.035, k * 0.05, fill=INK)
            s.ellipse(0, -k * 0.98, k * 0.03, k * 0.02, fill="#c86a6a")


def clock(s, cx, cy, r, face=CREAM, rim=WOOD_D, hour=4.0, minute=0.3):
    s.circle(cx, cy, r * 1.1, fill=rim)
    s.circle(cx, cy, r, fill=face)
    for i in range(12):
        a = math.radians(i * 30)
        s.line(cx + math.sin(a) * r * 0.8, cy - math.cos(a) * r * 0.8, cx + math.sin(a) * r * 0.92,
               cy - math.cos(a) * r * 0.92, stroke=INK, width=max(2, r * 0.05))
    ha, ma = math.radians(hour * 30), math.radians(minute * 360)
    s.line(cx, cy, cx + math.sin(ha) * r * 0.5, cy - math.cos(ha) * r * 0.5, stroke=INK, width=r * 0.08,
           stroke_linecap="round")
    s.line(cx, cy, cx + math.sin(ma) * r * 0.75, cy - math.cos(ma) * r * 0.75, stroke=INK, width=r * 0.05,
           stroke_linecap="round")
    s.circle(cx, cy, r * 0.06, fill=TOMATO)


def picture_frame(s, x, y, w, h, scene, frame=GOLD):
    """A small framed painting; `scene` is 'hills', 'sea' or 'flowers'."""
    s.rect(x - 10, y - 10, w + 20, h + 20, fill=dark(frame, 0.2), rx=3)
    s.rect(x - 6, y - 6, w + 12, h + 12, fill=frame, rx=2)
    if scene == "sea":
        s.rect(x, y, w, h * 0.55, fill="#a8d0e6")
        s.rect(x, y + h * 0.55, w, h * 0.45, fill="#3f7aa0")
        s.poly([(x + w * 0.5, y + h * 0.55), (x + w * 0.62, y + h * 0.2), (x + w * 0.62, y + h * 0.55)], fill=CREAM)
    elif scene == "flowers":
        s.rect(x, y, w, h, fill="#f3e6cc")
        s.rect(x + w * 0.35, y + h * 0.6, w * 0.3, h * 0.35, fill="#3f7a9a")
        for dx, dy, c in ((0.3, 0.35, TOMATO), (0.5, 0.25, GOLD), (0.68, 0.38, "#e07a9a"), (0.45, 0.45, CREAM)):
            s.circle(x + w * dx, y + h * dy, w * 0.12, fill=c)
    else:
        s.rect(x, y, w, h, fill="#f6d9a0")
        s.circle(x + w * 0.7, y + h * 0.3, w * 0.12, fill="#fff2c0")
        s.path(P().M(x, y + h * 0.7).Q(x + w * 0.3, y + h * 0.4, x + w * 0.6, y + h * 0.65).Q(x + w * 0.8, y + h * 0.5,
                                                                                               x + w, y + h * 0.6)
               .L(x + w, y + h).L(x, y + h).Z(), fill="#7aa04a")
        s.path(P().M(x, y + h * 0.85).Q(x + w * 0.5, y + h * 0.65, x + w, y + h * 0.85).L(x + w, y + h).L(x, y + h).Z(),
               fill="#5a8a3a")


def candle(s, cx, yb, w, h, colour=CREAM, flame=True):
    s.rect(cx - w / 2, yb - h, w, h, fill=s.lin([(0, light(colour, 0.1)), (1, dark(colour, 0.2))], 0, 0, 1, 0), rx=3)
    s.line(cx, yb - h, cx, yb - h - 8, stroke=INK, width=2)
    if flame:
        s.glow(cx, yb - h - 18, w * 6, "#ffc870", 0.5)
        s.path(P().M(cx, yb - h - 34).Q(cx + w * 0.45, yb - h - 14, cx, yb - h - 6).Q(cx - w * 0.45, yb - h - 14,
                                                                                          cx, yb - h - 34).Z(),
               fill="#ffd36b")
        s.ellipse(cx, yb - h - 13, w * 0.12, w * 0.22, fill="#fff8e0")


def lantern(s, cx, top, w, colour="#3a2a1e", light_colour="#ffc870", lit=True):
    h = w * 1.5
    s.circle(cx, top, w * 0.12, fill="none", stroke=colour, stroke_width=3)
    if lit:
        s.glow(cx, top + h * 0.6, w * 4.5, light_colour, 0.5)
    s.poly([(cx - w * 0.3, top + h * 0.1), (cx + w * 0.3, top + h * 0.1), (cx + w * 0.5, top + h * 0.25),
            (cx - w * 0.5, top + h * 0.25)], fill=colour)
    s.rect(cx - w * 0.4, top + h * 0.25, w * 0.8, h * 0.6, fill=light(light_colour, 0.3) if lit else "#5a6a70",
           opacity=0.9)
    if lit:
        s.ellipse(cx, top + h * 0.55, w * 0.15, w * 0.25, fill="#fff8e0")
    for dx in (-0.4, 0, 0.4):
        s.rect(cx + w * dx - 2, top + h * 0.25, 4, h * 0.6, fill=colour)
    s.rect(cx - w * 0.5, top + h * 0.85, w, h * 0.1, fill=colour, rx=3)


# --- market ----------------------------------------------------------------

def awning(s, x, y, w, h, c1, c2, stripes=8, scallops=None):
    """A striped awning whose top edge is at y, seen from the front."""
    scallops = scallops or stripes
    sw = w / stripes
    for i in range(stripes):
        s.poly([(x + i * sw, y), (x + (i + 1) * sw, y), (x + (i + 1) * sw + sw * 0.1, y + h), (x + i * sw + sw * 0.1, y + h)],
               fill=c1 if i % 2 == 0 else c2)
    sc = w / scallops
    d = P().M(x + sw * 0.1, y + h)
    for i in range(scallops):
        d.Q(x + sw * 0.1 + sc * (i + 0.5), y + h + sc * 0.6, x + sw * 0.1 + sc * (i + 1), y + h)
    d.Z()
    s.path(d, fill=c1)
    for i in range(scallops):
        if i % 2:
            s.path(P().M(x + sw * 0.1 + sc * i, y + h).Q(x + sw * 0.1 + sc * (i + 0.5), y + h + sc * 0.6,
                                                        x + sw * 0.1 + sc * (i + 1), y + h).Z(), fill=c2)
    s.rect(x, y + h - 6, w + sw * 0.1, 8, fill="#1e1008", opacity=0.12)
    s.rect(x - 8, y - 10, w + 16, 14, fill=dark(c1, 0.35), rx=6)


def stall(s, rng, x, yb, w, h, c1, c2, goods, post=WOOD_D, counter=WOOD, back=None, hanging=None):
    """A market stall: posts, striped awning, a counter heaped with goods.

    `goods` is a list of (kind, r) drawn in crates along the counter; kind is a
    FRUIT name, 'fish', 'bread' or 'jars'. `back(x0, x1, y_top, y_counter)`
    may fill the back wall; `hanging` lists what hangs from the awning
    ('garlic', 'herbs', 'lantern').
    """
    top = yb - h
    cy = yb - h * 0.34
    panel = s.lin([(0, "#3a2212"), (1, "#6a4428")])
    s.rect(x + 10, top + h * 0.14, w - 20, cy - top - h * 0.14 + 12, fill=panel)
    plank_lines(s, rng, x + 10, top + h * 0.14, w - 20, cy - top - h * 0.14, "#1e1008", spacing=max(40, w / 9),
                opacity=0.45)
    if back:
        back(x + 24, x + w - 24, top + h * 0.2, cy - h * 0.14)
    s.rect(x + w * 0.02, top, 12, h, fill=post)
    s.rect(x + w * 0.98 - 12, top, 12, h, fill=post)
    if hanging:
        n = len(hanging)
        for i, kind in enumerate(hanging):
            hx = x + w * (i + 1) / (n + 1)
            if kind == "garlic":
                garlic_string(s, rng, hx, top + h * 0.12, max(2, int(h / 220)))
            elif kind == "herbs":
                hanging_herbs(s, rng, hx, top + h * 0.12, h * 0.22)
            else:
                lantern(s, hx, top + h * 0.16, max(30, w * 0.06))
    awning(s, x - 10, top, w + 20, h * 0.16, c1, c2, stripes=max(4, int(w / 60)))
    n = len(goods)
    slot = (w - 40) / max(1, n)
    for i, (kind, r) in enumerate(goods):
        gx = x + 20 + i * slot
        if kind == "fish":
            fish_tray(s, rng, gx + 4, cy, slot - 8, r)
        elif kind == "bread":
            for j in range(3):
                loaf(s, gx + slot * (0.2 + 0.3 * j), cy + 4, slot * 0.34, slot * 0.24)
            for j in range(2):
                loaf(s, gx + slot * (0.35 + 0.3 * j), cy - slot * 0.14, slot * 0.3, slot * 0.2, colour="#b86e2e")
        elif kind == "jars":
            for j in range(3):
                jar(s, rng, gx + slot * 0.04 + j * slot * 0.32, cy + 6, slot * 0.28, slot * 0.4,
                    rng.choice((HONEY, TOMATO, "#7a3a6a", GOLD)), lid=rng.choice((TOMATO, GOLD, CREAM)), label=CREAM)
        else:
            crate(s, rng, gx + 4, cy + 12, slot - 8, max(r * 2.2, h * 0.1), kind, r, heap=3)
    s.rect(x, cy + 10, w, h * 0.06, fill=s.lin([(0, light(counter, 0.1)), (1, dark(counter, 0.2))]))
    s.rect(x, cy + 10 + h * 0.06, w, yb - cy - 10 - h * 0.06, fill=dark(counter, 0.25))
    plank_lines(s, rng, x, cy + 10 + h * 0.06, w, yb - cy - 10 - h * 0.06, dark(counter, 0.5), spacing=w / 6,
                opacity=0.4)
    s.rect(x - 6, yb - 6, w + 12, 10, fill="#1e1008", opacity=0.25)


def fish(s, cx, cy, length, colour="#8aa4b4", belly="#e6eef0", angle=0):
    h = length * 0.32
    with s.group(transform=f"translate({cx:.1f} {cy:.1f}) rotate({angle:.1f})"):
        s.path(P().M(-length / 2, 0).Q(-length * 0.1, -h, length * 0.3, -h * 0.4).L(length / 2, -h * 0.8)
               .L(length * 0.45, 0).L(length / 2, h * 0.8).L(length * 0.3, h * 0.4).Q(-length * 0.1, h, -length / 2, 0).Z(),
               fill=s.lin([(0, colour), (1, belly)]))
        s.circle(-length * 0.32, -h * 0.15, max(1.5, h * 0.12), fill=INK)
        s.path(P().M(-length * 0.2, -h * 0.55).Q(-length * 0.15, 0, -length * 0.2, h * 0.55), fill="none",
               stroke=dark(colour, 0.3), stroke_width=max(1, length * 0.015))
        s.line(-length * 0.1, -h * 0.1, length * 0.25, -h * 0.1, stroke="#ffffff", width=max(1, length * 0.02),
               opacity=0.5)


def fish_tray(s, rng, x, yb, w, r):
    s.rect(x, yb - r * 1.2, w, r * 1.4, fill="#dfeef2", rx=6)
    for _ in range(int(w / 8)):
        s.circle(x + rng.uniform(6, w - 6), yb - rng.uniform(4, r * 1.1), rng.uniform(3, 7), fill="#ffffff", opacity=0.7)
    n = max(2, int(w / (r * 1.4)))
    for i in range(n):
        fx = x + w * (i + 0.5) / n
        fish(s, fx, yb - r * 0.8, r * 2.6, rng.choice(("#8aa4b4", "#7a94a8", "#b4a8a0", "#d88a6a")), angle=-70 + rng.uniform(-8, 8))
    s.rect(x, yb - r * 0.3, w, r * 0.5, fill="#c8e0e8", rx=4)
    for _ in range(3):
        lx = x + rng.uniform(r, w - r)
        s.circle(lx, yb - r * 0.35, r * 0.35, fill="#f2d13a")
        s.circle(lx, yb - r * 0.35, r * 0.24, fill="#fff08a")


def umbrella(s, cx, top, w, c1, c2, panels=8, pole=WOOD_D, ground=None):
    h = w * 0.3
    if ground:
        s.line(cx, top, cx, ground, stroke=pole, width=max(4, w * 0.025))
    for i in range(panels):
        a0, a1 = i / panels, (i + 1) / panels
        x0, x1 = cx - w / 2 + w * a0, cx - w / 2 + w * a1
        y0 = top + h * (1 - math.sin(math.pi * a0) * 0.35)
        y1 = top + h * (1 - math.sin(math.pi * a1) * 0.35)
        s.path(P().M(cx, top).L(x0, y0).Q((x0 + x1) / 2, (y0 + y1) / 2 + h * 0.2, x1, y1).Z(),
               fill=c1 if i % 2 == 0 else c2)
    s.circle(cx, top - 4, max(4, w * 0.02), fill=pole)


def lighthouse(s, cx, ground, h, c1="#f6ead2", c2=TOMATO, lit=False):
    w0, w1 = h * 0.16, h * 0.1
    bands = 5
    for i in range(bands):
        ya, yb_ = ground - h * 0.78 * i / bands, ground - h * 0.78 * (i + 1) / bands
        wa = w0 + (w1 - w0) * i / bands
        wb = w0 + (w1 - w0) * (i + 1) / bands
        s.poly([(cx - wa, ya), (cx + wa, ya), (cx + wb, yb_), (cx - wb, yb_)], fill=c1 if i % 2 == 0 else c2)
    s.poly([(cx - w0, ground), (cx, ground), (cx, ground - h * 0.78), (cx - w1, ground - h * 0.78)],
           fill="#1e1008", opacity=0.12)
    top = ground - h * 0.78
    s.rect(cx - w1 * 1.4, top - h * 0.03, w1 * 2.8, h * 0.03, fill=INK)
    s.rect(cx - w1 * 0.9, top - h * 0.12, w1 * 1.8, h * 0.09, fill="#fff2c0" if lit else "#a8d0e6")
    for dx in (-0.9, 0, 0.9):
        s.rect(cx + w1 * dx - 2, top - h * 0.12, 4, h * 0.09, fill=INK)
    s.poly([(cx - w1 * 1.1, top - h * 0.12), (cx + w1 * 1.1, top - h * 0.12), (cx, top - h * 0.2)], fill=c2)
    if lit:
        s.glow(cx, top - h * 0.08, h * 0.5, "#fff2c0", 0.6)


def house_row(s, rng, x0, x1, ground, height, colours, roof="#b0503a", windows_lit=None):
    x = x0
    while x < x1:
        w = rng.uniform(0.7, 1.2) * height * 0.6
        h = height * rng.uniform(0.75, 1.1)
        c = rng.choice(colours)
        s.rect(x, ground - h, w, h, fill=c)
        s.rect(x + w - w * 0.12, ground - h, w * 0.12, h, fill="#1e1008", opacity=0.1)
        s.poly([(x - 6, ground - h), (x + w / 2, ground - h - w * 0.45), (x + w + 6, ground - h)], fill=roof)
        wins_x = max(1, int(w / (height * 0.22)))
        wins_y = max(1, int(h / (height * 0.3)))
        for i in range(wins_x):
            for j in range(wins_y):
                wx = x + w * (i + 0.5) / wins_x - height * 0.05
                wy = ground - h + h * (j + 0.3) / wins_y
                lit = windows_lit and rng.random() < windows_lit
                s.rect(wx, wy, height * 0.1, height * 0.13, fill="#ffd77a" if lit else "#4a6a80",
                       opacity=0.95 if lit else 0.8)
                if lit:
                    s.glow(wx + height * 0.05, wy + height * 0.06, height * 0.3, "#ffc870", 0.35)
        x += w + rng.uniform(0, 6)


# --- farm and cellar -------------------------------------------------------

def barrel(s, cx, yb, w, h, colour="#9a6238", hoop="#4a4a4a"):
    s.ellipse(cx, yb, w * 0.55, w * 0.1, fill="#1e1008", opacity=0.3)
    d = P().M(cx - w * 0.42, yb).Q(cx - w * 0.56, yb - h / 2, cx - w * 0.42, yb - h).L(cx + w * 0.42, yb - h) \
        .Q(cx + w * 0.56, yb - h / 2, cx + w * 0.42, yb).Z()
    s.path(d, fill=s.lin([(0, dark(colour, 0.3)), (0.4, light(colour, 0.15)), (1, dark(colour, 0.4))], 0, 0, 1, 0))
    for t in (-0.25, 0, 0.25):
        s.path(P().M(cx + w * t * 0.95, yb - h).Q(cx + w * t * 1.3, yb - h / 2, cx + w * t * 0.95, yb), fill="none",
               stroke=dark(colour, 0.35), stroke_width=2, opacity=0.6)
    for ty in (0.15, 0.85):
        yy = yb - h * ty
        ww = w * (0.45 + 0.06 * math.sin(math.pi * ty))
        s.path(P().M(cx - ww, yy).Q(cx, yy + h * 0.04, cx + ww, yy), fill="none", stroke=hoop, stroke_width=h * 0.045)
    s.ellipse(cx, yb - h, w * 0.42, w * 0.08, fill=dark(colour, 0.2))


def pumpkin(s, cx, yb, w, colour="#e8821e"):
    h = w * 0.7
    s.ellipse(cx, yb, w * 0.55, w * 0.08, fill="#1e1008", opacity=0.25)
    for i, t in enumerate((-0.3, 0.3, -0.12, 0.12, 0)):
        s.ellipse(cx + w * t, yb - h / 2, w * 0.3, h / 2,
                  fill=s.lin([(0, light(colour, 0.2)), (1, dark(colour, 0.15 + 0.05 * (i < 2)))], 0, 0, 1, 0))
    s.path(P().M(cx - w * 0.03, yb - h * 0.95).Q(cx, yb - h * 1.25, cx + w * 0.1, yb - h * 1.2), fill="none",
           stroke="#5a6a2a", stroke_width=w * 0.07, stroke_linecap="round")


def beehive(s, cx, yb, w, colour="#f3e6cc", roof="#c8923f"):
    h = w * 1.1
    s.rect(cx - w * 0.45, yb - h * 0.12, w * 0.9, h * 0.12, fill=WOOD_D)
    for i in range(3):
        y0 = yb - h * 0.12 - (i + 1) * h * 0.24
        s.rect(cx - w / 2, y0, w, h * 0.24 - 3, fill=mix(colour, "#c8b088", i * 0.12), rx=2)
    s.rect(cx - w * 0.15, yb - h * 0.2, w * 0.3, h * 0.05, fill=INK)
    s.poly([(cx - w * 0.58, yb - h * 0.84), (cx + w * 0.58, yb - h * 0.84), (cx, yb - h * 1.05)], fill=roof)


def cheese_wheel(s, cx, yb, w, colour="#f2c35a", wedge=True):
    h = w * 0.38
    s.ellipse(cx, yb, w * 0.55, w * 0.1, fill="#1e1008", opacity=0.25)
    s.rect(cx - w / 2, yb - h, w, h, fill=s.lin([(0, dark(colour, 0.15)), (0.5, light(colour, 0.1)),
                                                 (1, dark(colour, 0.25))], 0, 0, 1, 0))
    s.ellipse(cx, yb, w / 2, w * 0.12, fill=dark(colour, 0.2))
    s.ellipse(cx, yb - h, w / 2, w * 0.12, fill=light(colour, 0.2))
    if wedge:
        s.poly([(cx, yb - h), (cx + w * 0.5, yb - h), (cx + w * 0.35, yb - h + w * 0.085)], fill=light(colour, 0.35))
        s.poly([(cx, yb - h), (cx + w * 0.35, yb - h + w * 0.085), (cx + w * 0.35, yb + w * 0.085), (cx, yb)],
               fill=light(colour, 0.3))
        for dx, dy in ((0.12, 0.5), (0.24, 0.3), (0.2, 0.7)):
            s.circle(cx + w * dx, yb - h * dy, w * 0.025, fill=dark(colour, 0.15))


def sausages(s, cx, top, n, length, colour="#a8442a"):
    s.line(cx - n * 14, top, cx + n * 14, top, stroke=WOOD_D, width=6)
    for i in range(n):
        x = cx - (n - 1) * 14 + i * 28
        l = length * (0.8 + 0.2 * ((i * 7) % 3) / 2)
        s.line(x, top, x, top + 14, stroke="#d8c8a8", width=2)
        s.rect(x - 9, top + 14, 18, l, fill=s.lin([(0, light(colour, 0.15)), (1, dark(colour, 0.25))], 0, 0, 1, 0),
               rx=9)
        s.line(x - 3, top + 24, x - 3, top + l, stroke="#ffffff", width=2, opacity=0.25)


def cabbage(s, cx, cy, r, colour="#8ab84a"):
    s.circle(cx, cy, r, fill=dark(colour, 0.15))
    for a in range(0, 360, 60):
        ra = math.radians(a)
        s.ellipse(cx + math.cos(ra) * r * 0.5, cy + math.sin(ra) * r * 0.35, r * 0.55, r * 0.4, fill=colour,
                  opacity=0.9)
    s.circle(cx, cy - r * 0.1, r * 0.45, fill=light(colour, 0.25))
    s.path(P().M(cx, cy - r * 0.5).L(cx, cy + r * 0.3), fill="none", stroke=light(colour, 0.5), stroke_width=2)


def carrot_tops(s, cx, cy, k):
    for a in (-30, -10, 10, 30):
        ra = math.radians(a - 90)
        s.line(cx, cy, cx + math.cos(ra) * k, cy + math.sin(ra) * k, stroke="#4f8a2a", width=max(2, k * 0.12),
               stroke_linecap="round")
    s.ellipse(cx, cy + k * 0.1, k * 0.2, k * 0.12, fill="#e8821e")


def ladder(s, x0, y0, x1, y1, width=60, colour=WOOD_L):
    """A ladder from foot (x0, y0) to top (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    for sgn in (-1, 1):
        s.line(x0 + nx * sgn, y0 + ny * sgn, x1 + nx * sgn * 0.8, y1 + ny * sgn * 0.8, stroke=dark(colour, 0.15),
               width=9, stroke_linecap="round")
    for i in range(1, int(length / 55)):
        t = i / (length / 55)
        k = 1 - 0.2 * t
        cx, cy = x0 + dx * t, y0 + dy * t
        s.line(cx - nx * k, cy - ny * k, cx + nx * k, cy + ny * k, stroke=colour, width=7)


def watering_can(s, cx, yb, w, colour="#4f8a9a"):
    h = w * 0.6
    s.ellipse(cx, yb, w * 0.55, w * 0.08, fill="#1e1008", opacity=0.25)
    s.path(P().M(cx + w * 0.3, yb - h * 0.3).L(cx + w * 0.75, yb - h * 1.05).L(cx + w * 0.82, yb - h * 1.0)
           .L(cx + w * 0.35, yb - h * 0.15).Z(), fill=dark(colour, 0.1))
    s.ellipse(cx + w * 0.8, yb - h * 1.05, w * 0.06, w * 0.1, fill=dark(colour, 0.2),
              transform=f"rotate(-30 {cx + w * 0.8:.1f} {yb - h * 1.05:.1f})")
    s.path(P().M(cx - w * 0.3, yb - h * 0.9).Q(cx - w * 0.1, yb - h * 1.5, cx + w * 0.15, yb - h * 0.9), fill="none",
           stroke=dark(colour, 0.2), stroke_width=w * 0.05)
    s.rect(cx - w * 0.35, yb - h * 0.9, w * 0.7, h * 0.9, fill=s.lin([(0, light(colour, 0.25)), (1, dark(colour, 0.25))],
                                                                      0, 0, 1, 0), rx=w * 0.06)
    s.rect(cx - w * 0.35, yb - h * 0.92, w * 0.7, h * 0.08, fill=dark(colour, 0.3), rx=3)


def hay_bale(s, x, yb, w, h, colour="#e2bd5a"):
    s.rect(x + 6, yb - 6, w, 10, fill="#1e1008", opacity=0.2)
    s.rect(x, yb - h, w, h, fill=s.lin([(0, light(colour, 0.15)), (1, dark(colour, 0.2))]), rx=8)
    for i in range(int(w / 8)):
        lx = x + 4 + i * 8
        s.line(lx, yb - h + 6, lx + 3, yb - 6, stroke=dark(colour, 0.2), width=1.5, opacity=0.5)
    for t in (0.3, 0.7):
        s.line(x + w * t, yb - h, x + w * t, yb, stroke="#8a5a34", width=4)


def tent(s, cx, yb, w, h, colour="#f6f0e4", stripe=None):
    s.poly([(cx - w / 2, yb - h * 0.55), (cx, yb - h), (cx + w / 2, yb - h * 0.55)], fill=colour)
    s.path(P().M(cx - w / 2, yb - h * 0.55).L(cx + w / 2, yb - h * 0.55).Q(cx + w * 0.25, yb - h * 0.45, cx, yb - h * 0.55)
           .Q(cx - w * 0.25, yb - h * 0.45, cx - w / 2, yb - h * 0.55).Z(), fill=dark(colour, 0.1))
    if stripe:
        s.poly([(cx - w * 0.1, yb - h * 0.55), (cx, yb - h), (cx + w * 0.1, yb - h * 0.55)], fill=stripe)
    s.rect(cx - w / 2 + 2, yb - h * 0.55, 6, h * 0.55, fill="#8a7a6a")
    s.rect(cx + w / 2 - 8, yb - h * 0.55, 6, h * 0.55, fill="#8a7a6a")
    s.rect(cx - w / 2 + 8, yb - h * 0.5, w - 16, h * 0.5, fill="#3a2414", opacity=0.25)


def armchair(s, cx, yb, w, colour="#3f7a8a", cushion=GOLD):
    h = w * 0.95
    s.ellipse(cx, yb, w * 0.6, w * 0.07, fill="#1e1008", opacity=0.3)
    for lx in (cx - w * 0.4, cx + w * 0.36):
        s.rect(lx, yb - h * 0.12, w * 0.04, h * 0.12, fill=WOOD_D)
    s.path(P().M(cx - w * 0.38, yb - h * 0.45).L(cx - w * 0.38, yb - h * 0.95).Q(cx, yb - h * 1.1, cx + w * 0.38,
                                                                                   yb - h * 0.95)
           .L(cx + w * 0.38, yb - h * 0.45).Z(), fill=dark(colour, 0.1))
    s.rect(cx - w * 0.4, yb - h * 0.45, w * 0.8, h * 0.3, fill=colour, rx=12)
    for side in (-1, 1):
        s.rect(cx + side * w * 0.42 - w * 0.1, yb - h * 0.62, w * 0.2, h * 0.5, fill=light(colour, 0.08), rx=w * 0.08)
    s.path(P().M(cx - w * 0.18, yb - h * 0.45).Q(cx - w * 0.22, yb - h * 0.75, cx, yb - h * 0.72)
           .Q(cx + w * 0.22, yb - h * 0.75, cx + w * 0.18, yb - h * 0.45).Z(), fill=cushion)
    s.line(cx - w * 0.3, yb - h * 0.8, cx + w * 0.3, yb - h * 0.8, stroke=light(colour, 0.2), width=3, opacity=0.5)


def tea_tin(s, x, yb, w, h, colour, band=GOLD):
    s.rect(x, yb - h, w, h, fill=s.lin([(0, dark(colour, 0.2)), (0.4, light(colour, 0.2)), (1, dark(colour, 0.3))],
                                       0, 0, 1, 0), rx=4)
    s.rect(x - 2, yb - h - 8, w + 4, 12, fill=dark(colour, 0.15), rx=3)
    s.rect(x, yb - h * 0.65, w, h * 0.12, fill=band)
    s.circle(x + w / 2, yb - h * 0.35, w * 0.16, fill=band, opacity=0.8)


def grapes(s, cx, cy, r, colour="#7a3a6a"):
    for row, n in enumerate((4, 3, 3, 2, 1)):
        for i in range(n):
            x = cx + (i - (n - 1) / 2) * r * 1.7
            y = cy + row * r * 1.45
            s.circle(x, y, r, fill=s.rad([(0, light(colour, 0.35)), (1, dark(colour, 0.15))], cx=0.35, cy=0.3, r=0.7))
    s.path(P().M(cx, cy - r).Q(cx + r, cy - r * 2.5, cx + r * 2, cy - r * 2.2), fill="none", stroke="#5a6a2a",
           stroke_width=max(2, r * 0.3))


def wheelbarrow(s, rng, cx, yb, w, colour=TOMATO, kind="potato"):
    h = w * 0.4
    s.line(cx - w * 0.1, yb - h * 0.5, cx + w * 0.75, yb - h * 0.95, stroke=WOOD_D, width=w * 0.04,
           stroke_linecap="round")
    s.line(cx - w * 0.3, yb - h * 0.5, cx - w * 0.32, yb, stroke=WOOD_D, width=w * 0.035)
    if kind:
        fruit_pile(s, rng, cx - w * 0.5, yb - h * 1.6, w * 0.85, h * 0.75, kind, w * 0.06)
    s.poly([(cx - w * 0.55, yb - h), (cx + w * 0.35, yb - h), (cx + w * 0.25, yb - h * 0.4),
            (cx - w * 0.45, yb - h * 0.4)], fill=s.lin([(0, light(colour, 0.1)), (1, dark(colour, 0.25))]))
    s.circle(cx + w * 0.2, yb - h * 0.28, h * 0.28, fill=INK)
    s.circle(cx + w * 0.2, yb - h * 0.28, h * 0.12, fill="#8a8a8a")


def big_tree(s, rng, x, ground, h, leaf="#5a9a3a", trunk="#6a4428", sun_dx=1.0):
    """A broad shade tree with a shaped trunk and a layered crown."""
    tw = h * 0.07
    s.ellipse(x, ground, h * 0.45, h * 0.05, fill="#1e2a0c", opacity=0.25)
    s.path(P().M(x - tw * 2.2, ground).Q(x - tw, ground - h * 0.05, x - tw, ground - h * 0.3)
           .Q(x - tw * 1.1, ground - h * 0.5, x - tw * 2.5, ground - h * 0.62).L(x - tw * 1.5, ground - h * 0.66)
           .Q(x, ground - h * 0.55, x + tw * 0.2, ground - h * 0.6).Q(x + tw * 1.2, ground - h * 0.55, x + tw * 3, ground - h * 0.7)
           .L(x + tw * 3.6, ground - h * 0.64).Q(x + tw * 1.2, ground - h * 0.45, x + tw, ground - h * 0.3)
           .Q(x + tw, ground - h * 0.05, x + tw * 2.4, ground).Z(),
           fill=s.lin([(0, dark(trunk, 0.25)), (0.5, light(trunk, 0.1)), (1, dark(trunk, 0.3))], 0, 0, 1, 0))
    for k in range(3):
        s.path(P().M(x - tw * 0.4 + k * tw * 0.4, ground - h * 0.05).Q(x - tw * 0.6 + k * tw * 0.5, ground - h * 0.2,
                                                                       x - tw * 0.3 + k * tw * 0.4, ground - h * 0.45),
               fill="none", stroke=dark(trunk, 0.4), stroke_width=2, opacity=0.6)
    cy = ground - h * 0.72
    cr = h * 0.36
    layers = ((dark(leaf, 0.3), 0.0, 26, 0.3), (dark(leaf, 0.12), -0.06, 24, 0.25), (leaf, -0.14, 20, 0.2),
              (light(leaf, 0.2), -0.24, 14, 0.13))
    for colour, lift, n, size in layers:
        for _ in range(n):
            a = rng.uniform(0, 2 * math.pi)
            d = cr * math.sqrt(rng.uniform(0, 1)) * (1 - size * 0.8)
            bx = x + math.cos(a) * d * 1.25 + (sun_dx * cr * 0.25 if lift < -0.15 else 0)
            by = cy + math.sin(a) * d * 0.8 + lift * cr
            s.path(blob(bx, by, cr * size, cr * size * 0.85, rng, 8, 0.12), fill=colour)

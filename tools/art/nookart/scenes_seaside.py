"""The seaside market starter pack: harbours, fish stands and fruit by the sea."""

import math

from .svg import P, dark, light
from . import parts as pt
from .common import W, H, new_scene, fill_shelf, vignette, warm_wash

SEA_BLUE = "#3f86b0"
SEA_DEEP = "#24587e"
STONE = "#b8a890"


def rope_coil(s, cx, cy, r, colour="#d8b87a"):
    for k in range(4):
        rr = r * (1 - k * 0.2)
        s.ellipse(cx, cy - k * r * 0.12, rr, rr * 0.4, fill="none", stroke=dark(colour, 0.1 * (k % 2)),
                  stroke_width=r * 0.14)
    s.ellipse(cx, cy - r * 0.45, r * 0.25, r * 0.1, fill=dark(colour, 0.5))


def buoy(s, cx, cy, r, c1=pt.TOMATO, c2=pt.CREAM):
    s.circle(cx, cy, r, fill=c1)
    s.path(P().M(cx - r, cy).A(r, r, 0, 0, 0, cx + r, cy).Z(), fill=c2)
    s.rect(cx - r * 0.12, cy - r * 1.5, r * 0.24, r * 0.6, fill=dark(c1, 0.3))
    s.circle(cx - r * 0.35, cy - r * 0.4, r * 0.2, fill="#ffffff", opacity=0.5)


def post(s, x, top, bottom, w=34, colour="#6a4a34"):
    s.rect(x - w / 2, top, w, bottom - top, fill=s.lin([(0, dark(colour, 0.2)), (0.5, light(colour, 0.15)),
                                                       (1, dark(colour, 0.3))], 0, 0, 1, 0))
    s.ellipse(x, top, w / 2, w * 0.18, fill=light(colour, 0.2))


def crab(s, cx, cy, k, colour="#d8482c"):
    for side in (-1, 1):
        for i in range(3):
            s.line(cx + side * k * 0.5, cy + i * k * 0.15, cx + side * k * (0.95 + i * 0.05), cy + k * (0.25 + i * 0.15),
                   stroke=dark(colour, 0.1), width=k * 0.08, stroke_linecap="round")
        s.path(P().M(cx + side * k * 0.4, cy - k * 0.2).Q(cx + side * k * 0.8, cy - k * 0.6, cx + side * k * 0.9, cy - k * 0.4),
               fill="none", stroke=colour, stroke_width=k * 0.12, stroke_linecap="round")
        s.circle(cx + side * k * 0.95, cy - k * 0.5, k * 0.16, fill=colour)
    s.ellipse(cx, cy, k * 0.6, k * 0.38, fill=s.rad([(0, light(colour, 0.3)), (1, dark(colour, 0.2))], cx=0.4, cy=0.3))
    for side in (-1, 1):
        s.circle(cx + side * k * 0.15, cy - k * 0.4, k * 0.07, fill=pt.INK)


def shell(s, cx, cy, k, colour="#f3d6c0"):
    s.path(P().M(cx, cy + k * 0.5).L(cx - k * 0.6, cy - k * 0.1).Q(cx, cy - k * 0.9, cx + k * 0.6, cy - k * 0.1).Z(),
           fill=colour)
    for t in (-0.3, -0.1, 0.1, 0.3):
        s.line(cx, cy + k * 0.45, cx + t * k * 1.6, cy - k * 0.35, stroke=dark(colour, 0.2), width=max(1, k * 0.05))


def watermelon(s, cx, cy, r):
    s.ellipse(cx, cy, r * 1.2, r, fill="#3f7a2a")
    for t in (-0.6, -0.2, 0.2, 0.6):
        s.path(P().M(cx + t * r * 1.1, cy - r * 0.95).Q(cx + t * r * 1.4, cy, cx + t * r * 1.1, cy + r * 0.95), fill="none",
               stroke="#6aa83a", stroke_width=r * 0.1)


def melon_slice(s, cx, cy, r):
    s.path(P().M(cx - r, cy).A(r, r, 0, 0, 0, cx + r, cy).Z(), fill="#3f7a2a")
    s.path(P().M(cx - r * 0.9, cy).A(r * 0.9, r * 0.9, 0, 0, 0, cx + r * 0.9, cy).Z(), fill="#f0f0c8")
    s.path(P().M(cx - r * 0.82, cy).A(r * 0.82, r * 0.82, 0, 0, 0, cx + r * 0.82, cy).Z(), fill="#e8504a")
    for i in range(5):
        a = math.pi * (0.2 + 0.15 * i)
        s.ellipse(cx + math.cos(a) * r * 0.5, cy + math.sin(a) * r * 0.5, r * 0.05, r * 0.08, fill=pt.INK)


def quay_houses(s, rng, x0, x1, ground, height, lit=0.0):
    colours = ["#f6ead2", "#a8d0e6", "#f2c35a", "#e8907a", "#cfe0c0", "#f0d0d8"]
    pt.house_row(s, rng, x0, x1, ground, height, colours, roof="#9a4a3a", windows_lit=lit)


def sea_with_reflection(s, rng, y0, y1, sun_x=None, top="#7fbcdc", bottom=SEA_DEEP, glint="#fff2c8"):
    pt.sea(s, rng, 0, y0, W, y1 - y0, top=top, bottom=bottom)
    if sun_x is not None:
        for i in range(18):
            t = i / 18
            yy = y0 + 6 + (y1 - y0) * t ** 1.3
            w = 20 + 160 * t + rng.uniform(-10, 10)
            s.rect(sun_x - w / 2 + rng.uniform(-15, 15), yy, w, 3 + 6 * t, fill=glint, opacity=0.55 - 0.3 * t, rx=3)


# ---------------------------------------------------------------------------

def harbour_stalls(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 760, "#6fb2de", "#fbe8c4", mid="#a8d4ec")
    pt.sun(s, 300, 260, 54, halo_r=380)
    for cx, cy, w in ((700, 160, 340), (180, 480, 240), (900, 420, 200)):
        pt.cloud(s, rng, cx, cy, w)
    for _ in range(6):
        pt.gull(s, rng.uniform(400, 1000), rng.uniform(200, 520), rng.uniform(12, 20))
    # far shore: headland with a lighthouse, a village across the bay
    s.path(P().M(-10, 760).Q(150, 600, 330, 640).Q(420, 660, 520, 760).Z(), fill="#8aa87a")
    pt.lighthouse(s, 240, 650, 190)
    quay_houses(s, rng, 600, W + 20, 760, 120)
    s.rect(560, 740, W - 560, 22, fill="#a8988a")
    sea_with_reflection(s, rng, 756, 1180, sun_x=300)
    pt.boat(s, 180, 960, 110, hull="#3f7aa0", sail=pt.CREAM)
    pt.boat(s, 560, 900, 70, hull=pt.TOMATO, sail="#f2e0c0", flip=True)
    pt.boat(s, 860, 1060, 150, hull=pt.GOLD, sail=pt.CREAM, mast=True)
    pt.boat(s, 380, 1110, 120, hull="#5a9a6a", sail=pt.CREAM, mast=False)
    # quay wall and deck
    s.rect(0, 1170, W, 110, fill=s.lin([(0, "#a8988a"), (1, "#6a5a4a")]))
    pt.tile_grid(s, 0, 1170, W, 110, 120, 55, "#4a3a2a", opacity=0.5)
    s.rect(0, 1160, W, 18, fill="#d8c8b0")
    s.rect(0, 1280, W, H - 1280, fill=s.lin([(0, "#c8a878"), (1, "#8a6a48")]))
    pt.plank_lines(s, rng, 0, 1280, W, H - 1280, "#5a4028", spacing=60, vertical=False, opacity=0.45)
    for x in (60, 1020):
        post(s, x, 1100, 1300)
    pt.gull(s, 1020, 1096, 26)
    # the fish stall
    pt.stall(s, rng, 40, 1800, 640, 560, "#3f86b0", pt.CREAM, [("fish", 22), ("fish", 20)],
             hanging=["lantern", "herbs", "lantern"])
    # crates, buoys and rope on the quay
    pt.crate(s, rng, 720, 1560, 300, 120, "lemon", 22)
    pt.crate(s, rng, 720, 1700, 320, 140, colour="#a87a4a")
    for i in range(4):
        pt.fish(s, 780 + i * 70, 1600, 110, colour=rng.choice(("#8aa4b4", "#d88a6a")), angle=-80)
    buoy(s, 820, 1780, 40)
    buoy(s, 920, 1800, 34, c1="#f2c35a")
    rope_coil(s, 200, 1880, 90)
    pt.basket(s, rng, 520, 1890, 220, 80, kind="lemon", r=20, handle=False)
    crab(s, 800, 1880, 44)
    warm_wash(s, "#ffe0a0", 0.05)
    vignette(s, strength=0.28)
    return s.text()


def fish_stand(seed):
    s, rng = new_scene(seed)
    # sea and sky seen behind the stand
    pt.sky(s, 0, 0, W, 700, "#7cc0e4", "#f6ecd0")
    pt.sun(s, 860, 200, 50, halo_r=320)
    pt.cloud(s, rng, 300, 220, 300)
    pt.sea(s, rng, 0, 560, W, 300, top="#8ac8e0", bottom=SEA_BLUE)
    pt.boat(s, 260, 700, 80, hull=pt.TOMATO)
    pt.boat(s, 720, 760, 60, hull="#3f7aa0", flip=True)
    # striped canopy filling the top
    pt.awning(s, -20, 0, W + 40, 200, "#3f86b0", pt.CREAM, stripes=10)
    for x in (30, W - 60):
        s.rect(x, 0, 30, H, fill="#5a4030")
    pt.string_lights(s, 40, 260, W - 40, 260, 80, 12, ["#fff2c0", "#ffd77a"], glow=True)
    # fish hanging from a rail above the counter
    s.rect(60, 420, W - 120, 12, fill="#6a6e72", rx=6)
    for i in range(7):
        x = 140 + i * 135
        s.line(x, 432, x, 470, stroke="#d8c8a8", width=3)
        pt.fish(s, x, 560, 180, colour=rng.choice(("#8aa4b4", "#7a94a8", "#b4a8a0")), angle=90)
    # the back wall of the stand under the canopy
    s.rect(60, 860, W - 120, 300, fill="#f3ecdc")
    pt.tile_grid(s, 60, 860, W - 120, 300, 60, 30, "#b8c8c8", opacity=0.6)
    # a chalkboard with a fish drawn on it, and shelves of jars
    s.rect(100, 890, 320, 220, fill="#2f3a34", rx=8)
    s.rect(100, 890, 320, 220, fill="none", stroke=pt.WOOD, stroke_width=12, rx=8)
    s.path(P().M(160, 1000).Q(250, 930, 330, 990).L(370, 960).L(362, 1000).L(370, 1040).L(330, 1010)
           .Q(250, 1070, 160, 1000).Z(), fill="none", stroke="#f6f0e4", stroke_width=5)
    s.circle(190, 992, 5, fill="#f6f0e4")
    pt.shelf(s, 470, 1000, 520, thick=14)
    fill_shelf(s, rng, 480, 980, 1000, 110, {"jar": 3, "bottle": 2, "can": 2})
    pt.shelf(s, 470, 1140, 520, thick=14)
    fill_shelf(s, rng, 480, 980, 1140, 110, {"jar": 2, "can": 3, "bottle": 1})
    # the ice counter, seen from slightly above
    s.rect(0, 1160, W, 760, fill=s.lin([(0, "#3f86b0"), (1, "#24587e")]))
    s.poly([(40, 1200), (W - 40, 1200), (W, 1560), (0, 1560)], fill="#e6f2f6")
    for _ in range(160):
        x, y = rng.uniform(20, W - 20), rng.uniform(1210, 1550)
        s.circle(x, y, rng.uniform(3, 9), fill="#ffffff", opacity=rng.uniform(0.4, 0.9))
    rows = [(1270, 190, 6), (1380, 220, 5), (1500, 250, 5)]
    for y, length, n in rows:
        for i in range(n):
            x = 110 + i * (W - 220) / max(1, n - 1)
            pt.fish(s, x + rng.uniform(-10, 10), y, length, colour=rng.choice(("#8aa4b4", "#7a94a8", "#d88a6a", "#b4a8a0")),
                    angle=rng.uniform(-12, 12))
    for _ in range(9):
        x, y = rng.uniform(60, W - 60), rng.uniform(1230, 1540)
        s.circle(x, y, 20, fill="#f2d13a")
        s.circle(x, y, 14, fill="#fff08a")
        s.path(P().M(x - 12, y - 4).L(x + 12, y + 4), fill="none", stroke="#f2d13a", stroke_width=2)
    for x in (70, 1010):
        pt.pot_plant(s, rng, x, 1250, 70, kind="herb")
    # the front of the counter: planks, a crate of crabs, shells and a rope
    s.rect(0, 1560, W, 30, fill="#f6f0e4")
    s.rect(0, 1590, W, 330, fill="#2f6a8a")
    pt.plank_lines(s, rng, 0, 1590, W, 330, "#1e4a66", spacing=90, opacity=0.6)
    pt.crate(s, rng, 120, 1900, 320, 160, colour="#b88a5a")
    for i in range(4):
        crab(s, 170 + i * 75, 1730 - (i % 2) * 20, 40)
    for i in range(6):
        shell(s, 520 + i * 60, 1880 - (i % 2) * 24, 30, colour=rng.choice(("#f3d6c0", "#f0e0d0", "#e8b8a0")))
    rope_coil(s, 900, 1880, 100)
    buoy(s, 700, 1760, 50)
    warm_wash(s, "#ffe0a0", 0.05)
    vignette(s, strength=0.3)
    return s.text()


def fruit_by_the_sea(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 900, "#5aa6da", "#fbecd0", mid="#9ad0ee")
    pt.sun(s, 800, 240, 60, halo_r=420)
    for cx, cy, w in ((260, 200, 320), (620, 420, 220)):
        pt.cloud(s, rng, cx, cy, w)
    # white village on the cliff to the left
    s.path(P().M(-10, 900).L(-10, 520).Q(120, 470, 260, 540).Q(380, 600, 440, 720).Q(470, 820, 520, 900).Z(),
           fill="#c8a878")
    for i, (x, y) in enumerate(((40, 560), (130, 540), (220, 580), (90, 640), (200, 660), (300, 650), (340, 720))):
        s.rect(x, y, 80, 60, fill="#f8f2e6")
        s.rect(x + 50, y, 30, 60, fill="#e0d8c8")
        s.rect(x + 20, y + 20, 14, 20, fill="#3f86b0")
        if i % 3 == 0:
            s.path(P().M(x + 10, y).A(30, 30, 0, 0, 1, x + 70, y).Z(), fill="#3f86b0")
    for x, y in ((380, 600), (20, 500)):
        pt.cypress(s, x, y, 120, colour="#4a7a3a")
    sea_with_reflection(s, rng, 860, 1180, sun_x=800, top="#8ad0e6", bottom="#2f7aa8")
    pt.boat(s, 700, 1000, 90, hull=pt.TOMATO)
    pt.boat(s, 960, 940, 50, hull=pt.CREAM, sail="#f2c35a", flip=True)
    # sandy beach and the promenade
    s.path(P().M(0, 1180).Q(540, 1140, W, 1190).L(W, H).L(0, H).Z(), fill=s.lin([(0, "#f6e2b0"), (1, "#e0c080")]))
    for _ in range(40):
        s.ellipse(rng.uniform(0, W), rng.uniform(1200, 1400), rng.uniform(4, 10), 2, fill="#c8a870", opacity=0.6)
    s.rect(0, 1380, W, H - 1380, fill="#e8d8b8")
    pt.tile_grid(s, 0, 1380, W, H - 1380, 140, 70, "#c8b090", opacity=0.6)
    s.rect(0, 1370, W, 16, fill="#f6f0e4")
    # the fruit stand under a big umbrella
    pt.umbrella(s, 540, 560, 1000, "#f2c35a", pt.CREAM, panels=10, ground=1700)
    s.rect(60, 1420, 960, 40, fill=pt.WOOD_L)
    s.rect(80, 1460, 920, 300, fill=pt.WOOD)
    pt.plank_lines(s, rng, 80, 1460, 920, 300, pt.WOOD_D, spacing=90, opacity=0.5)
    goods = [("orange", 30), ("lemon", 28), ("peach", 28), ("lime", 26)]
    for i, (kind, r) in enumerate(goods):
        pt.crate(s, rng, 90 + i * 230, 1430, 210, 90, kind, r, heap=3)
    watermelon(s, 200, 1180, 70)
    watermelon(s, 330, 1200, 60)
    melon_slice(s, 460, 1240, 60)
    pt.grapes(s, 620, 1160, 18, colour="#8aa83a")
    pt.grapes(s, 720, 1180, 16)
    for x in (840, 900, 960):
        pt.fruit(s, x, 1250, 26, "apple", leaf=True)
    # pitcher of lemonade and glasses
    s.rect(130, 1560, 80, 120, fill="#fff2a0", opacity=0.8, rx=10)
    s.rect(130, 1560, 80, 120, fill="none", stroke="#ffffff", stroke_width=4, rx=10)
    for x in (240, 300):
        s.rect(x, 1620, 44, 60, fill="#fff2a0", opacity=0.85, rx=5)
        s.circle(x + 22, 1620, 12, fill=pt.GOLD)
    pt.basket(s, rng, 860, 1880, 240, 100, kind="orange", r=24)
    pt.basket(s, rng, 540, 1900, 200, 90, kind="lemon", r=22, handle=False)
    for i in range(5):
        shell(s, 100 + i * 70, 1860 + (i % 2) * 20, 26)
    for _ in range(3):
        pt.gull(s, rng.uniform(200, 600), rng.uniform(300, 500), 16)
    warm_wash(s, "#ffe0a0", 0.05)
    vignette(s, strength=0.25)
    return s.text()


def lighthouse_market(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 1000, "#f0b888", "#fff0d0", mid="#fbd8a8")
    pt.sun(s, 760, 640, 80, colour="#fff6d8", halo="#ffd27a", halo_r=560)
    for cx, cy, w in ((260, 220, 360), (820, 160, 260)):
        pt.cloud(s, rng, cx, cy, w, colour="#fff0dc", shade="#f0c0a0")
    pt.birds(s, rng, 300, 340, 500, 200, 6, colour="#8a5a4a")
    sea_with_reflection(s, rng, 780, 1100, sun_x=760, top="#f0c8a0", bottom="#4a7a98", glint="#fff2c8")
    pt.boat(s, 560, 900, 60, hull=pt.INK, sail="#f6e0c8")
    pt.boat(s, 920, 960, 80, hull="#5a3a2a", sail="#f6e0c8", flip=True)
    # the cliff and lighthouse on the left
    s.path(P().M(-10, 1200).L(-10, 640).Q(80, 600, 200, 620).Q(330, 640, 380, 760).Q(420, 900, 520, 1000)
           .L(560, 1200).Z(), fill=s.lin([(0, "#a8b870"), (0.2, "#8a7a5a"), (1, "#6a5040")]))
    s.path(P().M(-10, 660).Q(80, 600, 200, 620).Q(330, 640, 380, 760).L(360, 770).Q(300, 680, 200, 660)
           .Q(80, 650, -10, 700).Z(), fill="#8aa860")
    pt.lighthouse(s, 170, 650, 420, lit=True)
    s.rect(220, 600, 120, 60, fill="#f6ead2")
    s.poly([(210, 602), (280, 560), (350, 602)], fill=pt.TOMATO)
    # the promenade with its railing, lamps and a row of stalls
    s.rect(0, 1100, W, H - 1100, fill=s.lin([(0, "#d8c0a0"), (1, "#a8886a")]))
    pt.tile_grid(s, 0, 1100, W, H - 1100, 160, 80, "#8a7050", opacity=0.5)
    for x in range(0, W, 60):
        s.rect(x, 1040, 10, 70, fill="#f6f0e4")
    s.rect(0, 1034, W, 12, fill="#f6f0e4")
    s.rect(0, 1070, W, 8, fill="#f6f0e4")
    for x in (100, 980):
        s.rect(x - 7, 700, 14, 400, fill="#2f3a44")
        s.circle(x, 690, 24, fill="#fff2c0")
        s.glow(x, 690, 120, "#ffe0a0", 0.5)
    pt.bunting(s, 100, 720, 980, 720, 120, 14, [pt.TOMATO, pt.CREAM, "#3f86b0", pt.GOLD], size=36)
    pt.stall(s, rng, 40, 1500, 320, 380, "#3f86b0", pt.CREAM, [("fish", 14)], hanging=["lantern"])
    pt.stall(s, rng, 380, 1500, 320, 380, pt.TOMATO, pt.CREAM, [("orange", 12), ("lemon", 12)],
             hanging=["garlic", "herbs"])
    pt.stall(s, rng, 720, 1500, 320, 380, pt.LEAF, pt.CREAM, [("bread", 0)], hanging=["lantern"])
    # the nearest things on the promenade
    pt.crate(s, rng, 40, 1880, 280, 120, "apple", 26)
    pt.basket(s, rng, 460, 1880, 240, 90, kind="peach", r=24)
    buoy(s, 660, 1800, 44)
    rope_coil(s, 840, 1890, 110)
    post(s, 1000, 1560, 1920)
    pt.gull(s, 1000, 1556, 30)
    warm_wash(s, "#ffb060", 0.08)
    vignette(s, colour="#3a1a08", strength=0.32)
    return s.text()


def pier_at_sunset(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 1000, "#6a5a9a", "#ffc27a", mid="#f08a7a")
    pt.stars(s, rng, 0, 0, W, 260, 24)
    pt.sun(s, 540, 900, 110, colour="#fff0c0", halo="#ffb060", halo_r=700)
    for cx, cy, w in ((220, 460, 320), (820, 380, 380), (560, 640, 260)):
        pt.cloud(s, rng, cx, cy, w, colour="#f8b8a0", shade="#c07a8a", opacity=0.8)
    sea_with_reflection(s, rng, 900, H, sun_x=540, top="#e8907a", bottom="#2f3a6a", glint="#ffd8a0")
    # the pier running out to the horizon, boards in perspective
    def left(t):
        return 620 + (60 - 620) * t, 930 + (H - 930) * t

    def right(t):
        return 690 + (1260 - 690) * t, 930 + (H - 930) * t
    for i in range(16):
        t = (i / 16) ** 1.7
        x, y = left(t)
        s.rect(x - 3 - 14 * t, y - 4, 6 + 28 * t, 40 + 260 * t, fill="#2a1e24")
        s.rect(x - 3 - 14 * t, y + 30 + 250 * t, 6 + 28 * t, 10 + 40 * t, fill="#f6d0a0", opacity=0.25)
    s.poly([left(0), right(0), right(1), left(1)], fill=s.lin([(0, "#8a5a44"), (1, "#5a3a2a")]))
    for i in range(60):
        t = (i / 60) ** 2
        (xl, y), (xr, _) = left(t), right(t)
        s.line(xl, y, xr, y, stroke="#2a1810", width=0.6 + 4 * t, opacity=0.55)
    s.line(*left(0), *left(1), stroke="#f6c890", width=4, opacity=0.5)
    # lamp posts and a rail along the left edge
    tops = []
    for i in range(1, 8):
        t = (i / 8) ** 1.6
        x, y = left(t)
        x += 10 + 30 * t
        h = 30 + 560 * t
        s.rect(x - 2 - 7 * t, y - h, 4 + 14 * t, h, fill="#2a2030")
        s.glow(x, y - h, 30 + 200 * t, "#ffd08a", 0.6)
        s.circle(x, y - h, 4 + 20 * t, fill="#fff2c0")
        s.glow(x + 40 * t, y + 10, 20 + 160 * t, "#ffd08a", 0.35)
        tops.append((x, y - h * 0.45))
    s.polyline([(left(0)[0] + 10, left(0)[1] - 12)] + tops, stroke="#2a2030", width=5)
    for (ax, ay), (bx, by) in zip(tops, tops[1:]):
        s.line(ax, ay + (by - ay) * 0 + 30, bx, by + 30 * (by - 930) / 990 + 30, stroke="#2a2030", width=3, opacity=0.8)
    # a bench between the lamps
    bx, by = left(0.55)
    bx += 120
    s.rect(bx, by - 90, 200, 18, fill="#3a2414", rx=4)
    s.rect(bx, by - 150, 200, 16, fill="#3a2414", rx=4)
    for px in (bx + 14, bx + 170):
        s.rect(px, by - 150, 14, 150, fill="#2a1810")
    # the lemonade kiosk near us
    kx, ky = 660, 1560
    s.rect(kx, ky - 360, 360, 360, fill="#f6ead2")
    s.rect(kx + 40, ky - 300, 280, 150, fill="#3a2a34")
    s.glow(kx + 180, ky - 220, 260, "#ffd08a", 0.5)
    s.rect(kx + 50, ky - 290, 260, 130, fill="#f6c87a", opacity=0.8)
    for i in range(4):
        pt.bottle(s, kx + 70 + i * 60, ky - 170, 30, 90, rng.choice(("#f2d13a", "#e8904a", "#d8432c")))
    pt.awning(s, kx - 20, ky - 380, 400, 80, pt.TOMATO, pt.CREAM, stripes=8)
    s.rect(kx - 10, ky - 140, 380, 24, fill=pt.WOOD_L)
    for i in range(4):
        pt.fruit(s, kx + 40 + i * 40, ky - 154, 16, "lemon")
    pt.cup(s, kx + 270, ky - 140, 40, colour="#f6f0e4", drink="#f2d13a", saucer=False)
    s.rect(kx, ky - 116, 360, 116, fill="#e0d0b8")
    for i in range(6):
        s.rect(kx + i * 60, ky - 116, 30, 116, fill="#f6ead2")
    pt.string_lights(s, kx - 10, ky - 380, kx + 370, ky - 380, 50, 8, ["#fff2c0", "#ffb0a0", "#ffd77a"])
    for _ in range(5):
        pt.gull(s, rng.uniform(100, 900), rng.uniform(300, 700), rng.uniform(10, 18), colour="#f6e0d8")
    pt.boat(s, 200, 1060, 80, hull="#2a2030", sail="#f6d8c8")
    pt.boat(s, 150, 1500, 120, hull="#3f86b0", sail="#f6d8c8", mast=False)
    vignette(s, colour="#1e1028", strength=0.4)
    return s.text()


def boathouse_nets(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 900, "#6ab0de", "#f6ecd4", mid="#a8d4ec")
    pt.sun(s, 180, 200, 50, halo_r=360)
    for cx, cy, w in ((560, 180, 340), (920, 300, 220)):
        pt.cloud(s, rng, cx, cy, w)
    pt.hills(s, rng, 0, W, 700, 140, "#8aa87a", bottom=900, n=4)
    sea_with_reflection(s, rng, 760, 1100, top="#8ac8e0", bottom="#2f7aa8")
    pt.boat(s, 860, 860, 60, hull=pt.TOMATO, flip=True)
    # a row of boathouses on stilts
    colours = [pt.TOMATO, "#3f86b0", pt.GOLD, "#5a9a6a", "#f6ead2"]
    x = -30
    i = 0
    while x < W:
        w = rng.uniform(200, 240)
        h = rng.uniform(260, 320)
        base = 1040
        c = colours[i % len(colours)]
        for px in (x + 20, x + w - 30):
            s.rect(px, base, 16, 120, fill="#4a3424")
        s.rect(x, base - h, w, h, fill=c)
        for k in range(int(w / 26)):
            s.line(x + 13 + k * 26, base - h, x + 13 + k * 26, base, stroke=dark(c, 0.25), width=2, opacity=0.6)
        s.poly([(x - 14, base - h), (x + w / 2, base - h - w * 0.42), (x + w + 14, base - h)], fill=dark(c, 0.45))
        s.rect(x + w * 0.3, base - h * 0.6, w * 0.4, h * 0.6, fill=dark(c, 0.5))
        s.rect(x + w * 0.35, base - h + 30, w * 0.3, 50, fill="#f6f0e4")
        s.rect(x + w * 0.35 + 4, base - h + 34, w * 0.3 - 8, 42, fill="#4a6a80")
        x += w + 6
        i += 1
    s.rect(0, 1040, W, 20, fill="#6a5040")
    # shingle beach with a rowing boat and the nets drying on poles
    s.rect(0, 1150, W, H - 1150, fill=s.lin([(0, "#c8b8a0"), (1, "#8a7a66")]))
    for _ in range(260):
        y = rng.uniform(1150, H)
        k = 4 + 14 * (y - 1150) / (H - 1150)
        s.ellipse(rng.uniform(0, W), y, k, k * 0.6, fill=rng.choice(("#d8ccb8", "#a8988a", "#b8a890", "#e6dccc")),
                  opacity=0.9)
    for x0, x1, top in ((60, 620, 1180), (520, 1040, 1260)):
        for px in (x0, x1):
            post(s, px, top, top + 420, w=22, colour="#5a4030")
        s.line(x0, top + 10, x1, top + 10, stroke="#5a4030", width=5)
        net_bottom = top + 360
        n = 16
        for k in range(n + 1):
            t = k / n
            xx = x0 + (x1 - x0) * t
            sag = 30 * math.sin(math.pi * t)
            s.line(xx, top + 12, xx + 10 * math.sin(t * 9), net_bottom + sag, stroke="#3f6a7a", width=2, opacity=0.7)
        for j in range(1, 12):
            y = top + 12 + (net_bottom - top) * j / 12
            pts = [(x0 + (x1 - x0) * k / 10, y + 30 * math.sin(math.pi * k / 10) * j / 12) for k in range(11)]
            s.polyline(pts, stroke="#3f6a7a", width=2, opacity=0.7)
        for k in range(6):
            fx = x0 + (x1 - x0) * (k + 0.5) / 6
            s.circle(fx, net_bottom + 30 * math.sin(math.pi * (k + 0.5) / 6), 12, fill=rng.choice((pt.TOMATO, pt.GOLD, pt.CREAM)))
    # an upturned rowing boat
    s.path(P().M(80, 1760).Q(300, 1640, 560, 1700).L(560, 1760).Z(), fill="#3f86b0")
    s.path(P().M(80, 1760).Q(300, 1640, 560, 1700), fill="none", stroke=pt.CREAM, stroke_width=8)
    s.rect(60, 1756, 520, 14, fill="#1e1008", opacity=0.2)
    # crates of crabs and shells, buoys and an anchor in front
    pt.crate(s, rng, 600, 1900, 300, 140, colour="#b88a5a")
    for i in range(3):
        crab(s, 660 + i * 90, 1750, 48)
    for i in range(8):
        shell(s, rng.uniform(60, 540), rng.uniform(1820, 1900), rng.uniform(22, 32))
    buoy(s, 960, 1820, 50, c1="#f2c35a")
    buoy(s, 1010, 1880, 40)
    rope_coil(s, 330, 1880, 90)
    for _ in range(5):
        pt.gull(s, rng.uniform(200, 1000), rng.uniform(280, 600), rng.uniform(12, 20))
    warm_wash(s, "#ffe0a0", 0.05)
    vignette(s, strength=0.28)
    return s.text()


PACK = [
    ("01_harbour_stalls", 201, harbour_stalls),
    ("02_fish_stand", 202, fish_stand),
    ("03_fruit_by_the_sea", 203, fruit_by_the_sea),
    ("04_lighthouse_market", 204, lighthouse_market),
    ("05_pier_at_sunset", 205, pier_at_sunset),
    ("06_boathouse_nets", 206, boathouse_nets),
]

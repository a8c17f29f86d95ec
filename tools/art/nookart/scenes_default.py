"""The default pack: pantries, kitchens, markets, gardens and orchards."""

import math

from .svg import P, mix, dark, light, blob
from . import parts as pt
from .common import W, H, new_scene, fill_shelf, vignette, warm_wash


def pantry_shelves(seed):
    s, rng = new_scene(seed)
    # sky seen through the high window, drawn first so the wall can frame it
    pt.sky(s, 380, 150, 320, 260, "#9fd0ec", "#fbe3b0")
    pt.sun(s, 610, 250, 34)
    pt.cloud(s, rng, 470, 230, 150, opacity=0.9)
    pt.hills(s, rng, 380, 700, 380, 40, "#8fb86a", bottom=410, n=3)
    wall = s.lin([(0, "#f0d9aa"), (0.5, "#e6c48a"), (1, "#c9995c")])
    pt.wall_with_holes(s, 0, 0, W, H, wall, [pt.rect_hole(380, 150, 320, 260)])
    # plaster blotches for texture
    for _ in range(26):
        s.path(blob(rng.uniform(0, W), rng.uniform(0, H), rng.uniform(40, 120), rng.uniform(30, 80), rng, 7, 0.3),
               fill=rng.choice(("#fff3d6", "#b8864e")), opacity=0.08)
    pt.window_frame(s, 380, 150, 320, 260, colour="#f6ead2", panes=(2, 2), bar=12)
    pt.light_rays(s, 540, 300, 40, 1500, 72, n=5, opacity=0.2)
    # beam with herbs and garlic
    s.rect(0, 40, W, 56, fill=s.lin([(0, pt.WOOD_L), (1, pt.WOOD_D)]))
    pt.plank_lines(s, rng, 0, 40, W, 56, pt.WOOD_D, spacing=180, opacity=0.3)
    for x in (90, 230, 850, 990):
        pt.hanging_herbs(s, rng, x, 96, 190, colour=rng.choice(("#6a8a3a", "#7a9a4a", "#8a7a3a")))
    pt.garlic_string(s, rng, 320, 96, 3)
    pt.garlic_string(s, rng, 760, 96, 3, colour="#e8d8c0")
    # the shelving unit
    s.rect(30, 470, 40, 1330, fill=dark(pt.WOOD, 0.1))
    s.rect(W - 70, 470, 40, 1330, fill=dark(pt.WOOD, 0.1))
    s.rect(70, 470, W - 140, 1330, fill=s.lin([(0, "#6a4428"), (1, "#4a2c18")]))
    pt.plank_lines(s, rng, 70, 470, W - 140, 1330, "#2a170c", spacing=120, opacity=0.35)
    for y, mh in ((740, 210), (1010, 220), (1280, 220), (1550, 230)):
        fill_shelf(s, rng, 100, W - 100, y - 14, mh * 0.8)
        s.rect(70, y - 250, W - 140, 250, fill=s.lin([(0, "#1e1008", 0.5), (1, "#1e1008", 0.25)]))
        fill_shelf(s, rng, 90, W - 90, y, mh, gap=(10, 40))
        pt.shelf(s, 50, y, W - 100, colour=pt.WOOD_L)
    # the top of the unit with baskets
    pt.shelf(s, 40, 470, W - 80, colour=pt.WOOD_L, brackets=False)
    pt.basket(s, rng, 200, 470, 200, 70, kind="potato", r=24)
    pt.basket(s, rng, 880, 470, 200, 70, kind="onion", r=24)
    pt.pot_plant(s, rng, 540, 470, 120, kind="trailing")
    # floor and what stands on it
    pt.floor_perspective(s, 0, W, 1800, H, W / 2, "#7a4a28", "#3a2010", n=12)
    s.rect(0, 1792, W, 14, fill=dark(pt.WOOD, 0.3))
    pt.sack(s, 90, 1880, 210, 220, content="#f4e6cc", rng=rng)
    pt.sack(s, 300, 1890, 170, 170, colour="#c8b088", content="#c8823a", rng=rng)
    pt.crate(s, rng, 700, 1890, 260, 120, "apple", 30)
    pt.cat(s, 560, 1880, 110, colour="#e3a05a", stripes="#b8733a")
    warm_wash(s, "#ffcf80", 0.08)
    vignette(s, strength=0.4)
    return s.text()


def cobbles(s, rng, y0, y1, colour="#b8a48a"):
    s.rect(0, y0, W, y1 - y0, fill=s.lin([(0, mix(colour, "#e8d8c0", 0.3)), (1, dark(colour, 0.15))]))
    y = y0 + 4
    row = 0
    while y < y1:
        t = (y - y0) / (y1 - y0)
        h = 8 + 46 * t
        w = h * 1.8
        x = -rng.uniform(0, w)
        while x < W:
            s.ellipse(x + w / 2, y + h / 2, w * 0.45, h * 0.38,
                      fill=mix(colour, rng.choice(("#fff4e0", "#6a5240")), rng.uniform(0.05, 0.3)))
            x += w * rng.uniform(0.95, 1.1)
        y += h * 0.85
        row += 1


def market_stalls(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 1000, "#7fbde2", "#fbe6bc", mid="#bfe0ee")
    pt.sun(s, 820, 260, 60, halo_r=420)
    for cx, cy, w in ((220, 200, 300), (640, 120, 220), (930, 420, 260)):
        pt.cloud(s, rng, cx, cy, w, opacity=0.92)
    pt.birds(s, rng, 300, 280, 400, 160, 5)
    pt.hills(s, rng, 0, W, 780, 90, "#a8c48a", bottom=1000, n=5)
    # the town behind the square, softened by distance
    pt.house_row(s, rng, -20, W + 40, 980, 300, ["#f0d8b8", "#e8c8a0", "#f6e4cc", "#e4c0a0", "#f2dcc0"],
                 roof="#c27a5a")
    s.rect(0, 640, W, 360, fill="#fbe6bc", opacity=0.25)
    cobbles(s, rng, 980, H)
    # lamp posts and the bunting strung between them
    for x in (60, 1020):
        s.rect(x - 8, 520, 16, 560, fill="#3a3a3a")
        s.rect(x - 22, 500, 44, 40, fill="#3a3a3a", rx=6)
        s.rect(x - 14, 508, 28, 26, fill="#fff2c0")
    pt.bunting(s, 60, 560, 1020, 560, 120, 14, [pt.TOMATO, pt.GOLD, "#3f8ab0", pt.LEAF, pt.CREAM], size=44)
    # back row of stalls
    shelf_back = lambda x0, x1, y0, y1: (fill_shelf(s, rng, x0, x1, y1 - 20, (y1 - y0) * 0.5,
                                                    {"jar": 4, "bottle": 2, "cloth_jar": 2}),
                                         pt.shelf(s, x0 - 10, y1 - 20, x1 - x0 + 20, thick=12, brackets=False))
    pt.stall(s, rng, 40, 1240, 470, 420, "#3f8ab0", pt.CREAM, [("lemon", 13), ("lime", 12), ("orange", 14)],
             hanging=["herbs", "garlic", "herbs"])
    pt.stall(s, rng, 570, 1240, 470, 420, pt.LEAF, pt.CREAM, [("bread", 0), ("jars", 0)], back=shelf_back)
    # the big stall in front
    pt.stall(s, rng, -30, 1930, 1140, 680, pt.TOMATO, pt.CREAM,
             [("apple", 24), ("orange", 22), ("tomato", 22), ("pear", 22)], back=shelf_back,
             hanging=["garlic", "lantern", "herbs", "lantern", "garlic"])
    # baskets and crates on the cobbles
    pt.basket(s, rng, 150, 1910, 200, 80, kind="peach", r=22)
    pt.pot_plant(s, rng, 960, 1910, 120, pot="#c0603a", kind="round", leaf="#6aa84a")
    warm_wash(s, "#ffd98a", 0.06)
    vignette(s, strength=0.3)
    return s.text()


def farmhouse_kitchen(seed):
    s, rng = new_scene(seed)
    # garden outside the big window
    wx, wy, ww, wh = 300, 260, 480, 560
    pt.sky(s, wx, wy, ww, wh, "#9fd0ec", "#fbe8c0")
    pt.sun(s, wx + 380, wy + 120, 40, halo_r=250)
    pt.cloud(s, rng, wx + 150, wy + 110, 180)
    ridge = pt.hills(s, rng, wx, wx + ww, wy + 380, 60, "#9fc27a", bottom=wy + wh, n=3)
    pt.hills(s, rng, wx, wx + ww, wy + 460, 40, "#7aa85a", bottom=wy + wh, n=3)
    for tx in (wx + 70, wx + 200, wx + 400):
        pt.round_tree(s, rng, tx, wy + 470 + rng.uniform(-10, 10), 150, leaf="#6a9a4a", fruit="apple")
    pt.fence(s, wx, wx + ww, wy + wh - 10, 50, spacing=30)
    pt.flowers(s, rng, wx + 10, wx + ww - 10, wy + wh - 40, wy + wh - 10, 20, [pt.TOMATO, pt.GOLD, "#e07a9a", pt.CREAM], 5)
    _ = ridge
    # walls: plaster above, tiles behind the range and counter
    wall = s.lin([(0, "#f4e4c4"), (1, "#e6c896")])
    pt.wall_with_holes(s, 0, 0, W, 1300, wall, [pt.rect_hole(wx, wy, ww, wh)])
    s.rect(0, 980, W, 320, fill="#f6f0e4")
    pt.tile_grid(s, 0, 980, W, 320, 60, 60, "#c8b898", offset_rows=False, opacity=0.6)
    s.rect(0, 972, W, 10, fill=pt.WOOD_D)
    pt.window_frame(s, wx, wy, ww, wh, colour="#f6f0e4", panes=(3, 3), bar=12)
    pt.curtain(s, wx - 60, wy - 40, 130, wh + 40, "#e8b84a", side=1)
    pt.curtain(s, wx + ww - 70, wy - 40, 130, wh + 40, "#e8b84a", side=-1)
    pt.light_rays(s, wx + ww * 0.6, wy + wh * 0.3, 30, 1400, 110, n=4, opacity=0.16)
    # pot rack across the top
    s.rect(60, 110, W - 120, 16, fill=pt.WOOD_D, rx=8)
    for i, x in enumerate(range(140, W - 100, 130)):
        pt.hanging_pan(s, x, 126, rng.uniform(30, 44), copper=(i % 2 == 0))
    # plate rack on the left wall, clock on the right
    s.rect(40, 300, 200, 240, fill=pt.WOOD, rx=6)
    for j in range(2):
        for i in range(3):
            pt.standing_plate(s, 80 + i * 60, 360 + j * 110, 30, rim=rng.choice(("#3f7a9a", pt.TOMATO, pt.LEAF)))
        s.rect(40, 400 + j * 110, 200, 12, fill=pt.WOOD_D)
    pt.clock(s, 920, 400, 70)
    pt.shelf(s, 840, 640, 220, thick=18)
    for i in range(3):
        pt.jar(s, rng, 860 + i * 66, 640, 54, 90, rng.choice(("#e9a23a", "#d8432c", "#7a3a6a")), label=pt.CREAM)
    # the range on the left, counter on the right
    pt.stove(s, 40, 1300, 380, 420, colour="#2f5a4a")
    pt.kettle(s, 150, 900, 120)
    pt.steam(s, 220, 800, 120)
    s.rect(460, 1060, W - 460, 240, fill=pt.WOOD)
    for i in range(3):
        s.rect(480 + i * 200, 1086, 180, 190, fill="none", stroke=pt.WOOD_D, stroke_width=4, rx=4)
        s.circle(570 + i * 200, 1110, 8, fill=pt.GOLD)
    s.rect(440, 1040, W - 440, 28, fill=pt.WOOD_L)
    pt.cutting_board(s, 500, 1040, 260, 30)
    pt.loaf(s, 620, 1012, 180, 90)
    pt.basket(s, rng, 900, 1040, 220, 70, kind="tomato", r=20)
    pt.bottle(s, 800, 1040, 40, 130, "#5a8a3a")
    # floor and the big table in front
    pt.checker_floor(s, 0, W, 1300, H, W / 2, "#c8a06a", "#a87a4a", n=10, rows=9)
    pt.table(s, 40, 1600, 1000, 320, top_colour=pt.WOOD_L, cloth="#f6ead2", cloth_check=pt.TOMATO, depth=120)
    pt.round_bread(s, 300, 1560, 90, seeds=True, rng=rng)
    pt.baguette(s, 560, 1540, 300, 44, angle=-8)
    pt.basket(s, rng, 810, 1580, 240, 70, kind="apple", r=24, handle=False)
    pt.cup(s, 460, 1600, 60, drink="#8a5a2a")
    pt.jar(s, rng, 640, 1610, 70, 100, "#e9a23a", lid=pt.TOMATO, label=pt.CREAM)
    warm_wash(s, "#ffcf80", 0.07)
    vignette(s, strength=0.35)
    return s.text()


def kitchen_garden(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 900, "#78b8e0", "#f6e8c8", mid="#b8dcef")
    pt.sun(s, 200, 220, 56, halo_r=380)
    for cx, cy, w in ((560, 180, 320), (900, 320, 240), (260, 480, 200)):
        pt.cloud(s, rng, cx, cy, w)
    pt.hills(s, rng, 0, W, 700, 120, "#b4cc92", bottom=900, n=4)
    for x in (120, 260, 860, 980):
        pt.cypress(s, x, 760 + rng.uniform(-10, 10), rng.uniform(180, 240), colour="#5a8a4a")
    pt.hills(s, rng, 0, W, 800, 60, "#8cb86a", bottom=1000, n=5)
    # greenhouse in the middle distance
    gx, gy, gw, gh = 560, 560, 380, 300
    s.poly([(gx, gy + 90), (gx + gw / 2, gy), (gx + gw, gy + 90), (gx + gw, gy + gh), (gx, gy + gh)],
           fill=s.lin([(0, "#dff0f4"), (1, "#a8cdd6")]), opacity=0.85)
    for i in range(1, 6):
        x = gx + gw * i / 6
        s.line(x, gy + 90 - (90 * (1 - abs(i - 3) / 3)), x, gy + gh, stroke="#f6f6f0", width=5)
    s.polyline([(gx, gy + 90), (gx + gw / 2, gy), (gx + gw, gy + 90)], stroke="#f6f6f0", width=7)
    s.rect(gx, gy + 90, gw, 6, fill="#f6f6f0")
    s.rect(gx, gy + gh - 6, gw, 8, fill="#f6f6f0")
    for i in range(8):
        pt.pot_plant(s, rng, gx + 30 + i * 46, gy + gh - 10, 30, pot="#c0603a", kind="round", leaf="#5a9a3a")
    pt.fence(s, 0, W, 930, 90, spacing=40)
    # the ground and raised beds running toward us
    s.rect(0, 920, W, H - 920, fill=s.lin([(0, "#9cbc6a"), (1, "#6a8a3a")]))
    # path down the middle
    s.poly([(500, 920), (580, 920), (780, H), (300, H)], fill=s.lin([(0, "#e0c89a"), (1, "#c8a472")]))
    for j in range(14):
        t = (j / 14) ** 1.4
        y = 930 + (H - 930) * t
        s.ellipse(540 + (rng.uniform(-1, 1) * 120 * t), y, 18 + 50 * t, 6 + 14 * t, fill="#b8946a", opacity=0.6)
    beds = [(80, 990, 340, 1090, "cabbage"), (640, 990, 1000, 1090, "carrot"),
            (40, 1160, 380, 1330, "carrot"), (700, 1160, 1060, 1330, "cabbage"),
            (-20, 1420, 330, 1680, "cabbage"), (760, 1420, 1100, 1680, "carrot")]
    for x0, y0, x1, y1, crop in beds:
        s.rect(x0, y0, x1 - x0, y1 - y0, fill="#6a4428", rx=6)
        s.rect(x0, y1 - (y1 - y0) * 0.3, x1 - x0, (y1 - y0) * 0.3, fill=pt.WOOD, rx=4)
        s.rect(x0, y0, x1 - x0, 10, fill=pt.WOOD_L, rx=4)
        size = (y1 - y0) * 0.28
        n = int((x1 - x0) / (size * 1.6))
        for i in range(n):
            cx = x0 + (x1 - x0) * (i + 0.5) / n
            for row in (0.3, 0.62):
                cy = y0 + (y1 - y0) * row
                if crop == "cabbage":
                    pt.cabbage(s, cx, cy, size * 0.55)
                else:
                    pt.carrot_tops(s, cx, cy + size * 0.2, size * 0.9)
    # bean poles and sunflowers along the fence
    for x in (60, 140, 220):
        s.line(x, 940, x + 30, 700, stroke=pt.WOOD, width=6)
        for k in range(8):
            s.ellipse(x + 4 + k * 3.5 + rng.uniform(-8, 8), 920 - k * 28, 10, 6, fill=pt.LEAF)
    for x in (820, 900, 980, 1050):
        pt.sunflower(s, x, 950, rng.uniform(200, 260), rng)
    # things left by the gardener
    pt.watering_can(s, 440, 1800, 170)
    pt.wheelbarrow(s, rng, 760, 1880, 300, kind="potato")
    pt.basket(s, rng, 200, 1860, 220, 80, kind="tomato", r=22)
    pt.grass_tufts(s, rng, 0, W, 1700, 1920, 40, size=20)
    pt.flowers(s, rng, 0, W, 1820, 1910, 18, [pt.TOMATO, pt.GOLD, pt.CREAM, "#e07a9a"], 8)
    warm_wash(s, "#ffe0a0", 0.06)
    vignette(s, strength=0.28)
    return s.text()


def orchard(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 1000, "#f2a878", "#fff0c8", mid="#fbd49a")
    pt.sun(s, 540, 760, 90, colour="#fff6d8", halo="#ffd27a", halo_r=700)
    for cx, cy, w in ((200, 240, 300), (780, 180, 360), (600, 420, 240)):
        pt.cloud(s, rng, cx, cy, w, colour="#ffe4c4", shade="#f0b890", opacity=0.85)
    pt.birds(s, rng, 600, 300, 300, 160, 6, colour="#7a4a3a")
    pt.hills(s, rng, 0, W, 820, 100, "#d8b07a", bottom=1000, n=4)
    pt.hills(s, rng, 0, W, 880, 60, "#b8a060", bottom=1000, n=5)
    s.rect(0, 900, W, H - 900, fill=s.lin([(0, "#c8b460"), (0.4, "#9aa84a"), (1, "#6a8a34")]))
    # rows of apple trees marching into the distance
    vx, vy = 540, 900
    for depth in range(7, -1, -1):
        t = depth / 7.0
        scale = 1.0 - 0.85 * t
        ground = vy + (H - vy) * (1 - t) ** 2 * 0.85 + 10
        for side in (-1, 1):
            x = vx + side * (80 + 900 * (1 - t) ** 1.6)
            leaf = mix("#5a9a3a", "#d8c080", t * 0.6)
            pt.round_tree(s, rng, x, ground, 560 * scale, leaf=leaf, trunk=mix(pt.WOOD_D, "#c8a070", t * 0.5),
                          fruit="apple" if t < 0.7 else None, light_side=-side)
    # grass path between the rows
    s.poly([(520, 900), (560, 900), (900, H), (180, H)], fill="#a8b45a", opacity=0.5)
    for _ in range(9):
        pt.fruit(s, rng.uniform(80, 1000), rng.uniform(1760, 1900), 16, rng.choice(("apple", "green_apple")))
    pt.grass_tufts(s, rng, 0, W, 1500, 1920, 60, colour="#4a6a2a", size=22)
    pt.ladder(s, 900, 1440, 1010, 1060, width=64)
    # crates stacked at the end of the row
    pt.crate(s, rng, 30, 1900, 300, 130)
    pt.crate(s, rng, 50, 1770, 270, 120, "apple", 24)
    pt.crate(s, rng, 760, 1905, 260, 110, "green_apple", 22)
    pt.basket(s, rng, 470, 1860, 240, 100, kind="apple", r=24)
    # a laden branch reaching in from the top corner
    s.path(P().M(-30, 40).C(200, 60, 360, 150, 560, 140).C(600, 138, 640, 150, 660, 170).C(600, 170, 540, 175, 500, 180)
           .C(330, 200, 180, 110, -30, 110).Z(), fill="#4a2e1c")
    for _ in range(22):
        lx, ly = rng.uniform(0, 640), rng.uniform(60, 230)
        a = rng.uniform(-50, 50)
        s.ellipse(lx, ly, 34, 14, fill=rng.choice(("#4a8a3a", "#3c7330", "#5a9a3a")),
                  transform=f"rotate({a:.0f} {lx:.1f} {ly:.1f})")
    for x in (120, 260, 400, 540):
        s.line(x, 130, x + 6, 200, stroke="#4a2e1c", width=4)
        pt.fruit(s, x + 6, 222, 26, "apple")
    pt.light_rays(s, 540, 760, 70, 1300, 90, colour="#fff0c0", n=6, opacity=0.12)
    warm_wash(s, "#ffb060", 0.08)
    vignette(s, colour="#3a1a08", strength=0.35)
    return s.text()


def bakery_window(seed):
    s, rng = new_scene(seed)
    # shop front
    pt.bricks(s, rng, 0, 0, W, H, "#b0604a")
    s.rect(60, 300, W - 120, 1220, fill="#2f5a4a", rx=8)
    # the window display: a warm interior behind glass
    ix, iy, iw, ih = 110, 420, W - 220, 900
    s.rect(ix, iy, iw, ih, fill=s.lin([(0, "#f6d49a"), (1, "#d8a060")]))
    s.glow(ix + iw / 2, iy + 200, 600, "#fff2c0", 0.5)
    for y in (640, 880, 1120):
        pt.shelf(s, ix, y, iw, thick=16, colour=pt.WOOD_L, brackets=False)
    for i in range(4):
        pt.loaf(s, ix + 100 + i * 205, 640, 170, 90, colour=rng.choice(("#c47d35", "#b86e2e", "#d8953e")))
    for i in range(3):
        pt.round_bread(s, ix + 140 + i * 280, 880, 80, colour=rng.choice(("#a8602a", "#c47d35")), seeds=True, rng=rng)
    pt.cake_stand(s, ix + iw - 140, 1120, 200)
    pt.cake(s, ix + iw - 140, 1076, 150, 110)
    for i in range(5):
        pt.croissant(s, ix + 80 + i * 110, 1090, 100)
    pt.baguette(s, ix + iw / 2, 1250, 500, 50, angle=-4)
    pt.basket(s, rng, ix + 160, 1310, 220, 70, handle=False)
    for i in range(3):
        pt.pretzel(s, ix + 110 + i * 60, 1220, 26)
    pt.basket(s, rng, ix + iw - 160, 1310, 220, 70, handle=False)
    for i in range(4):
        pt.croissant(s, ix + iw - 230 + i * 46, 1240, 70)
    # glass: reflections across the whole pane
    for x0, w0 in ((ix + 60, 90), (ix + 200, 40), (ix + 560, 120)):
        s.poly([(x0, iy + ih), (x0 + 260, iy), (x0 + 260 + w0, iy), (x0 + w0, iy + ih)], fill="#ffffff", opacity=0.12)
    pt.window_frame(s, ix, iy, iw, ih, colour="#2f5a4a", panes=(2, 1), bar=14, sill=False)
    # sign board and awning
    s.rect(80, 170, W - 160, 110, fill="#2f5a4a", rx=10)
    s.rect(96, 186, W - 192, 78, fill="none", stroke=pt.GOLD, stroke_width=4, rx=6)
    pt.baguette(s, 540, 225, 260, 40)
    for x in (300, 780):
        pt.round_bread(s, x, 248, 32)
    pt.awning(s, 40, 300, W - 80, 120, pt.CREAM, "#3f8a6a", stripes=10)
    # the base of the shop front and a flower box
    s.rect(60, 1330, W - 120, 190, fill=dark("#2f5a4a", 0.15))
    for x in (120, 560):
        s.rect(x, 1360, 400, 130, fill="none", stroke=pt.GOLD, stroke_width=3, rx=6, opacity=0.7)
    s.rect(80, 1290, W - 160, 60, fill=pt.WOOD, rx=4)
    pt.bush(s, rng, 250, 1300, 300, colour="#5a9a3a", flowers=[pt.TOMATO, "#e07a9a", pt.CREAM])
    pt.bush(s, rng, 830, 1300, 300, colour="#5a9a3a", flowers=[pt.TOMATO, pt.GOLD, pt.CREAM])
    # wall lamps
    for x in (40, 1040):
        pt.lantern(s, x, 560, 60)
    # pavement with a crate of loaves and a bench
    s.rect(0, 1520, W, H - 1520, fill=s.lin([(0, "#c8b49a"), (1, "#9a8468")]))
    pt.tile_grid(s, 0, 1520, W, H - 1520, 180, 90, "#7a6450", opacity=0.5)
    s.rect(0, 1520, W, 20, fill="#8a7460")
    pt.crate(s, rng, 660, 1860, 300, 130, colour="#b88050")
    for i in range(4):
        pt.baguette(s, 700 + i * 60, 1700, 200, 34, angle=-70)
    s.rect(80, 1740, 440, 26, fill=pt.WOOD, rx=6)
    s.rect(80, 1640, 440, 22, fill=pt.WOOD_L, rx=6)
    for x in (110, 470):
        s.rect(x, 1766, 16, 110, fill="#3a3a3a")
    pt.cat(s, 330, 1740, 100, colour="#5a5a5a", sleeping=True)
    warm_wash(s, "#ffcf80", 0.06)
    vignette(s, strength=0.3)
    return s.text()


def farmers_market(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 900, "#88c4e8", "#fbeac4", mid="#c4e2f0")
    pt.sun(s, 880, 180, 50, halo_r=360)
    for cx, cy, w in ((300, 160, 340), (700, 320, 220)):
        pt.cloud(s, rng, cx, cy, w)
    pt.hills(s, rng, 0, W, 640, 140, "#a8c48a", bottom=900, n=4)
    for x in range(-40, W + 60, 90):
        pt.round_tree(s, rng, x + rng.uniform(-20, 20), 700 + rng.uniform(-20, 10), rng.uniform(150, 200),
                      leaf=mix("#5a9a3a", "#b8d0a0", 0.35))
    s.rect(0, 700, W, H - 700, fill=s.lin([(0, "#b8cc7a"), (1, "#7a9a44")]))
    # white tents receding in two rows
    for depth in range(4, -1, -1):
        t = depth / 4
        k = 1 - 0.7 * t
        yb = 760 + 520 * (1 - t) ** 1.5
        for side in (-1, 1):
            cx = 540 + side * (120 + 380 * (1 - t))
            pt.tent(s, cx, yb, 300 * k, 300 * k, colour=mix("#f6f0e4", "#dde8e0", t * 0.5),
                    stripe=(pt.TOMATO if (depth + side) % 2 else "#3f8ab0"))
            if k > 0.5:
                s.rect(cx - 120 * k, yb - 70 * k, 240 * k, 70 * k, fill=pt.WOOD, opacity=0.9)
                for i in range(5):
                    pt.fruit(s, cx - 90 * k + i * 45 * k, yb - 78 * k, 14 * k,
                             rng.choice(("apple", "orange", "lemon", "tomato")))
    pt.bunting(s, 0, 760, W, 760, 140, 16, [pt.TOMATO, pt.GOLD, "#3f8ab0", pt.CREAM], size=34)
    pt.hay_bale(s, 40, 1420, 220, 110)
    pt.hay_bale(s, 820, 1400, 220, 110)
    pt.pumpkin(s, 150, 1440, 120)
    pt.pumpkin(s, 920, 1420, 100, colour="#f0a030")
    # the long table right in front
    pt.table(s, 20, 1700, 1040, 240, top_colour=pt.WOOD, cloth="#f6ead2", cloth_check="#3f8ab0", depth=180)
    pt.crate(s, rng, 60, 1660, 220, 90, "tomato", 22, heap=3)
    pt.crate(s, rng, 300, 1640, 200, 90, "lemon", 20, heap=3)
    pt.basket(s, rng, 650, 1640, 200, 70, kind="plum", r=20)
    pt.grapes(s, 860, 1570, 14)
    for i in range(3):
        pt.jar(s, rng, 520 + i * 44, 1660, 40, 70, pt.HONEY, lid=pt.GOLD)
    pt.cabbage(s, 960, 1630, 40)
    for i in range(4):
        pt.carrot_tops(s, 760 + i * 20, 1660, 40)
    # a bucket of sunflowers
    s.poly([(900, 1700), (1000, 1700), (990, 1600), (910, 1600)], fill="#8a9aa0")
    for x in (920, 950, 980):
        pt.sunflower(s, x, 1610, rng.uniform(160, 220), rng)
    pt.grass_tufts(s, rng, 0, W, 1300, 1500, 30, colour="#5a7a2a", size=14)
    warm_wash(s, "#ffe0a0", 0.06)
    vignette(s, strength=0.28)
    return s.text()


def tea_corner(seed):
    s, rng = new_scene(seed)
    wx, wy, ww, wh = 560, 300, 400, 620
    pt.sky(s, wx, wy, ww, wh, "#a8d4ec", "#fde8c0")
    pt.sun(s, wx + 100, wy + 160, 34, halo_r=220)
    pt.cloud(s, rng, wx + 270, wy + 120, 160)
    pt.hills(s, rng, wx, wx + ww, wy + 470, 70, "#9cc07a", bottom=wy + wh, n=3)
    for x in (wx + 60, wx + 300):
        pt.round_tree(s, rng, x, wy + 560, 200, leaf="#6aa04a")
    # striped wallpaper with a dado rail and wood panelling below
    wall = s.lin([(0, "#f4e0c0"), (1, "#e8c89a")])
    pt.wall_with_holes(s, 0, 0, W, 1300, wall, [pt.rect_hole(wx, wy, ww, wh)])
    for x in range(0, W, 90):
        if not (wx - 40 < x < wx + ww):
            s.rect(x, 0, 30, 1300, fill="#e0b880", opacity=0.35)
    s.rect(0, 1100, W, 260, fill=pt.WOOD_L)
    pt.plank_lines(s, rng, 0, 1100, W, 260, pt.WOOD_D, spacing=90, opacity=0.35)
    s.rect(0, 1090, W, 20, fill=pt.WOOD_D)
    pt.window_frame(s, wx, wy, ww, wh, colour="#f6f0e4", panes=(2, 3), bar=12)
    pt.curtain(s, wx - 80, wy - 50, 150, wh + 120, "#c8607a", side=1)
    pt.curtain(s, wx + ww - 70, wy - 50, 150, wh + 120, "#c8607a", side=-1)
    s.rect(wx - 100, wy - 70, ww + 200, 20, fill=pt.WOOD_D, rx=10)
    pt.pot_plant(s, rng, wx + 80, wy + wh + 10, 80, kind="herb")
    pt.pot_plant(s, rng, wx + 320, wy + wh + 10, 70, kind="spiky", pot="#3f7a8a")
    pt.light_rays(s, wx + 200, wy + 200, 40, 1400, 125, n=4, opacity=0.15)
    # the tea shelf on the left wall with tins and cups
    for y in (420, 640):
        pt.shelf(s, 40, y, 440)
    cols = ["#3f7a8a", pt.TOMATO, "#2f6a5a", "#c8923f", "#7a3a6a"]
    for i in range(5):
        pt.tea_tin(s, 60 + i * 84, 420, 62, rng.uniform(100, 130), cols[i], band=pt.GOLD)
    for i in range(4):
        pt.cup(s, 90 + i * 110, 640, 60, colour=rng.choice((pt.CREAM, "#d8e8f0", "#f6d8e0")), saucer=True)
    pt.picture_frame(s, 140, 780, 180, 130, "flowers")
    pt.clock(s, 400, 850, 50)
    # armchair with a sleeping cat, side table with the tea things
    pt.rug(s, 540, 1650, 520, 150, colour="#b0503a", stripe=pt.GOLD)
    s.rect(0, 1360, W, H - 1360, fill=s.lin([(0, "#8a5a34"), (1, "#6a4024")]), opacity=1)
    pt.plank_lines(s, rng, 0, 1360, W, H - 1360, "#3a2010", spacing=70, vertical=False, opacity=0.3)
    pt.rug(s, 540, 1660, 520, 170, colour="#b0503a", stripe=pt.GOLD)
    pt.armchair(s, 300, 1620, 460, colour="#3f7a8a", cushion=pt.GOLD)
    pt.cat(s, 300, 1340, 150, colour="#f0e6d8", stripes="#c8b8a8", sleeping=True)
    tx = 780
    s.ellipse(tx, 1280, 190, 40, fill=pt.WOOD_L)
    s.rect(tx - 16, 1280, 32, 300, fill=pt.WOOD_D)
    s.ellipse(tx, 1585, 110, 20, fill=pt.WOOD_D)
    s.ellipse(tx, 1272, 190, 36, fill=light(pt.WOOD_L, 0.1))
    pt.teapot(s, tx - 50, 1275, 150, colour="#3f7a8a")
    pt.steam(s, tx + 40, 1160, 110)
    pt.cup(s, tx + 100, 1290, 60, drink="#b8702a")
    pt.plate(s, tx + 20, 1300, 60)
    pt.cake(s, tx + 20, 1296, 60, 40)
    pt.pot_plant(s, rng, 980, 1700, 140, kind="spiky", pot="#c0603a", leaf="#4f8a3a")
    pt.basket(s, rng, 620, 1800, 200, 90, colour="#c8924a", handle=False, cloth="#f6ead2")
    warm_wash(s, "#ffcf80", 0.07)
    vignette(s, strength=0.35)
    return s.text()


def root_cellar(seed):
    s, rng = new_scene(seed)
    # daylight through the open door at the top of the steps
    s.rect(0, 0, W, H, fill="#3a2414")
    dx, dy, dw, dh = 390, 160, 300, 440
    pt.sky(s, dx, dy, dw, dh, "#a8d4ec", "#fde8c0")
    pt.hills(s, rng, dx, dx + dw, dy + 330, 40, "#9cc07a", bottom=dy + dh, n=3)
    pt.round_tree(s, rng, dx + 220, dy + 380, 200, leaf="#6aa04a")
    s.rect(dx, dy + 380, dw, 60, fill="#9cc07a")
    # brick vault drawn around the doorway
    vault = s.lin([(0, "#7a4a34"), (1, "#4a2c1e")])
    holes = [pt.arch_hole(dx, dy, dw, dh)]
    pt.wall_with_holes(s, 0, 0, W, 1500, vault, holes)
    for j in range(30):
        y = j * 50
        off = 0 if j % 2 else 55
        for i in range(-1, 11):
            bx = i * 110 + off
            if dx - 10 < bx + 100 and bx < dx + dw + 10 and dy - 10 < y + 46 and y < dy + dh:
                continue
            s.rect(bx + 3, y + 3, 104, 44, fill=mix("#8a5a40", rng.choice(("#1e1008", "#c08060")), rng.uniform(0, 0.3)),
                   rx=4, opacity=0.55)
    # arch of the vault over everything
    s.path(P().M(0, 0).L(W, 0).L(W, 520).Q(W, 60, W / 2, 60).Q(0, 60, 0, 520).Z(), fill="#2a170c", opacity=0.8)
    pt.light_rays(s, dx + dw / 2, dy + dh * 0.6, 50, 1500, 90, n=5, opacity=0.16)
    # steps down from the door
    for i in range(6):
        y = dy + dh + i * 60
        w = dw + i * 70
        s.rect(W / 2 - w / 2, y, w, 60, fill=mix("#9a8a7a", "#4a3a2a", i / 7))
        s.rect(W / 2 - w / 2, y, w, 8, fill="#c8b8a0", opacity=0.5)
    # shelves on both walls
    for side in (0, 1):
        x0 = 30 if side == 0 else W - 330
        for y in (760, 1000, 1240):
            fill_shelf(s, rng, x0 + 10, x0 + 290, y, 170, {"jar": 6, "cloth_jar": 2, "bottle": 1})
            pt.shelf(s, x0, y, 300, colour=pt.WOOD)
    # hanging onions, garlic and a lantern
    pt.garlic_string(s, rng, 120, 140, 4)
    pt.garlic_string(s, rng, 960, 140, 4, colour="#e0b070")
    pt.lantern(s, 260, 300, 80)
    pt.lantern(s, 820, 300, 80)
    # barrels, sacks and crates on the stone floor
    s.rect(0, 1500, W, H - 1500, fill=s.lin([(0, "#5a4a3a"), (1, "#3a2e22")]))
    pt.tile_grid(s, 0, 1500, W, H - 1500, 160, 70, "#2a2016", opacity=0.6)
    pt.barrel(s, 150, 1760, 220, 280)
    pt.barrel(s, 360, 1720, 180, 230, colour="#8a5a34")
    pt.barrel(s, 930, 1760, 220, 280)
    pt.sack(s, 560, 1800, 180, 200, content="#c8823a", rng=rng)
    pt.sack(s, 700, 1830, 160, 160, colour="#c8b088", content="#b8905a", rng=rng)
    pt.crate(s, rng, 380, 1900, 240, 110, "potato", 24)
    pt.crate(s, rng, 640, 1910, 260, 110, "apple", 26)
    pt.cat(s, 860, 1900, 90, colour="#2a2a2a", flip=True)
    s.glow(540, 1300, 900, "#ffc870", 0.12)
    vignette(s, colour="#1a0c04", strength=0.55)
    return s.text()


def picnic_meadow(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 1000, "#6fb4e0", "#f6ecd0", mid="#a8d6ee")
    pt.sun(s, 760, 200, 54, halo_r=400)
    for cx, cy, w in ((180, 300, 300), (600, 480, 360), (980, 380, 200)):
        pt.cloud(s, rng, cx, cy, w)
    pt.hills(s, rng, 0, W, 760, 160, "#b4d090", bottom=1100, n=3)
    pt.hills(s, rng, 0, W, 860, 100, "#98c070", bottom=1100, n=4)
    for x in (620, 700, 760):
        pt.round_tree(s, rng, x, 850, 130, leaf="#6a9a4a")
    # a small farmhouse on the far hill
    s.rect(820, 760, 140, 90, fill="#f3e6cc")
    s.poly([(806, 762), (890, 700), (974, 762)], fill=pt.TOMATO)
    s.rect(870, 800, 30, 50, fill=pt.WOOD_D)
    s.rect(0, 900, W, H - 900, fill=s.lin([(0, "#a8c870"), (1, "#5a8a34")]))
    pt.flowers(s, rng, 0, W, 1000, 1400, 70, [pt.TOMATO, pt.GOLD, pt.CREAM, "#e07a9a", "#a8c0f0"], 6)
    pt.grass_tufts(s, rng, 0, W, 1000, 1420, 60, colour="#5a8a34", size=16)
    # the tree whose shade we sit in
    s.ellipse(420, 1520, 520, 90, fill="#2a3a10", opacity=0.22)
    pt.big_tree(s, rng, 190, 1480, 1250, leaf="#5a9a3a", sun_dx=1.0)
    # picnic blanket in perspective
    bx = [(180, 1420), (900, 1420), (1080, 1900), (0, 1900)]
    s.poly(bx, fill="#f6ead2")
    for i in range(1, 8):
        t = i / 8
        s.line(180 + 720 * t, 1420, 0 + 1080 * t, 1900, stroke=pt.TOMATO, width=22 + 10 * t, opacity=0.5)
    for j in range(1, 6):
        t = (j / 6) ** 1.2
        y = 1420 + 480 * t
        s.line(180 - 180 * t, y, 900 + 180 * t, y, stroke=pt.TOMATO, width=14 + 14 * t, opacity=0.5)
    pt.basket(s, rng, 380, 1560, 260, 110, colour="#c8924a", cloth="#3f8ab0")
    pt.baguette(s, 600, 1560, 280, 44, angle=-20)
    pt.cheese_wheel(s, 780, 1610, 150)
    pt.grapes(s, 520, 1640, 16, colour="#8a4a8a")
    pt.bottle(s, 880, 1560, 56, 190, "#e9c86a", cap=pt.TOMATO)
    pt.cup(s, 240, 1720, 70, colour="#f6f0e4", drink="#f2c35a")
    pt.plate(s, 640, 1760, 110)
    for i in range(4):
        pt.fruit(s, 590 + i * 36, 1740, 18, rng.choice(("apple", "peach", "plum")))
    pt.fruit(s, 420, 1800, 28, "apple", leaf=True)
    # butterflies
    for _ in range(4):
        x, y = rng.uniform(500, 1000), rng.uniform(1000, 1300)
        c = rng.choice((pt.GOLD, "#f6ead2", "#e07a9a"))
        s.ellipse(x - 9, y, 9, 12, fill=c, transform=f"rotate(-20 {x - 9:.1f} {y:.1f})")
        s.ellipse(x + 9, y, 9, 12, fill=c, transform=f"rotate(20 {x + 9:.1f} {y:.1f})")
        s.line(x, y - 8, x, y + 10, stroke=pt.INK, width=2.5)
    warm_wash(s, "#ffe0a0", 0.06)
    vignette(s, strength=0.28)
    return s.text()


def deli_counter(seed):
    s, rng = new_scene(seed)
    wall = s.lin([(0, "#f3e6cc"), (1, "#e6cc9e")])
    s.rect(0, 0, W, 1300, fill=wall)
    s.rect(0, 0, W, 80, fill=pt.WOOD_D)
    # green tiles behind the counter
    s.rect(0, 820, W, 480, fill="#4f8a6a")
    pt.tile_grid(s, 0, 820, W, 480, 54, 54, "#2f5a4a", offset_rows=False, opacity=0.7)
    s.rect(0, 810, W, 14, fill=pt.WOOD_D)
    # hanging rail with sausages and cheeses
    s.rect(40, 150, W - 80, 14, fill="#6a6e72", rx=7)
    for x in (140, 420, 700):
        pt.sausages(s, x, 164, 5, 170, colour=rng.choice(("#a8442a", "#8a3a2a", "#b8603a")))
    for x in (290, 570, 900):
        s.line(x, 164, x, 220, stroke="#d8c8a8", width=3)
        s.ellipse(x, 270, 50, 56, fill="#f2c35a")
        s.path(P().M(x - 50, 270).Q(x, 230, x + 50, 270), fill="none", stroke="#c8923f", stroke_width=6)
        s.ellipse(x - 14, 260, 8, 12, fill="#fff0b0", opacity=0.6)
    # shelves of cheese wheels, jars and bottles
    for y, kind in ((520, "cheese"), (760, "jars")):
        pt.shelf(s, 40, y, W - 80)
        if kind == "cheese":
            x = 80
            while x < W - 160:
                w = rng.uniform(120, 170)
                pt.cheese_wheel(s, x + w / 2, y, w, colour=rng.choice(("#f2c35a", "#f6dc8a", "#e9a23a", "#f3ecd0")),
                                wedge=rng.random() < 0.4)
                x += w + 20
        else:
            fill_shelf(s, rng, 70, W - 70, y, 170, {"jar": 4, "bottle": 3, "can": 2})
    # pendant lamps
    for x in (270, 810):
        pt.pendant_lamp(s, x, 80, 300, 140, shade="#2f5a4a", light_len=700, light_op=0.14)
    # the glass counter
    s.rect(0, 1300, W, 620, fill=s.lin([(0, "#7a5a3a"), (1, "#4a321e")]))
    s.rect(40, 1120, W - 80, 300, fill=s.lin([(0, "#dff0f0"), (1, "#b8d8d8")]), opacity=0.55)
    s.rect(40, 1400, W - 80, 24, fill="#f3f0ea")
    trays = [("cheese", 60), ("olives", 0), ("bread", 0), ("tomato", 0)]
    for i, (kind, _) in enumerate(trays):
        x0 = 70 + i * 245
        s.rect(x0, 1340, 225, 60, fill="#f6f6f0", rx=6)
        if kind == "cheese":
            for j in range(3):
                s.poly([(x0 + 20 + j * 65, 1350), (x0 + 80 + j * 65, 1340), (x0 + 70 + j * 65, 1390)], fill="#f6d070")
        elif kind == "olives":
            for _ in range(18):
                s.ellipse(x0 + rng.uniform(20, 205), 1360 + rng.uniform(0, 30), 12, 9, fill=rng.choice(("#6a7a2a", "#3a3a2a")))
        elif kind == "bread":
            for j in range(3):
                pt.round_bread(s, x0 + 45 + j * 68, 1395, 30)
        else:
            for j in range(6):
                pt.fruit(s, x0 + 30 + j * 33, 1375, 17, "tomato")
    s.poly([(60, 1420), (240, 1120), (300, 1120), (120, 1420)], fill="#ffffff", opacity=0.18)
    s.rect(40, 1110, W - 80, 14, fill="#f3f0ea")
    pt.plank_lines(s, rng, 0, 1424, W, 496, "#2a170c", spacing=120, opacity=0.4)
    s.rect(0, 1424, W, 20, fill=pt.WOOD_L)
    # the shop counter top in front with a scale, bread and a bunch of flowers
    s.rect(0, 1680, W, 240, fill=pt.WOOD_L)
    s.rect(0, 1680, W, 14, fill=light(pt.WOOD_L, 0.3))
    s.rect(120, 1540, 180, 140, fill="#c8432c", rx=16)
    s.rect(140, 1560, 140, 60, fill="#f6f0e4", rx=8)
    s.line(210, 1590, 240, 1570, stroke=pt.INK, width=4)
    s.ellipse(210, 1530, 120, 22, fill="#c8c8c0")
    for i in range(3):
        pt.fruit(s, 160 + i * 40, 1510, 20, "orange")
    pt.cutting_board(s, 420, 1690, 320, 36)
    pt.cheese_wheel(s, 560, 1660, 160)
    pt.baguette(s, 820, 1640, 260, 40, angle=-12)
    pt.jar(s, rng, 930, 1700, 90, 160, "#7aaa5a", lid=pt.TOMATO, label=pt.CREAM)
    for _ in range(6):
        pt.fruit(s, rng.uniform(330, 420), rng.uniform(1650, 1670), 14, "lemon")
    warm_wash(s, "#ffcf80", 0.07)
    vignette(s, strength=0.35)
    return s.text()


def honey_stand(seed):
    s, rng = new_scene(seed)
    pt.sky(s, 0, 0, W, 900, "#7cbce2", "#fdeccc", mid="#b8dcef")
    pt.sun(s, 240, 180, 60, halo_r=420)
    for cx, cy, w in ((640, 200, 320), (940, 360, 220), (300, 440, 200)):
        pt.cloud(s, rng, cx, cy, w)
    pt.hills(s, rng, 0, W, 680, 130, "#c8d49a", bottom=900, n=4)
    pt.hills(s, rng, 0, W, 770, 70, "#a8c47a", bottom=1000, n=5)
    s.rect(0, 780, W, H - 780, fill=s.lin([(0, "#b8c870"), (1, "#6a8a34")]))
    # a field of sunflowers behind the stand
    for row in range(4):
        y = 880 + row * 70
        h = 130 + row * 60
        for i in range(13 - row * 2):
            x = (i + 0.5) * W / (13 - row * 2) + rng.uniform(-20, 20)
            pt.sunflower(s, x, y + h, h, rng)
    # beehives on the left
    for i, x in enumerate((100, 230)):
        pt.beehive(s, x, 1320 + i * 20, 120, colour=rng.choice(("#f3e6cc", "#d8e8f0")))
    for _ in range(10):
        bx, by = rng.uniform(60, 340), rng.uniform(1050, 1250)
        s.ellipse(bx, by, 7, 5, fill=pt.GOLD)
        s.line(bx - 2, by - 5, bx - 2, by + 5, stroke=pt.INK, width=2)
        s.ellipse(bx, by - 6, 5, 3, fill="#ffffff", opacity=0.7)
    # the country road
    s.poly([(640, 1250), (760, 1250), (1080, 1700), (1080, 1920), (700, 1920)], fill="#d8c090")
    # the wooden farm stand
    sx, sy, sw = 360, 1040, 640
    s.poly([(sx - 50, sy + 80), (sx + sw / 2, sy - 60), (sx + sw + 50, sy + 80)], fill=pt.TOMATO)
    s.poly([(sx - 50, sy + 80), (sx + sw + 50, sy + 80), (sx + sw + 30, sy + 100), (sx - 30, sy + 100)], fill=dark(pt.TOMATO, 0.3))
    for x in (sx, sx + sw - 24):
        s.rect(x, sy + 90, 24, 760, fill=pt.WOOD_D)
    s.rect(sx + 24, sy + 100, sw - 48, 560, fill="#5a371e")
    pt.plank_lines(s, rng, sx + 24, sy + 100, sw - 48, 560, "#3a2010", spacing=70, opacity=0.5)
    for y in (sy + 330, sy + 560):
        pt.shelf(s, sx + 24, y, sw - 48, colour=pt.WOOD_L, brackets=False)
    for y in (sy + 330, sy + 560):
        x = sx + 50
        while x < sx + sw - 120:
            w = rng.uniform(70, 90)
            pt.cloth_jar(s, rng, x, y, w, w * 1.4, rng.choice((pt.HONEY, "#f0b030", "#d88a1a")),
                         cloth=rng.choice((pt.TOMATO, "#3f8ab0", "#5a9a3a", pt.GOLD)))
            x += w + 14
    s.rect(sx - 20, sy + 660, sw + 40, 40, fill=pt.WOOD_L)
    s.rect(sx, sy + 700, sw, 150, fill=pt.WOOD)
    pt.plank_lines(s, rng, sx, sy + 700, sw, 150, pt.WOOD_D, spacing=80, opacity=0.4)
    pt.basket(s, rng, sx + 140, sy + 660, 200, 70, kind="peach", r=20)
    pt.basket(s, rng, sx + 470, sy + 660, 200, 70, kind="plum", r=20)
    # little honesty box
    s.rect(sx + 290, sy + 590, 80, 70, fill="#3f7a8a", rx=4)
    s.rect(sx + 310, sy + 602, 40, 6, fill=pt.INK)
    # pumpkins, hay and flowers in front
    pt.hay_bale(s, 60, 1800, 300, 140)
    pt.pumpkin(s, 210, 1680, 160)
    pt.pumpkin(s, 420, 1880, 200, colour="#f0a030")
    pt.pumpkin(s, 620, 1890, 140, colour="#e8c87a")
    pt.crate(s, rng, 760, 1900, 260, 110, "apple", 26)
    pt.grass_tufts(s, rng, 0, W, 1750, 1920, 30, colour="#4a6a2a", size=24)
    warm_wash(s, "#ffe0a0", 0.07)
    vignette(s, strength=0.28)
    return s.text()


PACK = [
    ("01_pantry_shelves", 101, pantry_shelves),
    ("02_market_stalls", 102, market_stalls),
    ("03_farmhouse_kitchen", 103, farmhouse_kitchen),
    ("04_kitchen_garden", 104, kitchen_garden),
    ("05_orchard_evening", 105, orchard),
    ("06_bakery_window", 106, bakery_window),
    ("07_farmers_market", 107, farmers_market),
    ("08_tea_corner", 108, tea_corner),
    ("09_root_cellar", 109, root_cellar),
    ("10_meadow_picnic", 110, picnic_meadow),
    ("11_deli_counter", 111, deli_counter),
    ("12_honey_stand", 112, honey_stand),
]

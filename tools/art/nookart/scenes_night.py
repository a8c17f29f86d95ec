"""The night kitchen pack: cosy evening kitchens, lamplight and moonlit windows.

Each scene is drawn in its daytime colours, then dimmed by one overlay that
stays clear around the main lamp, and lit again with warm glows on top.
"""

from .svg import P, dark, light
from . import parts as pt
from .common import W, H, new_scene, fill_shelf, vignette

NIGHT = "#0c1230"
LAMP = "#ffc870"
MOONLIGHT = "#cfe0ff"


def night_sky(s, rng, x, y, w, h, moon_at=None, moon_r=60, star_count=40):
    pt.sky(s, x, y, w, h, "#141c44", "#3a4a84", mid="#24306a")
    pt.stars(s, rng, x + 8, y + 8, w - 16, h * 0.7, star_count)
    if moon_at:
        pt.moon(s, moon_at[0], moon_at[1], moon_r, "#24306a")


def dim(s, cx, cy, clear_r, strength=0.78, colour=NIGHT):
    """Darken everything except a pool around (cx, cy)."""
    s.rect(0, 0, W, H, fill=s.rad([(0, colour, 0), (0.3, colour, strength * 0.35), (1, colour, strength)],
                                  cx=cx, cy=cy, r=clear_r, user=True))


def night_town(s, rng, x0, x1, ground, height):
    pt.house_row(s, rng, x0, x1, ground, height, ["#2a3158", "#323a66", "#262c50"], roof="#1e2444",
                 windows_lit=0.45)


def flames(s, cx, yb, w):
    s.glow(cx, yb - w * 0.3, w * 2.4, "#ff9a3a", 0.55)
    for colour, scale in (("#e8541e", 1.0), ("#ff9a2a", 0.72), ("#ffe070", 0.42)):
        hw = w * 0.5 * scale
        hh = w * 0.95 * scale
        d = P().M(cx - hw, yb)
        d.Q(cx - hw * 1.1, yb - hh * 0.5, cx - hw * 0.4, yb - hh * 0.8)
        d.Q(cx - hw * 0.3, yb - hh * 0.5, cx - hw * 0.05, yb - hh * 0.6)
        d.Q(cx, yb - hh * 1.1, cx + hw * 0.2, yb - hh)
        d.Q(cx + hw * 0.3, yb - hh * 0.6, cx + hw * 0.5, yb - hh * 0.75)
        d.Q(cx + hw * 1.1, yb - hh * 0.4, cx + hw, yb).Z()
        s.path(d, fill=colour)


def books(s, rng, x, yb, n, max_h=110):
    for _ in range(n):
        w = rng.uniform(18, 30)
        h = rng.uniform(0.7, 1.0) * max_h
        c = rng.choice((pt.TOMATO, "#3f7a8a", "#5a9a6a", pt.GOLD, "#7a3a6a", "#2f4a6a"))
        s.rect(x, yb - h, w, h, fill=c, rx=2)
        s.rect(x + 3, yb - h * 0.8, w - 6, 4, fill=pt.CREAM, opacity=0.6)
        s.rect(x + 3, yb - h * 0.3, w - 6, 3, fill=pt.CREAM, opacity=0.4)
        x += w + 2
    return x


def chair(s, cx, yb, w, colour=pt.WOOD, flip=False):
    with s.at(cx, yb, flip=flip):
        s.rect(-w * 0.45, -w * 0.95, w * 0.9, w * 0.1, fill=colour, rx=4)
        s.rect(-w * 0.5, -w * 0.5, w, w * 0.1, fill=light(colour, 0.1), rx=4)
        for x in (-0.42, 0.36):
            s.rect(w * x, -w * 0.5, w * 0.07, w * 0.5, fill=dark(colour, 0.2))
        s.rect(-w * 0.42, -w * 1.5, w * 0.07, w * 1.0, fill=dark(colour, 0.1))
        s.rect(-w * 0.42, -w * 1.5, w * 0.07 + w * 0.78, w * 0.1, fill=colour, rx=4)
        s.rect(w * 0.36, -w * 1.5, w * 0.07, w * 1.0, fill=dark(colour, 0.1))
        for k in range(3):
            s.rect(-w * 0.3 + k * w * 0.22, -w * 1.4, w * 0.08, w * 0.45, fill=colour)


def snowfall(s, rng, x, y, w, h, n):
    for _ in range(n):
        s.circle(x + rng.uniform(4, w - 4), y + rng.uniform(4, h - 4), rng.uniform(2, 5), fill="#ffffff",
                 opacity=rng.uniform(0.5, 0.95))


# ---------------------------------------------------------------------------

def moonlit_window(seed):
    s, rng = new_scene(seed)
    wx, wy, ww, wh = 190, 240, 700, 760
    night_sky(s, rng, wx, wy, ww, wh, moon_at=(wx + 480, wy + 200), moon_r=80, star_count=60)
    pt.hills(s, rng, wx, wx + ww, wy + 560, 80, "#1e2a50", bottom=wy + wh, n=4)
    night_town(s, rng, wx, wx + ww, wy + wh - 40, 110)
    s.rect(wx, wy + wh - 40, ww, 40, fill="#161c38")
    for x in (wx + 60, wx + 620):
        pt.pine_tree(s, x, wy + wh - 30, 200, colour="#16203a")
    wall = s.lin([(0, "#3a4266"), (1, "#2a3050")])
    pt.wall_with_holes(s, 0, 0, W, 1240, wall, [pt.rect_hole(wx, wy, ww, wh)])
    pt.window_frame(s, wx, wy, ww, wh, colour="#d8d0c0", panes=(2, 2), bar=14)
    pt.curtain(s, wx - 110, wy - 60, 160, wh + 160, "#6a4a8a", side=1)
    pt.curtain(s, wx + ww - 50, wy - 60, 160, wh + 160, "#6a4a8a", side=-1)
    s.rect(wx - 140, wy - 80, ww + 280, 22, fill=pt.WOOD_D, rx=11)
    pt.light_rays(s, wx + 480, wy + 200, 30, 1500, 100, colour=MOONLIGHT, n=4, opacity=0.14)
    # on the sill: a cat watching the moon, herbs and a candle
    sill = wy + wh + 14
    pt.cat(s, wx + 360, sill, 170, colour="#2a2a34")
    pt.pot_plant(s, rng, wx + 120, sill, 80, kind="herb", pot="#a8503a")
    pt.pot_plant(s, rng, wx + 590, sill, 70, kind="spiky", pot="#3f6a7a")
    pt.candle(s, wx + 220, sill, 22, 70)
    # wall cabinets and a pendant lamp
    for x in (20, W - 160):
        s.rect(x, 60, 140, 480, fill="#5a4030", rx=6)
        s.rect(x + 12, 76, 116, 214, fill="#6a4a38", rx=4)
        s.rect(x + 12, 310, 116, 214, fill="#6a4a38", rx=4)
        s.circle(x + (110 if x < 100 else 30), 300, 7, fill=pt.GOLD)
    # counter and sink below the window
    s.rect(0, 1240, W, 680, fill="#4a3428")
    s.rect(0, 1230, W, 36, fill="#c8b8a0")
    s.rect(360, 1210, 360, 40, fill="#9aa4aa", rx=8)
    s.path(P().M(540, 1210).L(540, 1110).Q(540, 1080, 580, 1080).L(600, 1080), fill="none", stroke="#b8c0c4",
           stroke_width=14, stroke_linecap="round")
    for i in range(3):
        s.rect(30 + i * 350, 1290, 320, 400, fill="#5a4030", rx=6)
        s.rect(50 + i * 350, 1310, 280, 360, fill="none", stroke="#3a2818", stroke_width=4, rx=4)
        s.rect(160 + i * 350, 1350, 60, 12, fill=pt.GOLD, rx=6)
    s.rect(0, 1700, W, 20, fill="#2a1c14")
    pt.checker_floor(s, 0, W, 1720, H, W / 2, "#6a5a4a", "#4a3e34", n=12, rows=5)
    pt.basket(s, rng, 230, 1880, 240, 90, kind="apple", r=22)
    s.ellipse(560, 1860, 70, 18, fill="#c8432c")
    s.ellipse(560, 1852, 52, 10, fill="#f6ead2")
    pt.sack(s, 800, 1900, 180, 200, colour="#c8b088", content="#c8823a", rng=rng)
    pt.cutting_board(s, 60, 1232, 250, 28)
    pt.loaf(s, 170, 1206, 160, 80)
    pt.teapot(s, 820, 1230, 130, colour="#c8607a")
    pt.cup(s, 960, 1234, 54, drink="#b8702a")
    pt.steam(s, 960, 1180, 80)
    pt.jar(s, rng, 300, 1234, 54, 90, pt.HONEY, lid=pt.TOMATO, label=pt.CREAM)
    pt.pendant_lamp(s, 900, 0, 560, 130, shade="#c8923f", bulb="#fff2c0", light_len=800, light_op=0.2)
    dim(s, 900, 900, 1100, strength=0.72)
    s.glow(900, 640, 380, LAMP, 0.45)
    s.glow(wx + 220, sill - 100, 160, LAMP, 0.55)
    s.glow(wx + 480, wy + 200, 260, MOONLIGHT, 0.3)
    vignette(s, colour="#060818", strength=0.5)
    return s.text()


def lamplit_supper(seed):
    s, rng = new_scene(seed)
    # back wall with a small moonlit window and a dresser
    wx, wy, ww, wh = 90, 300, 300, 420
    night_sky(s, rng, wx, wy, ww, wh, moon_at=(wx + 190, wy + 120), moon_r=46, star_count=20)
    pt.hills(s, rng, wx, wx + ww, wy + 340, 50, "#1e2a50", bottom=wy + wh, n=3)
    night_town(s, rng, wx, wx + ww, wy + wh, 80)
    wall = s.lin([(0, "#6a3a34"), (1, "#4a2a28")])
    pt.wall_with_holes(s, 0, 0, W, 1300, wall, [pt.rect_hole(wx, wy, ww, wh)])
    for y in range(40, 1300, 120):
        for x in range(40 + (60 if (y // 120) % 2 else 0), W, 120):
            s.circle(x, y, 6, fill="#8a4a3a", opacity=0.6)
    pt.window_frame(s, wx, wy, ww, wh, colour="#e0d4c0", panes=(2, 2), bar=10)
    # the dresser with plates, jugs and jars
    dx = 520
    s.rect(dx, 240, 500, 1000, fill="#4a5a3a", rx=8)
    s.rect(dx + 20, 260, 460, 560, fill="#3a4a2e")
    for j, y in enumerate((440, 620, 800)):
        s.rect(dx + 20, y, 460, 16, fill="#5a6a4a")
        for i in range(4):
            pt.standing_plate(s, dx + 80 + i * 110, y - 60, 48, rim=(pt.TOMATO, "#3f7a9a", pt.GOLD)[(i + j) % 3])
    s.rect(dx, 820, 500, 40, fill="#5a6a4a")
    fill_shelf(s, rng, dx + 20, dx + 480, 820, 120, {"jar": 3, "bottle": 2, "cloth_jar": 1})
    for i in range(2):
        s.rect(dx + 30 + i * 230, 880, 210, 330, fill="#3a4a2e", rx=6)
        s.circle(dx + 130 + i * 230, 1040, 9, fill=pt.GOLD)
    pt.clock(s, 280, 900, 70, face="#f6ead2")
    # floor, rug and the table under the lamp
    s.rect(0, 1300, W, H - 1300, fill=s.lin([(0, "#4a2e1e"), (1, "#6a4028")]))
    pt.plank_lines(s, rng, 0, 1300, W, H - 1300, "#2a170c", spacing=80, vertical=False, opacity=0.4)
    pt.rug(s, 540, 1720, 560, 170, colour="#3f6a8a", stripe=pt.GOLD)
    chair(s, 150, 1700, 200, colour="#6a4028")
    chair(s, 930, 1700, 200, colour="#6a4028", flip=True)
    pt.table(s, 140, 1500, 800, 380, top_colour="#8a5a34", cloth="#f3e6cc", cloth_check=pt.TOMATO, depth=150)
    pt.cat(s, 540, 1900, 130, colour="#e3a05a", stripes="#b8733a", sleeping=True)
    # supper on the table
    s.path(P().M(380, 1450).L(380, 1360).Q(450, 1340, 520, 1360).L(520, 1450).Q(450, 1470, 380, 1450).Z(), fill="#3a4a5a")
    s.ellipse(450, 1360, 70, 16, fill="#e8a04a")
    pt.steam(s, 450, 1340, 140, n=3)
    pt.round_bread(s, 660, 1440, 70, seeds=True, rng=rng)
    for x in (260, 800):
        pt.plate(s, x, 1450, 80, rim="#3f7a9a")
    pt.cup(s, 300, 1420, 46, drink="#b8702a")
    for x in (580, 760):
        pt.candle(s, x, 1400, 24, 110)
    s.rect(880, 1340, 50, 90, fill="#3f7a9a", rx=10)
    for k in range(5):
        s.circle(880 + rng.uniform(0, 50), 1320 - rng.uniform(0, 40), 14, fill=rng.choice((pt.GOLD, pt.TOMATO, pt.CREAM)))
    pt.pendant_lamp(s, 540, 0, 900, 220, shade="#c8923f", light_len=700, light_op=0.22)
    dim(s, 540, 1300, 1000, strength=0.75)
    s.glow(540, 1150, 520, LAMP, 0.42)
    for x in (580, 760):
        s.glow(x, 1280, 110, LAMP, 0.5)
    s.glow(wx + 190, wy + 120, 180, MOONLIGHT, 0.3)
    vignette(s, colour="#060818", strength=0.45)
    return s.text()


def midnight_baking(seed):
    s, rng = new_scene(seed)
    wx, wy, ww, wh = 110, 260, 420, 520
    night_sky(s, rng, wx, wy, ww, wh, moon_at=(wx + 300, wy + 130), moon_r=50, star_count=25)
    pt.hills(s, rng, wx, wx + ww, wy + 380, 60, "#d8e0f0", bottom=wy + wh, n=3)
    for x in (wx + 80, wx + 300):
        pt.pine_tree(s, x, wy + wh - 20, 180, colour="#2a3a50")
        s.poly([(x, wy + wh - 200), (x + 30, wy + wh - 150), (x - 30, wy + wh - 150)], fill="#f6f6ff")
    snowfall(s, rng, wx, wy, ww, wh, 60)
    wall = s.lin([(0, "#d8c8a8"), (1, "#b8a078")])
    pt.wall_with_holes(s, 0, 0, W, 1300, wall, [pt.rect_hole(wx, wy, ww, wh)])
    s.rect(0, 860, W, 440, fill="#f3ecdc")
    pt.tile_grid(s, 0, 860, W, 440, 70, 35, "#b8a890", opacity=0.6)
    pt.window_frame(s, wx, wy, ww, wh, colour="#f6f0e4", panes=(2, 2), bar=12)
    s.path(P().M(wx - 30, wy + wh + 8).Q(wx + ww / 2, wy + wh - 20, wx + ww + 30, wy + wh + 8).Z(), fill="#ffffff")
    pt.string_lights(s, 0, 90, W, 90, 90, 14, ["#ffd77a", "#ff9a7a", "#fff2c0", "#a8e0a0"])
    # spice shelf and utensils
    pt.shelf(s, 600, 420, 420, thick=16)
    for i in range(6):
        pt.jar(s, rng, 620 + i * 66, 420, 52, 90, rng.choice(("#c8823a", "#a8321f", "#f2d13a", "#5a9a3a")),
               lid=pt.WOOD_D, label=pt.CREAM)
    s.rect(620, 520, 380, 12, fill="#6a6e72", rx=6)
    for i, x in enumerate(range(650, 1000, 70)):
        s.line(x, 532, x, 600, stroke="#6a6e72", width=3)
        if i % 2:
            s.ellipse(x, 640, 22, 34, fill="#b8c0c4")
        else:
            s.rect(x - 6, 600, 12, 90, fill=pt.WOOD_L, rx=5)
    # the glowing oven and the worktop
    pt.stove(s, 600, 1300, 420, 520, colour="#8a3a2a", glow="#ff9a3a")
    pt.kettle(s, 720, 780, 120, colour="#2f5a4a")
    s.rect(0, 1080, 580, 220, fill=pt.WOOD)
    s.rect(0, 1060, 590, 30, fill=pt.WOOD_L)
    # trays of cookies cooling, a bowl of dough, rolling pin, flour
    for ty, tx in ((1040, 40), (990, 200)):
        s.rect(tx, ty, 280, 24, fill="#8a9094", rx=6)
        for i in range(5):
            for j in range(2):
                cx, cy = tx + 34 + i * 52, ty + 6 - j * 6
                s.ellipse(cx, cy, 22, 9, fill="#d99a4e")
                s.circle(cx - 6, cy - 2, 3, fill="#5a3218")
                s.circle(cx + 7, cy + 1, 3, fill="#5a3218")
    s.path(P().M(380, 1060).Q(380, 1000, 470, 995).Q(560, 1000, 560, 1060).Z(), fill="#3f7a9a")
    s.ellipse(470, 1000, 80, 18, fill="#f3e2c0")
    pt.rolling_pin(s, 200, 1050, 240, angle=-6)
    # the floor with a flour sack and a sleeping cat by the warm oven
    pt.checker_floor(s, 0, W, 1300, H, W / 2, "#7a5a3a", "#5a3e28", n=10, rows=8)
    pt.sack(s, 80, 1820, 240, 300, colour="#f3e6cc", content="#fbf6ea", rng=rng)
    pt.cat(s, 760, 1560, 130, colour="#f0e6d8", stripes="#c8b8a8", sleeping=True)
    pt.basket(s, rng, 460, 1820, 260, 100, kind="egg", r=22, handle=True)
    dim(s, 810, 1030, 950, strength=0.8)
    s.glow(810, 1030, 560, "#ff9a3a", 0.35)
    for i in range(1, 14):
        x = W * i / 14
        s.glow(x, 110 + 90 * 4 * (i / 14) * (1 - i / 14), 60, LAMP, 0.5)
    s.glow(wx + 300, wy + 130, 160, MOONLIGHT, 0.3)
    vignette(s, colour="#0a0818", strength=0.45)
    return s.text()


def candlelit_pantry(seed):
    s, rng = new_scene(seed)
    # a tall cupboard with its doors flung open
    s.rect(0, 0, W, H, fill="#3a2a24")
    mx, my = 440, 90
    night_sky(s, rng, mx, my, 200, 200, moon_at=(mx + 120, my + 80), moon_r=36, star_count=8)
    s.path(pt.rect_hole(mx - 20, my - 20, 240, 240) + pt.rect_hole(mx, my, 200, 200), fill="#d8d0c0",
           fill_rule="evenodd")
    s.rect(mx + 96, my, 8, 200, fill="#d8d0c0")
    s.rect(mx, my + 96, 200, 8, fill="#d8d0c0")
    pt.light_rays(s, mx + 100, my + 150, 20, 1600, 95, colour=MOONLIGHT, n=3, opacity=0.12)
    cx0, cx1 = 170, 910
    s.rect(cx0 - 20, 360, cx1 - cx0 + 40, 1400, fill="#6a4a34", rx=8)
    s.rect(cx0, 380, cx1 - cx0, 1360, fill="#4a3024")
    pt.plank_lines(s, rng, cx0, 380, cx1 - cx0, 1360, "#2a170c", spacing=90, opacity=0.4)
    for y in (640, 900, 1160, 1420, 1700):
        fill_shelf(s, rng, cx0 + 20, cx1 - 20, y, 220, {"jar": 5, "can": 2, "bottle": 2, "box": 1, "cloth_jar": 2})
        pt.shelf(s, cx0, y, cx1 - cx0, thick=18, colour="#8a5a34", brackets=False)
    # the open doors, seen edge-on at the sides
    for side in (0, 1):
        if side == 0:
            door = [(cx0 - 20, 360), (20, 300), (20, 1840), (cx0 - 20, 1760)]
        else:
            door = [(cx1 + 20, 360), (W - 20, 300), (W - 20, 1840), (cx1 + 20, 1760)]
        s.poly(door, fill="#7a5238")
        x_in = (cx0 - 20 + 20) / 2 if side == 0 else (cx1 + 20 + W - 20) / 2
        s.poly([(x_in - 40, 420), (x_in + 40, 400), (x_in + 40, 1020), (x_in - 40, 1020)], fill="#6a4430")
        s.poly([(x_in - 40, 1100), (x_in + 40, 1090), (x_in + 40, 1700), (x_in - 40, 1720)], fill="#6a4430")
        s.circle(x_in + (50 if side == 0 else -50), 1060, 10, fill=pt.GOLD)
        pt.hanging_herbs(s, rng, x_in, 680, 110)
    # hanging lantern and candles on the shelves
    s.line(540, 300, 540, 820, stroke=pt.INK, width=3)
    pt.lantern(s, 540, 820, 110)
    pt.candle(s, 300, 1160, 30, 90)
    pt.candle(s, 780, 1420, 30, 70)
    # floor with baskets and a mouse nibbling cheese
    s.rect(0, 1760, W, 160, fill="#2a1e18")
    pt.basket(s, rng, 280, 1900, 260, 90, kind="onion", r=22, handle=False)
    pt.basket(s, rng, 800, 1900, 260, 90, kind="potato", r=22, handle=False)
    pt.cheese_wheel(s, 540, 1890, 120)
    s.ellipse(600, 1880, 24, 14, fill="#9a9aa0")
    s.circle(620, 1870, 10, fill="#9a9aa0")
    s.circle(618, 1858, 6, fill="#d8a0a8")
    s.path(P().M(576, 1884).Q(556, 1900, 540, 1890), fill="none", stroke="#9a9aa0", stroke_width=3)
    dim(s, 540, 1000, 950, strength=0.78)
    s.glow(540, 1000, 480, LAMP, 0.45)
    s.glow(300, 1110, 150, LAMP, 0.5)
    s.glow(780, 1390, 150, LAMP, 0.5)
    s.glow(mx + 120, my + 80, 160, MOONLIGHT, 0.35)
    vignette(s, colour="#06040c", strength=0.5)
    return s.text()


def rooftop_view(seed):
    s, rng = new_scene(seed)
    # a big arched window over the town
    wx, wy, ww, wh = 140, 180, 800, 1000
    night_sky(s, rng, wx, wy, ww, wh, moon_at=(wx + 220, wy + 260), moon_r=90, star_count=80)
    for cx, cy, w in ((wx + 560, wy + 360, 260), (wx + 300, wy + 520, 200)):
        pt.cloud(s, rng, cx, cy, w, colour="#5a6494", shade="#3a4474", opacity=0.6)
    night_town(s, rng, wx - 20, wx + ww + 20, wy + wh - 150, 260)
    night_town(s, rng, wx - 40, wx + ww + 40, wy + wh - 20, 200)
    s.rect(wx, wy + wh - 20, ww, 20, fill="#141a34")
    wall = s.lin([(0, "#2e3a5a"), (1, "#3a3050")])
    pt.wall_with_holes(s, 0, 0, W, 1420, wall, [pt.arch_hole(wx, wy, ww, wh)])
    pt.window_frame(s, wx, wy, ww, wh, colour="#d8d0c0", panes=(3, 3), bar=14, arch=True, sill=False)
    # window seat with cushions, a sleeping cat, books and a mug
    s.rect(60, 1180, W - 120, 60, fill="#8a5a34", rx=10)
    s.rect(60, 1240, W - 120, 200, fill="#6a4028")
    for i in range(3):
        s.rect(90 + i * 300, 1270, 260, 150, fill="none", stroke="#4a2a18", stroke_width=4, rx=8)
    for x, c in ((120, pt.TOMATO), (300, pt.GOLD), (800, "#5a9a6a")):
        s.path(P().M(x - 70, 1180).Q(x - 80, 1080, x, 1080).Q(x + 80, 1080, x + 70, 1180).Z(), fill=c)
    pt.cat(s, 560, 1186, 170, colour="#4a4a56", sleeping=True)
    bx = books(s, rng, 680, 1180, 5)
    pt.cup(s, bx + 50, 1180, 50, colour=pt.CREAM, drink="#b8702a")
    pt.steam(s, bx + 50, 1130, 70)
    pt.pot_plant(s, rng, 930, 1180, 80, kind="trailing")
    # the stove corner on the left with a steaming kettle
    s.rect(0, 1420, W, 500, fill=s.lin([(0, "#4a3028"), (1, "#2a1c18")]))
    pt.plank_lines(s, rng, 0, 1420, W, 500, "#1a0e08", spacing=70, vertical=False, opacity=0.5)
    pt.rug(s, 620, 1760, 440, 130, colour="#6a4a8a", stripe=pt.GOLD)
    pt.stove(s, 40, 1900, 340, 360, colour="#2f4a44", glow="#ff9a3a")
    pt.kettle(s, 160, 1540, 130, colour=pt.TOMATO)
    pt.steam(s, 240, 1430, 130, n=3)
    # table lamp on a side table
    tx = 860
    s.rect(tx - 90, 1640, 180, 20, fill="#8a5a34", rx=6)
    for lx in (tx - 80, tx + 70):
        s.rect(lx, 1660, 12, 240, fill="#6a4028")
    s.rect(tx - 10, 1500, 20, 140, fill="#c8923f")
    s.path(P().M(tx - 80, 1500).L(tx - 50, 1400).L(tx + 50, 1400).L(tx + 80, 1500).Z(), fill="#f6e0b0")
    pt.teapot(s, tx - 10, 1900, 110, colour="#3f7a8a")
    dim(s, tx, 1480, 1150, strength=0.72)
    s.glow(tx, 1460, 420, LAMP, 0.5)
    s.glow(210, 1650, 220, "#ff9a3a", 0.35)
    s.glow(wx + 220, wy + 260, 300, MOONLIGHT, 0.3)
    vignette(s, colour="#060818", strength=0.45)
    return s.text()


def hearth_tea(seed):
    s, rng = new_scene(seed)
    # moonlit window on the right
    wx, wy, ww, wh = 740, 360, 280, 460
    night_sky(s, rng, wx, wy, ww, wh, moon_at=(wx + 150, wy + 130), moon_r=46, star_count=20)
    pt.hills(s, rng, wx, wx + ww, wy + 380, 60, "#1e2a50", bottom=wy + wh, n=3)
    pt.pine_tree(s, wx + 70, wy + wh, 200, colour="#16203a")
    wall = s.lin([(0, "#8a5a40"), (1, "#5a3a2a")])
    pt.wall_with_holes(s, 0, 0, W, 1400, wall, [pt.rect_hole(wx, wy, ww, wh)])
    pt.plank_lines(s, rng, 0, 0, W, 1400, "#3a2418", spacing=110, opacity=0.3)
    pt.window_frame(s, wx, wy, ww, wh, colour="#e0d4c0", panes=(2, 3), bar=10)
    # the brick hearth with a fire and a kettle on its hook
    hx, hw = 80, 600
    pt.bricks(s, rng, hx, 500, hw, 900, "#a8604a", bw=80, bh=36)
    s.path(pt.arch_hole(hx + 120, 900, 360, 500), fill="#1e120c")
    s.rect(hx + 150, 1340, 300, 40, fill="#3a2418")
    for i in range(3):
        s.rect(hx + 170 + i * 40, 1300 - i * 8, 200, 34, fill="#6a4028", rx=16,
               transform=f"rotate({(-1) ** i * 6} {hx + 270} {1310})")
    flames(s, hx + 300, 1320, 200)
    s.line(hx + 300, 900, hx + 300, 1080, stroke="#2a2a2a", width=6)
    pt.kettle(s, hx + 300, 1200, 130, colour="#2a2a2a")
    s.rect(hx - 40, 460, hw + 80, 50, fill="#6a4028", rx=6)
    s.rect(hx - 30, 500, hw + 60, 16, fill="#4a2a18")
    # things on the mantel
    pt.clock(s, hx + 300, 380, 64)
    for x in (hx + 60, hx + 530):
        pt.candle(s, x, 460, 26, 100)
    pt.jar(s, rng, hx + 140, 460, 60, 100, pt.HONEY, lid=pt.TOMATO, label=pt.CREAM)
    pt.tea_tin(s, hx + 410, 460, 60, 100, "#3f7a8a")
    for x in (hx + 30, hx + 570):
        pt.hanging_herbs(s, rng, x, 516, 160)
    pt.picture_frame(s, 760, 980, 220, 160, "hills")
    # floor, rug, armchair, a sleeping cat and the tea tray
    s.rect(0, 1400, W, H - 1400, fill=s.lin([(0, "#5a3a24"), (1, "#3a2418")]))
    pt.plank_lines(s, rng, 0, 1400, W, H - 1400, "#1e1008", spacing=80, vertical=False, opacity=0.4)
    s.rect(0, 1390, W, 16, fill="#3a2418")
    pt.rug(s, 420, 1700, 460, 150, colour=pt.TOMATO, stripe=pt.GOLD)
    pt.armchair(s, 860, 1760, 420, colour="#3f6a5a", cushion="#e8b84a")
    pt.cat(s, 360, 1700, 150, colour="#2a2a2a", sleeping=True, flip=True)
    s.rect(480, 1560, 260, 20, fill="#8a5a34", rx=6)
    for x in (500, 710):
        s.rect(x, 1580, 14, 180, fill="#6a4028")
    pt.teapot(s, 560, 1560, 110, colour="#f3e6cc", pattern="#3f7a9a")
    pt.cup(s, 680, 1560, 46, drink="#b8702a")
    pt.steam(s, 560, 1470, 100)
    pt.basket(s, rng, 160, 1880, 220, 100, colour="#c8924a", handle=False)
    for i in range(4):
        s.rect(90 + i * 40, 1760 - (i % 2) * 10, 34, 110, fill="#6a4028", rx=6,
               transform=f"rotate({-10 + i * 7} {107 + i * 40} {1815})")
    dim(s, hx + 300, 1250, 1000, strength=0.72)
    s.glow(hx + 300, 1250, 600, "#ff9a3a", 0.42)
    for x in (hx + 60, hx + 530):
        s.glow(x, 340, 120, LAMP, 0.55)
    s.glow(wx + 150, wy + 130, 160, MOONLIGHT, 0.3)
    vignette(s, colour="#060408", strength=0.45)
    return s.text()


PACK = [
    ("01_moonlit_window", 301, moonlit_window),
    ("02_lamplit_supper", 302, lamplit_supper),
    ("03_midnight_baking", 303, midnight_baking),
    ("04_candlelit_pantry", 304, candlelit_pantry),
    ("05_rooftop_view", 305, rooftop_view),
    ("06_hearth_tea", 306, hearth_tea),
]


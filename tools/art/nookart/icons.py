"""Category icons: one bold, outlined picture per grocery category.

Drawn on a 128 x 128 canvas with a transparent background. Tiles show them at
about 50 px, so every shape carries a thick dark outline and details are few
and large.
"""

from .svg import Svg, P

OUT = "#4a2a17"
W = 5  # outline width
SIZE = 128


def _stroke(width=W):
    return dict(stroke=OUT, stroke_width=width, stroke_linejoin="round", stroke_linecap="round")


def _shadow(s, cx=64, cy=116, rx=40, ry=6):
    s.ellipse(cx, cy, rx, ry, fill="#2a170c", opacity=0.22)


def _shine(s, d, op=0.55):
    s.path(d, fill="none", stroke="#ffffff", stroke_width=5, stroke_linecap="round", opacity=op)


def canned(s):
    _shadow(s, rx=36)
    metal = s.lin([(0, "#8c949b"), (0.35, "#e9eef0"), (0.7, "#b7bfc4"), (1, "#7c848a")], 0, 0, 1, 0)
    # body
    s.path(P().M(30, 28).L(30, 104).A(34, 10, 0, 0, 0, 98, 104).L(98, 28).Z(), fill=metal, **_stroke())
    # label band
    label = s.lin([(0, "#a8321f"), (0.4, "#d9553a"), (1, "#9c2d1b")], 0, 0, 1, 0)
    s.path(P().M(30, 44).L(30, 92).A(34, 10, 0, 0, 0, 98, 92).L(98, 44).A(34, 10, 0, 0, 1, 30, 44).Z(),
           fill=label, **_stroke(4))
    # tomato on the label
    s.circle(64, 72, 16, fill="#ef6a3f", **_stroke(4))
    s.path(P().M(64, 58).L(58, 52).M(64, 58).L(71, 52).M(64, 58).L(64, 50), fill="none",
           stroke="#3f8a2e", stroke_width=5, stroke_linecap="round")
    s.ellipse(58, 67, 4, 3, fill="#ffffff", opacity=0.7)
    # lid
    s.ellipse(64, 28, 34, 10, fill="#dfe5e8", **_stroke())
    s.ellipse(64, 28, 24, 6, fill="none", stroke="#9aa3a9", stroke_width=3)
    _shine(s, P().M(38, 98).L(38, 96), 0.6)


def pasta(s):
    _shadow(s, rx=44)
    # spaghetti heap
    s.path(P().M(22, 66).C(24, 40, 44, 30, 64, 32).C(86, 30, 104, 42, 106, 66).Z(),
           fill="#f4c94e", **_stroke())
    for d in (P().M(30, 60).C(40, 44, 56, 44, 62, 58),
              P().M(48, 50).C(58, 38, 76, 38, 84, 54),
              P().M(70, 60).C(78, 46, 94, 48, 98, 62),
              P().M(38, 64).C(48, 54, 62, 56, 70, 64)):
        s.path(d, fill="none", stroke="#c8922a", stroke_width=3.5, stroke_linecap="round")
    # sauce and basil
    s.path(P().M(48, 44).C(50, 32, 78, 30, 80, 44).C(74, 50, 54, 50, 48, 44).Z(), fill="#d8432c", **_stroke(4))
    s.ellipse(60, 40, 4, 2.5, fill="#ffffff", opacity=0.6)
    s.path(P().M(66, 34).C(72, 26, 82, 28, 82, 30).C(78, 36, 70, 36, 66, 34).Z(), fill="#4f9a35", **_stroke(3))
    # fork
    s.path(P().M(86, 52).L(104, 14), fill="none", stroke=OUT, stroke_width=9, stroke_linecap="round")
    s.path(P().M(86, 52).L(104, 14), fill="none", stroke="#d8dde0", stroke_width=4, stroke_linecap="round")
    # bowl
    bowl = s.lin([(0, "#8fc3e6"), (1, "#4f8fbf")])
    s.path(P().M(14, 64).L(114, 64).C(112, 92, 92, 108, 64, 108).C(36, 108, 16, 92, 14, 64).Z(),
           fill=bowl, **_stroke())
    s.path(P().M(24, 76).C(40, 82, 88, 82, 104, 76), fill="none", stroke="#ffffff", stroke_width=4,
           stroke_linecap="round", opacity=0.65)
    _shine(s, P().M(26, 84).C(30, 92, 36, 96, 42, 99), 0.45)


def breakfast(s):
    _shadow(s, rx=44)
    # spoon behind the bowl
    s.path(P().M(76, 58).L(100, 16), fill="none", stroke=OUT, stroke_width=10, stroke_linecap="round")
    s.path(P().M(76, 58).L(100, 16), fill="none", stroke="#d8dde0", stroke_width=5, stroke_linecap="round")
    # milk and cereal
    s.ellipse(64, 62, 48, 12, fill="#fbf6ea", **_stroke())
    rings = [(34, 58), (48, 54), (62, 60), (76, 55), (90, 60), (56, 66), (72, 67), (42, 65), (86, 66)]
    cols = ["#e9a93a", "#d98b2b", "#f2c25a", "#e48f3c", "#d07a2a"]
    for i, (x, y) in enumerate(rings):
        s.circle(x, y, 6.5, fill=cols[i % len(cols)], stroke=OUT, stroke_width=2.5)
        s.circle(x, y, 2.2, fill="#fbf6ea")
    # bowl
    bowl = s.lin([(0, "#f6d36b"), (1, "#e2a235")])
    s.path(P().M(16, 62).C(18, 94, 40, 108, 64, 108).C(88, 108, 110, 94, 112, 62).C(96, 74, 32, 74, 16, 62).Z(),
           fill=bowl, **_stroke())
    s.path(P().M(30, 86).C(46, 92, 82, 92, 98, 86), fill="none", stroke="#c75a3a", stroke_width=5,
           stroke_linecap="round")
    _shine(s, P().M(26, 80).C(30, 88, 34, 92, 40, 96), 0.5)


def bread(s):
    _shadow(s, rx=48)
    crust = s.lin([(0, "#e7a956"), (0.6, "#c47d35"), (1, "#9c5b24")])
    s.path(P().M(14, 78).C(12, 44, 30, 30, 64, 30).C(98, 30, 116, 44, 114, 78).C(114, 98, 104, 106, 90, 106)
           .L(38, 106).C(24, 106, 14, 98, 14, 78).Z(), fill=crust, **_stroke())
    # side face of the loaf (lighter crumb colour band)
    s.path(P().M(18, 88).C(40, 96, 88, 96, 110, 88), fill="none", stroke="#f3d29a", stroke_width=5,
           stroke_linecap="round", opacity=0.8)
    for x in (36, 58, 80):
        s.path(P().M(x, 58).C(x + 6, 50, x + 14, 46, x + 20, 44), fill="none", stroke="#7a4318",
               stroke_width=5, stroke_linecap="round")
        s.path(P().M(x + 2, 60).C(x + 8, 52, x + 14, 49, x + 20, 47), fill="none", stroke="#f5d7a0",
               stroke_width=2.5, stroke_linecap="round")
    _shine(s, P().M(30, 50).C(36, 42, 44, 38, 52, 37), 0.55)


def snacks(s):
    _shadow(s, rx=42)
    dough = s.rad([(0, "#f0c27a"), (0.8, "#d99a4e"), (1, "#b8772f")], cx=0.45, cy=0.4, r=0.6)
    # cookie with a bite out of the upper right
    s.path(P().M(64, 18).C(38, 18, 18, 38, 18, 64).C(18, 90, 38, 110, 64, 110).C(90, 110, 110, 90, 110, 64)
           .C(110, 58, 109, 53, 107, 48).C(100, 52, 90, 48, 90, 40).C(84, 40, 78, 32, 81, 24)
           .C(76, 20, 70, 18, 64, 18).Z(), fill=dough, **_stroke())
    for x, y, r in ((46, 44, 7), (72, 54, 6.5), (44, 76, 7.5), (70, 86, 6), (90, 72, 6), (58, 64, 4.5),
                    (30, 60, 4.5), (86, 94, 4)):
        s.path(P().M(x - r, y).C(x - r, y - r, x + r * 0.6, y - r * 1.1, x + r, y - r * 0.2)
               .C(x + r * 1.1, y + r * 0.8, x - r * 0.2, y + r * 1.1, x - r, y).Z(), fill="#5a3218",
               stroke="#3a1d0c", stroke_width=1.5)
    s.circle(40, 36, 2, fill="#fff1cf", opacity=0.8)
    s.circle(54, 98, 1.5, fill="#fff1cf", opacity=0.8)
    _shine(s, P().M(30, 46).C(34, 38, 40, 32, 48, 28), 0.45)


def candy(s):
    _shadow(s, rx=46, cy=104)
    wrap = "#f7a9c8"
    # wrapper twists
    for sign in (-1, 1):
        cx = 64 + sign * 30
        tip = 64 + sign * 56
        s.path(P().M(cx, 56).L(tip, 34).C(tip + sign * 4, 50, tip + sign * 4, 78, tip, 94).L(cx, 72).Z(),
               fill=wrap, **_stroke())
        s.path(P().M(cx + sign * 8, 58).L(tip - sign * 4, 44).M(cx + sign * 8, 70).L(tip - sign * 4, 84),
               fill="none", stroke="#d9679a", stroke_width=3, stroke_linecap="round")
    body = s.rad([(0, "#ff8fbd"), (0.7, "#e44f8c"), (1, "#c23a74")], cx=0.4, cy=0.35, r=0.65)
    s.ellipse(64, 64, 34, 28, fill=body, **_stroke())
    # swirl stripes
    for d in (P().M(42, 50).C(54, 60, 54, 76, 44, 84), P().M(60, 38).C(72, 52, 72, 76, 62, 92),
              P().M(78, 40).C(90, 52, 90, 74, 82, 86)):
        s.path(d, fill="none", stroke="#fff3f8", stroke_width=5, stroke_linecap="round")
    s.ellipse(52, 48, 7, 4, fill="#ffffff", opacity=0.75)


def baking(s):
    _shadow(s, rx=44)
    sack = s.lin([(0, "#fbf3df"), (1, "#e2d2ad")], 0, 0, 1, 0)
    s.path(P().M(36, 36).C(26, 56, 22, 84, 26, 104).C(44, 110, 84, 110, 102, 104).C(106, 84, 102, 56, 92, 36)
           .Z(), fill=sack, **_stroke())
    # gathered top with a tie
    s.path(P().M(40, 38).L(34, 16).L(50, 24).L(58, 12).L(66, 22).L(78, 12).L(82, 26).L(96, 18).L(88, 38).Z(),
           fill="#f3e8cc", **_stroke())
    s.path(P().M(36, 38).C(54, 44, 76, 44, 92, 38), fill="none", stroke="#b0322a", stroke_width=7,
           stroke_linecap="round")
    # wheat emblem
    s.circle(64, 76, 20, fill="#f2c35a", **_stroke(4))
    s.path(P().M(64, 92).L(64, 62), fill="none", stroke="#8a5a1c", stroke_width=4, stroke_linecap="round")
    for i, y in enumerate((64, 72, 80)):
        for sign in (-1, 1):
            s.ellipse(64 + sign * 6, y, 4, 7, fill="#fff1c2", stroke="#8a5a1c", stroke_width=2.5,
                      transform=f"rotate({sign * 30} {64 + sign * 6} {y})")
    s.ellipse(64, 58, 3.5, 6, fill="#fff1c2", stroke="#8a5a1c", stroke_width=2.5)
    # a puff of flour
    for x, y, r in ((104, 92, 7), (112, 84, 5), (20, 96, 5)):
        s.circle(x, y, r, fill="#ffffff", stroke=OUT, stroke_width=2.5)
    _shine(s, P().M(36, 62).C(33, 72, 32, 82, 33, 92), 0.6)


def drinks(s):
    _shadow(s, rx=34)
    # straw
    s.path(P().M(78, 26).L(84, 11).L(99, 9), fill="none", stroke=OUT, stroke_width=10, stroke_linecap="round",
           stroke_linejoin="round")
    s.path(P().M(78, 26).L(84, 11).L(99, 9), fill="none", stroke="#f2f0e6", stroke_width=5,
           stroke_linecap="round", stroke_linejoin="round")
    # box: front face and side face
    front = s.lin([(0, "#5fbf6c"), (1, "#2f8a44")])
    s.path(P().M(32, 30).L(78, 30).L(78, 110).L(32, 110).Z(), fill=front, **_stroke())
    s.path(P().M(78, 30).L(98, 22).L(98, 102).L(78, 110).Z(), fill="#2a7a3b", **_stroke())
    s.path(P().M(32, 30).L(52, 22).L(98, 22).L(78, 30).Z(), fill="#8fdc94", **_stroke())
    # orange slice
    s.circle(55, 74, 17, fill="#f6a531", **_stroke(4))
    s.circle(55, 74, 11, fill="#ffd36b")
    for a in range(0, 360, 60):
        s.path(P().M(55, 74).L(55, 63), fill="none", stroke="#f6a531", stroke_width=2.5,
               transform=f"rotate({a} 55 74)")
    s.path(P().M(55, 56).C(62, 46, 72, 48, 74, 50).C(68, 58, 60, 58, 55, 56).Z(), fill="#4f9a35",
           **_stroke(3))
    _shine(s, P().M(39, 40).L(39, 100), 0.4)


def nuts(s):
    _shadow(s, rx=40)
    shell = s.lin([(0, "#efc98a"), (1, "#c4904c")], 0, 0, 1, 1)
    # two-lobed peanut shell, tilted
    with s.group(transform="rotate(-35 64 64)"):
        s.path(P().M(64, 14).C(88, 14, 92, 40, 84, 52).C(80, 58, 80, 66, 84, 74).C(94, 90, 86, 116, 64, 116)
               .C(42, 116, 34, 90, 44, 74).C(48, 66, 48, 58, 44, 52).C(36, 40, 40, 14, 64, 14).Z(),
               fill=shell, **_stroke())
        for y in (30, 44, 86, 100):
            s.path(P().M(50, y).C(58, y + 3, 70, y + 3, 78, y), fill="none", stroke="#a8733a", stroke_width=3,
                   stroke_linecap="round")
        for x in (56, 72):
            s.path(P().M(x, 22).L(x, 50).M(x, 80).L(x, 108), fill="none", stroke="#a8733a", stroke_width=3,
                   stroke_linecap="round", opacity=0.8)
        s.path(P().M(50, 26).C(48, 32, 48, 38, 50, 44), fill="none", stroke="#fff3d8", stroke_width=5,
               stroke_linecap="round", opacity=0.7)


def condiments(s):
    _shadow(s, rx=40)
    honey = s.lin([(0, "#ffcf4a"), (0.6, "#f0a21e"), (1, "#c77a10")], 0, 0, 1, 0)
    # jar body
    s.path(P().M(30, 44).C(24, 56, 24, 96, 32, 106).C(44, 112, 84, 112, 96, 106).C(104, 96, 104, 56, 98, 44)
           .Z(), fill=honey, **_stroke())
    # label
    s.path(P().M(34, 66).L(94, 66).L(94, 92).L(34, 92).Z(), fill="#fbf1d6", **_stroke(4))
    # a bee-like hexagon on the label
    hexa = [(64 + 9 * dx, 79 + 9 * dy) for dx, dy in
            ((1, 0), (0.5, 0.87), (-0.5, 0.87), (-1, 0), (-0.5, -0.87), (0.5, -0.87))]
    s.poly(hexa, fill="#f0a21e", stroke=OUT, stroke_width=3, stroke_linejoin="round")
    # cloth cover and lid
    s.path(P().M(22, 40).C(30, 26, 98, 26, 106, 40).L(100, 50).C(80, 44, 48, 44, 28, 50).Z(), fill="#d8432c",
           **_stroke())
    for x in (40, 56, 72, 88):
        s.circle(x, 40, 3, fill="#ffffff", opacity=0.85)
    s.path(P().M(28, 50).C(48, 44, 80, 44, 100, 50), fill="none", stroke="#f6e7c6", stroke_width=4,
           stroke_linecap="round")
    # drip of honey over the rim
    s.path(P().M(40, 50).C(40, 58, 44, 62, 46, 56).C(47, 52, 52, 52, 52, 58).C(52, 64, 56, 64, 57, 52).Z(),
           fill="#f4b12a", stroke=OUT, stroke_width=3, stroke_linejoin="round")
    _shine(s, P().M(34, 96).C(33, 100, 34, 102, 36, 103), 0.6)
    s.path(P().M(88, 58).L(90, 62), fill="none", stroke="#fff6d0", stroke_width=4, stroke_linecap="round",
           opacity=0.8)


def produce(s):
    _shadow(s, rx=38)
    apple = s.rad([(0, "#ff7a5c"), (0.65, "#d8352a"), (1, "#a6211c")], cx=0.38, cy=0.35, r=0.7)
    s.path(P().M(64, 38).C(52, 28, 20, 30, 20, 64).C(20, 92, 40, 112, 54, 110).C(60, 109, 62, 106, 64, 106)
           .C(66, 106, 68, 109, 74, 110).C(88, 112, 108, 92, 108, 64).C(108, 30, 76, 28, 64, 38).Z(),
           fill=apple, **_stroke())
    # stem and leaf
    s.path(P().M(64, 40).C(64, 30, 66, 22, 70, 16), fill="none", stroke=OUT, stroke_width=6, stroke_linecap="round")
    s.path(P().M(70, 26).C(78, 12, 96, 12, 102, 16).C(96, 30, 80, 34, 70, 26).Z(), fill="#58a83a", **_stroke(4))
    s.path(P().M(74, 25).C(82, 21, 90, 19, 98, 18), fill="none", stroke="#2f6e22", stroke_width=2.5,
           stroke_linecap="round")
    s.ellipse(42, 56, 8, 12, fill="#ffffff", opacity=0.55, transform="rotate(25 42 56)")
    s.circle(50, 74, 3, fill="#ffffff", opacity=0.4)


ICONS = {
    "canned": canned,
    "pasta": pasta,
    "breakfast": breakfast,
    "bread": bread,
    "snacks": snacks,
    "candy": candy,
    "baking": baking,
    "drinks": drinks,
    "nuts": nuts,
    "condiments": condiments,
    "produce": produce,
}


def build(cat_id):
    s = Svg(SIZE, SIZE)
    ICONS[cat_id](s)
    return s.text()


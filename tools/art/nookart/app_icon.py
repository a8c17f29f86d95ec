"""The game's own icon: a warm wooden nook with a stocked shelf.

Drawn on a 128 x 128 canvas. Menus show it down to 16 px, so the shapes are few, large and
strongly outlined: the frame, two shelves, and one bold item per place.
"""

from .svg import Svg, P

OUT = "#3b2011"
SIZE = 128


def _stroke(width=4):
    return dict(stroke=OUT, stroke_width=width, stroke_linejoin="round", stroke_linecap="round")


def build():
    s = Svg(SIZE, SIZE)
    wood = s.lin([(0, "#a8693a"), (1, "#6a3b1d")])
    s.rect(6, 6, 116, 116, fill=wood, rx=26, stroke="#f0c46a", stroke_width=5)
    nook = s.lin([(0, "#2e170a"), (1, "#4a2814")])
    s.rect(20, 20, 88, 88, fill=nook, rx=12, **_stroke(3))

    # Upper shelf: a can, an apple, a jar.
    tin = s.lin([(0, "#b23a22"), (0.45, "#e86a46"), (1, "#9a2c18")], 0, 0, 1, 0)
    s.rect(27, 32, 22, 30, fill=tin, rx=4, **_stroke())
    s.rect(27, 40, 22, 10, fill="#f6e3b4", **_stroke(3))
    s.circle(64, 50, 12, fill="#7cc04a", **_stroke())
    s.path(P().M(64, 38).L(66, 31), fill="none", stroke=OUT, stroke_width=4, stroke_linecap="round")
    s.ellipse(70, 33, 5, 3, fill="#4f9a2c", stroke=OUT, stroke_width=2)
    glass = s.lin([(0, "#f2b632"), (1, "#d58a14")], 0, 0, 1, 0)
    s.rect(80, 36, 21, 26, fill=glass, rx=5, **_stroke())
    s.rect(78, 30, 25, 7, fill="#f6e3b4", rx=2, **_stroke(3))
    s.rect(16, 62, 96, 8, fill="#d9a05c", rx=2, **_stroke(3))

    # Lower shelf: a loaf and an orange.
    s.path(P().M(28, 96).C(26, 80, 58, 74, 62, 90).L(62, 96).Z(), fill="#d88e42", **_stroke())
    s.path(P().M(36, 84).L(40, 90).M(46, 80).L(50, 88), fill="none", stroke=OUT, stroke_width=3,
           stroke_linecap="round")
    s.circle(86, 86, 11, fill="#f39022", **_stroke())
    s.circle(82, 82, 3, fill="#ffffff", opacity=0.6)
    s.rect(16, 96, 96, 8, fill="#d9a05c", rx=2, **_stroke(3))
    return s.text()

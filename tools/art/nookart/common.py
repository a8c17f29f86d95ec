"""Helpers shared by the scene modules."""

import random

from .svg import Svg, mix
from . import parts as pt

W, H = 1080, 1920


def new_scene(seed):
    return Svg(W, H), random.Random(seed)


JAR_CONTENTS = ["#e9a23a", "#d8432c", "#7a3a6a", "#f2d13a", "#8a5a2a", "#f4e6cc", "#5a9a3a", "#c8823a",
                "#e07a3a", "#b8905a", "#f6ead2", "#a8321f"]
LIDS = ["#c8923f", "#d8432c", "#3f7a8a", "#5a9a3a", "#f6ead2", "#8a5a34", "#e9a23a"]
LABELS = ["#f6ead2", "#efe0c2", "#fbf6ea", "#f2c35a", "#d8e8d0"]
BOXES = ["#d8432c", "#3f7a9a", "#e9a23a", "#5a9a3a", "#8a5a34", "#c8607a", "#f2c35a", "#2f6a5a"]


def fill_shelf(s, rng, x0, x1, y, max_h, mix_weights=None, gap=(4, 14)):
    """Stand a varied row of jars, cans, bottles and boxes on a shelf top at y."""
    kinds = mix_weights or {"jar": 5, "can": 2, "bottle": 2, "box": 2, "cloth_jar": 1, "sack": 0}
    pool = [k for k, n in kinds.items() for _ in range(n)]
    x = x0 + rng.uniform(0, 14)
    while True:
        kind = rng.choice(pool)
        if kind == "jar":
            w = rng.uniform(0.45, 0.7) * max_h
            h = rng.uniform(0.6, 0.95) * max_h
        elif kind == "cloth_jar":
            w = rng.uniform(0.55, 0.7) * max_h
            h = rng.uniform(0.7, 0.85) * max_h
        elif kind == "can":
            w = rng.uniform(0.35, 0.45) * max_h
            h = rng.uniform(0.45, 0.6) * max_h
        elif kind == "bottle":
            w = rng.uniform(0.22, 0.3) * max_h
            h = rng.uniform(0.8, 1.0) * max_h
        elif kind == "box":
            w = rng.uniform(0.4, 0.6) * max_h
            h = rng.uniform(0.75, 1.0) * max_h
        else:
            w = rng.uniform(0.6, 0.8) * max_h
            h = rng.uniform(0.55, 0.75) * max_h
        if x + w > x1:
            break
        if kind == "jar":
            pt.jar(s, rng, x, y, w, h, rng.choice(JAR_CONTENTS), lid=rng.choice(LIDS),
                   label=rng.choice(LABELS) if rng.random() < 0.7 else None)
        elif kind == "cloth_jar":
            pt.cloth_jar(s, rng, x, y, w, h, rng.choice(JAR_CONTENTS), cloth=rng.choice((pt.TOMATO, "#3f7a9a", "#5a9a3a")))
        elif kind == "can":
            stack = rng.random() < 0.35 and h * 2 < max_h * 1.05
            pt.can(s, x, y, w, h, rng.choice(BOXES), band=rng.choice(LABELS))
            if stack:
                pt.can(s, x, y - h, w, h, rng.choice(BOXES), band=rng.choice(LABELS))
        elif kind == "bottle":
            pt.bottle(s, x, y, w, h, rng.choice(("#5a8a3a", "#8a3a2a", "#c8923f", "#3f6a8a", "#e9c86a")),
                      cap=rng.choice(LIDS), label=rng.choice(LABELS))
        elif kind == "box":
            pt.box(s, x, y, w, h, rng.choice(BOXES), accent=rng.choice(LABELS),
                   art=rng.choice((pt.TOMATO, pt.GOLD, pt.LEAF, "#8a5a2a")))
        else:
            pt.sack(s, x, y, w, h, rng.choice(("#d8c498", "#c8b088", "#e6d6b0")), content=rng.choice(JAR_CONTENTS),
                    rng=rng)
        x += w + rng.uniform(*gap)


def vignette(s, colour="#2a1408", strength=0.45):
    """Darkened edges that pull the eye to the middle."""
    s.rect(0, 0, W, H, fill=s.rad([(0, colour, 0), (0.6, colour, 0), (1, colour, strength)], r=0.75))


def warm_wash(s, colour="#ffcf80", opacity=0.12):
    s.rect(0, 0, W, H, fill=colour, opacity=opacity)


def haze(colour, toward, depth):
    return mix(colour, toward, depth)

"""The shipped packs: folder name -> list of (file name, seed, draw function).

The starter pack's folder name makes it active on a first run; the night
kitchen pack is one the player switches on in the Packs menu.
"""

from . import scenes_default, scenes_night, scenes_seaside

PACKS = {
    "default": scenes_default.PACK,
    "starter_seaside_market": scenes_seaside.PACK,
    "night_kitchen": scenes_night.PACK,
}

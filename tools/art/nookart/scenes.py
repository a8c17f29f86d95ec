"""The shipped packs: folder name -> list of (file name, seed, draw function)."""

from . import scenes_default

PACKS = {
    "default": scenes_default.PACK,
}

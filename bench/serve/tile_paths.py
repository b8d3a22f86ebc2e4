#!/usr/bin/python3
"""Writes the tile paths the serve benchmark asks for: every tile of levels
0 to 2 and 16 tiles picked at random (fixed seed) on each of levels 3 to 8,
one path a line. Usage: tile_paths.py QUERY > FILE (QUERY may be empty)."""

import random
import sys

query = sys.argv[1] if len(sys.argv) > 1 else ""
for zoom in range(9):
    across = 1 << zoom
    tiles = [(x, y) for x in range(across) for y in range(across)]
    if len(tiles) > 16:
        tiles = random.Random(zoom).sample(tiles, 16)
    for x, y in tiles:
        print(f"/tile/{zoom}/{x}/{y}.png" + (f"?{query}" if query else ""))

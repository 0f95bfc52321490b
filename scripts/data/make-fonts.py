#!/usr/bin/env python3
"""Static TrueType cuts of the heading font for the image renderer, which cannot read
WOFF2 or follow a variable font's weight axis. Usage: make-fonts.py SRC.woff2 OUTDIR"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

src, out_dir = sys.argv[1], sys.argv[2]
os.makedirs(out_dir, exist_ok=True)
for weight in (400, 700):
    font = instancer.instantiateVariableFont(TTFont(src), {"wght": weight})
    font.flavor = None
    style = "Bold" if weight == 700 else "Regular"
    for record in font["name"].names:
        if record.nameID in (1, 16):
            record.string = "Outfit"
        elif record.nameID in (2, 17):
            record.string = style
        elif record.nameID == 4:
            record.string = f"Outfit {style}"
        elif record.nameID == 6:
            record.string = f"Outfit-{style}"
    font.save(os.path.join(out_dir, f"outfit-{weight}.ttf"))

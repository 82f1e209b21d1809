#!/usr/bin/env python3
"""Writes the special font cut down to the characters the game's texts use, for the web build's first load.

The whole font (about 9 MB, tools/install_font.py) holds every Hangul syllable and thousands of ideographs; the
game shows only its own text tables and the language window, so the browser gets those characters (plus the
samples the full font is checked against) and loads a few hundred kilobytes instead.
    python3 tools/web_font.py FONT OUT [--content DIR]
"""
import argparse
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_font import needed_characters  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("font")
    parser.add_argument("out")
    parser.add_argument("--content", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content"))
    args = parser.parse_args()
    font = TTFont(args.font)
    chars = needed_characters(args.content) | {chr(c) for c in range(0x20, 0x7F)}
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    sub = subset.Subsetter(options)
    sub.populate(unicodes=[ord(c) for c in chars])
    sub.subset(font)
    missing = sorted(c for c in chars if ord(c) not in font.getBestCmap() and not c.isspace())
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    font.save(args.out + ".tmp")
    os.replace(args.out + ".tmp", args.out)
    print("web_font: wrote %s: %d characters, %d KB%s" % (
        args.out, len(chars), os.path.getsize(args.out) // 1024,
        "; the font lacks %d of them" % len(missing) if missing else ""))


if __name__ == "__main__":
    main()

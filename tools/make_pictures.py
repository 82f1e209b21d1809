#!/usr/bin/env python3
"""Writes the interface's pictures: SVG sources into content/art/, rendered to PNG (content/art/png/) by rsvg-convert
(Debian's librsvg2-bin), and the index content/art/pictures.json that the window packs them into an atlas from.

A picture with a border is drawn nine-sliced: its corners keep their size, its edges and middle stretch.

    python3 tools/make_pictures.py
"""
import json
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ART = ROOT / "content" / "art"


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (w, h, w, h, body))


def rounded(fill, shade=None, r=28, edge=None):
    """A 128 square with rounded corners; an optional darker band along the bottom reads as a pressable edge."""
    body = ""
    if shade:
        body += '<rect x="2" y="8" width="124" height="118" rx="%d" fill="%s"/>' % (r, shade)
        body += '<rect x="2" y="2" width="124" height="112" rx="%d" fill="%s"/>' % (r, fill)
    else:
        body += '<rect x="2" y="2" width="124" height="124" rx="%d" fill="%s"/>' % (r, fill)
    if edge:
        body += ('<rect x="4" y="4" width="120" height="120" rx="%d" fill="none" stroke="%s" stroke-width="5"/>'
                 % (r - 2, edge))
    return svg(128, 128, body)


COIN = ('<circle cx="64" cy="64" r="60" fill="#8C5E0E"/><circle cx="64" cy="60" r="58" fill="#E0A91C"/>'
        '<circle cx="64" cy="60" r="44" fill="#FFD23F"/>'
        '<path d="M64 30 L72 52 L95 52 L76 66 L83 89 L64 75 L45 89 L52 66 L33 52 L56 52 Z" fill="#E0A91C"/>')

GEAR = ('<rect x="4" y="4" width="120" height="120" rx="26" fill="#525A6E"/>'
        '<g fill="#FFFFFF" transform="translate(64 64)">'
        + "".join('<rect x="-9" y="-44" width="18" height="22" rx="4" transform="rotate(%d)"/>' % a
                  for a in range(0, 360, 45))
        + '<circle r="30"/></g><circle cx="64" cy="64" r="12" fill="#525A6E"/>')

MAP = ('<rect x="4" y="4" width="120" height="120" rx="26" fill="#525A6E"/>'
       '<path d="M24 36 L50 26 L78 36 L104 26 L104 92 L78 102 L50 92 L24 102 Z" fill="#FFFFFF"/>'
       '<path d="M50 26 L50 92 M78 36 L78 102" stroke="#9AA3B5" stroke-width="5"/>'
       '<circle cx="64" cy="58" r="9" fill="#D8433A"/>')

LOCK = ('<rect x="30" y="56" width="68" height="56" rx="10" fill="#C9A227"/>'
        '<path d="M42 56 V40 A22 22 0 0 1 86 40 V56" fill="none" stroke="#9AA0A8" stroke-width="10"/>'
        '<rect x="59" y="74" width="10" height="20" rx="4" fill="#3A2A10"/>')

PLUS = '<path d="M52 16 H76 V52 H112 V76 H76 V112 H52 V76 H16 V52 H52 Z" fill="#36B24A" stroke="#1E7A2E" stroke-width="4"/>'

ARROW = '<path d="M64 12 L112 64 H82 V116 H46 V64 H16 Z" fill="#FFD23F" stroke="#8C5E0E" stroke-width="5"/>'

STAR = ('<path d="M64 8 L80 46 L120 48 L89 73 L100 114 L64 91 L28 114 L39 73 L8 48 L48 46 Z" fill="#FFD23F" '
        'stroke="#C98A10" stroke-width="5"/>')

FOLDER = ('<path d="M14 34 H52 L60 44 H114 V106 H14 Z" fill="#E9A23B"/>'
          '<rect x="14" y="52" width="100" height="54" fill="#F2B552"/>')

AD = ('<rect x="6" y="20" width="116" height="88" rx="18" fill="#F08A24"/>'
      '<path d="M52 42 L88 64 L52 86 Z" fill="#FFFFFF"/>')


def boost(color, mark):
    return svg(128, 128, '<rect x="2" y="2" width="124" height="124" rx="28" fill="%s"/>%s' % (color, mark))


PICTURES = {
    # name: (svg text, [width, height] of the PNG, nine-slice border in pixels)
    "panel": (rounded("#FFFFFF", r=36), [128, 128], 42),
    "speech": (rounded("#FFFFFF", r=30), [128, 128], 36),
    "button_green": (rounded("#4CBF5A", "#2E8A3B"), [128, 128], 34),
    "button_blue": (rounded("#4E8EF0", "#2F5FB0"), [128, 128], 34),
    "button_red": (rounded("#DE5248", "#A3322B"), [128, 128], 34),
    "switch": (rounded("#FFFFFF", "#B4B4B4"), [128, 128], 34),  # tinted by the game: on and off
    "coin_bar": (rounded("#F5BE30", None, 30, "#B07E12"), [128, 128], 34),
    "bar_back": (rounded("#34302E", None, 40), [128, 128], 44),
    "bar_fill": (rounded("#6BD65C", None, 40), [128, 128], 44),
    "coin": (svg(128, 128, COIN), [128, 128], 0),
    "coin_icon": (svg(128, 128, COIN), [128, 128], 0),
    "icon_settings": (svg(128, 128, GEAR), [128, 128], 0),
    "icon_map": (svg(128, 128, MAP), [128, 128], 0),
    "lock": (svg(128, 128, LOCK), [128, 128], 0),
    "plus": (svg(128, 128, PLUS), [128, 128], 0),
    "arrow": (svg(128, 128, ARROW), [128, 128], 0),
    "star": (svg(128, 128, STAR), [128, 128], 0),
    "star_empty": (svg(128, 128, STAR.replace('fill="#FFD23F"', 'fill="#E8DCC8"')), [128, 128], 0),
    "folder_icon": (svg(128, 128, FOLDER), [128, 128], 0),
    "ad_icon": (svg(128, 128, AD), [128, 128], 0),
    "boost_speed": (boost("#7F5AD8", ARROW.replace("#FFD23F", "#FFFFFF")), [128, 128], 0),
    "boost_capacity": (boost("#7F5AD8", FOLDER), [128, 128], 0),
    "boost_profits": (boost("#7F5AD8", '<g transform="translate(14 14) scale(0.78)">%s</g>' % COIN), [128, 128], 0),
}


def main():
    (ART / "png").mkdir(parents=True, exist_ok=True)
    index = {}
    for name, (text, size, border) in sorted(PICTURES.items()):
        src = ART / (name + ".svg")
        src.write_text(text)
        out = ART / "png" / (name + ".png")
        subprocess.run(["rsvg-convert", "-w", str(size[0]), "-h", str(size[1]), "-o", str(out), str(src)], check=True)
        index[name] = {"file": "png/%s.png" % name, "border": border}
    (ART / "pictures.json").write_text(json.dumps({"pictures": index}, indent=1, sort_keys=True) + "\n")
    print("wrote %d pictures to %s" % (len(index), ART))


if __name__ == "__main__":
    main()

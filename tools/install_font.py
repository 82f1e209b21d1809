#!/usr/bin/env python3
"""Builds the special font "Fonts/JapaneseFont" into the content folder: content/Fonts/JapaneseFont.ttf.

No single font that Debian ships has everything the special font must draw: Noto Sans CJK (Hangul, kana, kanji,
basic Latin and Russian Cyrillic) lacks letters of Turkish, Polish and Ukrainian (İ ğ ş Ł ą ż Є І Ї Ґ ...), which
Noto Sans has. So this joins the two bold faces of the same family into one TrueType font:

  - every character of Noto Sans Bold (Debian's fonts-noto-core), and
  - from Noto Sans CJK KR Bold (Debian's fonts-noto-cjk) the characters Noto Sans lacks in the ranges of Hangul,
    kana, CJK symbols and punctuation, the CJK unified ideographs and the full-width forms.

Both are under the SIL Open Font License 1.1, and so is the result (it is named "Deskwork Special", no name of the
sources). Both use 1000 units per em, so outlines are taken over unscaled; the CJK outlines are turned from cubic
into quadratic curves (within 1 unit). The script then checks that the font has every character of the game's text
tables and of the language window, plus samples of each script.

    python3 tools/install_font.py [--latin TTF] [--cjk TTC] [--content DIR]

Needs python3-fonttools, fonts-noto-core and fonts-noto-cjk (./dev font installs them and runs this). The file
(about 9 MB) is not committed. Without it the game still runs: labels that ask for the special font are drawn
with the default font, and the font service warns once.
"""
import argparse
import json
import os
import sys
import time

try:
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.recordingPen import DecomposingRecordingPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("install_font: needs fontTools: apt-get install python3-fonttools, then run this with Debian's "
             "/usr/bin/python3 (./dev font does both)")

LATIN = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_FACE = "NotoSansCJKkr-Bold"  # PostScript name of the face used from the collection
HERE = os.path.dirname(os.path.abspath(__file__))

# Unicode ranges taken from the CJK font (where the Latin font has nothing).
CJK_RANGES = (
    (0x1100, 0x11FF),  # Hangul Jamo
    (0x3000, 0x303F),  # CJK symbols and punctuation
    (0x3040, 0x309F),  # Hiragana
    (0x30A0, 0x30FF),  # Katakana
    (0x3130, 0x318F),  # Hangul compatibility Jamo
    (0x31F0, 0x31FF),  # Katakana phonetic extensions
    (0x4E00, 0x9FFF),  # CJK unified ideographs
    (0xA960, 0xA97F),  # Hangul Jamo extended-A
    (0xAC00, 0xD7A3),  # Hangul syllables
    (0xD7B0, 0xD7FF),  # Hangul Jamo extended-B
    (0xFF00, 0xFFEF),  # half-width and full-width forms
)

# Characters the font must have besides those of the text tables: each script the special font serves.
SAMPLES = (
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"()-+/$%&"
    "ÄÖÜäöüßÉÈÊéèêàâçñÑÁáíóúãõøåæÅÆØĞğİıŞşŁłŃńŚśŹźŻżĄąĘęĆćÓó"
    "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюяІіЇїЄєҐґ"
    "ぁあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんゃゅょっー"
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンャュョッ"
    "日本語一二三四五六七八九十百千万円年月日時分人大小中上下左右山川田学校生先名前子女男国会社事業"
    "仕事書類机金銭買売店建物部屋階段新古長高安強弱早速遅明暗言語話読見聞行来出入開閉始終"
    "가나다라마바사아자차카타파하한국어사무실서류책상동전업그레이드설정언어확인취소"
)


def open_cjk_face(path, face):
    for number in range(64):
        try:
            font = TTFont(path, fontNumber=number, lazy=True)
        except Exception:  # past the last face of the collection
            break
        if font["name"].getDebugName(6) == face:
            return font
    sys.exit("install_font: %s has no face named %s" % (path, face))


def outline_of(glyph_set, name, cubic):
    pen = TTGlyphPen(None)
    if cubic:
        # CFF contours run the other way round from TrueType's.
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
    else:
        recording = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(recording)
        recording.replay(pen)
    return pen.glyph()


def build(latin_path, cjk_path):
    latin = TTFont(latin_path)
    cjk = open_cjk_face(cjk_path, CJK_FACE)
    if latin["head"].unitsPerEm != cjk["head"].unitsPerEm:
        sys.exit("install_font: the two fonts differ in units per em; outlines would need scaling")
    latin_set, cjk_set = latin.getGlyphSet(), cjk.getGlyphSet()
    latin_map, cjk_map = latin.getBestCmap(), cjk.getBestCmap()

    order, glyphs, metrics, cmap = [], {}, {}, {}

    def take(glyph_set, source_name, new_name, cubic):
        if new_name in glyphs:
            return
        order.append(new_name)
        glyphs[new_name] = outline_of(glyph_set, source_name, cubic)
        metrics[new_name] = glyph_set[source_name].width

    take(latin_set, ".notdef", ".notdef", False)
    for code, name in sorted(latin_map.items()):
        take(latin_set, name, "l." + name, False)
        cmap[code] = "l." + name
    for start, end in CJK_RANGES:
        for code in range(start, end + 1):
            if code in cmap or code not in cjk_map:
                continue
            name = cjk_map[code]
            take(cjk_set, name, "c." + name, True)
            cmap[code] = "c." + name

    hhea_ascent = max(latin["hhea"].ascent, cjk["hhea"].ascent)
    hhea_descent = min(latin["hhea"].descent, cjk["hhea"].descent)
    fb = FontBuilder(latin["head"].unitsPerEm, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({n: (metrics[n], getattr(glyf[n], "xMin", 0)) for n in order})
    fb.setupHorizontalHeader(ascent=hhea_ascent, descent=hhea_descent)
    copyright_text = "%s %s" % (latin["name"].getDebugName(0), cjk["name"].getDebugName(0))
    fb.setupNameTable({
        "copyright": copyright_text,
        "familyName": "Deskwork Special",
        "styleName": "Bold",
        "uniqueFontIdentifier": "Deskwork Special Bold",
        "fullName": "Deskwork Special Bold",
        "psName": "DeskworkSpecial-Bold",
        "version": "Version 1.000",
        "description": "Noto Sans Bold with the Hangul, kana and CJK ideographs of Noto Sans CJK KR Bold",
        "licenseDescription": "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
        "licenseInfoURL": "https://openfontlicense.org",
    })
    os2 = latin["OS/2"]
    fb.setupOS2(
        usWeightClass=700, fsSelection=0x20, achVendID="NONE",
        sTypoAscender=hhea_ascent, sTypoDescender=hhea_descent, sTypoLineGap=0,
        usWinAscent=hhea_ascent, usWinDescent=-hhea_descent,
        sxHeight=os2.sxHeight, sCapHeight=os2.sCapHeight, fsType=0,
    )
    fb.font["OS/2"].recalcUnicodeRanges(fb.font)
    fb.setupPost(keepGlyphNames=False)
    fb.font["head"].macStyle = 0x01  # bold
    return fb.font


def needed_characters(content):
    chars = set(SAMPLES)
    text_dir = os.path.join(content, "text")
    for name in sorted(os.listdir(text_dir)) if os.path.isdir(text_dir) else []:
        if name.endswith(".json"):
            with open(os.path.join(text_dir, name), encoding="utf-8") as f:
                for text in json.load(f).values():
                    chars.update(str(text).replace("\\n", ""))
    window = os.path.join(content, "ui", "language_window.json")
    if os.path.exists(window):
        with open(window, encoding="utf-8") as f:
            chars.update(f.read())
    return {c for c in chars if not c.isspace()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--latin", default=LATIN, help="Noto Sans Bold (fonts-noto-core)")
    parser.add_argument("--cjk", default=CJK, help="the Noto Sans CJK Bold collection (fonts-noto-cjk)")
    parser.add_argument("--content", default=os.path.join(HERE, "..", "content"), help="the content folder")
    args = parser.parse_args()
    for path, package in ((args.latin, "fonts-noto-core"), (args.cjk, "fonts-noto-cjk")):
        if not os.path.exists(path):
            sys.exit("install_font: %s not found: install Debian's %s" % (path, package))
    started = time.time()
    font = build(args.latin, args.cjk)
    have = {chr(c) for c in font.getBestCmap()}
    missing = sorted(needed_characters(args.content) - have)
    if missing:
        sys.exit("install_font: the font lacks %d characters the game needs: %s"
                 % (len(missing), "".join(missing[:40])))
    out_dir = os.path.join(args.content, "Fonts")
    os.makedirs(out_dir, exist_ok=True)
    out = os.path.join(out_dir, "JapaneseFont.ttf")
    font.save(out + ".tmp")
    os.replace(out + ".tmp", out)
    print("install_font: wrote %s: %d glyphs, %.1f MB, in %.0f s; licence: SIL Open Font License 1.1" % (
        os.path.normpath(out), len(font.getGlyphOrder()), os.path.getsize(out) / 1e6, time.time() - started))


if __name__ == "__main__":
    main()

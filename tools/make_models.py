#!/usr/bin/env python3
"""Writes the game's low-poly models (glTF 2.0, one embedded buffer, vertex colours) into content/models/.

Every model is built from boxes, cylinders and wedges with flat normals. Conventions: y up, the object's front
faces +z, the origin on the floor under the object's centre. A model whose asset extras say {"fit": "footprint"}
is stretched in x and z to its object's solid box collider (walls come in many lengths).

    python3 tools/make_models.py [content/models]
"""
import base64
import json
import math
import os
import struct
import sys


def rgb(hexcode):
    h = hexcode.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


class Mesh:
    def __init__(self):
        self.pos, self.nor, self.col, self.idx = [], [], [], []

    def tri(self, a, b, c, color):
        ux, uy, uz = (b[i] - a[i] for i in range(3))
        vx, vy, vz = (c[i] - a[i] for i in range(3))
        n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
        ln = math.sqrt(sum(x * x for x in n)) or 1.0
        n = tuple(x / ln for x in n)
        base = len(self.pos)
        for p in (a, b, c):
            self.pos.append(tuple(p))
            self.nor.append(n)
            self.col.append(tuple(color) + (1.0,))
        self.idx += [base, base + 1, base + 2]

    def quad(self, a, b, c, d, color):
        self.tri(a, b, c, color)
        self.tri(a, c, d, color)

    def box(self, center, size, color, top=None):
        cx, cy, cz = center
        hx, hy, hz = (s / 2 for s in size)
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        c = rgb(color) if isinstance(color, str) else color
        t = (rgb(top) if isinstance(top, str) else top) if top else c
        self.quad((x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0), t)  # top
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), c)  # bottom
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), c)  # front
        self.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), c)  # back
        self.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), c)  # right
        self.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), c)  # left

    def cylinder(self, center, radius, height, color, segments=12, axis="y", top=None):
        c = rgb(color)
        t = rgb(top) if top else c
        cx, cy, cz = center

        def p(a, h):
            u, v = math.cos(a) * radius, math.sin(a) * radius
            if axis == "y":
                return (cx + u, cy + h, cz + v)
            if axis == "x":
                return (cx + h, cy + u, cz + v)
            return (cx + u, cy + v, cz + h)

        h0, h1 = -height / 2, height / 2
        for i in range(segments):
            a0 = 2 * math.pi * i / segments
            a1 = 2 * math.pi * (i + 1) / segments
            self.quad(p(a0, h0), p(a0, h1), p(a1, h1), p(a1, h0), c)
            self.tri(p(a0, h1), p(a1, h1), p(0, h1) if False else _centre(center, axis, h1), t)
            self.tri(p(a1, h0), p(a0, h0), _centre(center, axis, h0), c)

    def cone(self, center, radius, height, color, segments=10):
        c = rgb(color)
        cx, cy, cz = center
        tip = (cx, cy + height, cz)
        for i in range(segments):
            a0 = 2 * math.pi * i / segments
            a1 = 2 * math.pi * (i + 1) / segments
            p0 = (cx + math.cos(a0) * radius, cy, cz + math.sin(a0) * radius)
            p1 = (cx + math.cos(a1) * radius, cy, cz + math.sin(a1) * radius)
            self.tri(p0, tip, p1, c)
            self.tri(p1, (cx, cy, cz), p0, c)

    def star(self, center, outer, inner, thickness, color, points=5):
        """A flat star standing in the x-y plane."""
        c = rgb(color)
        cx, cy, cz = center
        rim = []
        for i in range(points * 2):
            r = outer if i % 2 == 0 else inner
            a = math.pi / 2 + math.pi * i / points
            rim.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
        for z, flip in ((cz + thickness / 2, False), (cz - thickness / 2, True)):
            for i in range(len(rim)):
                a, b = rim[i], rim[(i + 1) % len(rim)]
                pa, pb, pc = (a[0], a[1], z), (b[0], b[1], z), (cx, cy, z)
                if flip:
                    self.tri(pa, pb, pc, c)
                else:
                    self.tri(pb, pa, pc, c)
        for i in range(len(rim)):
            a, b = rim[i], rim[(i + 1) % len(rim)]
            z0, z1 = cz - thickness / 2, cz + thickness / 2
            self.quad((a[0], a[1], z1), (a[0], a[1], z0), (b[0], b[1], z0), (b[0], b[1], z1), c)


def _centre(center, axis, h):
    cx, cy, cz = center
    return {"y": (cx, cy + h, cz), "x": (cx + h, cy, cz), "z": (cx, cy, cz + h)}[axis]


def write(mesh, path, extras=None):
    n = len(mesh.pos)
    blob = bytearray()
    for p in mesh.pos:
        blob += struct.pack("<3f", *p)
    nor_off = len(blob)
    for v in mesh.nor:
        blob += struct.pack("<3f", *v)
    col_off = len(blob)
    for c in mesh.col:
        blob += struct.pack("<4f", *c)
    idx_off = len(blob)
    big = n > 65535
    for i in mesh.idx:
        blob += struct.pack("<I" if big else "<H", i)
    while len(blob) % 4:
        blob += b"\0"
    lo = [min(p[i] for p in mesh.pos) for i in range(3)]
    hi = [max(p[i] for p in mesh.pos) for i in range(3)]
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0, "name": os.path.splitext(os.path.basename(path))[0]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "COLOR_0": 2}, "indices": 3}]}],
        "buffers": [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": nor_off, "target": 34962},
            {"buffer": 0, "byteOffset": nor_off, "byteLength": col_off - nor_off, "target": 34962},
            {"buffer": 0, "byteOffset": col_off, "byteLength": idx_off - col_off, "target": 34962},
            {"buffer": 0, "byteOffset": idx_off, "byteLength": len(mesh.idx) * (4 if big else 2), "target": 34963},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": n, "type": "VEC4"},
            {"bufferView": 3, "componentType": 5125 if big else 5123, "count": len(mesh.idx), "type": "SCALAR"},
        ],
    }
    if extras:
        doc["asset"]["extras"] = extras
    with open(path, "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")


# --- the models ---

SKIN = "#f1c27d"


def person(m, shirt, trousers, facing=1, seated=False):
    """Legs, torso and arms up to the shoulders (1.45); the head is its own model. Front at +z * facing."""
    f = facing
    if seated:
        m.box((0, 0.45, 0), (0.62, 0.08, 0.6), "#4a4a52")  # chair seat
        m.box((0, 0.75, -0.28 * f), (0.62, 0.6, 0.08), "#4a4a52")  # chair back
        m.box((0, 0.22, 0), (0.08, 0.44, 0.08), "#333338")
        for x in (-0.14, 0.14):
            m.box((x, 0.55, 0.12 * f), (0.2, 0.16, 0.45), trousers)
            m.box((x, 0.28, 0.33 * f), (0.18, 0.5, 0.18), trousers)
        y0 = 0.55
    else:
        for x in (-0.14, 0.14):
            m.box((x, 0.38, 0), (0.2, 0.76, 0.24), trousers)
            m.box((x, 0.05, 0.05 * f), (0.22, 0.1, 0.34), "#2b2b2b")  # shoes point forward
        y0 = 0.76
    top = 1.45 if not seated else 1.25
    m.box((0, (y0 + top) / 2, 0), (0.56, top - y0, 0.32), shirt)
    m.box((0, top - 0.12, 0.165 * f), (0.16, 0.2, 0.01), "#ffffff")  # collar: the front
    for x in (-0.36, 0.36):
        m.box((x, top - 0.3, 0), (0.15, 0.55, 0.17), shirt)
        m.box((x, top - 0.62, 0.02 * f), (0.13, 0.14, 0.14), SKIN)


def head(m, hair, facing=1, y=0.0):
    f = facing
    m.box((0, y + 0.22, 0), (0.42, 0.44, 0.4), SKIN)
    m.box((0, y + 0.47, -0.02 * f), (0.46, 0.1, 0.46), hair)
    m.box((0, y + 0.3, -0.2 * f), (0.46, 0.36, 0.08), hair)
    for x in (-0.1, 0.1):
        m.box((x, y + 0.27, 0.205 * f), (0.07, 0.08, 0.02), "#1d1d24")  # eyes
    m.box((0, y + 0.18, 0.22 * f), (0.08, 0.1, 0.06), "#e0a868")  # nose
    m.box((0, y + 0.08, 0.205 * f), (0.14, 0.03, 0.02), "#a0413c")  # mouth


def models():
    out = {}

    m = Mesh()
    person(m, "#3c6fd8", "#2d3a55")
    out["character"] = m
    m = Mesh()
    head(m, "#5a3825")
    out["characterHead"] = m

    # Helpers: the same build in an orange work shirt, with a cap.
    m = Mesh()
    person(m, "#f08a24", "#3a3a3a")
    out["helper"] = m
    m = Mesh()
    head(m, "#2c2c2c")
    m.box((0, 0.55, 0.06), (0.48, 0.08, 0.56), "#f08a24")
    out["helperHead"] = m

    # A clerk seated behind a desk, facing it (-z), head included.
    m = Mesh()
    person(m, "#6aa36f", "#3b3b46", facing=-1, seated=True)
    head(m, "#7a4a2a", facing=-1, y=1.25)
    out["clerk"] = m

    m = Mesh()
    m.box((0, 0.87, 0), (2.4, 0.1, 1.0), "#9a6a42", top="#b07c4f")
    for x in (-1.1, 1.1):
        for z in (-0.42, 0.42):
            m.box((x, 0.41, z), (0.1, 0.82, 0.1), "#5b3d26")
    m.box((0, 0.55, 0.45), (2.2, 0.5, 0.05), "#8a5e3a")  # modesty panel
    m.box((-0.75, 0.98, -0.1), (0.4, 0.12, 0.3), "#3a3d46")  # keyboard-and-screen
    m.box((-0.75, 1.2, -0.32), (0.55, 0.38, 0.05), "#23252b")
    out["desk"] = m

    m = Mesh()
    m.box((0, 0.025, 0), (0.46, 0.05, 0.62), "#f7f7f2")
    for i in range(4):
        m.box((0, 0.051, -0.18 + i * 0.1), (0.32, 0.002, 0.025), "#7d8aa5")
    out["document"] = m

    m = Mesh()
    m.box((0, 0.035, 0), (0.5, 0.07, 0.66), "#e9a23b", top="#f2b552")
    m.box((0, 0.071, 0.2), (0.3, 0.002, 0.1), "#ffffff")  # label
    out["folder"] = m

    m = Mesh()
    m.cylinder((0, 0.05, 0), 0.26, 0.1, "#e0a91c", segments=14, top="#ffd23f")
    m.cylinder((0, 0.101, 0), 0.17, 0.004, "#f2c230", segments=14)
    out["coin"] = m

    m = Mesh()
    m.box((0, 0.6, 0), (1.6, 1.2, 1.0), "#7d8596", top="#9aa2b2")
    m.box((0, 1.32, 0), (1.3, 0.24, 0.8), "#5f6676")
    m.box((0, 0.9, 0.51), (1.0, 0.08, 0.05), "#23252b")  # paper slot
    m.box((0, 0.8, 0.6), (0.9, 0.04, 0.25), "#f7f7f2")  # paper out
    m.box((0.55, 1.25, 0.41), (0.12, 0.06, 0.02), "#3fd46a")  # lamp
    out["printer"] = m

    # A pad: a flat marked square on the floor; the ring is drawn over it.
    m = Mesh()
    m.box((0, 0.015, 0), (1.8, 0.03, 1.8), "#2f6f4e")
    m.box((0, 0.02, 0), (1.5, 0.03, 1.5), "#cfe3cb")
    for s in (-1, 1):
        m.box((s * 0.55, 0.036, 0), (0.06, 0.002, 0.5), "#2f6f4e")
        m.box((0, 0.036, s * 0.55), (0.5, 0.002, 0.06), "#2f6f4e")
    out["pad"] = m

    m = Mesh()
    m.box((0, 0.2, 0), (0.5, 0.4, 0.2), "#c9a227")
    for x in (-0.16, 0.16):
        m.box((x, 0.52, 0), (0.08, 0.28, 0.08), "#9aa0a8")
    m.box((0, 0.68, 0), (0.4, 0.08, 0.08), "#9aa0a8")
    m.box((0, 0.2, 0.105), (0.08, 0.14, 0.01), "#3a2a10")
    out["lock"] = m

    m = Mesh()
    m.box((0, 0.35, 0), (0.6, 0.18, 0.1), "#36b24a")
    m.box((0, 0.35, 0), (0.18, 0.6, 0.1), "#36b24a")
    out["plus"] = m

    m = Mesh()
    m.cylinder((0, 0.1, 0), 0.5, 0.2, "#6a4fb0", segments=10, top="#8a6fd0")
    m.box((0, 0.45, 0), (0.55, 0.5, 0.55), "#a061e8")
    m.box((0, 0.45, 0), (0.6, 0.52, 0.12), "#ffd23f")
    m.box((0, 0.45, 0), (0.12, 0.52, 0.6), "#ffd23f")
    m.star((0, 1.0, 0), 0.22, 0.1, 0.06, "#ffd23f")
    out["bonus"] = m

    m = Mesh()
    m.box((0, 0.05, 0), (1.5, 0.1, 1.5), "#dfe7ec")
    m.box((0, 1.3, -0.72), (1.5, 2.4, 0.06), "#b5d7ea")
    m.box((-0.72, 1.3, 0), (0.06, 2.4, 1.5), "#b5d7ea")
    m.box((0, 2.3, -0.5), (0.3, 0.06, 0.3), "#9aa0a8")  # head
    m.box((0, 1.9, -0.66), (0.05, 0.8, 0.05), "#9aa0a8")
    m.box((0.5, 1.3, 0.72), (0.5, 2.4, 0.04), "#e8f4fb")  # curtain
    out["shower"] = m

    m = Mesh()
    m.box((0, 0.07, 0), (2.0, 0.14, 1.2), "#b98b52")
    for x, z, s in ((-0.5, -0.25, 0.6), (0.3, -0.2, 0.7), (-0.4, 0.3, 0.5), (0.45, 0.3, 0.55), (-0.1, 0.0, 0.45)):
        y = 0.14 + s / 2 if abs(z) > 0.01 else 0.14 + 0.6 + s / 2
        m.box((x, y, z), (s, s, s), "#c99b5f", top="#d9ae75")
    out["pallets"] = m

    m = Mesh()
    m.box((0, 0.3, 0), (0.5, 0.5, 0.5), "#c99b5f", top="#d9ae75")
    m.box((0, 0.551, 0), (0.5, 0.002, 0.08), "#a07848")
    out["box"] = m

    m = Mesh()
    for x in (-1.4, 0, 1.4):
        m.box((x, 0.45, 0), (0.08, 0.9, 0.08), "#8a9099")
    m.box((0, 0.9, 0), (3.0, 0.08, 0.12), "#b0b6c0")
    m.box((0, 0.5, 0), (3.0, 0.05, 0.06), "#8a9099")
    out["rail"] = m

    # The van faces +z: cab and windscreen in front, cargo box behind.
    m = Mesh()
    m.box((0, 1.05, -0.4), (2.2, 1.7, 3.0), "#e8e8ea", top="#f4f4f6")
    m.box((0, 0.75, 1.5), (2.2, 1.1, 1.0), "#d8433a")
    m.box((0, 1.45, 1.35), (2.1, 0.5, 0.7), "#2c3e50")  # windscreen
    m.box((0, 1.3, -0.4), (2.22, 0.3, 2.4), "#d8433a")  # stripe
    for x in (-1.0, 1.0):
        for z in (-1.2, 1.3):
            m.cylinder((x, 0.35, z), 0.35, 0.3, "#1f1f22", segments=10, axis="x")
    out["van"] = m

    m = Mesh()
    m.cylinder((0, 0.3, 0), 0.3, 0.12, "#26262b", segments=12, axis="x")
    out["monowheel"] = m

    m = Mesh()
    for x, z, s in ((0, -0.3, 0.18), (0.15, -0.45, 0.12), (-0.12, -0.5, 0.1)):
        m.box((x, s / 2, z), (s, s, s), "#d9d4cc")
    out["dust"] = m

    for i, (color, size) in enumerate((("#ffd23f", 0.35), ("#7fe0ff", 0.45), ("#ff8ad8", 0.55)), 1):
        m = Mesh()
        for x, y, s in ((0, 1.0, 1.0), (-0.5, 0.6, 0.6), (0.5, 0.7, 0.7)):
            m.star((x, y * 1.5, 0), size * s, size * s * 0.45, 0.05, color, points=4)
        out["sparkle_%d" % i] = m

    # The office floor: boards in two tones, so that walking shows speed; the back room a carpet of tiles.
    m = Mesh()
    w, d = 37, 21
    for ix in range(w):
        for iz in range(d):
            x0, z0 = -w / 2 + ix, -d / 2 + iz
            tone = "#d2b894" if (ix + iz) % 2 == 0 else "#c6ab85"
            c = rgb(tone)
            m.quad((x0, 0, z0), (x0, 0, z0 + 1), (x0 + 1, 0, z0 + 1), (x0 + 1, 0, z0), c)
    out["floor"] = m

    m = Mesh()
    w, d = 12, 20
    for ix in range(w):
        for iz in range(d):
            x0, z0 = -w / 2 + ix, -d / 2 + iz
            c = rgb("#7d93b5" if (ix + iz) % 2 == 0 else "#6f86aa")
            m.quad((x0, 0.01, z0), (x0, 0.01, z0 + 1), (x0 + 1, 0.01, z0 + 1), (x0 + 1, 0.01, z0), c)
    out["room_2"] = m

    # A door leaf in a partition running along z: a low swing gate, so it matches the walls it stands in.
    m = Mesh()
    m.box((0, 0.5, 0), (0.12, 0.9, 1.0), "#8a5e3a", top="#9a6a42")
    m.box((0, 0.5, 0), (0.14, 0.12, 0.9), "#6f4a2c")
    m.box((0.09, 0.55, 0.35), (0.05, 0.05, 0.12), "#d8c070")  # handle
    out["door"] = m

    # A low partition: stretched over its collider's footprint, kept low so that it never hides the character.
    m = Mesh()
    m.box((0, 0.45, 0), (1, 0.9, 1), "#e9e4da")
    m.box((0, 0.95, 0), (1.02, 0.1, 1.02), "#8c7b6b")
    m.box((0, 0.05, 0), (1.02, 0.1, 1.02), "#8c7b6b")
    out["wall"] = (m, {"fit": "footprint"})

    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "models")
    os.makedirs(folder, exist_ok=True)
    for name, model in sorted(models().items()):
        extras = None
        if isinstance(model, tuple):
            model, extras = model
        write(model, os.path.join(folder, name + ".gltf"), extras)
    print("wrote %d models to %s" % (len(models()), folder))


if __name__ == "__main__":
    main()

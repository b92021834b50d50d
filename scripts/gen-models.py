#!/usr/bin/env python3
"""Writes the game's low-poly models as binary glTF (.glb) into content/models/.

Each model is a node tree of boxes and prisms with named materials, so the
renderer can find the parts it moves or lights by name:
  wheel_fl/fr/rl/rr  turn with steering and spin with speed
  materials "Paint"  take the scene renderer's colour (a livery)
  materials "LightRed"/"LightBlue" flash in turn; "Head"/"Tail" glow
People carry the animations Idle, Walk, Talk and Death; the renderer plays
the one whose name the object's animator has chosen.

Any file here may be replaced by an export from a 3D tool with the same node
and material names. Run again after editing; the output is deterministic.
"""
import json
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "models")


def rgb(hexstr, a=1.0):
    h = hexstr.lstrip("#")
    # sRGB colours as an artist picks them; glTF factors are linear.
    return [round((int(h[i:i + 2], 16) / 255.0) ** 2.2, 4) for i in (0, 2, 4)] + [a]


# ---------------------------------------------------------------- geometry

class Geo:
    """Triangles with flat normals, collected per material."""

    def __init__(self):
        self.parts = {}  # material -> (positions, normals, indices)

    def _p(self, mat):
        return self.parts.setdefault(mat, ([], [], []))

    def quad(self, mat, a, b, c, d):
        pos, nrm, idx = self._p(mat)
        u = [b[i] - a[i] for i in range(3)]
        v = [d[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        ln = math.sqrt(sum(x * x for x in n)) or 1.0
        n = [x / ln for x in n]
        base = len(pos)
        for p in (a, b, c, d):
            pos.append(list(p))
            nrm.append(n)
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]

    def box(self, mat, center, size, taper=(1.0, 1.0)):
        """An axis box; taper shrinks the top face in x and z (cabins, roofs)."""
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        tx, tz = hx * taper[0], hz * taper[1]
        b = [(cx - hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz - hz),
             (cx + hx, cy - hy, cz + hz), (cx - hx, cy - hy, cz + hz)]
        t = [(cx - tx, cy + hy, cz - tz), (cx + tx, cy + hy, cz - tz),
             (cx + tx, cy + hy, cz + tz), (cx - tx, cy + hy, cz + tz)]
        self.quad(mat, t[0], t[3], t[2], t[1])  # top
        self.quad(mat, b[0], b[1], b[2], b[3])  # bottom
        self.quad(mat, b[3], b[2], t[2], t[3])  # +z
        self.quad(mat, b[1], b[0], t[0], t[1])  # -z
        self.quad(mat, b[2], b[1], t[1], t[2])  # +x
        self.quad(mat, b[0], b[3], t[3], t[0])  # -x

    def cylinder_x(self, mat, center, radius, width, sides=10):
        """A wheel: a prism around the x axis."""
        cx, cy, cz = center
        hw = width / 2
        ring = [(cy + radius * math.cos(2 * math.pi * i / sides),
                 cz + radius * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
        for i in range(sides):
            (y0, z0), (y1, z1) = ring[i], ring[(i + 1) % sides]
            self.quad(mat, (cx - hw, y0, z0), (cx - hw, y1, z1), (cx + hw, y1, z1), (cx + hw, y0, z0))
        for sx in (-hw, hw):
            for i in range(sides):
                (y0, z0), (y1, z1) = ring[i], ring[(i + 1) % sides]
                a, b = (cx + sx, y0, z0), (cx + sx, y1, z1)
                c = (cx + sx, cy, cz)
                if sx > 0:
                    a, b = b, a
                self.quad(mat, a, b, c, c)

    def cylinder_y(self, mat, center, radius, height, sides=8, top_radius=None):
        cx, cy, cz = center
        tr = radius if top_radius is None else top_radius
        for i in range(sides):
            a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
            p = lambda r, a, y: (cx + r * math.sin(a), y, cz + r * math.cos(a))
            self.quad(mat, p(radius, a0, cy), p(radius, a1, cy), p(tr, a1, cy + height), p(tr, a0, cy + height))
            if tr > 0:
                self.quad(mat, p(tr, a0, cy + height), p(tr, a1, cy + height), (cx, cy + height, cz), (cx, cy + height, cz))


class Node:
    def __init__(self, name, t=(0, 0, 0), geo=None, children=None):
        self.name, self.t, self.geo, self.children = name, list(t), geo, children or []


def write_glb(path, root, materials, animations=()):
    """root: a Node; materials: {name: dict(color, emissive)};
    animations: [(name, [(node_name, path, times, values)])]."""
    blob = bytearray()
    views, accessors = [], []

    def add(data, fmt, count, type_, comp, target=None, minmax=None):
        while len(blob) % 4:
            blob.append(0)
        off = len(blob)
        blob.extend(struct.pack("<" + fmt * (len(data)), *data))
        view = {"buffer": 0, "byteOffset": off, "byteLength": len(blob) - off}
        if target:
            view["target"] = target
        views.append(view)
        acc = {"bufferView": len(views) - 1, "componentType": comp, "count": count, "type": type_}
        if minmax:
            acc["min"], acc["max"] = minmax
        accessors.append(acc)
        return len(accessors) - 1

    mat_names = list(materials)
    gl_nodes, gl_meshes, name_index = [], [], {}

    def visit(node):
        i = len(gl_nodes)
        gl_nodes.append({"name": node.name})
        name_index[node.name] = i
        if any(node.t):
            gl_nodes[i]["translation"] = node.t
        if node.geo and node.geo.parts:
            prims = []
            for mat, (pos, nrm, idx) in sorted(node.geo.parts.items()):
                flat = [c for p in pos for c in p]
                lo = [min(p[k] for p in pos) for k in range(3)]
                hi = [max(p[k] for p in pos) for k in range(3)]
                pa = add(flat, "f", len(pos), "VEC3", 5126, 34962, (lo, hi))
                na = add([c for n in nrm for c in n], "f", len(nrm), "VEC3", 5126, 34962)
                ia = add(idx, "H" if len(pos) < 65536 else "I", len(idx), "SCALAR",
                         5123 if len(pos) < 65536 else 5125, 34963)
                prims.append({"attributes": {"POSITION": pa, "NORMAL": na}, "indices": ia,
                              "material": mat_names.index(mat)})
            gl_meshes.append({"name": node.name, "primitives": prims})
            gl_nodes[i]["mesh"] = len(gl_meshes) - 1
        kids = [visit(c) for c in node.children]
        if kids:
            gl_nodes[i]["children"] = kids
        return i

    visit(root)
    gl_anims = []
    for name, channels in animations:
        samplers, chans = [], []
        for node_name, prop, times, values in channels:
            width = 4 if prop == "rotation" else 3
            ti = add(times, "f", len(times), "SCALAR", 5126, None, ([min(times)], [max(times)]))
            vi = add([c for v in values for c in v], "f", len(values), "VEC4" if width == 4 else "VEC3", 5126)
            samplers.append({"input": ti, "output": vi, "interpolation": "LINEAR"})
            chans.append({"sampler": len(samplers) - 1, "target": {"node": name_index[node_name], "path": prop}})
        gl_anims.append({"name": name, "samplers": samplers, "channels": chans})

    gl_mats = []
    for name in mat_names:
        m = materials[name]
        g = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": m["color"],
                                                     "metallicFactor": 0.0, "roughnessFactor": 0.8}}
        if "emissive" in m:
            g["emissiveFactor"] = m["emissive"]
        gl_mats.append(g)
    while len(blob) % 4:
        blob.append(0)
    doc = {"asset": {"version": "2.0", "generator": "siren-city gen-models.py"},
           "scene": 0, "scenes": [{"nodes": [0]}], "nodes": gl_nodes, "meshes": gl_meshes,
           "materials": gl_mats, "accessors": accessors, "bufferViews": views,
           "buffers": [{"byteLength": len(blob)}]}
    if gl_anims:
        doc["animations"] = gl_anims
    text = json.dumps(doc, separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(blob))
    out += struct.pack("<II", len(text), 0x4E4F534A) + text
    out += struct.pack("<II", len(blob), 0x004E4942) + bytes(blob)
    with open(path, "wb") as f:
        f.write(out)


def quat(axis, degrees):
    h = math.radians(degrees) / 2
    s = math.sin(h)
    return [axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h)]


# ---------------------------------------------------------------- vehicles

def vehicle(length, width, body_h, cabin, wheel_r, paint, stripe=None, lightbar=False,
            pushbar=False, van=False):
    """Faces +z, stands on y = 0, centred on its footprint."""
    body = Geo()
    clear = wheel_r * 0.9
    body.box("Paint", (0, clear + body_h / 2, 0), (width, body_h, length))
    if stripe:
        body.box("Stripe", (0, clear + body_h * 0.45, 0), (width + 0.02, body_h * 0.22, length * 0.9))
    cab_len, cab_h, cab_z = cabin
    top = clear + body_h
    body.box("Paint", (0, top + cab_h / 2, cab_z), (width * 0.92, cab_h, cab_len), taper=(0.9, 0.8 if not van else 0.97))
    # Glass as slightly proud panels on each side of the cabin.
    gy = top + cab_h * 0.5
    body.box("Glass", (0, gy, cab_z + cab_len * 0.41), (width * 0.8, cab_h * 0.7, 0.06))
    body.box("Glass", (0, gy, cab_z - cab_len * 0.41), (width * 0.8, cab_h * 0.7, 0.06))
    body.box("Glass", (0, gy, cab_z), (width * 0.94, cab_h * 0.6, cab_len * 0.75))
    fz = length / 2
    for sx in (-1, 1):
        body.box("Head", (sx * width * 0.33, clear + body_h * 0.65, fz), (width * 0.22, body_h * 0.2, 0.06))
        body.box("Tail", (sx * width * 0.36, clear + body_h * 0.65, -fz), (width * 0.18, body_h * 0.18, 0.06))
    body.box("Trim", (0, clear + 0.08, fz + 0.02), (width * 1.0, 0.16, 0.12))
    body.box("Trim", (0, clear + 0.08, -fz - 0.02), (width * 1.0, 0.16, 0.12))
    if pushbar:
        body.box("Trim", (0, clear + body_h * 0.4, fz + 0.2), (width * 0.7, body_h * 0.55, 0.08))
        for sx in (-0.3, 0.3):
            body.box("Trim", (sx * width, clear + body_h * 0.4, fz + 0.1), (0.08, body_h * 0.55, 0.22))
    children = []
    if lightbar:
        roof = top + cab_h
        bar = Geo()
        bar.box("Trim", (0, roof + 0.04, cab_z), (width * 0.7, 0.08, 0.3))
        red = Geo()
        red.box("LightRed", (-width * 0.18, roof + 0.14, cab_z), (width * 0.3, 0.12, 0.26))
        blue = Geo()
        blue.box("LightBlue", (width * 0.18, roof + 0.14, cab_z), (width * 0.3, 0.12, 0.26))
        children += [Node("light_bar", geo=bar), Node("light_red", geo=red), Node("light_blue", geo=blue)]
    wz = length * 0.33
    for name, x, z in (("wheel_fl", 1, 1), ("wheel_fr", -1, 1), ("wheel_rl", 1, -1), ("wheel_rr", -1, -1)):
        w = Geo()
        w.cylinder_x("Tyre", (0, 0, 0), wheel_r, 0.28)
        w.box("Hub", (x * 0.15, 0, 0), (0.03, wheel_r * 0.9, wheel_r * 0.9))
        children.append(Node(name, t=(x * (width / 2 - 0.1), wheel_r, z * wz), geo=w))
    return Node("root", children=[Node("body", geo=body)] + children)


def vehicle_materials(paint, stripe=None):
    m = {"Paint": {"color": rgb(paint)}, "Glass": {"color": rgb("#22303c")},
         "Trim": {"color": rgb("#1a1a1a")}, "Tyre": {"color": rgb("#141414")},
         "Hub": {"color": rgb("#b8b8b8")},
         "Head": {"color": rgb("#fff6d8"), "emissive": [1.0, 0.95, 0.8]},
         "Tail": {"color": rgb("#a01010"), "emissive": [0.6, 0.02, 0.02]}}
    if stripe:
        m["Stripe"] = {"color": rgb(stripe)}
    return m


def police_car():
    root = vehicle(4.4, 1.85, 0.62, (2.2, 0.55, -0.25), 0.36, "#f4f4f4", stripe="#1746a8",
                   lightbar=True, pushbar=True)
    mats = vehicle_materials("#f4f4f4", "#1746a8")
    mats["LightRed"] = {"color": rgb("#ff2020"), "emissive": [1.0, 0.08, 0.05]}
    mats["LightBlue"] = {"color": rgb("#2050ff"), "emissive": [0.08, 0.25, 1.0]}
    return root, mats


def police_van():
    root = vehicle(5.0, 2.0, 0.9, (3.8, 0.95, -0.45), 0.4, "#f4f4f4", stripe="#1746a8",
                   lightbar=True, van=True)
    mats = vehicle_materials("#f4f4f4", "#1746a8")
    mats["LightRed"] = {"color": rgb("#ff2020"), "emissive": [1.0, 0.08, 0.05]}
    mats["LightBlue"] = {"color": rgb("#2050ff"), "emissive": [0.08, 0.25, 1.0]}
    return root, mats


def civilian_car():
    # White paint so the scene's colour is the car's colour.
    return vehicle(4.2, 1.8, 0.55, (2.0, 0.5, -0.2), 0.34, "#ffffff"), vehicle_materials("#ffffff")


# ---------------------------------------------------------------- people

def person(shirt="#ffffff", pants="#3a4660", skin="#d9b38c", stripes=False, mask=False, hood=False,
           tint=False):
    """1.8 m tall, feet on y = 0, facing +z. Limbs pivot at shoulders and hips."""
    S = "Paint" if tint else "Shirt"  # a painted shirt takes the scene's colour
    torso = Geo()
    if stripes:
        for i in range(6):
            torso.box(S if i % 2 else "Stripe", (0, 0.98 + i * 0.1, 0), (0.44, 0.1, 0.24))
    else:
        torso.box(S, (0, 1.23, 0), (0.44, 0.6, 0.24))
    torso.box("Pants", (0, 0.9, 0), (0.42, 0.12, 0.23))
    head = Geo()
    head.box("Skin", (0, 0.13, 0), (0.24, 0.26, 0.24))
    head.box("Hair" if not hood else S, (0, 0.25, -0.02), (0.26, 0.08, 0.26))
    if mask:
        head.box("Mask", (0, 0.15, 0.005), (0.255, 0.07, 0.245))
    if hood:
        head.box(S, (0, 0.12, -0.1), (0.27, 0.3, 0.08))
    limbs = []
    for side, sx in (("l", 1), ("r", -1)):
        arm = Geo()
        arm.box(S, (0, -0.18, 0), (0.12, 0.38, 0.13))
        arm.box("Skin", (0, -0.48, 0), (0.1, 0.24, 0.11))
        limbs.append(Node("arm_" + side, t=(sx * 0.29, 1.5, 0), geo=arm))
        leg = Geo()
        leg.box("Pants", (0, -0.4, 0), (0.17, 0.8, 0.18))
        leg.box("Shoe", (0, -0.83, 0.04), (0.17, 0.08, 0.26))
        limbs.append(Node("leg_" + side, t=(sx * 0.11, 0.86, 0), geo=leg))
    hips = Node("hips", geo=torso, children=[Node("head", t=(0, 1.53, 0), geo=head)] + limbs)
    mats = {"Skin": {"color": rgb(skin)}, S: {"color": rgb(shirt)},
            "Pants": {"color": rgb(pants)}, "Shoe": {"color": rgb("#202020")},
            "Hair": {"color": rgb("#3b2a1e")}}
    if stripes:
        mats["Stripe"] = {"color": rgb("#1a1a1a")}
    if mask:
        mats["Mask"] = {"color": rgb("#101010")}
    return Node("root", children=[hips]), mats


def person_animations():
    X = (1, 0, 0)
    Z = (0, 0, 1)

    def swing(node, axis, amp, period, phase=0.0, bias=0.0, steps=8):
        times = [period * i / steps for i in range(steps + 1)]
        vals = [quat(axis, bias + amp * math.sin(2 * math.pi * (i / steps) + phase)) for i in range(steps + 1)]
        return (node, "rotation", times, vals)

    walk = [swing("leg_l", X, 32, 1.0), swing("leg_r", X, 32, 1.0, math.pi),
            swing("arm_l", X, 28, 1.0, math.pi), swing("arm_r", X, 28, 1.0),
            ("hips", "translation", [0, 0.25, 0.5, 0.75, 1.0],
             [[0, 0, 0], [0, 0.04, 0], [0, 0, 0], [0, 0.04, 0], [0, 0, 0]])]
    idle = [swing("arm_l", Z, 3, 2.0, 0, 4), swing("arm_r", Z, 3, 2.0, 0, -4),
            swing("head", (0, 1, 0), 12, 4.0),
            ("hips", "translation", [0, 1.0, 2.0], [[0, 0, 0], [0, -0.012, 0], [0, 0, 0]])]
    # Talking: one forearm up and waving, the head nodding along.
    talk = [swing("arm_r", X, 25, 0.8, 0, -70), swing("arm_l", Z, 8, 1.6, 0, 10),
            swing("head", X, 8, 0.8), swing("leg_l", Z, 2, 1.6, 0, 3), swing("leg_r", Z, 2, 1.6, 0, -3)]
    # Struck: thrown back onto the ground, arms flung out; held at the end.
    fall = [("hips", "rotation", [0, 0.25, 0.5], [quat(X, 0), quat(X, -45), quat(X, -88)]),
            ("hips", "translation", [0, 0.25, 0.5], [[0, 0, 0], [0, 0.1, -0.3], [0, 0.12, -0.9]]),
            ("arm_l", "rotation", [0, 0.5], [quat(Z, 0), quat(Z, 100)]),
            ("arm_r", "rotation", [0, 0.5], [quat(Z, 0), quat(Z, -100)]),
            ("leg_l", "rotation", [0, 0.5], [quat(X, 0), quat(X, -25)])]
    return [("Idle", idle), ("Walk", walk), ("Talk", talk), ("Death", fall)]


# ---------------------------------------------------------------- street furniture

def tree():
    g = Geo()
    g.cylinder_y("Bark", (0, 0, 0), 0.18, 2.2, 6, 0.12)
    g.cylinder_y("Leaves", (0, 1.6, 0), 1.5, 2.6, 7, 0.0)
    g.cylinder_y("Leaves", (0, 3.2, 0), 1.1, 2.2, 7, 0.0)
    return Node("root", geo=g), {"Bark": {"color": rgb("#5a3e28")}, "Leaves": {"color": rgb("#3f7d34")}}


def lathe(g, mat, profile, sides=8, center=(0, 0, 0)):
    """A solid of revolution from (y, radius) pairs, bottom to top; closed at
    both ends where the radius is not zero."""
    cx, cy, cz = center
    p = lambda r, a, y: (cx + r * math.sin(a), cy + y, cz + r * math.cos(a))
    for (y0, r0), (y1, r1) in zip(profile, profile[1:]):
        for i in range(sides):
            a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
            g.quad(mat, p(r0, a0, y0), p(r0, a1, y0), p(r1, a1, y1), p(r1, a0, y1))
    for (y, r), up in ((profile[0], False), (profile[-1], True)):
        if r <= 0:
            continue
        mid = (cx, cy + y, cz)
        for i in range(sides):
            a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
            a, b = (p(r, a0, y), p(r, a1, y)) if up else (p(r, a1, y), p(r, a0, y))
            g.quad(mat, a, b, mid, mid)


def park_tree():
    """A broad-leaved tree with a round crown; the crown is "Paint", so each
    tree in the scene takes its own green."""
    g = Geo()
    g.cylinder_y("Bark", (0, 0, 0), 0.22, 2.6, 6, 0.14)
    g.box("Bark", (0.35, 2.3, 0), (0.7, 0.12, 0.12))  # a bough into the crown
    lathe(g, "Paint", [(2.0, 0.9), (2.7, 2.0), (3.9, 2.4), (5.0, 1.9), (5.7, 0.9), (5.9, 0.0)], 9)
    lathe(g, "Paint", [(3.6, 0.6), (4.1, 1.3), (4.9, 1.2), (5.3, 0.0)], 7, center=(1.3, 0, 0.5))
    return Node("root", geo=g), {"Bark": {"color": rgb("#5e4630")}, "Paint": {"color": rgb("#ffffff")}}


def fountain():
    """A round stone basin (open at the top for the scene's water) with a
    column, a bowl and the jet; 6 m across."""
    g = Geo()
    sides, outer, inner, rim = 16, 3.0, 2.6, 0.6
    p = lambda r, a, y: (r * math.sin(a), y, r * math.cos(a))
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        g.quad("Stone", p(outer, a0, 0), p(outer, a1, 0), p(outer, a1, rim), p(outer, a0, rim))
        g.quad("Stone", p(inner, a1, 0), p(inner, a0, 0), p(inner, a0, rim), p(inner, a1, rim))
        g.quad("Stone", p(outer, a0, rim), p(outer, a1, rim), p(inner, a1, rim), p(inner, a0, rim))
    lathe(g, "Stone", [(0.0, 0.45), (1.5, 0.3), (1.6, 0.5), (1.9, 1.3), (2.0, 1.3)], 12)
    lathe(g, "Stone", [(2.0, 0.2), (2.5, 0.15), (2.6, 0.25), (2.7, 0.0)], 8)
    lathe(g, "Spray", [(2.0, 1.2), (2.05, 1.25), (2.1, 0.0)], 12)
    lathe(g, "Spray", [(2.6, 0.12), (3.4, 0.05), (3.5, 0.0)], 6)
    return Node("root", geo=g), {"Stone": {"color": rgb("#bdb6a6")},
                                 "Spray": {"color": rgb("#cfe8f4"), "emissive": [0.25, 0.35, 0.4]}}


def pond():
    """The stone rim of a pond, 1 across and open inside: the scene scales it
    to the pond's shape and lays its water within."""
    g = Geo()
    sides, inner, rim = 20, 0.9, 0.22
    p = lambda r, a, y: (r * math.sin(a), y, r * math.cos(a))
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        g.quad("Stone", p(1.0, a0, 0), p(1.0, a1, 0), p(1.0, a1, rim), p(1.0, a0, rim))
        g.quad("Stone", p(inner, a1, 0), p(inner, a0, 0), p(inner, a0, rim), p(inner, a1, rim))
        g.quad("Stone", p(1.0, a0, rim), p(1.0, a1, rim), p(inner, a1, rim), p(inner, a0, rim))
    return Node("root", geo=g), {"Stone": {"color": rgb("#9c9688")}}


def lamp():
    g = Geo()
    g.cylinder_y("Metal", (0, 0, 0), 0.09, 5.0, 6, 0.06)
    g.box("Metal", (0, 4.95, 0.45), (0.1, 0.08, 1.0))
    g.box("Bulb", (0, 4.86, 0.85), (0.3, 0.1, 0.36))
    return Node("root", geo=g), {"Metal": {"color": rgb("#3c4048")},
                                 "Bulb": {"color": rgb("#fff2c0"), "emissive": [1.0, 0.9, 0.6]}}


def bench():
    g = Geo()
    g.box("Wood", (0, 0.45, 0), (1.8, 0.06, 0.45))
    g.box("Wood", (0, 0.75, -0.2), (1.8, 0.3, 0.05))
    for x in (-0.8, 0.8):
        g.box("Metal", (x, 0.22, 0), (0.06, 0.44, 0.4))
    return Node("root", geo=g), {"Wood": {"color": rgb("#8a5a32")}, "Metal": {"color": rgb("#2c2c2c")}}


def bin_():
    g = Geo()
    g.cylinder_y("Metal", (0, 0, 0), 0.3, 0.9, 8)
    g.cylinder_y("Lid", (0, 0.9, 0), 0.33, 0.06, 8)
    return Node("root", geo=g), {"Metal": {"color": rgb("#2f5d3a")}, "Lid": {"color": rgb("#222222")}}


def barrier():
    g = Geo()
    for i in range(4):
        g.box("Paint" if i % 2 == 0 else "White", (-0.75 + i * 0.5, 0.75, 0), (0.5, 0.25, 0.1))
    for x in (-0.9, 0.9):
        g.box("Metal", (x, 0.4, 0), (0.08, 0.8, 0.08))
        g.box("Metal", (x, 0.03, 0), (0.1, 0.06, 0.6))
    return Node("root", geo=g), {"Paint": {"color": rgb("#ffffff")}, "White": {"color": rgb("#f0f0f0")},
                                 "Metal": {"color": rgb("#333333")}}


def traffic_light():
    g = Geo()
    g.cylinder_y("Metal", (0, 0, 0), 0.08, 3.0, 6)
    g.box("Metal", (0, 3.4, 0), (0.36, 1.0, 0.3))
    g.box("Red", (0, 3.72, 0.16), (0.2, 0.2, 0.04))
    g.box("Amber", (0, 3.4, 0.16), (0.2, 0.2, 0.04))
    g.box("Green", (0, 3.08, 0.16), (0.2, 0.2, 0.04))
    return Node("root", geo=g), {"Metal": {"color": rgb("#2a2a2a")},
                                 "Red": {"color": rgb("#501010")},
                                 "Amber": {"color": rgb("#503a10")},
                                 "Green": {"color": rgb("#30ff60"), "emissive": [0.1, 0.9, 0.3]}}


def bus_stop():
    g = Geo()
    g.box("Glass", (0, 1.2, -0.7), (3.0, 2.2, 0.05))
    g.box("Roof", (0, 2.35, 0), (3.2, 0.1, 1.6))
    for x in (-1.5, 1.5):
        g.box("Metal", (x, 1.15, -0.7), (0.08, 2.3, 0.08))
    g.box("Sign", (1.8, 2.2, 0.6), (0.05, 0.5, 0.5))
    g.box("Metal", (1.8, 1.2, 0.6), (0.06, 2.4, 0.06))
    b = bench()[0].geo
    for mat, (pos, nrm, idx) in b.parts.items():
        p, n, ix = g._p(mat if mat != "Wood" else "Roof")
        base = len(p)
        p += [[q[0], q[1], q[2] - 0.35] for q in pos]
        n += nrm
        ix += [i + base for i in idx]
    return Node("root", geo=g), {"Glass": {"color": rgb("#a8c8d8", 0.6)}, "Roof": {"color": rgb("#2a5fa8")},
                                 "Metal": {"color": rgb("#505050")},
                                 "Sign": {"color": rgb("#ffd020"), "emissive": [0.3, 0.25, 0.0]}}


# ---------------------------------------------------------------- landmarks (10 x 10 plots, facing +z)

def police_station():
    g = Geo()
    g.box("Wall", (0, 4, 0), (9.0, 8, 8.0))
    g.box("Roof", (0, 8.15, 0), (9.4, 0.3, 8.4))
    g.box("Band", (0, 6.4, 4.02), (9.0, 0.9, 0.05))
    g.box("Door", (0, 1.3, 4.02), (2.2, 2.6, 0.06))
    g.box("Lamp", (0, 3.1, 4.2), (0.6, 0.5, 0.3))
    for x in (-3, -1.6, 1.6, 3):
        for y in (1.6, 4.4):
            g.box("Window", (x, y, 4.02), (0.9, 1.2, 0.05))
    return Node("root", geo=g), {"Wall": {"color": rgb("#d8d4c8")}, "Roof": {"color": rgb("#404650")},
                                 "Band": {"color": rgb("#1746a8")}, "Door": {"color": rgb("#203050")},
                                 "Window": {"color": rgb("#2a3a4c")},
                                 "Lamp": {"color": rgb("#4070ff"), "emissive": [0.2, 0.4, 1.0]}}


def bank():
    g = Geo()
    g.box("Stone", (0, 0.3, 0), (9.6, 0.6, 9.0))
    g.box("Stone", (0, 5.0, -0.8), (9.0, 9.0, 7.0))
    g.box("Roof", (0, 9.7, 0.6), (9.4, 0.6, 8.4))
    g.box("Gold", (0, 9.2, 4.5), (8.8, 0.4, 0.3))
    for i in range(6):
        g.cylinder_y("Stone", (-3.75 + i * 1.5, 0.6, 3.6), 0.35, 8.4, 8)
    g.box("Door", (0, 1.8, 2.75), (1.8, 2.6, 0.06))
    return Node("root", geo=g), {"Stone": {"color": rgb("#e4dcc4")}, "Roof": {"color": rgb("#8c8470")},
                                 "Gold": {"color": rgb("#d4a830")}, "Door": {"color": rgb("#5a3a1a")}}


def court():
    g = Geo()
    g.box("Stone", (0, 0.4, 0.5), (9.8, 0.8, 9.0))
    g.box("Stone", (0, 4.0, -1.2), (9.0, 7.0, 6.6))
    g.box("Stone", (0, 7.7, 1.2), (9.6, 0.6, 7.6))
    g.box("Roof", (0, 8.5, 1.2), (9.6, 1.0, 7.6), taper=(1.0, 0.05))
    for i in range(8):
        g.cylinder_y("Column", (-4.2 + i * 1.2, 0.8, 4.2), 0.28, 6.6, 8)
    return Node("root", geo=g), {"Stone": {"color": rgb("#ece6d6")}, "Column": {"color": rgb("#f6f2e8")},
                                 "Roof": {"color": rgb("#9c9484")}}


def jail():
    g = Geo()
    g.box("Wall", (0, 3.5, -1.5), (8.0, 7.0, 5.0))
    for x in range(-3, 4):
        for y in (1.5, 3.5, 5.5):
            g.box("Bars", (x * 1.1, y, 1.02), (0.5, 0.8, 0.05))
    g.box("Tower", (-4.2, 5.0, -3.8), (1.6, 10, 1.6))
    g.box("Roof", (-4.2, 10.2, -3.8), (2.2, 0.4, 2.2))
    # The fence all round, with posts.
    for sx, sz, w, d in ((0, 4.8, 9.8, 0.06), (0, -4.8, 9.8, 0.06), (4.8, 0, 0.06, 9.6), (-4.8, 0, 0.06, 9.6)):
        g.box("Fence", (sx, 1.4, sz), (w, 2.8, d))
    for i in range(-4, 5, 2):
        for (x, z) in ((i * 1.2, 4.8), (i * 1.2, -4.8), (4.8, i * 1.2), (-4.8, i * 1.2)):
            g.box("Post", (x, 1.6, z), (0.14, 3.2, 0.14))
    return Node("root", geo=g), {"Wall": {"color": rgb("#8c8c88")}, "Bars": {"color": rgb("#2a2a2a")},
                                 "Tower": {"color": rgb("#777770")}, "Roof": {"color": rgb("#3a3a3a")},
                                 "Fence": {"color": rgb("#b0b8bc", 0.45)}, "Post": {"color": rgb("#505860")}}


def bridge_rail():
    """One 10 m run of railing along z."""
    g = Geo()
    g.box("Rail", (0, 1.0, 0), (0.12, 0.1, 10.0))
    g.box("Rail", (0, 0.55, 0), (0.08, 0.06, 10.0))
    for i in range(6):
        g.box("Rail", (0, 0.5, -5 + i * 2.0), (0.12, 1.0, 0.12))
    return Node("root", geo=g), {"Rail": {"color": rgb("#c8ccd0")}}


MODELS = {
    "police_car": police_car,
    "police_van": police_van,
    "car": civilian_car,
    "tree": tree,
    "park_tree": park_tree,
    "fountain": fountain,
    "pond": pond,
    "lamp": lamp,
    "bench": bench,
    "bin": bin_,
    "barrier": barrier,
    "traffic_light": traffic_light,
    "bus_stop": bus_stop,
    "police_station": police_station,
    "bank": bank,
    "court": court,
    "jail": jail,
    "bridge_rail": bridge_rail,
}

PEOPLE = {
    "citizen": dict(tint=True),  # white shirt: the scene's colour tints it
    "robber": dict(shirt="#202020", pants="#202020", mask=True),
    "prisoner": dict(shirt="#f0a020", pants="#f0a020", stripes=True),
    "kidnapper": dict(shirt="#5a1010", pants="#1a1a1a", hood=True),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in MODELS.items():
        root, mats = make()
        write_glb(os.path.join(OUT, name + ".glb"), root, mats)
    anims = person_animations()
    for name, looks in PEOPLE.items():
        root, mats = person(**looks)
        write_glb(os.path.join(OUT, name + ".glb"), root, mats, anims)
    print("wrote %d models to %s" % (len(MODELS) + len(PEOPLE), os.path.relpath(OUT, ROOT)))


if __name__ == "__main__":
    main()

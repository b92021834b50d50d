"""The park: the north-east block across the bridge, where the convoy and
the kidnappers' missions stop and the court drive passes. A lawn inside a
hedge, gravel paths from the corners and sides to a fountain on a round
plaza, a pond with a stone rim, flower beds, trees, benches, bins, lamps and
people on the paths.

What a car can hit (hedges, trees, the fountain, benches, bins, lamps) is a
crash object like the street's lamp posts; the lawn, paths, pond and beds
lie flat. Everything stays inside the block's sidewalks, off the roads.

Also writes the lawn's picture (content/images/grass.png).
"""
import math
import os

from city_dressing import _png

BLOCK = (40, 240, 140, 340)  # road centre lines around it: x0, z0, x1, z1
EDGE = 41.0  # the sidewalks' inner edge, from the block's centre
HEDGE = 38.8  # the hedge's line: clear of the mission 6 mast on the south side
PATH_W = 3.5
PLAZA_R = 9.0
POND = (0.0, -24.0, 10.0, 6.0)  # centre u, v and half-axes, block-local
BEDS = [(-10.5, 10.5, "#c8325a"), (10.5, 10.5, "#e8c02a"), (0.0, -13.0, "#8a4ac0")]
# Greens from dark to yellowish, and now and then a tree already turning.
LEAVES = ["#3f7d34", "#2e5e2a", "#5d9a3c", "#7fae45", "#4a7a50", "#a8b040", "#3f7d34", "#c8822e"]


def _hash(*k):
    """A repeatable 0..1 number for a spot, so the park comes out the same every run."""
    h = 2166136261
    for v in k:
        for b in str(round(v, 2)).encode():
            h = ((h ^ b) * 16777619) & 0xffffffff
    return h / 0xffffffff


def write_grass(root):
    folder = os.path.join(root, "content", "images")
    os.makedirs(folder, exist_ok=True)

    def pixel(x, y):
        n = _hash(x, y)
        blade = _hash(y, x * 3) > 0.82  # light blades over the darker turf
        v = 200 + int(n * 55) if blade else 150 + int(n * 60)
        return (int(v * 0.78), v, int(v * 0.62), 255)

    _png(os.path.join(folder, "grass.png"), 64, 64, pixel)


def _paths():
    """Centre lines (a, b) of the gravel paths, block-local."""
    c = math.sqrt(PLAZA_R ** 2 - (PATH_W / 2) ** 2)  # where a path's corners meet the plaza
    d = (PLAZA_R - 2) / math.sqrt(2)
    return [((-EDGE, 0), (-c, 0)), ((c, 0), (EDGE, 0)), ((0, c), (0, EDGE)),
            ((-EDGE + 0.5, -EDGE + 0.5), (-d, -d)), ((EDGE - 0.5, -EDGE + 0.5), (d, -d))]


def _near_segment(p, a, b):
    ax, az = a
    dx, dz = b[0] - ax, b[1] - az
    t = max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - az) * dz) / (dx * dx + dz * dz)))
    return math.hypot(p[0] - ax - t * dx, p[1] - az - t * dz)


def build(obj, comp, citizen, citizens_out, root):
    """The park's objects; citizen() also lists the walkers in citizens_out."""
    write_grass(root)
    cx, cz = (BLOCK[0] + BLOCK[2]) / 2, (BLOCK[1] + BLOCK[3]) / 2

    def at(u, y, v):
        return (cx + u, y, cz + v)

    def flat(name, u, y, v, size, color, kind="Cube", yaw=0, texture=None, tex_scale=None, flow=None):
        m = {"color": color}
        if texture:
            m["mainTexture"] = texture
            m["mainTextureScale"] = tex_scale
        comps = [comp("MeshRenderer", mesh=kind, material=m, castShadows=False)]
        if flow:  # water whose pattern moves
            comps.append(comp("MovingEnvTexture", scrollSpeedx=flow[0], scrollSpeedY=flow[1]))
        return obj(name, pos=at(u, y, v), rot=(0, yaw, 0) if yaw else None, scale=size, comps=comps)

    def solid(name, model, u, v, yaw, collider, scale=None, color="#ffffff", y=0.0):
        """A model standing on the ground that the car crashes into."""
        size, centre = collider
        return obj(name, tag="EnvObjs", pos=at(u, y, v), rot=(0, round(yaw, 1), 0),
                   scale=(scale,) * 3 if scale else None,
                   comps=[comp("MeshRenderer", mesh="Model", model=model, material={"color": color}),
                          comp("BoxCollider", size=list(size), center=list(centre))])

    ground, hedges, trees, furniture, people = [], [], [], [], []
    side = 2 * EDGE
    ground.append(flat("Lawn", 0, 0.03, 0, (side, 0.06, side), "#6fb04e", texture="grass",
                       tex_scale=[side / 4, side / 4]))
    for (a, b) in _paths():
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        ground.append(flat("Park Path", (a[0] + b[0]) / 2, 0.05, (a[1] + b[1]) / 2,
                           (PATH_W, 0.1, length), "#cbbd98", yaw=yaw))
    # Raised a little over the paths it meets, so the two never share a plane.
    ground.append(flat("Plaza", 0, 0.07, 0, (2 * PLAZA_R, 0.07, 2 * PLAZA_R), "#d8d0bc", kind="Cylinder"))
    pu, pv, prx, prz = POND
    ground.append(obj("Pond", pos=at(pu, 0, pv), scale=(prx, 1, prz),
                      comps=[comp("MeshRenderer", mesh="Model", model="pond", material={"color": "#ffffff"},
                                  castShadows=False)]))
    ground.append(flat("Pond Water", pu, 0.1, pv, (2 * prx * 0.93, 0.02, 2 * prz * 0.93), "#2f6f8f",
                       kind="Cylinder", texture="water", tex_scale=[4, 3], flow=(0.0008, 0.0005)))
    for u, v in ((-3.5, 2.0), (4.0, -1.5), (1.0, 3.5)):
        ground.append(flat("Lily Pad", pu + u, 0.13, pv + v, (1.1, 0.01, 1.1), "#4c8a3a", kind="Cylinder"))
    for u, v, color in BEDS:
        ground.append(flat("Flower Bed", u, 0.1, v, (5.0, 0.2, 2.4), "#5a4030"))
        ground.append(flat("Flowers", u, 0.28, v, (4.4, 0.16, 1.8), color))
    ground.append(flat("Fountain Water", 0, 0.45, 0, (5.2, 0.02, 5.2), "#3f88b0", kind="Cylinder",
                       texture="water", tex_scale=[2, 2], flow=(0.006, 0.004)))
    furniture.append(solid("Fountain", "fountain", 0, 0, 0, ((5.8, 1.8, 5.8), (0, 0.9, 0)), y=0.14))

    # The hedge round the edge, open where the paths come in.
    gap = PATH_W / 2 + 1.0
    corner = 6.0
    runs = [((-HEDGE + corner, HEDGE - corner), -HEDGE, True),
            ((-HEDGE - 0.45, -gap), HEDGE, True), ((gap, HEDGE + 0.45), HEDGE, True),
            ((-HEDGE + corner, -gap), -HEDGE, False), ((gap, HEDGE - 0.45), -HEDGE, False),
            ((-HEDGE + corner, -gap), HEDGE, False), ((gap, HEDGE - 0.45), HEDGE, False)]
    for (lo, hi), line, along_u in runs:
        mid, length = (lo + hi) / 2, hi - lo
        u, v = (mid, line) if along_u else (line, mid)
        size = (length, 1.1, 0.9) if along_u else (0.9, 1.1, length)
        hedges.append(obj("Hedge", tag="EnvObjs", pos=at(u, 0.55, v), scale=size,
                          comps=[comp("MeshRenderer", mesh="Cube",
                                      material={"color": "#3d6a2e", "mainTexture": "grass",
                                                "mainTextureScale": [round(length / 3, 1), 1]}),
                                 comp("BoxCollider", size=[1, 1, 1])]))

    # Benches face the path or the fountain, some with a bin beside them.
    bench_box = ((1.9, 0.9, 0.6), (0, 0.45, 0))
    bin_box = ((0.7, 1.0, 0.7), (0, 0.5, 0))
    seats = [(-20, 2.6, 180, True), (-31, -2.6, 0, False), (20, -2.6, 0, True), (31, 2.6, 180, False),
             (2.6, 20, 270, True), (-2.6, 31, 90, False), (-6, -33.2, 0, True), (6, -33.2, 0, False)]
    for a in (45, -45, 180):
        r = PLAZA_R - 1.6
        seats.append((r * math.sin(math.radians(a)), r * math.cos(math.radians(a)), a + 180, a == 180))
    for u, v, yaw, with_bin in seats:
        furniture.append(solid("Park Bench", "bench", u, v, yaw, bench_box))
        if with_bin:
            # Beside the bench's right end, in line with its seat.
            s, c = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
            furniture.append(solid("Park Bin", "bin", u + 1.5 * c, v - 1.5 * s, 0, bin_box))
    # Lamps beside the paths, their arms over the gravel.
    lamp_box = ((0.4, 5, 0.4), (0, 2.5, 0))
    off = PATH_W / 2 + 0.8
    lamps = [(-13, -off, 0), (-37, -off, 0), (13, off, 180), (37, off, 180), (-off, 13, 90), (-off, 37, 90)]
    for t in (14.0, 30.0):
        q, o = t / math.sqrt(2), off / math.sqrt(2)
        # On the side of each diagonal away from the pond, the arm reaching back across it.
        u, v = -(EDGE - 0.5) + q - o, -(EDGE - 0.5) + q + o
        lamps += [(u, v, 135), (-u, v, -135)]
    for u, v, yaw in lamps:
        furniture.append(solid("Park Lamp", "lamp", u, v, yaw, lamp_box))

    # Trees on a jittered grid, kept off the paths, the plaza, the pond, the
    # beds, the hedge and whatever else stands in the park.
    taken = [(u, v) for u, v, *_ in seats] + [(u, v) for u, v, _ in lamps]
    step = 6.5
    n = int(2 * HEDGE / step)
    for i in range(n + 1):
        for j in range(n + 1):
            u = -HEDGE + 2.5 + i * (2 * HEDGE - 5) / n + (_hash(i, j, 1) - 0.5) * 3.0
            v = -HEDGE + 2.5 + j * (2 * HEDGE - 5) / n + (_hash(i, j, 2) - 0.5) * 3.0
            if any(_near_segment((u, v), a, b) < PATH_W / 2 + 2.2 for a, b in _paths()):
                continue
            if math.hypot(u, v) < PLAZA_R + 3:
                continue
            if ((u - pu) / (prx + 3.5)) ** 2 + ((v - pv) / (prz + 3.5)) ** 2 < 1:
                continue
            if abs(u - pu) < prx + 4 and v < pv:
                continue  # the pond stays in sight from the road along the south side
            if any(abs(u - bu) < 4.5 and abs(v - bv) < 3.5 for bu, bv, _ in BEDS):
                continue
            if any(math.hypot(u - tu, v - tv) < 3.0 for tu, tv in taken):
                continue
            if _hash(i, j, 3) < 0.18:
                continue  # a few clearings
            scale = 0.8 + _hash(i, j, 4) * 0.55
            yaw = _hash(i, j, 5) * 360
            if _hash(i, j, 6) < 0.65:
                leaves = LEAVES[int(_hash(i, j, 7) * len(LEAVES)) % len(LEAVES)]
                trees.append(solid("Park Tree", "park_tree", u, v, yaw, ((0.5, 3, 0.5), (0, 1.5, 0)),
                                   scale=scale, color=leaves))
            else:
                trees.append(solid("Park Fir", "tree", u, v, yaw, ((0.45, 3, 0.45), (0, 1.5, 0)),
                                   scale=scale))
            taken.append((u, v))

    # People walking the paths, and a few standing about the plaza.
    walks = [((-36, -0.8), (24, 0), 16), ((14, 0.8), (22, 0), 15), ((0.8, 14), (0, 22), 15),
             ((-33, -34.5), (21, 21), 20), ((33.5, -33), (-21, 21), 20)]
    for k, ((u, v), (du, dv), secs) in enumerate(walks):
        w = citizen(f"Park Walker {k + 1}", at(u, 1.0, v), [du, 0, dv], "walking", citizens_out)
        w["transform"]["rotation"] = [0, round(math.degrees(math.atan2(du, dv)), 1), 0]
        w["components"][-1]["fields"]["deltaTime"] = secs
        people.append(w)
    for name, (u, y, v), state, yaw in (("Park Talker", (-5.6, 1.04, -2.2), "talking", -163),
                                        ("Park Listener", (-6.0, 1.04, -3.5), "idleCheckTime", 17),
                                        ("Park Smoker", (-33.0, 1.0, 2.0), "idleSmoking", 200)):
        p = citizen(name, at(u, y, v), None, state, citizens_out)
        p["transform"]["rotation"] = [0, yaw, 0]
        people.append(p)

    return obj("Park", children=[obj("Park Ground", children=ground), obj("Park Hedges", children=hedges),
                                 obj("Park Trees", children=trees), obj("Park Furniture", children=furniture),
                                 obj("Park People", children=people)])

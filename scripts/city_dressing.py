"""The look of the city, apart from what the missions need: models in place
of the old primitive props, districts with their own façades, road
markings, kerbs, trees, street furniture and the landmarks the briefings
name. gen-city.py calls dress() on the finished scene; nothing here adds a
collider or moves anything a mission or the bot depends on.

Also writes the façade picture (content/images/facade.png) it names.
"""
import os
import struct
import zlib

# Old props to models; people by who they are.
PROP_MODELS = {"car": "car", "van": "police_van", "tree": "tree", "lamp": "lamp",
               "barrier": "barrier"}
SHIRTS = ["#c0392b", "#2e86c1", "#27ae60", "#f1c40f", "#8e44ad", "#e67e22", "#ecf0f1", "#16a085"]


def _person_model(names):
    joined = " ".join(names).lower()
    if "kidnap" in joined:
        return "kidnapper"
    if "prisoner" in joined:
        return "prisoner"
    if "robber" in joined or "snatch" in joined:
        return "robber"
    return "citizen"


def _swap_props(o, path, counter):
    names = path + [o.get("name", "")]
    for c in o.get("components", []):
        f = c.get("fields", {})
        if c.get("type") != "MeshRenderer" or f.get("mesh") != "Prop":
            continue
        prop = f.get("prop", "car")
        if prop == "person":
            model = _person_model(names)
            if model == "citizen":
                f["material"]["color"] = SHIRTS[counter[0] % len(SHIRTS)]
                counter[0] += 1
        elif "Police Car" in names:
            model = "police_car"
            # Its light bar flashes (a game component writes the lamps' glow).
            o["components"].append({"type": "LightBar", "fields": {}})
        elif "Kidnappers Van" in names:
            model = "car"  # a plain dark van would read as the police's
            f["material"]["color"] = "#303030"
        else:
            model = PROP_MODELS.get(prop)
        if model:
            f["mesh"] = "Model"
            f["model"] = model
            f.pop("prop", None)
    for child in o.get("children", []):
        _swap_props(child, names, counter)


# ---------------------------------------------------------------- pictures

def _png(path, w, h, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def write_facade(root):
    """One storey by one bay: wall around a window with a sill and frame."""
    folder = os.path.join(root, "content", "images")
    os.makedirs(folder, exist_ok=True)

    def pixel(x, y):
        if 10 <= x < 54 and 14 <= y < 50:
            if x in (31, 32) or y in (31,):
                return (200, 200, 200, 255)  # mullions
            shade = 60 + (y - 14) * 2  # sky reflected brighter at the bottom
            return (shade // 2, shade // 2 + 20, shade + 40, 255)
        if 8 <= x < 56 and 50 <= y < 54:
            return (235, 235, 230, 255)  # sill
        return (255, 255, 255, 255)

    _png(os.path.join(folder, "facade.png"), 64, 64, pixel)


# ---------------------------------------------------------------- additions

def _thing(new_id, name, pos, model=None, scale=None, rot=None, color="#ffffff", mesh="Model", shadows=True):
    t = {"position": [round(v, 3) for v in pos]}
    if rot:
        t["rotation"] = list(rot)
    if scale:
        t["scale"] = [round(v, 3) for v in scale]
    f = {"mesh": mesh, "material": {"color": color}}
    if model:
        f["model"] = model
    if not shadows:
        f["castShadows"] = False
    return {"id": new_id(), "name": name, "transform": t,
            "components": [{"type": "MeshRenderer", "fields": f}]}


def _district(x, z, north):
    if north:
        return "residential" if x < 40 else "park"
    return "downtown" if -60 <= x < 140 and -60 <= z < 40 else "midtown"


def _dress_buildings(buildings, new_id, landmarks, extra):
    """Façades, heights by district, roofs; landmark blocks take their model."""
    for b in buildings.get("children", []):
        walls = b["children"][0]
        size = walls["transform"]["scale"]
        pos = b["transform"]["position"]
        w, h, d = size
        x0, z0 = pos[0] - w / 2, pos[2] - d / 2
        key = next((k for k, (bx, bz) in landmarks.items() if abs(bx - x0) < 15 and abs(bz - z0) < 15), None)
        f = walls["components"][0]["fields"]
        if key:
            # The landmark fills the plot, standing on the ground.
            walls["transform"] = {"position": [0, -h / 2, 0], "scale": [w / 10, 2.2, d / 10]}
            f["mesh"] = "Model"
            f["model"] = key
            f["material"] = {"color": "#ffffff"}
            continue
        district = _district(pos[0], pos[2], pos[2] > 200)
        f["material"]["mainTexture"] = "facade"
        f["material"]["mainTextureScale"] = [round(w / 4, 1), round(h / 3.5, 1)]
        if district == "downtown":
            f["material"]["color"] = ("#8fa6bf", "#a9b8c4", "#7f96a8")[int(pos[0] + pos[2]) % 3]
            # A tower rising from the block, glassy, with a plant room on top.
            th = h * 2.2
            extra.append(_thing(new_id, "Tower", (pos[0], th / 2, pos[2]), mesh="Cube",
                                scale=(w * 0.55, th, d * 0.55), color="#6f8aa6"))
            extra[-1]["components"][0]["fields"]["material"].update(
                {"mainTexture": "facade", "mainTextureScale": [round(w * 0.55 / 3, 1), round(th / 3.5, 1)]})
            extra.append(_thing(new_id, "Roof Plant", (pos[0], th + 1.5, pos[2]), mesh="Cube",
                                scale=(w * 0.2, 3, d * 0.2), color="#555a60"))
        elif district == "residential":
            f["material"]["color"] = ("#d9b99b", "#e8d8b0", "#c98f6f", "#b9c4a0")[int(abs(pos[0])) % 4]
        extra.append(_thing(new_id, "Roof", (pos[0], h + 0.15, pos[2]), mesh="Cube",
                            scale=(w + 0.6, 0.3, d + 0.6), color="#4a4642"))


def _road_markings(roads, new_id, extra, zebras):
    for r in roads.get("children", []):
        name = r.get("name", "")
        if not name.startswith("Road ") and name != "Bridge":
            continue
        if name == "Bridge":
            # Just above the roads it meets, so the ramp never stripes.
            r["transform"]["position"][1] += 0.015
            continue
        x, _, z = r["transform"]["position"]
        sx, _, sz = r["transform"]["scale"]
        along_x = sx > sz
        # The scale runs from crossing centre to crossing centre plus a road width.
        span = (sx if along_x else sz) - 12
        length = span - 12 - 10  # clear of the crossings
        n = max(0, int(length / 6))
        for i in range(n):
            t = -length / 2 + 3 + i * 6
            px, pz = (x + t, z) if along_x else (x, z + t)
            extra.append(_thing(new_id, "Lane Line", (px, 0.055, pz), mesh="Cube", shadows=False,
                                scale=(3, 0.01, 0.18) if along_x else (0.18, 0.01, 3), color="#f2f2e8"))
        # Kerb stones along both edges.
        for side in (-1, 1):
            kl = span - 12
            kp = (x, 0.12, z + side * 6.1) if along_x else (x + side * 6.1, 0.12, z)
            extra.append(_thing(new_id, "Kerb", kp, mesh="Cube", shadows=False,
                                scale=(kl, 0.24, 0.25) if along_x else (0.25, 0.24, kl), color="#c9c6bf"))
        # Zebra crossings at both ends of the downtown streets.
        if zebras(x, z):
            half = span / 2 - 6 - 2.5
            for end in (-1, 1):
                for k in range(6):
                    off = -5 + k * 2
                    if along_x:
                        p, s = (x + end * half, 0.055, z + off), (3.5, 0.01, 1.0)
                    else:
                        p, s = (x + off, 0.055, z + end * half), (1.0, 0.01, 3.5)
                    extra.append(_thing(new_id, "Zebra", p, mesh="Cube", scale=s, color="#f4f4f0",
                                        shadows=False))


def _furniture(new_id, extra, south_x, south_z, north_x, north_z, river_z, bridge_x):
    # Trees in the residential gardens and along the river banks.
    for x in range(-150, 141, 22):
        for bank in (river_z[0] - 6, river_z[1] + 6):
            if abs(x - bridge_x) > 14:
                extra.append(_thing(new_id, "River Tree", (x, 0, bank), model="tree",
                                    scale=(1.1, 1.1, 1.1)))
        if abs(x - bridge_x) > 10:
            extra.append(_thing(new_id, "Bench", (x + 6, 0, river_z[0] - 3), model="bench", rot=(0, 180, 0)))
    for x in (-150, -128, -106, -84):
        for z in (252, 272, 292, 312, 332):
            extra.append(_thing(new_id, "Garden Tree", (x, 0, z), model="tree",
                                scale=(0.8 + (x * z) % 5 * 0.1,) * 3))
    # The river's stone banks.
    for bank in river_z:
        extra.append(_thing(new_id, "River Bank", (0, -0.2, bank), mesh="Cube", scale=(700, 0.8, 2.0),
                            color="#8a8478"))
    # Railings along the bridge.
    for side in (-1, 1):
        for k in range(int((river_z[1] - river_z[0] + 16) / 10)):
            extra.append(_thing(new_id, "Bridge Railing",
                                (bridge_x + side * 6.6, 0.05, river_z[0] - 8 + 5 + k * 10), model="bridge_rail"))
    # Bins downtown (the traffic lights come with the traffic); a bus stop where the briefing says.
    for x in (-60, 40, 140):
        for z in (-60, 40):
            extra.append(_thing(new_id, "Bin", (x + 8, 0.2, z - 8), model="bin"))
    extra.append(_thing(new_id, "Bus Stop", (-14, 0.2, 33.6), model="bus_stop", rot=(0, 0, 0)))


def dress(scene, new_id, root, south_x, south_z, north_x, north_z, river_z, bridge_x):
    write_facade(root)
    objects = scene["objects"]
    counter = [0]
    for o in objects:
        _swap_props(o, [], counter)
    by_name = {o.get("name"): o for o in objects}
    # Plots by their south-west corner, as fill() lays them out.
    landmarks = {"police_station": (-150, -150), "jail": (-150, -50), "bank": (50, -50),
                 "court": (-150, 250)}
    extra = []
    if "Buildings" in by_name:
        _dress_buildings(by_name["Buildings"], new_id, landmarks, extra)
    if "Roads" in by_name:
        _road_markings(by_name["Roads"], new_id, extra,
                       lambda x, z: -60 <= x <= 140 and -60 <= z <= 40)
    for w in by_name.get("River", {}).get("children", []):
        for c in w.get("children", []):
            m = c["components"][0]["fields"]["material"]
            m["mainTexture"] = "water"  # no picture: the shining pattern
            m["mainTextureScale"] = [40, 4]
            # The current: the pattern drifts downstream, a little across.
            c["components"].append({"type": "MovingEnvTexture",
                                    "fields": {"scrollSpeedx": 0.0016, "scrollSpeedY": -0.0024}})
    _furniture(new_id, extra, south_x, south_z, north_x, north_z, river_z, bridge_x)
    objects.append({"id": new_id(), "name": "City Dressing", "children": extra})

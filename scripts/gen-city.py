#!/usr/bin/env python3
"""Writes the gameplay scene: one city for all eight missions.

Output: content/scenes/GamePlay.scene.json and content/roads.json (the road
graph the bot plans on). Standard library only; run from anywhere:

    python3 scripts/gen-city.py

The city: a grid of 12 m roads with 3 m sidewalks south of a river, a
bridge on the road x = 40 to a smaller grid north of it, whose north-east
block is a park (scripts/city_park.py). Every number that
a mission depends on (markers, targets, zones) is in MISSIONS below.
"""

import json
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import city_dressing  # noqa: E402  (the city's look, apart from the missions)
import city_park  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ROAD_W = 12.0
WALK_W = 3.0
SOUTH_X = [-160, -60, 40, 140]
SOUTH_Z = [-160, -60, 40]
NORTH_X = [-160, -60, 40, 140]
NORTH_Z = [240, 340]
RIVER_Z = (110.0, 170.0)
BRIDGE_X = 40
BRIDGE_RAIL_W, BRIDGE_RAIL_GAP = 0.5, 0.25
# The water's top: under the bridge deck's (0.04), over the ground's (0).
WATER_TOP, WATER_DEPTH = 0.02, 0.02
CAR_Y = 1.0  # chassis height when a vehicle is placed on a marker

# ---------------------------------------------------------------- the writer

_next_id = [1]


def new_id():
    i = _next_id[0]
    _next_id[0] += 1
    return i


def obj(name, pos=None, rot=None, scale=None, tag=None, active=True, comps=None,
        children=None, oid=None):
    o = {"id": oid if oid is not None else new_id(), "name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    t = {}
    if pos is not None:
        t["position"] = [round(float(v), 3) for v in pos]
    if rot is not None:
        t["rotation"] = [round(float(v), 3) for v in rot]
    if scale is not None:
        t["scale"] = [round(float(v), 3) for v in scale]
    if t:
        o["transform"] = t
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def comp(type_, enabled=True, **fields):
    c = {"type": type_}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def mesh(kind="Cube", color="#808080", prop=None):
    f = {"mesh": kind, "material": {"color": color}}
    if prop:
        f["prop"] = prop
    return comp("MeshRenderer", **f)


def look(name, color, size=None, kind="Cube", prop=None, pos=(0, 0, 0), rot=None):
    """A drawn shape as a child, so that scaling it leaves the parent's collider alone."""
    return obj(name, pos=pos, rot=rot, scale=size, comps=[mesh(kind, color, prop)])


def ui_rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 40), stretch=False):
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])
    return comp("RectTransform", anchorMin=list(anchor), anchorMax=list(anchor),
                anchoredPosition=list(pos), sizeDelta=list(size))


def label(name, text, size=(300, 60), pos=(0, 0), font=32, color="#ffffff", oid=None, extra=None):
    comps = [ui_rect(pos=pos, size=size), comp("Text", text=text, fontSize=font, color=color)]
    if extra:
        comps += extra
    return obj(name, oid=oid, comps=comps)


def box(size, trigger=False):
    f = {"size": [round(float(v), 3) for v in size]}
    if trigger:
        f["isTrigger"] = True
    return comp("BoxCollider", **f)


def call(target, op, argument=None):
    c = {"target": target, "op": op}
    if argument is not None:
        c["argument"] = argument
    return c


# ---------------------------------------------------------------- road graph

def road_graph():
    """Intersections and the road segments between them."""
    nodes = {}
    edges = set()

    def node(x, z):
        key = (x, z)
        if key not in nodes:
            nodes[key] = len(nodes)
        return nodes[key]

    def grid(xs, zs):
        for z in zs:
            for a, b in zip(xs, xs[1:]):
                edges.add((node(a, z), node(b, z)))
        for x in xs:
            for a, b in zip(zs, zs[1:]):
                edges.add((node(x, a), node(x, b)))

    grid(SOUTH_X, SOUTH_Z)
    grid(NORTH_X, NORTH_Z)
    edges.add((node(BRIDGE_X, SOUTH_Z[-1]), node(BRIDGE_X, NORTH_Z[0])))
    pts = sorted(nodes.items(), key=lambda kv: kv[1])
    return [list(k) for k, _ in pts], sorted(edges)


def segments(nodes, edges):
    for a, b in edges:
        yield tuple(nodes[a]), tuple(nodes[b])


# ---------------------------------------------------------------- the city

def city(nodes, edges, citizens_out):
    roads, walks, blocks, env, people = [], [], [], [], []
    ground = obj("Ground", pos=(0, -0.5, 90), comps=[box((700, 1, 900))],
                 children=[look("Grass", "#5f7a55", size=(700, 1, 900))])

    for (x1, z1), (x2, z2) in segments(nodes, edges):
        cx, cz = (x1 + x2) / 2, (z1 + z2) / 2
        along_x = z1 == z2
        length = abs(x2 - x1) if along_x else abs(z2 - z1)
        is_bridge = not along_x and x1 == BRIDGE_X and min(z1, z2) < RIVER_Z[0] < max(z1, z2)
        size = (length + ROAD_W, 0.02, ROAD_W) if along_x else (ROAD_W, 0.02, length + ROAD_W)
        if is_bridge:
            # The deck reaches under its rails, so no strip of river shows between them.
            size = (ROAD_W + 2 * (BRIDGE_RAIL_GAP + BRIDGE_RAIL_W), size[1], size[2])
        name = "Bridge" if is_bridge else f"Road {x1},{z1} to {x2},{z2}"
        roads.append(obj(name, pos=(cx, 0.03, cz), scale=size,
                         comps=[mesh("Cube", "#8a8378" if is_bridge else "#3b3b42")]))
        if is_bridge:
            for side in (-1, 1):
                rail = (BRIDGE_RAIL_W, 1.2, RIVER_Z[1] - RIVER_Z[0] + 16)
                rail_x = cx + side * (ROAD_W / 2 + BRIDGE_RAIL_GAP + BRIDGE_RAIL_W / 2)
                roads.append(obj("Bridge Rail", tag="EnvObjs", pos=(rail_x, 0.6, (RIVER_Z[0] + RIVER_Z[1]) / 2),
                                 comps=[box(rail)], children=[look("Rail", "#c8c8c0", size=rail)]))
            continue
        # Sidewalks on both sides, with lamp posts and walkers.
        off = ROAD_W / 2 + WALK_W / 2
        for side in (-1, 1):
            if along_x:
                wp = (cx, 0.1, cz + side * off)
                wsize = (length - ROAD_W, 0.2, WALK_W)
            else:
                wp = (cx + side * off, 0.1, cz)
                wsize = (WALK_W, 0.2, length - ROAD_W)
            walks.append(obj("Sidewalk", pos=wp, scale=wsize, comps=[mesh("Cube", "#a3a09a")]))
        for k, t in enumerate((0.3, 0.7)):
            side = 1 if k == 0 else -1
            px = x1 + (x2 - x1) * t
            pz = z1 + (z2 - z1) * t
            lamp_off = ROAD_W / 2 + WALK_W - 0.4
            lp = (px, 2.5, pz + side * lamp_off) if along_x else (px + side * lamp_off, 2.5, pz)
            env.append(obj("Lamp Post", pos=lp, tag="EnvObjs", comps=[box((0.4, 5, 0.4))],
                           children=[look("Lamp", "#d8d2b0", kind="Prop", prop="lamp", pos=(0, -2.5, 0))]))
        # One walker per segment on its far sidewalk, walking along it.
        pedestrian_off = ROAD_W / 2 + WALK_W / 2
        px, pz = x1 + (x2 - x1) * 0.45, z1 + (z2 - z1) * 0.45
        if along_x:
            pp, b = (px, 1.0, pz - pedestrian_off), [12, 0, 0]
        else:
            pp, b = (px - pedestrian_off, 1.0, pz), [0, 0, 12]
        people.append(citizen(f"Walker {len(people) + 1}", pp, b, "walking", citizens_out))

    # Parked cars and barriers: crash objects along the long south avenue.
    env.extend(parked_cars())
    for i, z in enumerate((-130, -100)):
        env.append(obj("Barrier", pos=(-160 - 5.2, 0.5, z), tag="EnvObjs",
                       comps=[box((0.8, 1, 2.5))],
                       children=[look("Barrier", "#e07020", kind="Prop", prop="barrier", pos=(0, -0.5, 0),
                                      rot=(0, 90, 0))]))
    # Standing people in their idle states near the places.
    for name, pos, state in (("Waiting At Bus Stop", (-10, 1.0, 40 - 7.5), "idleCheckTime"),
                             ("Bank Guard", (90, 1.0, 40 + 7.5), "idleSmoking"),
                             ("Court Visitor", (-110, 1.0, 340 + 7.5), "talking"),
                             ("Phone Walker", (-110, 1.0, -60 + 7.5), "walkTalkingPhone")):
        people.append(citizen(name, pos, None, state, citizens_out))

    # Buildings fill each block inside its sidewalks.
    def fill(xs, zs, tagline):
        for xa, xb in zip(xs, xs[1:]):
            for za, zb in zip(zs, zs[1:]):
                if (xa, za, xb, zb) == city_park.BLOCK:
                    continue
                inset = ROAD_W / 2 + WALK_W + 1
                w, d = (xb - xa) - 2 * inset, (zb - za) - 2 * inset
                h = 12 + ((xa * 7 + za * 3) % 5) * 4
                shade = ("#9aa3ad", "#b5a58f", "#8f9aa0", "#c2b8a8", "#a0948a")[int(h) % 5]
                blocks.append(obj(f"Building {tagline} {xa},{za}", tag="EnvObjs",
                                  pos=((xa + xb) / 2, h / 2, (za + zb) / 2),
                                  comps=[box((w, h, d))], children=[look("Walls", shade, size=(w, h, d))]))

    fill(SOUTH_X, SOUTH_Z, "South")
    fill(NORTH_X, NORTH_Z, "North")

    # The river: two water triggers, one on either side of the bridge.
    rz = (RIVER_Z[0] + RIVER_Z[1]) / 2
    rd = RIVER_Z[1] - RIVER_Z[0]
    water = []
    left_w = (BRIDGE_X - ROAD_W / 2) - (-350)
    right_w = 350 - (BRIDGE_X + ROAD_W / 2)
    water.append(obj("River West", pos=(-350 + left_w / 2, 0.5, rz), tag="WaterPlane",
                     comps=[box((left_w, 2, rd), trigger=True)],
                     children=[look("Water", "#2a5f8f", size=(left_w, WATER_DEPTH, rd), pos=(0, WATER_TOP - WATER_DEPTH / 2 - 0.5, 0))]))
    water.append(obj("River East", pos=(BRIDGE_X + ROAD_W / 2 + right_w / 2, 0.5, rz),
                     tag="WaterPlane", comps=[box((right_w, 2, rd), trigger=True)],
                     children=[look("Water", "#2a5f8f", size=(right_w, WATER_DEPTH, rd), pos=(0, WATER_TOP - WATER_DEPTH / 2 - 0.5, 0))]))

    return [ground,
            obj("Roads", children=roads),
            obj("Sidewalks", children=walks),
            obj("Buildings", children=blocks),
            obj("Street Furniture", children=env),
            obj("River", children=water),
            obj("Citizens", children=people)]


def park(citizens_out):
    """The park, on the block whose building fill() leaves out."""
    return city_park.build(obj, comp, citizen, citizens_out, ROOT)


def parked_cars():
    """Parked along the south edge of the south avenue, two wheels up on the
    kerb: a car fits nowhere between the eastbound lane and the kerb, and one
    standing in the lane is a wall the traffic would queue behind for good.
    Half a metre clear of the lane's cars, and clear of the walker on the pavement."""
    z = -160 - ROAD_W / 2 + 0.1
    return [obj("Parked Car", pos=(x, 0.8, z), rot=(0, 90, 0), tag="EnvObjs", comps=[box((1.9, 1.5, 4.2))],
                children=[look("Car", ("#b03a2e", "#2e6db0", "#e0c040", "#4a4a4a")[i], kind="Prop",
                               prop="car", pos=(0, -0.8, 0))])
            for i, x in enumerate((-120, -95, 75, 105))]


def citizen(name, pos, walk, state, out):
    comps = [comp("Animator", controller="Citizen"),
             comp("CitizenAnimControl", animationState=state, loop=True),
             comp("Rigidbody", isKinematic=True),
             comp("CapsuleCollider", radius=0.4, height=1.8)]
    if walk is not None:
        comps.append(comp("CitizenMovement", b=walk, deltaTime=8))
    o = obj(name, pos=pos, tag="Citizens", comps=comps,
            children=[look("Person", "#d9b38c", kind="Prop", prop="person", pos=(0, -0.9, 0))])
    out.append({"name": name, "position": list(pos)})
    return o


def figure(name, pos, tag="Actor", active=True, rot=(0, 0, 0), extra=None, mover_speed=0, path=None):
    mover = {"speed": mover_speed}
    if path:
        mover.update(pathName=path, onStart=True)
    comps = [comp("Animator", controller="Citizen"),
             comp("SplineMover", **mover),
             comp("Rigidbody", isKinematic=True),
             comp("CapsuleCollider", radius=0.6, height=1.8)]
    if extra:
        comps += extra
    return obj(name, pos=pos, rot=rot, tag=tag, active=active, comps=comps,
               children=[look("Person", "#e03030", kind="Prop", prop="person", pos=(0, -0.9, 0))])


# ---------------------------------------------------------------- the missions

GM = 9000  # the manager's object id
VEHICLES = {}  # the police car's and the prison van's ids, for the layouts
ARROW = 9100
BRIEFING = 9200
SIREN_SWITCH = 9300
SETTINGS = 9400
HUD = {}

# Markers and targets, all on road centre lines.  (x, z, yaw)
MISSIONS = {
    1: dict(marker1=(90, 40, 90), marker2=(-110, -60, 270), actor=(140, 0),
            names=("Central Bank", "Police Station", "Robber")),
    2: dict(marker1=(-110, 40, 270), marker2=(-110, -60, 90), actor=(-160, -10),
            names=("Central Jail", "Police Station", "Escaped Prisoner")),
    3: dict(marker1=(90, 240, 90), marker2=(-10, 40, 270), actor=(110, 240),
            names=("Police Convoy", "Central Jail", "Convoy Prisoner")),
    4: dict(marker1=(20, -60, 90), marker2=(-110, -60, 270), actor=(110, -60),
            names=("Bag Snatch", "Police Station", "Robber")),
    5: dict(marker1=(-10, -60, 270), marker2=(-110, 40, 270), actor=(-60, 90),
            names=("Court Steps", "Central Jail", "Prisoner")),
    6: dict(marker1=(-10, 40, 90), marker2=(40, 60, 0), actor=(90, 240),
            names=("Bus Stop", "Bridge Road", "Kidnappers")),
    7: dict(marker1=(-110, 40, 90), marker2=(-110, 340, 90), actor=(-100, 346),
            names=("Central Jail", "Court", "Prisoner")),
    8: dict(marker1=(-110, -60, 90), marker2=(-110, 40, 90), actor=(140, -110),
            names=("Police Station", "Central Jail", "Prisoner 1")),
}
MISSION_TEXTS = [
    "A robbery at the Central Bank: drive there and catch the robber.",
    "Prisoners are breaking out of the Central Jail: stop the one who got away.",
    "The police convoy over the bridge needs help: bring its prisoners in.",
    "A bag snatcher is running down the avenue: ram him before he is gone.",
    "Drive the prison van to the Central Jail.",
    "Kidnappers took a girl at the bus stop: find them over the bridge.",
    "Take the prisoner to the court across the bridge, then back to the jail.",
    "Three prisoners are loose in the city: catch all three.",
]
PRISONERS_8 = [(90, 40), (-60, -10)]

# Where a fleeing target runs, along road centre lines away from the player,
# from the spot it stands on. A runner is slower than the car, so a chase
# catches it, but it covers tens of metres first.
RUN_SPEED = 3.5
FLIGHTS = {
    1: [(140, 0), (140, -60), (40, -60)],
    2: [(-160, -10), (-160, -60), (-60, -60)],
    4: [(110, -60), (140, -60), (140, 40)],
    "8a": [(140, -110), (140, -160), (40, -160)],
    "8b": [(90, 40), (140, 40), (140, -60)],
    "8c": [(-60, -10), (-60, 40), (-160, 40)],
}


def flight(key):
    """A fleeing target's path object and its name."""
    name = f"Flight{key}"
    pts = [obj(f"Point {i}", pos=(x, 1.0, z)) for i, (x, z) in enumerate(FLIGHTS[key])]
    return obj(f"Flight Path {key}", comps=[comp("SplinePath", pathName=name, curved=False)],
               children=pts), name


def marker(n, which, x, z, yaw, zone=None, children=None):
    """`children` may come with the marker's own id, as (objects, id)."""
    tag = "Marker_Target_1" if which == 1 else "Marker_Target_2"
    oid = None
    if isinstance(children, tuple):
        children, oid = children
    kids = list(children or [])
    kids.append(look("Beacon", "#ffd21f", size=(6, 0.05, 6), kind="Cylinder", pos=(0, -0.95, 0)))
    if zone is not None:
        kids.append(zone)
    return obj(f"Marker {which}", oid=oid, pos=(x, CAR_Y, z), rot=(0, yaw, 0), tag=tag, children=kids)


def bridge_checkpoints(mx, mz, yaw):
    """Level 3's first drive: the arrow shows the way over the bridge first,
    and points at the convoy once the car is on it. Children of the first
    marker, so they come and go with its drive."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

    def local(x, z):  # a world point in the marker's own axes
        dx, dz = x - mx, z - mz
        return (dx * c - dz * s, 0, dx * s + dz * c)

    posts = []
    for name, z in (("Bridge South", RIVER_Z[0] - 14), ("Bridge Middle", (RIVER_Z[0] + RIVER_Z[1]) / 2),
                    ("Bridge North", RIVER_Z[1] + 14)):
        posts.append(obj(f"Checkpoint {name}", pos=local(BRIDGE_X, z), children=[
            look("Checkpoint Ring", "#30a0ff", size=(4, 0.05, 4), kind="Cylinder", pos=(0, -0.95, 0))]))
    marker_id = new_id()  # set on the marker below
    nav = obj("Bridge Checkpoint Zone", pos=local(BRIDGE_X, RIVER_Z[0] - 14),
              comps=[comp("Rigidbody", isKinematic=True), box((ROAD_W + 2, 4, 8), trigger=True),
                     comp("PathNavigator", arrowHead=ARROW, navPath=[p["id"] for p in posts] + [marker_id])])
    return posts + [nav], marker_id


def zone(name="Arrival Zone", active=True, other=None, oid=None):
    fields = {}
    if other is not None:
        fields["activeOther"] = other
    return obj(name, active=active, oid=oid,
               comps=[comp("Rigidbody", isKinematic=True), box((10, 4, 10), trigger=True),
                      comp("PlayerOnTriggerStay", **fields)])


def cut_set(name, tag, children=None, comps=None, active=True):
    return obj(name, tag=tag, active=active, comps=comps, children=children)


def looking(frm, to):
    """Euler angles (pitch, yaw, 0) of a camera at `frm` looking at `to`."""
    dx, dy, dz = (t - f for f, t in zip(frm, to))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return (round(pitch, 2), round(yaw, 2), 0)


def person(name, pos, color="#d9b38c", state=None, rot=(0, 0, 0), enabled=True, oid=None):
    """A cut-scene figure with a body; `state` poses it through its animator."""
    comps = [comp("Animator", enabled=enabled, controller="Citizen")]
    if state:
        comps.append(comp("CitizenAnimControl", animationState=state))
    return obj(name, oid=oid, pos=pos, rot=rot, comps=comps,
               children=[look("Person", color, kind="Prop", prop="person", pos=(0, -0.9, 0))])


def scene_camera(key, frm, to, look_at, radio_call=False):
    """A cut-scene's own camera: it dollies slowly from `frm` to `to`, always
    facing `look_at`, so the figures stay in the frame. Returns the path
    (kept in the layout, so it is registered before the set is first shown)
    and the camera (inside the set, shown with it).

    With `radio_call` the camera carries the dispatch radio: halfway it
    stops, the radio rings two seconds later and the camera moves on faster,
    through its own way-point receiver."""
    name = f"Shot{key}"
    mid = tuple((a + b) / 2 for a, b in zip(frm, to))
    points = [frm, mid, to] if radio_call else [frm, to]
    path = obj(f"Shot Path {key}", comps=[comp("SplinePath", pathName=name, curved=False)],
               children=[obj(f"Point {i}", pos=p) for i, p in enumerate(points)])
    cam_id = new_id() if radio_call else None
    mover = {"pathName": name, "speed": 1.0, "onStart": True, "orientToPath": False}
    comps = [comp("Camera", depth=2)]
    children = None
    if radio_call:
        radio = new_id()
        mover["events"] = [{"wayPoint": 1, "calls": [call(cam_id, "SetSpeed", 0.0), call(cam_id, "InvokeNext")]},
                           {"wayPoint": 2, "calls": [call(cam_id, "SetFalse")]}]  # the call taken
        comps += [comp("AudioSource"), comp("SetFalseGameObject", x=radio),
                  comp("WayPointEventManager", camPath={"camSpline": {"id": cam_id, "component": "SplineMover"},
                                                        "wakiTaki": radio},
                       briefingDialog=BRIEFING, wakieSound="walkie")]
        # Low in the corner of the shot, like a radio on the dashboard.
        children = [obj("Dispatch Radio", oid=radio, pos=(0.55, -0.42, 1.2), rot=(-20, 15, 0),
                        children=[look("Radio Body", "#1c1c1c", size=(0.16, 0.26, 0.07)),
                                  look("Radio Aerial", "#101010", size=(0.02, 0.16, 0.02), pos=(0.05, 0.2, 0)),
                                  obj("Radio Lamp", pos=(0, 0.1, -0.05),
                                      comps=[comp("Light", enabled=False, kind="Point", color="#ff3020",
                                                  range=1.5)])])]
    cam = obj(f"Shot Camera {key}", oid=cam_id, pos=frm, rot=looking(mid, look_at),
              comps=comps + [comp("SplineMover", **mover)], children=children)
    return path, cam


def camera_path(level, path_name, start, ids):
    """The opening camera of levels 1 and 2 and its walkie-talkie way points."""
    sx, sz = start
    pts = [(sx + dx, 5, sz + dz) for dx, dz in ((0, -30), (0, -10), (0, 10), (0, 20), (0, 40), (0, 70))]
    points = [obj(f"Point {i}", pos=p) for i, p in enumerate(pts)]
    # Step 1 at once; the walkie rings 5 s after the camera stops; the emergency
    # line follows; step 3 and the fade when the camera moves on.
    events = [
        {"wayPoint": 0, "calls": [call(GM, "OnMissionBriefings")]},
        {"wayPoint": 1, "calls": [call(GM, "OnSetSpeed", 0.0),
                                  call(GM, "OnFuncInvoke", "OnNextWayPoint"),
                                  call(GM, "OnFuncInvoke", "OnMissionBriefings")]},
        {"wayPoint": 3, "calls": [call(GM, "OnMissionBriefings"),
                                  call(GM, "OnFuncInvoke", "OnFadeAnimation")]},
    ]
    walkie = obj("Walkie Talkie", oid=ids["walkie"], pos=(0, -0.5, 1),
                 comps=[comp("Light", enabled=False, kind="Point")])
    cam = obj("Opening Camera", oid=ids["camera"], pos=pts[0],
              comps=[comp("Camera", depth=2),
                     comp("SplineMover", pathName=path_name, speed=5, onStart=True, events=events)],
              children=[walkie])
    path = obj(f"Opening Path {level}", comps=[comp("SplinePath", pathName=path_name, curved=False)],
               children=points)
    return [path, cam]


def layout(n, extras_out):
    m = MISSIONS[n]
    (m1x, m1z, m1yaw), (m2x, m2z, m2yaw) = m["marker1"], m["marker2"]
    ax, az = m["actor"]
    place1, place2, actor_name = m["names"]
    children = []
    # Only the missions whose arrival set plays fade from it: level 5 starts in
    # task 3, so a timer here would fade before its own 7 s one; level 7's
    # manager fades by itself.
    rescue = ([comp("CallFadeAnim_Rescue", gm={"id": GM, "component": "GameManager"})]
              if n in (1, 2, 3) else [])
    opening_children, opening_comps = [], None
    marker1_zone = zone(f"{place1} Zone")
    marker2_zone = None
    opening_shot = None
    actor_active = True

    if n in (1, 2):
        ids = {"camera": new_id(), "walkie": new_id()}
        extras_out[n] = ids
        opening_children = camera_path(n, f"Opening{n}", (40 if n == 1 else -60, -110), ids)
    elif n == 3:
        walkie_id = new_id()
        fader = new_id()
        opening_children = [
            obj("Convoy Radio", oid=walkie_id, comps=[comp("AudioSource", volume=0)]),
            obj("Convoy Call", oid=fader, active=False,
                comps=[comp("callFadeAnimation", gm={"id": GM, "component": "GameManager"})]),
            obj("Convoy Truck", pos=(60, 1, 240), rot=(0, 90, 0),
                comps=[comp("DoTweenMoves", b=[20, 0, 2], other=fader, timeToCall=1, deltaTime=4,
                            funcName="SetFasleMe", walkie=walkie_id,
                            brf={"id": GM, "component": "GameManager"})],
                children=[look("Truck Body", "#3c4f2f", kind="Prop", prop="van", size=(1.2, 1.3, 1.3),
                               pos=(0, -1, 0))]),
        ]
        opening_shot = ((62, 4, 226), (74, 4, 226), (70, 1.5, 241))
        marker2_zone = zone(f"{place2} Zone")
    elif n == 4:
        opening_children = [
            obj("Bag Snatch", pos=(ax - 6, 1, az + 7.5),
                comps=[comp("DoTweenMoves", b=[0, 0, -4], other=GM, timeToCall=1, deltaTime=3,
                            funcName="CallAnother", brf={"id": GM, "component": "GameManager"})],
                children=[look("Person", "#e03030", kind="Prop", prop="person", pos=(0, -0.9, 0))]),
            person("Bag Owner", (ax - 4, 1, az + 8), state="handWaving", rot=(0, 200, 0)),
        ]
        opening_shot = ((ax - 16, 3.5, az - 4), (ax - 12, 3.5, az - 6), (ax - 4, 1.2, az + 4))
        marker1_zone = None
    elif n == 5:
        marker1_zone = None
        marker2_zone = zone(f"{place2} Zone")
    elif n == 6:
        marker1_zone = None
    elif n == 7:
        return_zone = new_id()
        marker1_zone = zone("Jail Return Zone", active=False, oid=return_zone)
        marker2_zone = zone(f"{place2} Zone", other=return_zone)
    elif n == 8:
        marker1_zone = None

    if n in (5, 7):
        opening_children.append(person("Van Driver", (m1x, 1, m1z + 7.5), color="#2d4f8f",
                                       state="talking", rot=(0, 180, 0)))
        opening_children.append(person("Prisoner In Cuffs", (m1x + 1.2, 1, m1z + 7.5), color="#e07020",
                                       state="Injured", rot=(0, 180, 0)))
        opening_shot = ((m1x - 9, 3, m1z - 5), (m1x - 5, 3, m1z - 6), (m1x + 0.6, 1.3, m1z + 5))
    if n == 6:
        opening_shot = ((-30, 5, 22), (-24, 5, 22), (-16, 1.3, 36))

    # Every cut-scene set has a camera of its own that frames its figures.
    shots = []
    if opening_shot:
        path, cam = scene_camera(f"{n}Opening", *opening_shot, radio_call=n == 3)
        shots.append(path)
        opening_children.append(cam)
    # The arrival and the final scene happen beside the marker the vehicle
    # is placed on; the figures wait on the sidewalk.
    arrival_at = (m2x, m2z) if n == 7 else (m1x, m1z)
    arrival_people = [
        person("Arrival Figure", (arrival_at[0] + 3, 1, arrival_at[1] + 7.5), state="handWaving",
               rot=(0, 180, 0)),
        person("Arrival Officer", (arrival_at[0] + 5, 1, arrival_at[1] + 7.5), color="#1f3f8f",
               state="talking", rot=(0, 230, 0)),
    ]
    # The caught one trembles while held. The tremble twists about the
    # zero orientation, so it shakes a holder that stands unturned and the
    # figure inside keeps facing the camera.
    held_id = new_id()
    final_people = [
        obj("Held Figure", oid=held_id, pos=(m2x + 3, 1, m2z + 7.5), children=[
            person("Final Figure", (0, 0, 0), color="#e07020", state="Injured", rot=(0, 180, 0))]),
        person("Final Officer", (m2x + 4.5, 1, m2z + 7.5), color="#1f3f8f", state="wave", rot=(0, 200, 0)),
    ]

    def beside(x, z, key):
        path, cam = scene_camera(key, (x - 10, 3.5, z - 5), (x - 6, 3.5, z - 6), (x + 4, 1.3, z + 6))
        shots.append(path)
        return cam

    if n == 7:
        # The court's officer walks up to the prison van and waits beside it.
        arrival_people.append(obj("Court Officer", pos=(arrival_at[0] + 9, 1, arrival_at[1] + 7), comps=[
            comp("CharacterController", radius=0.35, height=1.8),
            comp("ClipPlayer", clip="Idle"),
            comp("PlayerFollower", targetPlayer=VEHICLES["van"], Idle="Idle", Walk="Walk",
                 maxForwardSpeed=0.25, followRange=20)],
            children=[look("Person", "#1f3f8f", kind="Prop", prop="person", pos=(0, -0.9, 0))]))
    arrival_people.append(beside(arrival_at[0], arrival_at[1], f"{n}Arrival"))
    final_people.append(beside(m2x, m2z, f"{n}Final"))
    children.extend(shots)

    children.append(cut_set("Opening", "StarUpAnimPos", children=opening_children,
                            comps=[comp("AnimationEvent")]))
    children.append(cut_set("Arrival", "RescueAnimPos", comps=rescue, children=arrival_people))
    children.append(cut_set("Final", "Final_AnimPos", children=final_people,
                            comps=[comp("EnemyDamage", enemy=held_id)]))
    children.append(marker(n, 1, m1x, m1z, m1yaw, zone=marker1_zone,
                           children=bridge_checkpoints(m1x, m1z, m1yaw) if n == 3 else None))
    children.append(marker(n, 2, m2x, m2z, m2yaw, zone=marker2_zone))
    run = None
    if n in FLIGHTS or n == 8:
        path_obj, run = flight(n if n != 8 else "8a")
        children.append(path_obj)
    children.append(figure(actor_name, (ax, 1.0, az), active=actor_active, path=run,
                           mover_speed=RUN_SPEED if run else 0))
    gp = [citizen(f"Level {n} Bystander", (m2x + 8, 1.0, m2z + 7.5), [6, 0, 0], "walking", [])]
    children.append(cut_set("Gameplay Objects", "GamePlayObjects", children=gp))

    if n == 6:
        van_cam, van_door = new_id(), new_id()
        extras_out[6] = {"van": new_id(), "door": van_door, "camera": van_cam,
                         "kidnaper": new_id(), "land": new_id()}
        ids = extras_out[6]
        pts = [(-150, 1, 40), (-60, 1, 40), (-16, 1, 40), (40, 1, 40), (40, 1, 200), (40, 1, 300)]
        children.append(obj("Van Path", comps=[comp("SplinePath", pathName="KidnapVan", curved=False)],
                            children=[obj(f"Point {i}", pos=p) for i, p in enumerate(pts)]))
        children.append(obj("Kidnappers Van", oid=ids["van"], pos=pts[0], comps=[
            comp("Animator", controller="Citizen"),
            comp("SplineMover", pathName="KidnapVan", speed=12, onStart=True,
                 events=[{"wayPoint": 2, "calls": [call(GM, "Kidnaper_Stop1")]}])],
            children=[look("Van Body", "#303030", kind="Prop", prop="van", pos=(0, -1, 0)),
                      obj("Van Door", oid=van_door, comps=[comp("Animator", controller="Citizen")]),
                      obj("Van Camera", oid=van_cam, pos=(0, 3, -8), rot=(15, 0, 0),
                          comps=[comp("Camera", depth=3)])]))
        children.append(person("Kidnapper", (-16, 1, 33), color="#202020", rot=(0, 0, 0), enabled=False,
                               oid=ids["kidnaper"]))
        children.append(person("Girl At Bus Stop", (-14.8, 1, 33.4), color="#e060a0", state="handWaving",
                               rot=(0, 250, 0)))
        # A red mast with a lamp on top, seen from across the bridge.
        children.append(obj("Hideout Landmark", oid=ids["land"], pos=(90, 6, 250), active=False, children=[
            look("Mast", "#c02020", size=(1.2, 6, 1.2), kind="Cylinder"),
            look("Lamp", "#ffd21f", size=(3, 3, 3), kind="Sphere", pos=(0, 7, 0))]))
    if n == 8:
        ids = {"actor2": new_id(), "actor3": new_id()}
        extras_out[8] = ids
        for i, (px, pz) in enumerate(PRISONERS_8):
            path_obj, run = flight("8b" if i == 0 else "8c")
            children.append(path_obj)
            children.append(figure(f"Prisoner {i + 2}", (px, 1.0, pz), active=False, path=run,
                                   mover_speed=RUN_SPEED) | {"id": ids["actor2" if i == 0 else "actor3"]})
    return obj(f"Level {n}", active=True, children=children)


# ---------------------------------------------------------------- traffic

# Cars per kilometre of lane open to traffic (roads beside a mission's
# scenes and markers close when the mission starts); 0 turns traffic off.
TRAFFIC_DENSITY = 5
TRAFFIC_PAINT = ["#b03a2e", "#2e6db0", "#e0c040", "#4a4a4a", "#e8e8e8", "#2f8f4f", "#8e44ad", "#d35400"]
LANE_OFFSET = 3.5  # a little right of the middle of the right-hand half: room to pass


def signal_heads(nodes, edges, i):
    """One light on the near right corner of every road into junction i,
    facing the cars that come along it."""
    x, z = nodes[i]
    heads = []
    for a, b in edges:
        if i not in (a, b):
            continue
        fx, fz = nodes[b if a == i else a]
        dx, dz = x - fx, z - fz
        n = math.hypot(dx, dz)
        dx, dz = dx / n, dz / n  # the direction the cars travel
        rx, rz = dz, -dx  # their right
        corner = ROAD_W / 2 + WALK_W / 2
        pos = (-dx * corner + rx * (corner - 0.5), 0.2, -dz * corner + rz * (corner - 0.5))
        yaw = math.degrees(math.atan2(-dx, -dz))  # the lamps look back at the cars
        lamp_ids = {k: new_id() for k in ("red", "amber", "green", "greenOff")}

        def lamp(key, y, color, lit=True):
            m = {"color": color}
            if lit:
                m["emission"] = 1
            return obj(f"Lamp {key}", oid=lamp_ids[key], pos=(0, y, 0.185), scale=(0.22, 0.22, 0.03),
                       active=False, comps=[comp("MeshRenderer", mesh="Cube", material=m, castShadows=False)])

        heads.append(obj("Signal Head", pos=pos, rot=(0, yaw, 0), comps=[
            comp("MeshRenderer", mesh="Model", model="traffic_light", material={"color": "#ffffff"}),
            comp("SignalHead", alongX=abs(dx) > abs(dz), **lamp_ids)], children=[
            lamp("red", 3.72, "#ff2a1a"), lamp("amber", 3.4, "#ffb020"), lamp("green", 3.08, "#30ff60"),
            lamp("greenOff", 3.08, "#163a1e", lit=False)]))
    return heads


def traffic(nodes, edges):
    degree = [0] * len(nodes)
    for a, b in edges:
        degree[a] += 1
        degree[b] += 1
    signals = [obj(f"Traffic Signal {nodes[i][0]},{nodes[i][1]}", pos=(nodes[i][0], 0, nodes[i][1]),
                   comps=[comp("TrafficSignal", node=i)], children=signal_heads(nodes, edges, i))
               for i in range(len(nodes)) if degree[i] >= 3]
    car_id = new_id()
    car = obj("Traffic Car", oid=car_id, active=False, tag="EnvObjs",
              comps=[comp("Rigidbody", isKinematic=True), box((1.9, 1.5, 4.2)), comp("TrafficCar")],
              children=[look("Body", "#ffffff", kind="Prop", prop="car", pos=(0, -0.8, 0))])
    manager = obj("Traffic", comps=[comp("TrafficManager", density=TRAFFIC_DENSITY, nodes=nodes,
                                         edges=[list(e) for e in edges], laneOffset=LANE_OFFSET,
                                         junctionHalf=ROAD_W / 2, carTemplate=car_id, colors=TRAFFIC_PAINT)],
                  children=[car])
    return [manager, obj("Traffic Signals", children=signals)]


# ---------------------------------------------------------------- screens and HUD

def button(name, op, target=GM, text=None, pos=(0, 0), size=(260, 64), color="#1f5fbf", oid=None,
           anchor=(0.5, 0.5)):
    return obj(name, oid=oid, comps=[ui_rect(anchor=anchor, pos=pos, size=size), comp("Image", color=color),
                                     comp("Button", onClick=[call(target, op)])],
               children=[label("Label", text or name, size=size, font=28)])


def screen(name, oid, title, buttons, color="#000000c0", extra=()):
    return obj(name, oid=oid, active=False, comps=[ui_rect(stretch=True), comp("Image", color=color), *extra],
               children=[label(f"{name} Title", title, size=(900, 100), pos=(0, 180), font=64,
                               color="#ffd21f")] + buttons)


def ui(ids):
    hud = []
    # Driving controls and read-outs.
    hud.append(obj("Drive Controls", oid=ids["gamePlayUi"], comps=[ui_rect(stretch=True)], children=[
        button("Pause Button", "OnPauseBtn", text="II", pos=(60, -60), size=(80, 80), anchor=(0, 1)),
        button("Help Button", "OnHelpBtn", text="?", pos=(150, -60), size=(80, 80), anchor=(0, 1)),
        button("Mission Open", "btnOpenBriefing", target=ids["missionUi"], text="i", pos=(240, -60),
               size=(80, 80), anchor=(0, 1)),
        button("Siren Button", "Toggle", target=SIREN_SWITCH, text="Siren", pos=(350, -60), size=(120, 70),
               color="#bf1f2f", anchor=(0, 1)),
        # The arrow's read-out; the arrow itself rides over the vehicle.
        label("Distance", "", size=(200, 50), pos=(0, 240), font=36, oid=ids["distance"]),
    ]))
    time_text = new_id()
    clock_face = new_id()
    hud.append(obj("Timer", oid=ids["timer"], comps=[
        ui_rect(anchor=(1, 1), pos=(-130, -60), size=(200, 90)),
        comp("CountDown", gm=GM, timeText={"id": time_text, "component": "Text"}, clockFiller=clock_face)],
        children=[label("Time Text", "100 Sec", size=(200, 50), pos=(-40, 0), font=34, oid=time_text),
                  obj("Clock Face", oid=clock_face, comps=[
                      ui_rect(pos=(70, 0), size=(70, 70)),
                      comp("Image", color="#ffd21f", fillMethod="Radial360", fillAmount=1),
                      comp("ClipPlayer", clip="ClockRun")])]))
    hud.append(obj("Health Bar", oid=ids["healthBar"], comps=[
        ui_rect(anchor=(0.5, 1), pos=(0, -50), size=(300, 28)), comp("Image", color="#30c040", fillMethod="Horizontal", fillAmount=1),
        comp("Animator", enabled=False, controller="HealthWarning")]))
    hud.append(obj("Briefing", oid=BRIEFING, active=False,
                   comps=[ui_rect(pos=(0, -260), size=(1000, 110)), comp("Image", color="#000000b0")],
                   children=[obj("Briefing Text", comps=[ui_rect(size=(960, 100)),
                                                         comp("Text", fontSize=34, color="#ffffff"),
                                                         comp("TyppingText")])]))
    hud.append(obj("Fade", oid=ids["fade"], active=False, comps=[
        ui_rect(stretch=True), comp("Image", color="#000000"), comp("CanvasGroup", alpha=0),
        comp("ClipPlayer", clip="Fade"), comp("AnimationEvent")]))
    screens_at = len(hud)
    hud.append(screen("Level Complete", ids["complete"], "Mission Complete", [
        label("Complete Report", "", size=(1000, 110), pos=(0, 50), font=34, oid=ids["report"]),
        button("Complete Home", "OnHomeBtn", text="Home", pos=(-300, -100)),
        button("Complete Restart", "OnRestartBtn", text="Restart", pos=(0, -100)),
        button("Next", "OnNextBtn", text="Next", pos=(300, -100), oid=ids["next"]),
    ]))
    fail_reason = new_id()
    # Trying a failed mission again counts towards an achievement too.
    fail_restart = button("Fail Restart", "OnRestartBtn", text="Restart", pos=(160, -100))
    next(c for c in fail_restart["components"] if c["type"] == "Button")["fields"]["onClick"].append(
        call(GM, "OnContinueAfterFail"))
    hud.append(screen("Level Fail", ids["fail"], "Mission Failed", [
        label("Fail Reason", "", size=(900, 80), pos=(0, 60), font=40, oid=fail_reason),
        button("Fail Home", "OnHomeBtn", text="Home", pos=(-160, -100)),
        fail_restart,
    ], extra=[comp("FailReason", gm=GM, reason={"id": fail_reason, "component": "Text"})]))
    hud.append(screen("Pause", ids["pause"], "Paused", [
        button("Resume", "OnResumeBtn", text="Resume", pos=(0, 0)),
        button("Pause Home", "OnHomeBtn", text="Home", pos=(-160, -110)),
        button("Pause Restart", "OnRestartBtn", text="Restart", pos=(160, -110)),
        button("Pause Settings", "Open", target=SETTINGS, text="Settings", pos=(0, -220)),
    ]))
    help_id = ids["help"]
    hud.append(obj("Help", oid=help_id, comps=[ui_rect(size=(900, 500)), comp("Image", color="#102040e0"),
                                                 comp("AnimationEvent")],
                   children=[label("Help Text", "Follow the arrow. Do not hit people, wreck the car or "
                                   "drive into the river, and beat the clock.", size=(820, 200), pos=(0, 90),
                                   font=30),
                             label("Help Keys", HELP_KEYS, size=(820, 130), pos=(0, -60), font=26,
                                   extra=[comp("KeyPrompt")]),
                             button("Help Close", "SetMeFalse", target=help_id, text="Close", pos=(0, -190))]))
    # The mission description, shown once when the mission starts; the
    # player closes it or opens it again.
    mission_ui, panel, panel_text = ids["missionUi"], new_id(), new_id()
    # Before the screens, so the pause and end screens cover it.
    hud.insert(screens_at, obj("Mission Description", oid=mission_ui, comps=[
        ui_rect(stretch=True),
        comp("MissionUI", txtMission={"id": panel_text, "component": "Text"}, panelMission=panel,
             missions=MISSION_TEXTS)],
        children=[obj("Mission Panel", oid=panel, active=False,
                      comps=[ui_rect(pos=(0, 60), size=(800, 260)), comp("Image", color="#102040e0")],
                      children=[label("Mission Text", "", size=(740, 160), pos=(0, 30), font=30, oid=panel_text),
                                button("Mission Close", "btnCloseBriefing", target=mission_ui, text="Go",
                                       pos=(0, -85), size=(160, 56))])]))
    # Speed under the clock, the minimap at the left edge above the touch buttons.
    speed, minimap = new_id(), new_id()
    drive = hud[0]["children"]  # hidden with the rest of the drive's read-outs
    drive.append(obj("Speed", oid=speed, comps=[ui_rect(anchor=(1, 1), pos=(-130, -160), size=(200, 60)),
                                               comp("Text", text="", fontSize=34, color="#ffffff"),
                                               comp("Speedometer")]))
    drive.append(obj("Minimap", oid=minimap, comps=[ui_rect(anchor=(0, 0.5), pos=(110, 30), size=(180, 180)),
                                                 comp("Minimap")]))
    hud.append(obj("HUD Links", comps=[comp("HudLinks", gm=GM, speedometer={"id": speed, "component": "Speedometer"},
                                            minimap={"id": minimap, "component": "Minimap"})]))
    hud.append(obj("Settings", oid=SETTINGS, comps=[ui_rect(stretch=True),
                                                   comp("SettingsPanel", cover=ids["pause"])]))
    # Over a cut-scene of a mission seen before: a tap anywhere skips it.
    hud.append(obj("Skip", oid=ids["skip"], active=False,
                   comps=[ui_rect(stretch=True), comp("Image", color="#00000000"),
                          comp("Button", onClick=[call(GM, "Skip")])],
                   children=[obj("Skip Prompt", comps=[
                       ui_rect(anchor=(1, 0), pos=(-250, 40), size=(460, 50)),
                       comp("Text", text="Tap, Space or Enter to skip", fontSize=28, color="#ffffffc0")])]))
    hud.append(obj("Loading Overlay", oid=ids["loading"], comps=[ui_rect(stretch=True), comp("Image", color="#0b1a33")],
                   children=[label("Loading Text", "Loading...", size=(400, 80), font=48)]))
    # Escape, B and Start back out of the topmost panel, else pause the drive.
    back = comp("BackKey", buttons=["Help Close", "Mission Close", "Resume", "Pause Button",
                                    "Fail Home", "Complete Home"])
    return obj("Canvas", comps=[comp("Canvas"), ui_rect(stretch=True), back], children=hud)


def vehicle(name, oid, preset, pos, yaw, tag="Player", door=None, siren=None):
    comps = [comp("AudioSource"), comp("VehicleController", preset=preset), comp("EngineSound"),
             comp("CarReset")]
    children = [obj("Body", tag="PlayerBody", pos=(0, -0.7, 0),
                    comps=[mesh("Prop", "#f4f4f4" if preset == "PoliceCar" else "#2d4f8f",
                                "car" if preset == "PoliceCar" else "van")])]
    if door:
        children.append(obj("Door", oid=door, comps=[comp("Animator", controller="PoliceCarDoor")]))
    if siren:
        # Plays from the start, silent: the manager raises it at the first drive
        # and lowers it under the pause screen.
        children.append(obj("Siren", oid=siren, comps=[
            comp("AudioSource", clip="siren", loop=True, volume=0, playOnAwake=True)]))
    return obj(name, oid=oid, pos=pos, rot=(0, yaw, 0), tag=tag, comps=comps, children=children)


def arrow(ids):
    """The navigation arrow over the driven vehicle: the mount keeps to the
    vehicle, the arrow on it turns toward the target. It measures from its own
    place, which is the vehicle's, so the read-out is the vehicle's distance."""
    yellow = "#ffd21f"
    head = [look("Arrow Shaft", yellow, size=(0.45, 0.35, 1.8), pos=(0, 0, -0.5)),
            look("Arrow Tip Left", yellow, size=(0.4, 0.35, 1.4), pos=(-0.36, 0, 0.5), rot=(0, 45, 0)),
            look("Arrow Tip Right", yellow, size=(0.4, 0.35, 1.4), pos=(0.36, 0, 0.5), rot=(0, -45, 0))]
    # Nose up a little, so the chase camera just behind sees its top, not its edge.
    body = obj("Arrow Body", pos=(0, 2.4, 0), rot=(-25, 0, 0), children=head)
    return obj("Arrow Mount", comps=[comp("GetTransfer")], children=[
        obj("Arrow", oid=ARROW, comps=[comp("ArrowHead", target=ids["arrowStart"], distanceText=ids["distance"])],
            children=[body])])


def animation_assets():
    clips = [
        {"name": "Fade", "length": 1.0, "tracks": [
            {"property": "CanvasGroupAlpha", "keys": [{"time": 0, "value": [0, 0, 0, 0]},
                                                      {"time": 0.5, "value": [1, 0, 0, 0]},
                                                      {"time": 1.0, "value": [0, 0, 0, 0]}]}],
         "events": [{"time": 1.0, "op": "AnimationOver"}, {"time": 1.0, "op": "SetMeFalse"}]},
        # The clock face empties with the 100 seconds on the text: a fair
        # drive across the city and over the bridge takes about 45.
        {"name": "ClockRun", "length": 100.0, "wrap": "ClampForever", "tracks": [
            {"property": "ImageFill", "keys": [{"time": 0, "value": [1, 0, 0, 0]},
                                               {"time": 100, "value": [0, 0, 0, 0]}]}]},
        {"name": "Idle", "length": 2.0, "wrap": "Loop"},
        {"name": "Walk", "length": 1.0, "wrap": "Loop"},
        {"name": "Talk", "length": 1.6, "wrap": "Loop"},
        {"name": "Death", "length": 1.5, "wrap": "Once"},
        {"name": "DoorOpen", "length": 0.5, "wrap": "ClampForever"},
        {"name": "Blink", "length": 0.5, "wrap": "Loop"},
    ]
    controllers = [
        {"name": "Citizen", "defaultClip": "Idle", "rules": [
            {"parameter": "CitizenAnim", "equals": 4, "clip": "Death"},
            {"parameter": "CitizenAnim", "equals": 7, "clip": "Walk"},
            {"parameter": "CitizenAnim", "equals": 18, "clip": "Talk"},
            {"parameter": "CitizenAnim", "equals": 19, "clip": "Walk"}]},
        {"name": "PoliceCarDoor", "defaultClip": "", "rules": [
            {"parameter": "policeCarDoor", "equals": 1, "clip": "DoorOpen"}]},
        {"name": "HealthWarning", "defaultClip": "Blink", "rules": []},
    ]
    return obj("Animation Set", comps=[comp("AnimationSet", clips=clips, controllers=controllers)])


# ---- The first mission's tutorial (the tutorial's own section)
# Nine prompts on their own canvas under mission 1's layout, so only that
# mission shows them; each prompt's OK button is the control that calls its
# step. Right of centre, under the speedometer: clear of the minimap (left),
# the clock (top right), the health bar and buttons (top), the touch
# controls and the briefing line (bottom).
# The keys as the player has bound them (KeyPrompt fills each {action});
# the menu's help screen says the same.
HELP_KEYS = ("{throttle} drives, {reverse} reverses, {left} and {right} steer, {brake} brakes.\n"
             "{siren}: siren. {lookBack}: look back. {reset}: back on the road when stuck.")

TUTORIAL_STEPS = [
    ("CharacterMove", "{throttle} drives, {reverse} reverses."),
    ("CharacterRotate", "{left} steers left, {right} steers right."),
    ("PickUpCar", "{brake} brakes; {handbrake} is the handbrake."),
    ("GunAimSet", "Drive where the yellow arrow points."),
    ("ShootFire", "The distance under the arrow shrinks as you close in."),
    ("PlayerHealth", "The green bar is the car: every crash wears it down."),
    ("MissionHelp", "? shows the help, II pauses the mission."),
    ("MissionKey", "Beat the clock at the top right."),
    ("Radar", "Mind the people and the river. Good luck!"),
]


def tutorial(drive):
    tut = new_id()
    prompts = []
    for n, (op, text) in enumerate(TUTORIAL_STEPS):
        prompts.append(obj(f"Tutorial {n + 1}", active=False,
                           comps=[ui_rect(pos=(430, 40), size=(380, 150)), comp("Image", color="#102040d8")],
                           children=[label("Text", text, size=(350, 90), pos=(0, 25), font=24,
                                           extra=[comp("KeyPrompt")] if "{" in text else None),
                                     button("OK", op, target=tut, text="OK", pos=(0, -42), size=(140, 50))]))
    # Under the HUD's canvas, so every screen and panel the player opens
    # covers it, and shown only with the drive's controls.
    return obj("Tutorial", oid=tut,
               comps=[comp("Canvas", sortingOrder=-1), ui_rect(stretch=True),
                      comp("Tutorial", tutorials=[p["id"] for p in prompts]),
                      comp("TutorialCanvas", drive=drive)],
               children=prompts)


def helicopter():
    """The police helicopter circles high over the city: turning while it
    flies forward makes the circle (about 95 m across), the rotor spins."""
    body = [look("Cabin", "#1f3f8f", size=(2.2, 1.8, 4.0)),
            look("Tail", "#1f3f8f", size=(0.5, 0.5, 4.5), pos=(0, 0.3, -4.0)),
            look("Skid Left", "#202020", size=(0.15, 0.15, 3.6), pos=(-0.9, -1.1, 0)),
            look("Skid Right", "#202020", size=(0.15, 0.15, 3.6), pos=(0.9, -1.1, 0))]
    rotor = obj("Rotor", pos=(0, 1.1, 0), comps=[comp("WheelMover", turnSpeed=24, Y=True)],
                children=[look("Blade", "#303030", size=(10, 0.08, 0.4)),
                          look("Blade Cross", "#303030", size=(0.4, 0.08, 10))])
    return obj("Police Helicopter", pos=(-10, 70, 40), rot=(0, 90, 0),
               comps=[comp("Turn_Move", TurnY=12, MoveZ=10)], children=body + [rotor])


def river_boat():
    """A barge crosses under the bridge as each mission starts."""
    z = (RIVER_Z[0] + RIVER_Z[1]) / 2 + 8
    return obj("River Barge", pos=(-40, 0.5, z), rot=(0, 90, 0),
               comps=[comp("DoTweenSample", targetPos=[90, 0.5, z])],
               children=[look("Hull", "#6b3a20", size=(3.2, 1.0, 11)),
                         look("Cabin", "#e8e0d0", size=(2.4, 1.6, 2.6), pos=(0, 1.2, -3.2))])


def development_keys():
    """Development builds only: 7, 8, 9 and 0 set the time scale to 0, 0.05,
    0.3 and 1, for looking at a moment of a mission slowly."""
    return obj("Development Keys", comps=[comp("DevelopmentBuildOnly"), comp("KeyPressPaused")])


# The still city the menus stand in front of: what the missions drive
# through, less its people, traffic and signals (they belong to play).
MENU_CITY = ("Ground", "Roads", "Sidewalks", "Buildings", "Street Furniture", "River", "Park",
             "City Dressing")
ALIVE = {"Rigidbody", "CitizenMovement", "CitizenAnimControl", "Animator"}


def still(o):
    """A copy of o without ids (a template has its own) and without anything that moves by itself."""
    if any(c["type"] in ALIVE for c in o.get("components", [])):
        return None
    o = {k: v for k, v in o.items() if k != "id"}
    if "children" in o:
        o["children"] = [c for c in (still(c) for c in o["children"]) if c]
    return o


def write_menu_city(scene):
    by_name = {o.get("name"): o for o in scene["objects"]}
    root = {"name": "City Streets", "children": [still(by_name[n]) for n in MENU_CITY]}
    out = os.path.join(ROOT, "content", "templates", "CityStreets.template.json")
    with open(out, "w") as f:
        f.write("// Generated by scripts/gen-city.py; edit the script, not this file.\n"
                "// The city without its people and traffic, behind the menus.\n")
        json.dump({"root": root}, f, indent=1)
        f.write("\n")


def main():
    nodes, edges = road_graph()
    citizens = []
    scene_city = city(nodes, edges, citizens)
    extras = {}
    ids = {k: new_id() for k in ("gamePlayUi", "timer", "healthBar", "fade", "complete", "fail",
                                 "pause", "help", "loading", "next", "car", "van", "door", "siren",
                                 "chase", "smoke", "level0", "distance", "missionUi", "skip",
                                 "report")}
    VEHICLES.update(car=ids["car"], van=ids["van"])
    levels = [obj("Level 0", oid=ids["level0"])]
    for n in range(1, 9):
        levels.append(layout(n, extras))
    levels[1].setdefault("children", []).append(tutorial(ids["gamePlayUi"]))

    # Level 5 keeps the arrow's scene target in its drive: the jail marker.
    def find(o, pred):
        if pred(o):
            return o
        for c in o.get("children", []):
            r = find(c, pred)
            if r:
                return r
        return None

    lv5_marker2 = find(levels[5], lambda o: o.get("tag") == "Marker_Target_2")
    ids["arrowStart"] = lv5_marker2["id"]

    gm_fields = {
        "task": 1,
        "level": [lv["id"] for lv in levels],
        "Player": [ids["car"], ids["van"]],
        "policeCarDoor": {"id": ids["door"], "component": "Animator"},
        "policeCarSiren": {"id": ids["siren"], "component": "AudioSource"},
        "Chase_Camera": ids["chase"],
        "gamePlayUi": ids["gamePlayUi"],
        "timer": ids["timer"],
        "healthBar": ids["healthBar"],
        "arrowHead": ARROW,
        "briefingDialog": BRIEFING,
        "fade": ids["fade"],
        "levelCompleteScrn": ids["complete"],
        "levelFailScrn": ids["fail"],
        "pauseScrn": ids["pause"],
        "nextBtn": ids["next"],
        "helpImg": ids["help"],
        "loadingScrn": ids["loading"],
        "loadingScn": "Loading",
        "mainMenu": "MainMenu",
        "smoke": ids["smoke"],
        "wakieSound": "walkie",
        "actor2": extras[8]["actor2"],
        "actor3": extras[8]["actor3"],
        "landMarker": extras[6]["land"],
        "kidnaperActor": extras[6]["kidnaper"],
        "vanTyre": {"id": extras[6]["van"], "component": "Animator"},
        "camPath": {"camSpline": {"id": extras[1]["camera"], "component": "SplineMover"},
                    "wakiTaki_1": extras[1]["walkie"]},
        "cam2Path": {"camSpline": {"id": extras[2]["camera"], "component": "SplineMover"},
                     "wakiTaki_2": extras[2]["walkie"]},
        "kidnaperPath": {"moveSpline": {"id": extras[6]["van"], "component": "SplineMover"},
                         "door": {"id": extras[6]["door"], "component": "Animator"},
                         "camera": extras[6]["camera"]},
    }
    manager = obj("Game Manager", oid=GM, tag="GameManager",
                  comps=[comp("AudioSource"), comp("GameManager", **gm_fields),
                         comp("MissionStats", report={"id": ids["report"], "component": "Text"}),
                         comp("CutSceneSkip", skipButton=ids["skip"]), comp("PlayAchievements")])

    car = vehicle("Police Car", ids["car"], "PoliceCar", (-60, CAR_Y, -110), 0,
                  door=ids["door"], siren=ids["siren"])
    van = vehicle("Prison Van", ids["van"], "PoliceVan", (-60, CAR_Y, -20), 0)
    chase = obj("Chase Camera", oid=ids["chase"], pos=(-60, 4, -120),
                comps=[comp("Camera", depth=1), comp("ChaseCamera", target=ids["car"])])
    # Over the city for the cut-scenes that bring no camera of their own.
    overview = obj("City Camera", pos=(-10, 160, -260), rot=(35, 0, 0),
                   comps=[comp("Camera", depth=0, farClip=2000)])
    # The sun and the city's air: a warm light and a haze that hides the far blocks.
    sun = obj("Sun", rot=(50, -30, 0),
              comps=[comp("Light", kind="Directional", intensity=1),
                     comp("Lighting", sunStrength=1.6, skyAmbient=0.75, groundColor=[0.42, 0.38, 0.33],
                          groundAmbient=0.6, fogDistance=700, shadowDistance=70)])
    # Translucent puffs that rise from the wreck, swell and fade (SmokePuffs moves them).
    puffs = [obj(f"Puff {i}", comps=[comp("MeshRenderer", mesh="Sphere", castShadows=False,
                                          material={"color": shade})])
             for i, shade in enumerate(("#3a3a3a8c", "#4a4a4a8c", "#5a5a5a8c", "#6a6a6a8c", "#7a7a7a8c",
                                        "#8a8a8a8c"))]
    # Each copy also clears as the fail screen comes up, five seconds on, when the wreck goes.
    smoke = obj("Smoke", oid=ids["smoke"], active=False, tag="Smoke",
                comps=[comp("SmokePuffs"), comp("SetFalseMe", time=5)],
                children=puffs)

    # The ad kit, for a mission started straight into this scene; when one
    # lives already (from the menus), this copy goes away by itself.
    ads = {"template": "AdKit", "name": "Ad Kit"}
    siren_switch = obj("Siren Switch", oid=SIREN_SWITCH, comps=[
        comp("SirenSwitch", siren={"id": ids["siren"], "component": "AudioSource"})])
    ambience = obj("City Ambience", comps=[comp("AudioSource", clip="ambient", loop=True, playOnAwake=True,
                                                volume=0.5)])
    scene = {"objects": [animation_assets(), manager, ads, car, van, chase, arrow(ids), overview, sun, smoke,
                          ambience, siren_switch, helicopter(), river_boat(), development_keys()]
             + scene_city + traffic(nodes, edges) + [obj("Levels", children=levels), ui(ids)]}

    scene["objects"].append(park(citizens))
    city_dressing.dress(scene, new_id, ROOT, SOUTH_X, SOUTH_Z, NORTH_X, NORTH_Z, RIVER_Z, BRIDGE_X)
    out = os.path.join(ROOT, "content", "scenes", "GamePlay.scene.json")
    with open(out, "w") as f:
        f.write("// Generated by scripts/gen-city.py; edit the script, not this file.\n")
        json.dump(scene, f, indent=1)
        f.write("\n")
    write_menu_city(scene)
    graph = {"roadWidth": ROAD_W, "nodes": nodes, "edges": [list(e) for e in edges],
             "river": {"z": list(RIVER_Z), "bridgeX": BRIDGE_X}, "citizens": citizens}
    with open(os.path.join(ROOT, "content", "roads.json"), "w") as f:
        json.dump(graph, f, indent=1)
        f.write("\n")
    print(f"wrote {out}: {_next_id[0] - 1} ids")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads a `play --trace` file and checks what the window showed of the drive.

    check_view.py [--flees] TRACE

During every drive: the drawn camera follows the driven vehicle from within
30 m, and the arrow's read-out is the vehicle's distance to the arrow's
target within 2 m. With --flees, every target seen in a drive moves at least
20 m from where it was first seen before it stops (struck or at its path's end).
"""

import json
import math
import sys

CAMERA_RANGE = 30.0
DISTANCE_SLACK = 2.0
FLIGHT = 20.0


def dist(a, b):
    return math.dist(a, b)


def main(argv):
    args = argv[1:]
    flees = "--flees" in args
    args = [a for a in args if a != "--flees"]
    if len(args) != 1:
        print(__doc__)
        return 2
    problems = []
    drives = 0
    first_seen, farthest = {}, {}
    with open(args[0]) as f:
        for n, line in enumerate(f, 1):
            ev = json.loads(line)
            if ev.get("ev") != "view" or not ev["driving"]:
                continue
            drives += 1
            where = f"line {n} (t={ev['t']:.1f}, task {ev['task']})"
            car, cam, arrow = ev["vehicle"], ev["camera"], ev["arrow"]
            if not car:
                problems.append(f"{where}: no driven vehicle")
                continue
            if not cam or dist(cam["pos"], car["pos"]) > CAMERA_RANGE:
                problems.append(f"{where}: camera {cam} is not within {CAMERA_RANGE} m of {car}")
            if ev["follows"] != car["name"]:
                problems.append(f"{where}: the camera follows {ev['follows']!r}, not {car['name']!r}")
            if arrow:
                text = ev["distance"]
                if not text.endswith(" m"):
                    problems.append(f"{where}: the read-out is {text!r}")
                else:
                    shown, real = float(text[:-2]), dist(car["pos"], arrow["pos"])
                    if abs(shown - real) > DISTANCE_SLACK:
                        problems.append(f"{where}: shows {text!r}, the vehicle is {real:.1f} m "
                                        f"from {arrow['name']}")
            for t in ev["targets"]:
                start = first_seen.setdefault(t["name"], t["pos"])
                farthest[t["name"]] = max(farthest.get(t["name"], 0.0), dist(start, t["pos"]))
    if drives == 0:
        problems.append("no view line of a drive in the trace")
    if flees:
        if not farthest:
            problems.append("no target was seen during a drive")
        for name, d in farthest.items():
            if d < FLIGHT:
                problems.append(f"{name} moved only {d:.1f} m")
    for p in problems[:20]:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) in {drives} drive samples")
        return 1
    print(f"view ok: {drives} drive samples, targets moved {farthest}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Compares two campaign traces on what both builds must agree on.

The browser build's floating point differs from the desktop's in the last
bits (its own libm, no fused or extended operations), so cars drift apart
by centimetres once a mission has run a while, and times and frame counts
follow. What a player sees happen must not differ: the scenes in order,
each mission's tasks, its briefing lines, the ad calls and the results.
Usage: trace-skeleton.py NATIVE WEB; exits 1 and shows the first
difference when they disagree."""
import json
import sys

KEPT = {"scene", "task", "brief", "ad", "result"}
# Fields that carry times, places or counts that follow from them.
DROPPED = {"t", "frame", "seconds", "time", "frames", "gameTime", "pos", "distance"}


def skeleton(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            try:
                event = json.loads(line)
            except json.JSONDecodeError as e:
                sys.exit(f"{path}:{number}: not a JSON line ({e})")
            if event.get("ev") not in KEPT:
                continue
            out.append({k: v for k, v in event.items() if k not in DROPPED})
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    native, web = skeleton(sys.argv[1]), skeleton(sys.argv[2])
    for i, (a, b) in enumerate(zip(native, web)):
        if a != b:
            print(f"event {i + 1} differs:\n  native: {json.dumps(a)}\n  web:    {json.dumps(b)}")
            return 1
    if len(native) != len(web):
        print(f"native has {len(native)} such events, web {len(web)}")
        return 1
    print(f"{len(native)} scene, task, briefing, ad and result events agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/bin/sh
# Mission 1 in a window under Xvfb, driven by injected key presses and
# recorded; then the recording replayed headless. Both traces must match.
# No ad fills: a full-screen ad in the window waits for its close button.
#   window_replay.sh <siren-city> <scratch folder>   (run under xvfb-run)
set -u
exe=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
"$exe" play --level 1 --window --window-size 480x270 --time-limit 6 --data-dir "$dir/data" \
  --ad-fill fill=never \
  --record "$dir/run.replay" --trace "$dir/live.jsonl" >"$dir/live.out" 2>&1 &
game=$!
win=$(xdotool search --sync --name "Siren City" | head -1)
xdotool windowfocus --sync "$win"
# Held from the menu on: the car drives off once the mission starts.
xdotool keydown Up
sleep 8
xdotool keydown Left
sleep 2
xdotool keyup Left keyup Up key space
wait $game
live=$?
if [ $live -ne 1 ]; then
  echo "the window run: exit $live, expected 1 (its time limit)"; cat "$dir/live.out"; exit 1
fi
if ! grep -q '"keys":\["UpArrow"' "$dir/run.replay"; then
  echo "no injected key reached the game: see $dir/run.replay"; exit 1
fi
"$exe" replay "$dir/run.replay" --trace "$dir/replay.jsonl" >"$dir/replay.out" 2>&1
played=$?
if [ $played -ne 1 ]; then
  echo "the replay: exit $played, expected 1"; cat "$dir/replay.out"; exit 1
fi
if ! cmp -s "$dir/live.jsonl" "$dir/replay.jsonl"; then
  echo "the traces part at:"; diff "$dir/live.jsonl" "$dir/replay.jsonl" | head -4; exit 1
fi
echo "window run and headless replay: $(wc -l <"$dir/live.jsonl") identical trace lines"

#!/bin/sh
# Mission 1 in a window under Xvfb, a click that closes the house overlay
# and key presses that drive, recorded; then the recording replayed
# headless. Both traces must match. The other networks have no fill, so the
# only full-screen ad is the house overlay, shown once the menu has fetched
# its feed and picture.
#   window_replay.sh <siren-city> <scratch folder>   (run under xvfb-run)
set -u
exe=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
SIREN_LOG=1 "$exe" play --level 1 --window --window-size 480x270 --time-limit 40 \
  --data-dir "$dir/data" --ad-fill fill=never \
  --record "$dir/run.replay" --trace "$dir/live.jsonl" >"$dir/live.out" 2>"$dir/live.log" &
game=$!

# Waits for a line of the game's log, at most $2 seconds.
wait_for() {
  n=0
  while ! grep -q "$1" "$dir/live.log"; do
    if ! kill -0 $game 2>/dev/null || [ $n -ge $(($2 * 5)) ]; then
      echo "the window run never logged \"$1\"; its log:"; tail -20 "$dir/live.log"
      kill $game 2>/dev/null; exit 1
    fi
    sleep 0.2; n=$((n + 1))
  done
}

# On software GL the first window (multisampled) is closed and another made:
# look for the window once the game says which GL it draws with.
wait_for "Desktop: OpenGL" 120
win=$(xdotool search --sync --name "Siren City" | tail -1)
xdotool windowfocus --sync "$win"
wait_for "Zenta Interstitial: showing" 120
sleep 1
# Its close button: (160, -270) from the centre of the 1280x720 canvas.
xdotool mousemove --window "$win" 300 236 click 1
wait_for "Inside B3 GP" 300  # the first drive: half a minute of game time, more on a busy machine
xdotool keydown Up
sleep 2
xdotool keydown Left
sleep 1.5
xdotool keyup Left keyup Up key space
# The mission ends as the keys drove it (a crash, most likely) or at its
# time limit; the replay must end the same way.
wait $game
live=$?
if [ $live -ne 0 ] && [ $live -ne 1 ] && [ $live -ne 10 ]; then
  echo "the window run: exit $live"; cat "$dir/live.out" "$dir/live.log"; exit 1
fi
if ! grep -q '"keys":\["UpArrow"' "$dir/run.replay"; then
  echo "no injected key reached the game: see $dir/run.replay"; exit 1
fi
if ! grep -q '"op":"closePromoGame","via":"button"' "$dir/live.jsonl"; then
  echo "the click did not close the house overlay: see $dir/live.jsonl"; exit 1
fi
"$exe" replay "$dir/run.replay" --trace "$dir/replay.jsonl" >"$dir/replay.out" 2>&1
played=$?
if [ $played -ne $live ]; then
  echo "the replay: exit $played, the window run's was $live"; cat "$dir/replay.out"; exit 1
fi
if ! cmp -s "$dir/live.jsonl" "$dir/replay.jsonl"; then
  line=$(cmp "$dir/live.jsonl" "$dir/replay.jsonl" 2>&1 | sed -n 's/.*line \([0-9]*\)$/\1/p')
  echo "the traces part at line $line:"
  echo "window: $(sed -n "${line}p" "$dir/live.jsonl")"
  echo "replay: $(sed -n "${line}p" "$dir/replay.jsonl")"
  exit 1
fi
echo "window run and headless replay: $(wc -l <"$dir/live.jsonl") identical trace lines"

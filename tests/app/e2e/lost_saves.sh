#!/bin/sh
# A second copy of the game on a data folder another holds saves nothing:
# the player is told so on the main menu, not only in the log.
# Run under xvfb-run; flock holds the folder as a first copy would.
exe=$1
dir=$2
rm -rf "$dir" && mkdir -p "$dir/data" || exit 1
flock "$dir/data" "$exe" play --level 1 --window --bot win --time-limit 10 \
    --data-dir "$dir/data" >"$dir/out.txt" 2>"$dir/err.txt"
cat "$dir/out.txt" "$dir/err.txt"
grep -q "Your progress is not being saved: another running copy of the game is using" \
    "$dir/err.txt" || { echo "no notice of the lost saves"; exit 1; }

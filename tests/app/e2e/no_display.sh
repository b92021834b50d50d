#!/bin/sh
# The game with no display and no arguments, under a memory cap: it plays
# the campaign through as `campaign` does (ads close themselves, nothing is
# kept for a window's F9), in a home folder of its own.
exe=$1
dir=$2
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
ulimit -v 3000000
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$dir" XDG_CONFIG_HOME="$dir/config" \
    XDG_DATA_HOME="$dir/data" timeout 400 "$exe" >out.txt 2>&1
code=$?
cat out.txt
[ "$code" = 0 ] || { echo "exit $code, expected 0"; exit 1; }
grep -q "8 of 8 missions complete" out.txt || { echo "the campaign did not complete"; exit 1; }

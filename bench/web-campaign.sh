#!/usr/bin/env bash
# CPU seconds per game second of the bot's campaign: the browser build's
# headless program under node against the desktop executable, in turns so
# that both meet the same machine. Prints one ratio line.
# Usage: bench/web-campaign.sh NATIVE_BUILD WEB_DIR [ROUNDS]
set -euo pipefail
native=$1/app/siren-city
web=$2/siren-city-headless.js
rounds=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME COMMAND...: adds the run's CPU seconds and game seconds to NAME's sums.
declare -A cpu game
run() {
  local name=$1
  shift
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" campaign --seed 1 --data-dir "$work/data-$name" \
    >"$work/out" 2>/dev/null
  rm -rf "$work/data-$name"
  local u s g
  read -r u s <"$work/time"
  g=$(grep -o '[0-9.]* s of game time' "$work/out" | cut -d' ' -f1)
  [[ -n $g ]] || { echo "web-campaign: $name printed no campaign table" >&2; cat "$work/out" >&2; exit 1; }
  cpu[$name]=$(echo "${cpu[$name]:-0} + $u + $s" | bc -l)
  game[$name]=$(echo "${game[$name]:-0} + $g" | bc -l)
}
for ((i = 0; i < rounds; ++i)); do
  run native "$native"
  run web node "$web"
done
ratio=$(echo "(${cpu[web]} / ${game[web]}) / (${cpu[native]} / ${game[native]})" | bc -l)
printf 'info web_campaign native %.4f web %.4f CPU s per game s (%d rounds)\n' \
  "$(echo "${cpu[native]} / ${game[native]}" | bc -l)" "$(echo "${cpu[web]} / ${game[web]}" | bc -l)" "$rounds"
printf 'ratio web_campaign_cpu_over_native %.3f target 2.0\n' "$ratio"

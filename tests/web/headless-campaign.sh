#!/usr/bin/env bash
# The browser build's headless program under node plays the campaign with
# the bot, and its table and trace agree with the desktop executable's for
# the same seed (tests/web/trace-skeleton.py says on what).
# Usage: headless-campaign.sh NATIVE_EXE WEB_DIR SEED OUT_DIR. Exits 77 (a
# skip) when the browser build has not been made.
set -euo pipefail
native=$1 web=$2 seed=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -f $web/siren-city-headless.js ]]; then
  echo "no $web/siren-city-headless.js: run make web first"
  exit 77
fi
mkdir -p "$out"
rm -rf "$out/native-data-$seed" "$out/web-data-$seed"
"$native" campaign --seed "$seed" --data-dir "$out/native-data-$seed" \
  --trace "$out/native-$seed.jsonl" >"$out/native-$seed.txt"
node "$web/siren-city-headless.js" campaign --seed "$seed" --data-dir "$out/web-data-$seed" \
  --trace "$out/web-$seed.jsonl" >"$out/web-$seed.txt"
# Both tables list every mission with its result; times may differ.
results() { awk '$1 ~ /^[1-8]$/ && NF == 4 { print $1, $2 }' "$1"; }
if ! diff <(results "$out/native-$seed.txt") <(results "$out/web-$seed.txt"); then
  echo "the missions' results differ (native < > web)"
  exit 1
fi
[[ $(results "$out/web-$seed.txt" | wc -l) -eq 8 ]] || { echo "the web table has not 8 missions"; cat "$out/web-$seed.txt"; exit 1; }
python3 "$here/trace-skeleton.py" "$out/native-$seed.jsonl" "$out/web-$seed.jsonl"

#!/usr/bin/env bash
# A changed tuning value changes the game, through the real scene and the executable: the first
# seed whose first stage fails with some arrivals clears it once the scene's clear minimum is
# lowered to exactly those arrivals.
# Arguments: the source folder, the game executable, a scratch folder.
set -euo pipefail
src="$1" game="$2" work="$3"
rm -rf "$work" && mkdir -p "$work/assets/scenes"
for entry in "$src"/assets/*; do
  [ "$(basename "$entry")" = scenes ] || ln -s "$entry" "$work/assets/$(basename "$entry")"
done
ln -s "$src/assets/scenes/logo.json" "$work/assets/scenes/logo.json"

play() {  # seed, scene, data folder
  "$game" --headless --stages 1 --seed "$1" --scene "$2" --data-dir "$work/$3" 2>/dev/null |
    grep '^stage 1: '
}

for seed in $(seq 1 60); do
  line=$(play "$seed" "$src/assets/scenes/game.json" "stock-$seed")
  if [[ "$line" =~ ^stage\ 1:\ fail,\ ([0-9]+)\ balls\ in\ the\ goal ]] && [ "${BASH_REMATCH[1]}" -ge 1 ]; then
    arrivals="${BASH_REMATCH[1]}"
    grep -q '"clearMinimum": 50,' "$src/assets/scenes/game.json"
    sed "s/\"clearMinimum\": 50,/\"clearMinimum\": $arrivals,/" "$src/assets/scenes/game.json" \
      > "$work/assets/scenes/game.json"
    changed=$(play "$seed" "$work/assets/scenes/game.json" "changed-$seed")
    echo "seed $seed, clear minimum 50: $line"
    echo "seed $seed, clear minimum $arrivals: $changed"
    [[ "$changed" == "stage 1: clear, $arrivals balls in the goal"* ]] || exit 1
    exit 0
  fi
done
echo "no seed from 1 to 60 fails its first stage with arrivals to lower the minimum to"
exit 1

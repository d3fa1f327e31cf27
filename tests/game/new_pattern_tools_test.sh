#!/usr/bin/env bash
# A pattern added by one data file shows up in the validator and the balance report, with no
# code change: a copy of the small test course gains a third pattern in its upper section.
# Arguments: the source folder, the build folder, a scratch folder.
set -euo pipefail
src="$1" build="$2" work="$3"
rm -rf "$work" && mkdir -p "$work"
cp -r "$src/tests/game/data/small-course" "$work/course"
cp "$src/tests/game/data/small-course/lower/01-split.json" "$work/course/upper/03-added.json"
scene="$src/assets/scenes/game.json"

"$build/app/course_tools/validate-course" --quiet --scene "$scene" --course "$work/course/stages.json" \
  --pours 2 --balls 8 > "$work/validate.txt"
grep -q "^upper .*03-added .* ok$" "$work/validate.txt" || { cat "$work/validate.txt"; exit 1; }
grep -q "^5 patterns, 0 failed" "$work/validate.txt" || { cat "$work/validate.txt"; exit 1; }

# Stage number 2 shows the upper section's third pattern.
"$src/tools/balance" --quiet --build "$build" --scene "$scene" --course "$work/course/stages.json" \
  --stages 3 --seeds 1 --jobs 1 --plot "$work/balance.png" > "$work/balance.txt" || true
grep -Eq "^ +2 +[1-9]" "$work/balance.txt" || { cat "$work/balance.txt"; exit 1; }
test -s "$work/balance.png"
echo "the added pattern shows up in the validator and the balance report"

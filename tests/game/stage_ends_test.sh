#!/usr/bin/env bash
# Runs the game and compares the lines it prints at each stage end ("stage 1: fail, 4 balls in
# the goal, ...") with a file of them. The seed and the script decide them to the ball, so a
# change of them is a change of the game's behaviour; when that is meant, write the file again
# with CUPFALL_UPDATE_GOLDEN=1 set (scripts/update-pins does it).
# Arguments: the file of expected lines, then the game's command line.
set -euo pipefail
expected="$1"
shift
output=$("$@" 2>&1) || { printf '%s\n' "$output"; echo "the game failed"; exit 1; }
actual=$(grep '^stage ' <<<"$output" || true)
if [ -z "$actual" ]; then
  printf '%s\n' "$output"
  echo "the game printed no stage end"
  exit 1
fi
if [ -n "${CUPFALL_UPDATE_GOLDEN:-}" ]; then
  printf '%s\n' "$actual" >"$expected"
  echo "pinned $(basename "$expected"): $actual"
  exit 0
fi
if [ "$actual" != "$(cat "$expected")" ]; then
  echo "the stage ends changed; expected ($(basename "$expected")):"
  cat "$expected"
  echo "this run:"
  printf '%s\n' "$actual"
  echo "If the change of behaviour is meant, pin it again with scripts/update-pins"
  exit 1
fi
printf '%s\n' "$actual"

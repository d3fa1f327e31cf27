#!/bin/sh
# Runs a command on a private virtual X display. The X server picks a free display number
# itself and reports it (-displayfd), so windowed tests started at the same moment never race
# for one. Exits 77 (reported as skipped) when Xvfb is not installed.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed (Debian package xvfb); the windowed tests need it"
  exit 77
fi
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
# The number arrives once the server accepts connections; give a loaded machine 30 s.
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
DISPLAY=":$(tr -d '\n' <"$dir/display")" "$@"

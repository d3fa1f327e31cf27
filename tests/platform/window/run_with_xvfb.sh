#!/bin/sh
# Runs a command on a private virtual X display; exits 77 (reported as skipped) when xvfb-run
# is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is not installed (Debian package xvfb); the windowed tests need it"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"

#!/usr/bin/env bash
# run-under-xvfb.sh <server number> <program> <arguments...>
# Runs a test program on Qt's X platform under an X server of its own
# (xvfb-run), looking for a free display from the number given. Without
# xvfb-run the test fails and says what is missing: run offscreen, a test
# of the X server's events would only skip its cases.
set -euo pipefail
server="$1"
shift
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed: this test needs a real X server (scripts/setup installs xvfb and xauth)" >&2
  exit 1
fi
exec xvfb-run -a -n "$server" -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb "$@"

#!/usr/bin/env bash
# Builds when needed and starts the screen saver full screen (inside a Wayland session on the
# compositor itself, where it offers layer-shell). Without a display it runs it on a virtual
# one for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=build
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
saver="$build/bin/Blobs.scr"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$saver" /s
fi

seconds=${BLOBS_RUN_SECONDS:-4}
shot="$PWD/screenshot.png"
exec python3 tests/e2e/xvfb_run.py --size 1280x720 --seconds "$seconds" --screenshot "$shot" -- "$saver" /s

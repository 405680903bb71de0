#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test:
# unit, GPU (headless EGL) and end to end (each e2e test starts its own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=build-test
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2

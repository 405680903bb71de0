#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs every one for N seconds, JOBS at a time.
#   bash scripts/fuzz.sh [SECONDS=60] [JOBS=1]
# scripts/test.sh runs it for a few seconds per target in a fresh build-fuzz
# (BLOBS_FUZZ_BUILD_JOBS sets the build's parallelism, 2 by default).
# Each target starts from its committed seeds (fuzz/<module>/seeds/<kind>) and keeps what it
# learns in build-fuzz/corpus/<target>, so later runs go on from there. Findings (crash-*,
# leak-*, timeout-*, oom-*) land in build-fuzz/findings/<target>/; the script fails when there
# is any. The last status line of each run (runs, coverage, features, corpus) is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
build=build-fuzz

# target  seeds
targets=(
  "fuzz_zip_reader fuzz/resources/seeds/zip"
  "fuzz_language_file fuzz/resources/seeds/lang"
  "fuzz_settings_file fuzz/settings/seeds/settings"
  "fuzz_registry_file fuzz/platform/seeds/registry"
  "fuzz_dds_cube fuzz/gfx/seeds/dds"
  "fuzz_effect_source fuzz/gfx/seeds/effect"
  "fuzz_saver_command_line fuzz/platform/seeds/command_line"
  "fuzz_picture_checks fuzz/draw2d/seeds/picture"
  "fuzz_xscreensaver_file fuzz/settings/seeds/xscreensaver"
)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBLOBS_FUZZ=ON -DBLOBS_BENCH=OFF >/dev/null
names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done
cmake --build "$build" -j"${BLOBS_FUZZ_BUILD_JOBS:-2}" --target "${names[@]}"

run_one() {
  local name=$1 seeds=$2
  local binary corpus findings
  binary=$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -n1)
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  local status=0
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$seeds" >"$build/findings/$name.log" 2>&1 || status=$?
  local last
  last=$(grep -E '^#[0-9]+' "$build/findings/$name.log" | tail -n1)
  echo "$name: ${last:-no status line (see $build/findings/$name.log)}"
  # A run that ends badly without leaving an artifact (a sanitizer report at start-up, a
  # missing program) is a finding too.
  if [ "$status" != 0 ]; then
    echo "$name: exit status $status (see $build/findings/$name.log)"
    cp "$build/findings/$name.log" "$findings/crash-exit-status-$status"
  fi
}

running=0
for t in "${targets[@]}"; do
  run_one ${t} &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=$(find "$build/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
if [ -n "$found" ]; then
  echo "Findings:"
  echo "$found"
  exit 1
fi
echo "No findings."

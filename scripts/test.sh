#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test:
# unit, GPU (headless EGL) and end to end (each e2e test starts its own Xvfb). Then the unit
# and GPU tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (BLOBS_SANITIZE_TESTS=0 skips that part), and every fuzz target for a few seconds
# (BLOBS_FUZZ_TESTS=0 skips it). Last, the Windows program and its tests: cross-built
# with mingw-w64 and run under Wine in a prefix of its own with its own Xvfb
# (BLOBS_WINDOWS_TESTS=0 skips that part).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# Build output stays out of the repository: no tracked file may match an ignore rule.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  tracked_output=$(git ls-files --cached --ignored --exclude-standard)
  if [ -n "$tracked_output" ]; then
    echo "Build output tracked by git (.gitignore):" >&2
    echo "$tracked_output" >&2
    exit 1
  fi
fi
build=build-test
rm -rf "$build"
started=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_WERROR=ON
cmake --build "$build"
# Tests leave nothing behind in the build folder: after them it holds what the build made,
# CTest's own Testing folder and the case lists GoogleTest's discovery writes when a test
# program first runs (<program>[1]_tests.cmake), nothing more.
build_files() {
  find "$1" -path "$1/Testing" -prune -o ! -name '*\[[0-9]*\]_tests.cmake' -print | LC_ALL=C sort
}
check_nothing_left() {
  local left
  left=$(build_files "$1" | LC_ALL=C comm -13 "$2" -)
  if [ -n "$left" ]; then
    echo "Tests left files in $1:" >&2
    echo "$left" >&2
    exit 1
  fi
}
built=$(mktemp)
trap 'rm -f "$built"' EXIT
build_files "$build" > "$built"
ctest --test-dir "$build" --output-on-failure -j2
check_nothing_left "$build" "$built"
echo "Linux build and tests: $(( $(date +%s) - started )) s"

if [ "${BLOBS_SANITIZE_TESTS:-1}" != 0 ]; then
  # The sanitizer options and the library suppressions come with the tests (tests/CMakeLists.txt).
  sanitized=build-sanitize
  rm -rf "$sanitized"
  # -O1 with line tables keeps the reports readable and the build short; only the programs
  # of the tests it runs are built.
  cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="-O1 -g1" -DBLOBS_WERROR=ON -DBLOBS_SANITIZE=ON -DBLOBS_BENCH=OFF
  cmake --build "$sanitized" --target unit_and_gpu_tests
  # LeakSanitizer's exit-time check now and then crashes in its own tracer while Mesa's worker
  # threads wind down ("Tracer caught signal 11"); a test that fails so gets a second run. A
  # real leak or error fails every run.
  build_files "$sanitized" > "$built"
  ctest --test-dir "$sanitized" --output-on-failure -j2 -L 'unit|gpu' --repeat until-pass:2
  check_nothing_left "$sanitized" "$built"
fi

if [ "${BLOBS_FUZZ_TESTS:-1}" != 0 ]; then
  # Every fuzz target built (clang, libFuzzer) and run a few seconds from its seeds in a fresh
  # build-fuzz; any finding fails (BLOBS_FUZZ_TESTS=0 skips that part).
  rm -rf build-fuzz
  BLOBS_FUZZ_BUILD_JOBS=$(nproc) bash scripts/fuzz.sh "${BLOBS_FUZZ_SECONDS:-5}" 2
fi

if [ "${BLOBS_WINDOWS_TESTS:-1}" != 0 ]; then
  # The packer of the Linux build makes the Windows build's DRVResource.dat, its bannerart the
  # dialog's banner; its x_test_client drops files on the dialog under Wine.
  windows=build-windows-test
  rm -rf "$windows"
  started=$(date +%s)
  cmake -S . -B "$windows" -G Ninja --toolchain cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_WERROR=ON \
    -DBLOBS_HOST_PACKER="$PWD/$build/tools/packer/packer" \
    -DBLOBS_HOST_BANNER="$PWD/$build/tools/bannerart/bannerart" \
    -DBLOBS_HOST_X_TEST_CLIENT="$PWD/$build/tests/e2e/config/x_test_client"
  cmake --build "$windows"
  # Every portable unit and GPU case runs again here under Wine, each a CTest of its own,
  # beside the Windows code's tests. Wine now and then ends a program badly at exit after its
  # tests passed: one second run.
  ctest --test-dir "$windows" --output-on-failure -j2 --repeat until-pass:2
  echo "Windows build and tests: $(( $(date +%s) - started )) s"
fi

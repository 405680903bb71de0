#!/usr/bin/env bash
# ThreadSanitizer run of the tests that hand the graphics context and the shell's state between
# the window thread and the render thread: the render loop and lifecycle (shell_test,
# shell_core_test), the device's context handover (gfx_gpu_test), the window's device
# (window_gpu_test) and the archive reader shared by both threads (resources_unit_tests); then
# the end-to-end tests, whose savers and dialogs run the real window and render threads on
# their own Xvfb.
#   bash scripts/tsan.sh
# Any report fails the run, from a test program or from any program a test starts (each
# writes its reports to a folder of its own, listed at the end). The libraries that are not
# built with ThreadSanitizer are named in tests/sanitizers/tsan.supp, nothing of this project.
# The build uses BLOBS_TSAN_BUILD_JOBS jobs (2 by default), the tests BLOBS_TSAN_TEST_JOBS (2).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
targets=(shell_test shell_core_test gfx_gpu_test window_gpu_test resources_unit_tests)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j"${BLOBS_TSAN_BUILD_JOBS:-2}"

reports=$(mktemp -d /tmp/blobs-tsan.XXXXXX)
options="suppressions=$PWD/tests/sanitizers/tsan.supp second_deadlock_stack=1"
status=0
for t in "${targets[@]}"; do
  binary=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -n1)
  echo "== $t"
  TSAN_OPTIONS="$options halt_on_error=1" "$binary" --gtest_brief=1 || status=1
done

# The end-to-end tests: every saver, dialog and helper they start inherits the options. The
# dialog's GTK takes GLib's type lock in ways that trip ThreadSanitizer's deadlock detector
# inside GLib (tests/sanitizers/tsan.supp), so the tests that start a dialog run without it.
# The package and Windows tests do not run the program built here.
jobs=${BLOBS_TSAN_TEST_JOBS:-2}
dialog='e2e_config|e2e_only_client'
echo "== end-to-end"
TSAN_OPTIONS="$options log_path=$reports/saver" \
  ctest --test-dir "$build" -j"$jobs" -L e2e -E "$dialog|e2e_install|e2e_package|win32" \
  --output-on-failure --repeat until-pass:2 || status=1
TSAN_OPTIONS="$options detect_deadlocks=0 log_path=$reports/dialog" \
  ctest --test-dir "$build" -j"$jobs" -L e2e -R "$dialog" --output-on-failure \
  --repeat until-pass:2 || status=1

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  echo "ThreadSanitizer reports:"
  for f in $found; do
    echo "== $f"
    grep -E '^(WARNING|SUMMARY|ThreadSanitizer)' "$f" || true
  done
  status=1
else
  rm -rf "$reports"
fi
exit $status

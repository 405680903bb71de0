#!/usr/bin/env bash
# ThreadSanitizer run of the tests that hand the graphics context and the shell's state between
# the window thread and the render thread: the render loop and lifecycle (shell_test), the
# device's context handover (gfx_gpu_test), the window's device (window_gpu_test) and the
# archive reader shared by both threads (resources_unit_tests).
#   bash scripts/tsan.sh
# Mesa's own threads are not instrumented; tests/sanitizers/tsan.supp names them and nothing
# of this project.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
targets=(shell_test gfx_gpu_test window_gpu_test resources_unit_tests)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}" resource_archive

export TSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/tsan.supp halt_on_error=1 second_deadlock_stack=1"
status=0
for t in "${targets[@]}"; do
  binary=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -n1)
  echo "== $t"
  "$binary" --gtest_brief=1 || status=1
done
exit $status

#!/usr/bin/env bash
# Instructions per steady frame on X11 (callgrind, LP_NUM_THREADS=0, default settings), for two
# builds side by side, beside the figures before frames were cleared and presented in part:
#   bash bench/frame/frame_instructions.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [WxH ...]
# A steady frame is the difference between runs of 30 and 10 measured frames, divided by 20,
# so the start-up's frames and the set-up drop out. Counts do not depend on the machine's load.
# Runs on a private Xvfb as large as the largest size; each run takes a few minutes.
set -euo pipefail
before=$1 after=$2
shift 2
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then sizes=(1920x1080 3840x2160); fi
declare -A earlier=([1920x1080]=87.0 [3840x2160]=324)
declare -A target=([1920x1080]=55 [3840x2160]=200)
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display LP_NUM_THREADS=0
count() {  # build size frames -> instructions inside RenderFrame
  valgrind --tool=callgrind --callgrind-out-file="$work/out" --collect-atstart=no \
    --toggle-collect='RenderFrame*' "$1/bench/frame/frame_bench" --x11 --seed 1 --frames "$3" \
    "$2" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
printf '%-10s %-8s %14s %14s %10s\n' size build "M instr/frame" "earlier (M)" "target (M)"
for size in "${sizes[@]}"; do
  for build in before after; do
    dir=$before
    if [ "$build" = after ]; then dir=$after; fi
    short=$(count "$dir" "$size" 10)
    long=$(count "$dir" "$size" 30)
    printf '%-10s %-8s %14.1f %14s %10s\n' "$size" "$build" \
      "$(echo "($long - $short) / 20 / 1000000" | bc -l)" "${earlier[$size]:--}" \
      "${target[$size]:--}"
  done
done

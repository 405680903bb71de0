#!/usr/bin/env bash
# CPU cost of a frame, process plus X server, for two builds side by side on one Xvfb:
#   bash bench/frame/frame_cost.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [runs] [frames]
# Each line: build, size, frame_bench's columns (--x11, frames not paced), the X server's
# CPU-ms per shown frame (its CPU time over the run divided by the frames put: the warm-up,
# measuring, measured and floor frames), the sum of both, and the load average. The builds
# alternate, so both see the same load.
set -euo pipefail
before=$1 after=$2 runs=${3:-3} frames=${4:-120}
Xvfb :96 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
export DISPLAY=:96
ticks=$(getconf CLK_TCK)
xvfb_ms() { awk -v t="$ticks" '{ print ($14 + $15) * 1000 / t }' "/proc/$xvfb/stat"; }
for ((run = 0; run < runs; ++run)); do
  for size in 1280x720 1920x1080; do
    for build in before after; do
      dir=$before
      if [ "$build" = after ]; then dir=$after; fi
      x0=$(xvfb_ms)
      line=$("$dir/bench/frame/frame_bench" --x11 --seed 1 --frames "$frames" "$size" \
               2>/dev/null | tail -1)
      x1=$(xvfb_ms)
      shown=$((2 + 20 + 2 * frames))
      cpu=$(echo "$line" | awk '{ print $4 }')
      echo "$build $line xserver_ms/frame $(awk -v a="$x0" -v b="$x1" -v n="$shown" \
        'BEGIN { printf "%.2f", (b - a) / n }') total $(awk -v a="$x0" -v b="$x1" -v n="$shown" \
        -v c="$cpu" 'BEGIN { printf "%.2f", c + (b - a) / n }') load $(cut -d' ' -f1 /proc/loadavg)"
    done
  done
done

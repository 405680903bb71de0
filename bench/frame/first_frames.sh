#!/usr/bin/env bash
# End of the 20th frame after the render thread starts, with an empty Mesa shader cache (cold)
# and again with the cache that run filled (warm), for two builds side by side on one Xvfb:
#   bash bench/frame/first_frames.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [runs]
# Each line: build, cache, then frame_bench's columns (--x11; the after build with --paced, as
# the saver presents), and the load average.
set -euo pipefail
before=$1 after=$2 runs=${3:-2}
Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
export DISPLAY=:97
for ((run = 0; run < runs; ++run)); do
  for size in 1280x720 1920x1080; do
    for build in before after; do
      dir=$before flags=""
      if [ "$build" = after ]; then dir=$after flags="--paced"; fi
      cache=$(mktemp -d)
      for state in cold warm; do
        line=$(MESA_SHADER_CACHE_DIR=$cache "$dir/bench/frame/frame_bench" --x11 $flags --seed 1 \
                 --frames 30 "$size" 2>/dev/null | tail -1)
        echo "$build $state $line load $(cut -d' ' -f1 /proc/loadavg)"
      done
      rm -rf "$cache"
    done
  done
done

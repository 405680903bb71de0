#!/usr/bin/env bash
# Builds the Windows program for 64-bit Windows with mingw-w64: Blobs.scr and DRVResource.dat
# in <build folder>/bin (default build-windows), the two files a user copies.
#
#   scripts/build_windows.sh [build folder]
#
# The packer that makes DRVResource.dat and bannerart that draws the dialog's banner run on this
# machine, so they are built natively first (in build-host-tools). scripts/deps.sh installs the
# compilers and Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build-windows}
host=build-host-tools
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_BENCH=OFF
cmake --build "$host" --target packer bannerart
cmake -S . -B "$out" -G Ninja --toolchain cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOBS_WERROR=ON \
  -DBLOBS_HOST_PACKER="$PWD/$host/tools/packer/packer" \
  -DBLOBS_HOST_BANNER="$PWD/$host/tools/bannerart/bannerart"
cmake --build "$out"
echo "Built: $out/bin"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run script need,
# skipping the apt step when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  # The version comes from the source's git history (cmake/version.cmake).
  git
  libx11-dev libxfixes-dev libxcb1-dev libxcb-shm0-dev libxrandr-dev libegl-dev libgl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin libjpeg-dev libgtk-3-dev
  libminizip-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps zip unzip pci.ids python3 fonts-dejavu-core
  # A small window manager with _NET_ACTIVE_WINDOW: the dialog's tests on a desktop that has
  # one (a second start brings the dialog back through it).
  openbox
  fonts-ipafont-gothic
  file procps desktop-file-utils libxml2-utils xscreensaver xscreensaver-gl lintian debootstrap
  appstream librsvg2-bin
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  # The fuzz targets (libFuzzer and the sanitizers' runtimes of clang) and the thread checks.
  clang libclang-rt-14-dev
  # The Wayland host (protocol files, among them layer-shell from the Rust package) and its
  # tests under a headless sway.
  libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev
  libxkbcommon-dev sway swayidle swaylock grim wtype xwayland
  # The Windows program: the 64-bit posix-thread cross compilers only (the mingw-w64
  # metapackage would pull the 32-bit ones too), zlib for them, GoogleTest's sources, and
  # 64-bit Wine with the fonts its GDI+ draws text with.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wine wine64 fonts-liberation fonts-noto-cjk
  # The Windows setup program, and 7z to read its payload back in the import-table test.
  nsis p7zip-full
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt (an unattended upgrade, a second engineer) may hold dpkg's lock: wait up to ten
# minutes for it instead of failing at once.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${sudo_cmd[@]}" apt-get "${wait_for_lock[@]}" update -qq
"${sudo_cmd[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# A Wine prefix of its own for the Windows tests, in a folder the caller names.
#
#   wine_prefix.sh create DIR   makes a fresh 64-bit prefix in DIR/prefix (anything in DIR is
#                               removed first), with the font substitutes of wine_fonts.reg,
#                               and starts an Xvfb of its own for it (its display number is
#                               kept in DIR/display; BLOBS_WINE_SCREEN, default 1280x1024x24,
#                               sets its screen)
#   wine_prefix.sh run DIR CMD  runs CMD (for instance wine64 prog.exe) in that prefix, on that
#                               display, with no installer dialogs and no Wine debug output,
#                               and Mesa's drawing threads as the Linux build sets them
#                               (LP_NUM_THREADS; one the caller set is kept)
#   wine_prefix.sh wine DIR PROG [ARG]...
#                               runs the Windows program PROG under 64-bit Wine the same way;
#                               before `create` (CTest lists a test program's cases before its
#                               fixtures run) in DIR-list, a prefix without a display made on
#                               first use
#   wine_prefix.sh env DIR      prints the environment of `run` as shell assignments
#   wine_prefix.sh stop DIR     ends the prefix's Wine processes and its Xvfb, removes DIR
#                               and DIR-list
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  sed -n '2,20p' "$0" >&2
  exit 2
fi

# Debian installs the 64-bit loader outside PATH; `wine` alone asks for the 32-bit one.
wine64_path() {
  if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else command -v wine64 || command -v wine; fi
}
wineserver_path() {
  if [ -x /usr/lib/wine/wineserver ]; then echo /usr/lib/wine/wineserver; else command -v wineserver; fi
}

# The drawing threads the Linux build takes for the prefix's screen: none up to 1920 x 1200
# pixels, one per such share beyond, at most one per core (src/platform/linux/drawing_threads).
drawing_threads() {
  local screen=${BLOBS_WINE_SCREEN:-1280x1024x24}
  local width=${screen%%x*} rest=${screen#*x}
  local height=${rest%%x*}
  local share=$((1920 * 1200)) pixels=$((width * height)) cores
  cores=$(nproc 2>/dev/null || echo 1)
  if [ "$pixels" -le "$share" ]; then echo 0; return; fi
  local threads=$(((pixels + share - 1) / share))
  echo $((threads < cores ? threads : cores))
}

set_env() {
  export WINEPREFIX="$dir/prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialogs.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -f "$dir/display" ]; then
    export DISPLAY=":$(cat "$dir/display")"
  else
    unset DISPLAY
  fi
  # Mesa's llvmpipe under Wine starts one drawing thread per core unless LP_NUM_THREADS is
  # in the environment Wine starts with (the program's own choice cannot reach it there):
  # the Linux build's rule for the prefix's screen, unless the caller set one.
  export LP_NUM_THREADS="${LP_NUM_THREADS:-$(drawing_threads)}"
  export WINE64="$(wine64_path)"
  export WINESERVER="$(wineserver_path)"
  # Wine looks for wineserver beside its loader or on PATH.
  export PATH="$(dirname "$WINESERVER"):$PATH"
}

# A Unix path as Wine's programs see it (drive Z: is the Unix root).
winepath_of() {
  local p=$1
  printf 'Z:%s' "${p//\//\\}"
}

start_xvfb() {
  # -displayfd picks a free display number and writes it once the server listens.
  local fifo="$dir/displayfd"
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 -screen 0 "${BLOBS_WINE_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  echo $! >"$dir/xvfb.pid"
  local number
  if ! read -r -t 30 number <"$fifo"; then
    echo "wine_prefix.sh: Xvfb did not start" >&2
    exit 1
  fi
  rm -f "$fifo"
  echo "$number" >"$dir/display"
}

case "$cmd" in
  create)
    rm -rf "$dir"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    start_xvfb
    set_env
    # Prints a harmless complaint about syswow64\rundll32.exe (no 32-bit Wine).
    "$WINE64" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine_prefix.sh: wineboot made no prefix in $WINEPREFIX" >&2
      exit 1
    fi
    "$WINE64" regedit /S "$(winepath_of "$here/wine_fonts.reg")" 2>/dev/null || true
    "$WINESERVER" -w
    ;;
  run)
    dir=$(cd "$dir" && pwd)
    shift 2
    set_env
    exec "$@"
    ;;
  wine)
    shift 2
    if [ ! -f "$dir/prefix/system.reg" ]; then
      # Listing cases: one prefix made once, whoever comes first, the others waiting for it.
      dir="$dir-list"
      mkdir -p "$dir"
      dir=$(cd "$dir" && pwd)
      set_env
      (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
          "$WINE64" wineboot -i >/dev/null 2>&1 || true
          "$WINESERVER" -w
        fi
      ) 9>"$dir/lock"
      exec "$WINE64" "$@"
    fi
    dir=$(cd "$dir" && pwd)
    set_env
    exec "$WINE64" "$@"
    ;;
  env)
    dir=$(cd "$dir" && pwd)
    set_env
    for v in WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES LP_NUM_THREADS DISPLAY WINE64 WINESERVER PATH; do
      printf '%s=%q\n' "$v" "${!v:-}"
    done
    ;;
  stop)
    for d in "$dir-list" "$dir"; do
      [ -d "$d" ] || continue
      dir=$(cd "$d" && pwd)
      set_env
      "$WINESERVER" -k 2>/dev/null || true
      if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      fi
      rm -rf "$dir"
    done
    ;;
  *)
    sed -n '2,20p' "$0" >&2
    exit 2
    ;;
esac

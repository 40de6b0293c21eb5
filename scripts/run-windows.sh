#!/usr/bin/env bash
# Starts the Windows build's portable quillory.exe under Wine, on the current X display or, without one,
# on a headless Xvfb display (then it runs until it ends or is ended). Wine's settings live in the cache.
# Set QSG_RHI_BACKEND (opengl, d3d11) or QT_QUICK_BACKEND=software to try another Qt Quick backend.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUILLORY_MINGW_CACHE:-$HOME/.cache/quillory-mingw}
build=${QUILLORY_WINDOWS_BUILD_DIR:-$repo/build-windows}
portable=$(find "$build" -maxdepth 1 -type d -name 'Quillory-*-windows-x64' | head -n 1)
[ -n "$portable" ] || { echo "no portable folder in $build: run scripts/build-windows.sh first" >&2; exit 1; }

export WINEPREFIX=${QUILLORY_WINEPREFIX:-$cache/wineprefix}
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "${DISPLAY:-}" ]; then
    exec wine "$portable/quillory.exe" "$@"
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x900x24" wine "$portable/quillory.exe" "$@"

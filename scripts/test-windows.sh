#!/usr/bin/env bash
# Runs the Windows build's tests (scripts/build-windows.sh) through Wine on a headless X display. The test
# executables find Qt's DLLs, plug-ins and QML modules in the prefix; Wine keeps its own settings in the
# cache, apart from any of the user's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
cache=${QUILLORY_MINGW_CACHE:-$HOME/.cache/quillory-mingw}
prefix=${QUILLORY_MINGW_PREFIX:-$cache/qt6.4.2-mingw-w64-x86_64}
build=${QUILLORY_WINDOWS_BUILD_DIR:-build-windows}

runtime=()
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    runtime+=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")")
done
winepath_list="$prefix/bin"
for dir in "${runtime[@]}"; do
    winepath_list+=";$dir"
done

export WINEPREFIX=${QUILLORY_WINEPREFIX:-$cache/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=" # no prompt to install Mono or Gecko
export WINEPATH=$winepath_list
export QT_QPA_PLATFORM=offscreen
# Qt writes to the debugger instead of standard output when it sees no console, as under ctest.
export QT_FORCE_STDERR_LOGGING=1
if [ ! -d "$WINEPREFIX" ]; then
    wineboot --init > /dev/null 2>&1
    wineserver --wait
fi
xvfb-run --auto-servernum ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"
wineserver --kill || true

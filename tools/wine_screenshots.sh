#!/usr/bin/env bash
# The Windows build under Wine on a virtual display, looked at as a user would, in each of the four themes:
# a CSV download through the Windows stand-in for yt-dlp (tests/windows/fake_ytdlp.cpp) into a folder with
# spaces and non-ASCII characters, the home page with its finished card, then the settings page. Each run
# also checks that the CSV has the bytes of the Linux build's fixture, and that closing the window while
# a download runs leaves no yt-dlp behind.
#
#   tools/wine_screenshots.sh [OUT_DIR]     (default build-windows/screenshots; needs scripts/build-windows.sh)
#
# Wine runs in a scratch copy of the cached Wine prefix, so no preference of an earlier run gets in.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${QUILLORY_WINDOWS_BUILD_DIR:-build-windows}
out=$(realpath -m "${1:-$build/screenshots}")
cache=${QUILLORY_MINGW_CACHE:-$HOME/.cache/quillory-mingw}
portable=$(find "$repo/$build" -maxdepth 1 -type d -name 'Quillory-*-windows-x64' | head -n 1)
[ -n "$portable" ] || { echo "no portable folder in $build: run scripts/build-windows.sh first" >&2; exit 1; }
mkdir -p "$out"

scratch=$(mktemp -d)
trap 'WINEPREFIX=$scratch/wine wineserver --kill 2> /dev/null || true; rm -rf "$scratch"' EXIT
cp -a "$cache/wineprefix" "$scratch/wine"
export WINEPREFIX=$scratch/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export QUILLORY_CHAT_FIXTURE
QUILLORY_CHAT_FIXTURE=$(winepath -w "$repo/tests/fixtures/chat/replay.live_chat.json")
fake=$(winepath -w "$repo/$build/fake_ytdlp.exe")
user=$(id -un)
profile=$WINEPREFIX/drive_c/users/$user
folder="Chats — zażółć 配信"

for mode in light dark classic highContrast; do
    rm -rf "$profile/AppData/Local/Pelmar" "$profile/Downloads/$folder"
    mkdir -p "$profile/AppData/Local/Pelmar/Quillory" "$profile/Downloads/$folder"
    python3 - "$profile/AppData/Local/Pelmar/Quillory/preferences.json" "$mode" "$fake" \
        "C:\\users\\$user\\Downloads\\$folder" <<'PY'
import json, sys
path, mode, fake, folder = sys.argv[1:]
json.dump({"pelmar_theme_mode": mode, "ytdlp_path": fake, "output_dir": folder, "chat_format": "csv"},
          open(path, "w", encoding="utf-8"), ensure_ascii=False)
PY
    out=$out mode=$mode portable=$portable xvfb-run -a -s "-screen 0 1100x1000x24" bash -s <<'SCRIPT'
set -euo pipefail
wine "$portable/quillory.exe" -qwindowgeometry 1040x900+0+0 > /dev/null 2>&1 & app=$!
sleep 25
shot() {
    local window
    window=$(xdotool search --onlyvisible --name Quillory | head -n 1)
    import -window "${window:-root}" "$out/$1.png"
    echo "$out/$1.png"
}
# The link box has the focus, as at every start.
xdotool type --delay 5 "https://www.youtube.com/watch?v=ok"
xdotool key Return
sleep 12
xdotool mousemove 600 30
shot "wine-home-$mode"
xdotool mousemove 1005 66 click 1
sleep 4
xdotool mousemove 600 30
shot "wine-settings-$mode"
xdotool mousemove 40 66 click 1 # back
sleep 2
# A download that keeps running, then the window closed under it.
xdotool mousemove 400 207 click 1
xdotool key ctrl+a
xdotool type --delay 5 "https://www.youtube.com/watch?v=stream"
xdotool key Return
sleep 8
# As the window's close button does: Wine's taskkill without /F asks the window to close.
wine taskkill /im quillory.exe > /dev/null 2>&1
for _ in $(seq 30); do kill -0 $app 2> /dev/null || break; sleep 1; done
if kill -0 $app 2> /dev/null; then echo "the app did not end after its window closed" >&2; exit 1; fi
SCRIPT
    sleep 3
    if pgrep -f fake_ytdlp.exe > /dev/null; then
        echo "$mode: a yt-dlp outlived the app: $(pgrep -af fake_ytdlp.exe)" >&2
        exit 1
    fi
    csv=$(find "$profile/Downloads/$folder" -name '*.chat.csv' | head -n 1)
    if [ -z "$csv" ] || ! cmp -s "$csv" "$repo/tests/fixtures/chat/replay.chat.csv"; then
        echo "$mode: the CSV differs from the Linux build's: ${csv:-none written}" >&2
        exit 1
    fi
    echo "$mode: the CSV has the Linux build's bytes; no yt-dlp was left"
    WINEPREFIX=$scratch/wine wineserver --kill 2> /dev/null || true
done

#!/usr/bin/env bash
# Renders screenshots for a look at the app as a user sees it, on a virtual X display with the
# OpenGL (llvmpipe) renderer: the offscreen platform falls back to software rendering, which drops
# shadows and other shader effects.
#
#   tools/screenshots.sh [OUT_DIR]            the home page in each of the four themes: an empty queue;
#                                             a queue holding a running, a finished, a failed and a
#                                             cancelled job (tests/fake_ytdlp stands in for yt-dlp; the
#                                             finished one has emoji and yt-dlp's look-alike characters
#                                             in its title); the same with the finished job's log open
#   tools/screenshots.sh [OUT_DIR] gallery    the design kit's gallery, one PNG per theme
#
# The app sees a scratch home, so the user's own preferences and downloads stay untouched. Where the
# system allows a mount namespace of our own, that home is /home/alex on a private tmpfs, so the folder
# row reads like a real one (docs/home-dark.png is home-dark-queue.png); elsewhere it is a temporary
# folder. Build first (scripts/build.sh, or the Debug build in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
out="$(realpath -m "${1:-build/screenshots}")"
what="${2:-app}"
mkdir -p "$out"

# Over /home, which the checkout must then not be in; the tmpfs goes when the namespace does.
if [ "$what" = app ] && [ -z "${QUILLORY_SHOTS_HOME:-}" ] && [[ "$repo" != /home/* ]] \
    && unshare --mount --map-root-user true 2>/dev/null; then
    exec env QUILLORY_SHOTS_HOME=/home/alex unshare --mount --map-root-user \
        bash -c 'mount -t tmpfs tmpfs /home && exec "$@"' bash "$0" "$out" "$what"
fi

case "$what" in
gallery)
    xvfb-run -a -s "-screen 0 1280x1024x24" build/tools/design_gallery/quillory_gallery --out "$out"
    ;;
app)
    for mode in light dark classic highContrast; do
        if [ -n "${QUILLORY_SHOTS_HOME:-}" ]; then
            home="$QUILLORY_SHOTS_HOME"
            rm -rf "$home"
            mkdir -p "$home"
        else
            home="$(mktemp -d)"
        fi
        mkdir -p "$home/.config/Pelmar/Quillory"
        printf '{"pelmar_theme_mode":"%s","ytdlp_path":"%s","output_dir":"%s"}\n' \
            "$mode" "$repo/tests/fake_ytdlp" "$home/Downloads" > "$home/.config/Pelmar/Quillory/preferences.json"
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            xvfb-run -a -s "-screen 0 1100x1300x24" bash -s "$out" "$mode" <<'SCRIPT'
set -euo pipefail
out="$1"; mode="$2"
build/app/quillory -qwindowgeometry 1040x1240+0+0 & app=$!
trap 'kill $app 2>/dev/null || true' EXIT
sleep 4
shot() { import -window root -crop 1040x1240+0+0 "$out/home-$mode-$1.png"; echo "$out/home-$mode-$1.png"; }
shot empty
# The link box has the focus: type a link and press Enter, as a user would. The title goes in
# percent-encoded, as xdotool types ASCII only: "🔴 LIVE： Night Q&A ⧸ ask me anything", with the
# full-width colon and the slash look-alike that yt-dlp writes into file names.
queue() { xdotool type --delay 2 "https://www.youtube.com/watch?v=$1"; xdotool key Return; sleep "$2"; }
queue 'ok&title=%F0%9F%94%B4%20LIVE%EF%BC%9A%20Night%20Q%26A%20%E2%A7%B8%20ask%20me%20anything' 3
queue private 2
queue stream 3
queue 'stream&name=waiting' 1
# The newest card is on top: its trailing button takes it out of the queue.
xdotool mousemove 913 517 click 1
sleep 1
xdotool mousemove 1030 1230
sleep 1
shot queue
# "Show log" of the finished job, the lowest card.
xdotool mousemove 150 1020 click 1
sleep 1
xdotool mousemove 1030 1230
sleep 1
shot log
SCRIPT
        rm -rf "$home"
    done
    ;;
*)
    echo "usage: $0 [OUT_DIR] [app|gallery]" >&2
    exit 2
    ;;
esac

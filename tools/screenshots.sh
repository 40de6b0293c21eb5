#!/usr/bin/env bash
# Renders screenshots for a look at the app as a user sees it, on a virtual X display with the
# OpenGL (llvmpipe) renderer: the offscreen platform falls back to software rendering, which drops
# shadows and other shader effects.
#
#   tools/screenshots.sh [OUT_DIR]          the design kit's gallery, one PNG per theme
#   tools/screenshots.sh [OUT_DIR] app      the app's window as it opens, through ImageMagick's import
#
# Build first (scripts/build.sh, or the Debug build in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
what="${2:-gallery}"
mkdir -p "$out"

case "$what" in
gallery)
    xvfb-run -a -s "-screen 0 1280x1024x24" build/tools/design_gallery/quillory_gallery --out "$out"
    ;;
app)
    # The app keeps its preferences in the user's folder; use a scratch home so as not to touch them.
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash -c 'build/app/quillory & app=$!; sleep "${SETTLE_SECONDS:-4}"; import -window root "$0/app.png"; kill "$app"' "$out"
    echo "$out/app.png"
    ;;
*)
    echo "usage: $0 [OUT_DIR] [gallery|app]" >&2
    exit 2
    ;;
esac

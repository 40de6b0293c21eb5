#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root made with debootstrap and uses it there as a
# user would: apt installs it with its dependencies (no Recommends), quillory-convert converts a
# fixture, and the menu entry's command opens a window titled Quillory. Only this catches a run-time
# dependency that no tool finds, such as a QML module.
#
#   tools/check-package.sh [DEB]     without DEB, scripts/package.sh builds the package first
#
# Needs root, debootstrap and the Debian mirror (DEBIAN_MIRROR, default http://deb.debian.org/debian);
# without one of them it says so and exits 0. The root and everything downloaded live in one temporary
# folder (under TMPDIR) that the script removes. The window runs on an Xvfb of this machine, so no
# test tool is installed into the root to hide a missing dependency. SCREENSHOT=FILE keeps a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security_mirror="${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
suite=bookworm
id=com.pelmar.Quillory

skip() { echo "SKIP: check-package: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "needs root for debootstrap and chroot; run it as root to try the package on a clean system"
command -v debootstrap > /dev/null || skip "debootstrap is not installed (scripts/install-deps.sh installs it)"
command -v wget > /dev/null || skip "wget, which debootstrap uses, is not installed"
wget -q --spider --timeout=20 --tries=1 "$mirror/dists/$suite/Release" || skip "cannot reach $mirror"
for tool in xvfb-run xdotool xprop; do
    command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

if [ $# -ge 1 ]; then
    deb="$(realpath "$1")"
else
    deb="$(scripts/package.sh | tail -n 1)" || { echo "FAIL: scripts/package.sh could not make the package"; exit 1; }
fi
[ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }

started=$SECONDS
step() { echo "== [$((SECONDS - started)) s] $*"; }
fail() { echo "FAIL: $*"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quillory-check.XXXXXX")"
root="$work/root"
cleanup() {
    # End what still runs inside the root (only what this script started there), then unmount.
    for proc in /proc/[0-9]*; do
        if [ "$(readlink "$proc/root" 2> /dev/null)" = "$root" ]; then
            kill -9 "${proc#/proc/}" 2> /dev/null || true
        fi
    done
    findmnt -rn -o TARGET | grep -F "$root/" | sort -r | while read -r target; do
        umount -l "$target" || true
    done
    if findmnt -rn -o TARGET | grep -qF "$root/"; then
        echo "check-package: $work is still mounted; left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

step "debootstrap $suite (minbase) from $mirror into $root"
if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log"
    fail "debootstrap did not finish"
fi
cat > "$root/etc/apt/sources.list" << EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security_mirror $suite-security main
EOF
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"

# Runs a command in the root with a clean environment; as the user "tester" with --user.
in_root() {
    local user=() home=/root
    if [ "$1" = --user ]; then
        user=(--userspec=tester:tester); home=/home/tester; shift
    fi
    chroot "${user[@]}" "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
        HOME="$home" LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

step "apt install $(basename "$deb") (Depends only, no Recommends)"
before="$(in_root dpkg-query -W -f='.\n' | wc -l)"
cp "$deb" "$root/tmp/"
in_root apt-get update -q > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update"; }
if ! in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" > "$work/apt.log" 2>&1; then
    tail -n 30 "$work/apt.log"
    fail "apt could not install the package"
fi
grep -E '^(Need to get|After this operation)' "$work/apt.log" || true
echo "$(($(in_root dpkg-query -W -f='.\n' | wc -l) - before)) packages installed"
version="$(in_root dpkg-query -W -f='${Version}' quillory)"
echo "installed quillory $version"
# The Recommends must at least exist, so that a normal install finds them.
for package in $(in_root dpkg-query -W -f='${Recommends}' quillory | tr -d ' ' | tr ',' ' '); do
    in_root apt-cache show "${package%%(*}" > /dev/null 2>&1 || fail "the recommended package $package does not exist"
done
in_root useradd --create-home --shell /bin/bash tester

step "quillory-convert on a fixture"
[ "$(in_root quillory-convert --version)" = "quillory-convert $version" ] \
    || fail "quillory-convert --version says: $(in_root quillory-convert --version)"
mkdir -p "$root/home/tester/chats"
cp tests/fixtures/sample.live_chat.json "$root/home/tester/chats/"
in_root chown -R tester:tester /home/tester/chats
in_root --user quillory-convert /home/tester/chats/sample.live_chat.json
cmp "$root/home/tester/chats/sample.chat.csv" tests/fixtures/sample.chat.csv \
    || fail "the converted chat differs from tests/fixtures/sample.chat.csv"
in_root --user quillory-convert --format text /home/tester/chats/sample.live_chat.json
cat "$root/home/tester/chats/sample.chat.txt"

# The app extracts its built-in yt-dlp on first use only; the build's copy is that same file.
bundled="$repo/build/src/assets/bin/yt-dlp"
if [ -f "$bundled" ] && python3 -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() not in open(sys.argv[1], "rb").read())' \
    "$root/usr/bin/quillory" "$bundled"; then
    step "the built-in yt-dlp runs with the root's python3"
    install -m 755 "$bundled" "$root/tmp/yt-dlp"
    ytdlp_version="$(in_root --user /tmp/yt-dlp --version)" || fail "the built-in yt-dlp does not run"
    echo "yt-dlp $ytdlp_version"
else
    echo "(the built-in yt-dlp of build/ is not the one in this package; not tried)"
fi

exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$id.desktop" | sed 's/ %[fFuUick]//g')"
step "the menu entry's command \"$exec_line\" under Xvfb"
cat > "$work/window.sh" << 'EOF'
set -u
root="$1" work="$2" exec_line="$3"
install -m 600 "$XAUTHORITY" "$root/home/tester/.Xauthority"
install -d -m 700 "$root/tmp/runtime-tester"
chroot "$root" chown tester:tester /home/tester/.Xauthority /tmp/runtime-tester
# The root sees the X server through its abstract socket, which a chroot does not hide.
chroot --userspec=tester:tester "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 \
    XDG_RUNTIME_DIR=/tmp/runtime-tester DISPLAY="$DISPLAY" XAUTHORITY=/home/tester/.Xauthority $exec_line > "$work/app.log" 2>&1 &
app=$!
window=""
for _ in $(seq 60); do
    window="$(xdotool search --onlyvisible --name '^Quillory$' 2> /dev/null | head -n 1)" && [ -n "$window" ] && break
    kill -0 "$app" 2> /dev/null || break
    sleep 0.5
done
status=0
if [ -z "$window" ]; then
    echo "FAIL: no window titled Quillory appeared"
    status=1
else
    sleep 3 # it must stay up once shown
    if ! kill -0 "$app" 2> /dev/null; then
        echo "FAIL: the app ended after showing its window"
        status=1
    else
        echo "window $window: \"$(xdotool getwindowname "$window")\", $(xwininfo -id "$window" | sed -n 's/.*-geometry //p')"
        xprop -id "$window" WM_CLASS
        icon="$(xprop -id "$window" -notype 32c _NET_WM_ICON | head -c 200)"
        case "$icon" in
        *"= "[0-9]*) echo "the window has its icon (_NET_WM_ICON set)" ;;
        *) echo "FAIL: the window has no icon: $icon"; status=1 ;;
        esac
        if [ -n "${SCREENSHOT:-}" ] && command -v import > /dev/null; then
            import -window root "$SCREENSHOT" && echo "screenshot: $SCREENSHOT"
        fi
    fi
fi
kill "$app" 2> /dev/null
wait "$app" 2> /dev/null
if [ "$status" -ne 0 ] || [ -s "$work/app.log" ]; then
    echo "--- the app's output"
    cat "$work/app.log"
fi
exit "$status"
EOF
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/window.sh" "$root" "$work" "$exec_line" \
    || fail "the app did not start on the clean system"

step "done: quillory $version installs and runs on a clean Debian 12"

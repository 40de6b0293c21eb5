#!/usr/bin/env bash
# Installs the Debian 12 packages that Quillory needs to build, run, test and package, skipping those
# already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3 python3-minimal yt-dlp
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-httpserver-dev
    qcoro-qt6-dev libsimdjson-dev libsqlite3-dev qt6-qpa-plugins libgl1-mesa-dri
    qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
    qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qt-labs-platform
    qml6-module-qttest fonts-roboto fonts-material-design-icons-iconfont
    fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk
    qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme
    xvfb xauth xdotool imagemagick libqt6svg6
    file dpkg-dev desktop-file-utils appstream lintian debootstrap wget x11-utils
)

. "$(dirname "$0")/lib/install-missing.sh"
install_missing "${packages[@]}"

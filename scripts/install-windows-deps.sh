#!/usr/bin/env bash
# Installs the Debian 12 packages that the Windows cross build, its Wine test run and its installer need,
# skipping those already there.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine64 libwine-dev nsis osslsigncode openssl xvfb xauth xz-utils ca-certificates
    cmake ninja-build dpkg-dev
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-shadertools-dev
)

. "$(dirname "$0")/lib/install-missing.sh"
install_missing "${packages[@]}"

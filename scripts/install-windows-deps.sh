#!/usr/bin/env bash
# Installs the Debian 12 packages that the Windows cross build, its Wine test run and its installer need,
# skipping those already there. Waits for another apt run to finish instead of failing.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine64 libwine-dev nsis osslsigncode openssl xvfb xauth xz-utils ca-certificates
    cmake ninja-build dpkg-dev
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-shadertools-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
# Other builds on the same machine may be installing too: wait for the lock rather than give up.
apt_options=(-o DPkg::Lock::Timeout=1800)
$sudo apt-get "${apt_options[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"

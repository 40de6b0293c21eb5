#!/usr/bin/env bash
# Cross-builds Quillory for Windows (Release) into build-windows/: quillory.exe, quillory-convert.exe and
# the tests, the portable folder and its zip, and the NSIS installer. Builds the prefix first when there is
# none (about two hours; scripts/build-windows-prefix.sh says where it lives).
#
#   QUILLORY_WINDOWS_BUILD_DIR   the build folder (default build-windows)
#   QUILLORY_SIGN_PKCS12         a .pfx/.p12 file with the code-signing certificate and its key; or
#   QUILLORY_SIGN_CERT and QUILLORY_SIGN_KEY, PEM files of the certificate (chain) and its key
#   QUILLORY_SIGN_PASSWORD_FILE  a file holding the key's password, when it has one
#   QUILLORY_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamping service, when the signature should outlive the
#                                certificate
# With a certificate configured, quillory.exe, quillory-convert.exe and the installer are signed with
# osslsigncode; without one they are not.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
cache=${QUILLORY_MINGW_CACHE:-$HOME/.cache/quillory-mingw}
prefix=${QUILLORY_MINGW_PREFIX:-$cache/qt6.4.2-mingw-w64-x86_64}
build=${QUILLORY_WINDOWS_BUILD_DIR:-build-windows}

scripts/install-windows-deps.sh
# Returns at once when the prefix is complete; adds what a prefix of an older script lacks.
scripts/build-windows-prefix.sh

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${launcher[@]}"
cmake --build "$build" --parallel "$(nproc)"

sign() {
    local file=$1
    local options=()
    if [ -n "${QUILLORY_SIGN_PKCS12:-}" ]; then
        options=(-pkcs12 "$QUILLORY_SIGN_PKCS12")
    else
        options=(-certs "$QUILLORY_SIGN_CERT" -key "$QUILLORY_SIGN_KEY")
    fi
    # The password is read from its file, never put on a command line where other users could see it.
    [ -n "${QUILLORY_SIGN_PASSWORD_FILE:-}" ] && options+=(-readpass "$QUILLORY_SIGN_PASSWORD_FILE")
    [ -n "${QUILLORY_SIGN_TIMESTAMP_URL:-}" ] && options+=(-ts "$QUILLORY_SIGN_TIMESTAMP_URL")
    osslsigncode sign "${options[@]}" -h sha256 -n Quillory -i https://pelmar.app \
        -in "$file" -out "$file.signed" > /dev/null
    mv "$file.signed" "$file"
    echo "signed $file"
}
signing=false
if [ -n "${QUILLORY_SIGN_PKCS12:-}" ] || { [ -n "${QUILLORY_SIGN_CERT:-}" ] && [ -n "${QUILLORY_SIGN_KEY:-}" ]; }; then
    signing=true
fi

# Signed where they are built: the portable folder then takes the signed copies.
if $signing; then
    sign "$build/app/quillory.exe"
    sign "$build/tools/quillory-convert.exe"
fi
cmake --build "$build" --target quillory_portable_zip
(cd "$build" && cpack -G NSIS)
installer=$(find "$build" -maxdepth 1 -name 'Quillory-*-setup.exe' | head -n 1)
if $signing; then
    sign "$installer"
fi
ls -l "$build"/Quillory-*.zip "$installer"

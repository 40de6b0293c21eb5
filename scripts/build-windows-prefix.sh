#!/usr/bin/env bash
# Builds the Windows (MinGW-w64, x86_64) prefix that the Windows build of Quillory links against: Qt 6.4.2
# with only the modules and plug-ins the app uses, QCoro 0.8, a static simdjson and a static SQLite with FTS5. About two hours on two
# cores. Everything lives in a cache outside the work tree and the build resumes where it stopped: each
# module keeps its build folder there and gets a stamp file when it is installed.
#
#   QUILLORY_MINGW_CACHE   cache folder (default ~/.cache/quillory-mingw)
#   QUILLORY_MINGW_PREFIX  the prefix (default $QUILLORY_MINGW_CACHE/qt6.4.2-mingw-w64-x86_64)
#   QUILLORY_MINGW_JOBS    parallel compile jobs (default 2)
#   QUILLORY_MINGW_NO_PREFIX_BUILD  when set, only a tarball may give the prefix (CI)
#
# When ../shared/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz exists beside the repository (or the file that
# QUILLORY_MINGW_PREFIX_TARBALL names), it is unpacked instead of building.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# The shared folder sits beside the main checkout; a git worktree is one level deeper.
toolchains=${QUILLORY_TOOLCHAINS_DIR:-$repo/../shared/toolchains}
if [ -z "${QUILLORY_TOOLCHAINS_DIR:-}" ] && [ ! -d "$toolchains" ] && [ -d "$repo/../../shared/toolchains" ]; then
    toolchains=$repo/../../shared/toolchains
fi
cache=${QUILLORY_MINGW_CACHE:-$HOME/.cache/quillory-mingw}
prefix=${QUILLORY_MINGW_PREFIX:-$cache/qt6.4.2-mingw-w64-x86_64}
tarball=${QUILLORY_MINGW_PREFIX_TARBALL:-$toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz}
jobs=${QUILLORY_MINGW_JOBS:-2}
complete_stamp=$prefix/.quillory-prefix-complete
stamps=$cache/stamps
sources=$cache/src
builds=$cache/build

log() { echo "[$(date +%H:%M:%S)] $*"; }

# --- sources ---------------------------------------------------------------------------------------------

# Debian's own source packages, through a sources list of our own that leaves the system's alone.
# fetch_debian_sources STAMP FOLDER PACKAGE...
fetch_debian_sources() {
    local stamp=$1 folder=$2
    shift 2
    [ -f "$stamps/$stamp" ] && return 0
    log "fetching $* with apt-get source"
    local apt_dir=$cache/apt
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/lists/partial"
    cat > "$apt_dir/sources.list" <<LIST
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
    local apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
                       -o Dir::State::Lists="$apt_dir/lists" -o Debug::NoLocking=1)
    apt-get "${apt_options[@]}" update -qq
    rm -rf "${sources:?}/$folder"
    mkdir -p "$sources/$folder"
    (cd "$sources/$folder" && apt-get "${apt_options[@]}" source -qq "$@")
    touch "$stamps/$stamp"
}

unpack_shared_sources() {
    [ -f "$stamps/shared-sources" ] && return 0
    log "checking and unpacking the sources from $toolchains"
    (cd "$toolchains" && sha256sum --check --quiet SHA256SUMS)
    local archive
    for archive in qtdeclarative-everywhere-src-6.4.2 qtsvg-everywhere-src-6.4.2 \
                   qthttpserver-everywhere-src-6.4.2 qcoro-0.8.0; do
        rm -rf "${sources:?}/$archive"
        tar -xJf "$toolchains/$archive.tar.xz" -C "$sources"
    done
    touch "$stamps/shared-sources"
}

# Debian's qtbase leaves out the Wintab headers that the windows platform plug-in includes; Wine's LGPL
# headers serve, given the three Wine macros they expect.
add_wintab_shim() {
    local wintab=$1/src/3rdparty/wintab
    [ -f "$wintab/wintab.h" ] && return 0
    log "adding the Wintab headers from Wine"
    mkdir -p "$wintab"
    cp /usr/include/wine/wine/windows/wintab.h "$wintab/wine_wintab.h"
    cp /usr/include/wine/wine/windows/pktdef.h "$wintab/wine_pktdef.h"
    cat > "$wintab/wintab.h" <<'SHIM'
/* Wine's wintab.h for a plain Win32 build: Wine's headers take these macros from its own winnt.h. */
#ifndef QUILLORY_WINTAB_SHIM_H
#define QUILLORY_WINTAB_SHIM_H
#include <windows.h>
#ifndef WINELIB_NAME_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(func) func##W
# else
#  define WINELIB_NAME_AW(func) func##A
# endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
# define API WINAPI
#endif
#include "wine_wintab.h"
#endif
SHIM
    # pktdef.h is meant to be included after PACKETDATA/PACKETMODE are defined, so no guard here.
    printf '#include "wine_pktdef.h"\n' > "$wintab/pktdef.h"
}

# SQLite for the chat library: the amalgamation is made with the host's tools (it needs tclsh), then compiled
# for Windows into a static library with FTS5, installed where CMake's FindSQLite3 looks.
build_sqlite() {
    [ -f "$stamps/sqlite.installed" ] && return 0
    fetch_debian_sources sqlite-sources debian-sqlite sqlite3
    local source
    source=$(find "$sources/debian-sqlite" -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
    [ -n "$source" ] || { echo "apt-get source gave no sqlite3" >&2; exit 1; }
    local build=$builds/sqlite
    log "sqlite: making the amalgamation"
    rm -rf "$build"
    mkdir -p "$build"
    (cd "$build" && "$source/configure" --quiet > /dev/null && make -s sqlite3.c sqlite3.h)
    log "sqlite: building"
    x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_ENABLE_FTS5 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
        -c "$build/sqlite3.c" -o "$build/sqlite3.o"
    x86_64-w64-mingw32-ar rcs "$build/libsqlite3.a" "$build/sqlite3.o"
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$build/sqlite3.h" "$source/src/sqlite3ext.h" "$prefix/include/" 2> /dev/null \
        || cp "$build/sqlite3.h" "$prefix/include/"
    cp "$build/libsqlite3.a" "$prefix/lib/"
    touch "$stamps/sqlite.installed"
    log "sqlite: done"
}

# --- modules ---------------------------------------------------------------------------------------------

# build_module NAME SOURCE_DIR [CMAKE ARGS...]: configures (once), builds and installs one module.
build_module() {
    local name=$1 source=$2
    shift 2
    if [ -f "$stamps/$name.installed" ]; then
        log "$name: already installed"
        return 0
    fi
    local build=$builds/$name
    if [ ! -f "$stamps/$name.configured" ]; then
        log "$name: configuring"
        cmake -S "$source" -B "$build" "${common_args[@]}" "$@"
        touch "$stamps/$name.configured"
    fi
    log "$name: building"
    cmake --build "$build" --parallel "$jobs"
    log "$name: installing"
    cmake --install "$build"
    touch "$stamps/$name.installed"
    log "$name: done"
}

# Everything runs from one function, read whole before it starts: editing this file while a build runs
# cannot derail the build.
main() {

if [ -f "$complete_stamp" ] && [ -f "$prefix/lib/libsqlite3.a" ]; then
    log "prefix already complete: $prefix"
    exit 0
fi

mkdir -p "$cache" "$stamps" "$sources" "$builds"
# One build at a time in a cache: two would write the same folders.
exec 9> "$cache/.prefix-build.lock"
if ! flock -n 9; then
    echo "another build of the prefix is running in $cache" >&2
    exit 1
fi

if [ -f "$tarball" ]; then
    log "unpacking $tarball into $prefix"
    unpack=$(mktemp -d "$cache/unpack.XXXXXX")
    tar -xJf "$tarball" -C "$unpack"
    # The archive holds either the prefix's contents or one folder with them.
    entries=("$unpack"/*)
    root=$unpack
    if [ ${#entries[@]} -eq 1 ] && [ -d "${entries[0]}" ] && [ ! -d "$unpack/bin" ]; then
        root=${entries[0]}
    fi
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    mv "$root" "$prefix"
    rm -rf "$unpack"
    build_sqlite
    touch "$complete_stamp"
    log "prefix ready: $prefix"
    exit 0
fi

if [ -n "${QUILLORY_MINGW_NO_PREFIX_BUILD:-}" ]; then
    echo "no MinGW Qt prefix in $prefix and no $tarball; building one is not allowed here" >&2
    exit 1
fi

toolchain=$repo/cmake/toolchains/mingw-w64-x86_64.cmake
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
common_args=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_PREFIX_PATH="$prefix"
    -DCMAKE_FIND_ROOT_PATH="$prefix"
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
)

started=$(date +%s)
log "cache $cache, prefix $prefix, $jobs jobs"
fetch_debian_sources debian-sources debian qt6-base simdjson
unpack_shared_sources

qtbase_source=$(find "$sources/debian" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
simdjson_source=$(find "$sources/debian" -maxdepth 1 -type d -name 'simdjson-*' | head -n 1)
[ -n "$qtbase_source" ] && [ -n "$simdjson_source" ] || { echo "apt-get source gave no qtbase or simdjson" >&2; exit 1; }
add_wintab_shim "$qtbase_source"

build_module qtbase "$qtbase_source" \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_widgets=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
    -DFEATURE_schannel=ON -DFEATURE_openssl=OFF -DINPUT_opengl=desktop

build_module simdjson "$simdjson_source" \
    -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_BUILD_STATIC=ON \
    -DSIMDJSON_JUST_LIBRARY=ON -DSIMDJSON_ENABLE_THREADS=ON

build_module qthttpserver "$sources/qthttpserver-everywhere-src-6.4.2" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF

build_module qtsvg "$sources/qtsvg-everywhere-src-6.4.2" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF

build_module qtdeclarative "$sources/qtdeclarative-everywhere-src-6.4.2" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_qml_debug=OFF -DFEATURE_qml_profiler=OFF -DFEATURE_qml_preview=OFF \
    -DFEATURE_quick_particles=OFF -DFEATURE_qml_network=ON \
    -DFEATURE_quickcontrols2_fusion=OFF -DFEATURE_quickcontrols2_imagine=OFF \
    -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_quickcontrols2_windows=OFF \
    -DFEATURE_quickcontrols2_macos=OFF -DFEATURE_quickcontrols2_ios=OFF

# QCoro's awaiters are nested classes that its export macro leaves out of the DLL, so the app could not link
# against them: everything is exported instead.
build_module qcoro "$sources/qcoro-0.8.0" \
    -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF \
    -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF \
    -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols

build_sqlite

touch "$complete_stamp"
log "prefix complete in $(( ($(date +%s) - started) / 60 )) minutes: $prefix"
}

main "$@"

#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks what it installs: the validators of the
# desktop entry and the metainfo, lintian (no errors), the version everywhere, and that every QML module
# the sources import, as far as qmlimportscanner resolves them here, is a Depends of the package.
# Whether the package really starts on a clean system is tools/check-package.sh's job.
#
#   package_test.sh BUILD_DIR SOURCE_DIR PRODUCT_VERSION QMLIMPORTSCANNER QML_DIR
set -u
build="$1" source="$2" product_version="$3" scanner="$4" qml_dir="$5"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing; scripts/install-deps.sh installs it"; exit 1; }
done

work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
deb="$(find "$work/out" -maxdepth 1 -name '*.deb')"
echo "built $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
root="$work/root"
id=com.pelmar.Quillory

# The version: one value from CMake, in the file name, the control file and quillory-convert.
version="$(dpkg-deb -f "$deb" Version)"
[ "$version" = "$product_version" ] || fail "the package version is $version, not $product_version"
[ "$(basename "$deb")" = "quillory_${product_version}_amd64.deb" ] || fail "unexpected file name $(basename "$deb")"
convert_version="$("$root/usr/bin/quillory-convert" --version)"
[ "$convert_version" = "quillory-convert $product_version" ] || fail "quillory-convert --version says: $convert_version"

library_version="$("$root/usr/bin/quillory-library" --version)"
[ "$library_version" = "quillory-library $product_version" ] || fail "quillory-library --version says: $library_version"

for file in usr/bin/quillory usr/bin/quillory-convert usr/bin/quillory-library usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/man/man1/quillory-convert.1.gz usr/share/man/man1/quillory-library.1.gz \
    usr/share/doc/quillory/copyright; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done

# The chat library's SQLite is a shared library: dpkg-shlibdeps must have named it.
dpkg-deb -f "$deb" Depends | grep -q "libsqlite3-0" || fail "the package does not depend on libsqlite3-0"

echo "--- desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Exec=quillory" "$root/usr/share/applications/$id.desktop" || fail "the menu entry does not start quillory"
echo "--- appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$product_version\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the metainfo does not name release $product_version"
echo "--- lintian"
lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1
lintian_status=$?
# lintian warns when run as root; that line is not about the package.
grep -v '^running with root privileges' "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "--- QML modules"
depends="$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')"
modules="$("$scanner" -rootPath "$source/src" -importPath "$qml_dir" | python3 -c '
import json, sys
for entry in json.load(sys.stdin):
    if entry.get("type") == "module" and entry.get("path"):
        print(entry["name"], entry["path"] + "/qmldir")
')"
[ -n "$modules" ] || fail "qmlimportscanner found no QML module"
before=$failures
while read -r module qmldir; do
    owner="$(dpkg -S "$qmldir" 2> /dev/null | cut -d: -f1)"
    if [ -z "$owner" ]; then
        fail "$module ($qmldir) belongs to no Debian package"
    elif ! grep -qx "$owner" <<< "$depends"; then
        fail "$module is imported but its package $owner is not in Depends"
    fi
done <<< "$modules"
[ "$failures" -ne "$before" ] || echo "$(wc -l <<< "$modules") imported modules, all from packages in Depends"

if [ "$failures" -eq 0 ]; then
    echo "package: all checks passed"
fi
exit "$failures"

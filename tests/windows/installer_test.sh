#!/usr/bin/env bash
# Makes the NSIS installer from a finished Windows build, installs it silently under Wine and checks the
# per-user install: the files under %LOCALAPPDATA%\Programs\Quillory, the Start-menu entry, the uninstall
# entry of the current user with the product version, and that the uninstaller takes all of it away.
#
#   installer_test.sh BUILD_DIR PRODUCT_VERSION
set -u
build=$1 product_version=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the installer"
    exit 1
fi
installer=$work/out/Quillory-$product_version-setup.exe
[ -f "$installer" ] || { ls "$work/out"; echo "FAIL: no $(basename "$installer")"; exit 1; }
echo "built $(basename "$installer"), $(stat -c %s "$installer") bytes"

# A Wine prefix of its own, so nothing of an earlier install or of the user's is seen.
export WINEPREFIX=$work/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init > /dev/null 2>&1
wine "$installer" /S || fail "the installer ended with $?"
wineserver --wait
user=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
target=$user/AppData/Local/Programs/Quillory
for file in quillory.exe quillory-convert.exe qt.conf Uninstall.exe; do
    [ -f "$target/$file" ] || fail "the install lacks $file"
done
[ -f "$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quillory/Quillory.lnk" ] \
    || fail "no Start-menu entry for the current user"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
entry=$(wine reg query "$key" 2> /dev/null | tr -d '\r')
grep -q "DisplayVersion *REG_SZ *$product_version\$" <<< "$entry" || fail "the uninstall entry says: $entry"

wine "$target/Uninstall.exe" /S || fail "the uninstaller ended with $?"
wineserver --wait
sleep 2 # the uninstaller finishes from a copy of itself
[ ! -e "$target" ] || fail "the uninstaller left $(ls "$target")"
wine reg query "$key" > /dev/null 2>&1 && fail "the uninstaller left the uninstall entry"
wineserver --kill 2> /dev/null
[ "$failures" -eq 0 ] && echo "the installer installs for the current user and uninstalls cleanly"
exit $((failures > 0))

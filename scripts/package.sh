#!/usr/bin/env bash
# Installs what is missing, builds Quillory (Release) and makes the Debian package
# quillory_<version>_amd64.deb in the top folder of the repository, in place of any earlier one there.
# Install it with
#   sudo apt install ./quillory_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
rm -rf build/package
cpack --config build/CPackConfig.cmake -B build/package
rm -f quillory_*_amd64.deb
cp build/package/quillory_*_amd64.deb .
echo "$PWD/$(basename build/package/quillory_*_amd64.deb)"

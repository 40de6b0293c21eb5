#!/usr/bin/env bash
# Regenerates tests/fixtures/material_color_vectors.json. The reference package is installed in a
# temporary folder outside the repository and removed afterwards; it is never part of the product.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
fixture="$here/../../tests/fixtures/material_color_vectors.json"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$here/gen.mjs" "$work/"
cd "$work"
npm init -y >/dev/null
npm install --silent --no-audit --no-fund @material/material-color-utilities@0.4.0 esbuild@0.28.2
# The package's ES modules import each other without file extensions, which Node refuses; a bundle runs.
npx esbuild gen.mjs --bundle --platform=node --format=esm --outfile=gen.bundle.mjs --log-level=warning
node gen.bundle.mjs 16 >"$fixture"
echo "wrote $fixture"

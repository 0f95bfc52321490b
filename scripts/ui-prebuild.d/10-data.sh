#!/usr/bin/env bash
# Hymn catalogue (checked against every rule) and share images, before the static build.
set -euo pipefail
cd "$(dirname "$0")/../.."
node scripts/data/build-catalogue.mjs
font_src=node_modules/@fontsource-variable/outfit/files/outfit-latin-wght-normal.woff2
if [ ! -f build/fonts/outfit-700.ttf ] || [ "$font_src" -nt build/fonts/outfit-700.ttf ]; then
  # Debian's python3 carries python3-fonttools (a user-level python may not).
  /usr/bin/python3 scripts/data/make-fonts.py "$font_src" build/fonts
fi
node scripts/data/render-images.mjs

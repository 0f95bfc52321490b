#!/usr/bin/env bash
# The Reina-Valera 1909 for the web build, which has no SWORD: exported from Debian's module
# (sword-text-sparv) by the desktop's own reader, so both builds show the same plain text.
set -euo pipefail
cd "$(dirname "$0")/../.."
MODULES=/usr/share/sword
[ -f "$MODULES/mods.d/spaRV1909eb.conf" ] || { echo "no RV1909 in $MODULES: install sword-text-sparv" >&2; exit 1; }
tool=build/tools/export_bible
sources=(host/tools/export_bible.cpp host/src/base/text.cpp)
for f in host/src/bible/*.cpp; do [ "$f" = host/src/bible/commands.cpp ] || sources+=("$f"); done
stale() {  # true when $1 is missing or older than any of the rest
  local out=$1; shift
  [ -e "$out" ] || return 0
  [ -n "$(find "$@" -newer "$out" -print -quit)" ]
}
if stale "$tool" "${sources[@]}" host/src/bible host/src/base/text.hpp; then
  mkdir -p build/tools
  # shellcheck disable=SC2046
  g++ -std=c++23 -O2 -Ihost/src "${sources[@]}" $(pkg-config --cflags --libs sword) -o "$tool"
fi
exported=build/bible/RV1909.json
if stale "$exported" "$tool" "$MODULES/mods.d/spaRV1909eb.conf" "$MODULES/modules/texts/ztext/spaRV1909eb"; then
  mkdir -p build/bible
  "$tool" "$MODULES" spaRV1909eb "$exported.part"
  mv "$exported.part" "$exported"
fi
node scripts/data/build-bible.mjs "$exported" public/biblia/RV1909.json.gz

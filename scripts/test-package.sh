#!/usr/bin/env bash
# Builds orvela.deb from the tree's release program and checks it: lintian, hardening, icons, the
# libraries it links against the releases it is made for (test/package/check_libraries.py), then
# installs it into a fresh minimal Debian 12, plays a hymn there and removes it
# (test/package/fresh-debian.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ -n "$SUDO" ] && ! sudo -n true 2>/dev/null; then
  echo "package test skipped: needs root or passwordless sudo"; exit 0
fi

build="${ORVELA_HOST_BUILD:-host/build}"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(cd "$build" && pwd)/orvela.deb"
echo "package: $(du -h "$deb" | cut -f1)"

# Every lintian tag counts, pedantic ones too, except the one every first upload carries.
lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' | tee /tmp/orvela-lintian.txt || true
if grep -E '^[EWIPX]:' /tmp/orvela-lintian.txt | grep -vq ' initial-upload-closes-no-bugs '; then
  echo "lintian reported tags"; exit 1
fi

# The shipped program is hardened as Debian builds programs: full RELRO, PIE, fortified calls.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
program="$unpacked/usr/bin/landing_orvela"
hardening=()
# Read once into variables: grep -q closing a pipe early would fail the pipeline under pipefail.
dynamic=$(readelf -d "$program"); segments=$(readelf -lW "$program"); header=$(readelf -h "$program")
symbols=$(readelf --dyn-syms -W "$program"); sections=$(readelf -SW "$program")
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || hardening+=("no BIND_NOW")
grep -q 'GNU_RELRO' <<<"$segments" || hardening+=("no RELRO segment")
grep -q 'Position-Independent Executable' <<<"$header" || hardening+=("not PIE")
grep -q '__[a-z_]*_chk@' <<<"$symbols" || hardening+=("no fortified libc calls")
grep -q ' \.comment ' <<<"$sections" && hardening+=("a .comment section")
for size in 16 22 24 32 48 64 128 256 512; do
  [ -f "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/org.orvela.Zorvana.png" ] || hardening+=("no ${size} px icon")
done
python3 test/package/check_libraries.py "$program" "$deb"
rm -rf "$unpacked"
if [ ${#hardening[@]} -gt 0 ]; then printf 'package: %s\n' "${hardening[@]}"; exit 1; fi
# Other formats than MP3 are a suggestion only.
[ "$(dpkg-deb -f "$deb" Suggests)" = "gstreamer1.0-libav" ] || { echo "package: gstreamer1.0-libav is not the Suggests"; exit 1; }
desktop-file-validate host/packaging/org.orvela.Zorvana.desktop
appstreamcli validate --no-net "$build/generated/org.orvela.Zorvana.metainfo.xml" >/dev/null

$SUDO bash test/package/fresh-debian.sh "$deb" .

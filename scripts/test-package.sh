#!/usr/bin/env bash
# Builds orvela.deb from the tree's release program, checks it (lintian, hardening, icons), installs
# it, starts the installed program under Xvfb, then removes it and checks that nothing of it is left.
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
rm -rf "$unpacked"
if [ ${#hardening[@]} -gt 0 ]; then printf 'package: %s\n' "${hardening[@]}"; exit 1; fi
desktop-file-validate host/packaging/org.orvela.Zorvana.desktop
appstreamcli validate --no-net "$build/generated/org.orvela.Zorvana.metainfo.xml" >/dev/null

if dpkg-query -W landing-orvela >/dev/null 2>&1; then $SUDO apt-get remove --purge -y -qq landing-orvela >/dev/null; fi
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L landing-orvela | while read -r f; do [ -f "$f" ] && echo "$f"; done)
test -x /usr/bin/landing_orvela

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  fusermount -u "$work/cache/doc" 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
display=:$((200 + RANDOM % 200))
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
mkdir -p "$work"/{data,config,cache,home}
env DISPLAY="$display" HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" GSETTINGS_BACKEND=memory WEBKIT_DISABLE_DMABUF_RENDERER=1 \
  dbus-run-session -- /usr/bin/landing_orvela >"$work/app.log" 2>&1 & app=$!
shown=""
for _ in $(seq 1 100); do
  if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"Orvela Zorvana"'; then shown=1; break; fi
  sleep 0.2
done
[ -n "$shown" ] || { echo "the installed program opened no window"; cat "$work/app.log"; exit 1; }
sleep 6   # let the hymn list render
import -display "$display" -window root "$work/installed.png"
colors=$(convert "$work/installed.png" -format '%k' info:)
cp "$work/installed.png" /tmp/orvela-installed.png
echo "installed program's window shows $colors colours (screenshot /tmp/orvela-installed.png)"
[ "$colors" -gt 50 ] || { echo "the window stayed blank"; exit 1; }
kill "$app"; app=""

$SUDO apt-get remove --purge -y -qq landing-orvela >/dev/null
left=$(for f in $files; do [ -e "$f" ] && echo "$f"; done || true)
if [ -n "$left" ]; then echo "left behind after removal:"; echo "$left"; exit 1; fi
echo "package installs, starts and removes cleanly"

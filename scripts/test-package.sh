#!/usr/bin/env bash
# Builds orvela.deb from the tree's release program, checks it, installs it, starts the installed
# program under Xvfb, then removes it and checks that nothing of it is left.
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

lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' | tee /tmp/orvela-lintian.txt || true
if grep -q '^E:' /tmp/orvela-lintian.txt; then echo "lintian reported errors"; exit 1; fi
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

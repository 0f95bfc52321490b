#!/usr/bin/env bash
# The built package on a fresh minimal Debian 12, as a new user would meet it: debootstrap's
# minbase system, `apt-get install ./orvela.deb` without Recommends (the Depends alone must
# carry the window and the sound), a new user, the window under Xvfb, a hymn opened with real
# key presses (xdotool), and its track heard on a private PulseAudio null sink inside that
# system; then the package removed, leaving none of its files. Needs root.
#   fresh-debian.sh DEB [REPO]
# The minbase system and the downloaded packages are kept in ORVELA_PACKAGE_CACHE
# (/var/cache/orvela-package-test), outside any clone, and reused; each run works on an overlay
# of them that goes with the run. A cache older than 30 days is built again.
set -euo pipefail

deb=$(realpath "$1")
repo=$(realpath "${2:-$(dirname "$0")/../..}")
cache=${ORVELA_PACKAGE_CACHE:-/var/cache/orvela-package-test}
base=$cache/bookworm-minbase
hymn=219  # its track is put in the new user's library under the catalogue's file name

phase_start=$EPOCHREALTIME
phase() {  # prints how long the phase that ends now took
  local now=$EPOCHREALTIME
  awk -v what="$1" -v s="$(( ${now/./} - ${phase_start/./} ))" 'BEGIN {printf "fresh Debian 12: %-54s %6.1f s\n", what, s / 1e6}'
  phase_start=$now
}

# The mirror this machine installs from (deb822 or one-line sources), else Debian's own.
mirror_of() {
  local uri
  uri=$(awk -v s="$1" '
    /^URIs:/ {u = $2}
    /^Suites:/ {for (i = 2; i <= NF; i++) if ($i == s) print u}
    /^deb / {gsub(/\[[^]]*\]/, ""); for (i = 3; i <= NF; i++) if ($i == s) print $2}' \
    $(ls /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null) /dev/null |
    head -n1)
  echo "${uri:-$2}"
}

build_base() {
  local main security tmp=$base.new
  main=$(mirror_of bookworm http://deb.debian.org/debian)
  security=$(mirror_of bookworm-security http://deb.debian.org/debian-security)
  rm -rf "$tmp"
  mkdir -p "$cache/debootstrap"
  debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$tmp" "$main" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log"; return 1; }
  cat >"$tmp/etc/apt/sources.list" <<EOF
deb $main bookworm main
deb $main bookworm-updates main
deb $security bookworm-security main
EOF
  # The downloaded packages live in the cache; the overlay's apt writes them there as root.
  printf 'APT::Sandbox::User "root";\nBinary::apt::APT::Keep-Downloaded-Packages "true";\n' \
    >"$tmp/etc/apt/apt.conf.d/90orvela-test"
  rm -rf "$base"
  mv "$tmp" "$base"
  date +%s >"$cache/base.stamp"
}

if [ "${FRESH_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh needs root"; exit 1; }
  mkdir -p "$cache/archives/partial"
  # One run at a time on a machine: the cache and the archive folder are shared.
  exec 9>"$cache/lock"
  flock 9
  stamp=$(cat "$cache/base.stamp" 2>/dev/null || echo 0)
  if [ ! -x "$base/usr/bin/apt-get" ] || [ $(($(date +%s) - stamp)) -gt $((30 * 86400)) ]; then
    build_base
    phase "minbase system built (debootstrap)"
  else
    phase "minbase system from the cache"
  fi
  # A mount and PID namespace of the run's own: its mounts and every process started in it
  # (Xvfb, the sound server, the program) end with it. Its files go once it has ended, never
  # crossing into another file system.
  work=$(mktemp -d /var/tmp/orvela-fresh.XXXXXX)
  status=0
  FRESH_INSIDE=1 FRESH_WORK=$work unshare --mount --pid --fork --kill-child --propagation private \
    bash "$0" "$deb" "$repo" || status=$?
  rm -rf --one-file-system "$work"
  exit "$status"
fi

# ---- inside the run's namespace ----
work=$FRESH_WORK
root=$work/root
mkdir -p "$work/upper" "$work/ovl" "$root"
mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/ovl" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
mount -t sysfs sys "$root/sys"
mkdir -p "$root/var/cache/apt/archives" "$root/tmp/.X11-unix"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
apt_in_root() {
  in_root apt-get -qq -o Dpkg::Use-Pty=0 -o Dpkg::Options::=--force-unsafe-io "$@" >>"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log"; exit 1; }
}
packages_in_root() { in_root dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }

before=$(packages_in_root)
apt_in_root update
cp "$deb" "$root/tmp/orvela.deb"
apt_in_root install -y --no-install-recommends /tmp/orvela.deb
after=$(packages_in_root)
phase "package installed ($((after - before)) packages pulled)"

# What the Depends promise, on a system that had none of it.
missing=$(in_root ldd /usr/bin/landing_orvela | grep 'not found' || true)
[ -z "$missing" ] || { echo "libraries missing on the fresh system:"; echo "$missing"; exit 1; }
for plugin in libgstmpg123.so libgstpulseaudio.so; do
  in_root test -f "/usr/lib/x86_64-linux-gnu/gstreamer-1.0/$plugin" ||
    { echo "the fresh system has no $plugin: the tracks could not play"; exit 1; }
done
for page in /usr/share/man/man1/landing_orvela.1.gz /usr/share/man/es/man1/landing_orvela.1.gz; do
  in_root test -f "$page" || { echo "no manual page $page"; exit 1; }
done
files=$(in_root dpkg -L landing-orvela | while read -r f; do in_root test -f "$f" && echo "$f"; done || true)

# The test's own tools, installed after the package so that they satisfy none of its needs.
apt_in_root install -y --no-install-recommends pulseaudio pulseaudio-utils dbus
in_root useradd --create-home --uid 1000 --shell /bin/bash fiel
phase "test tools installed, user created"

# The new user's library holds the hymn's track under the catalogue's name: a tone about as long
# as the hymn.
track=$(python3 -c 'import json, sys
hymns = json.load(open(sys.argv[1]))
hymns = hymns["hymns"] if isinstance(hymns, dict) else hymns
print(next(h["mp3Filename"] for h in hymns if h["id"] == int(sys.argv[2])))' "$repo/public/data/himnos.json" "$hymn")
sox -q -n -r 44100 -c 2 -C 128 "$work/tone.mp3" synth 60 sine 440 vol 0.5
home=$root/home/fiel
for rendition in cantado instrumental acapella; do
  mkdir -p "$home/.local/share/org.orvela.Zorvana/orvela/$rendition"
  cp "$work/tone.mp3" "$home/.local/share/org.orvela.Zorvana/orvela/$rendition/$track"
done
mkdir -p "$root/run/user/1000"
chmod 700 "$root/run/user/1000"
in_root chown -R fiel:fiel /home/fiel /run/user/1000

as_user() {
  chroot "$root" /usr/bin/setpriv --reuid=fiel --regid=fiel --init-groups /usr/bin/env -i \
    PATH=/usr/bin:/bin HOME=/home/fiel USER=fiel LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/1000 \
    PULSE_SERVER=unix:/run/user/1000/pulse.sock "$@"
}

# Xvfb picks a free display itself and tells its number once it listens.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
as_user pulseaudio -n --daemonize=no --exit-idle-time=-1 -L module-null-sink \
  -L 'module-native-protocol-unix socket=/run/user/1000/pulse.sock auth-anonymous=1' >"$work/pulse.log" 2>&1 &
for _ in $(seq 1 100); do
  [ -S "$root/run/user/1000/pulse.sock" ] && [ -s "$work/display" ] && break
  sleep 0.1
done
[ -S "$root/run/user/1000/pulse.sock" ] || { echo "the sound server did not start"; cat "$work/pulse.log"; exit 1; }
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=:$(head -n1 "$work/display")

as_user env DISPLAY="$display" WEBKIT_DISABLE_DMABUF_RENDERER=1 dbus-run-session -- landing_orvela \
  >"$work/app.log" 2>&1 &
app=$!
window=""
for _ in $(seq 1 300); do
  window=$(DISPLAY=$display xdotool search --name '^Orvela Zorvana$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the installed program opened no window"; cat "$work/app.log"; exit 1; }

shot() { import -display "$display" -window root "$1"; }
colours() { convert "$1" -format '%k' info:; }
# The hymn list is drawn once the window shows many colours and two screenshots agree.
settled=""
for i in $(seq 1 120); do
  shot "$work/list-$i.png"
  if [ "$(colours "$work/list-$i.png")" -gt 50 ] && [ "$i" -gt 1 ] &&
    cmp -s <(convert "$work/list-$i.png" rgb:-) <(convert "$work/list-$((i - 1)).png" rgb:-); then
    settled=$work/list-$i.png
    break
  fi
  sleep 0.5
done
[ -n "$settled" ] || { echo "the hymn list never settled"; cat "$work/app.log"; exit 1; }
cp "$settled" /tmp/orvela-fresh-list.png
phase "window shows the hymn list"

sink_inputs() { as_user timeout 5 pactl list sink-inputs 2>/dev/null | grep -c 'Corked: no' || true; }
# Digits typed anywhere on the list go to the search, Enter opens the hymn, which plays.
DISPLAY=$display timeout 5 xdotool windowfocus --sync "$window" || true
DISPLAY=$display xdotool type --delay 120 "$hymn"
DISPLAY=$display xdotool key Return
playing=""
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  [ "$(sink_inputs)" -gt 0 ] && { playing=1; break; }
  sleep 0.2
done
[ -n "$playing" ] || {
  echo "no sound stream on the fresh system's sink"
  shot /tmp/orvela-fresh-hymn.png
  tail -n 20 "$work/app.log"
  exit 1
}
# The sink's monitor must carry the tone, not silence.
peak=$({ as_user timeout 2 parec --device=null.monitor --raw --format=s16le --channels=1 --rate=8000 || true; } |
  python3 -c 'import sys, array
a = array.array("h"); a.frombytes(sys.stdin.buffer.read()[: 16000 // 2 * 2]); print(max(map(abs, a), default=0))')
[ "$peak" -gt 1000 ] || { echo "the stream on the sink is silent (peak $peak)"; exit 1; }
shot /tmp/orvela-fresh-hymn.png
phase "hymn $hymn opened by keys, its track heard (peak $peak)"

# WebKit's caches went to the desktop's cache folder, not beside the user's data.
in_root test -d /home/fiel/.cache/org.orvela.Zorvana/WebKitCache ||
  { echo "no WebKit cache under ~/.cache/org.orvela.Zorvana"; exit 1; }
if in_root test -e /home/fiel/.local/share/org.orvela.Zorvana/WebKitCache; then
  echo "WebKit's cache landed in ~/.local/share"; exit 1
fi

kill "$app"
apt_in_root remove --purge -y landing-orvela
left=$(for f in $files; do in_root test -e "$f" && echo "$f"; done || true)
[ -z "$left" ] || { echo "left behind after removal:"; echo "$left"; exit 1; }
phase "package removed, none of its files left"
echo "fresh Debian 12: installs ($((after - before)) packages without Recommends), opens, plays and removes cleanly"

#!/usr/bin/env bash
# An X server with two monitors side by side and a window manager, for the projection tests:
#   DUMMY0 1280x720 at +0+0, primary (the operator's laptop)
#   DUMMY1 1920x1080 at +1280+0 (the projector)
# Xorg's dummy driver gives real RandR outputs, so monitors can be switched off and on
# (xrandr --output DUMMY1 --off) as when a projector is unplugged.
#
#   scripts/e2e/two-screens.sh start DISPLAY_NUMBER [OPERATOR_MODE [PANEL]]
#                                                     prints "DISPLAY=:N PIDS=..." once the
#                                                     monitors are up and openbox runs; the
#                                                     operator's monitor may be 1366x768 or
#                                                     1920x1080 instead,
#                                                     and PANEL pixels at the top of each monitor
#                                                     kept from windows, as a desktop's panel is
#   scripts/e2e/two-screens.sh stop DIR PIDS...       stops those processes, removes DIR
# Xorg needs root. Packages: xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils openbox.
set -euo pipefail

if [ "${1:-}" = stop ]; then
  dir=$2
  shift 2
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  case "$dir" in */orvela-screens.*) rm -rf "$dir" ;; esac
  exit 0
fi
[ "${1:-}" = start ] && [ -n "${2:-}" ] || { echo "usage: $0 start DISPLAY_NUMBER | stop DIR PID..." >&2; exit 2; }
n=$2
operator_mode=${3:-1280x720}
panel=${4:-0}
case "$operator_mode" in
  1280x720) operator_width=1280 ;;
  1366x768) operator_width=1366 ;;
  1920x1080) operator_width=1920 ;;
  *) echo "unknown operator mode $operator_mode" >&2; exit 2 ;;
esac
dir=$(mktemp -d -t orvela-screens.XXXXXX)

# A frame buffer wide enough for both monitors; the modes are added through RandR below.
cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 262144
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
CONF

Xorg ":$n" -config "$dir/xorg.conf" -noreset -nolisten tcp -logfile "$dir/xorg.log" >/dev/null 2>&1 &
xorg=$!
export DISPLAY=":$n"
up=
for _ in $(seq 100); do
  if xrandr --query >/dev/null 2>&1; then up=1; break; fi
  kill -0 "$xorg" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$up" ]; then
  echo "Xorg did not start on :$n (log: $dir/xorg.log)" >&2
  kill "$xorg" 2>/dev/null || true
  exit 1
fi

# CVT timings at 60 Hz.
xrandr --newmode orvela-720p 74.50 1280 1344 1472 1664 720 723 728 748 -hsync +vsync
xrandr --newmode orvela-1080p 173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync
# The usual 1366x768 laptop panel timing.
xrandr --newmode orvela-768p 85.50 1366 1436 1579 1792 768 771 774 798 +hsync +vsync
xrandr --addmode DUMMY0 orvela-720p
xrandr --addmode DUMMY0 orvela-768p
xrandr --addmode DUMMY0 orvela-1080p
xrandr --addmode DUMMY1 orvela-1080p
operator=orvela-720p
[ "$operator_mode" = 1366x768 ] && operator=orvela-768p
[ "$operator_mode" = 1920x1080 ] && operator=orvela-1080p
xrandr --output DUMMY0 --mode "$operator" --pos 0x0 --primary \
       --output DUMMY1 --mode orvela-1080p --pos "${operator_width}x0"
for _ in $(seq 50); do
  [ "$(xrandr --listactivemonitors | head -n1)" = "Monitors: 2" ] && break
  sleep 0.1
done

# The panel is openbox's margin: it leaves the work area the way a desktop's top bar does.
cat >"$dir/openbox.xml" <<XML
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><margins><top>$panel</top><bottom>0</bottom><left>0</left><right>0</right></margins></openbox_config>
XML
openbox --config-file "$dir/openbox.xml" >/dev/null 2>&1 &
wm=$!
# The window manager owns the screen once it has set its supporting-window property.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
echo "DISPLAY=:$n DIR=$dir PIDS=$xorg $wm"

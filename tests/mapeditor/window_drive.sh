#!/bin/sh
# Inside the X server: open the window on DATA, then each step in turn (click X Y, drag X0 Y0 X1 Y1,
# type TEXT, key NAME..., move X Y, wheel up|down N at the pointer, signal NAME: send it, then the window
# must end by itself), then ask the window to quit; it writes its last frame to SHOT.
# Steps wait for frames, never for seconds: the window prints after each frame how many frames it has
# drawn and how many presses, releases, keys and wheel steps it has taken, and each step waits until its own input has
# been taken and two more frames are drawn. The deadline only guards against a hang.
bin="$1"; data="$2"; shot="$3"; shift 3
dir=$(dirname "$shot")
ctl="$dir/ctl.$$"; out="$dir/frames.$$"
mkfifo "$ctl" || exit 4
"$bin" --data "$data" --until-quit --screenshot "$shot" <"$ctl" >"$out" &
app=$!
exec 3>"$ctl"
rm -f "$ctl"
stuck() { echo "window_test: $* (last: $(tail -n 1 "$out"))" >&2; kill "$app" 2>/dev/null; exit 5; }
# Sets F P R K W from the window's newest complete line.
seen() {
  set -- $(tail -n 2 "$out" | grep -E '^frame [0-9]+ presses [0-9]+ releases [0-9]+ keys [0-9]+ wheels [0-9]+$' | tail -n 1)
  F=${2:-0}; P=${4:-0}; R=${6:-0}; K=${8:-0}; W=${10:-0}
}
# until WHAT: waits until the shell test WHAT holds on F P R K W.
until_seen() {
  n=0
  while seen; ! eval "$1"; do
    kill -0 "$app" 2>/dev/null || stuck "the window ended while waiting for $1"
    n=$((n + 1))
    [ $n -lt 2400 ] || stuck "no progress in 120 s waiting for $1"
    sleep 0.05
  done
}
frames() { seen; until_seen "[ \$F -ge $((F + $1)) ]"; }
press() { seen; want=$((P + 1)); xdotool mousedown 1; until_seen "[ \$P -ge $want ]"; frames 2; }
release() { seen; want=$((R + 1)); xdotool mouseup 1; until_seen "[ \$R -ge $want ]"; frames 2; }
keys() { seen; want=$((K + $1)); shift; xdotool "$@"; until_seen "[ \$K -ge $want ]"; frames 2; }
move() { xdotool mousemove --window "$wid" "$1" "$2"; frames 2; }
# A motion inside the window first, so SDL takes the pointer as its own.
at() { move $(($1 - 1)) $(($2 - 1)); move "$1" "$2"; }
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^zentho-mapeditor$' | head -n 1)
[ -n "$wid" ] || stuck "no window"
xdotool windowfocus --sync "$wid" 2>/dev/null
# The first frames build the font atlas and show the menu; a press before it is drawn is lost.
until_seen '[ $F -ge 5 ]'
for step in "$@"; do
  set -- $step
  case "$1" in
    click) at "$2" "$3"; press; release ;;
    drag) at "$2" "$3"; press
          i=1; while [ $i -le 10 ]; do
            move $(($2 + ($4 - $2) * i / 10)) $(($3 + ($5 - $3) * i / 10))
            i=$((i + 1))
          done
          release ;;
    type) keys $((2 * ${#2})) type --delay 20 "$2" ;;
    key) shift; for k in "$@"; do keys 1 keydown "$k"; keys 1 keyup "$k"; done ;;
    move) move "$2" "$3" ;;
    wheel) seen; want=$((W + $3)); b=4; [ "$2" = down ] && b=5
           xdotool click --repeat "$3" --delay 20 $b; until_seen "[ \$W -ge $want ]"; frames 2 ;;
    signal) kill -"$2" "$app"
            n=0
            while kill -0 "$app" 2>/dev/null; do
              n=$((n + 1))
              [ $n -lt 2400 ] || stuck "still running 120 s after SIG$2"
              sleep 0.05
            done
            wait "$app"; rc=$?
            echo "window_test: ended by SIG$2 with $rc" >&2
            exit "$rc" ;;
  esac
done
echo quit >&3
exec 3>&-
wait "$app"

#!/usr/bin/env bash
# Pictures of the herd window and of an animal's timeline, taken from a real
# X server (Xvfb with the openbox window manager), at 1366x768 and 1920x1080:
#   docs/screenshots/herd-window.png, herd-timeline.png (1366x768)
#   docs/screenshots/herd-window-1920.png, herd-timeline-1920.png
# The herd is harvane-herdsim's season (forty cows, three base-station
# visits, two collars moved), imported and named with harvane-cli as a user
# would. Needs xvfb-run, openbox, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
bin=build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root"
export HARVANE_STORE=
export TZ=Europe/Berlin

"$bin/harvane-herdsim" "$work/sim"
cli() { "$bin/harvane-cli" --data-dir "$root" "$@" >/dev/null; }
while IFS= read -r line; do
  case "$line" in
    import\ *) cli herd import "${line#import }" ;;
    name\ *)
      IFS='|' read -r auto name tag <<<"${line#name }"
      cli herd animal "$auto" --rename "$name"
      cli herd animal "$name" --ear-tag "$tag" ;;
    merge\ *)
      IFS='|' read -r from into <<<"${line#merge }"
      cli herd animal "$from" --merge-into "$into" ;;
  esac
done <"$work/sim/herd-setup.txt"

# One session: the program, the herd window filling the screen, a picture;
# then a click on a day of a cow with a fever and a picture of the explorer.
# $1 screen size, $2 suffix, $3 $4 the cell clicked (relative to the window).
shoot() {
  local size=$1 suffix=$2 cellx=$3 celly=$4
  local w=${size%x*} h=${size#*x}
  xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
    set -e
    openbox >/dev/null 2>&1 &
    sleep 1
    QT_QPA_PLATFORM=xcb '$bin/harvane' --data-dir '$root' >/dev/null 2>&1 &
    app=\$!
    for i in \$(seq 50); do xdotool search --name 'Harvane' >/dev/null 2>&1 && break; sleep 0.2; done
    # The splash screen goes first.
    sleep 5
    xdotool key alt+v
    sleep 0.5
    xdotool key h
    for i in \$(seq 50); do xdotool search --name 'Herd - Harvane' >/dev/null 2>&1 && break; sleep 0.2; done
    herd=\$(xdotool search --name 'Herd - Harvane' | head -1)
    xdotool windowmove \$herd 0 0 windowsize \$herd $w $((h - 30))
    sleep 2
    import -window root '$out/herd-window$suffix.png'
    xdotool mousemove --window \$herd $cellx $celly click 1
    for i in \$(seq 50); do xdotool search --name 'Data Explorer' >/dev/null 2>&1 && break; sleep 0.2; done
    explorer=\$(xdotool search --name 'Data Explorer' | tail -1)
    xdotool windowmove \$explorer 0 0 windowsize \$explorer $w $((h - 30))
    xdotool windowactivate \$explorer
    sleep 2
    import -window root '$out/herd-timeline$suffix.png'
    kill \$app
  "
}
shoot 1366x768 "" ${HERD_CELL_1366:-509 367}
shoot 1920x1080 -1920 ${HERD_CELL_1920:-696 477}

#!/usr/bin/env bash
# Screenshots of Mailvor's first start and main window under a virtual 1024x768 display, on a mail profile
# made for the purpose: two PNGs per language (English, German) in <build>/screenshots
# (build/ or $BUILD_DIR). Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
mailvor=$build/bin/mailvor
[ -x "$mailvor" ] || { echo "missing $mailvor: build the target mailvor first" >&2; exit 1; }
mkdir -p "$out"

# Inside the virtual display: starts Mailvor and takes a picture once its window is up.
if [ "${1:-}" = "--inside" ]; then
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    HOME=$2 LANGUAGE=$3 LC_ALL=$3.UTF-8 "$mailvor" "/lang:$3" &
    pid=$! wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --class mailvor 2>/dev/null | tail -1) && [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "Mailvor did not open" >&2; kill "$pid"; exit 1; }
    sleep 2
    # A first start asks for the backup folder over the window; it is answered.
    import -window root "$out/mailvor-$3-first-start.png"
    xdotool key --clearmodifiers ctrl+l
    xdotool type --clearmodifiers "$2/backup"
    xdotool key --clearmodifiers Return
    sleep 2
    import -window root "$out/mailvor-$3-main.png"
    kill "$pid"
    wait "$pid" || true
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile=$work/.thunderbird/x1y2z3.default-release
mkdir -p "$profile/Mail/Local Folders" "$work/backup"
printf 'user_pref("mail.server.server1.name", "Local Folders");\n' >"$profile/prefs.js"
head -c 200000 /dev/urandom | base64 >"$profile/Mail/Local Folders/Inbox"
cat >"$work/.thunderbird/profiles.ini" <<INI
[Profile0]
Name=default-release
IsRelative=1
Path=x1y2z3.default-release
Default=1

[General]
StartWithLastProfile=1
Version=2
INI

for lang in en de; do
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" --inside "$work" "$lang"
done
ls "$out"/mailvor-*.png

#!/usr/bin/env bash
# Screenshots of the suite's folder dialog (with its file list, and with a zip archive
# opened as a folder) and of Mailvor's main window with its log button, under a virtual
# 1024x768 display, in <build>/screenshots (build/ or $BUILD_DIR). Needs xvfb-run,
# xdotool, ImageMagick and zip; build the targets show_shelldirdlg, mailvor and tx_catalogs
# first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
show=$build/tests/show_shelldirdlg
mailvor=$build/bin/mailvor
for program in "$show" "$mailvor"; do
    [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
mkdir -p "$out"

# Starts a program, waits for its window and takes a picture of the screen.
snap() { # name class program arguments...
    local name=$1 class=$2 wid="" pid
    shift 2
    "$@" >/dev/null &
    pid=$!
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | tail -1) && [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "$class did not open" >&2; kill "$pid"; exit 1; }
    sleep 2
    import -window root "$out/$name.png"
    kill "$pid"
    wait "$pid" || true
    sleep 1 # Mailvor's next start must not find this one still answering
}

if [ "${1:-}" = "--inside" ]; then
    work=$2
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    export HOME=$work LANGUAGE=en LC_ALL=C.UTF-8
    snap folderdlg-files show_shelldirdlg "$show" "$work/Documents/Mail" files
    snap folderdlg-zip show_shelldirdlg "$show" "$work/Documents/Archive.zip/Mail/Local Folders" \
        zip-folders files
    snap folderdlg-de-files show_shelldirdlg "$show" "$work/Documents/Mail" files de
    for lang in en de; do
        LANGUAGE=$lang snap "mailvor-$lang-log-button" mailvor "$mailvor" "/lang:$lang"
    done
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile=$work/.thunderbird/x1y2z3.default-release
mkdir -p "$profile/Mail/Local Folders" "$work/Documents/Mail/Local Folders" "$work/Desktop" \
    "$work/backup" "$work/.config/Tresorix6"
printf 'user_pref("mail.server.server1.name", "Local Folders");\n' >"$profile/prefs.js"
for box in Inbox Sent Drafts Trash; do
    head -c $((RANDOM * 8)) /dev/urandom | base64 >"$profile/Mail/Local Folders/$box"
    cp "$profile/Mail/Local Folders/$box" "$work/Documents/Mail/Local Folders/$box"
done
printf 'notes\n' >"$work/Documents/Mail/readme.txt"
head -c 300000 /dev/urandom >"$work/Documents/Mail/attachments.bin"
(cd "$work/Documents" && zip -qr Archive.zip Mail </dev/null)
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
printf '[Config]\nBackupDirectory=%s\nMailProfile=default-release\n' "$work/backup" \
    >"$work/.config/Tresorix6/Mailvor.ini"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\n' \
    >"$work/.config/user-dirs.dirs"

xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" --inside "$work"
ls "$out"/folderdlg-*.png "$out"/mailvor-*-log-button.png

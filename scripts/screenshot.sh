#!/usr/bin/env bash
# Takes docs/screenshot.png: the real program on a virtual X server, with the sample table
# docs/sample-contacts.xml opened the way a user opens it, through the Open button and the
# file dialog. The optional argument is the build folder to use (default: build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
"$root/scripts/install-deps.sh" build screenshot
cmake -S "$root" -B "$build" -G Ninja -DCONTACTS_BUILD_TESTS=OFF -DCONTACTS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target contacts

# The program starts in a folder of its own, so the dialog lists the sample table there.
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cp "$root/docs/sample-contacts.xml" "$folder/contacts.xml"
cd "$folder"

export CONTACTS_PROGRAM="$build/app/contacts-table" SCREENSHOT="$root/docs/screenshot.png"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -euo pipefail -c '
    "$CONTACTS_PROGRAM" &
    program=$!
    window=$(xdotool search --sync --name "^Работа с файловыми базами данных$" | head -n 1)
    sleep 1
    xdotool mousemove --window "$window" 125 172 click 1  # the Open button, "Открыть"
    xdotool search --sync --name "^Open$" >/dev/null
    sleep 1
    xdotool type --delay 20 contacts.xml
    xdotool key Return
    sleep 1
    import -window "$window" -strip "$SCREENSHOT"
    kill "$program"
'
echo "Wrote $SCREENSHOT"

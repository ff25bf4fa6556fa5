#!/usr/bin/env bash
# Runs a window benchmark with an assistive tool listening: on a virtual X server under
# openbox (tests/ui/with_window_manager.sh), in a D-Bus session of its own with the
# accessibility bus, while screen_reader.py follows the grid's events as a screen reader
# does. Usage: with_screen_reader.sh WINDOW_BENCH [BENCHMARK ARGUMENT...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tests="$here/../tests/ui"
if [ "${1:-}" != "--inside" ]; then
    exec "$tests/with_window_manager.sh" 1280x800 dbus-run-session -- \
        "$tests/with_accessibility_bus.sh" "$0" --inside "$@"
fi
shift
listening="$(mktemp)"
/usr/bin/python3 "$here/screen_reader.py" >"$listening" &
reader=$!
trap 'kill "$reader" 2>/dev/null || true; rm -f "$listening"' EXIT
for _ in $(seq 100); do
    grep -q listening "$listening" && break
    sleep 0.1
done
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"

#!/usr/bin/env bash
# Runs a command on the current X server with a window manager (openbox) managing its
# windows, as on a desktop: windows get frames, focus and the window manager's placement.
# Usage: with_window_manager.sh COMMAND...
set -euo pipefail
openbox --sm-disable &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
"$@"

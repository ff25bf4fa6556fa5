#!/usr/bin/env bash
# Runs a command on the current X server under openbox, configured by openbox-rc.xml beside
# this script, once openbox manages the screen; ends openbox afterwards. Usage:
# with_window_manager.sh COMMAND...; exits with the command's status.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work"
openbox --config-file "$here/openbox-rc.xml" --sm-disable --startup "touch $work/managing" &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -e "$work/managing" ] && break
    kill -0 "$manager" 2>/dev/null || { echo "FAILED: openbox did not start" >&2; exit 1; }
    sleep 0.1
done
[ -e "$work/managing" ] || { echo "FAILED: openbox did not manage the screen in 10 s" >&2; exit 1; }
"$@"

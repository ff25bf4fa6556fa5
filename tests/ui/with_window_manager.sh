#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (Xvfb, WIDTHxHEIGHT pixels at 96 dots per
# inch) under openbox, configured by openbox-rc.xml beside this script, once openbox
# manages the screen; ends both afterwards. Xvfb picks a display number that is free, so
# runs side by side never share a server. Usage: with_window_manager.sh WIDTHxHEIGHT
# COMMAND...; exits with the command's status.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
size="$1"
shift
work="$(mktemp -d)"
server="" manager=""
stop() {
    for pid in $manager $server; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT

# Waits up to 10 s for `test -s FILE` or `test -e FILE`, as long as process PID lives.
await() {
    local test="$1" file="$2" pid="$3" what="$4"
    for _ in $(seq 100); do
        test "$test" "$file" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAILED: $what" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    exit 1
}

Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
server=$!
await -s "$work/display" "$server" "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

export XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work"
openbox --config-file "$here/openbox-rc.xml" --sm-disable --startup "touch $work/managing" \
    2>"$work/openbox.log" &
manager=$!
await -e "$work/managing" "$manager" "openbox did not manage the screen"
"$@"

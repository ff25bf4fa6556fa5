#!/usr/bin/env bash
# Runs a command with the desktop's accessibility bus started in the current D-Bus session,
# as a desktop with a screen reader has it. Usage: with_accessibility_bus.sh COMMAND...
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true' EXIT
"$@"

#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, when any is missing (with sudo
# when not run as root). Groups:
#   build       building and running the program (./scripts/start.sh)
#   test        the test suite, the benchmarks and the package checks (./scripts/test.sh)
#   fuzz        the fuzzing toolchain (./scripts/fuzz.sh)
#   screenshot  retaking the README's screenshot (./scripts/screenshot.sh)
# Without arguments, every group.
set -euo pipefail

group_build=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-translations-l10n
    libpugixml-dev libicu-dev
    fonts-dejavu-core fonts-liberation
)
group_test=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev libxtst-dev openbox x11-utils
    desktop-file-utils dpkg-dev file lintian libxml2-utils clang-format
    dbus-daemon at-spi2-core python3-pyatspi
)
group_fuzz=(clang libclang-rt-14-dev)
group_screenshot=(xvfb xauth x11-utils xdotool imagemagick)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build test fuzz screenshot)
packages=()
for group in "${groups[@]}"; do
    case "$group" in
        build) packages+=("${group_build[@]}") ;;
        test) packages+=("${group_test[@]}") ;;
        fuzz) packages+=("${group_fuzz[@]}") ;;
        screenshot) packages+=("${group_screenshot[@]}") ;;
        *) echo "install-deps.sh: no group \"$group\"" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"

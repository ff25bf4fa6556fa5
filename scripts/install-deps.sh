#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, when any is missing (with sudo
# when not run as root).
set -euo pipefail

usage() {
    cat <<'USAGE'
Usage: ./scripts/install-deps.sh [GROUP...]
Installs the Debian packages that each named group needs and the machine lacks (with sudo
when not run as root). Without a group, every group.
  build       building and running the program (./scripts/start.sh)
  package     making and checking the Debian package (./scripts/package.sh)
  test        the test suite, the benchmarks and the package and metadata checks
              (./scripts/test.sh)
  fuzz        the fuzzing toolchain (./scripts/fuzz.sh)
  screenshot  retaking the README's screenshot (./scripts/screenshot.sh)
USAGE
}

group_build=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libxcb1-dev qt6-translations-l10n
    libpugixml-dev libicu-dev
    fonts-dejavu-core fonts-liberation
)
group_package=(dpkg-dev file lintian)
group_test=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev libxtst-dev openbox
    desktop-file-utils appstream "${group_package[@]}" libxml2-utils clang-format
    dbus-daemon at-spi2-core python3-pyatspi
)
group_fuzz=(clang libclang-rt-14-dev)
group_screenshot=(xvfb xauth x11-utils xdotool imagemagick)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build package test fuzz screenshot)
packages=()
for group in "${groups[@]}"; do
    case "$group" in
        -h | --help) usage; exit 0 ;;
        build) packages+=("${group_build[@]}") ;;
        package) packages+=("${group_package[@]}") ;;
        test) packages+=("${group_test[@]}") ;;
        fuzz) packages+=("${group_fuzz[@]}") ;;
        screenshot) packages+=("${group_screenshot[@]}") ;;
        *)
            echo "install-deps.sh: no group \"$group\"; the groups are build, package, test, fuzz and screenshot (--help says what each is for)" >&2
            exit 2
            ;;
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

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; only what is missing.
# With --fuzz it also installs the compiler the fuzz targets need (CI and fuzzing only); with
# --package what checks the Debian package; with --windows what builds and tries the Windows
# programs.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-color-emoji fonts-dejavu-core fonts-jetbrains-mono qt6-translations-l10n
  xvfb xauth at-spi2-core dbus dbus-x11 python3-pyatspi
  libmosquitto-dev mosquitto mosquitto-clients openssl poppler-utils libtomlplusplus-dev
)
# libFuzzer comes with clang; Debian's default clang 14 cannot compile this code base.
fuzz_packages=(clang-19 libclang-rt-19-dev)
# What checks the Debian package (CI and packaging/check.sh).
package_packages=(lintian desktop-file-utils appstream shared-mime-info man-db)
# What builds the Windows programs and tries them under Wine (windows/).
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev nsis zip unzip python3
  googletest make perl wine wine64 xvfb poppler-utils libtomlplusplus-dev)

case "${1:-}" in
  "") ;;
  --fuzz) packages+=("${fuzz_packages[@]}") ;;
  --package) packages+=("${package_packages[@]}") ;;
  --windows) packages+=("${windows_packages[@]}") ;;
  *) echo "usage: $0 [--fuzz | --package | --windows]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

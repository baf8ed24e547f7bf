#!/usr/bin/env bash
# Cross-builds, once, what the Windows programs link: Qt (base, and charts where the archive
# serves its source) and the MQTT client library with its TLS library, all from Debian's own
# source packages of the versions the Linux build uses, with Debian's MinGW-w64 and Debian's Qt
# host tools. Qt's Russian texts are Debian's own compiled catalogues (qt6-translations-l10n, the
# same files on every system). The serial port is the program's own (src/platform), not Qt's.
#
# The result is a cache folder keyed by the Qt version and the configure options, reused by every
# later run and by windows/build.sh. An interrupted run resumes where it stopped: each part is
# finished once (a stamp file), and an unfinished part's Ninja tree resumes its build.
#
#   windows/build-qt.sh             build what is missing, then print the cache's folder
#   windows/build-qt.sh --status    say how far the cache got, build nothing
#   windows/build-qt.sh --prefix    print the cache's folder (for scripts), build nothing
#   windows/build-qt.sh --ready     succeed when the cache is whole, build nothing
#
# OVRIX_WINDOWS_CACHE overrides the cache's parent folder (default ~/.cache/ovrix-monitor).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

triple=x86_64-w64-mingw32
host_qt=/usr
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
jobs=$(nproc)

# What the programs need of Qt, and no more. SQL needs the bundled SQLite and tablet events need
# Wintab, both removed from Debian's source; D-Bus has no use on Windows. OpenGL stays on: the
# Windows platform plugin of Qt 6.4 does not compile without it.
qtbase_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DINPUT_opengl=desktop -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_openssl=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_accessibility=ON -DFEATURE_style_fusion=ON -DFEATURE_style_windows=ON
  -DFEATURE_style_windowsvista=ON
)
module_options=(-DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
# Only the libraries are built (make build_libs), linked statically into the MQTT client's DLL.
openssl_options=(mingw64 no-shared no-tests no-engine no-module no-legacy
  "--cross-compile-prefix=$triple-")
mosquitto_options=(-DCMAKE_BUILD_TYPE=Release -DWITH_TLS=ON -DWITH_TLS_PSK=OFF
  -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DWITH_CLIENTS=OFF -DWITH_LIB_CPP=OFF
  -DWITH_CJSON=OFF -DDOCUMENTATION=OFF -DWITH_STATIC_LIBRARIES=OFF -DWITH_SRV=OFF
  -DWITH_THREADING=OFF -DWITH_SOCKS=OFF -DWITH_WEBSOCKETS=OFF)

installed_version() { dpkg-query -W -f='${Version}' "$1"; }
qt_version=$(installed_version qt6-base-dev 2>/dev/null || true)
if [ -z "$qt_version" ]; then
  "$here/../deps.sh"
  qt_version=$(installed_version qt6-base-dev)
fi
upstream=${qt_version%%+*}
# The folder is Qt's: its version, its options and the toolchain. The libraries built beside it
# keep the hash of their own options in their stamp, and are built again when those change.
key=$(printf '%s\n' "$qt_version" "${qtbase_options[@]}" "${module_options[@]}" \
  "$(cat "$here/toolchain-mingw64.cmake")" | sha256sum | cut -c1-12)
options_hash() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }
openssl_key=$(options_hash "${openssl_options[@]}")
mosquitto_key=$(options_hash "${mosquitto_options[@]}" "$openssl_key" "with its import library")
cache=${OVRIX_WINDOWS_CACHE:-$HOME/.cache/ovrix-monitor}/qt-$upstream-mingw64-$key
prefix=$cache/prefix
sources=$cache/src
builds=$cache/build

parts=(qtbase qtcharts translations openssl mosquitto)

# A part is done when its stamp holds the hash of the options it was built with.
part_key() {
  case $1 in
    openssl) echo "$openssl_key" ;;
    mosquitto) echo "$mosquitto_key" ;;
    *) echo built ;;
  esac
}
is_done() { [ -f "$cache/$1.done" ] && [ "$(cat "$cache/$1.done")" = "$(part_key "$1")" ]; }
mark_done() { part_key "$1" >"$cache/$1.done"; }

# "done", or how many of a part's build steps are done when its Ninja tree exists.
part_state() {
  local part=$1
  if is_done "$part"; then echo "done"; return; fi
  if [ -f "$cache/$part.unavailable" ]; then cat "$cache/$part.unavailable"; return; fi
  if [ -f "$builds/$part/build.ninja" ]; then
    local total remaining
    total=$(ninja -C "$builds/$part" -t commands all 2>/dev/null | wc -l)
    remaining=$(ninja -C "$builds/$part" -n all 2>/dev/null | grep -c '^\[' || true)
    echo "$((total - remaining)) of $total steps built"
    return
  fi
  echo "not started"
}

status() {
  echo "Windows cache: $cache"
  for part in "${parts[@]}"; do printf '  %-13s %s\n' "$part" "$(part_state "$part")"; done
}

all_done=1
for part in "${parts[@]}"; do
  is_done "$part" || [ -f "$cache/$part.unavailable" ] || all_done=0
done

case "${1:-}" in
  --prefix) echo "$prefix"; exit 0 ;;
  --status) status; exit 0 ;;
  --ready) [ "$all_done" = 1 ]; exit ;;
  "") ;;
  *) echo "usage: $0 [--status | --prefix | --ready]" >&2; exit 2 ;;
esac
if [ "$all_done" = 1 ]; then echo "$prefix"; exit 0; fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
"$here/../deps.sh" --windows

# Debian's source packages, through a deb-src entry beside the machine's own binary entry.
fetch_sources() {
  local list=/etc/apt/sources.list.d/ovrix-monitor-sources.sources
  if [ ! -f "$list" ]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
      "Suites: bookworm bookworm-updates" "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $sudo tee "$list" >/dev/null
    $sudo apt-get update -qq
  fi
  mkdir -p "$sources"
  local wanted=(
    "qtbase qt6-base=$qt_version"
    "qtcharts qt6-charts=$(installed_version qt6-charts-dev)"
    "openssl openssl"
    "mosquitto mosquitto"
  )
  for entry in "${wanted[@]}"; do
    local part=${entry%% *} package=${entry#* }
    local name=${package%%=*}
    [ -f "$sources/$name.unpacked" ] || [ -f "$cache/$part.unavailable" ] && continue
    echo "== fetching the source of $package"
    if ! (cd "$sources" && apt-get source -qq "$package" >"$cache/$part.fetch.log" 2>&1); then
      # Only Qt Charts may be missing: the programs are then built without their charts.
      [ "$part" = qtcharts ] || { cat "$cache/$part.fetch.log"; exit 1; }
      echo "source of $package not served by the archive" >"$cache/$part.unavailable"
      echo "   $(cat "$cache/$part.unavailable"): the Windows build leaves the charts out"
      continue
    fi
    touch "$sources/$name.unpacked"
  done
}

source_dir() { find "$sources" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# A Qt module: configure once, build (Ninja resumes an interrupted build), install, stamp.
build_cmake_part() {
  local part=$1 src=$2
  shift 2
  is_done "$part" && return
  # A tree configured with other options is made afresh.
  [ "$(cat "$builds/$part.key" 2>/dev/null)" = "$(part_key "$part")" ] || rm -rf "$builds/$part"
  echo "== $part: $(part_state "$part")"
  if [ ! -f "$builds/$part/build.ninja" ]; then
    cmake -G Ninja -S "$src" -B "$builds/$part" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" \
      >"$cache/$part.configure.log" 2>&1 ||
      { tail -n 40 "$cache/$part.configure.log"; echo "$part: configure failed" >&2; exit 1; }
    part_key "$part" >"$builds/$part.key"
  fi
  cmake --build "$builds/$part" --parallel "$jobs"
  cmake --install "$builds/$part" >/dev/null
  mark_done "$part"
}

qt_module_options() {
  echo -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
  echo -DQT_HOST_PATH="$host_qt"
  echo -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
  echo -DCMAKE_PREFIX_PATH="$prefix"
}

build_translations() {
  is_done translations && return
  echo "== translations"
  mkdir -p "$prefix/translations"
  cp /usr/share/qt6/translations/qtbase_ru.qm "$prefix/translations/"
  mark_done translations
}

build_openssl() {
  is_done openssl && return
  echo "== openssl"
  local src
  src=$(source_dir openssl)
  [ "$(cat "$builds/openssl.key" 2>/dev/null)" = "$openssl_key" ] || rm -rf "$builds/openssl"
  mkdir -p "$builds/openssl"
  cd "$builds/openssl"
  if [ ! -f Makefile ]; then
    "$src/Configure" "${openssl_options[@]}" --prefix="$prefix" --libdir=lib \
      >"$cache/openssl.configure.log" 2>&1 ||
      { tail -n 20 "$cache/openssl.configure.log"; echo "openssl: configure failed" >&2; exit 1; }
    echo "$openssl_key" >"$builds/openssl.key"
  fi
  make -s -j "$jobs" build_libs >"$cache/openssl.build.log" 2>&1 ||
    { tail -n 40 "$cache/openssl.build.log"; exit 1; }
  make -s install_dev >>"$cache/openssl.build.log" 2>&1
  cd "$here"
  mark_done openssl
}

mkdir -p "$cache" "$builds" "$prefix/share/ovrix"
started=$(date +%s)
status
fetch_sources

# The toolchain file lives in the cache, so Qt's installed toolchain still finds it from any clone.
cp "$here/toolchain-mingw64.cmake" "$prefix/share/ovrix/toolchain-mingw64.cmake"

build_cmake_part qtbase "$(source_dir qt6-base)" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/share/ovrix/toolchain-mingw64.cmake" \
  -DQT_HOST_PATH="$host_qt" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" "${qtbase_options[@]}"
mapfile -t with_qt < <(qt_module_options)
[ -f "$cache/qtcharts.unavailable" ] ||
  build_cmake_part qtcharts "$(source_dir qt6-charts)" "${with_qt[@]}" "${module_options[@]}"
build_translations
build_openssl
build_cmake_part mosquitto "$(source_dir mosquitto)" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/share/ovrix/toolchain-mingw64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
  "${mosquitto_options[@]}"
# Its installation leaves out the import library the programs link with.
cp "$builds/mosquitto/lib/libmosquitto.dll.a" "$prefix/lib/"

echo "Windows cache built in $(( ($(date +%s) - started) / 60 )) min this run:" \
  "$(du -sh "$prefix" | cut -f1) installed, $(du -sh "$cache" | cut -f1) with sources and builds" >&2
echo "$prefix"

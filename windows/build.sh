#!/usr/bin/env bash
# Builds the Windows programs from this clone against the cross-built cache (windows/build-qt.sh),
# lays out what they load beside them, and makes the installer and the portable zip:
#
#   build-windows/ovrix-monitor-<version>-win64-setup.exe
#   build-windows/ovrix-monitor-<version>-win64.zip
#
# The test runners are built too; windows/check.sh runs them and the programs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
triple=x86_64-w64-mingw32

prefix=$(windows/build-qt.sh --prefix)
if ! windows/build-qt.sh --ready; then
  echo "The Windows cache is not built yet: windows/build-qt.sh (about an hour on 2 cores)" >&2
  exit 1
fi

"$root/deps.sh" --windows

toolchain=$root/windows/toolchain-mingw64.cmake
deps=$build/deps
# GoogleTest from Debian's own source of it.
if [ ! -f "$deps/lib/libgtest.a" ]; then
  cmake -G Ninja -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$build/googletest"
  cmake --install "$build/googletest" >/dev/null
fi

# The TOML reader the test plans are read with is headers only: Debian's, as they are.
mkdir -p "$deps/include"
rm -rf "$deps/include/toml++"
cp -r /usr/include/toml++ "$deps/include/"

cmake -G Ninja -S . -B "$build/tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$prefix;$deps" -DOVRIX_TOMLPP_DIR="$deps/include" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
  -DOVRIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/tree"

version=$(sed -n 's/^project(OvrixMonitor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$build/stage/ovrix-monitor-$version
rm -rf "$build/stage"
mkdir -p "$stage"
cp "$build/tree/src/app/ovrix-monitor.exe" "$build/tree/src/app/ovrix-record.exe" "$stage/"
mkdir -p "$stage/plans"
cp plans/*.toml "$stage/plans/"

# The plugins the window loads: the Windows platform, its native style, the printers.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)
[ -f "$prefix/plugins/printsupport/windowsprintersupport.dll" ] &&
  plugins+=(printsupport/windowsprintersupport.dll)
for plugin in "${plugins[@]}"; do
  mkdir -p "$stage/plugins/$(dirname "$plugin")"
  cp "$prefix/plugins/$plugin" "$stage/plugins/$plugin"
done
mkdir -p "$stage/translations"
cp "$prefix/translations/qtbase_ru.qm" "$stage/translations/"
printf '[Paths]\nPlugins = plugins\nTranslations = translations\n' >"$stage/qt.conf"

# Every DLL the programs and plugins load, followed through their imports: from the cross-built
# cache and the MinGW runtime; what Windows itself has is left to it.
search=("$prefix/bin" "$prefix/lib" /usr/lib/gcc/$triple/12-posix /usr/$triple/lib)
imports() { $triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
find_dll() {
  local name
  for folder in "${search[@]}"; do
    name=$(find "$folder" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)
    [ -n "$name" ] && { echo "$name"; return 0; }
  done
  return 0
}
queue=("$stage"/*.exe)
for plugin in "${plugins[@]}"; do queue+=("$stage/plugins/$plugin"); done
while [ ${#queue[@]} -gt 0 ]; do
  binary=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $(imports "$binary"); do
    [ -e "$stage/$dll" ] && continue
    found=$(find_dll "$dll")
    [ -n "$found" ] || continue
    cp "$found" "$stage/$dll"
    queue+=("$stage/$dll")
  done
done
$triple-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll
find "$stage/plugins" -name '*.dll' -exec $triple-strip --strip-unneeded {} +

cp packaging/copyright "$stage/copyright.txt"
zip_file=$build/ovrix-monitor-$version-win64.zip
rm -f "$zip_file"
(cd "$build/stage" && zip -qr9 "$zip_file" "ovrix-monitor-$version")

python3 windows/make-icon.py "$build/ovrix-monitor.ico" packaging/icons
setup=$build/ovrix-monitor-$version-win64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/ovrix-monitor.ico" \
  -DOUTFILE="$setup" windows/installer.nsi
echo "$setup"
echo "$zip_file"

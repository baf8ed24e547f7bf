#!/usr/bin/env bash
# Tries the Windows build under Wine, in a Wine prefix of its own made afresh:
#  1. every test runner of build-windows/tree;
#  2. the installer, silently: the installed programs tell their version and help, and write a
#     report of a saved log;
#  3. a real serial line: COM7 is the Linux virtual heater's pseudo-terminal; the window opens it
#     and shows the heater (a screenshot), and ovrix-record.exe records it for 30 seconds into a
#     log that the Linux reader reads;
#  4. the uninstaller takes away what the installer put there.
# Run after windows/build.sh; the Linux build (build/) provides the virtual heater and the reader.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
version=$(sed -n 's/^project(OvrixMonitor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$build/ovrix-monitor-$version-win64-setup.exe
prefix=$(windows/build-qt.sh --prefix)
triple=x86_64-w64-mingw32

"$root/deps.sh" --windows
wine=wine

work=$build/check
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No Mono and no Gecko: nothing of the programs needs them, and the prefix is made offline.
# No debugger either: a program that crashes ends, and the check says so.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
step() { printf '== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }
# A Windows path of a Unix one, through Wine's drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# One virtual display of 1280 x 720 for everything Wine starts: the prefix's desktop process is
# made with the first program and serves every later window.
display_number=$((100 + RANDOM % 800))
Xvfb ":$display_number" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"

step "a fresh Wine prefix"
"$wine" wineboot --init >/dev/null 2>&1
"$wine" reg add 'HKCU\Control Panel\International' /v LocaleName /d ru-RU /f >/dev/null 2>&1
# Wine's own stand-in for Tahoma (the journal's font, and Wine's dialog font) crashes the font
# engine of Qt 6.4 as it reads the font's character map; Windows' Tahoma does not. The prefix
# shows a Debian font in its place.
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d "DejaVu Sans" /f >/dev/null 2>&1

heater_pid=""
cleanup() {
  [ -n "$heater_pid" ] && kill "$heater_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# 1. The test runners, with the cross-built Qt and the MinGW runtime on the DLL path (the desktop
#    runner stands on the Windows platform plugin, in the display).
step "test runners"
export WINEPATH="$(winpath "$prefix/bin");$(winpath /usr/lib/gcc/$triple/12-posix);$(winpath /usr/$triple/lib)"
export QT_PLUGIN_PATH=$(winpath "$prefix/plugins")
export QT_QPA_PLATFORM=offscreen
failed=()
for runner in "$build"/tree/tests/test_*.exe; do
  name=$(basename "$runner" .exe)
  if "$wine" "$runner" --gtest_brief=1 >"$work/$name.log" 2>&1; then
    printf '  %-16s %s\n' "$name" "$(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/$name.log" | head -1)"
  else
    printf '  %-16s FAILED (%s)\n' "$name" "$work/$name.log"
    failed+=("$name")
  fi
done
unset WINEPATH QT_PLUGIN_PATH
# Now and then Qt 6.4's GDI font engine crashes under Wine as it reads a character map of a font
# Wine offers (its Tahoma first of all, see above); FreeType, built into the Windows Qt, does not.
export QT_QPA_PLATFORM="windows:fontengine=freetype"
[ ${#failed[@]} -eq 0 ] || fail "test runners: ${failed[*]}"

# 2. The installer, as an administrator runs it without questions.
step "installer"
"$wine" "$setup" /S
installed="C:\\Program Files\\Ovrix Monitor"
unix_installed=$WINEPREFIX/drive_c/Program\ Files/Ovrix\ Monitor
[ -f "$unix_installed/ovrix-monitor.exe" ] || fail "the installer put no ovrix-monitor.exe"
[ -f "$unix_installed/uninstall.exe" ] || fail "the installer put no uninstaller"
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ovrix Monitor.lnk" ] ||
  fail "no Start-menu entry"
"$wine" reg query 'HKLM\Software\Classes\.txt\OpenWithProgids' /v OvrixMonitor.Log >/dev/null 2>&1 ||
  fail "the log type is not offered for .txt files"
if "$wine" reg query 'HKLM\Software\Classes\.txt' /ve 2>/dev/null | grep -q OvrixMonitor; then
  fail "the installer took over every .txt file"
fi
"$wine" "$installed\\ovrix-monitor.exe" --version >"$work/version.txt" 2>&1
grep -q "^ovrix-monitor $version (Qt " "$work/version.txt" || fail "--version: $(cat "$work/version.txt")"
sed 's/^/  /' "$work/version.txt"
"$wine" "$installed\\ovrix-monitor.exe" --help >"$work/help.txt" 2>&1
grep -q "^Использование: ovrix-monitor" "$work/help.txt" || fail "--help: $(head -3 "$work/help.txt")"
"$wine" "$installed\\ovrix-record.exe" --version >"$work/record-version.txt" 2>&1
grep -q "^ovrix-record $version" "$work/record-version.txt" || fail "ovrix-record --version"
cp tests/logging/data/recorded-log.txt "$work/log.txt"
"$wine" "$installed\\ovrix-monitor.exe" --open-log "$(winpath "$work/log.txt")" \
  --report "$(winpath "$work/report.pdf")" >"$work/report.log" 2>&1 || true
[ -s "$work/report.pdf" ] || fail "no report: $(cat "$work/report.log")"
pdftotext "$work/report.pdf" - | grep -q "115.1234567" || fail "the report does not name the heater"
echo "  report: $(pdfinfo "$work/report.pdf" | sed -n 's/^Pages: *//p') pages"

# 3. COM7 is the virtual heater's pseudo-terminal, in Wine's port table and in the system's list.
step "COM7 on the virtual heater"
heater_link=$work/heater
"$root/build/src/app/heater-sim" --port "$heater_link" >"$work/heater.log" 2>&1 &
heater_pid=$!
for _ in $(seq 50); do [ -e "$heater_link" ] && break; sleep 0.1; done
[ -e "$heater_link" ] || fail "the virtual heater did not start"
wineserver -k 2>/dev/null || true
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$(readlink -f "$heater_link")" /f >/dev/null
"$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial7' /d COM7 /f >/dev/null
wineserver -k 2>/dev/null || true

portable=$work/portable
mkdir -p "$portable"
(cd "$portable" && unzip -q "$build/ovrix-monitor-$version-win64.zip")
program=$portable/ovrix-monitor-$version
printf '[Connection]\nCOMPort=COM7\nBaudRate=9600\n' >"$program/connection_settings.ini"
mkdir -p docs/windows
# Qt 6.4's font engine still crashes now and then under Wine as it starts (see above): the window
# gets five tries (three were not always enough), and the check says how many it needed.
for attempt in 1 2 3 4 5; do
  rm -f docs/windows/main-page.png
  (cd "$program" && timeout 120 "$wine" ovrix-monitor.exe --connect \
    --page main --screenshot "$(winpath "$root/docs/windows/main-page.png")" --after 10 \
    >"$work/window.log" 2>&1) && break
  echo "  the window ended at start ($(grep -o 'Unhandled page fault' "$work/window.log" || echo 'no fault said')), try $attempt"
done
[ -s docs/windows/main-page.png ] || fail "the window: $(tail -5 "$work/window.log")"
echo "  screenshot: docs/windows/main-page.png"

records=$work/records
mkdir -p "$records"
timeout 120 "$wine" "$program/ovrix-record.exe" --port COM7 --seconds 30 --out "$(winpath "$records")" \
  >"$work/record.log" 2>&1 || fail "ovrix-record.exe: $(cat "$work/record.log")"
sed 's/^/  /' "$work/record.log"
log=$(find "$records" -name '*.txt' | head -n 1)
[ -n "$log" ] || fail "ovrix-record.exe wrote no log"
"$root/build/src/app/ovrix-monitor" --open-log "$log" --report "$work/linux-report.pdf" \
  -platform offscreen >"$work/linux-read.log" 2>&1 || fail "Linux could not read it: $(cat "$work/linux-read.log")"
# The header and every row are the lines with fields.
rows=$(($(grep -c ';' "$log") - 1))
# The request cycle reads the version and the serial number first (some 8 seconds), then a row
# a second: the heater's working time goes up by one from row to row.
[ "$rows" -ge 15 ] || fail "only $rows rows in 30 seconds"
awk -F';' 'NR > 1 && $4 ~ /^[0-9]+$/ { if (seen && $4 != last + 1) bad = 1; last = $4; seen = 1 }
           END { exit bad }' "$log" || fail "the rows are not one a second apart: $log"
echo "  $log: $rows rows, read on Linux"

# 4. The uninstaller leaves nothing of the installation; the user's files stay.
step "uninstaller"
"$wine" "$installed\\uninstall.exe" /S
for _ in $(seq 50); do [ -e "$unix_installed" ] || break; sleep 0.2; done
[ ! -e "$unix_installed" ] || fail "left behind: $(ls "$unix_installed")"
if "$wine" reg query 'HKLM\Software\Classes\OvrixMonitor.Log' >/dev/null 2>&1; then
  fail "the log type stayed"
fi
echo "Windows check passed"

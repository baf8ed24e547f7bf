#!/usr/bin/env bash
# Checks the Debian package as a user's machine will meet it: lintian, the desktop file and the
# store metadata; then installs it, starts the installed window from "/" (nothing may be written
# into "/" or /usr, the settings go to the user's configuration folder), runs the recorder, and
# removes the package again, leaving the machine as it was.
#   packaging/check.sh build/ovrix-monitor_<version>_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
"$here/../deps.sh" --package

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"

echo "== desktop file and store metadata"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml
mkdir -p "$work/mime/packages"
cp "$work"/tree/usr/share/mime/packages/*.xml "$work/mime/packages/"
update-mime-database "$work/mime"

if dpkg-query -W -f='${Status}' ovrix-monitor 2>/dev/null | grep -q "install ok installed"; then
  echo "ovrix-monitor is installed already; not touching it" >&2
  exit 1
fi

echo "== install"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo dpkg --purge ovrix-monitor >/dev/null || true; rm -rf "$work"' EXIT

echo "== the installed window, started from /"
home="$work/home"
mkdir -p "$home"
touch "$work/stamp"
root_before=$(ls -A /)
(cd / && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/run" \
   xvfb-run -a -s "-screen 0 1280x720x24" /usr/bin/ovrix-monitor --page about \
   --screenshot "$work/about.png")
test -s "$work/about.png"
[ "$root_before" = "$(ls -A /)" ] || { echo "something was written into /" >&2; exit 1; }
written=$(find /usr -newer "$work/stamp" -not -type d 2>/dev/null | head -5)
[ -z "$written" ] || { echo "written under /usr: $written" >&2; exit 1; }
echo "settings folder: $(ls -A "$home/.config" 2>/dev/null | tr '\n' ' ')"

echo "== the installed recorder"
/usr/bin/ovrix-record --version
man -l /usr/share/man/man1/ovrix-record.1.gz >/dev/null

echo "== remove"
DEBIAN_FRONTEND=noninteractive $sudo dpkg --purge ovrix-monitor >/dev/null
trap 'rm -rf "$work"' EXIT
test ! -e /usr/bin/ovrix-monitor
test ! -e /usr/lib/udev/rules.d/70-ovrix-monitor-adapters.rules
echo "package checked: $deb"

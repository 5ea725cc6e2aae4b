#!/usr/bin/env bash
# Installs the built program into a temporary prefix whose data folder is the
# user's XDG data folder, then asks the desktop tools what a project file is
# and which program opens it.
#   desktop-registration-test.sh <build folder>
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Nothing of the machine's user may answer: a home and configuration of the
# test's own, the system's data folders only.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/prefix/share"
export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install"; }

entry="$XDG_DATA_HOME/applications/vardelos.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
[ -f "$XDG_DATA_HOME/mime/packages/vardelos-project.xml" ] || fail "no MIME package"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "desktop entry does not validate"
fi
grep -qx "Exec=\"$tmp/prefix/bin/vardelos\" %f" "$entry" || fail "Exec line: $(grep ^Exec= "$entry")"
[ -x "$tmp/prefix/bin/vardelos" ] || fail "program not installed"

# A project file: an SQLite database named *.vdlop (the header is enough).
project="$tmp/Show One.vdlop"
printf 'SQLite format 3\000' >"$project"
head -c 4080 /dev/zero >>"$project"

# What a desktop sees (xdg-mime asks GLib there; without a desktop it would
# ask file(1), which does not read the shared MIME database).
type="$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$project")"
[ "$type" = "application/x-vardelos-project" ] || fail "filetype is '$type'"
default="$(xdg-mime query default application/x-vardelos-project)"
[ "$default" = "vardelos.desktop" ] || fail "default is '$default'"
# A plain SQLite file is still not a project.
other="$tmp/other.sqlite"
cp "$project" "$other"
type="$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$other")"
[ "$type" != "application/x-vardelos-project" ] || fail "a plain SQLite file counts as a project"
echo "desktop registration: ok"

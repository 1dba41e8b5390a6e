#!/usr/bin/env bash
# Installs the program into a fresh prefix and checks what a desktop needs of it: a valid desktop
# entry, the icon where the entry names it, and a program that starts from there (no build tree).
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/orvane-plexa-media-editor.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/orvane-plexa-media-editor.svg"
program="$prefix/bin/orvane_plexa_media_editor"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
[ -f "$icon" ] || fail "no icon at $icon"
grep -qx 'Icon=orvane-plexa-media-editor' "$entry" || fail "the entry names another icon"
grep -qxF "Exec=\"$program\" %f" "$entry" || fail "the entry starts another program"
[ -x "$program" ] || fail "no program at $program"
# Runs from the prefix alone: it must find the app library beside it, not in the build tree.
if ldd "$program" | grep -q "$build"; then fail "the installed program uses the build tree"; fi
# The modules are loaded from beside the app library.
applib=$(find "$prefix" -name libapp.so)
for module in libplatform_sound_device.so liborvane_video_editor_advanced_downloads.so; do
  [ -f "$(dirname "$applib")/$module" ] || fail "no $module beside $applib"
done
QT_QPA_PLATFORM=offscreen ORVANE_QUIT_AFTER_FIRST_FRAME=1 timeout 60 "$program" ||
  fail "the installed program does not start"
echo "1 passed, 0 failed"

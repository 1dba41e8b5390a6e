#!/usr/bin/env bash
# Under a file size limit (ulimit -f) the program opens a sound whose playable copy cannot be
# written: the write fails as on a full disk and the editor says so, instead of the signal that
# comes with the limit ending the program on the spot. Still running after a few seconds, it is
# stopped here; an exit by that signal (128 + 25) fails the test.
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
ffmpeg -v error -f lavfi -i sine=d=1 "$home/tone.wav"
status=0
(
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" TMPDIR="$home" QT_QPA_PLATFORM=offscreen
  ulimit -f 0
  exec timeout 8 "$program" "$home/tone.wav" >/dev/null 2>&1
) || status=$?
if [ "$status" -ne 124 ]; then
  echo "FAIL: the program ended with status $status under a file size limit" >&2
  exit 1
fi
echo "1 passed, 0 failed"

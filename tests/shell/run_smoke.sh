#!/bin/sh
# Starts the window shell under Xvfb with a temporary repository and store folder, runs the smoke
# checks and checks the screenshot is not blank.   run_smoke.sh SHELL_SMOKE_BINARY OUTPUT_DIR
set -eu
binary=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git init -q "$work/repo"
printf 'hello\n' > "$work/repo/README.md"

# Test-only settings: no session bus (each run is its own instance, nothing reaches the desktop),
# in-memory GSettings, no accessibility bus. Nothing else is needed, also as root.
export VELLUMORA_DATA_DIR="$work/data"
export GSETTINGS_BACKEND=memory GTK_A11Y=none NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

shot="$out/smoke.png"
rm -f "$shot"
status=0
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$binary" "$work/repo" "$shot" 2>"$out/smoke.stderr" || status=$?
[ -f "$shot" ] || { echo "FAIL no screenshot"; exit 1; }

# The page area below the menu bar, not the window's own chrome.
colours=$(convert "$shot" -crop 1000x600+0+40 +repage -format %k info:)
echo "screenshot $shot: $colours colours in the page area"
if [ "$colours" -lt 8 ]; then
  echo "FAIL the page area of the screenshot is blank"
  exit 1
fi
grep -q '"smoke"' "$VELLUMORA_DATA_DIR/vellumora.json" || { echo "FAIL store file not written"; exit 1; }
echo "PASS store file written"
exit $status

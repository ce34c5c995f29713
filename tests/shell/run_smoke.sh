#!/bin/sh
# Starts the window shell under Xvfb with a temporary repository and store folder, runs the smoke
# checks and checks the screenshot is not blank (progress.png beside it shows a fetch under way).
#   run_smoke.sh SHELL_SMOKE_BINARY OUTPUT_DIR
set -eu
binary=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git init -q "$work/repo"
printf 'hello\n' > "$work/repo/README.md"

# A remote reached through a throttled "ssh", holding enough incompressible objects that a fetch
# reports its progress for several seconds (it is cancelled long before it ends).
git init -q -b main "$work/source"
for i in $(seq 300); do head -c 1024 /dev/urandom > "$work/source/f$i.bin"; done
git -C "$work/source" add .
git -C "$work/source" -c user.name=Smoke -c user.email=smoke@example.com commit -q -m 'Many files'
git clone -q --bare "$work/source" "$work/remote.git"
git -C "$work/repo" remote add origin "ssh://throttled.invalid$work/remote.git"
export GIT_SSH_COMMAND="$(cd "$(dirname "$0")/../fixtures/network" && pwd)/slow-ssh" GIT_SSH_VARIANT=simple

# Test-only settings: no session bus (each run is its own instance, nothing reaches the desktop),
# in-memory GSettings, no accessibility bus. Nothing else is needed, also as root.
export VELLUMORA_DATA_DIR="$work/data"
export GSETTINGS_BACKEND=memory GTK_A11Y=none NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

shot="$out/smoke.png"
rm -f "$shot" "$out/progress.png"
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

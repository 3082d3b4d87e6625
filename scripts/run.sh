#!/usr/bin/env bash
# Sets up, builds, starts the reference platform with its demo practice on a free loopback port,
# and opens the application against it. Closing the window stops the platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

platform_data=$(mktemp -d /tmp/cutivo-platform.XXXXXX)
app_data=${CUTIVO_DEMO_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/cutivo-demo}
mkdir -p "$app_data"
"$build/tools/platform/cutivo-platform" --port 0 --data "$platform_data" --demo \
  >"$platform_data/platform.out" 2>"$platform_data/platform.log" &
platform=$!
trap 'kill $platform 2>/dev/null; wait $platform 2>/dev/null; rm -rf "$platform_data"' EXIT
for _ in $(seq 1 300); do
  grep -q "^demo doctor" "$platform_data/platform.out" && break
  sleep 0.2
done
url=$(awk '/^listening/ {print $2}' "$platform_data/platform.out")
read -r _ _ email password < <(grep "^demo doctor" "$platform_data/platform.out")
echo "Reference platform: $url"
echo "Demo login:         $email  /  $password"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/src/main/cutivo" --base-url "$url" --data-dir "$app_data"
else
  echo "No display here: running the application headless (sign in, sync once)."
  echo "$password" | "$build/src/main/cutivo" --headless --base-url "$url" --data-dir "$app_data" \
    --login "$email" --password-stdin
  "$build/src/main/cutivo" --headless --base-url "$url" --data-dir "$app_data" --sync-once
  "$build/src/main/cutivo" --headless --base-url "$url" --data-dir "$app_data" --list-patients
fi

#!/usr/bin/env bash
# Sets up, builds, starts the reference platform with its demo practice on a free loopback port,
# and opens the application against it. Closing the window stops the platform. The demo data
# is kept in $CUTIVO_DEMO_DATA (default ~/.local/share/cutivo-demo); remove it to start afresh.
# With CUTIVO_DEMO_TLS=1 the platform serves HTTPS with a certificate from a throwaway authority
# made once under the demo folder (scripts/make-test-ca.sh); the application trusts that
# authority through CUTIVO_PLATFORM_CA_FILE and verifies the certificate as it would any other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

# The demo practice and the application's store live side by side and are kept between runs, so
# that both keep the same records and ids; the demo password is drawn once and kept with them.
demo_root=${CUTIVO_DEMO_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/cutivo-demo}
app_data=$demo_root/app
platform_data=$demo_root/platform
mkdir -p "$app_data" "$platform_data"
chmod 700 "$demo_root"
password_file=$platform_data/demo-password
if [ ! -s "$password_file" ]; then
  (umask 077 && head -c 6 /dev/urandom | od -An -tx1 | tr -d " \n" >"$password_file")
fi
tls_args=()
if [ "${CUTIVO_DEMO_TLS:-0}" = 1 ]; then
  tls=$demo_root/tls
  [ -s "$tls/server.pem" ] || bash "$root/scripts/make-test-ca.sh" "$tls"
  tls_args=(--tls-cert "$tls/server.pem" --tls-key "$tls/server.key")
  export CUTIVO_PLATFORM_CA_FILE=$tls/ca.pem
fi
: >"$platform_data/platform.out"
"$build/tools/platform/cutivo-platform" --port 0 --data "$platform_data" --demo \
  --demo-password "$(cat "$password_file")" "${tls_args[@]}" \
  >"$platform_data/platform.out" 2>"$platform_data/platform.log" &
platform=$!
trap 'kill $platform 2>/dev/null; wait $platform 2>/dev/null' EXIT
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
  # Without a desktop session there is no key store for the login: the demonstration runs in a
  # throwaway session with its own keyring and a fresh store.
  echo "No display here: running the application headless (sign in, sync once, list patients)."
  headless_data=$(mktemp -d /tmp/cutivo-headless.XXXXXX)
  trap 'kill $platform 2>/dev/null; wait $platform 2>/dev/null; rm -rf "$headless_data"' EXIT
  app=$build/src/main/cutivo
  printf '%s\n' "$password" | CUTIVO_BASE_URL="$url" bash "$root/scripts/with-test-services.sh" \
    bash -c '"$1" --headless --data-dir "$2" --login "$3" --password-stdin &&
             "$1" --headless --data-dir "$2" --sync-once &&
             "$1" --headless --data-dir "$2" --list-patients' \
    bash "$app" "$headless_data" "$email"
fi

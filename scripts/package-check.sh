#!/usr/bin/env bash
# Builds the Debian packages and checks them as an installation would meet them: unpacked into
# a temporary root, the programs run from there with nothing of the build folder; the desktop
# entry and the AppStream metainfo validate; the service unit runs the platform as its own user.
#   BUILD_DIR (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/package.sh" >/dev/null
work=$(mktemp -d /tmp/cutivo-package-check.XXXXXX)
platform_pid=""
cleanup() {
  if [ -n "$platform_pid" ]; then kill "$platform_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

unpacked="$work/root"
for deb in "$build"/packages/*.deb; do
  dpkg-deb -x "$deb" "$unpacked"
  # Library dependencies are worked out by dpkg-shlibdeps, not listed by hand.
  dpkg-deb -f "$deb" Depends | grep -q "libc6 (>=" || fail "$(basename "$deb") has no library dependencies"
done
bin="$unpacked/usr/bin"
for program in cutivo cutivo-store molematch nevalo-phone cutivo-platform; do
  [ -x "$bin/$program" ] || fail "$program is not in the packages"
  "$bin/$program" --version | grep -q "^$program " || fail "$program --version"
done

desktop-file-validate "$unpacked/usr/share/applications/app.cutivo.Cutivo.desktop"
appstreamcli validate --no-net --explain "$unpacked/usr/share/metainfo/app.cutivo.Cutivo.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net --explain "$unpacked/usr/share/metainfo/app.cutivo.Cutivo.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
  [ -f "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/app.cutivo.Cutivo.png" ] ||
    fail "no ${size}x${size} icon"
done

unit="$unpacked/usr/lib/systemd/system/cutivo-platform.service"
grep -q "^User=cutivo-platform$" "$unit" || fail "the service does not run as its own user"
grep -q "^ExecStart=/usr/bin/cutivo-platform --data /var/lib/cutivo-platform " "$unit" ||
  fail "the service does not keep its data under /var/lib/cutivo-platform"
dpkg-deb -e "$build"/packages/cutivo-platform_*.deb "$work/control"
for script in postinst prerm postrm; do sh -n "$work/control/$script"; done
if grep -q "systemctl enable" "$work/control/postinst"; then fail "the service is enabled on install"; fi

# The application on a new store: its first screen is the login, with a throwaway home and key
# store as the tests have them.
first=$(bash "$root/scripts/with-test-services.sh" \
  "$bin/cutivo" --headless --print-first-screen --data-dir "$work/store" 2>"$work/cutivo.log")
[ "$first" = "login" ] || fail "cutivo --headless --print-first-screen printed '$first'"

# The platform with its demo practice on a free port, then stopped.
: >"$work/platform.out"
"$bin/cutivo-platform" --demo --port 0 --data "$work/platform" >"$work/platform.out" 2>&1 &
platform_pid=$!
for _ in $(seq 1 100); do
  grep -q "^listening http://127.0.0.1:[0-9]*/$" "$work/platform.out" && break
  kill -0 "$platform_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "^listening http://127.0.0.1:[0-9]*/$" "$work/platform.out" ||
  fail "cutivo-platform did not start: $(cat "$work/platform.out")"
grep -q "^demo doctor " "$work/platform.out" || fail "cutivo-platform --demo seeded no doctor"
kill -TERM "$platform_pid"
wait "$platform_pid" || fail "cutivo-platform did not stop cleanly"
platform_pid=""
echo "package-check: packages install, run and validate"

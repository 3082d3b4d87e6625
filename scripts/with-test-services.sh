#!/usr/bin/env bash
# Runs a command with the services the tests meet for real:
#  - a throwaway HOME and XDG folders,
#  - a private D-Bus session with an unlocked gnome-keyring (Secret Service),
#  - an X server (Xvfb) for windows and OpenGL,
#  - when root: a system D-Bus and an avahi-daemon restricted to the loopback interface.
# Everything started here is stopped on exit.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/cutivo-test-env.XXXXXX)
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

pids=()
started_system_bus=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ "$started_system_bus" = 1 ]; then rm -f /run/dbus/pid /run/dbus/system_bus_socket; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_avahi() {
  [ "$(id -u)" = 0 ] || return 0
  command -v avahi-daemon >/dev/null || return 0
  if ! dbus-send --system --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    mkdir -p /run/dbus
    rm -f /run/dbus/pid /run/dbus/system_bus_socket
    dbus-daemon --system --nofork --nopidfile >"$work/system-bus.log" 2>&1 &
    pids+=($!)
    started_system_bus=1
    for _ in $(seq 1 50); do
      dbus-send --system --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  if ! avahi-daemon --check 2>/dev/null; then
    avahi-daemon -f "$here/avahi-loopback.conf" --no-drop-root --no-chroot --no-rlimits >"$work/avahi.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 50); do
      grep -q "Server startup complete" "$work/avahi.log" 2>/dev/null && break
      sleep 0.1
    done
  fi
  if grep -q "Server startup complete" "$work/avahi.log" 2>/dev/null; then
    export CUTIVO_TEST_AVAHI=1
  fi
}

start_avahi

# The keyring is unlocked and its Secret Service name owned before the command runs; otherwise
# the bus would start a second daemon that asks for a password. The session bus is started
# outside the X server, so no keyring prompt can ever open. CUTIVO_TEST_KEYRING=1 tells the tests
# that the key store they see is this throwaway one, which they may write and clear.
inner='echo -n cutivo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
for _ in $(seq 1 100); do
  dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done
export CUTIVO_TEST_KEYRING=1
exec "$@"'
if command -v xvfb-run >/dev/null; then
  dbus-run-session -- bash -c "$inner" bash xvfb-run -a -s '-screen 0 1600x1000x24' "$@"
else
  dbus-run-session -- bash -c "$inner" bash "$@"
fi

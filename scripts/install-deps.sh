#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins libqt6sql6-sqlite qt6-tools-dev
  qt6-l10n-tools libgl1-mesa-dri xvfb xauth libxtst6 mesa-utils imagemagick
  libsqlite3-dev sqlite3 libssl-dev libsecret-1-dev libsecret-tools gnome-keyring dbus
  libcpp-httplib-dev avahi-daemon avahi-utils libavahi-client-dev
  libplist-dev libplist++-dev libopencv-dev libtiff-dev libspdlog-dev libfmt-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3 curl openssl
  dpkg-dev desktop-file-utils appstream qt6-translations-l10n
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

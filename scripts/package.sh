#!/usr/bin/env bash
# Builds the Debian packages, cutivo (the application and its tools) and cutivo-platform (the
# reference platform as a system service), into BUILD_DIR/packages (BUILD_DIR default build).
# Only the installed programs are built. Their library dependencies are worked out by
# dpkg-shlibdeps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh" >/dev/null
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" \
  --target cutivo cutivo-store molematch nevalo-phone cutivo-platform
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
ls "$build"/packages/*.deb

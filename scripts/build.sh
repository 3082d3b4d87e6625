#!/usr/bin/env bash
# Installs the packages, configures and builds. BUILD_DIR (default build) and extra CMake
# arguments may be given: scripts/build.sh -DCUTIVO_BUILD_BENCH=OFF
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build}
# Cache hits across checkouts in other folders (CI clones anew each time).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Sets up everything, builds, and runs the whole test suite with its real services.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$build"
bash "$root/scripts/with-test-services.sh" ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600 "$@"

#!/usr/bin/env bash
# Sets up, builds and runs the application against a local demo platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

# Until the window lands, show the store tooling on a sample store.
demo=$(mktemp -d /tmp/cutivo-demo.XXXXXX)
"$build/tools/store/cutivo-store" sample "Model 3" "$demo" --password demo-password
"$build/tools/store/cutivo-store" info "$demo"
"$build/tools/store/cutivo-store" check "$demo" --password demo-password

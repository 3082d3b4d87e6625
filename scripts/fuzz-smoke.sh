#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own folder and runs each for a short while
# on its seeds, with the production limits, a memory limit and a per-input time limit.
#   FUZZ_SECONDS (default 30) per target; FUZZ_BUILD_DIR (default build-fuzz).
# A crash, leak, time-out or out-of-memory input fails the run and is left in the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCUTIVO_BUILD_FUZZ=ON -DCUTIVO_BUILD_TESTS=OFF -DCUTIVO_BUILD_BENCH=OFF >/dev/null
targets=(fuzz_keyed_unarchiver fuzz_link_messages fuzz_link_importer fuzz_encrypted_data
  fuzz_exif_orientation fuzz_uncompressed_tiff)
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"

seeds_for() {
  case "$1" in
    fuzz_keyed_unarchiver) echo "$root/tests/data/archive" ;;
    fuzz_link_messages|fuzz_link_importer) echo "$root/tests/data/link/fuzz-seeds" ;;
    fuzz_uncompressed_tiff) echo "$root/tests/data/link/tiff-seeds" ;;
    *) echo "" ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  binary=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -1)
  corpus=$(mktemp -d)
  seeds=$(seeds_for "$target")
  if [ -n "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  echo "== $target ($seconds s)"
  # Each input runs in a process whose state is rebuilt as the target says; the limits are
  # the production ones, compiled in.
  if ! (cd "$build" && "$binary" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=20 -max_len=1048576 -print_final_stats=1 2>&1 | tail -25); then
    status=1
  fi
  rm -rf "$corpus"
done
exit $status

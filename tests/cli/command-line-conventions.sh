#!/usr/bin/env bash
# Every program answers --help and --version with exit 0 and its name and version, and an
# unknown option with exit 2 and exactly one line on standard error.
#   command-line-conventions.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
for program in "$@"; do
  name=$(basename "$program")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version 2>/dev/null)
  code=$?
  [ "$code" = 0 ] || fail "$name --version exits $code"
  [ "$out" = "$name $version" ] || fail "$name --version prints '$out'"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help 2>/dev/null)
  code=$?
  [ "$code" = 0 ] || fail "$name --help exits $code"
  grep -q -- "--version" <<<"$out" || fail "$name --help does not list --version"
  for bad in --no-such-option "--no-such-option=1"; do
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$bad" 2>&1 >/dev/null)
    code=$?
    [ "$code" = 2 ] || fail "$name $bad exits $code"
    [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "$name $bad prints: $err"
    grep -q "^$name: .*no-such-option" <<<"$err" || fail "$name $bad prints: $err"
  done
done
[ "$failures" = 0 ] && echo "all programs follow the command-line conventions"
exit $((failures > 0))

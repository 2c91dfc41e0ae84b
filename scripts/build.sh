#!/usr/bin/env bash
# Configures and builds into build/ (incrementally). Arguments name the targets
# to build (default: all, tests and benchmarks included; run.sh builds the
# program alone); those that start with "-" go to ninja (-k 0: keep going).
#   QV_BUILD_DIR   another build folder (default: build)
#   QV_CMAKE_ARGS  options for its first configuration
#   QV_JOBS        parallel jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QV_BUILD_DIR:-build}

# The compiler cache's settings (ccache, used when installed) are the build's
# own (CMakeLists.txt), not left to a user's configuration: CI starts on a
# fresh machine.
if [ ! -f "$build/build.ninja" ]; then
  # shellcheck disable=SC2086 # QV_CMAKE_ARGS holds several options
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QV_CMAKE_ARGS:-} >/dev/null
fi
targets=()
ninja_args=()
while [ $# -gt 0 ]; do
  case $1 in
    -k) ninja_args+=("$1" "$2"); shift ;;
    -*) ninja_args+=("$1") ;;
    *) targets+=(--target "$1") ;;
  esac
  shift
done
cmake --build "$build" -j"${QV_JOBS:-$(nproc)}" "${targets[@]}" -- "${ninja_args[@]}"

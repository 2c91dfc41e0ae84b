#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, address and undefined-behaviour
# sanitizers) into build-fuzz/ and runs each for the given number of seconds
# (default 60), starting from its seed corpus in tests/fuzz/corpus/<harness>/;
# names after the seconds run those harnesses only (scripts/fuzz.sh 300 json ini).
# Exits non-zero when a harness finds a crash or a sanitizer report; the input
# that caused it is kept in build-fuzz/findings/<harness>/.
#
# scripts/fuzz.sh --check FOLDER compiles, in FOLDER, what this build compiles,
# with clang's -fsyntax-only, links nothing and runs nothing: a ctest runs it,
# so that a source clang refuses fails the tests as it would fail this build.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzzing build's one configuration, shared by the check.
configure() { # folder, extra cmake options
  local folder=$1
  shift
  if [ ! -f "$folder/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQV_BUILD_TESTS=OFF -DQV_BUILD_FUZZERS=ON "$@" >/dev/null
  fi
}

if [ "${1:-}" = --check ]; then
  folder=${2:?"scripts/fuzz.sh --check FOLDER"}
  launcher=$PWD/scripts/syntax-only
  configure "$folder" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher"
  exec cmake --build "$folder" -j"${FUZZ_JOBS:-2}" --target qv_fuzzers
fi

seconds=${1:-60}
only=("${@:2}")
scripts/ensure-packages.sh scripts/packages-run.txt scripts/packages-test.txt

build=build-fuzz
configure "$build"
cmake --build "$build" -j"${FUZZ_JOBS:-3}" --target qv_fuzzers

export QT_QPA_PLATFORM=offscreen
# The harnesses' files live in memory where it can be, and go away afterwards.
work=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/quiverton-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
summary=()
for seeds in tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  harness="$build/fuzz/fuzz_$name"
  [ -x "$harness" ] || { echo "no harness for corpus $name" >&2; failed+=("$name"); continue; }
  # New inputs go to a corpus of the build; the tree's seeds stay as they are.
  corpus="$build/corpus/$name"
  findings="$build/findings/$name/"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz-$name.log"
  echo "== $name ($seconds s)"
  if "$harness" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings" \
      "$corpus" "$seeds" >"$log" 2>&1; then
    runs=$(grep -oP 'stat::number_of_executed_units:\s*\K[0-9]+' "$log" | tail -n1)
    summary+=("$name: ${runs:-?} executions, clean")
  else
    summary+=("$name: FAILED (see $log, input in $findings)")
    failed+=("$name")
    grep -m5 -E 'ERROR|runtime error|SUMMARY|deadly' "$log" >&2 || true
  fi
done
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ]

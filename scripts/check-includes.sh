#!/usr/bin/env bash
# Builds everything without precompiled headers, in build-nopch/: a source
# that uses a class it does not include fails here, while the normal build
# hides it behind the precompiled header (or an earlier source of its batch:
# each is compiled on its own here). Not part of test.sh or CI (it
# doubles the compilation); run it before committing new includes or sources.
# No optimisation and no debug information: only the includes are in question.
set -euo pipefail
cd "$(dirname "$0")/.."
QV_BUILD_DIR=build-nopch \
QV_CMAKE_ARGS="-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DQV_BATCH=1 -DQV_TEST_BATCH=1 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0" \
  exec scripts/build.sh "$@"

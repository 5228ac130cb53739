#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR) with every core: every target (what CI and the
# tests need), or only the targets named in $BUILD_TARGETS (space-separated). Extra arguments go to
# the first configure.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TARGETS=${BUILD_TARGETS:-}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
fi
# shellcheck disable=SC2086 # the target list is split on purpose
cmake --build "$BUILD_DIR" -j"$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}

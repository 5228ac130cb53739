#!/usr/bin/env bash
# Builds into ./build-sanitize (or $BUILD_DIR) with the sanitizers of $HSA_SANITIZE (default
# address,undefined) and runs every test under them; a finding fails its test. Extra arguments go to
# the first configure (a compiler launcher, for example). Takes several times the plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-sanitize}
SANITIZE=${HSA_SANITIZE:-address,undefined}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHSA_SANITIZE="$SANITIZE" \
    -DHSA_BUILD_BENCH=OFF "$@"
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
BUILD_DIR="$BUILD_DIR" scripts/install-peers.sh
# The runtime watches __tls_get_addr to learn the thread-local blocks of dlopen'ed libraries, and
# takes a block that starts 16 bytes into a page for one behind a header of an old C library: it
# reads the allocator's own chunk header as that block's start and size, and the leak check at
# exit scans from address 0x13 and dies ("Tracer caught signal 11"). hsahost's libraries have such
# blocks from malloc; where one lands depends on everything the process allocated before, its
# environment included. Without the watch the checker still scans them, as allocations of the
# dynamic loader. An intercept_tls_get_addr given in ASAN_OPTIONS comes later and wins.
export ASAN_OPTIONS=intercept_tls_get_addr=0:${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 1200

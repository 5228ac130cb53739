#!/usr/bin/env bash
# Fresh machine: installs the packages, builds, and runs the main job: the substitute host on the
# example design with the test plug-in, echoing its journal.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/install-deps.sh
scripts/build.sh
mkdir -p "$BUILD_DIR/out"
"$BUILD_DIR/host/hsahost" examples/house.plx --app "$BUILD_DIR/host/libhsatestplugin.so" \
  --keyin "testplugin hello" --script examples/testplugin-demo.txt \
  --journal "$BUILD_DIR/out/example-journal.jsonl"
echo "journal: $BUILD_DIR/out/example-journal.jsonl"

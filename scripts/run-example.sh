#!/usr/bin/env bash
# Fresh machine: installs the packages, builds, and runs the main job: the substitute host on the
# example design exports it to IFC4 (Reference View) through the Velmora driver, then checks the
# file. Output: build/out/house.ifc, its log house.ifc.log, and the host's journal.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/install-deps.sh
scripts/build.sh
mkdir -p "$BUILD_DIR/out"
"$BUILD_DIR/host/hsahost" examples/house.plx --app "$BUILD_DIR/velmora/driver/libvelmoradriver.so" \
  --cfg VELMORADRIVER_VIEW=IFC4_RV \
  --cfg VELMORADRIVER_FIRSTNAME=Ada --cfg VELMORADRIVER_LASTNAME=Lovelace --cfg VELMORADRIVER_ROLE=4 \
  --cfg VELMORADRIVER_EMAIL=ada@example.org --cfg "VELMORADRIVER_ORGANIZATION=Example Architects" \
  --cfg VELMORADRIVER_CITY=London --cfg VELMORADRIVER_COUNTRY=UK \
  --cfg "VELMORADRIVER_COMMENT=Example house" --cfg "VELMORADRIVER_SYSTEM=Tallbrook Designer" \
  --cfg VELMORADRIVER_AUTHORIZATION=none \
  --keyin "velmoradriver export $BUILD_DIR/out/house.ifc" \
  --journal "$BUILD_DIR/out/example-journal.jsonl"
"$BUILD_DIR/stepkit/stepkit-tool" check "$BUILD_DIR/out/house.ifc"
echo "IFC file: $BUILD_DIR/out/house.ifc (log: $BUILD_DIR/out/house.ifc.log)"
echo "journal: $BUILD_DIR/out/example-journal.jsonl"

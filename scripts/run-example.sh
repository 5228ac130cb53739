#!/usr/bin/env bash
# Fresh machine: installs the packages, builds, and runs the main job: the substitute host on the
# example design loads the IFC plug-in (Orlund, from the application folder build/hsaapps, with its
# preferences in build/out) and exports the design through the plug-in's export key-in to IFC4
# (Reference View, and the two Design Transfer Views, which write the openings of the walls and the
# doors and windows filling them) and to IFC2x3 (Coordination View 2.0), each file with its log
# beside it; then checks every file and the plug-in's start. Output: build/out/house.ifc (IFC4
# Reference View), house-dtv.ifc, house-dtv-bs.ifc, house-ifc2x3.ifc, their logs (<file>.log), the
# plug-in's preferences orlundprefs.rsc and the host's journal.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/install-deps.sh
scripts/build.sh
mkdir -p "$BUILD_DIR/out"
"$BUILD_DIR/host/hsahost" examples/house.plx --app "$BUILD_DIR/hsaapps/libOrlund.so" \
  --cfg "ORLUND_PREFS=$BUILD_DIR/out/" \
  --keyin "ifc export $BUILD_DIR/out/house.ifc M:IFC4_RV" \
  --keyin "ifc export $BUILD_DIR/out/house-dtv.ifc M:IFC4_DTV" \
  --keyin "ifc export $BUILD_DIR/out/house-dtv-bs.ifc M:IFC4_DTV_BS" \
  --keyin "ifc export $BUILD_DIR/out/house-ifc2x3.ifc M:IFC2x3_CV" \
  --journal "$BUILD_DIR/out/example-journal.jsonl"
for file in house house-dtv house-dtv-bs house-ifc2x3; do
  "$BUILD_DIR/stepkit/stepkit-tool" check "$BUILD_DIR/out/$file.ifc"
done
# The design-transfer views void the walls with the openings the door and windows fill.
for entity in IFCOPENINGELEMENT IFCRELVOIDSELEMENT IFCRELFILLSELEMENT; do
  grep -q "=$entity(" "$BUILD_DIR/out/house-dtv.ifc"
done
# The plug-in started: it was loaded, no start-up check stopped it with a message box, and its
# preferences file exists.
journal="$BUILD_DIR/out/example-journal.jsonl"
grep -q '"kind":"library","action":"load","path":"[^"]*/libOrlund.so"' "$journal"
if grep -q '"kind":"messageBox"' "$journal"; then
  echo "the plug-in did not start: see the message box in $journal" >&2
  exit 1
fi
test -f "$BUILD_DIR/out/orlundprefs.rsc"
echo "IFC4 Reference View: $BUILD_DIR/out/house.ifc (log: $BUILD_DIR/out/house.ifc.log)"
echo "IFC4 Design Transfer View without and with B-splines: $BUILD_DIR/out/house-dtv.ifc, house-dtv-bs.ifc"
echo "IFC2x3 Coordination View 2.0: $BUILD_DIR/out/house-ifc2x3.ifc"
echo "journal: $BUILD_DIR/out/example-journal.jsonl"

#!/usr/bin/env bash
# Fresh machine: installs the packages, builds, and runs the main job: the substitute host on the
# example design loads the IFC plug-in (Orlund, from the application folder build/hsaapps, with its
# preferences in build/out) and exports the design to IFC4 (Reference View) through the Velmora
# driver, then checks the file and the plug-in's start; then exports it again through the plug-in's
# own export key-in to IFC4 (Reference View and the two Design Transfer Views, which write the
# openings of the walls and the doors and windows filling them) and IFC2x3. Output:
# build/out/house.ifc, its log house.ifc.log, the plug-in's preferences orlundprefs.rsc, the host's
# journal, and the key-in's files.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/install-deps.sh
scripts/build.sh
mkdir -p "$BUILD_DIR/out"
"$BUILD_DIR/host/hsahost" examples/house.plx --app "$BUILD_DIR/velmora/driver/libvelmoradriver.so" \
  --cfg "VNDIR_HSAAPPS=$BUILD_DIR/hsaapps/" --cfg "ORLUND_PREFS=$BUILD_DIR/out/" \
  --cfg VELMORADRIVER_VIEW=IFC4_RV \
  --cfg VELMORADRIVER_FIRSTNAME=Ada --cfg VELMORADRIVER_LASTNAME=Lovelace --cfg VELMORADRIVER_ROLE=4 \
  --cfg VELMORADRIVER_EMAIL=ada@example.org --cfg "VELMORADRIVER_ORGANIZATION=Example Architects" \
  --cfg VELMORADRIVER_CITY=London --cfg VELMORADRIVER_COUNTRY=UK \
  --cfg "VELMORADRIVER_COMMENT=Example house" --cfg "VELMORADRIVER_SYSTEM=Tallbrook Designer" \
  --cfg VELMORADRIVER_AUTHORIZATION=none \
  --keyin "hsa load $BUILD_DIR/hsaapps/libOrlund.so" \
  --keyin "velmoradriver export $BUILD_DIR/out/house.ifc" \
  --journal "$BUILD_DIR/out/example-journal.jsonl"
"$BUILD_DIR/stepkit/stepkit-tool" check "$BUILD_DIR/out/house.ifc"
# The plug-in's own export run from its key-in: the same design to IFC4 (Reference View, Design
# Transfer View without and with B-splines) and to IFC2x3 (Coordination View 2.0), each with its
# log beside it.
"$BUILD_DIR/host/hsahost" examples/house.plx --app "$BUILD_DIR/hsaapps/libOrlund.so" \
  --cfg "ORLUND_PREFS=$BUILD_DIR/out/" \
  --keyin "ifc export $BUILD_DIR/out/house-plugin.ifc M:IFC4_RV" \
  --keyin "ifc export $BUILD_DIR/out/house-dtv.ifc M:IFC4_DTV" \
  --keyin "ifc export $BUILD_DIR/out/house-dtv-bs.ifc M:IFC4_DTV_BS" \
  --keyin "ifc export $BUILD_DIR/out/house-ifc2x3.ifc M:IFC2x3_CV"
for file in house-plugin house-dtv house-dtv-bs house-ifc2x3; do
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
echo "IFC file: $BUILD_DIR/out/house.ifc (log: $BUILD_DIR/out/house.ifc.log)"
echo "journal: $BUILD_DIR/out/example-journal.jsonl"
echo "through the plug-in's key-in: $BUILD_DIR/out/house-plugin.ifc (IFC4 Reference View)," \
  "$BUILD_DIR/out/house-dtv.ifc and house-dtv-bs.ifc (IFC4 Design Transfer View, without and with B-splines)," \
  "$BUILD_DIR/out/house-ifc2x3.ifc (IFC2x3)"

#!/usr/bin/env bash
# Fresh machine: installs the packages, builds what the main job needs (the host, the plug-in, the
# toolkit's schema files and the checker; scripts/test.sh builds the rest), and runs the main job:
# the substitute host on the example design loads the IFC plug-in (Orlund, from the application
# folder build/hsaapps, with its preferences in build/out) and exports the design through the
# plug-in's export key-in to IFC4 (Reference View, and the two Design Transfer Views, which write the
# openings of the walls and the doors and windows filling them) and to IFC2x3 (Coordination View
# 2.0), each file with its log beside it; then checks every file (one line each) and the plug-in's
# start. Output: build/out/house.ifc (IFC4 Reference View), house-dtv.ifc, house-dtv-bs.ifc,
# house-ifc2x3.ifc, their logs (<file>.log, UTF-8), the plug-in's preferences orlundprefs.rsc and the
# host's journal. Extra arguments go to the first configure (-DHSA_SCHEMA_DIR=..., for example).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR
scripts/install-deps.sh
if ! BUILD_TARGETS="hsahost_app Orlund stepkit_dictionary_files stepkit-tool" scripts/build.sh "$@"; then
  schemas=$(sed -n 's/^HSA_SCHEMA_DIR:PATH=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
  if [ ! -f "$schemas/IFC2X3_TC1.exp" ] || [ ! -f "$schemas/IFC4_ADD2_TC1.exp" ]; then
    echo "run-example: the published EXPRESS schemas IFC2X3_TC1.exp and IFC4_ADD2_TC1.exp are not in" \
      "${schemas:-the schema folder}: without them the plug-in is not built (see README.md)" >&2
  fi
  exit 1
fi
out="$BUILD_DIR/out"
mkdir -p "$out"
"$BUILD_DIR/host/hsahost" examples/house.plx --app "$BUILD_DIR/hsaapps/libOrlund.so" \
  --cfg "ORLUND_PREFS=$out/" \
  --keyin "ifc export $out/house.ifc M:IFC4_RV" \
  --keyin "ifc export $out/house-dtv.ifc M:IFC4_DTV" \
  --keyin "ifc export $out/house-dtv-bs.ifc M:IFC4_DTV_BS" \
  --keyin "ifc export $out/house-ifc2x3.ifc M:IFC2x3_CV" \
  --journal "$out/example-journal.jsonl"

# One line per file: its view, entity instances, products (instances of IfcProduct and its subtypes)
# and the checker's verdict; a failed check shows the checker's lines and fails the run at the end.
tool="$BUILD_DIR/stepkit/stepkit-tool"
failed=0
check_file() {
  local view=$1 file=$2 report entities products warnings
  if ! report=$("$tool" check "$file" 2>&1); then
    printf '%s\n' "$report" >&2
    echo "$view: $file: check failed" >&2
    failed=1
    return
  fi
  entities=$("$tool" stat "$file" | sed -n 's/^instances //p')
  products=$("$tool" count IfcProduct "$file")
  warnings=$(grep -c '^warning:' <<<"$report" || true)
  if [ "$warnings" -gt 0 ]; then
    echo "$view: $file: $entities entities, $products products, check passed ($warnings warnings: stepkit-tool check $file)"
  else
    echo "$view: $file: $entities entities, $products products, check passed"
  fi
}
check_file "IFC4 Reference View" "$out/house.ifc"
check_file "IFC4 Design Transfer View" "$out/house-dtv.ifc"
check_file "IFC4 Design Transfer View with B-splines" "$out/house-dtv-bs.ifc"
check_file "IFC2x3 Coordination View 2.0" "$out/house-ifc2x3.ifc"
[ "$failed" = 0 ] || exit 1
# The design-transfer views void the walls with the openings the door and windows fill.
for entity in IFCOPENINGELEMENT IFCRELVOIDSELEMENT IFCRELFILLSELEMENT; do
  if ! grep -q "=$entity(" "$out/house-dtv.ifc"; then
    echo "$out/house-dtv.ifc: no $entity" >&2
    exit 1
  fi
done
# The plug-in started: it was loaded, no start-up check stopped it with a message box, and its
# preferences file exists.
journal="$out/example-journal.jsonl"
if ! grep -q '"kind":"library","action":"load","path":"[^"]*/libOrlund.so"' "$journal"; then
  echo "the plug-in was not loaded: see $journal" >&2
  exit 1
fi
if grep -q '"kind":"messageBox"' "$journal"; then
  echo "the plug-in did not start: see the message box in $journal" >&2
  exit 1
fi
if [ ! -f "$out/orlundprefs.rsc" ]; then
  echo "the plug-in kept no preferences in $out/orlundprefs.rsc" >&2
  exit 1
fi
echo "logs: <file>.log beside each file; journal: $journal"

#!/usr/bin/env bash
# Sets up the three independent IFC readers that the tests ask for a second opinion on every file
# the system writes: web-ifc and IFC-Lite (npm) and IfcPlusPlus (Debian), driven by the scripts in
# ../shared/tools/peers. Installs into $BUILD_DIR/peers. Without the shared folder, or when a
# registry cannot be reached, the tests run without them (and say so).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SRC=${HSA_SHARED_DIR:-../shared}/tools/peers
OUT="$BUILD_DIR/peers"
if [ ! -d "$SRC" ]; then
  echo "install-peers: $SRC absent; peer checks will be skipped"
  exit 0
fi
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
mkdir -p "$OUT"

if $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    libifcplusplus-dev libboost-dev locales g++ >/dev/null; then
  # IfcPlusPlus reads nothing without an en_US.UTF-8 locale.
  if ! locale -a 2>/dev/null | grep -qi '^en_US.utf8$'; then
    $SUDO sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen && $SUDO locale-gen >/dev/null
  fi
  sh "$SRC/build-ifcpp-count.sh" "$OUT/ifcpp-count" || echo "install-peers: ifcpp-count not built"
else
  echo "install-peers: IfcPlusPlus not installed"
fi

if ! command -v node >/dev/null 2>&1; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null ||
    echo "install-peers: node not installed"
fi
if command -v npm >/dev/null 2>&1; then
  cp "$SRC/package.json" "$SRC/ifc-peek.js" "$SRC/ifc-summary.js" "$SRC/lite-peek.mjs" "$SRC/open-time.js" "$OUT/"
  (cd "$OUT" && npm install --no-audit --no-fund --silent >/dev/null) || echo "install-peers: web-ifc and IFC-Lite not installed"
fi
exit 0

#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need (Debian).
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ pkg-config clang-format git \
  libgtest-dev libgmock-dev libbenchmark-dev \
  zlib1g-dev libminizip-dev libpugixml-dev nlohmann-json3-dev uuid-dev \
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-visualization-dev \
  libpolyclipping-dev libtbb-dev >/dev/null
# The independent IFC readers the tests consult on written files.
"$(dirname "$0")"/install-peers.sh

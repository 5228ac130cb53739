#!/usr/bin/env bash
# The house style, checked as CI checks it: every tracked C/C++ file formatted as .clang-format says
# (Debian's clang-format 14), no library outside host/ including a header that host modules
# keep for each other, no ../ include between host modules or Velmora's or Tarquen's parts (the
# build gives each only the include folders of what it may use), and no message number named
# outside the two headers that name each once.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format}
status=0
if ! git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 "$FORMAT" --dry-run --Werror; then
  echo "check-style: files above differ from .clang-format (run: $FORMAT -i FILE)" >&2
  status=1
fi
if git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!host/' |
    xargs -0 grep -nE '#include [<"]hsa/(core/internal|framework/internal|design)/' >&2; then
  echo "check-style: host-internal headers included outside host/ (use the public ones)" >&2
  status=1
fi
if git ls-files -z 'host/*.c' 'host/*.cc' 'host/*.cpp' 'host/*.h' 'host/*.hpp' |
    xargs -0 grep -nE '#include "\.\./' >&2; then
  echo "check-style: host modules include each other through their include/ folders, not ../ paths" >&2
  status=1
fi
if git ls-files -z 'velmora/*.c' 'velmora/*.cc' 'velmora/*.cpp' 'velmora/*.h' 'velmora/*.hpp' |
    xargs -0 grep -nE '#include "\.\./' >&2; then
  echo "check-style: Velmora's parts include each other through their include/ folders, not ../ paths" >&2
  status=1
fi
if git ls-files -z 'tarquen/*.c' 'tarquen/*.cc' 'tarquen/*.cpp' 'tarquen/*.h' 'tarquen/*.hpp' |
    xargs -0 grep -nE '#include "\.\./' >&2; then
  echo "check-style: Tarquen's parts include each other through their include roots, not ../ paths" >&2
  status=1
fi
if git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!zephrin/include/zephrin/MessageNumbers.h' \
    ':!orlund/include/orlund/Messages.h' | xargs -0 grep -nE 'constexpr +int +(MSG_[A-Z0-9_]+|k(VNIfc)?Msg[A-Za-z0-9_]*) *= *[0-9]' >&2; then
  echo "check-style: message numbers are named once, in zephrin/include/zephrin/MessageNumbers.h" \
    "(the catalogue's) or orlund/include/orlund/Messages.h (the plug-in's list)" >&2
  status=1
fi
exit $status

#!/usr/bin/env bash
# The house style, checked as CI checks it: every tracked C/C++ file formatted as .clang-format says
# (Debian's clang-format 14), no library outside host/ including a header that host modules
# keep for each other, no ../ include between host modules or Velmora's or Tarquen's parts (the
# build gives each only the include folders of what it may use), no message number named
# outside the two headers that name each once, and no bare element-type or floor-kind code in the
# engines and the plug-in.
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
# Element-type and floor-kind codes of the host are named (host/include/hsa/core/elementtypes.h,
# zephrin/hostdata): in the engines and the plug-in no such code is compared, assigned, declared or
# switched on as a bare number.
TYPE='\bel\.type\)?\s*(==|!=|=|<|>)\s*-?\d|\d\s*(==|!=)\s*[\w>.()-]*\bel\.type\b'
TYPE+='|(EXPECT|ASSERT)_(EQ|NE)\([^;]*\bel\.type,\s*-?\d|(EXPECT|ASSERT)_(EQ|NE)\(\s*-?\d+,[^;]*\bel\.type\b'
TYPE+='|hsaElement_getType\([^;]*\)\s*(==|!=)\s*\d|\bel\.type\s*(==|!=)\s*(k[A-Z]\w*|(?!HSA_)[A-Z][A-Z0-9_]*\b)'
TYPE+='|constexpr\s+(int|uint16_t|short)\s+k(?!\w*Msg)\w*(Type|Elm|ELM)\w*\s*(\[\])?\s*=\s*\{?\s*\d'
FLOOR='[Ff]loor(Type|Kind)\w*(\([^()]*\))?\s*(==|!=)\s*\d|\d\s*(==|!=)\s*[\w>.()-]*[Ff]loor(Type|Kind)'
FLOOR+='|[Ff]loor(Type|Kind)s\w*\s*\[\]\s*=|constexpr\s+int\s+k\w*Floor\w*\s*=\s*\d'
CODES=(tarquen/'*.cpp' tarquen/'*.h' velmora/'*.cpp' velmora/'*.h' orlund/'*.cpp' orlund/'*.h')
if git ls-files -z "${CODES[@]}" | xargs -0 grep -nP "$TYPE|$FLOOR" >&2; then
  echo "check-style: bare element-type or floor-kind codes (name them from zephrin/hostdata)" >&2
  status=1
fi
# A switch on an element type or a floor kind whose cases are bare numbers.
if git ls-files -z "${CODES[@]}" | xargs -0 awk '
    FNR == 1 { depth = "" }
    depth == "" && /switch \(.*(el\.type|[Ff]loor(Type|Kind))/ { match($0, /^ */); depth = RLENGTH; next }
    depth != "" && match($0, /^ *}/) && RLENGTH - 1 == depth { depth = ""; next }
    depth != "" && /case +-?[0-9]+ *:/ { print FILENAME ":" FNR ":" $0; found = 1 }
    END { exit !found }' >&2; then
  echo "check-style: a switch on element types or floor kinds with bare numbers (name them from zephrin/hostdata)" >&2
  status=1
fi
exit $status

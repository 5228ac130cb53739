// Umbrella header of the portability layer; prefer the small headers.
#pragma once

#include "hsa/port/app.h"
#include "hsa/port/crt.h"
#include "hsa/port/cstring.h"
#include "hsa/port/ctype.h"
#include "hsa/port/files.h"
#include "hsa/port/format.h"
#include "hsa/port/guid.h"
#include "hsa/port/system.h"
#include "hsa/port/text.h"
#include "hsa/port/types.h"
#include "hsa/port/wstring.h"

#pragma once
// The host's priority of a shown message (defined by the host).
#include <hsa/core/priority.h>

// Default bodies of the helpers until their behaviours are written: they make
// nothing and answer their failure.
#include "entities/FreeFunctions.h"

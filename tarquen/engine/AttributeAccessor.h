// String attributes written by name and read back, for the writers that must
// know whether the toolkit kept the text as given.
#pragma once

#include <string_view>

class RoseAttribute;
class RoseObject;

class AttributeAccessor {
 public:
  // False for a null attribute or a refused put; for a plain STRING
  // attribute, also when the text read back differs from the value (a text
  // with a NUL inside is kept only up to it).
  static bool PutStringChecked(RoseObject* entity, std::string_view value, const RoseAttribute* attribute);
};

/*
 * Writes a string attribute and reports whether the toolkit took it, reading plain STRING
 * attributes back to compare with the given text.
 */
#include "engine/AttributeAccessor.h"

#include <stepkit/rose.h>

bool AttributeAccessor::PutStringChecked(RoseObject* entity, std::string_view value, const RoseAttribute* attribute) {
  if (!entity || !attribute) return false;
  if (entity->PutString(attribute, value) != 1) return false;
  // For any other type code, the put's result alone decides.
  if (attribute->TypeCode() != ROSE_STRING) return true;
  const char* stored = entity->GetString(attribute);
  return stored && std::string_view(stored) == value;
}

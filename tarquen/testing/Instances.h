// Counts and finds the instances of a class in a design; the GlobalId a name gives.
#pragma once

#include <cstddef>
#include <string>

#include <stepkit/rose.h>

#include "ifc2x3/IfcWall.h"

namespace tarquen::testing {

inline size_t Count(RoseDesign* design, RoseDomain* domain) {
  size_t n = 0;
  RoseCursor cursor(design, domain);
  while (cursor.Next()) ++n;
  return n;
}

// The instance of that class made last, or null.
template <class T>
T* Last(RoseDesign* design) {
  T* last = nullptr;
  RoseCursor cursor(design, T::Domain());
  while (RoseObject* object = cursor.Next()) last = rose_cast<T>(object);
  return last;
}

// The GlobalId of an entity named so (as a record by its "Record n").
inline std::string GlobalIdOfName(const wchar_t* name) {
  auto* probe = ifc2x3::IfcWall::Create(nullptr);
  probe->SetGlobalIdFromName(name);
  std::string id = probe->GlobalId();
  delete probe;
  return id;
}

}  // namespace tarquen::testing

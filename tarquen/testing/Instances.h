// Counts and finds the instances of a class in a design.
#pragma once

#include <cstddef>

#include <stepkit/rose.h>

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

}  // namespace tarquen::testing

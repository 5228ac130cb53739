// The instances of one class in a design, for code that walks a written model.
#pragma once

#include <vector>

#include <stepkit/rose.h>

// The instances of T (subtypes included) in design order.
template <class T>
std::vector<T*> RoseInstancesOf(RoseDesign* design) {
  std::vector<T*> out;
  RoseCursor cursor(design, T::Domain());
  while (RoseObject* object = cursor.Next())
    if (T* typed = rose_cast<T>(object)) out.push_back(typed);
  return out;
}

// Systems the exported elements join, written at save.
#pragma once

#include <tarquen/EntityTypes.h>

class RoseObject;

class SystemGroups {
 public:
  SystemGroups() = default;
  // The systems that the values of the view definition's system paths in the
  // rows name: the entity joins each.
  void AddElementByDataGroups(RoseObject* entity, ListModel* rows);
  void SavePass();
};

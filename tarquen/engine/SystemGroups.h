// Systems the exported elements join, written at save.
#pragma once

class SystemGroups {
 public:
  SystemGroups() = default;
  void SavePass();
};

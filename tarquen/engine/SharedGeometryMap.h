// Representation maps of shared geometry, by name.
#pragma once

class SharedGeometryMap {
 public:
  SharedGeometryMap() = default;
};

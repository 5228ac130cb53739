// The quantity monitor a product owns: host quantity records of one element.
#pragma once

class ElementQuantities {
 public:
  ElementQuantities() = default;
  virtual ~ElementQuantities() = default;
};

// The quantity monitor a product owns: host quantity records of one element,
// written as base-quantity rows into the product's property rows.
#pragma once

#include <tarquen/EntityTypes.h>

class ElementQuantities {
 public:
  // A value in host units with its unit type ("bWorkingUnitsType",
  // "bAreaUnitsType", "bVolumeUnitsType").
  struct Value {
    double value = 0.0;
    const wchar_t* unitType = L"bWorkingUnitsType";
  };

  ElementQuantities() = default;
  virtual ~ElementQuantities() = default;
  ElementQuantities(const ElementQuantities&) = delete;
  ElementQuantities& operator=(const ElementQuantities&) = delete;

  static ElementQuantities* InitFromElement(KCElementDescr* element, double scale);
  static ElementQuantities* InitFromFormRecipes(vnformrecipelist* recipes, double scale, bool allRecipes);

  void SetTargetList(ListModel* rows) { m_targetRows = rows; }
  ListModel* GetTargetList() const { return m_targetRows; }
  Value GetVolume(bool gross) const;
  // Writes nothing for a value below single-precision epsilon or without a target list.
  void AddBaseQuantity(const wchar_t* name, const Value& value);

 protected:
  double m_lengthScale = 1.0;
  ListModel* m_targetRows = nullptr;  // not owned
};

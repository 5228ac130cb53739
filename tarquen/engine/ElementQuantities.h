// The quantity monitor a product owns: host quantity records of one element,
// written as base-quantity rows into the product's property rows.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <tarquen/EntityTypes.h>

#include "engine/DataGroupListModel.h"

struct vntallyrainfo;
struct vnfeature;

// The base quantities a monitor writes, named as their rows: the one list that the writers and
// the check of who can read the rows (BaseQuantityReaders) take the names from.
enum class BaseQuantity : int {
  GrossVolume,
  NetVolume,
  GrossSideArea,
  NetSideArea,
  GrossFootprintArea,
  NetFootprintArea,
  Length,
  Width,
  Height,
  Depth,
  GrossSectionArea,
  OuterSurfaceArea,
  Perimeter,
  GrossArea,
  NetArea,
  AreaOfOpenings,
  Area,
  Nominal,
};
const wchar_t* BaseQuantity_name(BaseQuantity quantity);
// Whether the text is the name of one of them, without regard to case.
bool BaseQuantity_isName(const wchar_t* text);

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

  // One record of the element's own quantities, without net values. Unmeasured: nothing read.
  static ElementQuantities* InitFromElement(KCElementDescr* element, double scale, bool measured = true);
  // One record per recipe that can be measured (only the first unless all),
  // and the range of every recipe. Unmeasured: no records and no range, each recipe only asked
  // whether it could be measured, with message 193 where it could not, as when measured.
  static ElementQuantities* InitFromFormRecipes(vnformrecipelist* recipes, double scale, bool allRecipes,
                                                bool measured = true);

  // False when nothing can observe the rows (BaseQuantityReaders): none are written then.
  bool IsMeasured() const { return m_measured; }

  void SetTargetList(ListModel* rows) { m_targetRows = rows; }
  ListModel* GetTargetList() const { return m_targetRows; }
  // Writes nothing for a value below single-precision epsilon or without a target list.
  void AddBaseQuantity(BaseQuantity quantity, const Value& value);

  Value GetVolume(bool gross) const;
  Value GetBaseArea(bool gross) const;
  Value GetTopBottomArea(bool gross) const;
  Value GetSideArea(bool gross, double factor) const;
  Value GetOpeningsArea() const;
  Value GetMaxLength() const;
  Value GetLengthAlongRecipes() const;
  Value GetTotalWidth() const;
  Value GetRangeExtent(int axis) const;
  // Measures of one opening feature; -1 when they cannot be read.
  double GetFeatureFaceArea(vnfeature* feature, bool topAndBase) const;
  double GetFeatureDepth(vnfeature* feature) const;
  double GetFeatureToolArea(vnfeature* feature) const;
  double GetFeatureVolume(vnfeature* feature) const;
  // Both of one feature from one measurement, as the two calls above give them.
  struct FeatureMeasures {
    double area;
    double volume;
  };
  FeatureMeasures GetFeatureAreaAndVolume(vnfeature* feature, bool topAndBase) const;

 protected:
  struct InfoFree {
    void operator()(vntallyrainfo* info) const;
  };
  using Info = std::unique_ptr<vntallyrainfo, InfoFree>;
  struct Record {
    Info gross;
    Info net;
  };
  const vntallyrainfo* Infos(const Record& record, bool gross) const {
    return gross ? record.gross.get() : record.net.get();
  }

  double m_lengthScale = 1.0;
  bool m_measured = true;
  std::vector<Record> m_records;
  // Low x, y, z, high x, y, z; none for an element.
  std::unique_ptr<double[]> m_range;
  ListModel* m_targetRows = nullptr;           // not owned
  std::optional<QuantityDivisors> m_divisors;  // of m_lengthScale, made at the first quantity written
};

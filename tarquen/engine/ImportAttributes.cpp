// Attribute values of the current object of an import iteration as text:
// rows of (attribute, defining class, value), and references "Class.Attribute"
// in the value cells of property rows replaced by the attribute's value.
// Values are the file's, not scaled.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/port/ctype.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <tarquen/TarquenApi.h>
#include <velmora/step/StepCodec.h>

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcCovering.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcFooting.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcPile.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcRailing.h"
#include "ifc2x3/IfcRamp.h"
#include "ifc2x3/IfcRoof.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcStair.h"
#include "ifc2x3/IfcStairFlight.h"
#include "ifc2x3/IfcWindow.h"

namespace {

// The value cell of an attribute row holds 256 characters with its end.
constexpr size_t kValueChars = 255;

// Reals of rows carry a blank after them, the sizes of doors and windows none.
enum class Kind { Text, Number, Real, Size, Depth };

// Row filter for kAttributes: true when rose_cast to T succeeds.
template <class T>
bool Is(RoseObject* object) {
  return rose_cast<T>(object) != nullptr;
}

struct Attribute {
  const char* name;
  const char* definer;  // the class that defines it, as cell 1 names it
  Kind kind;
  // Chooses the objects that get this row.
  bool (*appliesTo)(RoseObject*);
};

// In the order of the rows; an object gets the rows of every class it is of.
constexpr Attribute kAttributes[] = {
    {"CompositionType", "IfcSpatialStructureElement", Kind::Number, Is<ifc2x3::IfcSpatialStructureElement>},
    {"LongName", "IfcSpatialStructureElement", Kind::Text, Is<ifc2x3::IfcSpatialStructureElement>},
    {"ConstructionType", "IfcPile", Kind::Number, Is<ifc2x3::IfcPile>},
    {"PredefinedType", "IfcPile", Kind::Number, Is<ifc2x3::IfcPile>},
    {"Description", "IfcRoot", Kind::Text, Is<ifc2x3::IfcRoot>},
    {"Name", "IfcRoot", Kind::Text, Is<ifc2x3::IfcRoot>},
    {"Elevation", "IfcBuildingStorey", Kind::Real, Is<ifc2x3::IfcBuildingStorey>},
    {"ElevationOfRefHeight", "IfcBuilding", Kind::Real, Is<ifc2x3::IfcBuilding>},
    {"ElevationOfTerrain", "IfcBuilding", Kind::Real, Is<ifc2x3::IfcBuilding>},
    {"ElevationWithFlooring", "IfcSpace", Kind::Real, Is<ifc2x3::IfcSpace>},
    {"InteriorOrExteriorSpace", "IfcSpace", Kind::Number, Is<ifc2x3::IfcSpace>},
    {"Height", "IfcSpace", Kind::Depth, Is<ifc2x3::IfcSpace>},
    {"LongName", "IfcProject", Kind::Text, Is<ifc2x3::IfcProject>},
    {"Phase", "IfcProject", Kind::Text, Is<ifc2x3::IfcProject>},
    {"NumberOfRiser", "IfcStairFlight", Kind::Number, Is<ifc2x3::IfcStairFlight>},
    {"NumberOfTreads", "IfcStairFlight", Kind::Number, Is<ifc2x3::IfcStairFlight>},
    {"ObjectType", "IfcObject", Kind::Text, Is<ifc2x3::IfcObject>},
    {"Tag", "IfcElement", Kind::Text, Is<ifc2x3::IfcElement>},
    {"OverallHeight", "IfcDoor", Kind::Size, Is<ifc2x3::IfcDoor>},
    {"OverallWidth", "IfcDoor", Kind::Size, Is<ifc2x3::IfcDoor>},
    {"OverallHeight", "IfcWindow", Kind::Size, Is<ifc2x3::IfcWindow>},
    {"OverallWidth", "IfcWindow", Kind::Size, Is<ifc2x3::IfcWindow>},
    {"PredefinedType", "IfcCovering", Kind::Number, Is<ifc2x3::IfcCovering>},
    {"PredefinedType", "IfcFooting", Kind::Number, Is<ifc2x3::IfcFooting>},
    {"PredefinedType", "IfcRailing", Kind::Number, Is<ifc2x3::IfcRailing>},
    {"PredefinedType", "IfcSlab", Kind::Number, Is<ifc2x3::IfcSlab>},
    {"ShapeType", "IfcRamp", Kind::Number, Is<ifc2x3::IfcRamp>},
    {"ShapeType", "IfcRoof", Kind::Number, Is<ifc2x3::IfcRoof>},
    {"ShapeType", "IfcStair", Kind::Number, Is<ifc2x3::IfcStair>},
};

// The value as text; false when the attribute is unset. References put no
// blank after a real.
bool ValueText(RoseObject* object, const Attribute& attribute, bool inRow, std::wstring* out) {
  // Depth rows do not read an attribute: the value is the product's body depth, and such a row
  // always has a value.
  if (attribute.kind == Kind::Depth) {
    *out = ImportRealText(rose_cast<ifc2x3::IfcProduct>(object)->GetBodyDepth(), inRow, kValueChars);
    return true;
  }
  // An unknown or unset attribute gives false, which leaves an empty value cell in the rows.
  const RoseAttribute* slot = object->FindAttribute(attribute.name);
  if (!slot || !object->IsSet(slot)) return false;
  switch (attribute.kind) {
    case Kind::Text:
      *out = wcs2ifc_Decode(object->GetString(slot), CP_UTF8).c_str();
      return true;
    case Kind::Number: {
      // Enumerations are written as their index through GetEnum, other numbers through GetInteger.
      const RoseDomain* type = slot->Underlying();
      const bool enumeration = type && type->IsEnumeration();
      *out = pw::FormatW(L"%d", enumeration ? object->GetEnum(slot) : object->GetInteger(slot));
      return true;
    }
    // Real and Size share this path; only Real rows in a table get the trailing blank, while Size
    // rows and references never do.
    default:
      *out = ImportRealText(object->GetDouble(slot), inRow && attribute.kind == Kind::Real, kValueChars);
      return true;
  }
}

void SetCell(ListRow* row, int column, const wchar_t* text) {
  if (ListCell* cell = hsaListRow_getCellAtIndex(row, column)) hsaListCell_setDisplayText(cell, text);
}

// The attribute a reference names: the text between its first point and the
// next one.
std::wstring_view ReferencedName(std::wstring_view reference) {
  // "IfcSpace.Height" gives "Height", "A.B.C" gives "B", and text without a point gives an empty
  // name that matches nothing.
  const size_t point = reference.find(L'.');
  if (point == std::wstring_view::npos) return {};
  const std::wstring_view rest = reference.substr(point + 1);
  return rest.substr(0, rest.find(L'.'));
}

const Attribute* FindReferenced(RoseObject* object, std::wstring_view name) {
  if (name.empty()) return nullptr;
  for (const Attribute& attribute : kAttributes) {
    // Depth rows are never matched by a reference. Names compare case-insensitively by widening
    // each narrow character. The first matching entry in table order wins, so "name" on an IfcRoot
    // object finds Name.
    if (attribute.kind == Kind::Depth || !attribute.appliesTo(object)) continue;
    const std::string_view own(attribute.name);
    if (own.size() == name.size() && std::equal(own.begin(), own.end(), name.begin(), [](char a, wchar_t b) {
          return pw::ToLower(static_cast<wchar_t>(a)) == pw::ToLower(b);
        }))
      return &attribute;
  }
  return nullptr;
}

}  // namespace

std::wstring ImportRealText(double value, bool trailingBlank, size_t maxChars) {
  // "%lf" writes six decimals, so 2.5 becomes "2.500000".
  std::wstring text = pw::FormatW(L"%lf", value);
  // "%lf" writes every integer digit: 1e300 alone takes 308 characters.
  if (text.size() + (trailingBlank ? 1 : 0) > maxChars) text = pw::ShortestText(value);
  if (trailingBlank) text.push_back(L' ');
  return text;
}

void ImportAttributeRows(RoseObject* object, ListModel* rows) {
  // The name and class cells as host text, made once.
  static const std::vector<std::pair<std::wstring, std::wstring>> kCells = [] {
    std::vector<std::pair<std::wstring, std::wstring>> cells;
    for (const Attribute& attribute : kAttributes)
      cells.emplace_back(pw::FromUtf8(attribute.name), pw::FromUtf8(attribute.definer));
    return cells;
  }();
  std::wstring value;
  for (size_t i = 0; i < std::size(kAttributes); ++i) {
    const Attribute& attribute = kAttributes[i];
    if (!attribute.appliesTo(object)) continue;
    // A value that cannot be read still gives a row, with an empty value cell.
    if (!ValueText(object, attribute, true, &value)) value.clear();
    ListRow* row = hsaListRow_create(rows);
    // When the row cannot be created, that attribute is left out and the loop goes on.
    if (!row) continue;
    SetCell(row, 0, kCells[i].first.c_str());
    SetCell(row, 1, kCells[i].second.c_str());
    SetCell(row, 2, value.c_str());
    hsaListModel_insertRow(rows, row, -1);
  }
}

void ImportAttributeReferences(RoseObject* object, ListModel* rows) {
  std::wstring value;
  const int count = hsaListModel_getRowCount(rows);
  for (int i = 0; i < count; ++i) {
    // Column 3 holds the reference; a cell is rewritten only when its reference names a set
    // attribute of this object, otherwise its text stays.
    ListCell* cell = hsaListModel_getCellAtIndexes(rows, i, 3);
    const wchar_t* text = cell ? hsaListCell_getDisplayText(cell) : nullptr;
    const Attribute* attribute = text ? FindReferenced(object, ReferencedName(text)) : nullptr;
    if (attribute && ValueText(object, *attribute, false, &value)) hsaListCell_setDisplayText(cell, value.c_str());
  }
}

// Fills the attribute rows for the iteration's current object; fails when there is no current
// object or no row model.
VNTarquenResult VNTarquenModel_getObjectInfoModel(VNTarquenModel* model, void** iterator, ListModel* rows) {
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !rows) return VNTarquen_FAILURE;
  ImportAttributeRows(current, rows);
  return VNTarquen_SUCCESS;
}

// Replaces references in existing rows rather than adding rows; fails on the same conditions as
// the row version.
VNTarquenResult VNTarquenModel_getObjectInfo(VNTarquenModel* model, void** iterator, ListModel* rows) {
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !rows) return VNTarquen_FAILURE;
  ImportAttributeReferences(current, rows);
  return VNTarquen_SUCCESS;
}

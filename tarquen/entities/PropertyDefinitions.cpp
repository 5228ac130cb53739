// The property set definitions related to an object, as the import reads
// them: as rows, as "PROPERTY" text lines, as the draughting symbology, and a
// quantity found by its name.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/framework/ids.h>
#include <hsa/port/textutil.h>
#include <velmora/step/StepCodec.h>

#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcPhysicalQuantity.h"
#include "ifc2x3/IfcPropertySetDefinition.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"

namespace {

// The catalog text "Name$Description" of a set's relation holds 511 bytes at most.
constexpr size_t kCatalogTextBytes = 511;
constexpr std::string_view kDraughtingSet = "Pset_Draughting";

bool IsDraughtingSet(ifc2x3::IfcPropertySetDefinition* set) {
  // An unset Name compares as empty. The match ignores case.
  return pw::EqualNoCase(std::string_view(set->isset_Name() ? set->Name() : ""), kDraughtingSet);
}

// Cut at a byte limit without splitting a UTF-8 character.
void CutUtf8(std::string& text, size_t bytes) {
  // Example: with a limit of 511, if byte 511 continues a character that starts at byte 510, end
  // moves back to 510 and that whole character is dropped.
  if (text.size() <= bytes) return;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// The catalog type and item that a set was written with: the Name and
// Description of the last relation that relates it, joined by "$".
std::string CatalogText(ifc2x3::IfcPropertySetDefinition* set) {
  // The set's relations are walked in UsedIn order, and the last one found is kept.
  ifc2x3::IfcRelDefinesByProperties* last = nullptr;
  for (RoseObject* user : set->UsedIn(ifc2x3::IfcRelDefinesByProperties::Domain(), "RelatingPropertyDefinition"))
    if (auto* relation = rose_cast<ifc2x3::IfcRelDefinesByProperties>(user)) last = relation;
  if (!last) return {};
  // An unset Name or Description becomes empty, so a relation with neither gives "$".
  std::string text = last->isset_Name() ? last->Name() : "";
  text.append("$").append(last->isset_Description() ? last->Description() : "");
  CutUtf8(text, kCatalogTextBytes);
  return text;
}

}  // namespace

namespace ifc2x3 {

std::vector<IfcPropertySetDefinition*> IfcObject::GetPropertySetDefinitions() {
  std::vector<IfcPropertySetDefinition*> sets;
  // Sets keep the order in which their relations are found. The duplicate check is a linear
  // search.
  for (RoseObject* object : UsedIn(IfcRelDefinesByProperties::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<IfcRelDefinesByProperties>(object))
      // A set related twice is read once.
      if (IfcPropertySetDefinition* set = relation->RelatingPropertyDefinition();
          set && std::find(sets.begin(), sets.end(), set) == sets.end())
        sets.push_back(set);
  return sets;
}

VNTarquenResult IfcObject::GetPropertySetsListModel(ListModel* out) {
  if (!out) return VNTarquen_FAILURE;
  const std::vector<IfcPropertySetDefinition*> sets = GetPropertySetDefinitions();
  // With no sets at all, the call fails and leaves out untouched. With only the draughting set, it
  // succeeds with no rows added.
  if (sets.empty()) return VNTarquen_FAILURE;
  for (IfcPropertySetDefinition* set : sets)
    if (!IsDraughtingSet(set)) set->AddToListModel(out, CatalogText(set).c_str());
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcObject::GetPropertySetNames(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const std::vector<IfcPropertySetDefinition*> sets = GetPropertySetDefinitions();
  if (sets.empty()) return VNTarquen_FAILURE;
  for (IfcPropertySetDefinition* set : sets) {
    // Each set adds a "PROPERTYNAME,<name>" heading line, followed by its own property strings.
    std::wstring line = L"PROPERTYNAME,";
    if (set->isset_Name()) line.append(wcs2ifc_Decode(set->Name(), CP_UTF8).c_str());
    // The first heading builds the list. Later headings append to it.
    if (*out)
      hsaVNWStringList_append(*out, line.c_str());
    else
      hsaVNWStringList_constructFromWideCharString(out, line.c_str());
    vnwstringlist* properties = nullptr;
    set->GetPropertyStrings(&properties);
    hsaVNWStringList_appendList(*out, &properties);
    // Whatever the append left in the temporary list is freed here.
    hsaVNWStringList_free(&properties);
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcObject::GetDraughtingSymbology(vnsymbology* out) {
  if (!out) return VNTarquen_FAILURE;
  const std::vector<IfcPropertySetDefinition*> sets = GetPropertySetDefinitions();
  if (sets.empty()) return VNTarquen_FAILURE;
  for (IfcPropertySetDefinition* set : sets)
    if (IsDraughtingSet(set)) set->GetSymbology(out);
  return VNTarquen_SUCCESS;
}

IfcPhysicalQuantity* IfcObject::FindQuantity(const char* quantityName, const char* setName) {
  if (!quantityName) return nullptr;
  // The set name defaults to "BaseQuantities". Set and quantity names are compared exactly, with
  // case. The first match is returned, in relation order.
  const std::string_view wantedSet = setName ? setName : "BaseQuantities";
  for (RoseObject* object : UsedIn(IfcRelDefinesByProperties::Domain(), "RelatedObjects")) {
    auto* relation = rose_cast<IfcRelDefinesByProperties>(object);
    auto* quantities = relation ? rose_cast<IfcElementQuantity>(relation->RelatingPropertyDefinition()) : nullptr;
    if (!quantities || !quantities->isset_Name() || wantedSet != quantities->Name() || !quantities->isset_Quantities())
      continue;
    const auto members = quantities->Quantities();
    for (size_t i = 0; i < members.size(); ++i)
      if (IfcPhysicalQuantity* quantity = members[i];
          quantity && quantity->isset_Name() && std::string_view(quantity->Name()) == quantityName)
        return quantity;
  }
  return nullptr;
}

}  // namespace ifc2x3

/*
 * Turns the host's named groups into IFC groups, or folds a group into one of its members.
 * ExportNamedGroups reads each group of a model into a record holding its name, its description,
 * its identity path and the collector's export items for its members. A group holding an assembly,
 * a labelled element or exactly one stair or ramp is folded into that member and not kept. Kept
 * records are indexed by the identity paths of their members, so the groups must be read before
 * their elements are written, when PerElement matches each written object. Finish then writes an
 * IfcGroup and an IfcRelAssignsToGroup for each record that gathered at least one written object.
 */
#include <velmora/export/NamedGroups.h>

#include <string>

#include <hostdata/GraphicGroups.h>
#include <hostdata/Systems.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/namedgroup.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/crt.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcElementAssembly.h>
#include <ifc4/IfcGroup.h>
#include <ifc4/IfcRamp.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcStair.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/ModelCollector.h>
#include <velmora/step/StepCodec.h>

namespace {

// Catalog type under which WriteGroup looks up properties for the IfcGroup it makes, keyed by the
// group's name.
constexpr const wchar_t* kGroupCatalogType = L"IfcGroup";

// The identity path of an item's element, as its exporter makes it.
vnidlist* ItemPath(const CExportItem* item) {
  const auto* element = item ? item->GetElement() : nullptr;
  const KCElementDescr* descriptor = element ? element->GetElementDescrCP() : nullptr;
  vnidlist* path = nullptr;
  // The result is null when the item, its element or its descriptor is missing, or when
  // construction fails. The caller owns a non-null result, which KeepGroup hands to an
  // OwnedIdPath.
  if (descriptor && hsaVNIdList_constructFromElmdscr(&path, descriptor) != HSA_SUCCESS) hsaVNIdList_free(&path);
  return path;
}

bool IsLabelledType(const CExportItem* item) {
  // Called only on members already checked to have an element, so the element is not null-checked
  // here.
  const KCElementDescr* descriptor = item->GetElement()->GetElementDescrCP();
  if (!descriptor) return false;
  // Texts and text nodes are labelled.
  const int type = hsaElement_getType(&descriptor->el);
  return type == HSA_TEXT_ELM || type == HSA_TEXT_NODE_ELM;
}

// The graphic group whose forms make one product with the item's; 0 for a product of its own.
uint32_t ProductGraphicGroupOf(const CExportItem* item) {
  const auto* element = item->GetElement();
  const KCElementDescr* descriptor = element ? element->GetElementDescrCP() : nullptr;
  CClassMappingElem* mapping = item->GetMapping();
  // Also gives 0 when the item has no descriptor or no class mapping.
  return descriptor && mapping ? hostdata::ProductGraphicGroup(*descriptor, mapping->Label()) : 0;
}

std::string Utf8(const WString& text) { return wcs2ifc_Utf8(text); }
WString Wide(const char* text) { return wcs2ifc_Decode(text ? text : "", CP_UTF8); }

}  // namespace

CNamedGroups::CNamedGroups() = default;
CNamedGroups::~CNamedGroups() = default;

// Compares the lists' contents and not their addresses, so a path built separately for the same
// element finds a stored key.
bool CNamedGroups::PathLess::operator()(const vnidlist* a, const vnidlist* b) const {
  return hsaVNIdList_compare(a, b) < 0;
}

void CNamedGroups::ExportNamedGroups(PlxModelRef* model) {
  if (!model) return;
  // The callback returns success for every group, so one group that cannot be read does not stop
  // the traversal.
  hsaNamedGroup_traverseGroups(
      model,
      [](KCElementDescr* groupElement, void* self) {
        static_cast<CNamedGroups*>(self)->ReadGroup(groupElement);
        return static_cast<int>(HSA_SUCCESS);
      },
      this);
}

void CNamedGroups::ReadGroup(const KCElementDescr* groupElement) {
  hsa::Owned<hsaNamedGroup_free> group;
  // A descriptor that is not a named group, or one the host does not mark for export, yields no
  // record.
  if (!groupElement || hsaNamedGroup_fromElementDescr(group.Out(), groupElement) != HSA_SUCCESS || !group) return;
  hostdata::NamedGroupTexts texts;
  if (!hostdata::ReadExportedNamedGroup(group, texts)) return;
  auto record = std::make_unique<CNamedGroupRecord>();
  record->name = texts.name;
  record->description = texts.description;
  // The group's own path becomes part of the global id name of an IfcGroup that WriteGroup makes.
  hsaVNIdList_constructFromElmdscr(record->idPath.Out(), groupElement);

  const CExportContext* context = CExportContext::GetCurrent();
  CModelCollector* collector = context ? context->Collector() : nullptr;
  // Walk carries the record and the collector through the traversal's void pointer.
  struct Walk {
    CNamedGroupRecord* record;
    CModelCollector* collector;
  } walk{record.get(), collector};
  hsaNamedGroup_traverseMembers(
      group,
      [](NamedGroup* g, int index, void* data) {
        auto* w = static_cast<Walk*>(data);
        const NamedGroupMember* member = hsaNamedGroup_getMember(g, index);
        // Members without an element reference are skipped without ending the traversal, as is
        // every member when there is no current collector.
        if (!member || !member->GetElementRef() || !w->collector) return static_cast<int>(HSA_SUCCESS);
        const CModelRecord* model = w->collector->FindRecord(member->GetModelRefP());
        CExportItem* item =
            model ? ItemList_FindByElementId(model->items, elementRef_getElementId(member->GetElementRef())) : nullptr;
        // Only members that the collector holds as export items are kept, so a member of an
        // unexported model is dropped.
        if (item) w->record->members.push_back(item);
        return static_cast<int>(HSA_SUCCESS);
      },
      &walk);

  // The member the group folds into, or the one that is its IfcGroup.
  CExportItem* foldInto = nullptr;
  CExportItem* groupObject = nullptr;
  CExportItem* stairOrRamp = nullptr;
  int stairsAndRamps = 0;
  // The first IfcGroup member, assembly or labelled element ends the scan. Stairs and ramps met
  // before it are counted, but only matter when the scan finds neither.
  for (CExportItem* item : record->members) {
    const CClassMappingElem* mapping = item->GetMapping();
    if (!mapping || !item->GetElement() || !mapping->IfcClass()) continue;
    if (mapping->IsKindOf(ifc4::IfcGroup::Domain())) {
      groupObject = item;
      break;
    }
    if (mapping->IsKindOf(ifc4::IfcElementAssembly::Domain()) ||
        (IsLabelledType(item) && mapping->IsKindOf(ifc4::IfcElement::Domain()))) {
      foldInto = item;
      break;
    }
    if (mapping->IsKindOf(ifc4::IfcStair::Domain()) || mapping->IsKindOf(ifc4::IfcRamp::Domain())) {
      ++stairsAndRamps;
      stairOrRamp = item;
    }
  }
  // For example, members {stair, wall, railing} give one stair, so the wall and railing fold into
  // the stair. Members {stair, ramp, wall} give two, so the group is kept.
  if (!foldInto && !groupObject && stairsAndRamps == 1) foldInto = stairOrRamp;
  // A folded group writes no IfcGroup, and its record is dropped here.
  if (foldInto) {
    for (CExportItem* item : record->members)
      if (item != foldInto) Fold(foldInto, item);
    return;
  }
  // groupObject may be null, and WriteGroup then makes a new IfcGroup.
  KeepGroup(std::move(record), groupObject);
}

void CNamedGroups::Fold(CExportItem* into, CExportItem* member) {
  CExportItemList* list = member->GetOwner();
  const uint32_t graphicGroup = ProductGraphicGroupOf(member);
  // The member is added even when it has no list or no product graphic group.
  into->AddMember(member);
  if (!list || !graphicGroup) return;
  // The list's forms indexed once, when a fold first meets a product of several forms in it.
  auto [index, made] = m_productForms.try_emplace(list);
  // The index reflects the list as it stood at the first fold that reached it; items added to the
  // list later are not in it.
  if (made)
    for (const auto& item : list->GetItems())
      if (const uint32_t number = item ? ProductGraphicGroupOf(item.get()) : 0)
        index->second.emplace(number, item.get());
  const auto [first, last] = index->second.equal_range(graphicGroup);
  // Pulls in every other form of the member's product, skipping the target itself and forms no
  // longer owned by this list.
  for (auto form = first; form != last; ++form)
    if (form->second != into && form->second->GetOwner() == list) into->AddMember(form->second);
}

void CNamedGroups::KeepGroup(std::unique_ptr<CNamedGroupRecord> record, CExportItem* groupObject) {
  CNamedGroupRecord* kept = record.get();
  // m_records owns the record; the indexes below hold only raw pointers to it.
  m_records.push_back(std::move(record));
  // The indexes' keys are owned by m_paths.
  const auto keep = [this](OwnedIdPath& path) -> const vnidlist* { return m_paths.emplace_back(path.Release()).get(); };
  for (CExportItem* item : kept->members) {
    OwnedIdPath path(ItemPath(item));
    if (!path) continue;
    // An IfcGroup member's path maps to a single record, and a later group naming the same object
    // replaces the earlier one.
    if (item == groupObject) {
      auto found = m_groupObjects.find(path);
      if (found == m_groupObjects.end()) found = m_groupObjects.emplace(keep(path), nullptr).first;
      found->second = kept;
    } else {
      // A member's path maps to every kept group that holds it, so one object can be assigned to
      // several groups.
      auto found = m_members.find(path);
      if (found == m_members.end()) found = m_members.emplace(keep(path), std::vector<CNamedGroupRecord*>{}).first;
      found->second.push_back(kept);
    }
  }
}

// Called once for each written object, with the path of the element that produced it.
void CNamedGroups::PerElement(const WrittenObject& written) {
  auto* object = rose_cast<ifc4::IfcObjectDefinition>(written.object);
  if (!object || !written.idPath) return;
  if (const auto found = m_groupObjects.find(written.idPath); found != m_groupObjects.end()) {
    // A group object is recorded as its record's group and is never added to the record's members.
    if (auto* group = rose_cast<ifc4::IfcGroup>(object)) found->second->group = group;
    return;
  }
  const auto found = m_members.find(written.idPath);
  if (found == m_members.end()) return;
  for (CNamedGroupRecord* record : found->second) {
    // The relation is made when the first member is written, in that member's design; Finish
    // writes only records that have one.
    if (!record->relation) record->relation = ifc4::IfcRelAssignsToGroup::Create(object->Design());
    auto related = record->relation->init_RelatedObjects();
    // Avoids listing the same object twice when the same path is written more than once.
    if (!related.contains(object)) related.push_back(object);
  }
}

void CNamedGroups::Finish() {
  for (const auto& record : m_records)
    if (record->relation) WriteGroup(*record);
}

// A group object written by the export keeps its IfcGroup, whose name is merged with the named
// group's. Otherwise a new IfcGroup is made, with a global id derived from the group's identity
// path.
void CNamedGroups::WriteGroup(CNamedGroupRecord& record) {
  std::wstring key = L"Named group ";
  RoseDesign* design = record.relation->Design();
  if (ifc4::IfcGroup* group = record.group) {
    const WString own = Wide(group->isset_Name() ? group->Name() : "");
    // With the record named "Doors": an empty own name becomes "Doors", "doors" is kept as it is,
    // and "Frame" becomes "Doors - Frame".
    if (own.empty())
      group->Name(Utf8(record.name));
    else if (_wcsicmp(own.c_str(), record.name.c_str()) != 0)
      group->Name(Utf8(record.name) + " - " + Utf8(own));
  } else {
    wchar_t* pathText = nullptr;
    // key becomes "Named group " followed by the path's text. When the text cannot be had, key
    // stays "Named group ".
    if (record.idPath && hsaVNIdList_getString(record.idPath, &pathText) == HSA_SUCCESS && pathText) key += pathText;
    hsaVNIdClass_freeMem(pathText);
    ifc4::IfcGroup* made = ifc4::IfcGroup::Create(design);
    if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) ids->AssignFromName(made, Utf8(key).c_str(), nullptr);
    made->Name(Utf8(record.name));
    made->Description(Utf8(record.description));
    // Properties are attached only when the catalog has an item of this type named after the
    // group.
    if (CExportPropsDGofCatItem::CatalogItemExists(kGroupCatalogType, record.name.c_str())) {
      CExportPropsDGofCatItem properties(kGroupCatalogType, record.name.c_str());
      properties.Export(made, nullptr);
    }
    record.group = made;
  }
  ifc4::IfcRelAssignsToGroup* relation = record.relation;
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
    ids->AssignFromName(relation, Utf8(key).c_str(), record.group);
  relation->RelatingGroup(record.group);
  // The relation copies whatever name and description the group ended up with.
  if (record.group->isset_Name()) relation->Name(record.group->Name());
  if (record.group->isset_Description()) relation->Description(record.group->Description());
}

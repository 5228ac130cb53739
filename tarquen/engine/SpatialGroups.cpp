// The groups the spatial structure data drives: a system per reference nested two levels below the
// master model (ORLUND_CREATE_SYSTEMS_FROM_REFERENCES), and the host's named groups of each model
// as IfcGroups of the products exported for their members.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <hostdata/Systems.h>
#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/namedgroup.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcGroup.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcRelServicesBuildings.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcSystem.h"

namespace {

constexpr const wchar_t* SYSTEMS_FROM_REFERENCES = L"ORLUND_CREATE_SYSTEMS_FROM_REFERENCES";
constexpr int ITERATE_REFERENCES = 2;
constexpr int ONE_LEVEL_DOWN = 1;

using HostElement = std::pair<const void*, const void*>;  // element reference, model

RoseDesign* ModelDesign() { return CurrentModelContext_getDesign(); }

template <class T>
T* Made(T* entity) {
  entity->InitGlobalIdAndOwner();
  return entity;
}

void AddToModel(ifc2x3::IfcRoot* entity) { VNTarquenModel::AddRoot(CurrentModelContext_get()->model, entity); }

// The model that is the parent of a parent without parent: two levels below the master model.
bool IsSecondLevelReference(PlxModelRef* model) {
  PlxModelRef* parent = hsaModelRef_getParent(model);
  PlxModelRef* grandparent = parent ? hsaModelRef_getParent(parent) : nullptr;
  return grandparent && !hsaModelRef_getParent(grandparent);
}

}  // namespace

struct SpatialStructureData::NamedGroupMembers {
  // The first product of the data set made for each host element, built for the first member.
  std::optional<std::map<HostElement, ifc2x3::IfcProduct*>> products;
  // Of the group being exported, in member order.
  std::vector<ifc2x3::IfcObjectDefinition*> members;
};

void SpatialStructureData::UpdateSystemGroup(PlxModelRef* model) {
  m_currentSystem = nullptr;
  m_pendingSystemReference = nullptr;
  std::wstring value;
  if (!model || hsaSystem_getCfgVar(value, SYSTEMS_FROM_REFERENCES) != 0 || _wtoi(value.c_str()) == 0) return;
  PlxModelRef* reference = model;
  while (reference && !IsSecondLevelReference(reference)) reference = hsaModelRef_getParent(reference);
  if (!reference) return;
  // Made with its first product: a system of no member would break the schema's rule.
  if (const auto found = m_systems.find(reference); found != m_systems.end())
    m_currentSystem = found->second;
  else
    m_pendingSystemReference = reference;
}

void SpatialStructureData::JoinCurrentSystem(ifc2x3::IfcProduct* product) {
  if (m_pendingSystemReference) {
    m_currentSystem =
        m_systems.emplace(m_pendingSystemReference, CreateSystemGroup(m_pendingSystemReference)).first->second;
    m_pendingSystemReference = nullptr;
  }
  if (m_currentSystem) m_currentSystem->init_RelatedObjects().add(product);
}

ifc2x3::IfcRelAssignsToGroup* SpatialStructureData::CreateSystemGroup(PlxModelRef* reference) {
  RoseDesign* design = ModelDesign();
  auto* system = Made(ifc2x3::IfcSystem::Create(design));
  const PlxAttachment* attachment = hsaRefFile_getInfo(reference);
  system->Name(wcs2ifc_Utf8(attachment ? attachment->GetAttachDescription() : std::wstring()));
  AddToModel(system);
  // A reference placed element by element has no structure of its own to serve, nor has a record
  // without entity: RelatedBuildings may not be empty.
  if (Corvane::IFC::CSpatialStructureElement* element = ResolveModelElement(reference))
    if (SpatialRecord* record = FindOrCreateRecord(element); record && record->entity) {
      auto* services = Made(ifc2x3::IfcRelServicesBuildings::Create(design));
      services->RelatingSystem(system);
      services->init_RelatedBuildings().add(record->entity);
      AddToModel(services);
    }
  auto* relation = Made(ifc2x3::IfcRelAssignsToGroup::Create(design));
  relation->RelatingGroup(system);
  AddToModel(relation);
  return relation;
}

PlxModelRef* SpatialStructureData::FindNestedReference(uint64_t parentAttachmentId, uint64_t attachmentId) {
  HsaModelRefIterator* iterator = nullptr;
  if (hsaModelRefIterator_create(&iterator, hsaModelRef_getActive(), ITERATE_REFERENCES, ONE_LEVEL_DOWN) != 0)
    return nullptr;
  PlxModelRef* found = nullptr;
  while (PlxModelRef* ref = hsaModelRefIterator_getNext(iterator)) {
    if (!hsaModelRef_isReference(ref) && !hsaModelRef_isNestedReference(ref)) continue;
    if (hsaModelRef_getAttachmentID(ref) == attachmentId &&
        hsaModelRef_getAttachmentID(hsaModelRef_getParent(ref)) == parentAttachmentId) {
      found = ref;
      break;
    }
  }
  hsaModelRefIterator_free(&iterator);
  return found;
}

void SpatialStructureData::ExportNamedGroups(PlxModelRef* model) {
  NamedGroupMembers walk;
  hsaNamedGroup_traverseGroups(model, &SpatialStructureData::ExportNamedGroup, &walk);
}

int SpatialStructureData::ExportNamedGroup(KCElementDescr* groupElement, void* data) {
  auto* walk = static_cast<NamedGroupMembers*>(data);
  if (!walk) return HSA_ERROR;
  NamedGroup* group = nullptr;
  if (hsaNamedGroup_fromElementDescr(&group, groupElement) != HSA_SUCCESS || !group) return HSA_SUCCESS;
  hostdata::NamedGroupTexts texts;
  walk->members.clear();
  if (hostdata::ReadExportedNamedGroup(group, texts))
    hsaNamedGroup_traverseMembers(group, &SpatialStructureData::AddNamedGroupMember, walk);
  hsaNamedGroup_free(&group);
  // Nothing is made for a group none of whose members was exported.
  if (walk->members.empty()) return HSA_SUCCESS;
  const std::string name = wcs2ifc_Utf8(texts.name);
  const std::string description = wcs2ifc_Utf8(texts.description.empty() ? texts.type : texts.description);
  RoseDesign* design = ModelDesign();
  auto* relation = Made(ifc2x3::IfcRelAssignsToGroup::Create(design));
  auto related = relation->init_RelatedObjects();
  for (ifc2x3::IfcObjectDefinition* member : walk->members) related.add(member);
  auto* made = Made(ifc2x3::IfcGroup::Create(design));
  made->Name(name);
  made->Description(description);
  relation->RelatingGroup(made);
  relation->Name(name);
  relation->Description(description);
  return HSA_SUCCESS;
}

int SpatialStructureData::AddNamedGroupMember(NamedGroup* group, int memberIndex, void* data) {
  auto* walk = static_cast<NamedGroupMembers*>(data);
  if (!walk) return HSA_ERROR;
  const NamedGroupMember* member = hsaNamedGroup_getMember(group, memberIndex);
  if (!member || !member->GetElementRef()) return HSA_SUCCESS;
  if (!walk->products) {
    walk->products.emplace();
    RoseCursor cursor(ModelDesign(), ifc2x3::IfcProduct::Domain());
    while (RoseObject* object = cursor.Next())
      if (auto* product = rose_cast<ifc2x3::IfcProduct>(object); product && product->m_elementRef)
        walk->products->try_emplace(HostElement{product->m_elementRef, product->m_modelRef}, product);
  }
  const auto found = walk->products->find(HostElement{member->GetElementRef(), member->GetModelRefP()});
  if (found != walk->products->end()) walk->members.push_back(found->second);
  return HSA_SUCCESS;
}

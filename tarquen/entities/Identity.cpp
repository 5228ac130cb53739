// Identity of rooted entities: the host id list kept with the entity, the
// GlobalId rules, lookup by GlobalId, the model's owner history and the
// material association.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include <hostdata/Identity.h>
#include <hsa/framework/ids.h>
#include <hsa/port/guid.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/ScriptMapping.h"
#include "ifc2x3/IfcActorRole.h"
#include "ifc2x3/IfcApplication.h"
#include "ifc2x3/IfcFeatureElementSubtraction.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOrganization.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcPerson.h"
#include "ifc2x3/IfcPersonAndOrganization.h"
#include "ifc2x3/IfcRelAssociatesMaterial.h"
#include "ifc2x3/IfcRoot.h"
#include "ifc2x3/IfcVirtualElement.h"

namespace {

constexpr int GLOBAL_ID_CHARS = 22;
constexpr const char* NO_ELEMENT = "UNKNOWN";
constexpr const char* ELEMENT_WITHOUT_IDS = "UNKNOWN#2";

std::string GuidText(vnid* id) {
  wchar_t text[GLOBAL_ID_CHARS + 1] = {};
  if (!id || hsaVNId_getGuidString(id, text, GLOBAL_ID_CHARS + 1) != 0) return {};
  return wcs2ifc_Encode(text, CP_UTF8);
}

// Puts the GlobalId text of a GUID, as the host writes an id's GUID (made for most instances written).
void PutGlobalId(ifc2x3::IfcRoot* entity, const GUID& guid) {
  const pw::Ifc22Chars text = pw::GuidToIfc22Chars(guid);
  entity->GlobalId(std::string_view(text.data(), text.size()));
}

// Whether the entity's GlobalId is the text of a GUID.
bool HasGuidGlobalId(const ifc2x3::IfcRoot* entity) {
  GUID guid{};
  const char* globalId = entity->GlobalId();
  return globalId && pw::Ifc22ToGuid(std::string_view(globalId), &guid);
}

// The model being written whose next record name gives an entity without ids its GlobalId: none
// outside an open model, and none for a model read from a file. The names of records are counts,
// which the next export counts again: a product read under one would come back with the GlobalId
// that export gives another instance.
VNTarquenModel* RecordModel() {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  return model && model->design && model->forWrite ? model : nullptr;
}

// The same sequence of creations in one export gives the same names; a count that fell
// (instances deleted) never gives a name again. The name is in UTF-8, as GUIDs of names take it.
// `uncounted`: instances taken as being in the design that are not (yet) there.
struct RecordName {
  char text[32] = "Record ";
  const char* c_str() const { return text; }
};
RecordName NextRecordName(VNTarquenModel* model, uint64_t uncounted = 0) {
  const uint64_t count = std::max(model->design->InstanceCount() + uncounted, model->lastRecordName + 1);
  model->lastRecordName = count;
  RecordName name;
  *std::to_chars(name.text + 7, std::end(name.text) - 1, static_cast<long>(count)).ptr = '\0';
  return name;
}

// Host ids of the GUID of the name (UTF-8), kept on the entity, whose GlobalId they become.
void SetIdsFromGuid(ifc2x3::IfcRoot* entity, const GUID& guid) {
  vnidlist* ids = nullptr;
  if (hsaVNIdList_construct(&ids, 0) != 0) return;
  hsaVNId_setGuid(hsaVNIdList_getId(ids, 0), &guid);
  hsaVNIdList_free(&entity->m_hostIds);
  entity->m_hostIds = ids;
  PutGlobalId(entity, guid);
}

void SetIdsFromName(ifc2x3::IfcRoot* entity, const char* name) { SetIdsFromGuid(entity, SkyrnUtil_GUIDfromName(name)); }

RoseDesign* DesignOf(RoseObject* entity) {
  RoseDesign* design = entity->Design();
  return design ? design : RoseDesign::Current();
}

// A host text in the host's narrow form; null stays null.
class NarrowText {
 public:
  explicit NarrowText(const vnwstring* text) {
    if (text) hsaVNWString_getCharString(text, &m_text);
  }
  ~NarrowText() { hsaVNWStringClass_freeMem(m_text); }
  NarrowText(const NarrowText&) = delete;
  NarrowText& operator=(const NarrowText&) = delete;
  const char* get() const { return m_text; }
  bool empty() const { return !m_text || !*m_text; }

 private:
  char* m_text = nullptr;
};

// An optional LIST [1:?] of one text; a missing or empty text leaves it unset
// (an empty list would break the list's lower bound).
void PutTextList(RoseObject* entity, const char* attribute, const NarrowText& text) {
  if (text.empty()) return;
  RoseAggregate* list = RoseAggregate::Create(entity->FindAttribute(attribute)->Domain(), entity->Design());
  if (!list) return;
  list->AppendString(text.get());
  entity->PutAggregate(attribute, list);
}

}  // namespace

namespace ifc2x3 {

vnidlist* IfcRoot::GetHostIdList() {
  if (m_hostIds) return m_hostIds;
  if (HasGuidGlobalId(this)) {
    hsaVNIdList_constructFromGuidString(&m_hostIds, wcs2ifc_Decode(GlobalId(), CP_UTF8).c_str());
    return m_hostIds;
  }
  if (VNTarquenModel* model = RecordModel()) {
    SetIdsFromName(this, NextRecordName(model).c_str());
    return m_hostIds;
  }
  // A GlobalId no GUID stands for (of another length, of other characters, or none) is not kept.
  if (hsaVNIdList_constructGloballyUnique(&m_hostIds) == 0) GlobalId(GuidText(hsaVNIdList_getId(m_hostIds, 0)));
  return m_hostIds;
}

void IfcRoot::SetGlobalIdFromName(const wchar_t* name) {
  SetIdsFromName(this, name ? wcs2ifc_Encode(name, CP_UTF8).c_str() : nullptr);
}

int IfcRoot::SetHostIdList(const vnidlist* ids, bool ignoreGuid) {
  hsaVNIdList_free(&m_hostIds);
  if (!ids) return 0;
  // The GUID the IFC4 export gives the same element (the plug-in has put the data group's on the
  // first id when it takes it).
  if (const std::optional<GUID> own = ignoreGuid ? std::nullopt : hostdata::OwnGuid(ids)) {
    PutGlobalId(this, *own);
    return hsaVNIdList_duplicate(&m_hostIds, ids);
  }
  SetIdsFromGuid(this, hostdata::NameGuid(ids));
  return 0;
}

VNTarquenResult IfcRoot::SetGlobalIdFromElement(const KCElementDescr* element) {
  if (!element) {
    GlobalId(NO_ELEMENT);
    return VNTarquen_FAILURE;
  }
  vnidlist* ids = nullptr;
  if (hsaVNIdList_constructFromElmdscr(&ids, element) != 0 || hsaVNEntityList_getCount(ids) == 0) {
    hsaVNIdList_free(&ids);
    GlobalId(ELEMENT_WITHOUT_IDS);
    return VNTarquen_FAILURE;
  }
  const int result = SetHostIdList(ids, true);
  hsaVNIdList_free(&ids);
  return result;
}

void IfcRoot::InitGlobalIdAndOwner() {
  // Only the GlobalId stays: a record's is made from its name's GUID without a list of ids.
  VNTarquenModel* records = m_hostIds || HasGuidGlobalId(this) ? nullptr : RecordModel();
  if (records)
    PutGlobalId(this, SkyrnUtil_GUIDfromName(NextRecordName(records).c_str()));
  else
    GetHostIdList();
  hsaVNIdList_free(&m_hostIds);
  const VNTarquenModel* model = CurrentModelContext_get()->model;
  if (model && model->ownerHistory)
    OwnerHistory(model->ownerHistory);
  else if (OwnerHistory())  // mostly a new instance, which has none yet
    unset_OwnerHistory();
}

void IfcRoot::SkipRecordName(uint64_t uncounted) {
  if (VNTarquenModel* model = CurrentModelContext_get()->model; model && model->design)
    NextRecordName(model, uncounted);
}

IfcRoot* IfcRoot::FindByGlobalId(RoseDesign* design, RoseDomain* domain, const char* globalId) {
  if (!design || !domain || !globalId) return nullptr;
  RoseCursor cursor(design, domain);
  while (RoseObject* object = cursor.Next()) {
    auto* root = rose_cast<IfcRoot>(object);
    const char* id = root ? root->GlobalId() : nullptr;
    if (id && std::strcmp(id, globalId) == 0) return root;
  }
  return nullptr;
}

namespace {
IfcRelAssociatesMaterial* FirstMaterialRelation(IfcRoot* entity) {
  for (RoseObject* user : entity->UsedIn(IfcRelAssociatesMaterial::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<IfcRelAssociatesMaterial>(user)) return relation;
  return nullptr;
}
}  // namespace

IfcMaterialSelect IfcRoot::GetMaterial() {
  IfcRelAssociatesMaterial* relation = FirstMaterialRelation(this);
  return relation ? relation->RelatingMaterial() : IfcMaterialSelect();
}

VNTarquenResult IfcRoot::SetMaterial(const IfcMaterialSelect& material) {
  if (!material) return VNTarquen_FAILURE;
  // Openings and virtual elements carry no material (a rule of the schema): the volume an opening
  // cuts is of no material.
  if (rose_cast<IfcFeatureElementSubtraction>(this) || rose_cast<IfcVirtualElement>(this)) return VNTarquen_SUCCESS;
  IfcRelAssociatesMaterial* relation = FirstMaterialRelation(this);
  if (!relation) {
    relation = IfcRelAssociatesMaterial::Create(DesignOf(this));
    if (!relation) return VNTarquen_FAILURE;
    relation->InitGlobalIdAndOwner();
    relation->init_RelatedObjects().push_back(this);
  }
  relation->RelatingMaterial(material);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOwnerHistory::SetFromTransactionData(const vnwstring* givenName, const vnwstring* familyName,
                                                        const vnwstring* organization, const vnwstring* identification,
                                                        const vnwstring* middleNames, const vnwstring* prefixTitles,
                                                        const vnwstring* suffixTitles) {
  const NarrowText given(givenName), family(familyName), id(identification);
  const NarrowText middle(middleNames), prefix(prefixTitles), suffix(suffixTitles);
  RoseDesign* design = DesignOf(this);

  // An export writes its objects anew, at the creation date: no modification is known, so none
  // is claimed without a date.
  ChangeAction(IfcChangeActionEnum_ADDED);
  unset_LastModifiedDate();

  auto* person = IfcPerson::Create(design);
  if (!id.empty()) person->Id(id.get());
  if (family.get()) person->FamilyName(family.get());
  if (given.get()) person->GivenName(given.get());
  PutTextList(person, "MiddleNames", middle);
  PutTextList(person, "PrefixTitles", prefix);
  PutTextList(person, "SuffixTitles", suffix);
  auto* role = IfcActorRole::Create(design);
  role->Role(IfcRoleEnum_ARCHITECT);
  person->init_Roles().push_back(role);

  auto* company = IfcOrganization::Create(design);
  company->Name("Corvane Systems Inc.");

  auto* user = IfcPersonAndOrganization::Create(design);
  user->ThePerson(person);
  user->TheOrganization(company);
  OwningUser(user);

  CreationDate(static_cast<int64_t>(static_cast<uint32_t>(std::time(nullptr))));

  wchar_t version[64] = {};
  hsaVNSystem_getVNVersionString(version, 64);
  auto* application = IfcApplication::Create(design);
  application->ApplicationDeveloper(company);
  application->Version(wcs2ifc_Encode(version, CP_UTF8));
  application->ApplicationFullName("Tallbrook Designer");
  application->ApplicationIdentifier("KEM");
  OwningApplication(application);
  return VNTarquen_SUCCESS;
}

void IfcOwnerHistory::SetFromListModel(ListModel* header) {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  if (model && model->scriptMapping) model->scriptMapping->ExportEntity(this, nullptr, header, nullptr);
}

}  // namespace ifc2x3

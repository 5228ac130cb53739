// Classification references: the item codes of a catalog type's classification
// systems become references of the host's classification trees, one relation
// per equal item shared by every object classified with it.
#include <string>

#include <hsa/datagroups/classification.h>
#include <hsa/platform.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ClassificationCache.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/ViewDefinitionOptions.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcClassification.h"
#include "ifc2x3/IfcClassificationNotationSelect.h"
#include "ifc2x3/IfcClassificationReference.h"
#include "ifc2x3/IfcObjectDefinition.h"
#include "ifc2x3/IfcRelAssociatesClassification.h"

using Corvane::Classification::AbstractOmniClassTree;
using Corvane::Classification::ClassificationCacheContext;
using Corvane::Classification::ClassificationSystem;
using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::ConfigurationManager;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// The configuration level at which both classification system variables are read.
constexpr int CONFIGURATION_LEVEL = 6;
// Relation names are cut to this many bytes. A 250-byte table name plus " Classification" gives
// 265 bytes, which are trimmed to 255.
constexpr size_t RELATION_NAME_BYTES = 255;

// Any nonzero status from GetVariable clears whatever it wrote, so a failed or unset variable
// comes back empty.
WString Variable(const wchar_t* name) {
  WString value;
  if (ConfigurationManager::GetVariable(value, name, CONFIGURATION_LEVEL) != 0) value.clear();
  return value;
}

// An unset text equals no node text.
bool SameText(const char* text, const WString& nodeText) { return text && wcs2ifc_Decode(text, CP_UTF8) == nodeText; }

}  // namespace

// If either variable is empty, the default context is used. A path without a file falls back the
// same way. Once out is non-null, the result is always success.
VNTarquenResult ClassificationSystemContext_fromConfiguration(ClassificationCacheContext* out) {
  if (!out) return VNTarquen_FAILURE;
  const WString path = Variable(L"KQ_CLASSIFICATIONSYSTEM_PATH");
  const WString file = Variable(L"KQ_CLASSIFICATIONSYSTEM_FILE");
  *out = path.empty() || file.empty() ? ClassificationCacheContext()
                                      : ClassificationCacheContext(path.c_str(), file.c_str());
  return VNTarquen_SUCCESS;
}

// Returns the first IfcClassification in the current design whose Name is set and equals the
// node's table name in UTF-8. Classifications without a name never match. If none matches, a new
// one is created with that name and source, so later calls reuse it.
ifc2x3::IfcClassification* IfcClassification_findOrCreate(const ClassificationNode* node) {
  if (!node) return nullptr;
  RoseDesign* design = CurrentModelContext_getDesign();
  const std::string name = wcs2ifc_Utf8(node->GetTableName());
  RoseCursor cursor(design, ifc2x3::IfcClassification::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* classification = rose_cast<ifc2x3::IfcClassification>(object);
    if (classification && classification->isset_Name() && name == classification->Name()) return classification;
  }
  auto* classification = ifc2x3::IfcClassification::Create(design);
  if (!classification) return nullptr;
  classification->Name(name);
  classification->Source(wcs2ifc_Utf8(node->GetTableSource()));
  // Mandatory in the schema; the host knows no edition.
  classification->Edition("");
  return classification;
}

// A relation matches only if its relating classification is a reference whose item reference
// equals the node's code, whose name equals its label, and whose referenced source is named after
// its table. An unset text on any of these fails SameText.
bool ClassificationRelation_matches(ifc2x3::IfcRelAssociatesClassification* relation, const ClassificationNode* node) {
  if (!relation || !node) return false;
  auto* reference = relation->RelatingClassification()._IfcClassificationReference();
  if (!reference || !SameText(reference->ItemReference(), node->GetCode()) ||
      !SameText(reference->Name(), node->GetLabel()))
    return false;
  auto* classification = reference->ReferencedSource();
  return classification && SameText(classification->Name(), node->GetTableName());
}

// Shares one relation among all objects classified with the same code, label and table. The design
// is scanned first, and new objects are built only when no relation matches.
ifc2x3::IfcRelAssociatesClassification* ClassificationRelation_findOrCreate(const ClassificationNode* node) {
  if (!node) return nullptr;
  RoseDesign* design = CurrentModelContext_getDesign();
  RoseCursor cursor(design, ifc2x3::IfcRelAssociatesClassification::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* relation = rose_cast<ifc2x3::IfcRelAssociatesClassification>(object);
    if (ClassificationRelation_matches(relation, node)) return relation;
  }
  // The classification is found or made before the reference. If it is null, the reference gets no
  // source, and ClassificationRelation_matches will not match that relation on a later scan.
  ifc2x3::IfcClassification* classification = IfcClassification_findOrCreate(node);
  auto* reference = ifc2x3::IfcClassificationReference::Create(design);
  auto* relation = ifc2x3::IfcRelAssociatesClassification::Create(design);
  if (!reference || !relation) return nullptr;
  reference->ItemReference(wcs2ifc_Utf8(node->GetCode()));
  reference->Name(wcs2ifc_Utf8(node->GetLabel()));
  if (classification) reference->ReferencedSource(classification);
  relation->InitGlobalIdAndOwner();
  // With no named classification, the relation is named "--- Classification".
  const char* table = classification && classification->isset_Name() ? classification->Name() : "---";
  std::string name = std::string(table).append(" Classification");
  if (name.size() > RELATION_NAME_BYTES) name.resize(RELATION_NAME_BYTES);
  relation->Name(name);
  auto relating = ifc2x3::IfcClassificationNotationSelect::Create(design);
  relating._IfcClassificationReference(reference);
  relation->RelatingClassification(relating);
  // The related-object list starts empty here. AddClassificationReference appends each classified
  // object to it.
  relation->init_RelatedObjects();
  return relation;
}

namespace ifc2x3 {

// With no current options the mode is CLASSIFICATION_NOT_SET, which still adds references. Only
// CLASSIFICATION_NONE skips. Preferred systems are tried before the others.
void IfcObjectDefinition::AddClassificationReferences(ListModel* properties) {
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  if (options) options->Load();
  const int mode = options ? options->GetClassificationMode() : ViewDefinitionOptions::CLASSIFICATION_NOT_SET;
  if (mode == ViewDefinitionOptions::CLASSIFICATION_NONE) return;
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  // A missing or empty catalog type ends the call, and so does the lack of cached items for that
  // type.
  if (!DataGroupListModel_getCatalogTypeAndItem(properties, &catalogType, &catalogItem) || !*catalogType) return;
  VNTarquenModel* model = CurrentModelContext_get()->model;
  const ClassificationCache::Items* items =
      model && model->classificationCache ? model->classificationCache->GetClassificationItems(catalogType) : nullptr;
  if (!items) return;
  const bool stopAtFirst = mode == ViewDefinitionOptions::CLASSIFICATION_ONLY_ONE;
  // In ONLY_ONE mode, a code added from a preferred system ends the call. If no preferred system
  // yields one, the second pass adds the first non-preferred system that does. In other modes both
  // passes run, adding every system's code.
  if (AddClassificationItems(properties, *items, stopAtFirst, true) && stopAtFirst) return;
  AddClassificationItems(properties, *items, stopAtFirst, false);
}

// Each pass keeps only the systems whose preferred status equals preferred. Without options, every
// system counts as non-preferred. The cache context is rebuilt from configuration for each item,
// and the result tells whether any reference was added.
bool IfcObjectDefinition::AddClassificationItems(ListModel* properties, const ClassificationCache::Items& items,
                                                 bool stopAtFirst, bool preferred) {
  const ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  bool added = false;
  for (const auto& [system, location] : items) {
    if ((options && options->IsPreferredClassification(system.c_str())) != preferred) continue;
    ClassificationCacheContext context;
    ClassificationSystemContext_fromConfiguration(&context);
    AbstractOmniClassTree* tree = ClassificationSystem::GetCache(context).SystemType(system.c_str());
    if (!AddClassificationReference(properties, location.propertySet.c_str(), location.property.c_str(), tree,
                                    system.c_str()))
      continue;
    added = true;
    if (stopAtFirst) break;
  }
  return added;
}

bool IfcObjectDefinition::AddClassificationReference(ListModel* properties, const wchar_t* setName,
                                                     const wchar_t* propertyName, const AbstractOmniClassTree* tree,
                                                     const wchar_t* systemName) {
  // A property that is missing or only whitespace adds nothing and reports nothing.
  const wchar_t* value = DataGroupListModel_findPropertyValue(properties, setName, propertyName, nullptr);
  if (!value) return false;
  WString code(value);
  if (code.Trim().empty()) return false;
  ClassificationNode node;
  // If there is no tree, or the code is not in it, an error naming the code and the system is
  // shown, and no relation is made.
  if (!tree || !tree->FindNodeByCode(code.c_str(), node)) {
    // A system the host does not have is named by the catalog's name for it.
    const WString system = tree ? tree->GetSystemTypeName() : WString(systemName ? systemName : L"");
    CMessageOut::Show(Priority::Error, MSG_CODE_NOT_FOUND, code, system);
    return false;
  }
  IfcRelAssociatesClassification* relation = ClassificationRelation_findOrCreate(&node);
  if (!relation) return false;
  // The object joins the shared relation's list, which is created first if it is not yet
  // initialised.
  relation->init_RelatedObjects().add(this);
  return true;
}

}  // namespace ifc2x3

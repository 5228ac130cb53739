/*
 * Relates exported object definitions to the items of a classification system. AssociateItem looks
 * the item code up in the system's tree, which it reaches through a cache context built from two
 * configuration variables. GetRelation then gives one IfcRelAssociatesClassification per table
 * name and code, made on first use together with its IfcClassificationReference, and each later
 * object with that code joins the same relation's related objects. One IfcClassification is made
 * per table name and shared by the references of that table; all are created in the current
 * design.
 */
#include <velmora/export/ClassificationExport.h>

#include <string>

#include <hsa/datagroups/classification.h>
#include <hsa/platform.h>
#include <ifc4/IfcClassification.h>
#include <ifc4/IfcClassificationReference.h>
#include <ifc4/IfcClassificationReferenceSelect.h>
#include <ifc4/IfcClassificationSelect.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcObjectDefinition.h>
#include <ifc4/IfcRelAssociatesClassification.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::Classification::AbstractOmniClassTree;
using Corvane::Classification::AbstractOmniClassTreeNode;
using Corvane::Classification::ClassificationCacheContext;
using Corvane::Classification::ClassificationSystem;
using Corvane::PlxPlatform::ConfigurationManager;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

constexpr int kConfigurationLevel = 6;

// The variable's value, or empty when the configuration lookup returns non-zero, so callers test
// only for emptiness.
WString Variable(const wchar_t* name) {
  WString value;
  if (ConfigurationManager::GetVariable(value, name, kConfigurationLevel) != 0) value.clear();
  return value;
}

}  // namespace

CClassificationExport::CClassificationExport() = default;
CClassificationExport::~CClassificationExport() = default;

bool CClassificationExport::AssociateItem(RoseObject* object, const wchar_t* systemName, const wchar_t* itemCode) {
  // Only an object definition can be related to a classification.
  auto* definition = rose_cast<ifc4::IfcObjectDefinition>(object);
  if (!definition) return false;
  // The cache context is built again from the configuration variables on every call.
  AbstractOmniClassTree* tree = ClassificationSystem::GetCache(GetCacheContext()).SystemType(systemName);
  AbstractOmniClassTreeNode node;
  if (!tree || !tree->FindNodeByCode(itemCode, node)) {
    // Without a tree there is no system type name to show: the system's own name stands for it.
    const WString system = tree ? tree->GetSystemTypeName() : WString(systemName ? systemName : L"");
    Corvane::IFC::CMessageOut::Show(Priority::Error, 154, itemCode ? itemCode : L"", system.c_str());
    return false;
  }
  // Objects of the same table and code share this relation; a null stored on an earlier call is
  // returned again without a new attempt.
  ifc4::IfcRelAssociatesClassification* relation = GetRelation(node);
  if (!relation) return false;
  auto related = ifc4::IfcDefinitionSelect::Create(object->Design());
  related._IfcObjectDefinition(definition);
  relation->init_RelatedObjects().push_back(related);
  return true;
}

CClassificationExport::TableEntry& CClassificationExport::GetTableEntry(const Node& node) {
  // Keyed by table name; when MakeClassification gives null, the entry keeps null and the table's
  // references are written without a ReferencedSource.
  auto [entry, made] = m_tables.try_emplace(node.GetTableName());
  if (made) entry->second.classification = MakeClassification(node);
  return entry->second;
}

ifc4::IfcRelAssociatesClassification* CClassificationExport::GetRelation(const Node& node) {
  TableEntry& table = GetTableEntry(node);
  // Keyed by code within the table; the entry is first stored as null, so the reference is made
  // only when the code is new.
  auto [entry, made] = table.relations.try_emplace(node.GetCode(), nullptr);
  if (made) entry->second = MakeReference(table.classification, node);
  return entry->second;
}

ifc4::IfcClassification* CClassificationExport::MakeClassification(const Node& node) {
  auto* classification = ifc4::IfcClassification::Create(RoseDesign::Current());
  if (!classification) return nullptr;
  classification->Name(wcs2ifc_Utf8(node.GetTableName()));
  classification->Source(wcs2ifc_Utf8(node.GetTableSource()));
  return classification;
}

ifc4::IfcRelAssociatesClassification* CClassificationExport::MakeReference(ifc4::IfcClassification* classification,
                                                                           const Node& node) {
  RoseDesign* design = RoseDesign::Current();
  auto* reference = ifc4::IfcClassificationReference::Create(design);
  auto* relation = ifc4::IfcRelAssociatesClassification::Create(design);
  if (!reference || !relation) return nullptr;
  reference->Identification(wcs2ifc_Utf8(node.GetCode()));
  reference->Name(wcs2ifc_Utf8(node.GetLabel()));
  if (classification) {
    auto source = ifc4::IfcClassificationReferenceSelect::Create(design);
    source._IfcClassification(classification);
    reference->ReferencedSource(source);
  }
  auto relating = ifc4::IfcClassificationSelect::Create(design);
  relating._IfcClassificationReference(reference);
  relation->RelatingClassification(relating);
  // For code "A1" in table "T" the name is "A1 ! T"; the same text is passed to the global id
  // generator when the current context has one.
  const std::string name = wcs2ifc_Utf8(node.GetCode()).append(" ! ").append(wcs2ifc_Utf8(node.GetTableName()));
  relation->Name(name);
  if (CExportContext* context = CExportContext::GetCurrent(); context && context->GlobalIds())
    context->GlobalIds()->AssignFromName(relation, name.c_str(), nullptr);
  return relation;
}

ClassificationCacheContext CClassificationExport::GetCacheContext() {
  const WString path = Variable(L"KQ_CLASSIFICATIONSYSTEM_PATH");
  const WString file = Variable(L"KQ_CLASSIFICATIONSYSTEM_FILE");
  // Both variables must be set; otherwise a default-constructed context is used.
  if (path.empty() || file.empty()) return ClassificationCacheContext();
  return ClassificationCacheContext(path.c_str(), file.c_str());
}

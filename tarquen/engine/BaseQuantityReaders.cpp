// The check whether a base-quantity row can be observed. A row is written to the set
// "BaseQuantities" under one of the names of BaseQuantity_name; a read finds it when its set is
// that one or empty and its name is one of those or empty (names and sets without case, a
// stricter test than some readers make).
#include "engine/BaseQuantityReaders.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>
#include <zephrin/MappedPropertySource.h>
#include <zephrin/Mapping.h>

#include "engine/ClassificationCache.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/Model.h"
#include "engine/ScriptMapping.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcElementQuantity.h"

using Corvane::IFC::CMappedPropertySource;
using Corvane::IFC::CMapping;

namespace {

bool g_skipAllowed = true;

bool Empty(const wchar_t* text) { return !text || !*text; }

// The paths the engine reads of every object's rows after its quantities are written.
constexpr const wchar_t* kEnginePaths[] = {L"&Name",
                                           L"ObjectIdentity/@InstanceMark",
                                           L"ObjectIdentity/@NameAlt",
                                           L"ObjectIdentity/@Mark",
                                           L"ObjectIdentity/@Description",
                                           L"IfcSpatial_override/@AssignedSpace"};

// A call of a data-group built-in that can read a base-quantity row.
bool CallReads(const CMapBuiltinFunc& function, const std::vector<CString>* arguments) {
  const std::wstring_view name = function.name;
  const bool paths = name == L"DG" || name == L"DGPositive" || name == L"HasDG";
  int column = -1;
  if (name == L"HasDGcat") column = DG_CATALOG_TYPE;
  if (name == L"HasDGitem") column = DG_CATALOG_ITEM;
  if (name == L"HasDGgroup") column = DG_PROPERTY_SET;
  if (name == L"HasDGprop") column = DG_PROPERTY;
  if (name == L"DebugDGDump") return true;
  if (!paths && column < 0) return false;
  if (!arguments) return true;
  for (const CString& argument : *arguments) {
    const wchar_t* text = argument.GetString();
    if (paths) {
      if (BaseQuantityReaders::PathReadsBaseQuantity(text[0] == L'?' ? text + 1 : text)) return true;
      continue;
    }
    wchar_t compared[DG_PATH_CHARS];
    if (!DataGroupListModel_columnText(text, compared)) continue;
    // Quantity rows take the catalog type and item of a row before them, or none: an empty text
    // finds them.
    if (!compared[0]) return true;
    if (column == DG_PROPERTY_SET && pw::EqualNoCase(compared, DG_BASE_QUANTITIES)) return true;
    if (column == DG_PROPERTY && BaseQuantity_isName(compared)) return true;
  }
  return false;
}

}  // namespace

void BaseQuantityReaders::AllowSkip(bool allowed) { g_skipAllowed = allowed; }

bool BaseQuantityReaders::ReadsBaseQuantity(const wchar_t* propertySet, const wchar_t* name) {
  if (!Empty(propertySet)) return pw::EqualNoCase(propertySet, DG_BASE_QUANTITIES);
  return Empty(name) || BaseQuantity_isName(name);
}

bool BaseQuantityReaders::PathReadsBaseQuantity(const wchar_t* path) {
  if (!path) return false;
  wchar_t set[DG_PATH_CHARS];
  wchar_t name[DG_PATH_CHARS];
  DataGroupListModel_splitPath(path, set, name);
  return ReadsBaseQuantity(set, name);
}

bool BaseQuantityReaders::TextReadsBaseQuantity(const wchar_t* text) {
  return !CMapExprFunc::ScanBuiltinCalls(text,
                                         [](const CMapBuiltinFunc& function, const std::vector<CString>* arguments) {
                                           return !CallReads(function, arguments);
                                         });
}

bool BaseQuantityReaders::SettingsRead() {
  if (m_settingsRead) return *m_settingsRead;
  // The script is read when an element's class is asked; not read yet, it is not read here.
  CMapScript* script = m_model->scriptMapping ? &m_model->scriptMapping->Program() : nullptr;
  if (script && !script->IsLoaded()) return true;
  bool read = script && TextReadsBaseQuantity(script->Text().c_str());
  if (m_model->attributeOverrides)
    for (const EntityAttributeOverrides::Record& record : m_model->attributeOverrides->Records())
      if (record.kind == EntityAttributeOverrides::kEntityRule && record.source[0] == L'.' && record.source[1] &&
          ReadsBaseQuantity(nullptr, record.source.c_str() + 1))
        read = true;
  if (m_model->viewDefinition)
    for (const std::wstring& path : m_model->viewDefinition->SystemPaths())
      if (PathReadsBaseQuantity(path.c_str())) read = true;
  std::wstring material;
  if (hsaSystem_getCfgVar(material, L"IFC_EXP_MaterialProperty") == 0 && !material.empty()) {
    for (wchar_t& c : material)
      if (c == L'\\') c = L'/';
    if (PathReadsBaseQuantity(material.c_str())) read = true;
  }
  for (const wchar_t* path : kEnginePaths)
    if (PathReadsBaseQuantity(path)) read = true;
  m_settingsRead = read;
  return read;
}

bool BaseQuantityReaders::MappingsRead() {
  if (m_mappingsRead) return *m_mappingsRead;
  bool read = false;
  // Tables not read yet are not read here (their messages keep their place): the rows are read.
  const bool built =
      CMapping::ForEachBuiltMapping(CMapping::SchemeIfc2x3, [&read](const CMappedPropertySource& source) {
        if (read) return;
        const wchar_t* expression = source.Expression();
        read = TextReadsBaseQuantity(source.Condition()) ||
               (source.IsEvaluated() ? TextReadsBaseQuantity(expression)
                                     : PathReadsBaseQuantity(expression[0] == L'?' ? expression + 1 : expression));
      });
  if (!built) return true;
  m_mappingsRead = read;
  return read;
}

bool BaseQuantityReaders::CatalogTypeRead(const wchar_t* catalogType) {
  ViewDefinitionOptions* options = m_model->viewDefinition;
  if (!*catalogType || (options && options->GetClassificationMode() == ViewDefinitionOptions::CLASSIFICATION_NONE))
    return false;
  if (auto known = m_catalogTypesRead.find(std::wstring_view(catalogType)); known != m_catalogTypesRead.end())
    return known->second;
  bool read = false;
  const ClassificationCache::Items* items =
      m_model->classificationCache ? m_model->classificationCache->GetClassificationItems(catalogType) : nullptr;
  if (items)
    for (const auto& [system, location] : *items)
      if (ReadsBaseQuantity(location.propertySet.c_str(), location.property.c_str())) read = true;
  m_catalogTypesRead.emplace(catalogType, read);
  return read;
}

bool BaseQuantityReaders::RowsObservable(ListModel* rows) {
  if (!g_skipAllowed || !m_model) return true;
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  if (!options || options != m_model->viewDefinition ||
      options->IsEntityTypeAllowed(ifc2x3::IfcElementQuantity::Domain()))
    return true;
  if (SettingsRead()) return true;
  // The mapped sets and the classifications read only rows with a catalog type.
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  if (!rows || !DataGroupListModel_getCatalogTypeAndItem(rows, &catalogType, &catalogItem)) return false;
  return MappingsRead() || CatalogTypeRead(catalogType);
}

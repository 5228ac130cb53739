/*
 * MapPropDef holds one mapped property's level, its type and item keys, its expression and whether
 * that expression is evaluated. Applicability and the shown source text come from
 * MappedSourceRules, with CatalogQueries supplying the catalog lookups. SetEditedValue turns an
 * edit into a plain, unevaluated value that counts as modified.
 */
#include <zephrin/MappedPropertySource.h>

#include "CatalogQueries.h"
#include "MappedSourceRules.h"

namespace Corvane::IFC {

MapPropDef::MapPropDef(CMappingLevel level, const wchar_t* typeKey, const wchar_t* itemKey)
    : m_level(level), m_typeKey(typeKey), m_itemKey(itemKey) {}

MapPropDef::MapPropDef(const MapPropDef& other) = default;
MapPropDef& MapPropDef::operator=(const MapPropDef& other) = default;
MapPropDef::~MapPropDef() = default;

bool MapPropDef::IsApplicable(const wchar_t* catalogType) const {
  // The catalog type is captured by the lambda, so each path test asks whether that type has the
  // DataGroup path.
  return MappedSourceRules::IsApplicable(m_condition, m_expression.c_str(), [catalogType](const std::wstring& path) {
    return CatalogQueries::TypeHasPath(catalogType, path);
  });
}

WString& MapPropDef::GetSourceText(WString& out, const wchar_t* targetDisplayName) const {
  out = MappedSourceRules::SourceText(m_evaluate, m_expression.c_str(), targetDisplayName, CatalogQueries::DisplayName);
  return out;
}

void MapPropDef::GetDataGroupKeys(const wchar_t** type, const wchar_t** item) const {
  if (type) *type = m_typeKey;
  if (item) *item = m_itemKey;
}

void MapPropDef::SetExpression(const wchar_t* expression, bool evaluate) {
  m_expression = expression ? expression : L"";
  m_evaluate = evaluate;
}

void MapPropDef::SetEditedValue(const wchar_t* value) {
  SetExpression(value, false);
  // An edited value is stored as plain text, not a script, and marked modified, so HasChanges in
  // MappingEdit.cpp counts its location as dirty until it is saved.
  m_origin = L"not saved";
  m_modified = true;
}

}  // namespace Corvane::IFC

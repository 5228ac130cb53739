// The default values that a catalog item of the data-group catalog gives every
// item of its type's definitions, as property rows.
#pragma once

#include <string>

#include <hsa/datagroups/catalog.h>
#include <tarquen/EntityTypes.h>

class CatalogDefaultsCollector {
 public:
  // The scale goes with every row written (values of the unit types are converted by it); a
  // collector that does not report leaves out message 155.
  explicit CatalogDefaultsCollector(double scale, bool report = true) : m_scale(scale), m_report(report) {}

  // One row per schema item of every definition (custom ones after the
  // others) of the type, updating a row of the same set and name; the XPath
  // goes into column 7 of an 8-column target. Message 155 when the type has no
  // such item; nothing for an empty item. Nothing when an argument is null.
  void Collect(ListModel* target, const wchar_t* catalogType, const wchar_t* catalogItem);

 private:
  static StatusInt OnType(XmlDomNodeP node, void* data);
  static StatusInt OnItem(XmlDomNodeP node, void* data);
  static StatusInt OnDefinition(XmlDomNodeP node, void* data);
  static StatusInt OnSchemaItem(XmlSchemaItemP item, const wchar_t* xpath, void* data);

  ListModel* m_target = nullptr;
  double m_scale;
  bool m_report;
  std::wstring m_type, m_item;
  bool m_found = false;
  std::wstring m_definition, m_definitionDisplay;
  XmlSchemaCacheP m_cache = nullptr;
};

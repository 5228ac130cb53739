// The element's data groups read into property rows for export: the export
// overrides file and the label tokens of the values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/datagroups/catalog.h>
#include <tarquen/EntityTypes.h>

// An attribute of a data-group or catalog node, at most `chars` characters;
// empty when absent.
std::wstring DataGroupNode_attribute(XmlDomNodeP node, const wchar_t* name, size_t chars);
// The display name of a data-group XPath or definition (through the cache), at
// most `chars` characters; empty when there is none.
std::wstring DataGroup_displayName(const wchar_t* xpath, size_t chars = 63);
// The number of the display-name cache open now, new at each opening; 0 while none is open. What
// is found from display names alone stays valid while this number stays the same.
uint64_t DataGroup_displayNameCacheNumber();

// A catalog definition with its schema, as the catalog readers walk them.
struct DataGroupDefinition {
  std::wstring name, displayName;  // display name: at most 63 characters
  XmlSchemaCacheP cache = nullptr;
};
// The definition of a "Definition" node; false when it has no name (63
// characters at most), no schema file or no schema cache.
bool DataGroupDefinition_read(XmlDomNodeP node, DataGroupDefinition& out);

// The lines of the export overrides file in file order, each as three fields
// stripped of blanks ("#" comments and lines of fewer fields left out); false
// when there is no file. Read when a model is made for an export; the lookups
// below use the lines last read until then.
using ExportOverrideLines = std::vector<std::array<std::wstring, 3>>;
bool ExportOverrides_readLines(ExportOverrideLines& lines);

// The override value of a property from the export overrides file (its first
// line "set, property, value" matching without case); 0 when found. The file is
// read again only by a new export or when the settings folders have changed.
int DataGroup_lookupExportOverride(wchar_t* out, size_t size, const wchar_t* propertySet, const wchar_t* property);
// Values beginning with "$" or "." have their ":"-separated tokens replaced by
// label names, catalog names or other rows' values. Always 32768.
int DataGroupListModel_expandLabelTokens(ListModel* rows, KCElementDescr* element);

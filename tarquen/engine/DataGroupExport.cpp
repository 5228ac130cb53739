// Export side of the data groups: an element's data groups as property rows
// (one row per schema item of every catalog definition of every group), the
// display names of data-group XPaths with their cache, the catalog type and
// item of the rows, and the data group of a host space; the property providers
// add their rows last.
#include "engine/DataGroupExport.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/input.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/catalog.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/textmap.h>
#include <hsa/port/textutil.h>
#include <hsa/xml/dom.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/SetFilePath.h>
#include <zephrin/VnHelper.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/Model.h"
#include "engine/OverridesFile.h"
#include "engine/PropertiesProviders.h"
#include "engine/SpatialStructureData.h"
#include "engine/UnitConversion.h"

namespace {

constexpr size_t kTypeChars = 63;
constexpr size_t kItemChars = 255;
constexpr size_t kSetChars = 255;
constexpr size_t kSetDisplayChars = 254;
constexpr size_t kNameChars = 63;
constexpr size_t kValueChars = 511;
constexpr size_t kTokenChars = 511;
constexpr size_t kSpaceTextChars = 255;
constexpr size_t kLineChars = 1024;
constexpr const wchar_t* kInstances = L"InternalDOM/DataGroupInstances";
constexpr const wchar_t* kGroups = L"InternalDOM/DataGroupInstances/DataGroup";
constexpr const wchar_t* kFragments = L"InternalDOM/ElementFragments/Fragment";

// XPath -> display name; an XPath the data groups name not is kept without one, so that the
// paths every element asks for are looked up once while the cache is open. Found by a view of
// the text, never a copy, and by its hash: every data-group path of every element asks here.
using DisplayNames = pw::WTextMap<std::optional<std::wstring>>;
DisplayNames* g_displayNames = nullptr;
uint64_t g_displayNamesOpened = 0;  // openings so far

// The switch that reads the data groups from the element's fragments.
ConfigSwitch g_fragmentReader(L"IFC_EXP_GetDataGroupKV7", false);

bool FragmentReader() { return g_fragmentReader.On(); }

// The node's attribute into the buffer of `size` units (the host ends what it copies, so the
// buffer needs no clearing); false when the node has none.
bool AttributeInto(XmlDomNodeP node, const wchar_t* name, wchar_t* buffer, size_t size) {
  return node && hsaXMLDomElement_getAttribute(node, name, buffer, static_cast<int>(size)) == HSA_SUCCESS;
}
template <size_t N>
bool AttributeInto(XmlDomNodeP node, const wchar_t* name, wchar_t (&buffer)[N]) {
  return AttributeInto(node, name, buffer, N);
}

// The first "DataGroup" node whose whole "catalogType" equals the type exactly.
XmlDomNodeP FirstGroupOfType(XmlNodeListP groups, const std::wstring& type) {
  wchar_t text[kLineChars + 1];
  for (int k = 0; k < hsaXMLNodeList_getCount(groups); ++k) {
    XmlDomNodeP node = hsaXMLNodeList_getNode(groups, k);
    if (AttributeInto(node, L"catalogType", text) && type == text) return node;
  }
  return nullptr;
}

// Whether the element has data groups: the question needs no instance data of its own, and is
// asked for every element.
bool HasDataGroups(const KCElementDescr* element) {
  static const CInstanceData probe;
  return probe.HasDataGroupData(element);
}

// A character takes two units at most: a text of half the units is never cut.
bool NeverCut(const std::wstring& text, size_t chars) { return text.size() * 2 <= chars; }

// A text as an attribute of the document gives it into chars and its end.
std::wstring AsAttribute(const std::wstring& text, size_t chars) {
  if (NeverCut(text, chars)) return text.c_str();
  wchar_t buffer[kLineChars + 1];
  pw::CopyTruncUtf16(buffer, std::min(chars, kLineChars) + 1, text.c_str());
  return buffer;
}

// A data group the rows are made for: its type as read and the item of the first group whose
// whole type that is (none when no group's is).
struct Group {
  std::wstring type;
  std::optional<std::wstring> item;
};

// The groups as the document lists them: types in node order, each with the first node of that
// type. The names come from the element's data and are compared here, never put into a query.
std::vector<Group> GroupsOfDocument(XmlDomP dom) {
  std::vector<Group> out;
  XmlNodeListP groups = hsaXMLDom_selectNodes(dom, kGroups);
  for (int k = 0; k < hsaXMLNodeList_getCount(groups); ++k) {
    std::wstring type = DataGroupNode_attribute(hsaXMLNodeList_getNode(groups, k), L"catalogType", kTypeChars);
    if (type.empty()) continue;
    Group& group = out.emplace_back(Group{std::move(type), std::nullopt});
    wchar_t item[kItemChars + 1];
    if (AttributeInto(FirstGroupOfType(groups, group.type), L"catalogItem", item)) group.item = item;
  }
  hsaXMLNodeList_free(groups);
  return out;
}

// A text as AsAttribute gives it, read in place when it is not cut (`cut` holds it otherwise).
const wchar_t* AttributeText(const std::wstring& text, size_t chars, std::wstring& cut) {
  if (NeverCut(text, chars)) return text.c_str();
  cut = AsAttribute(text, chars);
  return cut.c_str();
}

// The same groups read from the element's record, as its document would give them, each given
// to `f` as its type and item (null for none), read in place: every element with data groups
// asks, and most have one group whose texts need no cut.
template <class F>
void ForEachGroupOfRecord(const Corvane::Building::CatalogCollection::CCatalogCollection& collection, F&& f) {
  const auto& instances = collection.GetInstances();
  std::wstring typeCut, wholeCut, itemCut;
  for (const auto& instance : instances) {
    const wchar_t* type = AttributeText(instance.GetCatalogType(), kTypeChars, typeCut);
    if (!*type) continue;
    const wchar_t* item = nullptr;
    for (size_t k = 0; k < instances.size() && !item; ++k)
      if (std::wcscmp(AttributeText(instances[k].GetCatalogType(), kLineChars, wholeCut), type) == 0)
        item = AttributeText(instances[k].GetCatalogItem(), kItemChars, itemCut);
    f(type, item);
  }
}

// An element's data groups and their document. Unless the fragments are read, the groups and
// their GUID come from the element's record, and the document is made when a catalog definition
// first asks it for a value: most groups give no row.
class Document {
 public:
  Document(KCElementDescr* element, bool alternativeReader)
      : m_element(element), m_fromRecord(!FragmentReader() && !alternativeReader) {}
  ~Document() {
    hsaXMLDom_destroy(m_own);
    if (m_types == &Room()) s_roomTaken = false;
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  bool HasGroups() {
    if (!m_element) return false;
    if (!m_fromRecord) return Data().HasDataGroupData(m_element);
    // Only the types, items and GUID: the values are read from the document when a row needs one.
    // Every element asks: they are read into room kept for the next, unless a document further
    // out on this thread holds it.
    Collection& types = s_roomTaken ? m_ownTypes : Room();
    if (!types.ReadTypesOf(m_element)) return false;
    m_types = &types;
    if (m_types == &Room()) s_roomTaken = true;
    return true;
  }
  // Each group's type and item (null for none) to `f`; asked after HasGroups.
  template <class F>
  void ForEachGroup(F&& f) {
    if (m_fromRecord) return ForEachGroupOfRecord(*m_types, f);
    for (const Group& group : GroupsOfDocument(Dom()))
      f(group.type.c_str(), group.item ? group.item->c_str() : nullptr);
  }
  const std::wstring& Guid() {
    if (!m_guid)
      m_guid = m_fromRecord
                   ? AsAttribute(m_types->GetIdentifier(), kValueChars)
                   : DataGroupNode_attribute(hsaXMLDom_selectSingleNode(Dom(), kInstances), L"guid", kValueChars);
    return *m_guid;
  }
  XmlDomP Dom() {
    if (!m_read) Read();
    return m_dom;
  }

 private:
  using Collection = Corvane::Building::CatalogCollection::CCatalogCollection;
  void Read();
  CInstanceData& Data() { return m_data ? *m_data : m_data.emplace(); }
  static Collection& Room() {
    thread_local Collection room;
    return room;
  }
  static inline thread_local bool s_roomTaken = false;

  KCElementDescr* m_element;
  bool m_fromRecord;
  bool m_read = false;
  Collection m_ownTypes;
  Collection* m_types = &m_ownTypes;    // read by HasGroups from the record, into the room when free
  std::optional<CInstanceData> m_data;  // made when the document or the fragment reader needs it
  XmlDomP m_own = nullptr;              // a document of its own, else the instance data's
  XmlDomP m_dom = nullptr;
  std::optional<std::wstring> m_guid;
};

void Document::Read() {
  m_read = true;
  CInstanceData& data = Data();
  if (m_fromRecord) {
    data.UpdateFromDescr2(m_element, false, true);
    m_dom = data.GetInternalDOM();
    return;
  }
  data.UpdateFromDescr(m_element, false);
  if (!hsaVNSystem_getIsVerticalLoaded()) {
    m_dom = data.GetInternalDOM();
    return;
  }
  // A document of its own: the instances and their values, then the element's other fragments.
  m_own = m_dom = hsaXMLDom_createWithParameters(1, 0, 0, false, false);
  XmlDomNodeP root = hsaXMLDom_appendElement(m_own, nullptr, L"InternalDOM");
  XmlDomP instances = data.GetInternalDOM();
  for (const wchar_t* path : {kInstances, L"InternalDOM/ElementFragments"}) {
    WString xml;
    if (XmlDomNodeP node = hsaXMLDom_selectSingleNode(instances, path);
        node && hsaXMLDomNode_getXml(node, &xml) == HSA_SUCCESS)
      hsaXMLDom_insertFragment(m_own, root, xml.c_str());
  }
  XmlFragmentListP fragments = nullptr;
  hsaXMLFragmentList_extractFromElementByAppIDAndType(m_element, 0, 0, &fragments);
  for (int k = 0; k < hsaXMLFragmentList_getCount(fragments); ++k) {
    XmlFragmentP fragment = hsaXMLFragmentList_getFragment(fragments, k);
    WString name, text;
    if (hsaXMLFragment_getRootName(fragment, &name) != HSA_SUCCESS || name == L"DataGroupInstances") continue;
    if (hsaXMLFragment_getText(fragment, &text) == HSA_SUCCESS) hsaXMLDom_insertFragment(m_own, root, text.c_str());
  }
  hsaXMLFragmentList_free(&fragments);
}

// One data group's walk over its catalog definitions.
struct Walk {
  ListModel* rows = nullptr;
  Document* doc = nullptr;
  XmlSchemaCacheP cache = nullptr;
  const wchar_t* type = L"";  // the group's, which outlive the walk
  const wchar_t* item = L"";
  std::wstring set, setDisplay;
  bool applyOverrides = false;
  double scale = 1.0;
};

std::wstring ValueText(const Walk& walk, const std::wstring& name, const std::wstring& raw,
                       const std::wstring& dataType) {
  if (walk.applyOverrides) {
    std::vector<wchar_t> found(kLineChars + 1, L'\0');
    if (DataGroup_lookupExportOverride(found.data(), found.size(), walk.set.c_str(), name.c_str()) == 0)
      return found.data();
  }
  const double number = std::wcstod(raw.c_str(), nullptr);
  const std::wstring owner = L"property " + name;
  if (dataType == L"bWorkingUnitsType") return pw::FormatW(L"%f", number / walk.scale);
  if (dataType == L"bAreaUnitsType")
    return vnhelper_CutText(pw::FormatW(L"%f", Corvane::Building::UorsToMetric<Corvane::Building::AreaUnits>(number)),
                            kItemChars, L"Value", owner.c_str());
  if (dataType == L"bVolumeUnitsType")
    return vnhelper_CutText(pw::FormatW(L"%f", Corvane::Building::UorsToMetric<Corvane::Building::VolumeUnits>(number)),
                            kItemChars, L"Value", owner.c_str());
  return raw;
}

// One row per schema item that has a value in the element's document; items
// without one are skipped and the walk goes on.
StatusInt OnSchemaItem(XmlSchemaItemP item, const wchar_t* xpath, void* data) {
  auto* walk = static_cast<Walk*>(data);
  if (!xpath || !walk) return HSA_SUCCESS;
  WString itemName;
  if (hsaXMLSchemaItem_getName(item, &itemName) != HSA_SUCCESS || itemName.empty()) return HSA_SUCCESS;
  const std::wstring display = DataGroup_displayName(xpath, kNameChars);
  XmlDomNodeP node = hsaXMLDom_selectSingleNode(walk->doc->Dom(), pw::FormatW(L"%s/%s", kFragments, xpath).c_str());
  if (!node) return HSA_SUCCESS;
  XmlSchemaP schema = nullptr;
  XmlSchemaItemP schemaItem = nullptr;
  if (hsaXMLSchemaCache_getSchema(walk->cache, &schema) != HSA_SUCCESS ||
      hsaXMLSchemaCache_getSchemaItemByXPath(schema, xpath, &schemaItem) != HSA_SUCCESS || !schemaItem)
    return HSA_SUCCESS;
  WString raw;
  const int kind = hsaXMLSchemaItem_getItemType(schemaItem);
  if (kind == HSA_XML_ITEM_ATTRIBUTE)
    hsaXMLDomNode_getValue(node, &raw);
  else if (kind == HSA_XML_ITEM_ELEMENT)
    hsaXMLDomElement_getValue(node, &raw);
  else
    return HSA_SUCCESS;
  std::wstring name = display;
  if (name.empty()) {
    const wchar_t* attribute = std::wcsstr(xpath, L"/@");
    name = pw::StartsWithNoCase(walk->set, L"Pset_") && attribute ? attribute + 2 : xpath;
  }
  const std::wstring owner = L"property " + name;
  WString dataType;
  hsaXMLSchemaItem_getDataTypeName(schemaItem, &dataType);
  const std::wstring type = vnhelper_CutText(dataType, kValueChars, L"Data type", owner.c_str());
  const std::wstring value = ValueText(*walk, name, vnhelper_CutText(raw, kValueChars, L"Value", owner.c_str()), type);
  const std::wstring& set = walk->setDisplay.empty() ? walk->set : walk->setDisplay;
  ListRow* row = hsaListRow_create(walk->rows);
  const wchar_t* const cells[] = {
      walk->type, walk->item, name.c_str(), value.c_str(), type.c_str(), set.c_str(), walk->doc->Guid().c_str()};
  for (int k = 0; k < 7; ++k) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, k), cells[k]);
  hsaListModel_insertRow(walk->rows, row, -1);
  return HSA_SUCCESS;
}

StatusInt OnDefinition(XmlDomNodeP node, void* data) {
  auto* walk = static_cast<Walk*>(data);
  const std::wstring definition = DataGroupNode_attribute(node, L"definition", kTypeChars);
  if (definition.empty()) return HSA_SUCCESS;
  const std::wstring display = DataGroup_displayName(definition.c_str(), kValueChars);
  wchar_t schemaFile[256] = {};
  if (quillstore_findSchemaFile(definition.c_str(), schemaFile, 256) != HSA_SUCCESS) return HSA_ERROR;
  wchar_t base[1024] = {};
  hsaFile_parseName(schemaFile, nullptr, nullptr, base, nullptr);
  const std::wstring owner = L"property set " + definition;
  walk->set = vnhelper_CutText(base, kSetChars, L"Name", owner.c_str());
  walk->setDisplay = vnhelper_CutText(display, kSetDisplayChars, L"Display name", owner.c_str());
  walk->cache = nullptr;
  if (quillstore_getSchemaCacheRef(schemaFile, &walk->cache) != HSA_SUCCESS || !walk->cache) return HSA_SUCCESS;
  quillstore_iterateSchemaItemBySchemaCache(walk->cache, OnSchemaItem, walk);
  return HSA_SUCCESS;
}

std::wstring Cell(ListModel* rows, int row, int column) {
  const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, row, column));
  return text ? text : L"";
}

// The value of the row a "." token names: ".name" or ".set.name", compared without case.
bool RowValue(ListModel* rows, const std::wstring& token, std::wstring& value) {
  std::wstring set, name = token.substr(1);
  if (const size_t dot = name.find(L'.'); dot != std::wstring::npos) {
    set = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  for (int r = 0; r < hsaListModel_getRowCount(rows); ++r) {
    if (_wcsicmp(Cell(rows, r, DG_PROPERTY).c_str(), name.c_str()) != 0) continue;
    if (!set.empty() && _wcsicmp(Cell(rows, r, DG_PROPERTY_SET).c_str(), set.c_str()) != 0) continue;
    value = Cell(rows, r, DG_VALUE);
    return true;
  }
  return false;
}

}  // namespace

std::wstring DataGroupNode_attribute(XmlDomNodeP node, const wchar_t* name, size_t chars) {
  // The usual lengths need no heap buffer.
  wchar_t local[kLineChars + 1];
  std::vector<wchar_t> large;
  wchar_t* buffer = local;
  if (chars > kLineChars) {
    large.resize(chars + 1);
    buffer = large.data();
  }
  return AttributeInto(node, name, buffer, chars + 1) ? buffer : L"";
}

std::wstring DataGroup_displayName(const wchar_t* xpath, size_t chars) {
  std::vector<wchar_t> buffer(chars + 2, L'\0');
  VNIfcDataGroup_getDisplayName(xpath, buffer.data(), buffer.size());
  return buffer.data();
}

bool DataGroupDefinition_read(XmlDomNodeP node, DataGroupDefinition& out) {
  out = DataGroupDefinition();
  out.name = DataGroupNode_attribute(node, L"definition", kTypeChars);
  if (out.name.empty()) return false;
  wchar_t schemaFile[256] = {};
  if (quillstore_findSchemaFile(out.name.c_str(), schemaFile, 256) != HSA_SUCCESS ||
      quillstore_getSchemaCacheRef(schemaFile, &out.cache) != HSA_SUCCESS || !out.cache)
    return false;
  out.displayName = DataGroup_displayName(out.name.c_str(), kNameChars);
  return true;
}

int VNIfcDataGroup_openDisplayNameCache() {
  delete g_displayNames;
  g_displayNames = new DisplayNames();
  ++g_displayNamesOpened;
  return 0;
}

uint64_t DataGroup_displayNameCacheNumber() { return g_displayNames ? g_displayNamesOpened : 0; }

int VNIfcDataGroup_closeDisplayNameCache() {
  delete g_displayNames;
  g_displayNames = nullptr;
  return 0;
}

int VNIfcDataGroup_getDisplayName(const wchar_t* xpath, wchar_t* out, size_t size) {
  if (!out || size < 2) return VNTarquen_FAILURE;
  out[0] = L'\0';
  if (!xpath) return VNTarquen_FAILURE;
  if (g_displayNames) {
    if (auto it = g_displayNames->find(std::wstring_view(xpath)); it != g_displayNames->end()) {
      if (!it->second) return HSA_ERROR;
      pw::CopyTruncUtf16(out, size - 1, it->second->c_str());
      return 0;
    }
  }
  // The host truncates a long name to the buffer: it fails only for an XPath it does not name.
  const StatusInt status = quillstore_convertXPathToDisplayName(out, static_cast<int>(size), xpath);
  if (g_displayNames)
    g_displayNames->emplace(xpath, status == HSA_SUCCESS ? std::optional<std::wstring>(out) : std::nullopt);
  return status;
}

void VNIfcDataGroup_getCatalogItem(ListModel* rows, wchar_t type[256], wchar_t item[256]) {
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  const bool found = DataGroupListModel_getCatalogTypeAndItem(rows, &catalogType, &catalogItem);
  if (type) pw::CopyTruncUtf16(type, 256, found && catalogType ? catalogType : L"");
  if (item) pw::CopyTruncUtf16(item, 256, found && catalogItem ? catalogItem : L"");
}

void VNIfcDataGroup_getDataGroupOverridesFile(CString& path) {
  Corvane::IFC::CSetFilePath::Find(Corvane::IFC::CSetFilePath::ExportOverrides, Corvane::IFC::CMapping::SchemeIfc2x3,
                                   true, path);
}

namespace {

// The export overrides file as last read, and the settings folders it was searched in: a new
// export reads it again, and its rows look values up here instead of reading the file per row.
struct OverridesCache {
  bool read = false;
  std::optional<std::wstring> folders;
  ExportOverrideLines lines;
};
OverridesCache g_overrides;

std::optional<std::wstring> SettingFolders() {
  std::wstring folders;
  if (hsaSystem_getCfgVar(folders, L"IFCDIR_SETTING") != 0) return std::nullopt;
  return folders;
}

bool ReadOverridesFile(const std::optional<std::wstring>& folders, ExportOverrideLines& lines) {
  lines.clear();
  if (!folders) return false;
  return OverridesFile_readLines(Corvane::IFC::CSetFilePath::ExportOverrides, lines);
}

bool ReloadOverrides() {
  g_overrides.folders = SettingFolders();
  g_overrides.read = true;
  return ReadOverridesFile(g_overrides.folders, g_overrides.lines);
}

// The lines last read; read first when none were, or when the settings folders changed since.
const ExportOverrideLines& CachedOverrides() {
  if (!g_overrides.read || SettingFolders() != g_overrides.folders) ReloadOverrides();
  return g_overrides.lines;
}

}  // namespace

bool ExportOverrides_readLines(ExportOverrideLines& lines) {
  const bool found = ReloadOverrides();
  lines = g_overrides.lines;
  return found;
}

int DataGroup_lookupExportOverride(wchar_t* out, size_t size, const wchar_t* propertySet, const wchar_t* property) {
  if (!out || size == 0 || !propertySet || !property) return VNTarquen_FAILURE;
  for (const auto& fields : CachedOverrides()) {
    if (_wcsicmp(fields[0].c_str(), propertySet) == 0 && _wcsicmp(fields[1].c_str(), property) == 0) {
      pw::CopyTruncUtf16(out, size, fields[2].c_str());
      return 0;
    }
  }
  return VNTarquen_FAILURE;
}

int DataGroupListModel_expandLabelTokens(ListModel* rows, KCElementDescr* element) {
  const int count = rows ? hsaListModel_getRowCount(rows) : 0;
  std::optional<ElementLabelNames> label;  // read once, for the first value with tokens
  for (int r = 0; r < count; ++r) {
    const std::wstring owner = L"property " + Cell(rows, r, DG_PROPERTY);
    const std::wstring value = vnhelper_CutText(Cell(rows, r, DG_VALUE), kTokenChars, L"Value", owner.c_str());
    if (value.empty() || (value[0] != L'$' && value[0] != L'.')) continue;
    if (!label) label.emplace(element);
    const std::wstring type = Cell(rows, r, DG_CATALOG_TYPE), item = Cell(rows, r, DG_CATALOG_ITEM);
    std::wstring result;
    size_t start = 0;
    for (bool more = true; more;) {
      const size_t colon = value.find(L':', start);
      more = colon != std::wstring::npos;
      const std::wstring piece = value.substr(start, more ? colon - start : std::wstring::npos);
      start = colon + 1;
      std::wstring replaced = piece;
      if (!piece.empty() && piece[0] == L'.')
        RowValue(rows, piece, replaced);
      else
        LabelToken_value(piece, *label, type.c_str(), item.c_str(), replaced);
      if (!result.empty()) result += L" : ";
      result += replaced;
    }
    hsaListCell_setDisplayText(hsaListModel_getCellAtIndexes(rows, r, DG_VALUE),
                               vnhelper_CutText(result, kTokenChars, L"Value", owner.c_str()).c_str());
  }
  return VNTarquen_FAILURE;
}

int VNIfcDataGroup_buildListModelFromDataGroup(ListModel* out, KCElementDescr* element, bool applyOverrides,
                                               double scale, bool alternativeReader) {
  if (!out) return VNTarquen_FAILURE;
  int status = VNTarquen_FAILURE;
  if (Document doc(element, alternativeReader); doc.HasGroups()) {
    doc.ForEachGroup([&](const wchar_t* type, const wchar_t* item) {
      if (!item) {
        status = VNTarquen_FAILURE;
        return;
      }
      Walk walk;
      walk.rows = out;
      walk.doc = &doc;
      walk.type = type;
      walk.item = item;
      walk.applyOverrides = applyOverrides;
      walk.scale = scale;
      status = quillstore_iterateCatalogTypeDefinitionsByName(type, OnDefinition, &walk) +
               quillstore_iterateCustomCatalogTypeDefinitionsByName(type, OnDefinition, &walk);
    });
  }
  if (applyOverrides) DataGroupListModel_expandLabelTokens(out, element);
  // Any step of a provider makes the rows a success, also without data groups.
  return PropertiesProviders_addRows(out, element, scale) > 0 ? 0 : status;
}

VNTarquenResult VNIfcDataGroup_getSpaceData(VNTarquenModel* model, wchar_t* number, wchar_t* label, double* height,
                                            double* perimeter, double* programArea, double* grossArea, int* spaceType,
                                            KCElementDescr* space) {
  CurrentModelScope scope(model, space);
  if (!space || !height || !spaceType || !HasDataGroups(space)) return VNTarquen_FAILURE;
  SpatialStructureData* spatial = model ? model->spatialStructure : nullptr;
  const double toNextFloor = spatial ? spatial->GetHeightToNextFloor() : 0.0;
  if (!hsaVNSpaceElmdscr_isSpace(0, space)) {
    *spaceType = 1;
    *height = toNextFloor;
    return 0;
  }
  CInstanceData data;
  {
    void* previous = hsaSystem_setCurrHsaDesc(hsaVNSystem_getVarnelHsaDesc());
    data.Initialize(L"Space", false);
    hsaSystem_setCurrHsaDesc(previous);
  }
  if (data.UpdateFromDescr(space, false) != HSA_SUCCESS) return VNTarquen_FAILURE;
  auto text = [&data](const wchar_t* xpath) {
    WString value;
    data.GetValueByXPath(xpath, value);
    return vnhelper_CutText(value, kSpaceTextChars, L"Value", xpath);
  };
  if (number) pw::CopyTruncUtf16(number, 256, text(L"ArchSpace/@number").c_str());
  if (label) {
    std::wstring name = text(L"ArchSpace/@label");
    if (const std::wstring second = text(L"ArchSpace/@label2"); !second.empty()) name += L" " + second;
    pw::CopyTruncUtf16(label, 512, name.c_str());
  }
  *height = std::wcstod(text(L"ArchSpace/@height").c_str(), nullptr);
  if (spatial && toNextFloor > *height) *height = toNextFloor;
  if (perimeter) *perimeter = std::wcstod(text(L"ArchSpace/@perimeter").c_str(), nullptr);
  auto area = [&data](const wchar_t* xpath, double* out) {
    WString raw;
    if (out && data.GetRawValueByXPath(xpath, raw) == HSA_SUCCESS)
      *out = Corvane::Building::UorsToMetric<Corvane::Building::AreaUnits>(std::wcstod(raw.c_str(), nullptr));
  };
  area(L"ArchSpace/Area/@program", programArea);
  area(L"ArchSpace/Area/@actualGross", grossArea);
  *spaceType = _wcsicmp(text(L"SpaceType/@SpaceType").c_str(), L"Floor") == 0 ? 2 : 1;
  return 0;
}

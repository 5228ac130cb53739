/*
 * Exercises the data-group layer end to end against the test design loaded from the data folder:
 * catalog walks and lookups, schema caches and items, display names both ways, catalog values,
 * extra catalog files from configuration, reloading and refusing designs, the internal DOM of an
 * element's instance data, importing and attaching data groups, catalog collections, the
 * value-provider registry and classification lookups. The fixture resets the session and loads the
 * design before each test and resets again after it, so every test starts from the same catalog
 * with no configured files or registered providers. C-style walks report their nodes to small
 * callbacks that push names into a vector passed as the void pointer. Most tests are tables of
 * cases, each run through the same checks.
 */
#include <hsa/core/cfg.h>
#include <hsa/core/internal/elements.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/catalog.h>
#include <hsa/datagroups/classification.h>
#include <hsa/datagroups/instance.h>
#include <hsa/datagroups/valuebroker.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/xml/dom.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Corvane::Building::CatalogCollection::CCatalogCollection;
using Corvane::Building::CatalogSchemaItem::CCatalogSchemaItemT;
using Corvane::Building::Elements::BuildingEditElemHandle;
using Corvane::Building::Quillstore::InstanceValueProvider;
using Corvane::Building::Quillstore::Valuebroker;
namespace cls = Corvane::Classification;

namespace {

// Folder of the test data, given at build time; every design, catalog and classification file
// below is found through it.
const std::string kData = HSA_DATAGROUPS_TESTDATA;

// Binary mode keeps the design text byte for byte, which the tests that find and replace JSON
// fragments in it depend on.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// SetUp asserts that the design loads, so a test whose design fails to load stops before any of
// its checks run.
class DataGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting before loading clears whatever an earlier test left in the session, such as
    // configured catalog files or registered providers.
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign(kData + "/dg-design.plx", &error)) << error;
  }
  // Resetting here as well leaves no design, configuration or provider behind for the next test.
  void TearDown() override { hsa::Session::Get().Reset(); }

  // A copy of the stored element (freed by the caller).
  static KCElementDescr* Read(uint64_t id) {
    // Null comes back when the id is not in the active model; callers test it with ASSERT_NE or
    // hand it on to calls that must refuse a null element.
    BuildingEditElemHandle h(id, hsaModelRef_getActive());
    KCElementDescr* copy = nullptr;
    if (h.IsValid()) hsaElmdscr_duplicate(&copy, h.GetElementDescrCP());
    return copy;
  }
};

// Takes the "name" attribute and falls back to "definition", so one callback serves type, item and
// definition nodes alike; a node with neither adds nothing and answers HSA_ERROR. Names longer
// than the 256-character buffer are not expected here.
StatusInt CollectName(XmlDomNodeP node, void* data) {
  wchar_t name[256];
  if (hsaXMLDomElement_getAttribute(node, L"name", name, 256) != HSA_SUCCESS &&
      hsaXMLDomElement_getAttribute(node, L"definition", name, 256) != HSA_SUCCESS)
    return HSA_ERROR;
  static_cast<std::vector<std::wstring>*>(data)->push_back(name);
  return HSA_SUCCESS;
}

// Collects the first node, then answers HSA_ERROR so the walk stops there; the walk itself still
// reports HSA_SUCCESS.
StatusInt StopAtFirst(XmlDomNodeP node, void* data) {
  CollectName(node, data);
  return HSA_ERROR;
}

// Only the XPath is kept; the schema item pointer is ignored.
StatusInt CollectXPath(XmlSchemaItemP, const wchar_t* xpath, void* data) {
  static_cast<std::vector<std::wstring>*>(data)->push_back(xpath);
  return HSA_SUCCESS;
}

using Names = std::vector<std::wstring>;

// Every walk reports in catalog order, and custom definitions are walked apart from the ordinary
// ones of the same type.
TEST_F(DataGroups, CatalogWalksTypesItemsAndDefinitions) {
  Names types, doorItems, wallDefs, wallCustom, first;
  EXPECT_EQ(quillstore_iterateAllCatalogTypes(&CollectName, &types), HSA_SUCCESS);
  EXPECT_EQ(types, (Names{L"Wall", L"Door"}));
  EXPECT_EQ(quillstore_iterateCatalogItemsByCatalogType(L"Door", &CollectName, &doorItems), HSA_SUCCESS);
  EXPECT_EQ(doorItems, (Names{L"Default", L"Wide"}));
  EXPECT_EQ(quillstore_iterateCatalogTypeDefinitionsByName(L"Wall", &CollectName, &wallDefs), HSA_SUCCESS);
  EXPECT_EQ(wallDefs, (Names{L"WallData", L"ObjectIdentity"}));
  EXPECT_EQ(quillstore_iterateCustomCatalogTypeDefinitionsByName(L"Wall", &CollectName, &wallCustom), HSA_SUCCESS);
  EXPECT_EQ(wallCustom, (Names{L"IFC_Override"}));
  // A callback answering 32768 stops the walk.
  EXPECT_EQ(quillstore_iterateCatalogItemsByCatalogType(L"Door", &StopAtFirst, &first), HSA_SUCCESS);
  EXPECT_EQ(first, (Names{L"Default"}));
  // An unknown type is an error; the vector keeps the single name from the stopped walk.
  EXPECT_EQ(quillstore_iterateCatalogItemsByCatalogType(L"Roof", &CollectName, &first), HSA_ERROR);
  // A null callback is refused before any walk begins.
  EXPECT_EQ(quillstore_iterateAllCatalogTypes(nullptr, nullptr), HSA_ERROR);

  // Item names match with case ("wide" finds nothing), an unknown type finds nothing, and a null
  // item name is refused.
  struct Case {
    const wchar_t* type;
    const wchar_t* item;
    bool found;
  } cases[] = {
      {L"Door", L"Wide", true}, {L"Door", L"wide", false}, {L"Roof", L"Default", false}, {L"Wall", nullptr, false}};
  for (const auto& c : cases) {
    // The node is primed with a non-null value so that a failed lookup is seen to write null
    // instead of leaving what was there.
    XmlDomNodeP node = reinterpret_cast<XmlDomNodeP>(1);
    EXPECT_EQ(quillstore_findCatalogItemNode(c.type, c.item, &node) == HSA_SUCCESS, c.found);
    EXPECT_EQ(node != nullptr, c.found);
    if (node) {
      wchar_t name[64];
      ASSERT_EQ(hsaXMLDomElement_getAttribute(node, L"name", name, 64), HSA_SUCCESS);
      EXPECT_STREQ(name, c.item);
    }
    // Freeing sets the pointer to null and is called on the failed cases too, where the node is
    // already null.
    quillstore_freeNode(&node);
    EXPECT_EQ(node, nullptr);
  }
}

// Schema files are found by definition name, schema caches by schema file name, and schema items
// by XPath within a cache's schema.
TEST_F(DataGroups, SchemaFilesCachesAndItems) {
  wchar_t file[256];
  ASSERT_EQ(quillstore_findSchemaFile(L"ArchDoor", file, 256), HSA_SUCCESS);
  EXPECT_STREQ(file, L"DoorSchema.xsd");
  // "DoorSchema.xsd" needs 15 characters with its terminator, more than the 8 given, so the call
  // fails rather than write part of the name.
  EXPECT_EQ(quillstore_findSchemaFile(L"ArchDoor", file, 8), HSA_ERROR);  // never a cut name
  EXPECT_EQ(quillstore_findSchemaFile(L"NoSuch", file, 256), HSA_ERROR);
  // A failed lookup leaves an empty string in the buffer, not what an earlier call wrote there.
  EXPECT_STREQ(file, L"");

  XmlSchemaCacheP cache = nullptr;
  // A full path finds the cache by the file name at its end.
  ASSERT_EQ(quillstore_getSchemaCacheRef(L"C:\\schemas\\DoorSchema.xsd", &cache), HSA_SUCCESS);
  Names xpaths;
  EXPECT_EQ(quillstore_iterateSchemaItemBySchemaCache(cache, &CollectXPath, &xpaths), HSA_SUCCESS);
  // Items are walked in the order the definition lists them, attributes and elements mixed.
  EXPECT_EQ(xpaths, (Names{L"ArchDoor/Dimensions/@width", L"ArchDoor/Dimensions/@height", L"ArchDoor/Dimensions/@area",
                           L"ArchDoor/Remark", L"ArchDoor/@count"}));
  EXPECT_EQ(quillstore_getSchemaCacheRef(L"ArchDoor.xsd", &cache), HSA_ERROR);  // by schema, not definition
  // A failed cache lookup also nulls the output pointer.
  EXPECT_EQ(cache, nullptr);

  ASSERT_EQ(quillstore_getSchemaCacheRef(L"DoorSchema.xsd", &cache), HSA_SUCCESS);
  XmlSchemaP schema = nullptr;
  ASSERT_EQ(hsaXMLSchemaCache_getSchema(cache, &schema), HSA_SUCCESS);
  // XPaths are matched without case, yet each item reports its name as written in the catalog; -1
  // for a length is the HsaXmlSchemaItem default, left when the definition gives no length.
  struct Case {
    const wchar_t* xpath;
    const wchar_t* name;
    int itemType;
    const wchar_t* dataType;
    int minLength, maxLength;
  } cases[] = {
      {L"archdoor/dimensions/@WIDTH", L"width", 4097, L"bWorkingUnitsType", -1, -1},
      {L"ArchDoor/Remark", L"Remark", 16387, L"string", 1, 40},
      {L"ArchDoor/@count", L"count", 4097, L"integer", -1, -1},
  };
  for (const auto& c : cases) {
    XmlSchemaItemP item = nullptr;
    ASSERT_EQ(hsaXMLSchemaCache_getSchemaItemByXPath(schema, c.xpath, &item), HSA_SUCCESS) << pw::ToUtf8(c.xpath);
    WString name, type;
    int lo = 0, hi = 0;
    hsaXMLSchemaItem_getName(item, &name);
    hsaXMLSchemaItem_getDataTypeName(item, &type);
    hsaXMLSchemaItem_getLengthFacets(item, &lo, &hi);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(hsaXMLSchemaItem_getItemType(item), c.itemType);
    EXPECT_EQ(type, c.dataType);
    EXPECT_EQ(lo, c.minLength);
    EXPECT_EQ(hi, c.maxLength);
  }
  XmlSchemaItemP none = nullptr;
  // An unknown XPath fails, and asking the type of the null item that results gives 0 rather than
  // failing.
  EXPECT_EQ(hsaXMLSchemaCache_getSchemaItemByXPath(schema, L"ArchDoor/@nothing", &none), HSA_ERROR);
  EXPECT_EQ(hsaXMLSchemaItem_getItemType(none), 0);
}

// XPath lookups ignore case, a definition's own XPath gives the definition's display name, and an
// item with no display name gives its name.
TEST_F(DataGroups, DisplayNamesBothWays) {
  struct Case {
    const wchar_t* xpath;
    const wchar_t* display;  // null: unknown
  } cases[] = {{L"ArchDoor/Dimensions/@width", L"Width"},
               {L"archdoor/dimensions/@width", L"Width"},
               {L"ArchDoor", L"Door"},
               {L"IFC_Override/@Ifc4Override", L"Ifc4Override"},  // default: the item's name
               {L"ArchDoor/Dimensions/@depth", nullptr}};
  for (const auto& c : cases) {
    // The buffer is primed with "x" so a failed conversion is seen to clear it to an empty string.
    wchar_t out[64] = L"x";
    const StatusInt status = quillstore_convertXPathToDisplayName(out, 64, c.xpath);
    EXPECT_EQ(status == HSA_SUCCESS, c.display != nullptr) << pw::ToUtf8(c.xpath);
    EXPECT_STREQ(out, c.display ? c.display : L"");
  }
  Names mark, none;
  // Two different XPaths share the display name "Mark", and both come back in catalog order.
  EXPECT_EQ(quillstore_iterateXPathsByDisplayName(L"Mark", &CollectName, &mark), HSA_SUCCESS);
  EXPECT_EQ(mark, (Names{L"ObjectIdentity/@Mark", L"ArchDoor/Remark"}));
  // No XPath with that display name is an error, and the callback is never called.
  EXPECT_EQ(quillstore_iterateXPathsByDisplayName(L"Nothing", &CollectName, &none), HSA_ERROR);
  EXPECT_TRUE(none.empty());
}

// A null definition searches every definition of the type; a definition that does not belong to
// the type finds nothing; and an item gives only the values it stores itself, so Wide has a width
// but no height.
TEST_F(DataGroups, CatalogValuesAndDefaults) {
  struct Case {
    const wchar_t *type, *item, *definition, *xpath;
    const wchar_t* value;  // null: none
  } cases[] = {
      {L"Door", L"Default", L"ArchDoor", L"ArchDoor/Dimensions/@width", L"9000"},
      {L"Door", L"Wide", nullptr, L"ArchDoor/Dimensions/@width", L"12000"},
      {L"Door", L"Wide", L"ArchDoor", L"ArchDoor/Dimensions/@height", nullptr},
      {L"Door", L"Default", L"WallData", L"ArchDoor/Dimensions/@width", nullptr},  // not a definition of Door
      {L"Wall", L"Default", L"WallData", L"WallData/@FireRating", L"F30"},
  };
  for (const auto& c : cases) {
    // Primed with "stale" to show that a failed lookup empties the value.
    WString value = L"stale";
    const StatusInt status = CCatalogSchemaItemT::GetCatalogValue(c.type, c.item, c.definition, c.xpath, value);
    EXPECT_EQ(status == HSA_SUCCESS, c.value != nullptr) << pw::ToUtf8(c.xpath);
    EXPECT_EQ(value, c.value ? c.value : L"");
  }
  WString code, text;
  // A classification value "code|label" is cut at the bar, and only the code is kept as the
  // default value.
  EXPECT_EQ(CCatalogSchemaItemT::CatalogValueToDefaultValue(L"Classification", L"Classification/@Uniclass",
                                                            L"Pr_30_59_24|Doors", code),
            HSA_SUCCESS);
  EXPECT_EQ(code, L"Pr_30_59_24");
  CCatalogSchemaItemT::CatalogValueToDefaultValue(L"ObjectIdentity", L"ObjectIdentity/@Mark", L"A|B", text);
  EXPECT_EQ(text, L"A|B");  // only classification values are split

  wchar_t system[256];
  // The classification system is found from an item's XPath or from its bare name; an item with no
  // classification system is an error.
  ASSERT_EQ(quillstore_getClassificationType(L"Classification", L"Classification/@Uniclass", system, 256), HSA_SUCCESS);
  EXPECT_STREQ(system, L"Uniclass 2015");
  EXPECT_EQ(quillstore_getClassificationType(L"Classification", L"Uniclass", system, 256), HSA_SUCCESS);  // by name
  EXPECT_EQ(quillstore_getClassificationType(L"WallData", L"WallData/@FireRating", system, 256), HSA_ERROR);
}

// Catalog files are listed in one setting separated by ";"; the malformed file is read first and
// the good one after it.
TEST_F(DataGroups, CatalogFilesFromConfiguration) {
  const std::string good = kData + "/catalogs/extra-catalog.json";
  const std::string bad = ::testing::TempDir() + "/dg-bad-catalog.json";
  // Writes a catalog whose only type has the unknown key "colour".
  std::ofstream(bad) << R"({"types": [{"name": "Roof", "colour": 3}]})";
  // Defining the setting is enough for the next lookup to see the extra catalog, since the catalog
  // is rebuilt when its files change.
  hsa::Session::Get().DefineCfg(HSA_CFG_DATAGROUP_CATALOGS, pw::FromUtf8(bad + ";" + good));

  Names types, wallDefs;
  quillstore_iterateAllCatalogTypes(&CollectName, &types);
  EXPECT_EQ(types, (Names{L"Wall", L"Door", L"Space"}));  // the malformed file adds nothing
  quillstore_iterateCatalogTypeDefinitionsByName(L"Wall", &CollectName, &wallDefs);
  EXPECT_EQ(wallDefs, (Names{L"WallData", L"ObjectIdentity"}));  // the design's entries win
  wchar_t out[64];
  // The extra catalog brings display names for its own definitions and items, as well as the Space
  // type.
  ASSERT_EQ(quillstore_convertXPathToDisplayName(out, 64, L"WallData"), HSA_SUCCESS);
  EXPECT_STREQ(out, L"Wall data");
  ASSERT_EQ(quillstore_convertXPathToDisplayName(out, 64, L"ArchSpace/Area/@actualGross"), HSA_SUCCESS);
  EXPECT_STREQ(out, L"Gross area");

  // The refused file is reported to the message centre, naming the file in the brief and the path
  // of the bad key in the details.
  bool reported = false;
  for (const auto& e : hsa::Session::Get().Journal("messageCentre"))
    reported = reported || (e.Get("brief").find("dg-bad-catalog.json") != std::string::npos &&
                            e.Get("details").find("types[0].colour") != std::string::npos);
  EXPECT_TRUE(reported);

  // Once the setting is removed, the catalog falls back to the design's types alone.
  hsa::Session::Get().UndefineCfg(HSA_CFG_DATAGROUP_CATALOGS);
  types.clear();
  quillstore_iterateAllCatalogTypes(&CollectName, &types);
  EXPECT_EQ(types, (Names{L"Wall", L"Door"}));
}

// Designs loaded under the same file name must still each give their own catalog, so the catalog
// must be rebuilt from what is loaded and not kept by the path.
TEST_F(DataGroups, CatalogFollowsTheLoadedDesign) {
  const std::string text = ReadText(kData + "/dg-design.plx");
  std::string renamed = text;
  // 14 is the length of the fragment "name": "Wide", which becomes "Tall" in the renamed copy.
  renamed.replace(renamed.find(R"("name": "Wide")"), 14, R"("name": "Tall")");
  Names items;
  quillstore_iterateCatalogItemsByCatalogType(L"Door", &CollectName, &items);  // cached for the first design
  for (int round = 0; round < 2; ++round) {                                    // the same path each time
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(round ? text : renamed, "same.plx", &error)) << error;
    items.clear();
    quillstore_iterateCatalogItemsByCatalogType(L"Door", &CollectName, &items);
    EXPECT_EQ(items, (Names{L"Default", round ? L"Wide" : L"Tall"}));
  }
  std::string error;
  // A design with no catalog section leaves the catalog empty, and also the classification cache
  // of the design.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000}}]})",
      "same.plx", &error))
      << error;
  items.clear();
  EXPECT_EQ(quillstore_iterateAllCatalogTypes(&CollectName, &items), HSA_SUCCESS);
  EXPECT_TRUE(items.empty());
  EXPECT_TRUE(cls::ClassificationSystem::GetCache(cls::ClassificationCacheContext()).m_systems.empty());
}

// Each case changes the first copy of one fragment in the valid design; the load must be refused,
// and the error must give the JSON path of the fault, with a message where the case holds one.
TEST_F(DataGroups, MalformedCatalogSectionsAreRefused) {
  const std::string text = ReadText(kData + "/dg-design.plx");
  struct Case {
    const char* from;
    const char* to;
    const char* path;
  } cases[] = {
      {R"("itemType": 16387)", R"("itemType": 5)", "catalog.definitions.ArchDoor.items[3]"},
      {R"("values": {"ArchDoor/Dimensions/@width": "12000"})", R"("values": {"ArchDoor/Dimensions/@width": 12000})",
       "catalog.types[1].items[1]"},
      {R"("maxLength": 8)", R"("maxLength": -8)", "catalog.definitions.WallData.items[0]"},
      {R"({"code": "P-1", "label": "Local", "table": "Project"})", R"({"label": "Local"})",
       "classificationSystems[1].nodes[0]"},
      {R"("instances": [{"catalogType": "Door", "catalogItem": "Default"}])",
       R"("instances": [{"catalogItem": "Default"}])", "models[0].elements[1].dataGroups.instances[0]"},
      {R"("ArchDoor/Remark": "front")", R"("ArchDoor/Remark": ["front"])",
       "models[0].elements[1].dataGroups.values.ArchDoor/Remark"},
      {R"("guid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}")", R"("guid": "{7A0E3B22}")",
       "models[0].elements[1].dataGroups.guid"},
      {R"("guid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}")",
       R"("guid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A2\u00e9}")",
       "models[0].elements[1].dataGroups.guid: a GUID expected"},
      {R"("guid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}")", R"("guid": 7)",
       "models[0].elements[1].dataGroups.guid: a GUID expected"},
      {R"("guid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}")", R"("gid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}")",
       "models[0].elements[1].dataGroups.gid: unknown key"},
      {R"("instances": [{"catalogType": "Door", "catalogItem": "Default"}])",
       R"("instances": [{"catalogType": "Door", "item": "Default"}])",
       "models[0].elements[1].dataGroups.instances[0].item: unknown key"},
      {R"("instances": [{"catalogType": "Door", "catalogItem": "Default"}])",
       R"("instances": [{"catalogType": "", "catalogItem": "Default"}])",
       "models[0].elements[1].dataGroups.instances[0]: \"catalogType\" missing"},
  };
  for (const auto& c : cases) {
    std::string changed = text;
    const size_t at = changed.find(c.from);
    // If a fragment is no longer in the design, the case fails here rather than load the unchanged
    // design and pass for a wrong reason.
    ASSERT_NE(at, std::string::npos) << c.from;
    changed.replace(at, std::string(c.from).size(), c.to);
    std::string error;
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(changed, "bad.plx", &error)) << c.to;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
  std::string changed = text;
  // 24 is the length of the matched fragment; the replacement adds the unknown key "kind" to the
  // first type.
  changed.replace(changed.find(R"({"name": "Wall", "items")"), 24, R"({"name": "Wall", "kind": 1, "items")");
  std::string error;
  EXPECT_FALSE(hsa::Session::Get().LoadDesignText(changed, "bad.plx", &error));
  EXPECT_NE(error.find("catalog.types[0].kind"), std::string::npos) << error;
}

// Element 1201 holds a Door data group; loading it builds one DOM with the instances and their
// GUID under DataGroupInstances and the values under ElementFragments.
TEST_F(DataGroups, InternalDomOfAnElement) {
  KCElementDescr* door = Read(1201);
  ASSERT_NE(door, nullptr);
  CInstanceData data;
  ASSERT_TRUE(data.HasDataGroupData(door));
  ASSERT_EQ(data.UpdateFromDescr2(door, false, true), HSA_SUCCESS);
  XmlDomP dom = data.GetInternalDOM();
  struct Case {
    const wchar_t* xpath;
    const wchar_t* value;
  } cases[] = {
      {L"InternalDOM/DataGroupInstances/@guid", L"{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}"},
      {L"InternalDOM/DataGroupInstances/DataGroup[@catalogType='Door']/@catalogItem", L"Default"},
      {L"InternalDOM/ElementFragments/Fragment/ArchDoor/Dimensions/@width", L"9000"},
      {L"InternalDOM/ElementFragments/Fragment/ArchDoor/Dimensions/@height", L"21000"},
      {L"InternalDOM/ElementFragments/Fragment/ArchDoor/Remark", L"front"},
  };
  for (const auto& c : cases) {
    XmlDomNodeP node = hsaXMLDom_selectSingleNode(dom, c.xpath);
    ASSERT_NE(node, nullptr) << pw::ToUtf8(c.xpath);
    WString value;
    // Attributes give their value through the node call; elements such as Remark fail it and are
    // read as element text instead.
    if (hsaXMLDomNode_getValue(node, &value) != HSA_SUCCESS) hsaXMLDomElement_getValue(node, &value);
    EXPECT_EQ(value, c.value);
  }
  // One fragment per root, the dimensions element shared by both attributes.
  XmlNodeListP dims = hsaXMLDom_selectNodes(dom, L"//Dimensions");
  EXPECT_EQ(hsaXMLNodeList_getCount(dims), 1);
  hsaXMLNodeList_free(dims);
  // Once loaded, the instances node can be fetched from the same object.
  EXPECT_NE(data.LoadDataGroupInstancesNode(), nullptr);

  // Raw text versus master units (10 UOR per mm); values of unknown type stay as stored.
  WString raw, formatted, text;
  EXPECT_EQ(data.GetRawValueByXPath(L"ArchDoor/Dimensions/@width", raw), HSA_SUCCESS);
  EXPECT_EQ(raw, L"9000");
  // The stored 9000 is divided by 10 to give 900 master units, while the raw read returns the
  // stored text as it is.
  EXPECT_EQ(data.GetValueByXPath(L"ArchDoor/Dimensions/@width", formatted), HSA_SUCCESS);
  EXPECT_EQ(formatted, L"900");
  EXPECT_EQ(data.GetValueByXPath(L"ArchDoor/Remark", text), HSA_SUCCESS);
  EXPECT_EQ(text, L"front");
  EXPECT_EQ(data.GetValueByXPath(L"ArchDoor/@count", text), HSA_ERROR);
  hsaElmdscr_freeAll(&door);

  // The same object is used for an element with no data groups: the update fails and the instances
  // node is gone, so nothing of the door's data is left behind.
  KCElementDescr* plain = Read(1301);
  EXPECT_FALSE(data.HasDataGroupData(plain));
  EXPECT_EQ(data.UpdateFromDescr(plain), HSA_ERROR);
  EXPECT_EQ(data.LoadDataGroupInstancesNode(), nullptr);
  hsaElmdscr_freeAll(&plain);
}

// Num, Int and Str each build a value descriptor of one format; Str keeps the pointer it is given,
// so the text must outlive the descriptor, as longText does for the whole table.
KCValueDescr Num(double v) {
  KCValueDescr d;
  d.formatType = HSA_VALUE_DOUBLE;
  d.value.valDouble = v;
  return d;
}
KCValueDescr Int(int64_t v) {
  KCValueDescr d;
  d.formatType = HSA_VALUE_INTEGER;
  d.value.valLong = v;
  return d;
}
KCValueDescr Str(const wchar_t* v) {
  KCValueDescr d;
  d.formatType = HSA_VALUE_TEXT;
  d.value.valText = v;
  return d;
}

// An unknown type fails to initialize and leaves error text; an unknown item fails to give
// defaults; Wide's defaults reach both the raw value and the DOM.
TEST_F(DataGroups, ImportCreatesAndAttachesADataGroup) {
  CInstanceData data;
  EXPECT_EQ(data.Initialize(L"Roof", false), HSA_ERROR);
  EXPECT_NE(data.GetLastErrorText(), nullptr);
  ASSERT_EQ(data.Initialize(L"Door", false), HSA_SUCCESS);
  EXPECT_EQ(data.UpdateInstanceDataDefaults(L"Door", L"Missing", L"USER"), HSA_ERROR);
  ASSERT_EQ(data.UpdateInstanceDataDefaults(L"Door", L"Wide", L"USER"), HSA_SUCCESS);
  WString value;
  EXPECT_EQ(data.GetRawValueByXPath(L"ArchDoor/Dimensions/@width", value), HSA_SUCCESS);
  EXPECT_EQ(value, L"12000");
  XmlDomNodeP width = hsaXMLDom_selectSingleNode(data.GetInternalDOM(), L"//Fragment/ArchDoor/Dimensions/@width");
  ASSERT_NE(width, nullptr);
  hsaXMLDomNode_getValue(width, &value);
  EXPECT_EQ(value, L"12000");

  // 41 characters, one past Remark's maxLength of 40.
  const std::wstring longText(41, L'x');
  struct Case {
    const wchar_t* xpath;
    KCValueDescr value;
    const wchar_t* stored;  // null: refused
  } cases[] = {
      {L"ArchDoor/Dimensions/@width", Num(9500.5), L"9500.5"},
      {L"archdoor/@COUNT", Int(-3), L"-3"},
      {L"ArchDoor/Remark", Str(L"rear <door> & \"frame\""), L"rear <door> & \"frame\""},
      {L"ArchDoor/Remark", Str(longText.c_str()), nullptr},  // beyond maxLength 40
      {L"ArchDoor/Remark", Str(nullptr), nullptr},
      {L"ArchDoor/Dimensions/@width", Num(1.0 / 0.0), nullptr},
      {L"WallData/@FireRating", Str(L"F60"), nullptr},  // not a definition of Door
      {L"ArchDoor/Dimensions/@depth", Num(1), nullptr},
      {L"ArchDoor/Dimensions/@height", KCValueDescr{}, nullptr},
  };
  for (const auto& c : cases) {
    // The value is read before each update so that a refused update can be shown to leave it as it
    // was.
    WString before;
    data.GetRawValueByXPath(c.xpath, before);
    const StatusInt status = data.UpdateValueByXPath(c.xpath, c.value);
    EXPECT_EQ(status == HSA_SUCCESS, c.stored != nullptr) << pw::ToUtf8(c.xpath);
    WString after;
    data.GetRawValueByXPath(c.xpath, after);
    if (c.stored)
      EXPECT_EQ(after, c.stored);
    else {
      // A refused update changes nothing and leaves error text to explain itself.
      EXPECT_EQ(after, before);
      EXPECT_NE(data.GetLastErrorText(), nullptr);
    }
  }
  // The document follows the changes; texts are escaped in its XML.
  XmlDomNodeP remark = hsaXMLDom_selectSingleNode(data.GetInternalDOM(), L"//Fragment/ArchDoor/Remark");
  ASSERT_NE(remark, nullptr);
  WString xml;
  hsaXMLDom_getXml(data.GetInternalDOM(), &xml);
  EXPECT_NE(xml.find(L"<Remark>rear &lt;door&gt; &amp; \"frame\"</Remark>"), std::wstring::npos) << pw::ToUtf8(xml);
  EXPECT_NE(xml.find(L"width=\"9500.5\""), std::wstring::npos);
  // XPath checks follow the initialized type: Door's own items pass, Wall's do not.
  EXPECT_TRUE(data.IsValidItemXPath(L"ArchDoor/Dimensions/@height"));
  EXPECT_FALSE(data.IsValidItemXPath(L"WallData/@FireRating"));

  // Attached to a plain element, rewritten, saved and read back.
  KCElementDescr* old = Read(1301);
  KCElementDescr* copy = nullptr;
  hsaElmdscr_duplicate(&copy, old);
  ASSERT_EQ(data.AttachInternalDOMLinkages(copy, false), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(copy, old, hsaModelRef_getActive(), old->filePos), HSA_SUCCESS);
  hsaElmdscr_freeAll(&copy);
  hsaElmdscr_freeAll(&old);
  const std::string saved = ::testing::TempDir() + "/dg-saved.plx";
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(saved, &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(saved, &error)) << error;
  KCElementDescr* back = Read(1301);
  CInstanceData reread;
  ASSERT_EQ(reread.UpdateFromDescr(back), HSA_SUCCESS);
  EXPECT_EQ(reread.GetRawValueByXPath(L"ArchDoor/Remark", value), HSA_SUCCESS);
  EXPECT_EQ(value, L"rear <door> & \"frame\"");
  CCatalogCollection collection(back);
  // The element now holds the one Door group built from the Wide item, and its identifier is a
  // full GUID of 38 characters.
  ASSERT_EQ(collection.GetInstances().size(), 1u);
  EXPECT_EQ(collection.GetInstances()[0].GetCatalogItem(), L"Wide");
  EXPECT_EQ(collection.GetIdentifier().size(), 38u);  // "{8-4-4-4-12}"
  // Deleting removes every data group; a second delete finds none and fails.
  EXPECT_EQ(reread.DeleteLinkages(back, true), HSA_SUCCESS);
  EXPECT_FALSE(reread.HasDataGroupData(back));
  EXPECT_EQ(reread.DeleteLinkages(back, true), HSA_ERROR);
  hsaElmdscr_freeAll(&back);
  std::filesystem::remove(saved);
}

// Appending to an element that already has data groups adds the new one and leaves the element's
// GUID and its Wall values alone.
TEST_F(DataGroups, AppendKeepsTheElementsGuidAndValues) {
  hsa::Session::Get().DefineCfg(HSA_CFG_DATAGROUP_CATALOGS, pw::FromUtf8(kData + "/catalogs/extra-catalog.json"));
  KCElementDescr* wall = Read(1101);
  CInstanceData data;
  ASSERT_EQ(data.Initialize(L"Space"), HSA_SUCCESS);
  // Space's Default item provides the "Room" label; the number is set on top of the defaults
  // before appending.
  ASSERT_EQ(data.UpdateInstanceDataDefaults(L"Space", L"Default"), HSA_SUCCESS);
  ASSERT_EQ(data.UpdateValueByXPath(L"ArchSpace/@number", Str(L"001")), HSA_SUCCESS);
  ASSERT_TRUE(data.HasDataGroupData(wall));
  ASSERT_EQ(data.AppendInternalDOMLinkages(wall), HSA_SUCCESS);

  CCatalogCollection c(wall);
  EXPECT_EQ(c.GetIdentifier(), L"{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D2F11}");
  ASSERT_EQ(c.GetInstances().size(), 2u);
  const auto* space = c.FindInstance(L"Space");
  ASSERT_NE(space, nullptr);
  ASSERT_NE(space->FindCatalogSchemaItem(L"ArchSpace/@label"), nullptr);
  EXPECT_EQ(space->FindCatalogSchemaItem(L"ArchSpace/@label")->value, L"Room");
  EXPECT_EQ(space->FindCatalogSchemaItem(L"ArchSpace/@number")->value, L"001");
  EXPECT_EQ(c.FindInstance(L"Wall")->FindCatalogSchemaItem(L"ObjectIdentity/@Mark")->value, L"W-01");
  hsaElmdscr_freeAll(&wall);
}

// A handle's collection reads the element's groups: the type lookup ignores case ("wall"), each
// instance carries the collection's GUID, and the properties come in catalog order, each with its
// definition and schema item.
TEST_F(DataGroups, CatalogCollectionsOfElementsAndItems) {
  BuildingEditElemHandle wall(1101, hsaModelRef_getActive());
  ASSERT_TRUE(wall.IsValid());
  CCatalogCollection& c = wall.GetCatalogCollection();
  EXPECT_EQ(c.GetIdentifier(), L"{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D2F11}");
  const auto* inst = c.FindInstance(L"wall");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->GetGuid(), c.GetIdentifier());
  struct Case {
    const wchar_t* path;
    const wchar_t* value;
    const wchar_t* valueType;
    const wchar_t* definition;
  } cases[] = {
      {L"WallData/@FireRating", L"F90", L"string", L"WallData"},  // the element's value wins
      {L"ObjectIdentity/@Mark", L"W-01", L"string", L"ObjectIdentity"},
      {L"IFC_Override/@Ifc4Override", L"IfcWall", L"string", L"IFC_Override"},
  };
  ASSERT_EQ(inst->GetProperties().size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& p = inst->GetProperties()[k];
    EXPECT_EQ(p.path, cases[k].path);
    EXPECT_EQ(p.value, cases[k].value);
    EXPECT_EQ(p.valueType, cases[k].valueType);
    EXPECT_EQ(p.definition, cases[k].definition);
    EXPECT_NE(p.schemaItem, nullptr);
  }
  // Items are found by exact XPath; IfcOverride is not the Ifc4Override the catalog defines.
  EXPECT_EQ(inst->FindCatalogSchemaItem(L"IFC_Override/@IfcOverride"), nullptr);
  // The host's handlers do not refresh data groups: what is stored is read.
  EXPECT_EQ(dynamic_cast<Corvane::Building::Internal::IPropertyInstanceUpdateStrategy*>(&wall.GetHandler()), nullptr);
  // The identifier set on one handle's collection is seen through that handle only; a new handle
  // reads the stored GUID.
  c.SetIdentifier(L"{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(wall.GetCatalogCollection().GetIdentifier(), L"{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(BuildingEditElemHandle(1101, hsaModelRef_getActive()).GetCatalogCollection().GetIdentifier(),
            L"{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D2F11}");  // nothing stored changed

  // Defaults of a catalog item: no GUID; the classification value as stored.
  CCatalogCollection defaults(L"Door", L"Default", L"USER");
  ASSERT_EQ(defaults.GetInstances().size(), 1u);
  const auto& props = defaults.GetInstances()[0].GetProperties();
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props[0].path, L"ArchDoor/Dimensions/@width");
  EXPECT_EQ(props[1].valueType, L"bClassificationType");
  EXPECT_EQ(props[1].value, L"Pr_30_59_24|Doors");
  EXPECT_TRUE(defaults.GetIdentifier().empty());
  EXPECT_TRUE(CCatalogCollection(L"Door", L"Nope", L"USER").GetInstances().empty());

  // The descriptor form takes its descriptor over; SetModel changes the answer, not the element.
  KCElementDescr* door = Read(1201);
  // The handle takes over the descriptor, so the test does not free door itself.
  BuildingEditElemHandle taken(door, true, true, true, false);
  EXPECT_EQ(taken.GetElementId(), 1201u);
  EXPECT_EQ(taken.GetCatalogCollection().FindInstance(L"Door")->FindCatalogSchemaItem(L"ArchDoor/Remark")->valueType,
            L"string");
  PlxModelRef* original = taken.GetModelRef();
  // Setting a null model leaves the model the handle reports as it was.
  taken.SetModel(nullptr);
  EXPECT_EQ(taken.GetModelRef(), original);
  // An id with no element gives a handle that is not valid.
  EXPECT_FALSE(BuildingEditElemHandle(999999, hsaModelRef_getActive()).IsValid());
}

// The types-only read gives the full collection's instances and GUID, with no property; so does
// the read into one collection again and again, which first holds a full collection of two groups
// and is left as it was by an element without groups.
TEST_F(DataGroups, TypesOfAnElementAreThoseOfItsCollection) {
  // The extra catalog supplies Space, which is added to a copy of the wall so that one case holds
  // two groups.
  hsa::Session::Get().DefineCfg(HSA_CFG_DATAGROUP_CATALOGS, pw::FromUtf8(kData + "/catalogs/extra-catalog.json"));
  KCElementDescr* twoGroups = Read(1101);
  CInstanceData data;
  ASSERT_EQ(data.Initialize(L"Space"), HSA_SUCCESS);
  ASSERT_EQ(data.UpdateInstanceDataDefaults(L"Space", L"Default"), HSA_SUCCESS);
  ASSERT_EQ(data.AppendInternalDOMLinkages(twoGroups), HSA_SUCCESS);
  const struct {
    KCElementDescr* element;
    size_t instances;
  } cases[] = {{Read(1101), 1}, {Read(1201), 1}, {twoGroups, 2}, {Read(1301), 0}, {nullptr, 0}};
  const auto expectTypesOf = [](const CCatalogCollection& types, const CCatalogCollection& full) {
    EXPECT_EQ(types.GetIdentifier(), full.GetIdentifier());
    ASSERT_EQ(types.GetInstances().size(), full.GetInstances().size());
    for (size_t k = 0; k < full.GetInstances().size(); ++k) {
      const auto& got = types.GetInstances()[k];
      const auto& want = full.GetInstances()[k];
      EXPECT_EQ(got.GetCatalogType(), want.GetCatalogType());
      EXPECT_EQ(got.GetCatalogItem(), want.GetCatalogItem());
      EXPECT_EQ(got.GetGuid(), want.GetGuid());
      EXPECT_FALSE(got.GetGuid().empty());
      EXPECT_TRUE(got.GetProperties().empty());
    }
  };
  // room starts as a full collection with properties, so each read of types into it must also drop
  // those properties.
  CCatalogCollection room(twoGroups);
  ASSERT_FALSE(room.GetInstances().front().GetProperties().empty());
  for (const auto& c : cases) {
    const CCatalogCollection full(c.element);
    ASSERT_EQ(full.GetInstances().size(), c.instances);
    expectTypesOf(CCatalogCollection::TypesOf(c.element), full);
    const std::wstring identifier = room.GetIdentifier();
    const size_t held = room.GetInstances().size();
    // ReadTypesOf answers false for an element with no groups, and room then keeps the identifier
    // and instances it already held.
    ASSERT_EQ(room.ReadTypesOf(c.element), c.instances > 0);
    if (c.instances) {
      expectTypesOf(room, full);
    } else {
      EXPECT_EQ(room.GetIdentifier(), identifier);
      EXPECT_EQ(room.GetInstances().size(), held);
    }
  }
  // Each copy, twoGroups included, is freed once through the table; the null case is skipped.
  for (const auto& c : cases)
    if (KCElementDescr* element = c.element) hsaElmdscr_freeAll(&element);
}

// An element's values meet the catalog's XPaths without regard to case, the first of equal ones
// winning; the values no XPath takes follow as the element's own. The same for an element of a few
// values as for one of many.
TEST_F(DataGroups, ElementValuesMeetTheCatalogsPathsWithoutCase) {
  using Values = std::vector<std::pair<std::string, std::string>>;
  // Replaces wall 1101's stored values with the given texts and lists every property as
  // "path=value (definition)", adding " own" when no schema item backs it.
  const auto properties = [](const Values& values) {
    KCElementDescr* wall = Read(1101);
    hsa::core::ojson texts = hsa::core::ojson::object();
    for (const auto& [path, text] : values) texts[path] = text;
    hsa::core::Data(wall)["dataGroups"]["values"] = std::move(texts);
    std::vector<std::wstring> out;
    const CCatalogCollection collection(wall);
    for (const auto& instance : collection.GetInstances())
      for (const auto& p : instance.GetProperties())
        out.push_back(p.path + L"=" + p.value + L" (" + p.definition + L")" + (p.schemaItem ? L"" : L" own"));
    hsaElmdscr_freeAll(&wall);
    return out;
  };
  // Two spellings of the fire rating differ only in case: the first, F30, takes the catalog XPath
  // and keeps its catalog spelling, while F60 follows as the element's own; the definition of an
  // own value is the first part of its path.
  const Values few = {{"walldata/@FIRERATING", "F30"},
                      {"WallData/@FireRating", "F60"},
                      {"Extra/@x", "1"},
                      {"OBJECTIDENTITY/@mark", "M"}};
  const std::vector<std::wstring> expected = {
      L"WallData/@FireRating=F30 (WallData)",
      L"ObjectIdentity/@Mark=M (ObjectIdentity)",
      L"WallData/@FireRating=F60 (WallData) own",
      L"Extra/@x=1 (Extra) own",
  };
  EXPECT_EQ(properties(few), expected);
  // Past the few searched in place, and past the 64 whose taking is kept in one word.
  for (const int fillers : {8, 70}) {
    Values many = few;
    std::vector<std::wstring> expectedMany = expected;
    for (int k = 0; k < fillers; ++k) {
      many.emplace_back("Filler/@f" + std::to_string(k), std::to_string(k));
      expectedMany.push_back(L"Filler/@f" + std::to_wstring(k) + L"=" + std::to_wstring(k) + L" (Filler) own");
    }
    EXPECT_EQ(properties(many), expectedMany) << fillers;
  }
}

// Counts its own destruction through the shared int, and answers only for the width of Door items.
class TestProvider : public InstanceValueProvider {
 public:
  explicit TestProvider(int* deleted) : m_deleted(deleted) {}
  ~TestProvider() override { ++*m_deleted; }
  bool HasValue(const wchar_t* type, const wchar_t*, const wchar_t* property) override {
    return std::wstring(type) == L"Door" && std::wstring(property) == L"ArchDoor/Dimensions/@width";
  }
  bool FormatValue(wchar_t*, size_t, const wchar_t*, const wchar_t*, const void*, const void*, const wchar_t*,
                   const wchar_t*) override {
    return false;
  }
  bool DescribeValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item, const void*, const void*,
                     const wchar_t* property) override {
    if (!HasValue(type, item, property)) return false;
    // swprintf writes at most size characters, terminator included.
    std::swprintf(out, size, L"defined by %ls of %ls", property, item);
    return true;
  }
  bool IsProvided(const wchar_t* type, const wchar_t* item, const void*, const void*, const wchar_t* p) override {
    return HasValue(type, item, p);
  }
  const wchar_t* GetName() override { return L"Test"; }
  void Refresh() override {}

 private:
  int* m_deleted;
};

// Registering under a name already taken deletes the provider held before; a null name is refused
// and the new provider is deleted at once; a reset deletes the one still registered.
TEST_F(DataGroups, ValueProviderRegistry) {
  int deleted = 0;
  Valuebroker broker;
  EXPECT_EQ(broker.Register(L"Test", new TestProvider(&deleted)), HSA_SUCCESS);
  auto* second = new TestProvider(&deleted);
  EXPECT_EQ(broker.Register(L"Test", second), HSA_SUCCESS);  // replaces
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Valuebroker::Find(L"Test"), second);
  EXPECT_EQ(Valuebroker::Count(), 1u);
  EXPECT_EQ(broker.Register(nullptr, new TestProvider(&deleted)), HSA_ERROR);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Valuebroker::Find(L"Other"), nullptr);

  KCElementDescr* door = Read(1201);
  KCElementDescr* wall = Read(1101);
  // Describe takes the catalog item from the element, Default for 1201; a property the provider
  // does not answer for, a Wall element or an unknown provider name gives an empty string.
  EXPECT_EQ(Valuebroker::Describe(L"Test", door, L"ArchDoor/Dimensions/@width"),
            L"defined by ArchDoor/Dimensions/@width of Default");
  EXPECT_EQ(Valuebroker::Describe(L"Test", door, L"ArchDoor/Dimensions/@height"), L"");
  EXPECT_EQ(Valuebroker::Describe(L"Test", wall, L"ArchDoor/Dimensions/@width"), L"");
  EXPECT_EQ(Valuebroker::Describe(L"Other", door, L"ArchDoor/Dimensions/@width"), L"");
  hsaElmdscr_freeAll(&door);
  hsaElmdscr_freeAll(&wall);

  hsa::Session::Get().Reset();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(Valuebroker::Find(L"Test"), nullptr);
}

// A provider whose library was unloaded before the reset must not be destroyed through it.
TEST_F(DataGroups, ProvidersOfUnloadedLibrariesSurviveTheReset) {
  // The provider library's path is given at build time; RTLD_LOCAL keeps its symbols out of the
  // global scope.
  void* lib = dlopen(HSA_DG_TESTPROVIDER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto reg = reinterpret_cast<int (*)()>(dlsym(lib, "RegisterLibraryProvider"));
  ASSERT_NE(reg, nullptr);
  // The library registers its provider through the broker when its entry point is called.
  EXPECT_EQ(reg(), HSA_SUCCESS);
  ASSERT_NE(Valuebroker::Find(L"LibraryProvider"), nullptr);
  EXPECT_TRUE(Valuebroker::Find(L"LibraryProvider")->HasValue(L"Door", L"Default", L"X/@y"));
  // The library is closed while its provider is still registered, so the reset below must drop the
  // provider without running the library's code.
  dlclose(lib);
  hsa::Session::Get().Reset();
  EXPECT_EQ(Valuebroker::Count(), 0u);
}

// The design's classification cache holds one system; system names match only with case, and codes
// match with case after leading and trailing white space is dropped, never by prefix.
TEST_F(DataGroups, ClassificationLookups) {
  cls::ClassificationCache& design = cls::ClassificationSystem::GetCache(cls::ClassificationCacheContext());
  ASSERT_EQ(design.m_systems.size(), 1u);  // a system with a context belongs to that context
  cls::AbstractOmniClassTree* uniclass = design.SystemType(L"Uniclass 2015");
  ASSERT_NE(uniclass, nullptr);
  EXPECT_EQ(uniclass->GetSystemTypeName(), L"Uniclass 2015");
  EXPECT_EQ(design.SystemType(L"uniclass 2015"), nullptr);
  struct Case {
    const wchar_t* code;
    const wchar_t* label;  // null: not found
  } cases[] = {{L"Pr_30_59_24", L"Doors"},
               {L"  Pr_30_59_98\t", L"Windows"},
               {L"pr_30_59_24", nullptr},
               {L"Pr_30_59", nullptr},
               {L"", nullptr}};
  for (const auto& c : cases) {
    cls::AbstractOmniClassTreeNode node;
    EXPECT_EQ(uniclass->FindNodeByCode(c.code, node), c.label != nullptr) << pw::ToUtf8(c.code);
    if (c.label) {
      EXPECT_EQ(node.GetLabel(), c.label);
      EXPECT_EQ(node.GetTableName(), L"Products");
      EXPECT_EQ(node.GetTableSource(), L"NBS");
    }
  }

  const std::wstring folder = pw::FromUtf8(kData + "/catalogs");
  // A cache built for a folder and file holds only the systems of that file, not the design's.
  cls::ClassificationCache& file =
      cls::ClassificationSystem::GetCache(cls::ClassificationCacheContext(folder.c_str(), L"systems.json"));
  ASSERT_NE(file.SystemType(L"OmniClass Table 23"), nullptr);
  EXPECT_EQ(file.SystemType(L"Uniclass 2015"), nullptr);
  cls::AbstractOmniClassTreeNode node;
  EXPECT_TRUE(file.SystemType(L"OmniClass Table 23")->FindNodeByCode(L"23-17 11 00", node));
  EXPECT_EQ(node.GetTableSource(), L"CSI");

  // A missing systems file gives an empty cache and a report naming the file in the message
  // centre.
  cls::ClassificationCache& missing =
      cls::ClassificationSystem::GetCache(cls::ClassificationCacheContext(folder.c_str(), L"none.json"));
  EXPECT_TRUE(missing.m_systems.empty());
  bool reported = false;
  for (const auto& e : hsa::Session::Get().Journal("messageCentre"))
    reported = reported || e.Get("brief").find("none.json") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace

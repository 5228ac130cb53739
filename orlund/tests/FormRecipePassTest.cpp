// The form-recipe pass: compound-wall members and the forms of a graphic group exported group by
// group after the scan, and the property sets a form keeps in its extra data.
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/props.h>
#include <hsa/port/text.h>
#include <orlund/FormRecipePass.h>
#include <stepkit/rose.h>
#include "ifccheck_gtest.h"
#include <velmora/testing/ExportFixture.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;

// A linear wall form of that thickness; member of a compound form when compound is not 0.
std::string Wall(int id, int position, int thickness, int compound, const std::string& extra = "") {
  const std::string y = std::to_string(position * 1000);
  std::string text = R"({"id": )";
  text.append(std::to_string(id)).append(R"(, "pos": )").append(std::to_string(position));
  text.append(R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},)");
  text.append(R"( "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, )").append(y);
  text.append(R"(, 0], "end": [4000, )").append(y).append(R"(, 0]}, "thickness": )").append(std::to_string(thickness));
  text.append(R"(, "height": 2800, "offsetType": 2)").append(extra).append("}]");
  if (compound) text.append(R"(, "compoundId": )").append(std::to_string(compound));
  return text.append("}}");
}

// A compound form whose leaves, of those thicknesses, its own record holds; `label` is its
// family and part.
std::string Compound(int id, int position, std::initializer_list<int> thicknesses,
                     const std::string& label = R"("family": "Wall", "part": "Cavity")") {
  const std::string y = std::to_string(position * 1000);
  std::string text = R"({"id": )";
  text.append(std::to_string(id)).append(R"(, "pos": )").append(std::to_string(position));
  text.append(R"(, "type": 2, "level": 1, "label": {"kind": "compoundForm", )").append(label).append("},");
  text.append(R"( "compoundForm": {"leaves": [)");
  int offset = 0;
  for (int thickness : thicknesses) {
    if (offset) text.append(", ");
    text.append(R"({"kind": "linear", "floorType": 50, "base": {"start": [0, )").append(y);
    text.append(R"(, 0], "end": [4000, )")
        .append(y)
        .append(R"(, 0]}, "thickness": )")
        .append(std::to_string(thickness));
    text.append(R"(, "height": 2800, "offsetType": 3, "baseOffset": )").append(std::to_string(offset)).append("}");
    offset += thickness;
  }
  return text.append("]}}");
}

// The elements as a JSON array.
std::string List(std::initializer_list<std::string> elements) {
  std::string text = "[";
  for (const std::string& e : elements) text.append(text.size() > 1 ? ", " : "").append(e);
  return text.append("]");
}

class FormRecipePass : public PluginFixture {
 protected:
  // The form's extra-data lines as one property set: "name|units|type|value" per property.
  std::vector<std::string> PropertiesOf(const std::string& lines) {
    LoadDesign("{}", "",
               List({Wall(11, 1, 200, 0, std::string(R"(, "extraData": {"40": [)").append(lines).append("]}"))}));
    KCElementDescr* element = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&element, 1, hsaModelRef_getActive()), 0);
    hsa::Owned<hsaVNFormRecipeList_free> recipes;
    hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element);
    hsaElmdscr_freeAll(&element);
    hsa::Owned<hsaVNPropertySetList_free> sets(
        VNIfcExporter_addPropertySetsFromExtraData(hsaVNFormRecipeList_getFormRecipe(recipes, 0)));
    std::vector<std::string> out;
    vnpropertyset* set = hsaVNPropertySetList_getPropertySet(sets, 0);
    if (!set) return out;
    out.push_back(std::string("set ").append(hsaVNPropertySet_getName(set)));
    for (vnpropertylist* node = hsaVNPropertySet_getProperties(set); node; node = hsaVNPropertyList_getNext(node)) {
      vnproperty* p = hsaVNPropertyList_getProperty(node);
      vnpropertyvalue* v = hsaVNProperty_getValue(p);
      std::string line = pw::ToUtf8(hsaVNProperty_getName(p));
      line.append("|");
      if (v) {
        const wchar_t* units = hsaVNPropertyValue_getUnits(v);
        if (units) line.append(pw::ToUtf8(units));
        line.append("|").append(std::to_string(hsaVNPropertyValue_getType(v))).append("|");
        switch (hsaVNPropertyValue_getType(v)) {
          case 1:
            line.append(pw::ToUtf8(hsaVNPropertyValue_getStringValue(v)));
            break;
          case 3:
            line.append(std::to_string(hsaVNPropertyValue_getInt32Value(v)));
            break;
          default:
            line.append(std::to_string(hsaVNPropertyValue_getDoubleValue(v)));
        }
      } else {
        line.append("no value");
      }
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace

TEST_F(FormRecipePass, PropertySetsFromTheExtraData) {
  struct Case {
    const char* what;
    std::string lines;
    std::vector<std::string> expected;
  } cases[] = {
      {"measures typed by their type, the type kept as units",
       R"("PROPERTYNAME,Custom", "PROPERTY,IfcLengthMeasure,Width,2.5", "PROPERTY,IfcTimeStamp,When,12")",
       {"set Custom", "Width|IfcLengthMeasure|4|2.500000", "When|IfcTimeStamp|3|12"}},
      {"a missing value is a blank, read as 0.0",
       R"("PROPERTY,IfcLengthMeasure,Depth")",
       {"set ", "Depth|IfcLengthMeasure|4|0.000000"}},
      {"types without case; texts, integers and reals carry no units",
       R"("PROPERTY,ifclabel,Mark,W-1", "PROPERTY,IFCINTEGER,Count,7", "PROPERTY,IfcReal,Ratio,0.5")",
       {"set ", "Mark||1|W-1", "Count||3|7", "Ratio||4|0.500000"}},
      {"an unknown type gives a property without value; other lines are skipped",
       R"("PROPERTYNAME", "PROPERTY,IfcBoolean,Flag,T", "COMMENT,x")",
       {"set -", "Flag|no value"}},
      {"a line of 5,000 characters is read whole",
       std::string(R"("PROPERTY,IfcText,Note,)").append(4978, 'x').append(R"(", "PROPERTY,IfcLabel,After,A")"),
       {"set ", std::string("Note||1|").append(4978, 'x'), "After||1|A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PropertiesOf(c.lines), c.expected);
  }
  // No extra data: no property set.
  LoadDesign("{}", "", List({Wall(11, 1, 200, 0)}));
  KCElementDescr* element = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&element, 1, hsaModelRef_getActive()), 0);
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element);
  hsaElmdscr_freeAll(&element);
  EXPECT_EQ(VNIfcExporter_addPropertySetsFromExtraData(hsaVNFormRecipeList_getFormRecipe(recipes, 0)), nullptr);
  EXPECT_EQ(VNIfcExporter_addPropertySetsFromExtraData(nullptr), nullptr);
}

TEST_F(FormRecipePass, AnEmptyCollectorCallsNoEngine) {
  VNIfcExportSettings settings{};  // no engine model: a call would fail
  VNIfcFormRecipeCollector* collector = VNIfcExporter_createFormRecipeCollector();
  EXPECT_TRUE(VNIfcExporter_isFormRecipeCollectorEmpty(collector));
  EXPECT_EQ(VNIfcExporter_exportFormRecipePass(&settings, nullptr, collector, 2), 0);
  EXPECT_EQ(VNIfcExporter_exportFormRecipePass(nullptr, nullptr, collector, 2), 32768);
  EXPECT_EQ(VNIfcExporter_collectFormRecipe(nullptr, collector), 32768);
  vnformrecipelist* none = nullptr;
  EXPECT_EQ(VNIfcExporter_exportCompoundForms(&settings, nullptr, &none, 2), 0);
  EXPECT_EQ(VNIfcExporter_exportFormRecipeList(&settings, nullptr, &none, 2), 0);
  VNIfcExporter_freeFormRecipeCollector(&collector);
  EXPECT_EQ(collector, nullptr);
}

// Members of one compound form, whatever their thickness, make one group; a member of another
// compound form its own. Each group is one engine call: one product in the file (a wall, or a
// proxy where the mapping names no class), or, when the engine cannot make the group's body, one
// message 22 in the verbose log.
TEST_F(FormRecipePass, MembersOfOneCompoundFormAreOneGroup) {
  HSA_REQUIRE_SCHEMAS();
  LoadDesign("{}", "", List({Wall(21, 1, 100, 301), Wall(22, 2, 150, 302), Wall(23, 3, 200, 301)}));
  DefineFolders();
  Define(L"IFCDIR_SETTING", pw::FromUtf8(std::string(HSA_SOURCE_DIR) + "/examples/settings/"));
  Define(L"IFC_LOG_VERBOSE", L"1");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/groups.ifc") + L" M:IFC2x3_CV"));
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(Path("out/groups.ifc"), "IFC2X3");
  const std::wstring log = vtest::ReadExportLog(Path("out/groups.ifc.log"));
  int failedGroups = 0;
  for (size_t at = log.find(L"ResID 22:"); at != std::wstring::npos; at = log.find(L"ResID 22:", at + 1))
    ++failedGroups;
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcWall") + report.Count("IfcBuildingElementProxy") + failedGroups, 2);
  }
  // No member was exported on its own.
  EXPECT_EQ(log.find(L"Forms 2"), std::wstring::npos);
}

// A compound form whose leaves lie in its own record is one wall of its own, aggregating one part
// per leaf, also beside another such form of the same model; no two of them share a GlobalId.
TEST_F(FormRecipePass, EachCompoundFormOfLeavesIsOneWallWithItsParts) {
  HSA_REQUIRE_SCHEMAS();
  LoadDesign("{}", "", List({Compound(31, 1, {100, 150}), Compound(32, 2, {100, 100, 165})}));
  DefineFolders();
  const std::filesystem::path settings = Scratch() / "settings";
  ASSERT_EQ(otest::CopyExampleSettingsWithPlainWalls(settings), "");
  Define(L"IFCDIR_SETTING", pw::FromUtf8(settings.string() + "/"));
  ASSERT_TRUE(Start());
  const std::string path = Path("out/leaves.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/leaves.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto is = [](const RoseObject* object, const char* type) { return object && object->Domain()->UpperName() == type; };
  std::map<const RoseObject*, size_t> partsOf;  // by wall
  std::multiset<std::string> globalIds;
  for (RoseObject* object : design->Instances()) {
    if (is(object, "IFCWALL") || is(object, "IFCWALLSTANDARDCASE")) partsOf[object];
    if (is(object, "IFCWALL") || is(object, "IFCWALLSTANDARDCASE") || is(object, "IFCBUILDINGELEMENTPART"))
      globalIds.insert(object->GetString("GlobalId"));
  }
  for (RoseObject* object : design->Instances()) {
    if (!is(object, "IFCRELAGGREGATES") || !partsOf.count(object->GetObject("RelatingObject"))) continue;
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    for (size_t i = 0; related && i < related->Size(); ++i)
      if (is(related->GetObject(i), "IFCBUILDINGELEMENTPART")) ++partsOf[object->GetObject("RelatingObject")];
  }
  std::multiset<size_t> counts;
  for (const auto& [wall, parts] : partsOf) counts.insert(parts);
  EXPECT_EQ(counts, (std::multiset<size_t>{2, 3}));
  EXPECT_EQ(globalIds.size(), 7u);
  EXPECT_EQ(std::set<std::string>(globalIds.begin(), globalIds.end()).size(), globalIds.size());
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// A compound form of another class than a wall whose leaves lie in its own record (the layers of
// an imported slab) is one product of its class, written as it is scanned.
TEST_F(FormRecipePass, ACompoundFormOfAnotherClassIsOneProductOfItsClass) {
  HSA_REQUIRE_SCHEMAS();
  LoadDesign("{}", "", List({Compound(41, 1, {100, 150}, R"("family": "IFC", "part": "IfcSlab")")}));
  DefineFolders();
  Define(L"IFCDIR_SETTING", pw::FromUtf8(std::string(HSA_SOURCE_DIR) + "/examples/settings/"));
  ASSERT_TRUE(Start());
  const std::string path = Path("out/slab.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/slab.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  int slabs = 0;
  for (RoseObject* object : design->Instances()) slabs += object->Domain()->UpperName() == "IFCSLAB";
  EXPECT_EQ(slabs, 1);
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// The forms of one graphic group labelled with their class (a product the import saved as several
// forms) are one product of that class, its body one item per form; a form of no group is a
// product of its own, and so is each form of a group the design made of forms labelled by their
// part family.
TEST_F(FormRecipePass, TheFormsOfOneGraphicGroupAreOneProduct) {
  HSA_REQUIRE_SCHEMAS();
  struct Case {
    const char* what;
    const char* label;                // the forms' family and part
    const char* recipe;               // the family and part of their recipes
    const char* entity;               // the class they are written in (its name begins so)
    std::multiset<size_t> bodyItems;  // per product of that class
  } cases[] = {
      {"stair pieces labelled as the import labels them",
       R"("family": "IFC", "part": "IfcStairFlight")",
       R"(, "partFamily": "IFC", "partName": "IfcStairFlight")",
       "IFCSTAIRFLIGHT",
       {1, 3}},
      {"walls the design grouped", R"("family": "Wall", "part": "Brick")", "", "IFCWALL", {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto piece = [&c](int id, int position, int group) {
      std::string text = Wall(id, position, 200, 0, c.recipe);
      text.replace(text.find(R"("family": "Wall", "part": "Brick")"), 33, c.label);
      return text.insert(text.find(R"("type": 2)"), R"("graphicGroup": )" + std::to_string(group) + ", ");
    };
    LoadDesign("{}", "", List({piece(51, 1, 7), piece(52, 2, 7), piece(53, 3, 7), piece(54, 4, 0)}));
    DefineFolders();
    Define(L"IFCDIR_SETTING", pw::FromUtf8(std::string(HSA_SOURCE_DIR) + "/examples/settings/"));
    ASSERT_TRUE(Start());
    const std::string path = Path("out/grouped.ifc");
    ASSERT_TRUE(Keyin(L"ifc export " + W("out/grouped.ifc") + L" M:IFC2x3_CV"));
    hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
    RoseDesign* design = RoseDesign::Read(path);
    ASSERT_NE(design, nullptr);
    std::multiset<size_t> bodyItems;
    for (RoseObject* object : design->Instances()) {
      if (object->Domain()->UpperName().rfind(c.entity, 0) != 0) continue;
      const RoseObject* shape = object->GetObject("Representation");
      const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
      for (size_t i = 0; representations && i < representations->Size(); ++i) {
        const RoseObject* representation = representations->GetObject(i);
        const char* identifier = representation->GetString("RepresentationIdentifier");
        const RoseAggregate* items = representation->GetAggregate("Items");
        if (identifier && std::string(identifier) == "Body") bodyItems.insert(items ? items->Size() : 0);
      }
    }
    EXPECT_EQ(bodyItems, c.bodyItems);
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
  }
}

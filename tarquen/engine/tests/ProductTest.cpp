// Class decision, filters and product creation.
#include <cstring>
#include <cwchar>
#include <string>

#include <hsa/framework/ids.h>
#include <hsa/port/text.h>

#include "engine/CurrentModel.h"
#include "engine/ImportChecks.h"
#include "engine/Model.h"
#include "engine/Products.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelNests.h"
#include "ifc2x3/IfcTask.h"
#include "ifc2x3/IfcWallType.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcSlab.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;

namespace {

// Each test starts with m_model open for writing under the scratch name "products", unless the
// fixture skipped it.
class Products : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (!IsSkipped()) OpenForWrite("products");
  }
};

// A null object maps to "(none)", so EXPECT_STREQ can compare a missing product with the table
// like any class name.
const char* ClassOf(RoseObject* o) { return o ? o->Domain()->Name() : "(none)"; }
// The attribute must exist, since its pointer is used without a check. A negative enum index reads
// as "(unset)", and any other index as the enumerator name from the attribute's underlying type.
const char* EnumText(RoseObject* o, const char* attribute) {
  const RoseAttribute* a = o->FindAttribute(attribute);
  const int index = o->GetEnum(a);
  return index < 0 ? "(unset)" : a->Underlying()->EnumeratorName(index);
}

}  // namespace

TEST_F(Products, CreateProductCases) {
  // Rows hold the three texts passed to CreateProduct, the wall flag and the expectations. For
  // example, IfcSlab alone gets FLOOR and with ROOF gets ROOF, but with IfcSlabType its
  // PredefinedType stays unset and ROOF is kept for the type object. IfcBeam has no
  // PredefinedType, so GIRDER fails with messages when no type class is given and is kept quietly
  // when one is.
  struct Case {
    const wchar_t *className, *typeClass, *predefined;
    // True turns an IfcWallStandardCase request into an IfcWall, as the first two rows show.
    bool wallAsIfcWall;
    const char* made;           // class, or "(none)"
    const char* predefinedSet;  // PredefinedType of the product, or null when not asked
    // Null expects no requested type at all, whereas L"" expects one whose predefinedType is
    // empty. The IfcCovering row with CEILING shows this: there the value goes onto the product
    // instead.
    const wchar_t* requested;   // predefined type kept for the type object, or null for none kept
    std::vector<std::string> messages;
  } cases[] = {
      // clang-format off
      {L"IfcWallStandardCase", L"", L"", true, "IfcWall", nullptr, nullptr, {}},
      {L"IfcWallStandardCase", L"", L"", false, "IfcWallStandardCase", nullptr, nullptr, {}},
      {L"Ifc_VOID", L"", L"", false, "(none)", nullptr, nullptr, {}},
      {L"IfcBuildingElement", L"", L"", false, "(none)", nullptr, nullptr, {"10: Mapping error: class IfcBuildingElement is abstract"}},
      {L"IfcWallType", L"", L"", false, "(none)", nullptr, nullptr, {"10: Error in mapping file: IfcWallType is not a kind of IfcProduct"}},
      {L"IfcNoSuchClass", L"", L"", false, "(none)", nullptr, nullptr, {"10: Error in mapping file: IfcNoSuchClass is not a kind of IfcProduct"}},
      {L"IfcSlab", L"", L"", false, "IfcSlab", "FLOOR", nullptr, {}},
      {L"IfcSlab", L"", L"ROOF", false, "IfcSlab", "ROOF", nullptr, {}},
      {L"IfcSlab", L"IfcSlabType", L"ROOF", false, "IfcSlab", "(unset)", L"ROOF", {}},
      {L"IfcCovering", L"IfcCoveringType", L"CEILING", false, "IfcCovering", "CEILING", L"", {}},
      {L"IfcBeam", L"", L"GIRDER", false, "IfcBeam", nullptr, nullptr, {"10: There is no attribute (static property) PredefinedType for IfcBeam", "10: Failed to set value GIRDER to property PredefinedType of IfcBeam"}},
      {L"IfcSlab", L"", L"NOSUCH", false, "IfcSlab", "(unset)", nullptr, {"10: Failed to set attribute (static property) PredefinedType of IfcSlab as enumeration", "10: Failed to set value NOSUCH to property PredefinedType of IfcSlab"}},
      {L"IfcCovering", L"IfcCoveringType", L"NOSUCH", false, "IfcCovering", "NOTDEFINED", L"NOSUCH", {}},  // quiet: the type object may take it
      {L"IfcBeam", L"IfcBeamType", L"GIRDER", false, "IfcBeam", nullptr, L"GIRDER", {}},
      {L"IfcSite", L"", L"", false, "(none)", nullptr, nullptr, {}},  // no site recorded
      {L"", L"", L"", false, "IfcBuildingElementProxy", nullptr, nullptr, {}},
      // clang-format on
  };
  CurrentModelScope scope(m_model, nullptr);
  for (const Case& c : cases) {
    const std::string what = pw::ToUtf8(c.className) + "." + pw::ToUtf8(c.typeClass) + "." + pw::ToUtf8(c.predefined);
    // The journal is cleared for each case, so Messages holds only what this CreateProduct call
    // journaled.
    hsa::TheJournal().Clear();
    ifc2x3::IfcProduct* p =
        VNTarquenModel::CreateProduct(m_model, c.className, c.typeClass, c.predefined, c.wallAsIfcWall);
    EXPECT_STREQ(ClassOf(p), c.made) << what;
    EXPECT_EQ(Messages(), c.messages) << what;
    // Rows that expect "(none)" end here, so the checks below always have a product.
    if (!p) continue;
    // A null predefinedSet skips the enumeration check. This matters for IfcBeam, whose missing
    // PredefinedType attribute EnumText could not look up.
    if (c.predefinedSet) {
      EXPECT_STREQ(EnumText(p, "PredefinedType"), c.predefinedSet) << what;
    }
    // m_requestedType holds the type class and predefined text kept for the type object; it is
    // null when nothing was kept.
    auto* object = rose_cast<ifc2x3::IfcObject>(p);
    if (c.requested) {
      ASSERT_NE(object->m_requestedType, nullptr) << what;
      EXPECT_STREQ(object->m_requestedType->typeClass, c.typeClass) << what;
      EXPECT_STREQ(object->m_requestedType->predefinedType, c.requested) << what;
    } else {
      EXPECT_EQ(object->m_requestedType, nullptr) << what;
    }
  }
}

// Each class is created with empty type and predefined texts, so the values below are the defaults
// CreateProduct fills in. The IfcWall row has a null value and checks instead that Name stays
// unset.
TEST_F(Products, DefaultEnumerations) {
  struct Case {
    const wchar_t* className;
    const char* attribute;
    const char* value;
  } cases[] = {
      {L"IfcSpace", "InteriorOrExteriorSpace", "NOTDEFINED"},
      {L"IfcSpace", "CompositionType", "ELEMENT"},
      {L"IfcCovering", "PredefinedType", "NOTDEFINED"},
      {L"IfcElectricDistributionPoint", "DistributionPointFunction", "NOTDEFINED"},
      {L"IfcElementAssembly", "PredefinedType", "NOTDEFINED"},
      {L"IfcFooting", "PredefinedType", "NOTDEFINED"},
      {L"IfcPile", "PredefinedType", "NOTDEFINED"},
      {L"IfcProxy", "ProxyType", "NOTDEFINED"},
      {L"IfcRailing", "PredefinedType", "NOTDEFINED"},
      {L"IfcRamp", "ShapeType", "NOTDEFINED"},
      {L"IfcReinforcingBar", "BarRole", "NOTDEFINED"},
      {L"IfcRoof", "ShapeType", "NOTDEFINED"},  // an unset ShapeType makes the file invalid
      {L"IfcStair", "ShapeType", "NOTDEFINED"},
      {L"IfcTendon", "PredefinedType", "NOTDEFINED"},
      {L"IfcSlab", "PredefinedType", "FLOOR"},
      {L"IfcWall", "Name", nullptr},  // nothing required
  };
  CurrentModelScope scope(m_model, nullptr);
  for (const Case& c : cases) {
    ifc2x3::IfcProduct* p = VNTarquenModel::CreateProduct(m_model, c.className, L"", L"", false);
    ASSERT_NE(p, nullptr) << pw::ToUtf8(c.className);
    if (c.value) {
      EXPECT_STREQ(EnumText(p, c.attribute), c.value) << pw::ToUtf8(c.className);
    } else {
      EXPECT_FALSE(p->isset_Name());
    }
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Products, ProductsKeepTheScopesElement) {
  KCElementDescr element;
  element.el.id = 99;
  element.modelRef = reinterpret_cast<PlxModelRef*>(&element);  // only compared
  CurrentModelScope scope(m_model, &element);
  auto* wall = VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false);
  ASSERT_NE(wall, nullptr);
  auto* object = rose_cast<ifc2x3::IfcObject>(wall);
  // The product copies both modelRef and elementRef from the element of the scope that is current
  // when it is made.
  EXPECT_EQ(object->m_modelRef, element.modelRef);
  EXPECT_EQ(object->m_elementRef, element.elementRef);
}

TEST_F(Products, NoProxiesWhenTheConfigurationSaysSo) {
  EXPECT_TRUE(VNTarquenModel_isToExport(m_model, L"", nullptr));
  // The setting is followed by a close and a reopen before the checks. Those checks then find the
  // empty class text no longer exported, and CreateProduct returns null instead of a proxy.
  hsa::Session::Get().DefineCfg(L"IFC_EXPORT_NO_PROXIES", L"1");
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  ASSERT_EQ(VNTarquenModel_open(m_model, m_scratch->W("q.ifc").c_str(), true), 0);
  EXPECT_FALSE(VNTarquenModel_isToExport(m_model, L"", nullptr));
  CurrentModelScope scope(m_model, nullptr);
  EXPECT_EQ(VNTarquenModel::CreateProduct(m_model, L"", L"", L"", false), nullptr);
  // The journal is cleared so that the single message compared is the one close reports for the
  // element left without mapping.
  hsa::TheJournal().Clear();
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"12: Elements without mapping information were not exported"});
}

TEST_F(Products, FiltersAndClassTexts) {
  struct Case {
    const wchar_t* text;
    // toExport is the answer of isToExport and notAProduct that of isNotAProduct. IfcWallType and
    // IfcRelAggregates are not products, and Ifc_VOID is filtered out. An unknown class or
    // IfcMaterial passes the filter but journals an error when asked whether it is a product.
    bool toExport, notAProduct;
    std::vector<std::string> messages;  // of isNotAProduct
  } cases[] = {
      {L"Ifc_VOID", false, false, {}},
      {L"IfcNoSuchThing", true, false, {"10: Error in mapping file: IfcNoSuchThing is not valid IFC class"}},
      {L"IfcWall", true, false, {}},
      {L"IfcWallStandardCase.IfcWallType.STANDARD", true, false, {}},
      {L"IfcWallType", true, true, {}},
      {L"IfcRelAggregates", true, true, {}},
      {L"IfcMaterial", true, false, {"10: Error in mapping file: IfcMaterial is not a kind of IfcRoot"}},
      {L"Wall", true, false, {}},  // not a class text: an empty class, a proxy
      {L"", true, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VNTarquenModel_isToExport(m_model, c.text, nullptr), c.toExport) << pw::ToUtf8(c.text);
    hsa::TheJournal().Clear();
    EXPECT_EQ(VNTarquenModel_isNotAProduct(m_model, c.text), c.notAProduct) << pw::ToUtf8(c.text);
    EXPECT_EQ(Messages(), c.messages) << pw::ToUtf8(c.text);
    // Both questions at once: the same answers; a class the filter stops is asked no further.
    for (const bool filter : {true, false}) {
      hsa::TheJournal().Clear();
      // notAProduct starts as the opposite of the expected answer, so the check sees whether the
      // call wrote it. With filter false, through is always true, so the value must be
      // overwritten. With filter true and Ifc_VOID, through is false, so the value must keep its
      // starting true.
      bool notAProduct = !c.notAProduct;
      const bool through = VNTarquenModel_isToExportAsProduct(m_model, c.text, filter, &notAProduct);
      EXPECT_EQ(through, c.toExport || !filter) << pw::ToUtf8(c.text) << " " << filter;
      EXPECT_EQ(notAProduct, through ? c.notAProduct : !c.notAProduct) << pw::ToUtf8(c.text) << " " << filter;
      // Messages come only from the product question, so a text that the filter stops journals
      // none.
      EXPECT_EQ(Messages(), through ? c.messages : std::vector<std::string>{}) << pw::ToUtf8(c.text) << " " << filter;
    }
  }
  // Only the class part before the first dot is compared, with letter case counting; IfcBeam
  // against IfcWall gives -1.
  EXPECT_EQ(VNTarquenModel_cmpIfcClass(L"IfcDoor.IfcDoorStyle", L"IfcDoor"), 0);
  EXPECT_NE(VNTarquenModel_cmpIfcClass(L"ifcdoor", L"IfcDoor"), 0);
  EXPECT_NE(VNTarquenModel_cmpIfcClass(L"Door", L"IfcDoor"), 0);
  EXPECT_EQ(VNTarquenModel_cmpIfcClass(L"IfcBeam", L"IfcWall"), -1);
  // The result is the index of the name equal to the text's class part, or -1. A longer name such
  // as IfcWindowStandardCase, another letter case, a missing prefix, an empty text and a count of
  // 0 all give -1.
  const wchar_t* const doorOrWindow[] = {L"IfcDoor", L"IfcWindow"};
  const struct {
    const wchar_t* text;
    int found;
  } classesOf[] = {{L"IfcDoor.IfcDoorStyle", 0}, {L"IfcWindow", 1}, {L"IfcWindowStandardCase", -1},
                   {L"ifcwindow", -1},           {L"Window", -1},   {L"", -1}};
  for (const auto& c : classesOf)
    EXPECT_EQ(VNTarquenModel_findIfcClassOf(c.text, doorOrWindow, 2), c.found) << pw::ToUtf8(c.text);
  EXPECT_EQ(VNTarquenModel_findIfcClassOf(L"IfcDoor", doorOrWindow, 0), -1);

  // The parts are cleared first: what a text does not give is empty, whatever the buffers held.
  const struct {
    // A text splits at its dots into class, type class and predefined type. When the "Ifc" prefix,
    // compared without regard to ASCII case, is missing, as with "Wall...", "If", the dotted
    // capital I, an empty text or null, all three parts come back empty.
    const wchar_t* text;
    std::wstring cls, type, predefined;
  } parts[] = {
      {L"IfcWallStandardCase.IfcWallType.STANDARD", L"IfcWallStandardCase", L"IfcWallType", L"STANDARD"},
      {L"IfcWall", L"IfcWall", L"", L""},
      {L"Wall.IfcWallType.STANDARD", L"", L"", L""},
      {L"iFC", L"iFC", L"", L""},        // the prefix without regard to ASCII case, the text no longer
      {L"If", L"", L"", L""},            // too short for the prefix
      {L"\u0130fcWall", L"", L"", L""},  // a capital I with a dot is no ASCII "I"
      {L"", L"", L"", L""},
      {nullptr, L"", L"", L""},
  };
  for (const auto& c : parts) {
    wchar_t cls[512], type[512], predefined[512];
    // Every buffer is seeded with "held", so an empty expected part proves that ParseClassText
    // cleared it.
    for (wchar_t* out : {cls, type, predefined}) std::wcscpy(out, L"held");
    ParseClassText(c.text, cls, type, predefined);
    EXPECT_EQ(cls, c.cls) << pw::ToUtf8(c.text ? c.text : L"(null)");
    EXPECT_EQ(type, c.type) << pw::ToUtf8(c.text ? c.text : L"(null)");
    EXPECT_EQ(predefined, c.predefined) << pw::ToUtf8(c.text ? c.text : L"(null)");
  }
}

TEST_F(Products, ClassesByWideNameAnswerAsTheSchemaAgain) {
  // Asked in turns, so that each answer comes from the recent names: cases, a type that is no
  // entity, unknown names, and two names of one length and the same ends (one slot).
  const char* names[] = {"IfcWall", "ifcwall", "IFCWALLTYPE", "IfcLabel", "IfcNothing", "IfcSite", "IfcPile", ""};
  // The schema found as "Tarquen" is the reference: a class is expected only for a name it finds
  // as an entity type, so IfcLabel must give null.
  RoseSchema* schema = RoseSchema::Find("Tarquen");
  ASSERT_NE(schema, nullptr);
  // In three rounds, later rounds are answered from names asked before and must still match the
  // schema.
  for (int round = 0; round < 3; ++round)
    for (const char* name : names) {
      // The empty name is never passed to FindType and is expected to give null.
      RoseDomain* type = *name ? schema->FindType(name) : nullptr;
      EXPECT_EQ(FindIfcClass(pw::FromUtf8(name).c_str()), type && type->IsEntity() ? type : nullptr) << name;
    }
  // IfcPile and IfcSite share the slot that the comment above mentions, yet they must still map to
  // different classes.
  EXPECT_NE(FindIfcClass(L"IfcPile"), FindIfcClass(L"IfcSite"));
}

TEST_F(Products, AClassWithoutMappingIsNoClass) {
  vnwstringlist* family = nullptr;
  vnwstringlist* part = nullptr;
  hsaVNWStringList_constructFromWideCharString(&family, L"Doors");
  hsaVNWStringList_constructFromWideCharString(&part, L"Single");
  // With null for the two middle arguments the call fails with 32768, and both string lists still
  // hold their first entries afterwards.
  EXPECT_EQ(VNIfcModel2x3_getIfcClass(m_model, nullptr, nullptr, &family, &part), 32768);
  EXPECT_STREQ(hsaVNWStringList_getFirst(part), L"Single");
  EXPECT_STREQ(hsaVNWStringList_getFirst(family), L"Doors");
  hsaVNWStringList_free(&family);
  hsaVNWStringList_free(&part);
}

TEST_F(Products, AggregatesWithoutGeometryAmongTheObjectsReadBack) {
  RoseDesign* design = m_model->design;
  // Works for IfcRelAggregates and IfcRelNests alike through their common IfcRelDecomposes base:
  // it sets the whole and appends one part.
  const auto decompose = [&](ifc2x3::IfcRelDecomposes* relation, RoseObject* whole, RoseObject* part) {
    relation->RelatingObject(rose_cast<ifc2x3::IfcObjectDefinition>(whole));
    relation->init_RelatedObjects().push_back(rose_cast<ifc2x3::IfcObjectDefinition>(part));
  };
  auto* building = ifc2x3::IfcBuilding::Create(design);
  auto* storey = ifc2x3::IfcBuildingStorey::Create(design);
  decompose(ifc2x3::IfcRelAggregates::Create(design), building, storey);
  auto* proxy = ifc2x3::IfcBuildingElementProxy::Create(design);
  auto* part = ifc2x3::IfcBuildingElementProxy::Create(design);
  decompose(ifc2x3::IfcRelAggregates::Create(design), proxy, part);
  auto* shaped = ifc2x3::IfcBuilding::Create(design);
  shaped->Representation(ifc2x3::IfcProductDefinitionShape::Create(design));
  decompose(ifc2x3::IfcRelAggregates::Create(design), shaped, ifc2x3::IfcBuildingStorey::Create(design));
  auto* task = ifc2x3::IfcTask::Create(design);
  decompose(ifc2x3::IfcRelNests::Create(design), task, ifc2x3::IfcTask::Create(design));
  auto* type = ifc2x3::IfcWallType::Create(design);
  decompose(ifc2x3::IfcRelAggregates::Create(design), type, ifc2x3::IfcWallType::Create(design));

  // Only an object that decomposes parts and has no representation of its own counts. The task row
  // shows that nesting and non-products count, the type-object row shows that the object must be
  // an IfcObject, and null gives false.
  const struct Case {
    const char* what;
    RoseObject* object;
    bool aggregate;
  } cases[] = {
      {"a building that aggregates a storey", building, true},
      {"a product without shape that aggregates parts", proxy, true},
      {"a storey that aggregates nothing", storey, false},
      {"a building with a shape of its own", shaped, false},
      {"a task that nests another (no product)", task, true},
      {"a type object (no IfcObject)", type, false},
      {"nothing", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAggregateWithNoGeometry(c.object), c.aggregate) << c.what;
    EXPECT_FALSE(IsRepresentationStyled(c.object)) << c.what;  // no shape item here carries a style
  }
  // Through the calls: every object is to be imported; without a current
  // object neither question is answered yes.
  void* iterator = nullptr;
  // With a null iterator isToImport answers yes, while the aggregate question answers no, both for
  // the model and for a null model with a null iterator. The styled question answers no for a null
  // iterator.
  EXPECT_TRUE(VNTarquenModel_isToImport(m_model, &iterator));
  EXPECT_FALSE(VNTarquenModel_isAggregateWithNoGeometry(m_model, &iterator));
  EXPECT_FALSE(VNTarquenModel_isAggregateWithNoGeometry(nullptr, nullptr));
  EXPECT_FALSE(VNTarquenModel_isRepresentationStyled(m_model, nullptr));
}

// What the class writer writes of an element's data groups: the occurrence's
// and its type object's property sets, quantity sets and classification
// references, and the material its exporter names.
#include <velmora/export/ExpKemElement.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcMaterialSelect.h>
#include <ifc4/IfcRelAssociatesClassification.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcRelDefinesByType.h>
#include <ifc4/IfcTypeObject.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/MaterialAssociations.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using Corvane::Building::Elements::BuildingEditElemHandle;
using Strings = std::vector<std::string>;

// The base writer with the type-key paths given.
class KeyPathWriter : public CExportAsIfcEntity {
 public:
  KeyPathWriter(CExpKemEntity* exporter, const std::set<std::wstring>* paths)
      : CExportAsIfcEntity(exporter), m_paths(paths) {}
  const std::set<std::wstring>* GetTypeKeyPaths() const override { return m_paths; }

 private:
  const std::set<std::wstring>* m_paths;
};

// The data-group fixture (walls 201 and 202 of catalog item Default); the
// elements, exporters and mapping live as long as the test.
class ElementProperties : public ptest::DataGroupFixture {
 protected:
  RoseObject* Write(uint64_t id, const std::set<std::wstring>* keyPaths = nullptr) {
    // Made once the export has begun, which the class lookup needs.
    if (!m_mapping)
      m_mapping = std::make_unique<etest::FixtureMapping>(L"IfcWall", L"Default", L"Brick 240", L"Masonry");
    m_elements.push_back(std::make_unique<BuildingEditElemHandle>(id, hsaModelRef_getActive()));
    m_exporters.push_back(std::make_unique<CExpKemElement>(m_mapping.get(), m_elements.back().get()));
    KeyPathWriter writer(m_exporters.back().get(), keyPaths);
    return writer.Export() == 1 ? writer.GetObject() : nullptr;
  }
  static ifc4::IfcTypeObject* TypeOf(RoseObject* object) {
    for (RoseObject* user : object->UsedIn(ifc4::IfcRelDefinesByType::Domain(), "RelatedObjects"))
      if (auto* relation = rose_cast<ifc4::IfcRelDefinesByType>(user)) return relation->RelatingType();
    return nullptr;
  }
  // "<relation name>: <related object names>" per relation of the class.
  template <class Relation>
  Strings Relations() {
    Strings out;
    for (Relation* relation : etest::All<Relation>(Design())) {
      std::string text = std::string(relation->Name()) + ":";
      for (size_t i = 0; i < relation->RelatedObjects().size(); ++i) {
        ifc4::IfcObjectDefinition* object = relation->RelatedObjects()[i]._IfcObjectDefinition();
        text.append(" ").append(object && object->isset_Name() ? object->Name() : "$");
      }
      out.push_back(text);
    }
    return out;
  }

  std::unique_ptr<etest::FixtureMapping> m_mapping;
  std::vector<std::unique_ptr<BuildingEditElemHandle>> m_elements;
  std::vector<std::unique_ptr<CExpKemElement>> m_exporters;
};

TEST_F(ElementProperties, OccurrencesLeaveOutWhatTheirTypeCarries) {
  // The type takes the element's Zeta code (a key path) and the catalog's
  // fire rating; each wall writes only what differs from it.
  const std::set<std::wstring> keys = {L"Classification/@Zeta"};
  RoseObject* first = Write(201, &keys);
  RoseObject* second = Write(202, &keys);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  rose_cast<ifc4::IfcRoot>(first)->Name("W201");
  rose_cast<ifc4::IfcRoot>(second)->Name("W202");
  ifc4::IfcTypeObject* type = TypeOf(first);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(TypeOf(second), type);
  EXPECT_EQ(ptest::PropertySetTexts(type),
            (Strings{"WallData: FireRating single IfcText:F60", "Classification: Zeta single IfcLabel:23-13 35 11"}));
  EXPECT_EQ(ptest::PropertySetTexts(first),
            (Strings{"Pset_WallCommon: Width single IfcLengthMeasure:200 [LENGTHUNIT]; Height single "
                     "IfcLengthMeasure:2800 [LENGTHUNIT]",
                     "Dimensions (quantities): length Length=6000; area Area=16.8",
                     "WallData: FireRating single IfcText:F90", "Classification: Alpha single IfcLabel:A-1"}));
  EXPECT_EQ(ptest::PropertySetTexts(second),
            (Strings{"Dimensions: Length single IfcLengthMeasure:4000 [LENGTHUNIT]; Area single IfcAreaMeasure:11.2 "
                     "[AREAUNIT]; Remark single IfcText:short"}));
  // The shared code on the type only; the first wall's next system in its place.
  EXPECT_EQ(Relations<ifc4::IfcRelAssociatesClassification>(),
            (Strings{"23-13 35 11 ! Table 23: Default", "A-1 ! Table A: W201"}));
  // Both walls of the part's material, one material and relation.
  EXPECT_EQ(Relations<ifc4::IfcRelAssociatesMaterial>(), Strings{"Brick 240: W201 W202"});
  EXPECT_EQ(etest::All<ifc4::IfcMaterial>(Design()).size(), 1u);
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(ElementProperties, TypeWithoutKeyPathsTakesTheCatalogDefaults) {
  RoseObject* wall = Write(201);
  ASSERT_NE(wall, nullptr);
  ifc4::IfcTypeObject* type = TypeOf(wall);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(ptest::PropertySetTexts(type), Strings{"WallData: FireRating single IfcText:F60"});
  // Without the type's code the occurrence keeps its preferred one.
  EXPECT_EQ(Relations<ifc4::IfcRelAssociatesClassification>(), Strings{"23-13 35 11 ! Table 23: Default"});
}

// Material names: one element with a part of a rendering material and data
// groups holding a material text, whose exporter is asked under the
// configuration variables of each case.
class MaterialNames : public ptest::PropertyFixture {
 protected:
  std::string DesignText() const override {
    return R"({"format": "hsa-design/1",
  "session": {"frameworkLoaded": true, "frameworkVersion": "10.12.00.45"},
  "models": [{"id": 0, "name": "Default", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "Walls"}],
    "elements": [
      {"id": 301, "pos": 1, "type": 3, "level": 1, "vertices": [[0, 0, 0], [6000, 0, 0]],
       "part": {"family": "Masonry", "part": "Brick 240"},
       "dataGroups": {"instances": [{"catalogType": "Layered", "catalogItem": "Default"}],
         "values": {"Mat/@Name": "Material::Concrete+Steel", "Mat/@Plain": "Concrete", "Mat/@Three": "x::A++B"}}},
      {"id": 302, "pos": 2, "type": 3, "level": 1, "vertices": [[0, 0, 0], [0, 6000, 0]],
       "part": {"family": "Masonry", "part": "Unknown"}}]}],
  "catalog": {"types": [{"name": "Layered", "items": [{"name": "Default", "values": {}}],
      "definitions": [{"name": "Mat"}]}],
    "definitions": {"Mat": {"items": [{"xpath": "Mat/@Name", "dataType": "string"},
      {"xpath": "Mat/@Plain", "dataType": "string"}, {"xpath": "Mat/@Three", "dataType": "string"}]}}},
  "parts": [{"family": "Masonry", "part": "Brick 240", "renderMaterial": "Brick"}],
  "spatial": {"project": {"name": ["Materials"], "ids": [{"value": 9201}],
    "site": {"name": ["Site"], "ids": [{"value": 9202}]}}}
})";
  }
};

TEST_F(MaterialNames, FirstSourceThatGivesNames) {
  struct Case {
    uint64_t id;
    const wchar_t* property;   // IFC_EXP_MaterialProperty; null: undefined
    const wchar_t* rendering;  // IFC_EXP_UseRenderingMaterial; null: undefined
    bool partName;             // the mapping gives a part name
    std::vector<std::wstring> names;
  };
  const Case cases[] = {
      {301, L"Mat\\@Name", nullptr, true, {L"Concrete", L"Steel"}},
      {301, L"Mat/@Three", nullptr, true, {L"A", L"", L"B"}},
      {301, L"Mat/@Plain", nullptr, true, {L"Brick"}},
      {301, L"Mat/@Missing", L"1", true, {L"Brick"}},
      {301, nullptr, L"0", true, {L"Brick 240"}},
      {301, nullptr, L"no", true, {L"Brick 240"}},
      {301, nullptr, L"0", false, {}},
      {302, nullptr, nullptr, true, {L"Brick 240"}},
  };
  hsa::Session& host = hsa::Session::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << (c.property ? pw::ToUtf8(c.property) : "-") << " "
                                    << (c.rendering ? pw::ToUtf8(c.rendering) : "-"));
    if (c.property)
      host.DefineCfg(L"IFC_EXP_MaterialProperty", c.property);
    else
      host.UndefineCfg(L"IFC_EXP_MaterialProperty");
    if (c.rendering)
      host.DefineCfg(L"IFC_EXP_UseRenderingMaterial", c.rendering);
    else
      host.UndefineCfg(L"IFC_EXP_UseRenderingMaterial");
    etest::FixtureMapping mapping(L"IfcWall", L"Default", c.partName ? L"Brick 240" : L"", L"Masonry");
    BuildingEditElemHandle element(c.id, hsaModelRef_getActive());
    CExpKemElement exporter(&mapping, &element);
    CMaterialNameList list;
    exporter.GetMaterialNames(list);
    std::vector<std::wstring> names;
    for (const CMaterialNameEntry& entry : list.entries) {
      names.push_back(entry.name);
      EXPECT_EQ(entry.thickness, kNoMaterialThickness);
    }
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace

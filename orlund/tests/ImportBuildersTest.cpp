// The import's element builders on geometry made by the host, and the dispatch over a sample file.
#include <hsa/core/cell.h>
#include <hsa/core/level.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/brep.h>
#include <orlund/ImportContext.h>
#include <orlund/ImportDispatch.h>
#include <orlund/ImportFlow.h>
#include <orlund/ImportTrees.h>
#include <tarquen/TarquenApi.h>

#include "PluginFixture.h"

namespace {

using Chain = hsa::Owned<hsaElmdscr_freeAll>;
using Names = hsa::Owned<hsaVNWStringList_free>;
using Breps = hsa::Owned<hsaVNBrepList_free>;

vnwstringlist* List(const wchar_t* text) {
  vnwstringlist* names = nullptr;
  hsaVNWStringList_constructFromWideCharString(&names, text);
  return names;
}

// `count` boxes side by side, each with the key and colour given.
vnbreplist* Solids3D(int count, uint64_t key, int colour = 5) {
  vnbreplist* all = nullptr;
  for (int k = 0; k < count; ++k) {
    const DRange3d range{{1000.0 * k, 0, 0}, {1000.0 * k + 500, 500, 500}};
    vnbreplist* one = nullptr;
    hsaVNBrepList_constructSlab(&one, &range);
    hsaVNBrep_setUserData2(hsaVNBrepList_getBrep(one, 0), key);
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(one, 0), colour, 0, 0, 0);
    if (!all)
      all = one;
    else
      hsaVNBrepList_append(all, &one);
  }
  return all;
}

std::wstring LabelPart(const KCElementDescr* element, bool family = false) {
  hsa::Owned<hsaVNLabel_free> label;
  if (hsaVNLabel_getFromElement(label.Out(), element) != HSA_SUCCESS) return L"<none>";
  Names name;
  (family ? hsaVNLabel_getPartFamilyNameString : hsaVNLabel_getPartNameString)(label, name.Out());
  return name && hsaVNWStringList_getFirst(name) ? hsaVNWStringList_getFirst(name) : L"";
}

class ImportBuilders : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    LoadDesign();
    settings.storeyTree = VNIfcStoreyTree_create();
    settings.elementTree = VNIfcElementTree_create();
    settings.frameTree = VNIfcFrameTree_create();
  }
  void TearDown() override {
    VNIfcStoreyTree_free(&settings.storeyTree);
    VNIfcElementTree_free(&settings.elementTree);
    VNIfcFrameTree_free(&settings.frameTree);
    PluginFixture::TearDown();
  }
  PlxModelRef* Active() { return hsaModelRef_getActive(); }
  uint32_t Eof() { return hsaModelRef_getEof(Active()); }
  KCElementDescr* At(uint32_t position) { return Read(position); }

  int Solids(vnbreplist* breps, const wchar_t* cls, bool shared, int solidFlag, const Transform* t = nullptr) {
    Names className(List(cls)), name(List(L"Product"));
    return VNIfcImporter_createSolids(&settings, nullptr, breps, className, nullptr, nullptr, nullptr, shared,
                                      solidFlag, name, t, kVNIfcOpenedAsIfc2x3);
  }

  VNIfcImportSettings settings{};
};

TEST_F(ImportBuilders, ASolidOfThreeElementsIsOneFrameOfOneItCarriesFamilyAndPart) {
  struct Case {
    int breps;
    bool frame;
  };
  for (const Case c : {Case{1, false}, Case{3, true}}) {
    SCOPED_TRACE(c.breps);
    const uint32_t before = Eof();
    Breps breps(Solids3D(c.breps, 0));
    ASSERT_EQ(Solids(breps, L"IfcSlab", false, 0), HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 1) << "one element";
    Chain element(At(before));
    hsa::Owned<hsaVNLabel_free> label;
    ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), element), HSA_SUCCESS);
    EXPECT_EQ(hsaVNLabel_isFrameType(label), c.frame);
    EXPECT_EQ(LabelPart(element), L"IfcSlab");
    EXPECT_EQ(LabelPart(element, true), L"IFC");
  }
}

TEST_F(ImportBuilders, ProductsSharingGeometryShareIt) {
  // Surfaces in cells are shared as one shared cell; embedded solids as transformed copies.
  struct Case {
    int solidFlag;
    int type;  // of the written elements
  };
  for (const Case c : {Case{1, 35}, Case{0, 19}}) {
    SCOPED_TRACE(c.solidFlag);
    VNIfcElementTree_free(&settings.elementTree);
    settings.elementTree = VNIfcElementTree_create();
    const uint32_t before = Eof();
    Transform first = Transform::Identity(), second = Transform::Identity();
    second.form3d[0][3] = 5000;
    Breps a(Solids3D(1, 77 + c.solidFlag)), b(Solids3D(1, 77 + c.solidFlag));
    ASSERT_EQ(Solids(a, L"IfcColumn", true, c.solidFlag, &first), HSA_SUCCESS);
    ASSERT_EQ(Solids(b, L"IfcColumn", true, c.solidFlag, &second), HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 2);
    DPoint3d low[2], high[2];
    for (uint32_t k = 0; k < 2; ++k) {
      Chain element(At(before + k));
      EXPECT_EQ(element->el.type, c.type);
      if (c.type == 35) {
        ASSERT_EQ(hsaVNElmdscr_sharedCellToNormalCell(element), HSA_SUCCESS);
      }
      ASSERT_EQ(hsaElmdscr_computeRange(&low[k], &high[k], element), HSA_SUCCESS);
    }
    EXPECT_DOUBLE_EQ(low[1].x - low[0].x, 5000);
    EXPECT_DOUBLE_EQ(high[1].x - high[0].x, 5000);
    const std::wstring name = std::wstring(L"#IFC#").append(std::to_wstring(77 + c.solidFlag));
    EXPECT_EQ(hsaSharedCell_findDefinition(Active(), name.c_str()) != 0, c.type == 35);
  }
}

TEST_F(ImportBuilders, StyledColoursAreKeptOnlyWithPartFamilySymbologyOff) {
  // Only a styled product keeps the file's colour (the breps' 5); the part symbology is the
  // active colour otherwise.
  const std::string path = std::string(HSA_SAMPLES_DIR) + "/4walls1floorSite.ifc";
  if (!otest::fs::exists(path)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  StartNormally(R"({"active": {"level": 0, "colour": 3, "style": 0, "weight": 0}})");
  settings.parser = VNTarquenParser_construct();
  settings.model = VNTarquenModel_construct(settings.parser);
  const std::wstring wide = pw::FromUtf8(path);
  ASSERT_EQ(VNTarquenModel_open(settings.model, wide.c_str(), false), 0);
  void* styled = nullptr;
  ASSERT_EQ(VNTarquenModel_initIterator(settings.model, &styled), 0);
  while (!VNTarquenModel_isRepresentationStyled(settings.model, &styled))
    ASSERT_EQ(VNTarquenModel_nextIterator(settings.model, &styled), 0) << "no styled product in the sample";
  struct Case {
    bool partFamilySymbology;
    int openResult;
    int colour;
  };
  for (const Case c : {Case{false, kVNIfcOpenedAsIfc2x3, 5}, Case{true, kVNIfcOpenedAsIfc2x3, 3}, Case{false, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << c.partFamilySymbology << " " << c.openResult);
    settings.partFamilySymbology = c.partFamilySymbology;
    const uint32_t before = Eof();
    Breps breps(Solids3D(1, 0));
    Names className(List(L"IfcWall"));
    ASSERT_EQ(VNIfcImporter_createSolids(&settings, &styled, breps, className, nullptr, nullptr, nullptr, false, 0,
                                         nullptr, nullptr, c.openResult),
              HSA_SUCCESS);
    Chain element(At(before));
    EXPECT_EQ(element->el.colour, c.colour);
  }
  VNTarquenModel_freeIterator(settings.model, &styled);
  VNTarquenModel_free(&settings.model);
  VNTarquenParser_free(&settings.parser);
}

class ImportForms : public ImportBuilders {
 protected:
  // A wall of two layers whose first recipe has the floor type.
  vnformrecipelist* TwoLayers(int floorType) {
    auto layer = [&](int y) {
      std::string s(R"({"kind": "linear", "floorType": )");
      const std::string at = std::to_string(y);
      s.append(std::to_string(floorType)).append(R"(, "base": {"start": [0, )").append(at);
      return s.append(R"(, 0], "end": [4000, )").append(at).append(R"(, 0]}, "thickness": 100, "height": 2500})");
    };
    std::string elements(R"([{"id": 1, "pos": 1, "type": 2, "label": {"kind": "form", "family": "W", "part": "P"},
        "form": {"recipes": [)");
    LoadDesign("{}", "", elements.append(layer(0)).append(",").append(layer(100)).append("]}}]"));
    Chain element(At(1));
    vnformrecipelist* recipes = nullptr;
    hsaVNFormRecipeList_constructFromElmdscr(&recipes, element);
    return recipes;
  }
};

TEST_F(ImportForms, WallsOfTwoRecipesAreCompoundByFloorType) {
  struct Case {
    const wchar_t* cls;
    int floorType;
    bool compound;
  };
  const Case cases[] = {
      {L"IfcWall", 51, true},
      {L"IfcWallStandardCase", 50, true},
      {L"IfcWall", 67, false},
      {L"IfcSlab", 51, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pw::ToUtf8(c.cls) << " " << c.floorType);
    hsa::Owned<hsaVNFormRecipeList_free> recipes(TwoLayers(c.floorType));
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
    const uint32_t before = Eof();
    Names className(List(c.cls)), name(List(L"Wall 1"));
    const int result =
        VNIfcImporter_createForms(&settings, nullptr, recipes, nullptr, nullptr, className, name, kVNIfcOpenedAsIfc2x3);
    EXPECT_EQ(result & ~kVNIfcRecipesTaken, HSA_SUCCESS);
    if (c.compound) {
      Chain element(At(Eof() - 1));
      hsa::Owned<hsaVNLabel_free> label;
      ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), element), HSA_SUCCESS);
      EXPECT_TRUE(hsaVNLabel_isCompoundForm(label));
      EXPECT_EQ(LabelPart(element), c.cls);
    } else {
      ASSERT_EQ(Eof(), before + 2) << "two forms";
      Chain first(At(before)), second(At(before + 1));
      EXPECT_NE(first->el.graphicGroup, 0u);
      EXPECT_EQ(first->el.graphicGroup, second->el.graphicGroup);
      EXPECT_EQ(LabelPart(first), c.cls);
    }
  }
}

class ImportDispatch : public ImportBuilders {};

TEST_F(ImportDispatch, WithIgnoreStoreyEveryStoreyUsesTheActiveModel) {
  const std::string path = std::string(HSA_SAMPLES_DIR) + "/4walls1floorSite.ifc";
  if (!otest::fs::exists(path)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  StartNormally();
  settings.ignoreStorey = 1;
  settings.parser = VNTarquenParser_construct();
  settings.model = VNTarquenModel_construct(settings.parser);
  const std::wstring wide = pw::FromUtf8(path);
  ASSERT_EQ(VNTarquenModel_open(settings.model, wide.c_str(), false), 0);
  void* iterator = nullptr;
  ASSERT_EQ(VNTarquenModel_initIterator(settings.model, &iterator), 0);
  do VNIfcImporter_importObject(&settings, &iterator, 0, kVNIfcOpenedAsIfc2x3);
  while (VNTarquenModel_nextIterator(settings.model, &iterator) == 0);
  VNTarquenModel_freeIterator(settings.model, &iterator);
  VNTarquenModel_free(&settings.model);
  VNTarquenParser_free(&settings.parser);
  EXPECT_GE(hsaAvlTree_getCount(*settings.storeyTree), 1);
  hsaAvlTree_traverse(
      *settings.storeyTree,
      [](void* record, void*) {
        const auto* r = static_cast<VNIfcStoreyRecord*>(record);
        EXPECT_EQ(r->state, 0);
        EXPECT_EQ(r->model, hsaModelRef_getActive());
        return 0;
      },
      nullptr);
  for (const auto& entry : otest::fs::directory_iterator(Scratch()))
    EXPECT_NE(entry.path().extension(), ".plx") << entry.path();
}

// A grid whose axes are drawn, one whose axis gives no profile, and a proxy without any shape.
constexpr const char* kGridAndProxy = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');
FILE_NAME('g.ifc','2026-01-01T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('IFC2X3'));
ENDSEC;
DATA;
#1=IFCPROJECT('2O2Fr$t4X7Zf8NOew3FLOH',$,'P',$,$,$,$,(#20),#30);
#20=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);
#21=IFCAXIS2PLACEMENT3D(#22,$,$);
#22=IFCCARTESIANPOINT((0.,0.,0.));
#30=IFCUNITASSIGNMENT((#31));
#31=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);
#40=IFCLOCALPLACEMENT($,#21);
#50=IFCGRID('0xScRe4drECQ4DMSqUjd6d',$,'G',$,$,#40,$,(#51),(#52),$);
#51=IFCGRIDAXIS('A',#53,.T.);
#52=IFCGRIDAXIS('1',#53,.T.);
#53=IFCPOLYLINE((#22,#54));
#54=IFCCARTESIANPOINT((1000.,0.,0.));
#55=IFCGRID('2xScRe4drECQ4DMSqUjd6d',$,'H',$,$,#40,$,(#56),(#56),$);
#56=IFCGRIDAXIS('B',#57,.T.);
#57=IFCPOLYLINE((#22));
#60=IFCBUILDINGELEMENTPROXY('1xScRe4drECQ4DMSqUjd6d',$,'X',$,$,#40,$,$,$);
ENDSEC;
END-ISO-10303-21;
)";

TEST_F(ImportDispatch, AGridWithoutProfilesMakesNothingAndSaysNothing) {
  // Only the first grid is drawn; only the proxy is said to give nothing.
  StartNormally();
  {
    std::ofstream out(Path("g.ifc"));
    out << kGridAndProxy;
  }
  settings.parser = VNTarquenParser_construct();
  settings.model = VNTarquenModel_construct(settings.parser);
  ASSERT_EQ(VNTarquenModel_open(settings.model, W("g.ifc").c_str(), false), 0);
  const uint32_t before = Eof();
  void* iterator = nullptr;
  ASSERT_EQ(VNTarquenModel_initIterator(settings.model, &iterator), 0);
  int result = 0;
  do result += VNIfcImporter_importObject(&settings, &iterator, 0, kVNIfcOpenedAsIfc2x3);
  while (VNTarquenModel_nextIterator(settings.model, &iterator) == 0);
  VNTarquenModel_freeIterator(settings.model, &iterator);
  VNTarquenModel_free(&settings.model);
  VNTarquenParser_free(&settings.parser);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(Eof(), before + 1);
  Chain grid(At(before));
  EXPECT_EQ(LabelPart(grid), L"IfcGrid");
  std::vector<std::string> nothing;
  for (const std::string& brief : Messages())
    if (brief.find("nothing was imported") != std::string::npos) nothing.push_back(brief);
  EXPECT_EQ(nothing, std::vector<std::string>{Text(12, 60, L"IfcBuildingElementProxy")});
}

TEST_F(ImportDispatch, NullSettingsAreRefused) {
  EXPECT_EQ(VNIfcImporter_importObject(nullptr, nullptr, 0, kVNIfcOpenedAsIfc2x3), HSA_ERROR);
  EXPECT_EQ(VNIfcImporter_createSolids(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, 0, nullptr,
                                       nullptr, 2),
            HSA_ERROR);
  EXPECT_EQ(
      VNIfcImporter_createFrames(&settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, 2),
      HSA_ERROR);
  Chain none;
  const uint32_t before = Eof();
  EXPECT_EQ(VNIfcImporter_writeElement(&settings, none.Address(), nullptr, Active(), false, nullptr), HSA_SUCCESS);
  EXPECT_EQ(Eof(), before) << "an empty chain is not written";
}

}  // namespace

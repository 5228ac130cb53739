// The import's element builders on geometry made by the host, and the dispatch over a sample file.
#include <dlfcn.h>

#include <functional>

#include <hsa/core/cell.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/level.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <orlund/ImportContext.h>
#include <orlund/ImportDispatch.h>
#include <orlund/ImportFlow.h>
#include <orlund/ImportTrees.h>
#include <tarquen/TarquenApi.h>

#include "PluginFixture.h"

// The program's own definitions of four engine calls come before the engine's for every library
// of the process (as a test's own random source does elsewhere): while a test sets them, the space
// and frame getters answer what the test made, and data groups are recorded instead of attached
// (the engine gives no catalog type yet); otherwise the engine answers.
namespace {

// Shared by the four engine calls defined below and by the tests. TearDown resets it to a default
// Stubs, and TheSpaceRuleComesBeforeTheFrameRule resets it for each case, so no stub or count
// carries over into a later test or case.
struct Stubs {
  // When set, VNTarquenModel_getSpace writes this function's result into *spaces and reports 0
  // without calling the engine. SpaceOfTheDesign has the matching signature and is assigned here
  // directly.
  vnspacelist* (*space)() = nullptr;
  vnframelist* (*frame)() = nullptr;
  // Raised on every call, including calls passed on to the engine, so a test can tell whether the
  // dispatch asked a getter at all, stubbed or not.
  int spaceCalls = 0, frameCalls = 0;
  // While true, the catalog-type getter answers L"Recorded", and each attach call is appended to
  // `attached` and reports 0 instead of reaching the engine.
  bool recordDataGroups = false;
  // One record per attach call, in call order.
  struct Attached {
    uint32_t position;  // of the element in its model
    // Only whether a quantities list was passed at all (non-null), not what it holds.
    bool quantities;
  };
  // Tests clear this before each case, so its size counts the attach calls of that case alone.
  std::vector<Attached> attached;
} g_stubs;

// Resolves the next definition of the symbol after this program's own in the library search order
// (RTLD_NEXT) and casts it to the pointer type F. It yields null when no later library defines the
// name.
template <class F>
F Next(const char* symbol) {
  // The symbol is the mangled C++ name, so it must match the declared signature exactly, or dlsym
  // finds nothing and the caller falls back to its fixed result.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

// The count is raised before the stub check, so spaceCalls also counts calls the engine answers.
VNTarquenResult VNTarquenModel_getSpace(VNTarquenModel* model, vnspacelist** spaces, void** iterator,
                                        vnwstringlist** name) {
  ++g_stubs.spaceCalls;
  // Only *spaces is written. The iterator and name outputs are left as the caller passed them.
  if (g_stubs.space) {
    *spaces = g_stubs.space();
    return 0;
  }
  // Initialised once, on the first pass-through; every later call reuses the resolved pointer.
  static const auto next = Next<decltype(&VNTarquenModel_getSpace)>(
      "_Z23VNTarquenModel_getSpaceP14VNTarquenModelPP11vnspacelistPPvPP13vnwstringlist");
  // Answers 32768 rather than calling through a null pointer when no later definition exists.
  return next ? next(model, spaces, iterator, name) : 32768;
}

// Same pattern as the space getter. The stub writes only *frames and leaves frameOption, shared,
// transform and name untouched.
VNTarquenResult VNTarquenModel_getFrame(VNTarquenModel* model, vnframelist** frames, void** iterator, bool frameOption,
                                        bool* shared, Transform* transform, vnwstringlist** name) {
  // Counted before the stub check, so a getter the dispatch skips shows zero calls here.
  ++g_stubs.frameCalls;
  if (g_stubs.frame) {
    *frames = g_stubs.frame();
    return 0;
  }
  static const auto next = Next<decltype(&VNTarquenModel_getFrame)>(
      "_Z23VNTarquenModel_getFrameP14VNTarquenModelPP11vnframelistPPvbPbP9TransformPP13vnwstringlist");
  return next ? next(model, frames, iterator, frameOption, shared, transform, name) : 32768;
}

// While recording, answers a fixed non-empty type in place of the engine's answer. Otherwise it
// defers to the next definition, or gives null when there is none.
const wchar_t* VNIfcDataGroup_getCatalogTypesFromIfcObject(vnwstringlist* className) {
  if (g_stubs.recordDataGroups) return L"Recorded";
  static const auto next = Next<decltype(&VNIfcDataGroup_getCatalogTypesFromIfcObject)>(
      "_Z43VNIfcDataGroup_getCatalogTypesFromIfcObjectP13vnwstringlist");
  return next ? next(className) : nullptr;
}

// While recording, only the position and whether quantities were given are kept. All other
// arguments are ignored, and the call reports 0.
int VNIfcDataGroup_attachToElmdscr(KCElementDescr** element, PlxModelRef* model, unsigned long position,
                                   ListModel* properties, ListModel* quantities, const wchar_t* catalogType,
                                   const wchar_t* name, const wchar_t* objectType, bool ifcOverride,
                                   ListModel* objectInfo, double scale) {
  if (g_stubs.recordDataGroups) {
    // The position is narrowed to uint32_t so it compares directly with the positions tests take
    // from Eof().
    g_stubs.attached.push_back({static_cast<uint32_t>(position), quantities != nullptr});
    return 0;
  }
  static const auto next = Next<decltype(&VNIfcDataGroup_attachToElmdscr)>(
      "_Z30VNIfcDataGroup_attachToElmdscrPP14KCElementDescrP11PlxModelRefmP9ListModelS5_PKwS7_S7_bS5_d");
  return next ? next(element, model, position, properties, quantities, catalogType, name, objectType, ifcOverride,
                     objectInfo, scale)
              : 32768;
}

namespace {

using Chain = hsa::Owned<hsaElmdscr_freeAll>;
using Names = hsa::Owned<hsaVNWStringList_free>;
using Breps = hsa::Owned<hsaVNBrepList_free>;
using Symbology = hsa::Owned<hsaVNSymbologyList_free>;

// Builds a one-entry wide-string list from the text. Callers wrap the result in Names so it is
// freed; it stays null if construction does not set it.
vnwstringlist* List(const wchar_t* text) {
  vnwstringlist* names = nullptr;
  hsaVNWStringList_constructFromWideCharString(&names, text);
  return names;
}

// `count` boxes side by side, each with the key and colour given.
vnbreplist* Solids3D(int count, uint64_t key, int colour = 5) {
  // Null until the first slab is made; that slab's list becomes the result, and each later one is
  // appended to it.
  vnbreplist* all = nullptr;
  for (int k = 0; k < count; ++k) {
    // Box k spans x from 1000k to 1000k+500, so the boxes stand 500 apart. For example, k=2 gives
    // x 2000 to 2500, with y and z 0 to 500.
    const DRange3d range{{1000.0 * k, 0, 0}, {1000.0 * k + 500, 500, 500}};
    vnbreplist* one = nullptr;
    hsaVNBrepList_constructSlab(&one, &range);
    // The key is what ProductsSharingGeometryShareIt relies on: two lists with the same key, and a
    // shared cell definition named "#IFC#" followed by that key.
    hsaVNBrep_setUserData2(hsaVNBrepList_getBrep(one, 0), key);
    // Only the colour is set; the other three symbology values, the level among them, are zero.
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

// The part a framework space refers to (its label stays the host's).
std::wstring PartReference(const KCElementDescr* element) {
  hsa::Owned<hsaVNPartRef_free> ref;
  wchar_t part[128] = {};
  if (hsaVNElmdscr_getPartRef(element, ref.Out()) != HSA_SUCCESS ||
      hsaVNPartRef_getPartName(ref, part, 128) != HSA_SUCCESS)
    return L"<none>";
  return part;
}

// Holds the engine's parser, model and product iterator together with the importer's three trees
// in `settings`. Tests fill these through OpenAt or OpenStyledSample, or by hand, and TearDown
// frees whatever was set.
class ImportBuilders : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    LoadDesign();
    // The storey, element and frame trees are made after LoadDesign, fresh for each test.
    settings.storeyTree = VNIfcStoreyTree_create();
    settings.elementTree = VNIfcElementTree_create();
    settings.frameTree = VNIfcFrameTree_create();
  }
  void TearDown() override {
    // Stubs are reset first, so the engine calls made while tearing down reach the engine rather
    // than a test's stub.
    g_stubs = Stubs{};
    // The iterator is freed through the model it belongs to, so this must come before the model is
    // freed.
    if (product) VNTarquenModel_freeIterator(settings.model, &product);
    // The model was constructed from the parser, so the model is freed before the parser.
    VNTarquenModel_free(&settings.model);
    VNTarquenParser_free(&settings.parser);
    VNIfcStoreyTree_free(&settings.storeyTree);
    VNIfcElementTree_free(&settings.elementTree);
    VNIfcFrameTree_free(&settings.frameTree);
    PluginFixture::TearDown();
  }
  // The engine's model of the file's text, its iterator on the first product of the class.
  void OpenAt(const char* text, const wchar_t* cls) {
    // The temporary stream is flushed and closed at the end of this statement, before the engine
    // opens the file.
    std::ofstream(Path("product.ifc")) << text;
    // An existing parser and model are reused, so a second OpenAt in the same test reopens the
    // file on the same model.
    if (!settings.parser) settings.parser = VNTarquenParser_construct();
    if (!settings.model) settings.model = VNTarquenModel_construct(settings.parser);
    // This uses ASSERTs, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test when it
    // fails.
    ASSERT_EQ(VNTarquenModel_open(settings.model, W("product.ifc").c_str(), false), 0);
    ASSERT_EQ(VNTarquenModel_initIterator(settings.model, &product), 0);
    // Walks the products in file order and compares the first class name exactly with cls,
    // returning with `product` on the first match. A non-zero result from nextIterator means the
    // file ran out, which fails the assertion.
    for (;;) {
      int number = 0;
      Names className, globalId;
      ASSERT_EQ(VNTarquenModel_getIteratorInfo(settings.model, &product, &number, className.Out(), globalId.Out()), 0);
      if (std::wstring(hsaVNWStringList_getFirst(className)) == cls) return;
      ASSERT_EQ(VNTarquenModel_nextIterator(settings.model, &product), 0) << "no product of the class";
    }
  }
  // The engine's model of 4walls1floorSite.ifc, `product` on its first product whose
  // representation is styled; skips the test without the samples.
  void OpenStyledSample() {
    const std::string path = std::string(HSA_SAMPLES_DIR) + "/4walls1floorSite.ifc";
    // GTEST_SKIP only leaves this helper, so callers check IsSkipped() afterwards.
    if (!otest::fs::exists(path)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
    settings.parser = VNTarquenParser_construct();
    settings.model = VNTarquenModel_construct(settings.parser);
    ASSERT_EQ(VNTarquenModel_open(settings.model, pw::FromUtf8(path).c_str(), false), 0);
    ASSERT_EQ(VNTarquenModel_initIterator(settings.model, &product), 0);
    // Advances until the engine reports a styled representation. Running off the end fails instead
    // of looping.
    while (!VNTarquenModel_isRepresentationStyled(settings.model, &product))
      ASSERT_EQ(VNTarquenModel_nextIterator(settings.model, &product), 0) << "no styled product in the sample";
  }
  // The saved design's text, for what the host's calls do not answer (descriptions).
  std::string Saved() {
    // Writes the whole design to saved.plx and returns its text. EXPECT rather than ASSERT lets
    // the read go ahead even if saving reports an error.
    std::string error;
    EXPECT_TRUE(hsa::Session::Get().SaveDesign(Path("saved.plx"), &error)) << error;
    return otest::ReadFile(Path("saved.plx"));
  }
  // Restarting one character past each hit also counts overlapping matches. For example, "aa" in
  // "aaa" gives 2. Callers pass only non-empty patterns.
  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  PlxModelRef* Active() { return hsaModelRef_getActive(); }
  // The position just past the last element. A builder's first new element lands at the Eof taken
  // before the call, which is why tests read At(before).
  uint32_t Eof() { return hsaModelRef_getEof(Active()); }
  KCElementDescr* At(uint32_t position) { return Read(position); }

  // Calls the solid builder with no product iterator, the name "Product", and the file opened as
  // IFC2x3. A null t passes no transform.
  int Solids(vnbreplist* breps, const wchar_t* cls, bool shared, int solidFlag, const Transform* t = nullptr) {
    Names className(List(cls)), name(List(L"Product"));
    return VNIfcImporter_createSolids(&settings, nullptr, breps, className, nullptr, nullptr, nullptr, shared,
                                      solidFlag, name, t, kVNIfcOpenedAsIfc2x3);
  }

  // Value-initialised, so every pointer starts null and TearDown frees only what a test set.
  VNIfcImportSettings settings{};
  void* product = nullptr;  // the iterator of OpenAt
};

// With one brep the element is a plain solid; with three it is a single frame-type element. Either
// way exactly one element is written, labelled with the class under family "IFC".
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
  // Surfaces in cells are shared as one shared cell; embedded solids as transformed copies. The
  // body is shared, never the class: each element is labelled with its own product's.
  struct Case {
    int solidFlag;
    int type;  // of the written elements
  };
  for (const Case c : {Case{1, HSA_SHARED_CELL_ELM}, Case{0, HSA_SOLID_ELM}}) {
    SCOPED_TRACE(c.solidFlag);
    // Each case starts from an empty element tree, so nothing recorded by the first case is found
    // by the second.
    VNIfcElementTree_free(&settings.elementTree);
    settings.elementTree = VNIfcElementTree_create();
    const uint32_t before = Eof();
    Transform first = Transform::Identity(), second = Transform::Identity();
    // form3d[0][3] is the x translation, so the second product is placed 5000 along x.
    second.form3d[0][3] = 5000;
    // Both lists carry the same key, 77 or 78 by case. The key differs between cases, so the
    // second case cannot reuse the first case's cell.
    Breps a(Solids3D(1, 77 + c.solidFlag)), b(Solids3D(1, 77 + c.solidFlag));
    ASSERT_EQ(Solids(a, L"IfcColumn", true, c.solidFlag, &first), HSA_SUCCESS);
    ASSERT_EQ(Solids(b, L"IfcDiscreteAccessory", true, c.solidFlag, &second), HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 2);
    DPoint3d low[2], high[2];
    for (uint32_t k = 0; k < 2; ++k) {
      Chain element(At(before + k));
      EXPECT_EQ(element->el.type, c.type);
      EXPECT_EQ(LabelPart(element), k == 0 ? L"IfcColumn" : L"IfcDiscreteAccessory");
      if (c.type == HSA_SHARED_CELL_ELM) {
        // The shared cell instance is converted to a normal cell before its range is taken.
        ASSERT_EQ(hsaVNElmdscr_sharedCellToNormalCell(element), HSA_SUCCESS);
      }
      ASSERT_EQ(hsaElmdscr_computeRange(&low[k], &high[k], element), HSA_SUCCESS);
    }
    // The 5000 shift shows in both the low and the high x, so the body is moved, not stretched.
    EXPECT_DOUBLE_EQ(low[1].x - low[0].x, 5000);
    EXPECT_DOUBLE_EQ(high[1].x - high[0].x, 5000);
    // For example, solidFlag 1 gives "#IFC#78". A definition of that name is expected only when
    // the elements are shared cells.
    const std::wstring name = std::wstring(L"#IFC#").append(std::to_wstring(77 + c.solidFlag));
    EXPECT_EQ(hsaSharedCell_findDefinition(Active(), name.c_str()) != 0, c.type == HSA_SHARED_CELL_ELM);
  }
}

TEST_F(ImportBuilders, StyledColoursAreKeptOnlyWithPartFamilySymbologyOff) {
  // Only a styled product keeps the file's colour (the breps' 5); the part symbology is the
  // active colour otherwise.
  StartNormally(R"({"active": {"level": 0, "colour": 3, "style": 0, "weight": 0}})");
  ASSERT_NO_FATAL_FAILURE(OpenStyledSample());
  if (IsSkipped()) return;
  struct Case {
    bool partFamilySymbology;
    int openResult;
    int colour;
  };
  // The active colour is 3 and the breps' colour is 5. Only the case with part-family symbology
  // off and the file opened as IFC2x3 keeps 5; switching symbology on, or passing 0 as the open
  // result, gives 3.
  for (const Case c : {Case{false, kVNIfcOpenedAsIfc2x3, 5}, Case{true, kVNIfcOpenedAsIfc2x3, 3}, Case{false, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << c.partFamilySymbology << " " << c.openResult);
    settings.partFamilySymbology = c.partFamilySymbology;
    const uint32_t before = Eof();
    Breps breps(Solids3D(1, 0));
    Names className(List(L"IfcWall"));
    // Unlike Solids(), this passes the styled product's iterator, which is what makes the product
    // count as styled.
    ASSERT_EQ(VNIfcImporter_createSolids(&settings, &product, breps, className, nullptr, nullptr, nullptr, false, 0,
                                         nullptr, nullptr, c.openResult),
              HSA_SUCCESS);
    Chain element(At(before));
    EXPECT_EQ(element->el.colour, c.colour);
  }
}

// The engine makes the file's layers levels of the active model as it reads them, after the
// storey's work file was made: a styled product of the storey keeps its level by name in the work
// file, where the level is made.
TEST_F(ImportBuilders, AStyledProductOfAStoreyKeepsItsLevelByNameInTheWorkFile) {
  StartNormally();
  ASSERT_NO_FATAL_FAILURE(OpenStyledSample());
  if (IsSkipped()) return;
  Names className(List(L"IfcRoof")), storey(List(L"Level 1"));
  int number = 0;  // the product's storey in the file
  // The return is not checked; number stays 0 if the engine writes nothing.
  VNTarquenModel_getStoreyNumber(settings.model, &product, &number);
  // The storey's work file is made here, before the levels below exist, which is the order the
  // test's claim depends on.
  PlxModelRef* work =
      VNIfcStoreyTree_modelOf(VNIfcImporter_getStoreyFile(settings.storeyTree, storey, nullptr, true, number));
  // The work file must be a model other than the active one, or the level-by-name check would
  // prove nothing.
  ASSERT_NE(work, Active());
  uint32_t layer = 0;
  // Both levels are created in the active model after the work file. `layer` ends as the id of
  // "3D-ROOF", the last one made.
  for (const wchar_t* name : {L"3D-DORMER", L"3D-ROOF"})
    ASSERT_EQ(hsaLevel_create(Active(), name, &layer), HSA_SUCCESS);
  Breps breps(Solids3D(1, 0));
  // The brep is put on the active model's id for "3D-ROOF".
  hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(breps, 0), 5, 0, 0, layer);
  ASSERT_EQ(VNIfcImporter_createSolids(&settings, &product, breps, className, storey, nullptr, nullptr, false, 0,
                                       nullptr, nullptr, kVNIfcOpenedAsIfc2x3),
            HSA_SUCCESS);
  Chain element;
  // Eof(work) - 1 is the last element of the work file, the one just written.
  ASSERT_EQ(hsaElmdscr_read(element.Out(), hsaModelRef_getEof(work) - 1, work), HSA_SUCCESS);
  wchar_t name[64] = {};
  // The name is looked up in the work file, so getting "3D-ROOF" shows the level exists there by
  // name, not just by the active model's id.
  ASSERT_EQ(hsaLevel_getName(work, element->el.level, name, 64), HSA_SUCCESS);
  EXPECT_STREQ(name, L"3D-ROOF");
}

class ImportForms : public ImportBuilders {
 protected:
  // A wall of two layers whose first recipe has the floor type.
  vnformrecipelist* TwoLayers(int floorType) {
    // Builds one linear recipe at the given y. For example, y=100 gives a base from [0,100,0] to
    // [4000,100,0], thickness 100, height 2500, with floorType inserted as given.
    auto layer = [&](int y) {
      std::string s(R"({"kind": "linear", "floorType": )");
      const std::string at = std::to_string(y);
      s.append(std::to_string(floorType)).append(R"(, "base": {"start": [0, )").append(at);
      // The product's ids, as the engine gives them: they name no element of the model.
      return s.append(R"(, 0], "end": [4000, )").append(at).append(R"(, 0]}, "thickness": 100, "height": 2500,
              "ids": [{"value": 0, "guid": "3f2504e0-4f89-11d3-9a0c-0305e82c3301"}]})");
    };
    // A single form element at position 1, with label family W and part P, whose recipes are the
    // layers at y 0 and y 100.
    std::string elements(R"([{"id": 1, "pos": 1, "type": 2, "label": {"kind": "form", "family": "W", "part": "P"},
        "form": {"recipes": [)");
    // The design is loaded holding only this element, which is then read back at position 1.
    LoadDesign("{}", "", elements.append(layer(0)).append(",").append(layer(100)).append("]}}]"));
    Chain element(At(1));
    vnformrecipelist* recipes = nullptr;
    // The caller owns the returned list; the element's chain is freed on return.
    hsaVNFormRecipeList_constructFromElmdscr(&recipes, element);
    return recipes;
  }
  // The two layers of one layered product: copies of one body recipe, each keeping its identity,
  // the second offset beside the first.
  vnformrecipelist* LayersOfOneForm(int floorType) {
    // Only the first recipe of this list is used. The list itself is freed on return.
    hsa::Owned<hsaVNFormRecipeList_free> forms(TwoLayers(floorType));
    vnformrecipelist* layers = nullptr;  // the body recipe, made in this session with an identity of its own
    hsaVNFormRecipe_duplicate(&layers, hsaVNFormRecipeList_getFormRecipe(forms, 0));
    vnformrecipe* second = nullptr;
    // The second layer is a duplicate of the body recipe. It is then moved by 100, the layer
    // thickness, so it lies beside the first.
    hsaVNFormRecipe_duplicateId(&second, hsaVNFormRecipeList_getFormRecipe(layers, 0));
    hsaVNFormRecipe_offsetBase(second, 100.0);
    hsaVNFormRecipeList_append(layers, second);
    return layers;
  }
};

// Whether the element's identity holds the GUID that TwoLayers gives its product.
bool HoldsTheProductGuid(const KCElementDescr* element) {
  // The GUID is written lower case in TwoLayers' JSON but is looked for here in braced upper case.
  // Returns false when the element has no id list or its string cannot be read.
  hsa::Owned<hsaVNIdList_free> ids;
  wchar_t* text = nullptr;
  if (hsaVNIdList_constructFromElmdscr(ids.Out(), element) != HSA_SUCCESS ||
      hsaVNIdList_getString(ids, &text) != HSA_SUCCESS)
    return false;
  const bool holds = std::wstring(text).find(L"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}") != std::wstring::npos;
  // The string comes from the engine and is released with the engine's own free call.
  hsaVNIdClass_freeMem(text);
  return holds;
}

TEST_F(ImportForms, WallsOfTwoRecipesAreCompoundByFloorTypeAndLayersOfOneFormAlways) {
  // The name describes every form, or the compound form; the data group goes to the first form, or
  // to the compound form that is the parent of the leaves. The product's identity is the compound
  // form's, or the first form's alone, so that no two elements give one GlobalId.
  g_stubs.recordDataGroups = true;
  // The layers of one layered product are one compound form whatever their class and floor type.
  struct Case {
    const wchar_t* cls;
    int floorType;
    bool layersOfOneForm;
    bool compound;
  };
  // Wall classes with floor type 51 or 50 become one compound form. Floor type 67, a slab, or type
  // 0 give separate forms, unless the recipes are the layers of one form; those are compound for
  // any class and floor type.
  const Case cases[] = {
      {L"IfcWall", 51, false, true},
      {L"IfcWallStandardCase", 50, false, true},
      {L"IfcWall", 67, false, false},
      {L"IfcSlab", 51, false, false},
      {L"IfcWallStandardCase", 0, false, false},
      {L"IfcWallStandardCase", 0, true, true},
      {L"IfcSlab", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pw::ToUtf8(c.cls) << " " << c.floorType << " " << c.layersOfOneForm);
    hsa::Owned<hsaVNFormRecipeList_free> recipes(c.layersOfOneForm ? LayersOfOneForm(c.floorType)
                                                                   : TwoLayers(c.floorType));
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
    const uint32_t before = Eof();
    Names className(List(c.cls)), name(List(L"Wall 1"));
    // Cleared per case so the size check below counts only this case's attach calls.
    g_stubs.attached.clear();
    const int result =
        VNIfcImporter_createForms(&settings, nullptr, recipes, nullptr, nullptr, className, name, kVNIfcOpenedAsIfc2x3);
    // The kVNIfcRecipesTaken bit is masked off; every other bit must match HSA_SUCCESS.
    EXPECT_EQ(result & ~kVNIfcRecipesTaken, HSA_SUCCESS);
    uint32_t dataGroupOwner = 0;
    if (c.compound) {
      ASSERT_EQ(Eof(), before + 1) << "one compound form";
      Chain element(At(before));
      hsa::Owned<hsaVNLabel_free> label;
      ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), element), HSA_SUCCESS);
      EXPECT_TRUE(hsaVNLabel_isCompoundForm(label));
      EXPECT_EQ(LabelPart(element), c.cls);
      // The compound form of TwoLayers carries the product's GUID. That of LayersOfOneForm does
      // not, since its body recipe was made in this session.
      EXPECT_EQ(HoldsTheProductGuid(element), !c.layersOfOneForm);
      dataGroupOwner = before;
    } else {
      ASSERT_EQ(Eof(), before + 2) << "two forms";
      Chain first(At(before)), second(At(before + 1));
      // The two forms are tied by one non-zero graphic group.
      EXPECT_NE(first->el.graphicGroup, 0u);
      EXPECT_EQ(first->el.graphicGroup, second->el.graphicGroup);
      EXPECT_EQ(LabelPart(first), c.cls);
      // Only the first form holds the GUID, so no two elements give one GlobalId.
      EXPECT_TRUE(HoldsTheProductGuid(first));
      EXPECT_FALSE(HoldsTheProductGuid(second));
      dataGroupOwner = before;
    }
    // Exactly one data group is attached, at the position of the compound or first form, and it
    // carries quantities.
    ASSERT_EQ(g_stubs.attached.size(), 1u);
    EXPECT_EQ(g_stubs.attached[0].position, dataGroupOwner);
    EXPECT_TRUE(g_stubs.attached[0].quantities);
    // One description on a compound form, or one on each of the two forms.
    EXPECT_EQ(Occurrences(Saved(), R"("description": "Wall 1")"), c.compound ? 1 : 2);
  }
}

// The part names of the recipes the element holds: a compound form's leaves, a form's recipes.
std::vector<std::wstring> RecipePartNames(const KCElementDescr* element) {
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  hsa::Owned<hsaVNCompoundFormList_free> compound;
  // A compound form yields the leaves of its first compound form. Any other element yields its own
  // recipe list.
  if (hsaVNCompoundFormList_constructFromElmdscr(compound.Out(), element) == HSA_SUCCESS)
    hsaVNCompoundForm_getLeaves(hsaVNCompoundFormList_getCompoundForm(compound, 0), recipes.Out());
  else
    hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element);
  std::vector<std::wstring> names;
  // Stops at the first index for which the list gives no recipe.
  for (int k = 0; vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, k); ++k) {
    // Names longer than the 64-character buffer are cut by the getter's limit.
    wchar_t name[64] = {};
    hsaVNFormRecipe_getPartName(r, name, 64);
    names.emplace_back(name);
  }
  return names;
}

TEST_F(ImportForms, TheLayersOfACompoundFormKeepTheirMaterialsNames) {
  // The engine names each layer by its material, a body without one by the class. The leaves of a
  // compound form keep their materials' names (the compound form carries the class); forms that
  // are elements of their own carry the class, which the export reads from them.
  const struct {
    const char* what;
    bool compound;
    std::vector<std::wstring> given, kept;
  } cases[] = {
      {"layers of materials", true, {L"Brick", L"Plaster"}, {L"Brick", L"Plaster"}},
      {"one layer without material", true, {L"Brick", L"IfcSlab"}, {L"Brick", L"IfcSlab"}},
      {"forms of their own", false, {L"Brick", L"Plaster"}, {L"IfcSlab"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // TwoLayers(51) with IfcSlab yields two separate forms, as the table in the test above shows
    // for a slab of floor type 51.
    hsa::Owned<hsaVNFormRecipeList_free> recipes(c.compound ? LayersOfOneForm(0) : TwoLayers(51));
    // Part names are set before the import, standing in for the material names the engine would
    // give.
    for (int k = 0; k < 2; ++k)
      hsaVNFormRecipe_setPartName(hsaVNFormRecipeList_getFormRecipe(recipes, k), c.given[k].c_str());
    const uint32_t before = Eof();
    Names className(List(L"IfcSlab")), name(List(L"Slab 1"));
    const int result =
        VNIfcImporter_createForms(&settings, nullptr, recipes, nullptr, nullptr, className, name, kVNIfcOpenedAsIfc2x3);
    EXPECT_EQ(result & ~kVNIfcRecipesTaken, HSA_SUCCESS);
    Chain first(At(before));
    EXPECT_EQ(LabelPart(first), L"IfcSlab");
    // For separate forms, the first element holds only its own recipe, so one name is kept: the
    // class.
    EXPECT_EQ(RecipePartNames(first), c.kept);
  }
}

// A space element (colour 6) and a window frame named as a shared frame of key 3.
constexpr const char* kSpaceAndFrame = R"([
  {"id": 1, "pos": 1, "type": 2, "colour": 6, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 2800, "footprint": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]}},
  {"id": 2, "pos": 2, "type": 2, "label": {"kind": "frame", "family": "Window", "part": "W"},
   "frame": {"frameType": 54, "name": "IfcShared#3", "width": 900, "height": 1200, "depth": 100,
             "localCoords": [1, 0, 0, 1000, 0, 1, 0, 0, 0, 0, 1, 900]}}])";

// Reads position 1 of the active model, where kSpaceAndFrame puts the space. Returns null if the
// read fails; the caller owns the list. The signature also fits Stubs::space.
vnspacelist* SpaceOfTheDesign() {
  Chain element;
  vnspacelist* spaces = nullptr;
  if (hsaElmdscr_read(element.Out(), 1, hsaModelRef_getActive()) == HSA_SUCCESS)
    hsaVNSpaceList_constructFromElmdscr(&spaces, element);
  return spaces;
}

// Same as above, for the frame at position 2.
vnframelist* FrameOfTheDesign() {
  Chain element;
  vnframelist* frames = nullptr;
  if (hsaElmdscr_read(element.Out(), 2, hsaModelRef_getActive()) == HSA_SUCCESS)
    hsaVNFrameList_constructFromElmdscr(&frames, element);
  return frames;
}

// Every test starts from kSpaceAndFrame, with active colour 3.
class FrameworkBuilders : public ImportBuilders {
 protected:
  void SetUp() override {
    ImportBuilders::SetUp();
    StartNormally(R"({"active": {"level": 0, "colour": 3, "style": 0, "weight": 0}})", "", kSpaceAndFrame);
  }
};

TEST_F(FrameworkBuilders, ASpaceTakesItsOwnSymbologyUnlessPartFamilySymbologyIsSet) {
  g_stubs.recordDataGroups = true;
  struct Case {
    bool partFamilySymbology;
    const wchar_t* name;
    int colour;
  };
  // Colour 6 is the space element's own colour and 3 is the active one.
  for (const Case c : {Case{false, L"Room a", 6}, Case{true, L"Room b", 3}}) {
    SCOPED_TRACE(c.partFamilySymbology);
    settings.partFamilySymbology = c.partFamilySymbology;
    g_stubs.attached.clear();
    // A fresh list is taken from the design's element in each case.
    hsa::Owned<hsaVNSpaceList_free> spaces(SpaceOfTheDesign());
    ASSERT_NE(spaces.get(), nullptr);
    const uint32_t before = Eof();
    Names className(List(L"IfcSpace")), name(List(c.name));
    ASSERT_EQ(VNIfcImporter_createSpace(&settings, nullptr, hsaVNSpaceList_getSpace(spaces, 0), nullptr, nullptr,
                                        className, name, kVNIfcOpenedAsIfc2x3),
              HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 1);
    Chain space(At(before));
    EXPECT_TRUE(hsaVNSpaceElmdscr_isSpace(0, space));
    EXPECT_EQ(PartReference(space), L"IfcSpace");
    EXPECT_EQ(space->el.colour, c.colour);
    ASSERT_EQ(g_stubs.attached.size(), 1u);
    EXPECT_EQ(g_stubs.attached[0].position, before);
    // Each case uses a different name, so each count sees only its own space's description.
    EXPECT_EQ(Occurrences(Saved(), "\"description\": \"" + pw::ToUtf8(c.name) + "\""), 1);
  }
}

TEST_F(FrameworkBuilders, FramesTakeTheClassAndASharedFrameIsPlacedCopiesOfTheFirst) {
  // Unshared, then twice shared: the second shared frame is the first moved by 5000, with the
  // identity of its own product, and the axes and overall size of its own frame (turned a quarter,
  // 800 by 2000 where the first is 900 by 1200).
  struct Case {
    bool shared;
    double x;
    const wchar_t* guid;
    bool ownAxesAndSize;
  };
  // The three GUIDs differ in their last digit only, so each written frame can be matched to its
  // own product.
  const Case cases[] = {{false, 0, L"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", false},
                        {true, 0, L"{3F2504E0-4F89-11D3-9A0C-0305E82C3302}", false},
                        {true, 5000, L"{3F2504E0-4F89-11D3-9A0C-0305E82C3303}", true}};
  std::vector<double> shiftedBy;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shared << " " << c.x);
    hsa::Owned<hsaVNFrameList_free> frames(FrameOfTheDesign());
    ASSERT_NE(frames.get(), nullptr);
    hsa::Owned<hsaVNIdList_free> product;
    ASSERT_EQ(hsaVNIdList_constructFromString(product.Out(), (std::wstring(L"0") + c.guid).c_str()), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFrame_setIdList(hsaVNFrameList_getFrame(frames, 0), product), HSA_SUCCESS);
    if (c.ownAxesAndSize) {
      // The origin of the frame's local coordinates is kept, and its axes are rebuilt: x along +y
      // and y along -x, a quarter turn.
      Transform turned;
      ASSERT_EQ(hsaVNFrame_getLocalCoords(hsaVNFrameList_getFrame(frames, 0), &turned), HSA_SUCCESS);
      turned.InitFromOriginAndVectors(DPoint3d{turned.form3d[0][3], turned.form3d[1][3], turned.form3d[2][3]},
                                      DVec3d{0, 1, 0}, DVec3d{-1, 0, 0}, DVec3d{0, 0, 1});
      ASSERT_EQ(hsaVNFrame_setLocalCoords(hsaVNFrameList_getFrame(frames, 0), &turned), HSA_SUCCESS);
      // The depth passed is 0.
      ASSERT_EQ(hsaVNFrame_setSize(hsaVNFrameList_getFrame(frames, 0), 800, 2000, 0), HSA_SUCCESS);
    }
    Transform placement = Transform::Identity();
    placement.form3d[0][3] = c.x;
    const uint32_t before = Eof();
    Names className(List(L"IfcWindow")), name(List(L"Window 1"));
    ASSERT_EQ(VNIfcImporter_createFrames(&settings, nullptr, hsaVNFrameList_getFrame(frames, 0), nullptr, nullptr,
                                         className, name, c.shared, &placement, kVNIfcOpenedAsIfc2x3),
              HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 1);
    Chain element(At(before));
    hsa::Owned<hsaVNLabel_free> label;
    ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), element), HSA_SUCCESS);
    EXPECT_TRUE(hsaVNLabel_isFrameType(label));
    EXPECT_EQ(LabelPart(element), L"IfcWindow");
    EXPECT_EQ(LabelPart(element, true), L"IFC");
    // The file, the part and the active settings give it no level: it lies on "Default", which an
    // export shows, not on level 0, which it would leave out.
    wchar_t level[64] = {};
    // The level is looked up in the active model, where the frame is written.
    ASSERT_EQ(hsaLevel_getName(hsaModelRef_getActive(), element->el.level, level, 64), HSA_SUCCESS);
    EXPECT_EQ(std::wstring(level), L"Default");
    hsa::Owned<hsaVNFrameList_free> written;
    ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(written.Out(), element), HSA_SUCCESS);
    Transform local;
    ASSERT_EQ(hsaVNFrame_getLocalCoords(hsaVNFrameList_getFrame(written, 0), &local), HSA_SUCCESS);
    // 1000 is the x origin given in kSpaceAndFrame's localCoords, so this records the shift
    // placement adds: 0, 0 and then 5000.
    shiftedBy.push_back(local.form3d[0][3] - 1000);
    // form3d[1][0] is the y component of the x axis: 1 after the quarter turn, 0 otherwise.
    EXPECT_NEAR(local.form3d[1][0], c.ownAxesAndSize ? 1 : 0, 1e-12) << "its x axis along y where its own turns so";
    double width = -1, height = -1;
    ASSERT_EQ(hsaVNFrame_getSize(hsaVNFrameList_getFrame(written, 0), &width, &height, nullptr), HSA_SUCCESS);
    EXPECT_EQ(width, c.ownAxesAndSize ? 800 : 900);
    EXPECT_EQ(height, c.ownAxesAndSize ? 2000 : 1200);
    hsa::Owned<hsaVNIdList_free> ids;
    ASSERT_EQ(hsaVNFrame_getIdList(hsaVNFrameList_getFrame(written, 0), ids.Out()), HSA_SUCCESS);
    wchar_t* text = nullptr;
    ASSERT_EQ(hsaVNIdList_getString(ids, &text), HSA_SUCCESS);
    // The written id string is the element's own id followed by its product's GUID.
    EXPECT_EQ(std::wstring(text), std::to_wstring(element->el.id) + c.guid);
    hsaVNIdClass_freeMem(text);
    // Key 3 comes from the frame's name "IfcShared#3". The tree has it only once a shared frame
    // has been built, and the unshared case runs first.
    EXPECT_EQ(VNIfcFrameTree_find(settings.frameTree, 3) != nullptr, c.shared);
  }
  EXPECT_EQ(shiftedBy, (std::vector<double>{0, 0, 5000}));
  // One description for each of the three frames.
  EXPECT_EQ(Occurrences(Saved(), R"("description": "Window 1")"), 3);
}

TEST_F(ImportBuilders, LinesAreOneElementEachWithItsOwnDataGroup) {
  g_stubs.recordDataGroups = true;
  hsa::Owned<hsaVNLineList_free> lines;
  // The two lines run 3000 along x, at y 0 and y 1000.
  ASSERT_EQ(hsaVNLineList_construct(lines.Out()), HSA_SUCCESS);
  for (const double y : {0.0, 1000.0}) {
    const DPoint3d start{0, y, 0}, end{3000, y, 0};
    vnline* line = nullptr;
    ASSERT_EQ(hsaVNLine_construct(&line, &start, &end), HSA_SUCCESS);
    ASSERT_EQ(hsaVNLineList_append(lines, &line), HSA_SUCCESS);
  }
  const uint32_t before = Eof();
  Names className(List(L"IfcAnnotation"));
  ASSERT_EQ(
      VNIfcImporter_createLines(&settings, nullptr, lines, className, nullptr, nullptr, nullptr, kVNIfcOpenedAsIfc2x3),
      HSA_SUCCESS);
  ASSERT_EQ(Eof(), before + 2);
  ASSERT_EQ(g_stubs.attached.size(), 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    Chain line(At(before + k));
    EXPECT_EQ(LabelPart(line), L"IfcAnnotation");
    DPoint3d low, high;
    ASSERT_EQ(hsaElmdscr_computeRange(&low, &high, line), HSA_SUCCESS);
    // low.y of 1000k shows the elements are written in the order of the list.
    EXPECT_DOUBLE_EQ(low.y, 1000.0 * k);
    // Each line has its own data group, at its own position.
    EXPECT_EQ(g_stubs.attached[k].position, before + k);
    EXPECT_FALSE(g_stubs.attached[k].quantities) << "lines pass no quantity rows";
  }
}

TEST_F(ImportBuilders, TextIsOneElementPlacedByTheTransformWithoutDataGroups) {
  g_stubs.recordDataGroups = true;
  struct Case {
    std::vector<const wchar_t*> strings;
    int type;  // one line: a text; several: a text node
  };
  // One string gives a text element; two strings give a text node.
  const Case cases[] = {{{L"North"}, HSA_TEXT_ELM}, {{L"Ground", L"floor"}, HSA_TEXT_NODE_ELM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Names texts(List(c.strings[0]));
    // The first string made the list; the rest are appended in order.
    for (size_t k = 1; k < c.strings.size(); ++k) hsaVNWStringList_append(texts, c.strings[k]);
    Symbology symbology;
    ASSERT_EQ(hsaVNSymbologyList_construct(symbology.Out()), HSA_SUCCESS);
    // Colour 4 is set, with the other three values zero.
    hsaVNSymbology_setAll2(hsaVNSymbologyList_getSymbology(symbology, 0), 4, 0, 0, 0);
    Transform placement = Transform::Identity();
    placement.form3d[0][3] = 2000;
    const uint32_t before = Eof();
    Names className(List(L"IfcAnnotation"));
    ASSERT_EQ(VNIfcImporter_createText(&settings, nullptr, texts, className, nullptr, nullptr, nullptr, false, nullptr,
                                       &placement, symbology, 0),
              HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 1);
    Chain text(At(before));
    EXPECT_EQ(text->el.type, c.type);
    EXPECT_EQ(text->el.colour, 4);
    EXPECT_EQ(LabelPart(text), L"IfcAnnotation");
    DPoint3d low, high;
    ASSERT_EQ(hsaElmdscr_computeRange(&low, &high, text), HSA_SUCCESS);
    // The 2000 translation of the placement is applied, so no part of the text lies before it.
    EXPECT_GE(low.x, 2000);
  }
  // Recording was on, yet no text case attached anything.
  EXPECT_TRUE(g_stubs.attached.empty());
}

TEST_F(ImportBuilders, AModelThatRefusesWritesFailsEachBuilderWithItsMessage) {
  // The proxy's number and class name the object in each message.
  StartNormally("{}", "", std::string(kSpaceAndFrame) + R"(, "readOnly": true)");
  ASSERT_NO_FATAL_FAILURE(OpenAt(kGridAndProxy, L"IfcBuildingElementProxy"));
  Names className(List(L"IfcBuildingElementProxy")), name(List(L"X"));
  // Each builder gets fresh input and the proxy's iterator, so its message can name that product.
  const auto space = [&] {
    hsa::Owned<hsaVNSpaceList_free> spaces(SpaceOfTheDesign());
    return VNIfcImporter_createSpace(&settings, &product, hsaVNSpaceList_getSpace(spaces, 0), nullptr, nullptr,
                                     className, name, kVNIfcOpenedAsIfc2x3);
  };
  const auto frame = [&] {
    hsa::Owned<hsaVNFrameList_free> frames(FrameOfTheDesign());
    return VNIfcImporter_createFrames(&settings, &product, hsaVNFrameList_getFrame(frames, 0), nullptr, nullptr,
                                      className, name, false, nullptr, kVNIfcOpenedAsIfc2x3);
  };
  const auto solid = [&] {
    Breps breps(Solids3D(1, 0));
    return VNIfcImporter_createSolids(&settings, &product, breps, className, nullptr, nullptr, nullptr, false, 0, name,
                                      nullptr, kVNIfcOpenedAsIfc2x3);
  };
  const auto lines = [&] {
    hsa::Owned<hsaVNLineList_free> list;
    hsaVNLineList_construct(list.Out());
    const DPoint3d start{0, 0, 0}, end{1000, 0, 0};
    vnline* line = nullptr;
    hsaVNLine_construct(&line, &start, &end);
    hsaVNLineList_append(list, &line);
    return VNIfcImporter_createLines(&settings, &product, list, className, nullptr, nullptr, nullptr,
                                     kVNIfcOpenedAsIfc2x3);
  };
  const auto text = [&] {
    return VNIfcImporter_createText(&settings, &product, name, className, nullptr, nullptr, nullptr, false, name,
                                    nullptr, nullptr, kVNIfcOpenedAsIfc2x3);
  };
  const struct {
    const char* builder;
    std::function<int()> build;
    int message;
  } cases[] = {
      {"space", space, 15}, {"frame", frame, 15}, {"solid", solid, 16}, {"lines", lines, 16}, {"text", text, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.builder);
    // The journal is cleared so Messages(10) sees only this builder's message.
    hsa::TheJournal().Clear();
    const uint32_t before = Eof();
    EXPECT_NE(c.build(), HSA_SUCCESS);
    // A refused write leaves the model's end where it was.
    EXPECT_EQ(Eof(), before);
    // 60 is the proxy's entity number in kGridAndProxy; together with the class it names the
    // object.
    EXPECT_EQ(Messages(10), std::vector<std::string>{Text(c.message, 60, L"IfcBuildingElementProxy")});
  }
}

// The same fixture as ImportBuilders, used for the tests of VNIfcImporter_importObject.
class ImportDispatch : public ImportBuilders {};

TEST_F(ImportDispatch, WithIgnoreStoreyEveryStoreyUsesTheActiveModel) {
  const std::string path = std::string(HSA_SAMPLES_DIR) + "/4walls1floorSite.ifc";
  if (!otest::fs::exists(path)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  StartNormally();
  // With ignoreStorey set, every storey record is expected to point at the active model with state
  // 0.
  settings.ignoreStorey = 1;
  settings.parser = VNTarquenParser_construct();
  settings.model = VNTarquenModel_construct(settings.parser);
  const std::wstring wide = pw::FromUtf8(path);
  ASSERT_EQ(VNTarquenModel_open(settings.model, wide.c_str(), false), 0);
  void* iterator = nullptr;
  ASSERT_EQ(VNTarquenModel_initIterator(settings.model, &iterator), 0);
  // The do-while imports the product under the iterator first, the first product included, then
  // advances until nextIterator reports non-zero.
  do VNIfcImporter_importObject(&settings, &iterator, 0, kVNIfcOpenedAsIfc2x3);
  while (VNTarquenModel_nextIterator(settings.model, &iterator) == 0);
  VNTarquenModel_freeIterator(settings.model, &iterator);
  VNTarquenModel_free(&settings.model);
  VNTarquenParser_free(&settings.parser);
  // At least one storey record was made, so the traversal below checks something.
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
  // No .plx work file may be left in the scratch folder.
  for (const auto& entry : otest::fs::directory_iterator(Scratch()))
    EXPECT_NE(entry.path().extension(), ".plx") << entry.path();
}

TEST_F(ImportDispatch, TheSpaceRuleComesBeforeTheFrameRule) {
  // With both getters answering, the product becomes a space and the frame getter is not asked.
  StartNormally("{}", "", kSpaceAndFrame);
  ASSERT_NO_FATAL_FAILURE(OpenAt(kGridAndProxy, L"IfcBuildingElementProxy"));
  struct Case {
    bool space;
    bool frameAsked;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.space);
    // Reset per case so both call counters start from zero.
    g_stubs = Stubs{};
    // In the second case no space stub is set, so getSpace passes through to the engine.
    g_stubs.space = c.space ? SpaceOfTheDesign : nullptr;
    g_stubs.frame = FrameOfTheDesign;
    const uint32_t before = Eof();
    EXPECT_EQ(VNIfcImporter_importObject(&settings, &product, 0, kVNIfcOpenedAsIfc2x3), HSA_SUCCESS);
    ASSERT_EQ(Eof(), before + 1);
    Chain element(At(before));
    EXPECT_EQ(hsaVNSpaceElmdscr_isSpace(0, element), c.space);
    hsa::Owned<hsaVNLabel_free> label;
    ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), element), HSA_SUCCESS);
    EXPECT_EQ(hsaVNLabel_isFrameType(label), !c.space);
    EXPECT_EQ(c.space ? PartReference(element) : LabelPart(element), L"IfcBuildingElementProxy");
    // The space getter is asked exactly once either way. The frame getter is asked only when no
    // space was made.
    EXPECT_EQ(g_stubs.spaceCalls, 1);
    EXPECT_EQ(g_stubs.frameCalls, c.frameAsked ? 1 : 0);
  }
}

TEST_F(ImportDispatch, AGridWithoutProfilesMakesNothingAndSaysNothing) {
  // Only the first grid is drawn; only the proxy is said to give nothing.
  StartNormally();
  {
    // The block closes the stream before the engine opens the file.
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
  // Exactly one element: grid G, whose axes are two-point polylines. Grid H's axis has one point
  // and gives nothing.
  ASSERT_EQ(Eof(), before + 1);
  Chain grid(At(before));
  EXPECT_EQ(LabelPart(grid), L"IfcGrid");
  std::vector<std::string> nothing;
  // Only the "nothing was imported" messages are kept.
  for (const std::string& brief : Messages())
    if (brief.find("nothing was imported") != std::string::npos) nothing.push_back(brief);
  // Exactly one such message, naming proxy #60 by number and class; the profile-less grid adds
  // none.
  EXPECT_EQ(nothing, std::vector<std::string>{Text(12, 60, L"IfcBuildingElementProxy")});
}

TEST_F(ImportDispatch, NullSettingsAreRefused) {
  EXPECT_EQ(VNIfcImporter_importObject(nullptr, nullptr, 0, kVNIfcOpenedAsIfc2x3), HSA_ERROR);
  EXPECT_EQ(VNIfcImporter_createSolids(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, 0, nullptr,
                                       nullptr, 2),
            HSA_ERROR);
  // Settings are given but no frame, and the call is still refused.
  EXPECT_EQ(
      VNIfcImporter_createFrames(&settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, 2),
      HSA_ERROR);
  Chain none;
  const uint32_t before = Eof();
  // An empty chain is accepted with success, and nothing is written.
  EXPECT_EQ(VNIfcImporter_writeElement(&settings, none.Address(), nullptr, Active(), false, nullptr), HSA_SUCCESS);
  EXPECT_EQ(Eof(), before) << "an empty chain is not written";
}

}  // namespace

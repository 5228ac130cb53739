// The element export calls: class decision and its messages, what a failing
// geometry builder leaves behind, proxies of descriptive shapes and entities
// that are no products.
#include <cstdlib>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>
#include <tarquen/TarquenApi.h>

#include "engine/CurrentModel.h"
#include "ifccheck_gtest.h"
#include "engine/ElementExport.h"
#include "engine/Model.h"
#include "engine/SharedGeometryMap.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcColumn.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProxy.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcTask.h"
#include "ifc2x3/IfcZone.h"
#include "testing/BoxedProducts.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using hsa::testing::Owned;
using ifc2x3::IfcRepresentation;
using tarquen::testing::Count;
using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;

namespace {

class ElementExport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // When the base fixture marks the test as skipped, SetUp returns before any design is loaded,
    // so nothing below runs.
    if (IsSkipped()) return;
    LoadDesign();
    OpenForWrite("elements");
    // A fatal failure here returns from SetUp, and gtest then skips the test body.
    ASSERT_EQ(
        VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr),
        0);
    VNTarquenModel_addDefaultObjs(m_model);
    // Element descriptor 1 of the active model becomes m_element, which each test passes as the
    // source element and which TearDown frees.
    ASSERT_EQ(hsaElmdscr_read(&m_element, 1, hsaModelRef_getActive()), 0);
    // The slab that AddBreps exports is 50000 long in x, 2000 in y and 30000 in z.
    const DRange3d wall{{0, 0, 0}, {50000, 2000, 30000}};
    ASSERT_EQ(hsaVNBrepList_constructSlab(m_breps.Out(), &wall), 0);
    // Setup may have logged messages, so the journal is cleared to leave only those of the calls a
    // test makes.
    hsa::TheJournal().Clear();
  }
  void TearDown() override {
    hsaElmdscr_freeAll(&m_element);
    ModelFixture::TearDown();
  }
  // Exports m_breps with the given class text and name, translated 1000 along x, with all the
  // optional inputs null. Copies go into wstrings because the call takes non-const wchar_t
  // pointers.
  VNTarquenResult AddBreps(const wchar_t* classText, const wchar_t* name = L"W1") {
    std::wstring text = classText;
    std::wstring nameText = name;
    const Transform moved = Translation(1000, 0, 0);
    return VNTarquenModel_addBreps(m_model, nullptr, m_breps, m_element, &moved, 1.0, 0.0, text.data(), nameText.data(),
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // The translation goes into column 3 of form3d. For example, Translation(1000, 0, 0) sets
  // form3d[0][3] to 1000, which the tests read back from a product's placement.
  static Transform Translation(double x, double y, double z) {
    Transform t = Transform::Identity();
    t.form3d[0][3] = x, t.form3d[1][3] = y, t.form3d[2][3] = z;
    return t;
  }
  // The instance of that class made last.
  template <class T>
  T* Last() {
    return tarquen::testing::Last<T>(Design());
  }

  // Owned by the fixture. It stays null if the base fixture skipped SetUp.
  KCElementDescr* m_element = nullptr;
  // The slab from SetUp. Owned frees it with hsaVNBrepList_free.
  Owned<hsaVNBrepList_free> m_breps;
};

// The class decides the product; a class whose body cannot be made (a space
// until its own body export exists) leaves nothing behind.
TEST_F(ElementExport, BrepsMakeTheProductOfTheClassOrNothing) {
  // Each case gives the class text, the expected result, the class the product is written as (null
  // when none) and the exact journal lines.
  struct Case {
    const wchar_t* classText;
    VNTarquenResult result;
    const char* made;  // class of the new product, null for none
    std::vector<std::string> messages;
  } cases[] = {
      {L"IfcWallStandardCase", 0, "IfcWall", {}},
      {L"IfcColumn", 0, "IfcColumn", {}},
      {L"", 0, "IfcBuildingElementProxy", {}},
      {L"Ifc_VOID", VNTarquen_NO_PRODUCT, nullptr, {}},
      {L"IfcWallType",
       VNTarquen_NO_PRODUCT,
       nullptr,
       {"10: Error in mapping file: IfcWallType is not a kind of IfcProduct"}},
      {L"IfcBuildingElement",
       VNTarquen_NO_PRODUCT,
       nullptr,
       {"10: Mapping error: class IfcBuildingElement is abstract"}},
      {L"IfcSpace", 0, "IfcSpace", {}},
  };
  // Each case adds to the same design, so counts are taken before the call and compared as
  // differences.
  for (const auto& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.classText));
    const size_t products = Count(Design(), ifc2x3::IfcProduct::Domain());
    const size_t placements = Count(Design(), ifc2x3::IfcLocalPlacement::Domain());
    const size_t shapes = Count(Design(), ifc2x3::IfcProductDefinitionShape::Domain());
    // Messages from earlier cases would otherwise add to this case's list.
    hsa::TheJournal().Clear();
    EXPECT_EQ(AddBreps(c.classText), c.result);
    EXPECT_EQ(Messages(), c.messages);
    // When a product is made, it adds exactly one product and one shape. When none is made, both
    // counts stay as they were.
    const bool made = c.made != nullptr;
    EXPECT_EQ(Count(Design(), ifc2x3::IfcProduct::Domain()), products + (made ? 1 : 0));
    EXPECT_EQ(Count(Design(), ifc2x3::IfcProductDefinitionShape::Domain()), shapes + (made ? 1 : 0));
    if (!made) {
      // A refused class must not leave a placement behind either, only checked when no product
      // came out.
      EXPECT_EQ(Count(Design(), ifc2x3::IfcLocalPlacement::Domain()), placements);
      continue;
    }
    ifc2x3::IfcProduct* product = Last<ifc2x3::IfcProduct>();
    ASSERT_NE(product, nullptr);
    // The written class may differ from the text. IfcWallStandardCase becomes IfcWall, and the
    // empty text becomes IfcBuildingElementProxy.
    EXPECT_STREQ(product->RoseObject::Domain()->Name(), c.made);
    EXPECT_STREQ(product->Name(), "W1");
    ASSERT_NE(product->ObjectPlacement(), nullptr);
    Transform placed;
    // The 1000 translation given to AddBreps must reappear as the placement's x offset.
    ASSERT_EQ(product->GetPlacementTransform(&placed, m_model->uorScale), 0);
    EXPECT_NEAR(placed.form3d[0][3], 1000.0, 1e-6);
    std::vector<std::string> kinds;
    const auto representations = product->Representation()->Representations();
    for (size_t i = 0; i < representations.size(); ++i)
      kinds.push_back(std::string(representations[i]->RepresentationIdentifier()) + "/" +
                      representations[i]->RepresentationType());
    // Both the order and the set matter: a Body of type Brep first, then a bounding Box.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Body/Brep", "Box/BoundingBox"}));
  }
}

// The slab is moved to (20000, 1000, 0) and that same transform is passed as placement. Reading
// the body back must undo the move: volume 5000·200·3000 = 3e9 and centroid x 2500, half the 5000
// length. The offset lives only in the placement.
TEST_F(ElementExport, WallOfBrepsReadsBackWithItsVolume) {
  Owned<hsaVNBrepList_free> wall;
  const DRange3d range{{0, 0, 0}, {5000, 200, 3000}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(wall.Out(), &range), 0);
  std::wstring text = L"IfcWall";
  const Transform moved = Translation(20000, 1000, 0);
  // Moves the geometry itself, so the exporter has to take it back into the wall's frame using
  // `moved`.
  hsaVNBrepList_transform(wall, &moved);
  ASSERT_EQ(VNTarquenModel_addBreps(m_model, nullptr, wall, m_element, &moved, 1.0, 0.0, text.data(), nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  auto* product = Last<ifc2x3::IfcWall>();
  ASSERT_NE(product, nullptr);
  IfcRepresentation* body = product->Representation()->FindRepresentation("Body", nullptr);
  ASSERT_NE(body, nullptr);
  Owned<hsaVNBrepList_free> read;
  ASSERT_EQ(body->GetBrepList(read.Out(), m_model->uorScale, 1.0), 0);
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(read, &volume, &area, &centroid), 0);
  // A tolerance of 1.0 on 3e9 allows only rounding error.
  EXPECT_NEAR(volume, 5000.0 * 200.0 * 3000.0, 1.0);
  EXPECT_NEAR(centroid.x, 2500.0, 1e-6);  // in the wall's own frame
  Transform placed;
  ASSERT_EQ(product->GetPlacementTransform(&placed, m_model->uorScale), 0);
  EXPECT_NEAR(placed.form3d[0][3], 20000.0, 1e-6);
  EXPECT_NEAR(placed.form3d[1][3], 1000.0, 1e-6);
}

// Two chairs given the same shared name "Chair", 30000 apart, must produce one
// IfcRepresentationMap and two IfcMappedItems. The map is registered under that name in the
// model's shared geometry.
TEST_F(ElementExport, InstancesOfOneSharedCellShareOneMap) {
  Owned<hsaVNWStringList_free> shared;
  // The shared list holds the one name both calls pass.
  hsaVNWStringList_constructFromWideCharString(shared.Out(), L"Chair");
  std::wstring text = L"IfcFurnishingElement";
  for (double x : {0.0, 30000.0}) {
    Owned<hsaVNBrepList_free> chair;
    const DRange3d range{{0, 0, 0}, {500, 500, 900}};
    ASSERT_EQ(hsaVNBrepList_constructSlab(chair.Out(), &range), 0);
    const Transform at = Translation(x, 0, 0);
    hsaVNBrepList_transform(chair, &at);
    ASSERT_EQ(VNTarquenModel_addBreps(m_model, nullptr, chair, m_element, &at, 1.0, 0.0, text.data(), nullptr, nullptr,
                                      nullptr, shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
  }
  EXPECT_EQ(Count(Design(), ifc2x3::IfcRepresentationMap::Domain()), 1u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcMappedItem::Domain()), 2u);
  ASSERT_NE(m_model->sharedGeometry->FindRepresentationMap(L"Chair"), nullptr);
}

// Mirrored instances of a shared cell share its map unless
// IFC_EXP_MIRROR_SHARED is 0, which is read once per process: that case runs
// in a process of its own.
TEST_F(ElementExport, MirroredInstancesShareUnlessTheSwitchIsOff) {
  // Adds an unmirrored chair and one mirrored across x at 30000, both under the shared name
  // "Chair". It returns -1 if either add fails, otherwise the number of IfcMappedItems in the
  // design.
  const auto addChairs = [this] {
    Owned<hsaVNWStringList_free> shared;
    hsaVNWStringList_constructFromWideCharString(shared.Out(), L"Chair");
    std::wstring text = L"IfcFurnishingElement";
    Transform mirrored = Translation(30000, 0, 0);
    // A -1 on the x diagonal mirrors the instance, so its transform cannot be a plain rigid move
    // of the first.
    mirrored.form3d[0][0] = -1.0;
    for (const Transform& at : {Translation(0, 0, 0), mirrored}) {
      Owned<hsaVNBrepList_free> chair;
      const DRange3d range{{0, 0, 0}, {500, 500, 900}};
      hsaVNBrepList_constructSlab(chair.Out(), &range);
      hsaVNBrepList_transform(chair, &at);
      if (VNTarquenModel_addBreps(m_model, nullptr, chair, m_element, &at, 1.0, 0.0, text.data(), nullptr, nullptr,
                                  nullptr, shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
        return -1;
    }
    return static_cast<int>(Count(Design(), ifc2x3::IfcMappedItem::Domain()));
  };
  // First: the process that runs the statement re-runs the test up to here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child sets IFC_EXP_MIRROR_SHARED to 0 before any export reads it, then exits with the
  // mapped-item count. Exit code 1 means the mirrored chair was exported without the map.
  EXPECT_EXIT(
      {
        hsa::Session::Get().DefineCfg(L"IFC_EXP_MIRROR_SHARED", L"0");
        std::exit(addChairs());
      },
      ::testing::ExitedWithCode(1), "")
      << "only the unmirrored chair is mapped";
  // This process never sets the switch, so both chairs, mirrored or not, become mapped items: 2.
  EXPECT_EQ(addChairs(), 2);
}

// Exports a column, then adds the same slab again through the column's own AddBreps. The second
// body must go into the existing Body representation, giving one Body with two items.
TEST_F(ElementExport, BrepsAddedTwiceGiveOneBody) {
  ASSERT_EQ(AddBreps(L"IfcColumn"), 0);
  auto* column = Last<ifc2x3::IfcColumn>();
  ASSERT_NE(column, nullptr);
  // The member call runs inside a CurrentModelScope over m_model and m_element, as the other
  // direct member calls in this file do.
  CurrentModelScope scope(m_model, m_element);
  ASSERT_EQ(column->AddBreps(m_breps, {.tolerance = 1.0}), 0);
  std::vector<IfcRepresentation*> bodies;
  const auto representations = column->Representation()->Representations();
  for (size_t i = 0; i < representations.size(); ++i)
    if (std::string(representations[i]->RepresentationIdentifier()) == "Body") bodies.push_back(representations[i]);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->Items().size(), 2u);
}

// Without a name the fallback (the class text) is the Name as it stands.
TEST_F(ElementExport, FallbackNameIsTakenAsItStands) {
  // The column first gets its name from the class export. Unsetting it makes the later AddBreps
  // fall back to fallbackName.
  ASSERT_EQ(AddBreps(L"IfcColumn"), 0);
  auto* column = Last<ifc2x3::IfcColumn>();
  CurrentModelScope scope(m_model, m_element);
  column->unset_Name();
  std::wstring fallback = L"IfcColumn";
  // The fallback is the class text itself. The test checks that it is stored unchanged rather than
  // replaced by some other default.
  ASSERT_EQ(column->AddBreps(m_breps, {.fallbackName = fallback.c_str(), .description = L"Säule", .tolerance = 1.0}),
            0);
  EXPECT_STREQ(column->Name(), "IfcColumn");
  // Description is stored as UTF-8, so the ä becomes the two bytes c3 a4.
  EXPECT_STREQ(column->Description(), "S\xc3\xa4ule");
}

// A name beyond the field's 255 characters is cut where a character ends, and the log says so.
TEST_F(ElementExport, ALongNameIsCutAndReported) {
  // Lengths count UTF-16 units. 255 fits as is, while 300 is cut to 255 with a message. 254 plus a
  // two-unit character would need 256, so the pair is dropped whole, leaving 254. 253 plus the
  // pair is exactly 255 and is kept.
  const struct {
    std::wstring name, written;
    std::vector<std::string> messages;
  } cases[] = {
      {std::wstring(255, L'n'), std::wstring(255, L'n'), {}},
      {std::wstring(300, L'n'), std::wstring(255, L'n'), {"11: Name of IfcColumn cut to 255 characters"}},
      // A character beyond U+FFFF counts two UTF-16 units and is never split.
      {std::wstring(254, L'n') + L"\U0001F600",
       std::wstring(254, L'n'),
       {"11: Name of IfcColumn cut to 255 characters"}},
      {std::wstring(253, L'n') + L"\U0001F600", std::wstring(253, L'n') + L"\U0001F600", {}},
  };
  for (const auto& c : cases) {
    // Cleared per case so that only this case's cut message is compared.
    hsa::TheJournal().Clear();
    ASSERT_EQ(AddBreps(L"IfcColumn", c.name.c_str()), 0);
    // Name is UTF-8 in the design. It is converted back to wide text so the comparison counts
    // characters, not bytes.
    EXPECT_EQ(pw::FromUtf8(Last<ifc2x3::IfcColumn>()->Name()), c.written);
    EXPECT_EQ(Messages(), c.messages);
  }
}

// A proxy must have a name: one that is given none is named after its element
// (by its class without one); other classes keep their fallback name.
TEST_F(ElementExport, AProxyWithoutANameIsNamedAfterItsElement) {
  // A null name and an empty name are distinct cases. An element of false passes a null element
  // pointer.
  struct Case {
    const wchar_t* classText;
    const wchar_t* name;  // null: none given
    bool element;
    const char* expected;
  } cases[] = {
      {L"", L"P1", true, "P1"},
      {L"", L"", true, "17"},
      {L"", nullptr, true, "17"},
      {L"", nullptr, false, "IfcBuildingElementProxy"},
      {L"IfcColumn", nullptr, true, "IfcColumn"},
  };
  for (const Case& c : cases) {
    // The trace shows the case's index in the table.
    SCOPED_TRACE(std::to_string(&c - cases));
    std::wstring text = c.classText;
    std::wstring name = c.name ? c.name : L"";
    // Case i is placed at x = 10000·i. For example, the fourth case, index 3, lands at 30000.
    const Transform at = Translation(10000.0 * static_cast<double>(&c - cases), 0, 0);
    // The name pointer is null exactly when the case gives none, so L"" and null reach the call as
    // different inputs.
    ASSERT_EQ(VNTarquenModel_addBreps(m_model, nullptr, m_breps, c.element ? m_element : nullptr, &at, 1.0, 0.0,
                                      text.data(), c.name ? name.data() : nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    ifc2x3::IfcProduct* product = Last<ifc2x3::IfcProduct>();
    ASSERT_NE(product, nullptr);
    // Proxies given no name, or an empty one, take a name from m_element ("17"). Without an
    // element, the class name is used. A column keeps its class text as fallback.
    EXPECT_STREQ(product->Name(), c.expected);
  }
  // The file is saved and validated, so nameless proxies must not have produced an invalid file.
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("elements.ifc")), "IFC2X3", false);
}

// Walls and shared chairs written: valid, and every product meshed by web-ifc.
TEST_F(ElementExport, ExportedProductsMakeAValidFile) {
  // Four products in all: the wall, the column C1 and two chairs sharing "Chair". That total is
  // the count web-ifc must mesh.
  ASSERT_EQ(AddBreps(L"IfcWallStandardCase"), 0);
  ASSERT_EQ(AddBreps(L"IfcColumn", L"C1"), 0);
  Owned<hsaVNWStringList_free> shared;
  hsaVNWStringList_constructFromWideCharString(shared.Out(), L"Chair");
  std::wstring text = L"IfcFurnishingElement";
  for (double x : {0.0, 30000.0}) {
    Owned<hsaVNBrepList_free> chair;
    const DRange3d range{{x, 0, 0}, {x + 5000, 5000, 9000}};
    ASSERT_EQ(hsaVNBrepList_constructSlab(chair.Out(), &range), 0);
    // Each chair's placement is translated by its x, matching where its range starts.
    const Transform at = Translation(x, 0, 0);
    ASSERT_EQ(VNTarquenModel_addBreps(m_model, nullptr, chair, m_element, &at, 1.0, 0.0, text.data(), nullptr, nullptr,
                                      nullptr, shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
  }
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const hsa::testing::IfcFileReport report =
      hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("elements.ifc")), "IFC2X3", true);
  // The mesh checks run only when the report says web-ifc was available.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, 4);
    // The IfcWallStandardCase text was written as IfcWall, so the wall's mesh result is looked up
    // under IfcWall.
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "1/1");
  }
}

TEST_F(ElementExport, CallsNeedAModelOpenForWritingAndTheirInput) {
  std::wstring wall = L"IfcWall";
  // Null breps or a null model are refused with VNTarquen_FAILURE before any export.
  EXPECT_EQ(VNTarquenModel_addBreps(m_model, nullptr, nullptr, m_element, nullptr, 1.0, 0.0, wall.data(), nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            VNTarquen_FAILURE);
  EXPECT_EQ(VNTarquenModel_addBreps(nullptr, nullptr, m_breps, m_element, nullptr, 1.0, 0.0, wall.data(), nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            VNTarquen_FAILURE);
  EXPECT_EQ(VNTarquenModel_addDescr(nullptr, nullptr, m_element, nullptr, nullptr, nullptr), VNTarquen_FAILURE);
  // Once the model is closed, every later call on it must fail, even with valid input.
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  EXPECT_EQ(AddBreps(L"IfcWall"), VNTarquen_FAILURE);
  EXPECT_EQ(VNTarquenModel_addVNLineList(m_model, nullptr, nullptr, m_element, wall.data(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr),
            VNTarquen_FAILURE);
  EXPECT_EQ(VNTarquenModel_addDescr(m_model, nullptr, m_element, nullptr, nullptr, nullptr), VNTarquen_FAILURE);
}

// The default objects are made, yet the call answers failure as it always
// has (its callers ignore it).
TEST_F(ElementExport, DefaultObjectsAreMadeAndTheCallAnswersFailure) {
  // SetUp already added the default objects, so one project and one site exist before the repeated
  // call.
  EXPECT_EQ(Count(Design(), ifc2x3::IfcProject::Domain()), 1u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcSite::Domain()), 1u);
  EXPECT_EQ(VNTarquenModel_addDefaultObjs(m_model), VNTarquen_FAILURE);
}

// Line lists with the class text Ifc_VOID are accepted without a product and without any journal
// message, so they succeed quietly.
TEST_F(ElementExport, VoidLinesAreNoFailure) {
  std::wstring text = L"Ifc_VOID";
  EXPECT_EQ(VNTarquenModel_addVNLineList(m_model, nullptr, nullptr, m_element, text.data(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr),
            VNTarquen_SUCCESS);
  EXPECT_TRUE(Messages().empty());
}

// One descriptive-shape call must yield exactly one IfcProxy. It carries the given name and
// description, an owner history and a 22-character GlobalId, the length the IFC format prescribes.
TEST_F(ElementExport, DescriptiveShapeBecomesAProxyOfTheElement) {
  std::wstring name = L"Outline";
  std::wstring description = L"Site outline";
  ASSERT_EQ(VNTarquenModel_addDescr(m_model, nullptr, m_element, nullptr, name.data(), description.data()), 0);
  RoseCursor proxies(Design(), ifc2x3::IfcProxy::Domain());
  auto* proxy = rose_cast<ifc2x3::IfcProxy>(proxies.Next());
  ASSERT_NE(proxy, nullptr);
  EXPECT_STREQ(proxy->Name(), "Outline");
  EXPECT_STREQ(proxy->Description(), "Site outline");
  EXPECT_NE(proxy->OwnerHistory(), nullptr);
  ASSERT_NE(proxy->GlobalId(), nullptr);
  EXPECT_EQ(std::string(proxy->GlobalId()).size(), 22u);
  // A second proxy from the same call would show up here.
  EXPECT_EQ(proxies.Next(), nullptr);

  // Without an element the proxy has no identity and is not kept.
  EXPECT_EQ(VNTarquenModel_addDescr(m_model, nullptr, nullptr, nullptr, name.data(), nullptr), VNTarquen_FAILURE);
  // The refused call must leave the count at the one proxy made above.
  EXPECT_EQ(Count(Design(), ifc2x3::IfcProxy::Domain()), 1u);
}

// addNotAProduct: IfcZone is made, named and given an owner history. IfcTask answers 0 but adds
// nothing. An unknown class and Ifc_VOID both fail.
TEST_F(ElementExport, EntitiesThatAreNoProducts) {
  struct Case {
    const wchar_t* classText;
    RoseDomain* type;  // null: no class
    VNTarquenResult result;
    bool made;
  } cases[] = {
      {L"IfcZone", ifc2x3::IfcZone::Domain(), 0, true},
      {L"IfcTask", ifc2x3::IfcTask::Domain(), 0, false},  // left out by the view's filter
      {L"IfcNoSuchClass", nullptr, VNTarquen_FAILURE, false},
      {L"Ifc_VOID", nullptr, VNTarquen_FAILURE, false},
  };
  std::wstring name = L"Zone A";
  for (const auto& c : cases) {
    // Classes with no type in the table have nothing to count, so before stays 0 and the count
    // checks are skipped.
    const size_t before = c.type ? Count(Design(), c.type) : 0;
    EXPECT_EQ(VNTarquenModel_addNotAProduct(m_model, m_element, c.classText, name.data(), nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr),
              c.result)
        << pw::ToUtf8(c.classText);
    if (!c.type) continue;
    // The count must rise by one only for the case marked made. For IfcTask it stays as it was
    // despite the 0 result.
    ASSERT_EQ(Count(Design(), c.type), before + (c.made ? 1 : 0)) << pw::ToUtf8(c.classText);
    if (!c.made) continue;
    RoseCursor cursor(Design(), c.type);
    // Name and OwnerHistory are read through IfcRoot, the common type of the entities made here.
    auto* entity = rose_cast<ifc2x3::IfcRoot>(cursor.Next());
    EXPECT_STREQ(entity->Name(), "Zone A");
    EXPECT_NE(entity->OwnerHistory(), nullptr);
  }
}

// A product discarded after its openings were made (an export that fails late) takes them with it,
// and the relations that void it by them and fill them: an opening voiding nothing, or a relation
// of a product the file lacks, would not pass the file check. What fills them stays, filling
// nothing; another product's opening stays with it.
TEST_F(ElementExport, ADiscardedProductTakesItsOpeningsWithIt) {
  // The boxed products are made with m_model current and no element.
  CurrentModelScope scope(m_model, nullptr);
  // Walls at y 0 and y 50000, each 2000 thick, so their openings cannot touch each other.
  const auto wall = [&](double y) {
    return tarquen::testing::BoxedProduct<ifc2x3::IfcWall>(m_model, {{0, y, 0}, {50000, y + 2000, 30000}});
  };
  // Each opening is 9000 wide and 21000 high. It overhangs its host's y range by 100 on each side
  // and is registered with AddOpening, which makes the voiding relation.
  const auto opening = [&](ifc2x3::IfcWall* host, double x) {
    DRange3d range;
    EXPECT_EQ(host->GetBoundingBoxRange(&range, m_model->uorScale), 0);
    auto* made = tarquen::testing::BoxedProduct<ifc2x3::IfcOpeningElement>(
        m_model, {{x, range.low.y - 100, 0}, {x + 9000, range.high.y + 100, 21000}});
    EXPECT_EQ(host->AddOpening(made, nullptr), 0);
    return made;
  };
  ifc2x3::IfcWall* failed = wall(0);
  ifc2x3::IfcWall* kept = wall(50000);
  ifc2x3::IfcOpeningElement* filled = opening(failed, 5000);
  // `filled` gets a door below, while `empty` is left unfilled, so both kinds of opening are
  // discarded with `failed`.
  ifc2x3::IfcOpeningElement* empty = opening(failed, 25000);
  ifc2x3::IfcOpeningElement* other = opening(kept, 5000);
  // The door's box lies inside the filled opening's span, x 5000 to 14000.
  auto* door = tarquen::testing::BoxedProduct<ifc2x3::IfcDoor>(m_model, {{5000, 500, 0}, {14000, 1500, 21000}});
  ASSERT_TRUE(door->FillOpening(filled));
  // Returns the one relation that points at the product through the given attribute, and expects
  // exactly one.
  const auto relations = [&](ifc2x3::IfcProduct* product, RoseDomain* domain, const char* attribute) {
    std::vector<RoseObject*> out = product->UsedIn(domain, attribute);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? nullptr : out.front();
  };
  RoseObject* fills = relations(door, ifc2x3::IfcRelFillsElement::Domain(), "RelatedBuildingElement");
  RoseObject* voidsFilled = relations(filled, ifc2x3::IfcRelVoidsElement::Domain(), "RelatedOpeningElement");
  RoseObject* voidsEmpty = relations(empty, ifc2x3::IfcRelVoidsElement::Domain(), "RelatedOpeningElement");
  RoseObject* voidsOther = relations(other, ifc2x3::IfcRelVoidsElement::Domain(), "RelatedOpeningElement");
  // A missing relation would leave a null in the lists below, so the test stops here first.
  ASSERT_FALSE(HasFailure());
  ElementExport_discardProduct(m_model, failed);
  // The wall, both of its openings, the fill relation and both voiding relations must be trashed.
  for (RoseObject* gone : std::vector<RoseObject*>{failed, filled, empty, fills, voidsFilled, voidsEmpty})
    EXPECT_TRUE(gone->IsTrashed()) << gone->Domain()->Name();
  // The other wall, its opening and voiding relation, and the door itself must survive.
  for (RoseObject* stays : std::vector<RoseObject*>{kept, other, voidsOther, door})
    EXPECT_FALSE(stays->IsTrashed()) << stays->Domain()->Name();
}

}  // namespace

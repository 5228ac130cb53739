// Door and window frames through the engine: a door or window frame of its own
// class by its own builder, a frame whose class is not its own builder's as
// bodies placed at the frame (or in world coordinates), and a frame without
// bodies is told; the bodies of an element chain.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementExport.h"
#include "engine/Model.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcTypeObject.h"
#include "ifc2x3/IfcWindow.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using hsa::testing::Owned;
using tarquen::testing::Count;
using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;

namespace {

// A door (52) at (1000, -100, 0) and a window (54) turned a quarter, at (8100, 1500, 900).
constexpr const char* kFrames = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "elements": [
  {"id": 201, "pos": 1, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "Single 900"},
   "frame": {"frameType": 52, "name": "D01", "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
   "width": 900, "height": 2100, "depth": 200, "liningThickness": 50, "leafThickness": 40, "swing": "left"}},
  {"id": 202, "pos": 2, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Window", "part": "Casement"},
   "frame": {"frameType": 54, "name": "W01", "localCoords": [0, -1, 0, 8100, 1, 0, 0, 1500, 0, 0, 1, 900],
   "width": 1200, "height": 1200, "depth": 200, "liningThickness": 60, "leafThickness": 60, "swing": "none"}}]}]})";

// Fixture for the frame tests: after the base setup, the design text kFrames is loaded into the
// session and the model "frames" is opened for writing, with transaction data and default objects
// added. The journal is cleared last, so whatever setup itself journals is gone before a test
// reads its messages.
class FrameExport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A skipped or failed base setup leaves no model to work on, so the loading and opening below
    // must not run.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kFrames, "", &error)) << error;
    OpenForWrite("frames");
    // The transaction data must be set (result 0) before objects are added; the empty strings and
    // null pointers leave its remaining fields unset.
    ASSERT_EQ(
        VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr),
        0);
    VNTarquenModel_addDefaultObjs(m_model);
    hsa::TheJournal().Clear();
  }
};

// The frame of the element at a position, and the element.
struct FrameElement {
  // The frame list is built only when the element at the position reads back with 0; otherwise
  // `frames` stays empty, which is why each test asserts `Frame()` against null before using it.
  explicit FrameElement(uint32_t position) {
    if (hsaElmdscr_read(element.Out(), position, hsaModelRef_getActive()) == 0)
      hsaVNFrameList_constructFromElmdscr(frames.Out(), element);
  }
  vnframe* Frame() { return hsaVNFrameList_getFrame(frames, 0); }
  // Members are destroyed in reverse order of declaration, so the frame list is freed before the
  // element it was built from.
  Owned<hsaElmdscr_freeAll> element;
  Owned<hsaVNFrameList_free> frames;
};

// The class text and the name "F1" are copied into wstrings because `addFrame` takes non-const
// `wchar_t*`; the tests later check the product's Name against "F1".
VNTarquenResult AddFrame(VNTarquenModel* model, vnframe* frame, KCElementDescr* element, const wchar_t* classText) {
  std::wstring text = classText;
  std::wstring name = L"F1";
  return VNTarquenModel_addFrame(model, nullptr, frame, element, text.data(), 1.0, 0.0, name.data(), nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
}

TEST_F(FrameExport, FramesByTheirKindAndClass) {
  struct Case {
    const char* name;
    uint32_t position;
    // 36 is used as it stands, to make the frame a type other than the design's door or window.
    int frameType;  // 0: as the design has it
    const wchar_t* classText;
    VNTarquenResult result;
    const char* made;    // class of the product made, null for none
    DPoint3d origin;     // of its placement
    // Only the world-coordinates case sets this; its expected origin is (0, 0, 0) rather than the
    // frame's own position.
    bool world = false;  // the model places in world coordinates
  } cases[] = {
      {"door frame of another class as bodies",
       1,
       0,
       L"IfcBuildingElementProxy",
       0,
       "IfcBuildingElementProxy",
       {1000, -100, 0}},
      {"window frame of another class as bodies", 2, 0, L"IfcMember", 0, "IfcMember", {8100, 1500, 900}},
      {"bodies in world coordinates", 1, 0, L"IfcBuildingElementProxy", 0, "IfcBuildingElementProxy", {0, 0, 0}, true},
      {"other frame as bodies", 1, 36, L"IfcBuildingElementProxy", 0, "IfcBuildingElementProxy", {1000, -100, 0}},
      {"door of its own class", 1, 0, L"IfcDoor", 0, "IfcDoor", {1000, -100, 0}},
      {"window of its own class", 2, 0, L"IfcWindow", 0, "IfcWindow", {8100, 1500, 900}},
  };
  // All cases add to the same model, so products build up and the save after the loop writes all
  // six of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameElement frame(c.position);
    ASSERT_NE(frame.Frame(), nullptr);
    if (c.frameType) {
      ASSERT_EQ(hsaVNFrame_setType(frame.Frame(), c.frameType), 0);
    }
    // The flag is set on every case because it stays on the model: after the world case sets 1,
    // the next case must set 0 again.
    ASSERT_EQ(VNTarquenModel_setUseWCS(m_model, c.world ? 1 : 0), 0);
    const size_t products = Count(Design(), ifc2x3::IfcProduct::Domain());
    const size_t placements = Count(Design(), ifc2x3::IfcLocalPlacement::Domain());
    EXPECT_EQ(AddFrame(m_model, frame.Frame(), frame.element, c.classText), c.result);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcProduct::Domain()), products + (c.made ? 1 : 0));
    // A case that makes nothing must not leave a stray placement behind either.
    if (!c.made) {
      EXPECT_EQ(Count(Design(), ifc2x3::IfcLocalPlacement::Domain()), placements);
      continue;
    }
    // The last product in the design is the one this case just added, because counting showed
    // exactly one more.
    auto* product = tarquen::testing::Last<ifc2x3::IfcProduct>(Design());
    ASSERT_NE(product, nullptr);
    // The class actually created is compared, e.g. a window frame given "IfcMember" must come out
    // as IfcMember rather than IfcWindow.
    EXPECT_STREQ(product->RoseObject::Domain()->Name(), c.made);
    EXPECT_STREQ(product->Name(), "F1");
    ASSERT_NE(product->Representation(), nullptr);
    EXPECT_NE(product->Representation()->FindRepresentation("Body", nullptr), nullptr);
    Transform placed;
    // The translation is the fourth column of `form3d`. The design's `localCoords` are three rows
    // of four, with the translation last in each row: the door's [1,0,0,1000 | 0,1,0,-100 |
    // 0,0,1,0] gives (1000, -100, 0), and the window's gives (8100, 1500, 900).
    ASSERT_EQ(product->GetPlacementTransform(&placed, m_model->uorScale), 0);
    EXPECT_NEAR(placed.form3d[0][3], c.origin.x, 1e-6);
    EXPECT_NEAR(placed.form3d[1][3], c.origin.y, 1e-6);
    EXPECT_NEAR(placed.form3d[2][3], c.origin.z, 1e-6);
  }
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const hsa::testing::IfcFileReport report =
      hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("frames.ifc")), "IFC2X3", true);
  // The mesh count is checked only where web-ifc is available; 6 means every case produced a
  // meshed body.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, 6);
  }
}

// Doors and windows of their own class carry a style named after their catalog
// item: a door frame's operation type from its swing, a window frame's
// NOTDEFINED; of element geometry without element, a door's and a window's
// USERDEFINED (the door style's operation type is required).
TEST_F(FrameExport, DoorsAndWindowsGetTheirStyles) {
  // Builds the property rows for one case: `type` and `item` are the catalog type and item, and
  // the style created from them is expected to carry the item as its name.
  auto rows = [](const wchar_t* type, const wchar_t* item) {
    tarquen::testing::Rows made(DataGroupListModel_create(false));
    DataGroupListModel_setProperty(made.get(), L"x", 1.0, L"string", type, item, L"Remark", L"Notes", L"", nullptr);
    DataGroupListModel_setPropertyByPath(made.get(), L"ArchDoor/Frame/@depth", L"0.1234567", L"bWorkingUnitsType");
    return made;
  };
  const struct Case {
    const char* name;
    uint32_t position;         // of the frame; 0: element geometry
    const wchar_t* classText;  // and catalog type
    const char* style;
    const char* operation;
    // Each value is the design extent divided by 10000: the frames' 900 by 2100 gives 0.09 by
    // 0.21, and the slab's 5000 by 3000 gives 0.5 by 0.3.
    double width, height;  // overall, in metres
  } cases[] = {
      {"door frame", 1, L"IfcDoor", "IfcDoorStyle", ".SINGLE_SWING_LEFT.", 0.09, 0.21},
      {"window frame", 2, L"IfcWindow", "IfcWindowStyle", ".NOTDEFINED.", 0.12, 0.12},
      {"door of element geometry", 0, L"IfcDoor", "IfcDoorStyle", ".USERDEFINED.", 0.5, 0.3},
      {"window of element geometry", 0, L"IfcWindow", "IfcWindowStyle", ".USERDEFINED.", 0.5, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `c.classText + 3` skips the leading "Ifc", leaving "Door" or "Window" as the catalog type;
    // the case name becomes the catalog item.
    tarquen::testing::Rows properties = rows(c.classText + 3, pw::FromUtf8(c.name).c_str());
    std::wstring text = c.classText, name = L"F1";
    // A nonzero position takes the frame path; 0 exports a plain slab as a door or window through
    // `addBreps`, with no frame or element behind it.
    if (c.position) {
      FrameElement frame(c.position);
      ASSERT_NE(frame.Frame(), nullptr);
      ASSERT_EQ(VNTarquenModel_addFrame(m_model, nullptr, frame.Frame(), frame.element, text.data(), 1.0, 0.0,
                                        name.data(), nullptr, nullptr, properties.get(), nullptr, nullptr, nullptr,
                                        nullptr, nullptr, false),
                0);
    } else {
      Owned<hsaVNBrepList_free> breps;
      // The slab is 5000 along X, 200 along Y and 3000 along Z, so the expected overall width
      // comes from X and the height from Z.
      const DRange3d box{{0, 0, 0}, {5000, 200, 3000}};
      ASSERT_EQ(hsaVNBrepList_constructSlab(breps.Out(), &box), 0);
      ASSERT_EQ(VNTarquenModel_addBreps(m_model, nullptr, breps, nullptr, nullptr, 1.0, 0.0, text.data(), name.data(),
                                        nullptr, nullptr, nullptr, properties.get(), nullptr, nullptr, nullptr, nullptr,
                                        nullptr),
                0);
    }
    auto* product = tarquen::testing::Last<ifc2x3::IfcProduct>(Design());
    ASSERT_NE(product, nullptr);
    EXPECT_NEAR(product->GetDouble("OverallWidth"), c.width, 1e-9);
    EXPECT_NEAR(product->GetDouble("OverallHeight"), c.height, 1e-9);
    // The last type object is the style this case just made, so its name must be the case name
    // passed as catalog item.
    auto* type = tarquen::testing::Last<ifc2x3::IfcTypeObject>(Design());
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->RoseObject::Domain()->Name(), c.style);
    EXPECT_STREQ(type->Name(), c.name);
  }
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string path = pw::ToUtf8(m_scratch->W("frames.ifc"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3", true);
  std::ifstream file(path);
  std::map<std::string, std::string> operations;  // style name -> its OperationType
  for (std::string line; std::getline(file, line);) {
    // Style records begin with their GlobalId, so "STYLE('" picks out each door and window style
    // line in the written file.
    if (line.find("STYLE('") == std::string::npos) continue;
    for (const Case& c : cases)
      if (line.find(std::string("'") + c.name + "'") != std::string::npos)
        operations[c.name] = line.find(c.operation) != std::string::npos ? c.operation : line;
  }
  // `operator[]` yields an empty string for a style never found in the file, which fails against
  // the expected operation.
  for (const Case& c : cases) EXPECT_EQ(operations[c.name], c.operation) << c.name;
}

// A frame with no bodies of its own and no element to take them from.
TEST_F(FrameExport, FrameWithoutBodiesIsTold) {
  // A bare frame of type 36 has no bodies, and the null element passed below leaves nothing to
  // take bodies from.
  Owned<hsaVNFrame_free> frame(hsaVNFrame_construct(36));
  ASSERT_NE(frame.get(), nullptr);
  const size_t products = Count(Design(), ifc2x3::IfcProduct::Domain());
  EXPECT_EQ(AddFrame(m_model, frame, nullptr, L"IfcBuildingElementProxy"), VNTarquen_FAILURE);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcProduct::Domain()), products);
  const std::vector<std::string> messages = Messages();
  // Exactly one message is expected: the failure is reported once and nothing else is journaled.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Failed to create body representation"), std::string::npos) << messages[0];
}

// The walk is hostdata's (its table holds the cases); this schema leaves a plain shape in the chain,
// and a missing list is refused.
TEST(ElementChain, ShapesStayAndAMissingListIsRefused) {
  const DPoint3d square[] = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}};
  Owned<hsaElmdscr_freeAll> chain;
  // A closed outline of four vertices is expected to come back as a single shape element.
  ASSERT_EQ(hsaElmdscr_createFromVertices(chain.Out(), square, 4, true, nullptr), 0);
  ASSERT_EQ(chain->el.type, HSA_SHAPE_ELM);
  Owned<hsaVNBrepList_free> bodies;
  const DRange3d box{{0, 0, 0}, {100, 100, 100}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(bodies.Out(), &box), 0);
  // The chain is passed by address so the call may change it; the shape adds no body to the list
  // (count stays 1) and is still there afterwards.
  ASSERT_EQ(ElementChainToBreps(bodies, chain.Address(), 1.0), 0);
  EXPECT_EQ(hsaVNBrepList_getCount(bodies), 1);
  EXPECT_NE(chain.get(), nullptr) << "the shape left";
  // A null body list is refused with `VNTarquen_FAILURE`.
  EXPECT_EQ(ElementChainToBreps(nullptr, chain.Address(), 1.0), VNTarquen_FAILURE);
}

}  // namespace

// A door or window frame of lines alone has no body: it fails, and has its overall size all the same,
// from the frame's range (a box 900 wide and 2100 high).
TEST_F(FrameExport, FrameWithoutBodiesKeepsItsOverallSize) {
  // An open outline of 900 by 2100 in the XZ plane: lines with no body, but with a range to
  // measure.
  const DPoint3d outline[] = {{0, 0, 0}, {900, 0, 0}, {900, 0, 2100}, {0, 0, 2100}};
  Owned<hsaElmdscr_freeAll> lines;
  ASSERT_EQ(hsaElmdscr_createFromVertices(lines.Out(), outline, 4, false, nullptr), 0);
  // 52 and 54 are the door and window frame types the design comment gives.
  for (const int type : {52, 54}) {
    SCOPED_TRACE(type);
    Owned<hsaVNFrameList_free> frames;
    ASSERT_EQ(hsaVNFrame_constructFrom3DElmdscr(frames.Out(), lines, nullptr, nullptr, 0, 0, 0, 0), 0);
    vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_EQ(hsaVNFrame_setType(frame, type), 0);
    // The scope makes the model current for the direct product calls below, with no element.
    CurrentModelScope scope(m_model, nullptr);
    std::wstring text = type == 52 ? L"IfcDoor" : L"IfcWindow";
    Transform placement;
    DRange3d body;
    ifc2x3::IfcProduct* product = nullptr;
    VNTarquenResult result = 0;
    if (type == 52) {
      // Calling `AddFrame` on the product itself, rather than through the model, lets the test
      // keep hold of the product even though the call fails.
      auto* door = ifc2x3::IfcDoor::Create(Design());
      result = door->AddFrame(frame, text.data(), 1.0, 0.0, m_model, nullptr, nullptr, nullptr, nullptr, false,
                              &placement, &body);
      product = door;
    } else {
      auto* window = ifc2x3::IfcWindow::Create(Design());
      result = window->AddFrame(frame, text.data(), 1.0, 0.0, m_model, nullptr, nullptr, nullptr, nullptr, false,
                                &placement, &body);
      product = window;
    }
    // The call fails for lack of a body, yet the overall size below is still taken from the
    // frame's range: 900 by 2100 gives 0.09 by 0.21.
    EXPECT_NE(result, 0);
    EXPECT_NEAR(product->GetDouble("OverallWidth"), 0.09, 1e-9);
    EXPECT_NEAR(product->GetDouble("OverallHeight"), 0.21, 1e-9);
  }
}

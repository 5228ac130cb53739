/*
 * Loads five elements that differ only in graphic group, label kind and label family, then checks
 * that `hostdata::ProductGraphicGroup` gives an element's group only for the one combination that
 * marks a piece of a product. It gives 0 in every other case, and whenever no label is passed.
 */
#include <string>

#include <gtest/gtest.h>

#include <hostdata/GraphicGroups.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/labels.h>
#include <hsa/testhost.h>

namespace {

// Builds one element's JSON text, with id 600 plus the position (position 3 gives id 603). The
// part and the extrusion recipe are fixed, so cases differ only in group, kind and family.
std::string Element(int position, int graphicGroup, const std::string& kind, const std::string& family) {
  return R"({"id": )" + std::to_string(600 + position) + R"(, "pos": )" + std::to_string(position) +
         R"(, "type": 2, "level": 1, "graphicGroup": )" + std::to_string(graphicGroup) + R"(, "label": {"kind": ")" +
         kind + R"(", "family": ")" + family + R"(", "part": "IfcStairFlight"},
   "form": {"recipes": [{"kind": "extrusion", "base": {"profile": [[0, 0, 0], [100, 0, 0], [100, 100, 0]]},
     "height": 100}]}})";
}

class GraphicGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before loading so elements from an earlier test's design cannot remain in the session.
    hsa::Session::Get().Reset();
    const std::string design = std::string(R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
      {"master": 2075, "storage": 2075, "uorPerStorage": 10000}, "elements": [)") +
                               Element(1, 7, "form", "IFC") + ",\n" + Element(2, 7, "form", "ifc") + ",\n" +
                               Element(3, 7, "form", "Stair") + ",\n" + Element(4, 0, "form", "IFC") + ",\n" +
                               Element(5, 7, "frame", "IFC") + "]}]}";
    std::string error;
    // A failed load stops the test here and prints the session's error text.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, "", &error)) << error;
  }
  void TearDown() override { hsa::Session::Get().Reset(); }
};

// Only a form labelled with its class (family "IFC", in any case) in a graphic group is a piece of
// one product.
TEST_F(GraphicGroups, OnlyAFormLabelledWithItsClassInAGroupIsAPiece) {
  const struct {
    const char* what;
    uint32_t position;
    uint32_t group;
  } cases[] = {
      {"a form of the import's family", 1, 7},
      {"the family in another case", 2, 7},
      {"a form labelled by its part family", 3, 0},
      {"no graphic group", 4, 0},
      {"not a form", 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Owned<hsaElmdscr_freeAll> element;
    ASSERT_EQ(hsaElmdscr_read(element.Out(), c.position, hsaModelRef_getActive()), 0);
    hsa::Owned<hsaVNLabel_free> label;
    ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), element), 0);
    EXPECT_EQ(hostdata::ProductGraphicGroup(*element.get(), label), c.group);
    // Without a label the answer is 0 even for element 1, whose group is 7.
    EXPECT_EQ(hostdata::ProductGraphicGroup(*element.get(), nullptr), 0u);
  }
}

}  // namespace

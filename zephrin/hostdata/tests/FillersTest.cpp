#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include <hostdata/Fillers.h>

namespace {

// A door or window fills the opening it lies in, by its class or a supertype, in either schema's
// spelling; an element of another class only where it cuts what holds it by perforators of its own.
TEST(Fillers, DoorsWindowsAndWhatCutsByItsOwnPerforatorsFillOpenings) {
  using Classes = std::vector<std::string_view>;
  const struct {
    Classes classes;
    bool ownPerforators;
    bool fills;
  } cases[] = {
      {{"IfcDoor", "IfcBuildingElement", "IfcElement"}, false, true},
      {{"IfcWindow", "IfcBuildingElement", "IfcElement"}, false, true},
      {{"IfcDoorStandardCase", "IfcDoor", "IfcBuildingElement"}, false, true},
      {{"IFCWINDOWSTANDARDCASE", "IFCWINDOW", "IFCBUILDINGELEMENT"}, false, true},
      {{"IfcRailing", "IfcBuildingElement", "IfcElement"}, false, false},
      {{"IfcFurnishingElement", "IfcElement"}, false, false},
      {{"IfcBuildingElementProxy", "IfcBuildingElement"}, false, false},
      {{"IfcDoorType", "IfcBuildingElementType"}, false, false},
      {{"IfcDoorway"}, false, false},
      {{}, false, false},
      {{"IfcBuildingElementProxy", "IfcBuildingElement"}, true, true},
      {{"IfcRailing", "IfcBuildingElement"}, true, true},
  };
  for (const auto& c : cases) {
    int asked = 0;
    EXPECT_EQ(hostdata::FillsOpeningItLiesIn(c.classes,
                                             [&] {
                                               ++asked;
                                               return c.ownPerforators;
                                             }),
              c.fills)
        << (c.classes.empty() ? std::string_view("(none)") : c.classes.front()) << ", own perforators "
        << c.ownPerforators;
    // A door or window is one whatever it cuts: its perforators are not read.
    EXPECT_EQ(asked, c.fills && !c.ownPerforators ? 0 : 1);
  }
  EXPECT_FALSE(hostdata::FillsOpeningItLiesIn({"IfcRailing"}, nullptr));
}

}  // namespace

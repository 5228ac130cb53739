// A small file read back through the import's C interface: project units,
// the product walk and what the getters read of the current product.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/port/wstring.h>
#include <hsa/testing/owned.h>

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "engine/Units.h"
#include "entities/QuantityRows.h"
#include "ifc2x3/IfcPhysicalQuantity.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcUnitEnum.h"
#include "testing/ImportFixture.h"
#include "testing/Rows.h"

using hsa::testing::Owned;
using tarquen::testing::ImportFixture;
using tarquen::testing::Messages;
using tarquen::testing::Rows;

namespace {

// The project's last attribute refers to #2, so each test that uses kProject must supply #2 as an
// IFCUNITASSIGNMENT. kBareProject has $ there instead, so it has no unit assignment at all.
constexpr const char* kProject = "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,#2);\n";
constexpr const char* kBareProject = "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n";

// A house: site, building, storey, a wall and a door on the storey, an
// opening, a space aggregated into the storey.
constexpr const char* kHouse = R"(#2=IFCUNITASSIGNMENT((#3));
#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);
#10=IFCSITE('01vctVUKr0kugbFTf53O9L',$,'Site',$,$,$,$,$,.ELEMENT.,$,$,$,$,$);
#11=IFCBUILDING('02vctVUKr0kugbFTf53O9L',$,'House',$,$,$,$,$,.ELEMENT.,12.5,1.E300,$);
#12=IFCBUILDINGSTOREY('03vctVUKr0kugbFTf53O9L',$,'Level 1',$,$,$,$,$,.ELEMENT.,3000.);
#13=IFCWALLSTANDARDCASE('04vctVUKr0kugbFTf53O9L',$,'Caf\X2\00E9\X0\ wall',$,$,$,$,'T-1');
#14=IFCOPENINGELEMENT('05vctVUKr0kugbFTf53O9L',$,'Hole',$,$,$,$,$);
#15=IFCSPACE('06vctVUKr0kugbFTf53O9L',$,'Room',$,$,$,$,'Kitchen',.ELEMENT.,.INTERNAL.,$);
#16=IFCDOOR('07vctVUKr0kugbFTf53O9L',$,'Door',$,'Swing',$,$,$,2100.,900.);
#17=IFCRELCONTAINEDINSPATIALSTRUCTURE('08vctVUKr0kugbFTf53O9L',$,$,$,(#13,#16),#12);
#18=IFCRELAGGREGATES('09vctVUKr0kugbFTf53O9L',$,$,$,#11,(#12));
#19=IFCRELAGGREGATES('0AvctVUKr0kugbFTf53O9L',$,$,$,#12,(#15));
)";

// Tests call Open, MoveTo, CurrentClass, Cells, Design and Messages, and use m_model and
// m_iterator, all from ImportFixture. This class adds only ValueRows.
class Import : public ImportFixture {
 protected:
  // Property rows of seven columns whose value cells hold these texts.
  static Rows ValueRows(const std::vector<std::string>& values) {
    // Column 3 of each row gets the given text. It is the cell that VNTarquenModel_getObjectInfo
    // and ImportAttributeReferences read as a reference and then overwrite with the value.
    Rows rows(hsaListModel_create(7));
    for (const std::string& text : values) {
      ListRow* row = hsaListRow_create(rows.get());
      hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, 3), pw::FromUtf8(text).c_str());
      // Inserting at -1 keeps the rows in the order of values, which the expected cell lists below
      // rely on.
      hsaListModel_insertRow(rows.get(), row, -1);
    }
    return rows;
  }
};

// Each case opens a fresh project whose only unit is one length unit. Some prefixes have a code of
// their own and give a factor of 1, such as milli with 2125. Others share a code and carry a power
// of ten: decimetre gives the metre code 2075 with 0.1, and megametre gives the kilometre code
// 2050 with 1e3.
TEST_F(Import, LengthUnitsGiveTheHostUnitAndUnitsPerFileUnit) {
  const struct {
    const char* what;
    std::string units;
    int unit;
    double factor;
  } cases[] = {
      {"millimetre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);", 2125, 1.0},
      {"decimetre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.DECI.,.METRE.);", 2075, 0.1},
      {"metre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);", 2075, 1.0},
      {"kilometre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.KILO.,.METRE.);", 2050, 1.0},
      {"decametre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.DECA.,.METRE.);", 2075, 10.0},
      {"hectometre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.HECTO.,.METRE.);", 2075, 100.0},
      {"megametre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MEGA.,.METRE.);", 2050, 1e3},
      {"exametre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.EXA.,.METRE.);", 2050, 1e15},
      {"centimetre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);", 2100, 1.0},
      {"micrometre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MICRO.,.METRE.);", 2150, 1.0},
      {"nanometre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.NANO.,.METRE.);", 2150, 1e-3},
      {"attometre", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.ATTO.,.METRE.);", 2150, 1e-12},
      {"foot",
       "#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'FOOT',#5);\n#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n"
       "#5=IFCMEASUREWITHUNIT(IFCREAL(0.3048),#6);\n#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);",
       2075, 0.3048},
  };
  for (const auto& c : cases) {
    Open(std::string(kProject) + "#2=IFCUNITASSIGNMENT((#3));\n" + c.units + "\n");
    // The unit is preset to -7 to show that the call writes it. The scale is preset to 2.0 to show
    // that the call multiplies it rather than replacing it: the decimetre case must come back as
    // 2.0 × 0.1 = 0.2.
    int unit = -7;
    double scale = 2.0;
    EXPECT_EQ(VNTarquenModel_getKcProjectUnit(m_model, 1, &unit, &scale), 0) << c.what;
    EXPECT_EQ(unit, c.unit) << c.what;
    // The tolerance is relative to the expected scale, so the exametre case (2e15) and the
    // attometre case (2e-12) are held to the same twelve digits.
    EXPECT_NEAR(scale, 2.0 * c.factor, 1e-12 * 2.0 * c.factor) << c.what;
    EXPECT_TRUE(Messages().empty()) << c.what;
  }
}

// An assignment with an area unit but no length unit falls back to code 2075 with a factor of 1.
// The scale stays at 2.0 and one message is logged.
TEST_F(Import, WithoutALengthUnitTheUnitIsMetresAndMessage158Shown) {
  Open(std::string(kProject) + "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n");
  for (int base : {1, 3}) {
    // Clearing the journal before each base shows that each call logs the message again. If it
    // were logged only once when the file was opened, the second pass would find no messages.
    hsa::TheJournal().Clear();
    int unit = -7;
    double scale = 2.0;
    EXPECT_EQ(VNTarquenModel_getKcProjectUnit(m_model, base, &unit, &scale), 0);
    EXPECT_EQ(unit, 2075);
    EXPECT_EQ(scale, 2.0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"10: Failed to convert project units"}) << base;
  }
}

// Here the output is preset to 0.0, so the scale is written rather than multiplied. A file with no
// plane angle unit gets the degree scale, the same as an explicit degree.
TEST_F(Import, RadiansScaleByOneAndDegreesByPiOver180) {
  const double degree = 3.14159265358979323846 / 180.0;
  const struct {
    const char* what;
    std::string units;
    double scale;
  } cases[] = {
      {"radian", "#3=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);", 1.0},
      {"degree",
       "#3=IFCCONVERSIONBASEDUNIT(#4,.PLANEANGLEUNIT.,'DEGREE',#5);\n"
       "#4=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
       "#5=IFCMEASUREWITHUNIT(IFCREAL(0.017453292519943295),#6);\n"
       "#6=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);",
       degree},
      {"none", "#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);", degree},
  };
  for (const auto& c : cases) {
    Open(std::string(kProject) + "#2=IFCUNITASSIGNMENT((#3));\n" + c.units + "\n");
    double scale = 0.0;
    EXPECT_EQ(VNTarquenModel_computeScaleAngleToRadians(m_model, &scale), 0) << c.what;
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.what;
  }
  double scale = 0.0;
  // A null model answers 32768 instead of reading the scale.
  EXPECT_EQ(VNTarquenModel_computeScaleAngleToRadians(nullptr, &scale), 32768);
}

// A conversion-based unit's factor typed as a measure of the unit's own kind, or as a ratio, is its
// number; typed as a measure of another kind it is used all the same and named by message 158. Each
// case converts a unit of one kind to an SI unit of that kind.
TEST_F(Import, ConversionFactorsOfTheirUnitsKindAreTheirNumberAndOthersAreNamed) {
  const struct {
    const char* kind;    // the IfcUnitEnum of both units
    const char* si;      // the SI unit converted to: prefix and name
    const char* factor;  // the typed factor
    double value;
    bool named;  // message 158 shown
  } cases[] = {
      {"LENGTHUNIT", ".MILLI.,.METRE.", "IFCPOSITIVELENGTHMEASURE(304.8)", 304.8, false},
      {"LENGTHUNIT", "$,.METRE.", "IFCLENGTHMEASURE(0.3048)", 0.3048, false},
      {"LENGTHUNIT", ".MILLI.,.METRE.", "IFCRATIOMEASURE(304.8)", 304.8, false},
      {"LENGTHUNIT", "$,.METRE.", "IFCPOSITIVERATIOMEASURE(0.3048)", 0.3048, false},
      {"LENGTHUNIT", "$,.METRE.", "IFCNORMALISEDRATIOMEASURE(0.3048)", 0.3048, false},
      {"LENGTHUNIT", "$,.METRE.", "IFCREAL(0.3048)", 0.3048, false},
      {"LENGTHUNIT", "$,.METRE.", "IFCAREAMEASURE(0.3048)", 0.3048, true},
      {"LENGTHUNIT", "$,.METRE.", "IFCPLANEANGLEMEASURE(0.3048)", 0.3048, true},
      {"AREAUNIT", "$,.SQUARE_METRE.", "IFCAREAMEASURE(0.09290304)", 0.09290304, false},
      {"AREAUNIT", ".MILLI.,.SQUARE_METRE.", "IFCPOSITIVELENGTHMEASURE(92903.04)", 92903.04, true},
      {"VOLUMEUNIT", "$,.CUBIC_METRE.", "IFCVOLUMEMEASURE(0.028316846592)", 0.028316846592, false},
      {"VOLUMEUNIT", "$,.CUBIC_METRE.", "IFCLENGTHMEASURE(0.028316846592)", 0.028316846592, true},
      {"PLANEANGLEUNIT", "$,.RADIAN.", "IFCPLANEANGLEMEASURE(0.0174532925199433)", 0.0174532925199433, false},
      {"PLANEANGLEUNIT", "$,.RADIAN.", "IFCPOSITIVEPLANEANGLEMEASURE(0.0174532925199433)", 0.0174532925199433, false},
      {"PLANEANGLEUNIT", "$,.RADIAN.", "IFCRATIOMEASURE(0.0174532925199433)", 0.0174532925199433, false},
      {"PLANEANGLEUNIT", "$,.RADIAN.", "IFCPOSITIVELENGTHMEASURE(0.0174532925199433)", 0.0174532925199433, true},
  };
  // This maps each case's kind text to the IfcUnitEnum value that FindProjectUnit looks up.
  const std::map<std::string, int> kinds = {{"LENGTHUNIT", ifc2x3::IfcUnitEnum_LENGTHUNIT},
                                            {"AREAUNIT", ifc2x3::IfcUnitEnum_AREAUNIT},
                                            {"VOLUMEUNIT", ifc2x3::IfcUnitEnum_VOLUMEUNIT},
                                            {"PLANEANGLEUNIT", ifc2x3::IfcUnitEnum_PLANEANGLEUNIT}};
  for (const auto& c : cases) {
    const std::string what = std::string(c.kind) + " " + c.factor;
    // This builds #3, a conversion-based unit of the case's kind, with factor #5 over #6, an SI
    // unit of the same kind. The dimensional exponents in #4 are zero for every case.
    Open(std::string(kProject) + "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,." + c.kind +
         ".,'U',#5);\n#4=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n#5=IFCMEASUREWITHUNIT(" + c.factor +
         ",#6);\n#6=IFCSIUNIT(*,." + c.kind + ".," + c.si + ");\n");
    int name = -1, prefix = -2;
    // The factor starts at 2.0 and NamedUnit_read multiplies it. The first case therefore expects
    // 2.0 × 304.8 = 609.6.
    double factor = 2.0;
    EXPECT_TRUE(NamedUnit_read(FindProjectUnit(m_model->design, kinds.at(c.kind)), &name, &prefix, &factor)) << what;
    EXPECT_NEAR(factor, 2.0 * c.value, 1e-12 * c.value) << what;
    // Only the cases marked named log the unit message. The factor is used either way, as the
    // check above shows.
    EXPECT_EQ(Messages(),
              c.named ? std::vector<std::string>{"10: Failed to convert project units"} : std::vector<std::string>{})
        << what;
  }
  // Through the import's own reading: a foot of millimetres typed as a positive length, as one writer
  // types it, gives millimetres at 304.8 to the foot.
  Open(std::string(kProject) +
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'FOOT',#5);\n"
       "#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#5=IFCMEASUREWITHUNIT(IFCPOSITIVELENGTHMEASURE(304.8),#6);\n"
       "#6=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n");
  int unit = -7;
  double scale = 1.0;
  // The scale starts at 1.0 here, so it comes back as the bare 304.8. The unit is 2125, the same
  // code as plain millimetres, because the foot is read through its millimetre base.
  EXPECT_EQ(VNTarquenModel_getKcProjectUnit(m_model, 1, &unit, &scale), 0);
  EXPECT_EQ(unit, 2125);
  EXPECT_NEAR(scale, 304.8, 1e-9);
  // A positive length factor on a length unit is of the unit's own kind, so no message is logged.
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// With no products, every getter that reads the current product answers 32768, and the product
// count is 0.
TEST_F(Import, AnEmptyDesignHasNoCurrentProduct) {
  Open(kBareProject);
  Owned<hsaVNFormRecipeList_free> recipes;
  EXPECT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, nullptr), 32768);
  // On failure no recipe list is handed out, so the owner stays null and frees nothing.
  EXPECT_EQ(recipes.get(), nullptr);
  vnid* id = nullptr;
  EXPECT_EQ(VNTarquenModel_getId(m_model, &id, &m_iterator), 32768);
  ifc2x3::IfcRoot* current = nullptr;
  EXPECT_EQ(VNTarquenModel::PeekCurrentObject(m_model, &current, &m_iterator), 32768);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 32768);
  EXPECT_EQ(VNTarquenModel_getProductCount(m_model), 0);
}

// Right after Open the only wall is current. Stepping past it answers 32768 and leaves no current
// product. A further step answers 32768 again rather than restarting.
TEST_F(Import, AFileWithOneWallEndsAfterIt) {
  Open(std::string(kBareProject) + "#5=IFCWALL('2O2Fr$t4X7Zf8NOew3FL9r',$,'W',$,$,$,$,$);\n");
  EXPECT_EQ(CurrentClass(), "IfcWall #5");
  EXPECT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 32768);
  EXPECT_EQ(CurrentClass(), "");
  EXPECT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 32768);
}

// The walk stops only on the site, wall, space and door, here in ascending instance number. The
// building #11, storey #12 and opening #14 are passed over.
TEST_F(Import, StoreysBuildingsAndOpeningsAreNeverCurrent) {
  Open(std::string(kProject) + kHouse);
  std::vector<std::string> walked{CurrentClass()};
  while (VNTarquenModel_nextIterator(m_model, &m_iterator) == 0) walked.push_back(CurrentClass());
  EXPECT_EQ(walked,
            (std::vector<std::string>{"IfcSite #10", "IfcWallStandardCase #13", "IfcSpace #15", "IfcDoor #16"}));
  // The product count is 7 and includes the three kinds that the walk skips: site, building,
  // storey, wall, opening, space and door.
  EXPECT_EQ(VNTarquenModel_getProductCount(m_model), 7);
  EXPECT_EQ(VNTarquenModel_getStoreyCount(m_model), 1);
  // A null model gives counts of 0 rather than failing.
  EXPECT_EQ(VNTarquenModel_getProductCount(nullptr), 0);
  EXPECT_EQ(VNTarquenModel_getStoreyCount(nullptr), 0);
  void* none = nullptr;
  // Null iterator arguments answer 0 rather than 32768, and so does freeing an iterator slot that
  // holds null.
  EXPECT_EQ(VNTarquenModel_initIterator(m_model, nullptr), 0);
  EXPECT_EQ(VNTarquenModel_nextIterator(m_model, nullptr), 0);
  EXPECT_EQ(VNTarquenModel_freeIterator(m_model, &none), 0);
}

TEST_F(Import, GettersReadTheSameCurrentProductAgain) {
  Open(std::string(kProject) + kHouse);
  // MoveTo is expected to leave the wall current before the getters run.
  MoveTo("IfcWallStandardCase");
  vnid* first = nullptr;
  vnid* second = nullptr;
  ASSERT_EQ(VNTarquenModel_getId(m_model, &first, &m_iterator), 0);
  ASSERT_EQ(VNTarquenModel_getId(m_model, &second, &m_iterator), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);  // the entity's own list, not a copy
  // A GlobalId is 22 characters, so 23 wide characters leave room for the terminator.
  wchar_t guid[23] = {};
  ASSERT_EQ(hsaVNId_getGuidString(first, guid), 0);
  EXPECT_EQ(std::wstring(guid), L"04vctVUKr0kugbFTf53O9L");

  Owned<hsaVNWStringList_free> className, globalId;
  int number = 0;
  // The number is the instance number, 13. The class name and GlobalId come back as lists, and
  // only their first entries are checked.
  ASSERT_EQ(VNTarquenModel_getIteratorInfo(m_model, &m_iterator, &number, className.Out(), globalId.Out()), 0);
  EXPECT_EQ(number, 13);
  EXPECT_STREQ(hsaVNWStringList_getFirst(className), L"IfcWallStandardCase");
  EXPECT_STREQ(hsaVNWStringList_getFirst(globalId), L"04vctVUKr0kugbFTf53O9L");

  Corvane::WString name, type;
  VNTarquenModel_getNameAndType(m_model, &m_iterator, &name, &type);
  EXPECT_EQ(std::wstring(name.c_str()), L"Caf\u00e9 wall");
  // The type comes back empty for this wall even though its Tag holds 'T-1'.
  EXPECT_EQ(std::wstring(type.c_str()), L"");
  // None of these getters moves the iterator.
  EXPECT_EQ(CurrentClass(), "IfcWallStandardCase #13");
}

// The door reaches the storey through containment (#17), and the space through aggregation (#19).
// Both reach the building through #18.
TEST_F(Import, ObjectInfoNamesTheClassStoreyAndBuilding) {
  Open(std::string(kProject) + kHouse);
  for (const char* className : {"IfcDoor", "IfcSpace"}) {
    // Freeing and initialising the iterator restarts the walk before each MoveTo.
    VNTarquenModel_freeIterator(m_model, &m_iterator);
    VNTarquenModel_initIterator(m_model, &m_iterator);
    MoveTo(className);
    Owned<hsaVNWStringList_free> storey, building, found, sets;
    ASSERT_EQ(VNTarquenModel_getObjectInfoFromIterator(m_model, &m_iterator, storey.Out(), building.Out(), found.Out(),
                                                       sets.Out()),
              0);
    EXPECT_STREQ(hsaVNWStringList_getFirst(found), pw::FromUtf8(className).c_str());
    EXPECT_STREQ(hsaVNWStringList_getFirst(storey), L"Level 1") << className;
    EXPECT_STREQ(hsaVNWStringList_getFirst(building), L"House") << className;
  }
}

TEST_F(Import, StoreyElevationIsThatOfTheHoldingStoreyInUor) {
  Open(std::string(kProject) + kHouse);
  // With a scale of 10.0, the storey's elevation of 3000. comes back as 3000 × 10 = 30000.
  ASSERT_EQ(VNTarquenModel_setScaleUORsToMeters(m_model, 10.0), 0);
  const struct {
    const char* product;
    int result;
    double elevation;
  } cases[] = {
      {"IfcDoor", 0, 30000.0},   // contained in the storey at 3000 mm
      {"IfcSpace", 0, 30000.0},  // part of it
      {"IfcSite", 32768, 0.0},   // in no storey
  };
  // Each product is sought from a freshly started walk, as in the test above.
  for (const auto& c : cases) {
    VNTarquenModel_freeIterator(m_model, &m_iterator);
    VNTarquenModel_initIterator(m_model, &m_iterator);
    MoveTo(c.product);
    double elevation = -1.0;
    EXPECT_EQ(VNTarquenModel_getStoreyElevation(m_model, &m_iterator, &elevation), c.result) << c.product;
    // The site fails, yet its elevation is written as 0.0 rather than left at -1.0.
    EXPECT_EQ(elevation, c.elevation) << c.product;
  }
  // A null output pointer answers 32768.
  EXPECT_EQ(VNTarquenModel_getStoreyElevation(m_model, &m_iterator, nullptr), 32768);
}

// A site's reference in degrees and metres, each angle put so that cutting it into its parts again
// gives the file's; another product, or a site without both angles, has none.
TEST_F(Import, ASiteGivesItsGeographicReference) {
  // The angle is cut into degrees, minutes, seconds and millionths of a second. Take the first
  // case, 41.8744 degrees. The cut gives 41 with a remainder of 0.8744, times 60 gives 52.464,
  // which is 52. The remaining 0.464 times 60 gives 27.84, which is 27. The remaining 0.84 times
  // 1e6 gives 840000.
  const auto parts = [](double degrees) {  // cut as an export writes a compound plane angle
    double a = std::fabs(degrees);
    std::vector<int> out;
    for (const double unit : {1.0, 60.0, 60.0, 1e6}) {
      a *= unit;
      // The sign of the whole angle goes onto every part, as in the file's (-87,-38,-21,-839999).
      out.push_back(static_cast<int>(std::trunc(a)) * (degrees < 0 ? -1 : 1));
      a -= std::trunc(a);
    }
    return out;
  };
  const struct {
    const char* site;
    int result;
    std::vector<int> latitude, longitude;
    // The file's elevation is in millimetres, so 180. is expected as 0.18.
    double elevation;  // metres
  } cases[] = {
      {"(41,52,27,840000),(-87,-38,-21,-839999),180.", 0, {41, 52, 27, 840000}, {-87, -38, -21, -839999}, 0.18},
      {"(37,47,42),(122,23,38),$", 0, {37, 47, 42, 0}, {122, 23, 38, 0}, 0.0},
      {"(0,-7,-34,-450321),(51,30,0,549316),0.", 0, {0, -7, -34, -450321}, {51, 30, 0, 549316}, 0.0},
      {"(41,52,27),$,$", 32768, {}, {}, 0.0},
      {"(41),(87,1,2),$", 32768, {}, {}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    Open(std::string(kProject) + R"(#2=IFCUNITASSIGNMENT((#3));
#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);
#10=IFCSITE('01vctVUKr0kugbFTf53O9L',$,'Site',$,$,$,$,$,.ELEMENT.,)" +
         c.site + R"(,$,$);
#13=IFCWALLSTANDARDCASE('04vctVUKr0kugbFTf53O9L',$,'W',$,$,$,$,$);
)");
    MoveTo("IfcSite");
    double latitude = 0, longitude = 0, elevation = -1;
    ASSERT_EQ(VNTarquenModel_getSiteReference(m_model, &m_iterator, &latitude, &longitude, &elevation), c.result);
    if (c.result == 0) {
      EXPECT_EQ(parts(latitude), c.latitude);
      EXPECT_EQ(parts(longitude), c.longitude);
      EXPECT_NEAR(elevation, c.elevation, 1e-12);
    }
    // The wall is not a site, so it answers 32768 with the outputs already filled by the site.
    MoveTo("IfcWallStandardCase");
    EXPECT_EQ(VNTarquenModel_getSiteReference(m_model, &m_iterator, &latitude, &longitude, &elevation), 32768);
  }
}

// The wall is current, but the brep-profile, frame and space getters read other kinds of product.
// They answer 32768 and hand out nothing.
TEST_F(Import, GettersOfAnotherKindAnswer32768WithNullOutputs) {
  Open(std::string(kProject) + kHouse);
  MoveTo("IfcWallStandardCase");
  Owned<hsaVNBrepList_free> bodies;
  Owned<hsaVNFrameList_free> frames;
  Owned<hsaVNSpaceList_free> spaces;
  Owned<hsaVNWStringList_free> name;
  EXPECT_EQ(VNTarquenModel_getBrepProfiles(m_model, bodies.Out(), nullptr, &m_iterator, name.Out()), 32768);
  EXPECT_EQ(VNTarquenModel_getFrame(m_model, frames.Out(), &m_iterator, false, nullptr, nullptr, name.Out()), 32768);
  EXPECT_EQ(VNTarquenModel_getSpace(m_model, spaces.Out(), &m_iterator, name.Out()), 32768);
  EXPECT_EQ(bodies.get(), nullptr);
  EXPECT_EQ(frames.get(), nullptr);
  EXPECT_EQ(spaces.get(), nullptr);
  // A null model, null rows, or null text and quantity outputs also answer 32768.
  EXPECT_EQ(VNTarquenModel_getBrep(nullptr, bodies.Out(), nullptr, &m_iterator, nullptr, nullptr, nullptr), 32768);
  EXPECT_EQ(VNTarquenModel_getObjectInfoModel(m_model, nullptr, nullptr), 32768);
  EXPECT_EQ(VNTarquenModel_getTextParams(m_model, &m_iterator, nullptr, nullptr), 32768);
  EXPECT_EQ(VNTarquenModel_getElementQuantities(m_model, &m_iterator, nullptr), 32768);
}

TEST_F(Import, AttributeRowsNameEveryAttributeOfTheObjectsClasses) {
  Open(std::string(kProject) + kHouse);
  MoveTo("IfcDoor");
  Rows rows(hsaListModel_create(3));
  // Columns 0 to 2 get the attribute name, the class that declares it, and the value. Doubles are
  // written with six decimals, and unset attributes such as Description and Tag are left empty.
  ASSERT_EQ(VNTarquenModel_getObjectInfoModel(m_model, &m_iterator, rows.get()), 0);
  EXPECT_EQ(Cells(rows.get(), {0, 1, 2}),
            (std::vector<std::string>{"Description|IfcRoot|", "Name|IfcRoot|Door", "ObjectType|IfcObject|Swing",
                                      "Tag|IfcElement|", "OverallHeight|IfcDoor|2100.000000",
                                      "OverallWidth|IfcDoor|900.000000"}));

  // Buildings are never current: their rows, read of the building itself.
  auto* building = rose_cast<ifc2x3::IfcBuilding>(Design()->FindById(11));
  ASSERT_NE(building, nullptr);
  Rows own(hsaListModel_create(3));
  ImportAttributeRows(building, own.get());
  // The building's rows come in a different order from the door's. Its enumeration comes out as
  // the number 1, and its doubles carry a trailing space.
  EXPECT_EQ(Cells(own.get(), {0, 1, 2}),
            (std::vector<std::string>{"CompositionType|IfcSpatialStructureElement|1",
                                      "LongName|IfcSpatialStructureElement|", "Description|IfcRoot|",
                                      "Name|IfcRoot|House", "ElevationOfRefHeight|IfcBuilding|12.500000 ",
                                      "ElevationOfTerrain|IfcBuilding|1e+300 ", "ObjectType|IfcObject|"}));
}

TEST_F(Import, AttributeReferencesFillTheirValueCells) {
  Open(std::string(kProject) + kHouse);
  MoveTo("IfcDoor");
  // A reference is the class and attribute joined by a dot, matched without regard to case. A
  // reference that names another class, an unknown or unset attribute, has no dot, or ends in a
  // space leaves its cell text as it was. In "IfcDoor.Name.x" the part after the second dot is
  // ignored.
  const std::vector<std::string> references{"IfcDoor.OverallWidth", "ifcdoor.OVERALLHEIGHT", "IfcDoor.Name",
                                            "IfcDoor.Tag",          "IfcDoor.Unknown",       "NoPoint",
                                            "IfcSpace.Height",      "IfcDoor.Name.x",        "IfcDoor.OverallHeight "};
  Rows rows = ValueRows(references);
  ASSERT_EQ(VNTarquenModel_getObjectInfo(m_model, &m_iterator, rows.get()), 0);
  EXPECT_EQ(Cells(rows.get(), {3}),
            (std::vector<std::string>{"900.000000", "2100.000000", "Door", "IfcDoor.Tag", "IfcDoor.Unknown", "NoPoint",
                                      "IfcSpace.Height", "Door", "IfcDoor.OverallHeight "}));

  // Buildings are never current: references read of the building itself.
  auto* building = rose_cast<ifc2x3::IfcBuilding>(Design()->FindById(11));
  ASSERT_NE(building, nullptr);
  Rows own = ValueRows({"IfcBuilding.ElevationOfTerrain", "IfcBuilding.elevationofrefheight", "IfcBuilding.Name"});
  ImportAttributeReferences(building, own.get());
  // Unlike the rows above, the referenced doubles carry no trailing space.
  EXPECT_EQ(Cells(own.get(), {3}), (std::vector<std::string>{"1e+300", "12.500000", "House"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Import, QuantityRowsGiveKindNameAndBoundedValue) {
  Open(std::string(kBareProject) + R"(#20=IFCQUANTITYAREA('GrossFloorArea',$,$,12.5);
#21=IFCQUANTITYLENGTH('L\X2\00E4\X0\nge',$,$,1.E300);
#22=IFCQUANTITYVOLUME('NetVolume',$,$,3.);
#23=IFCQUANTITYCOUNT('Count',$,$,4.);
#24=IFCQUANTITYWEIGHT('Weight',$,$,-0.5);
#25=IFCQUANTITYTIME('Duration',$,$,60.);
)");
  // Each quantity appends one row of four columns: kind, name, a third column that is "-" for all
  // of these, and value.
  Rows rows(hsaListModel_create(4));
  for (uint64_t id = 20; id <= 25; ++id)
    QuantityRows_append(rose_cast<ifc2x3::IfcPhysicalQuantity>(Design()->FindById(id)), rows.get());
  // Fixed six-decimal form holds for 12.5 and -0.5, but 1.E300 comes out as 1e+300. A time
  // quantity gets "-" for both its kind and its value.
  EXPECT_EQ(Cells(rows.get(), {0, 1, 2, 3}),
            (std::vector<std::string>{"Area|GrossFloorArea|-|12.500000", "Length|L\u00e4nge|-|1e+300",
                                      "Volume|NetVolume|-|3.000000", "Count|Count|-|4.000000",
                                      "Weight|Weight|-|-0.500000", "-|Duration|-|-"}));
}

}  // namespace

// Settings, the file header, the owner history, the tests on a data set, the
// project's length and angle units, rounding, storey and building names and
// the checked string put.
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <hsa/framework/ids.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "engine/AttributeAccessor.h"
#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/Names.h"
#include "engine/PlacementContext.h"
#include "engine/ModelViewUnits.h"
#include "engine/Rounding.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcEllipse.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"
#include "ifc2x3/IfcVector.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// Journal text expected wherever the project's length unit cannot be followed down to an SI metre.
const std::string UNIT_MESSAGE = "10: Failed to convert project units";

// Fixture for model settings; the files it writes live in one scratch directory kept for the
// fixture's lifetime.
class Settings : public ModelFixture {
 protected:
  // A small IFC2x3 file with that schema name and those data lines after the project (#1, its units #2).
  std::wstring WriteFile(const std::string& name, const std::string& schema, const std::string& data) {
    // Created on first use, so tests that write no file make no scratch directory.
    if (!m_files) m_files = std::make_unique<Scratch>("settings-files");
    const std::string path = (m_files->Path() / (name + ".ifc")).string();
    // Only FILE_SCHEMA and the data lines vary. The project line refers to #2, so every data text
    // must define #2 as the unit assignment.
    std::ofstream(path) << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                           "FILE_NAME('u','2020-01-01T00:00:00',(''),(''),'','','');\nFILE_SCHEMA(('"
                        << schema
                        << "'));\nENDSEC;\nDATA;\n#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,#2);\n"
                        << data << "\nENDSEC;\nEND-ISO-10303-21;\n";
    return pw::FromUtf8(path);
  }
  // The open must answer 0, or the test stops. The journal is then cleared, so each check sees
  // only messages from the calls after opening.
  void OpenForRead(const std::wstring& path) {
    ASSERT_EQ(VNTarquenModel_open(m_model, path.c_str(), false), 0);
    hsa::TheJournal().Clear();
  }
  static std::vector<std::string> Texts(RoseAggregate* list) {
    std::vector<std::string> out;
    // A null aggregate yields an empty list, so a header field that was never set compares as {}.
    for (size_t i = 0; list && i < list->Size(); ++i) out.push_back(list->GetString(i));
    return out;
  }
  std::unique_ptr<Scratch> m_files;
};

}  // namespace

// Each setter answers a null model with 32768 and does nothing else; setFileInfo has no result and
// only has to return.
TEST_F(Settings, SettersAnswerANullModelAndSetTheirFlags) {
  EXPECT_EQ(VNTarquenModel_setUseWCS(nullptr, 1), 32768);
  EXPECT_EQ(VNTarquenModel_setUseMVD(nullptr, true), 32768);
  EXPECT_EQ(VNTarquenModel_setScaleUORsToMeters(nullptr, 1.0), 32768);
  EXPECT_EQ(VNTarquenModel_transactionData(nullptr, L"", L"", L"", L"", L"", L"", L"", nullptr, nullptr), 32768);
  EXPECT_FALSE(VNTarquenModel_isIFC2x3_FinalSchema(nullptr));
  VNTarquenModel_setFileInfo(nullptr, L"s", L"a", L"o", L"x", L"c");  // nothing

  // A zero flag clears both world coordinates and instance sharing at once.
  ASSERT_EQ(VNTarquenModel_setUseWCS(m_model, 0), 0);
  EXPECT_FALSE(m_model->placementContext->m_useWcs);
  EXPECT_FALSE(m_model->placementContext->m_shareInstances);
  // Any nonzero value, here 7, sets both flags; the value is not compared with 1.
  ASSERT_EQ(VNTarquenModel_setUseWCS(m_model, 7), 0);
  EXPECT_TRUE(m_model->placementContext->m_useWcs);
  EXPECT_TRUE(m_model->placementContext->m_shareInstances);

  // The unit switch belongs to the process, not to the model.
  EXPECT_FALSE(ModelViewUnits_IsOn());
  // Setting the switch through one model makes a model constructed afterwards see it on, and
  // clearing it through the first model turns it off again.
  ASSERT_EQ(VNTarquenModel_setUseMVD(m_model, true), 0);
  VNTarquenModel* other = VNTarquenModel_construct(m_parser);
  EXPECT_TRUE(ModelViewUnits_IsOn());
  VNTarquenModel_free(&other);
  ASSERT_EQ(VNTarquenModel_setUseMVD(m_model, false), 0);
  EXPECT_FALSE(ModelViewUnits_IsOn());
}

// Digit counts outside 1 to 10 leave values untouched. Cases 0, 11 and -3 keep 1.23456789, while 6
// gives 1.234568 and 1 gives 1.2.
TEST_F(Settings, RoundAcceptsOneToTenDigits) {
  struct Case {
    int digits;
    double expected;
  } cases[] = {{0, 1.23456789}, {11, 1.23456789}, {-3, 1.23456789}, {6, 1.234568}, {1, 1.2}, {10, 1.23456789}};
  OpenForWrite("round");
  // Each case rounds a fresh point, created here and trashed at the end of the iteration.
  for (const Case& c : cases) {
    auto* point = ifc2x3::IfcCartesianPoint::Create(m_model->design);
    auto coordinates = point->init_Coordinates();
    // The three coordinates are an ordinary value, a large negative one checked at ten digits, and
    // a negative zero whose sign shows whether rounding ran.
    coordinates.push_back(1.23456789);
    coordinates.push_back(-1234.5678901234);
    coordinates.push_back(-0.0);
    EXPECT_EQ(VNTarquenModel_round(m_model, c.digits), 0);
    EXPECT_NEAR(point->Coordinates()[0], c.expected, 1e-10) << c.digits;
    // A negative zero is rounded to a positive one, like every other number.
    EXPECT_EQ(std::signbit(point->Coordinates()[2]), c.digits < 1 || c.digits > 10) << c.digits;
    // At ten digits, -1234.5678901234 keeps every decimal to within 1e-10.
    if (c.digits == 10) {
      EXPECT_NEAR(point->Coordinates()[1], -1234.5678901234, 1e-10);
    }
    point->MoveToTrash();
  }
  // A null model answers 0 here, unlike the setters above, which answer 32768.
  EXPECT_EQ(VNTarquenModel_round(nullptr, 6), 0);
}

// Every representation item is rounded, of whichever class, each item of a class alike (the pass
// meets many items of a few dozen classes).
TEST_F(Settings, RoundReachesEveryItemOfEveryClass) {
  OpenForWrite("round-classes");
  RoseDesign* design = m_model->design;
  using Number = std::function<double()>;
  // The entries pair a label with a reader, because values can only be read back after the single
  // rounding pass.
  std::vector<std::pair<const char*, Number>> made;
  // Two copies of every class check that each item of a class is rounded, not only the first one
  // met.
  for (int copy = 0; copy < 2; ++copy) {
    auto* point = ifc2x3::IfcCartesianPoint::Create(design);
    point->init_Coordinates().push_back(1.23456789);
    auto* direction = ifc2x3::IfcDirection::Create(design);
    direction->init_DirectionRatios().push_back(0.123456789);
    auto* box = ifc2x3::IfcBoundingBox::Create(design);
    box->XDim(1.23456789);
    auto* vector = ifc2x3::IfcVector::Create(design);
    vector->Magnitude(1.23456789);
    auto* circle = ifc2x3::IfcCircle::Create(design);
    circle->Radius(1.23456789);
    auto* ellipse = ifc2x3::IfcEllipse::Create(design);
    ellipse->SemiAxis1(1.23456789);
    auto* solid = ifc2x3::IfcExtrudedAreaSolid::Create(design);
    solid->Depth(1.23456789);
    made.insert(made.end(), {{"point", [point] { return point->Coordinates()[0]; }},
                             {"direction", [direction] { return direction->DirectionRatios()[0] * 100; }},
                             {"box", [box] { return box->XDim(); }},
                             {"vector", [vector] { return vector->Magnitude(); }},
                             {"circle", [circle] { return circle->Radius(); }},
                             {"ellipse", [ellipse] { return ellipse->SemiAxis1(); }},
                             {"solid", [solid] { return solid->Depth(); }}});
  }
  // Rounding to two digits turns 1.23456789 into 1.23. The direction is read times 100, so the
  // expected 12.35 means 0.123456789 ended as 0.1235, four decimals rather than two.
  ASSERT_EQ(VNTarquenModel_round(m_model, 2), 0);
  for (const auto& [what, number] : made)
    EXPECT_NEAR(number(), what == std::string("direction") ? 12.35 : 1.23, 1e-9) << what;
}

// The pass visits exactly the item classes whose Round has a body of their own (the operations
// file names each): every other item class keeps a Round that does nothing, so its items are not
// visited, and a class given a body there is visited without more ado.
TEST_F(Settings, RoundVisitsTheItemClassesWithARoundOfTheirOwn) {
  // The operations definition file is read as plain text to find which item classes declare their
  // own Round.
  std::ifstream operations(TARQUEN_EXTENSIONS_DEF);
  ASSERT_TRUE(operations) << TARQUEN_EXTENSIONS_DEF;
  RoseDomain* item = ifc2x3::IfcRepresentationItem::Domain();
  std::set<std::string> own;
  std::string line, current;
  while (std::getline(operations, line)) {
    // A line starting with "class " sets the current class name, cut at the first blank, tab or
    // '#'. Round lines after it belong to that class.
    if (line.rfind("class ", 0) == 0) current = line.substr(6, line.find_first_of(" \t#", 6) - 6);
    // Only lines starting exactly with this Round signature count; every other line is skipped.
    if (line.rfind("override VNTarquenResult Round(int digits)", 0) != 0) continue;
    // Each class with such a Round must exist in the schema. Classes outside IfcRepresentationItem
    // are then dropped by the subtype check.
    const RoseDomain* type = item->Schema()->FindType(current);
    ASSERT_NE(type, nullptr) << current;
    if (type->IsSubtypeOf(item)) own.insert(type->Name());
  }
  std::set<std::string> visited;
  // RoundedItemTypes must list exactly the parsed classes, no more and no fewer.
  for (const RoseDomain* type : RoundedItemTypes()) visited.insert(type->Name());
  EXPECT_EQ(visited, own);
  // Without this check, a parse that matched nothing would leave both sets empty, and the
  // comparison would still pass.
  EXPECT_TRUE(own.contains("IfcCartesianPoint"));
}

// The table shows half rounded away from zero. For example, -1.235 at two digits scales to -123.5,
// and -0.5 is added before truncating, giving -124 and so -1.24.
TEST_F(Settings, RoundToDecimalsTable) {
  struct Case {
    double value;
    int digits;
    double expected;
  } cases[] = {
      {1.23456, 2, 1.23},
      {-1.235, 2, -1.24},
      {2.5, 0, 3.0},
      {-2.5, 0, -3.0},
      {0.5, 0, 1.0},
      {1.23456789, 6, 1.234568},
      {1.23456789, 9, 1.234567890},
      {-0.0000004, 6, 0.0},
      {0.49999999999999994, 0, 1.0},  // the half is added before truncating
      // Beyond a 32-bit factor: ten digits and the twelve of direction ratios.
      {1.23456789012345, 10, 1.2345678901},
      {0.123456789012345, 12, 0.123456789012},
      {1e300, 6, 1e300},
      {123456789.123456789, 10, 123456789.123456789},
  };
  // The value 0.49999999999999994 plus 0.5 already rounds to 1.0 in doubles, so it truncates to 1.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundToDecimals(c.value, c.digits), c.expected) << c.value << " to " << c.digits;
  // A second rounding at the same digit count changes nothing.
  EXPECT_EQ(RoundToDecimals(RoundToDecimals(2.675, 2), 2), RoundToDecimals(2.675, 2));
  // Every digit count, kept powers or not, scales by exactly the power pow gives.
  for (int digits = -4; digits <= 26; ++digits)
    for (double value : {1.23456789012345678, -98765.4321098765, 0.000123456789}) {
      // The reference repeats the formula with pow's factor, so results must match bit for bit.
      // This includes negative counts: at -4 digits, 1.2345 scales to about 0.0001, truncates to 0
      // and gives 0.
      const double factor = std::pow(10.0, digits);
      const double whole = std::trunc(value * factor + (value > 0 ? 0.5 : -0.5));
      EXPECT_EQ(RoundToDecimals(value, digits), whole / factor) << value << " to " << digits;
    }
  // Values that round to nothing are written as 0, never as -0.
  EXPECT_FALSE(std::signbit(RoundToDecimals(-0.0000004, 6)));
  // For -0.4 at zero digits, -0.9 truncates to -0.0, yet the result must come out as +0.
  EXPECT_FALSE(std::signbit(RoundToDecimals(-0.4, 0)));
}

// A second transactionData call keeps the first owner history, so the design holds exactly one.
TEST_F(Settings, TransactionDataTwiceMakesOneOwnerHistory) {
  OpenForWrite("owner");
  ASSERT_EQ(VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"", L"", L"", L"", L"", nullptr, nullptr), 0);
  ifc2x3::IfcOwnerHistory* first = m_model->ownerHistory;
  ASSERT_NE(first, nullptr);
  // Other names on the second call still leave the same history pointer in the model.
  ASSERT_EQ(VNTarquenModel_transactionData(m_model, L"Bo", L"Other", L"", L"", L"", L"", L"", nullptr, nullptr), 0);
  EXPECT_EQ(m_model->ownerHistory, first);
  // A cursor over the whole design also catches a second history the model never stored.
  RoseCursor histories(m_model->design, ifc2x3::IfcOwnerHistory::Domain());
  EXPECT_EQ(histories.Size(), 1u);
}

TEST_F(Settings, FileInfoFillsTheHeader) {
  struct Case {
    const wchar_t *system, *comment;
    std::vector<std::string> descriptionsAfterView;
  } cases[] = {
      {L"", L"", {}},
      {L"Plant", L"First issue", {"Comment [First issue]", "Comment [System: Plant]"}},
      {nullptr, L"x", {"Comment [x]"}},
  };
  // Each case opens a fresh model and closes it at the end, so header lines do not accumulate
  // between cases.
  for (const Case& c : cases) {
    OpenForWrite("header");
    // An empty system and comment add no line, and a null system acts like an empty one. A
    // non-empty system gets its own "Comment [System: ...]" line after the comment.
    VNTarquenModel_setFileInfo(m_model, c.system, L"An Author", L"An Office", L"Approved", c.comment);
    RoseObject* name = m_model->design->HeaderName();
    RoseObject* description = m_model->design->HeaderDescription();
    // The view description always comes first, ahead of any line from setFileInfo.
    std::vector<std::string> descriptions = {tarquen::testing::VIEW_DESCRIPTION};
    descriptions.insert(descriptions.end(), c.descriptionsAfterView.begin(), c.descriptionsAfterView.end());
    // The author, organization and authorization below come straight from the call's arguments.
    EXPECT_EQ(Texts(description->GetAggregate("description")), descriptions);
    EXPECT_EQ(Texts(name->GetAggregate("author")), std::vector<std::string>{"An Author"});
    EXPECT_EQ(Texts(name->GetAggregate("organization")), std::vector<std::string>{"An Office"});
    EXPECT_STREQ(name->GetString("authorization"), "Approved");
    // preprocessor_version is empty whatever the arguments are.
    EXPECT_STREQ(name->GetString("preprocessor_version"), "");
    const std::string system = name->GetString("originating_system");
    // The originating system starts with the fixed prefix checked here and stays under 100
    // characters.
    EXPECT_EQ(system.rfind("Tallbrook Designer ", 0), 0u) << system;
    EXPECT_LE(system.size(), 99u);
    VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false);
  }
  // A long comment is cut at 200 characters.
  OpenForWrite("long");
  // 300 characters go in and 200 are kept inside "Comment [...]"; the null author, organization
  // and authorization must not stop the call.
  const std::wstring longComment(300, L'c');
  VNTarquenModel_setFileInfo(m_model, L"", nullptr, nullptr, nullptr, longComment.c_str());
  const auto texts = Texts(m_model->design->HeaderDescription()->GetAggregate("description"));
  // Exactly two lines remain: the view description and the cut comment. The empty system adds
  // none.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Comment [" + std::string(200, 'c') + "]");
}

// The results are -1, 0 or 1 from a case-sensitive comparison of the text's part before the first
// '.' with the name.
TEST_F(Settings, CmpIfcClassTable) {
  struct Case {
    const wchar_t *text, *name;
    int expected;
  } cases[] = {
      {L"IfcDoor.IfcDoorStyle", L"IfcDoor", 0},
      {L"IfcDoor", L"IfcDoor", 0},
      {L"ifcdoor", L"IfcDoor", 1},  // case counts: 'i' comes after 'I'
      {L"IfcBeam", L"IfcWall", -1},
      {L"IfcWindow", L"IfcWall", 1},
      {L"Door", L"IfcDoor", -1},  // no class part
      {L"Door", L"", 0},
  };
  // Each case is labelled with its text, so a failure names the comparison that broke.
  for (const Case& c : cases) EXPECT_EQ(VNTarquenModel_cmpIfcClass(c.text, c.name), c.expected) << pw::ToUtf8(c.text);
}

// IFC2X3 is accepted with or without _FINAL and in any letter case; IFC2X2 is refused either way.
TEST_F(Settings, FinalSchemaTable) {
  struct Case {
    const char* schema;
    bool expected;
  } cases[] = {{"IFC2X3_FINAL", true}, {"IFC2X3", true}, {"ifc2x3", true}, {"IFC2X2", false}, {"IFC2X2_FINAL", false}};
  for (const Case& c : cases) {
    // Each schema gets its own file with an empty unit assignment, so only FILE_SCHEMA differs
    // between cases.
    OpenForRead(WriteFile(c.schema, c.schema, "#2=IFCUNITASSIGNMENT(());"));
    EXPECT_EQ(VNTarquenModel_isIFC2x3_FinalSchema(m_model), c.expected) << c.schema;
  }
}

// Length goes to metres and angle to radians, with the message expected only where no metre is
// reached.
TEST_F(Settings, ProjectUnitsInMetresAndRadians) {
  struct Case {
    const char* name;
    std::string units;
    double metres, radians;
    std::vector<std::string> messages;
  } cases[] = {
      {"millimetre",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);",
       0.001,
       0.017453292519943295,
       {}},
      {"metre and radian",
       "#2=IFCUNITASSIGNMENT((#4,#3));\n#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
       "#4=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);",
       1.0,
       1.0,
       {}},
      {"kilometre",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCSIUNIT(*,.LENGTHUNIT.,.KILO.,.METRE.);",
       1000.0,
       0.017453292519943295,
       {}},
      {"foot as a real",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'FOOT',#5);\n"
       "#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#5=IFCMEASUREWITHUNIT(IFCREAL(0.3048),#6);\n"
       "#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);",
       0.3048,
       0.017453292519943295,
       {}},
      {"foot as a length measure",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'FOOT',#5);\n"
       "#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#5=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#6);\n"
       "#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);",
       0.3048,
       0.017453292519943295,
       {}},
      {"inch of a centimetre",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'INCH',#5);\n"
       "#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#5=IFCMEASUREWITHUNIT(IFCREAL(2.54),#6);\n"
       "#6=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);",
       0.0254,
       0.017453292519943295,
       {}},
      {"no length unit",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);",
       1.0,
       1.0,
       {UNIT_MESSAGE}},
      {"no metre",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.SECOND.);",
       1.0,
       0.017453292519943295,
       {UNIT_MESSAGE}},
      {"a conversion that comes back to itself",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'LOOP',#5);\n"
       "#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#5=IFCMEASUREWITHUNIT(IFCREAL(2.),#3);",
       2.0,
       0.017453292519943295,
       {UNIT_MESSAGE}},
      {"a broken conversion",
       "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'BROKEN',$);\n"
       "#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);",
       1.0,
       0.017453292519943295,
       {UNIT_MESSAGE}},
  };
  for (const Case& c : cases) {
    OpenForRead(WriteFile(c.name, "IFC2X3", c.units));
    // Prefixes and conversion factors are multiplied down to a metre; an inch of 2.54 centimetres
    // gives 2.54 × 0.01 = 0.0254. Where no metre is reached, the factor gathered so far stays: 2.0
    // for the self-referring loop, 1.0 for the broken and non-metre cases.
    EXPECT_NEAR(VNTarquenModel::LengthUnitToMeters(m_model), c.metres, 1e-15) << c.name;
    // The message is checked per case, because the journal was cleared when the file was opened.
    EXPECT_EQ(Messages(), c.messages) << c.name;
    double radians = 0.0;
    // The angle scale is 1.0 for a radian plane-angle unit. Otherwise it is the radians in one
    // degree, including when no angle unit is given at all.
    ASSERT_EQ(VNTarquenModel_computeScaleAngleToRadians(m_model, &radians), 0);
    EXPECT_EQ(radians, c.radians) << c.name;
  }
  // A null model with a null output answers 32768.
  EXPECT_EQ(VNTarquenModel_computeScaleAngleToRadians(nullptr, nullptr), 32768);
}

TEST_F(Settings, StoreyAndBuildingNames) {
  // The structure covers named and unnamed buildings, and storeys with a Name, with only a
  // LongName, or with neither. It also has a product in a space, one in no structure, parts of a
  // roof and of a wall, and two slabs aggregated into each other.
  const std::string structure =
      "#2=IFCUNITASSIGNMENT(());\n"
      "#10=IFCBUILDING('1xS3BCk291UvhgP2dvNMKI',$,$,$,$,$,$,$,.ELEMENT.,$,$,$);\n"
      "#11=IFCBUILDING('1xS3BCk291UvhgP2dvNMKJ',$,'B',$,$,$,$,$,.ELEMENT.,$,$,$);\n"
      "#20=IFCBUILDINGSTOREY('2xS3BCk291UvhgP2dvNMKI',$,'',$,$,$,$,'Level 1',.ELEMENT.,$);\n"
      "#21=IFCBUILDINGSTOREY('2xS3BCk291UvhgP2dvNMKJ',$,$,$,$,$,$,$,.ELEMENT.,$);\n"
      "#22=IFCBUILDINGSTOREY('2xS3BCk291UvhgP2dvNMKK',$,'Roof',$,$,$,$,'Top',.ELEMENT.,$);\n"
      "#30=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKI',$,$,$,#10,(#20,#21));\n"
      "#31=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKJ',$,$,$,#11,(#22));\n"
      "#40=IFCWALL('4xS3BCk291UvhgP2dvNMKI',$,$,$,$,$,$,$);\n"
      "#41=IFCWALL('4xS3BCk291UvhgP2dvNMKJ',$,$,$,$,$,$,$);\n"
      "#42=IFCWALL('4xS3BCk291UvhgP2dvNMKK',$,$,$,$,$,$,$);\n"
      "#43=IFCWALL('4xS3BCk291UvhgP2dvNMKL',$,$,$,$,$,$,$);\n"
      "#44=IFCWALL('4xS3BCk291UvhgP2dvNMKM',$,$,$,$,$,$,$);\n"
      "#50=IFCSPACE('5xS3BCk291UvhgP2dvNMKI',$,$,$,$,$,$,$,.ELEMENT.,.INTERNAL.,$);\n"
      "#51=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKK',$,$,$,#22,(#50));\n"
      "#60=IFCRELCONTAINEDINSPATIALSTRUCTURE('6xS3BCk291UvhgP2dvNMKI',$,$,$,(#40),#20);\n"
      "#61=IFCRELCONTAINEDINSPATIALSTRUCTURE('6xS3BCk291UvhgP2dvNMKJ',$,$,$,(#41),#21);\n"
      "#62=IFCRELCONTAINEDINSPATIALSTRUCTURE('6xS3BCk291UvhgP2dvNMKK',$,$,$,(#42),#22);\n"
      "#63=IFCRELCONTAINEDINSPATIALSTRUCTURE('6xS3BCk291UvhgP2dvNMKL',$,$,$,(#43),#50);\n"
      "#45=IFCROOF('4xS3BCk291UvhgP2dvNMKN',$,$,$,$,$,$,$,.NOTDEFINED.);\n"
      "#46=IFCSLAB('4xS3BCk291UvhgP2dvNMKO',$,$,$,$,$,$,$,.ROOF.);\n"
      "#47=IFCSLAB('4xS3BCk291UvhgP2dvNMKP',$,$,$,$,$,$,$,.ROOF.);\n"
      "#64=IFCRELCONTAINEDINSPATIALSTRUCTURE('6xS3BCk291UvhgP2dvNMKM',$,$,$,(#45),#22);\n"
      "#65=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKL',$,$,$,#45,(#46));\n"
      "#66=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKM',$,$,$,#44,(#47));\n"
      "#48=IFCSLAB('4xS3BCk291UvhgP2dvNMKQ',$,$,$,$,$,$,$,.ROOF.);\n"
      "#49=IFCSLAB('4xS3BCk291UvhgP2dvNMKR',$,$,$,$,$,$,$,.ROOF.);\n"
      "#67=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKN',$,$,$,#48,(#49));\n"
      "#68=IFCRELAGGREGATES('3xS3BCk291UvhgP2dvNMKO',$,$,$,#49,(#48));\n";
  // Slabs #1000 to #1099, each a part of the next, the last one in the storey Roof: a hundred
  // levels of wholes.
  std::string deep;
  // Slab #1000+i is a part of #1001+i through relation #2000+i. The last slab, #1099, has no whole
  // and is the one contained in the storey Roof.
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(1000 + i);
    deep += "#" + n + "=IFCSLAB('7xS3BCk291UvhgP2dvN" + n.substr(1) + "',$,$,$,$,$,$,$,.ROOF.);\n";
    if (i < 99)
      deep += "#" + std::to_string(2000 + i) + "=IFCRELAGGREGATES('8xS3BCk291UvhgP2dvN" + n.substr(1) + "',$,$,$,#" +
              std::to_string(1001 + i) + ",(#" + n + "));\n";
  }
  deep += "#2099=IFCRELCONTAINEDINSPATIALSTRUCTURE('6xS3BCk291UvhgP2dvNMKZ',$,$,$,(#1099),#22);\n";
  OpenForRead(WriteFile("names", "IFC2X3", structure + deep));
  struct Case {
    uint64_t product;
    const wchar_t *storey, *building;  // null: left null
  } cases[] = {
      {40, L"Level 1", L"AnonymousBuilding"},  // empty Name: the LongName
      {41, L"Storey ID# 21", L"AnonymousBuilding"},
      {42, L"Roof", L"B"},
      {43, L"Roof", L"B"},     // in a space of the storey
      {44, nullptr, nullptr},  // in no spatial structure
      {46, L"Roof", L"B"},     // a part of a roof in the storey
      {47, nullptr, nullptr},  // a part of a wall in no spatial structure
      {48, nullptr, nullptr},  // parts of each other
      {50, L"Roof", L"B"},     // a space, by its aggregation
      {10, nullptr, nullptr},  // a building is no storey's part
      {1000, L"Roof", L"B"},   // at the bottom of a hundred wholes
  };
  // Each product asked on its own, then through one memo in the table's order and in reverse: a
  // memo answers each product as a walk of its own does, whatever was asked before it.
  const auto ask = [&](const Case& c, ProductHolders* memo, const char* how) {
    auto* product = rose_cast<ifc2x3::IfcProduct>(m_model->design->FindById(c.product));
    ASSERT_NE(product, nullptr) << c.product;
    // Both outputs start as a non-null dummy, so the checks see whether the call sets them to null
    // when nothing is found.
    vnwstringlist* storey = reinterpret_cast<vnwstringlist*>(1);
    vnwstringlist* building = reinterpret_cast<vnwstringlist*>(1);
    // The call answers 0 even when a product has no storey; a null list then means no name was
    // found.
    EXPECT_EQ(ProductStoreyAndBuildingNames(product, &storey, &building, memo), 0);
    const wchar_t* storeyName = storey ? hsaVNWStringList_getFirst(storey) : nullptr;
    const wchar_t* buildingName = building ? hsaVNWStringList_getFirst(building) : nullptr;
    EXPECT_EQ(pw::ToUtf8(storeyName ? storeyName : L"(null)"), pw::ToUtf8(c.storey ? c.storey : L"(null)"))
        << c.product << " " << how;
    EXPECT_EQ(pw::ToUtf8(buildingName ? buildingName : L"(null)"), pw::ToUtf8(c.building ? c.building : L"(null)"))
        << c.product << " " << how;
    hsaVNWStringList_free(&storey);
    hsaVNWStringList_free(&building);
  };
  // Each product is asked alone, then through one shared memo front to back, then through another
  // back to front; all three must give the table's names.
  for (const Case& c : cases) ask(c, nullptr, "alone");
  ProductHolders forward, backward;
  for (const Case& c : cases) ask(c, &forward, "after the ones above it");
  // The reverse order asks the deep slab first, so later answers come from a memo already filled
  // by its walk.
  for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) ask(*c, &backward, "after the ones below it");
  // The wholes above the bottom slab were found on its way: each is answered as it is asked.
  ProductHolders deepFirst;
  // Asking only the bottom slab must leave all 99 wholes above it in the memo, each answering as a
  // walk without the memo does.
  ask(cases[std::size(cases) - 1], &deepFirst, "first");
  for (int i = 1; i < 100; ++i) {
    auto* whole = rose_cast<ifc2x3::IfcProduct>(m_model->design->FindById(1000 + i));
    ASSERT_NE(deepFirst.find(whole), deepFirst.end()) << 1000 + i;
    EXPECT_EQ(ProductStorey(whole, &deepFirst), ProductStorey(whole)) << 1000 + i;
  }
  // The building is looked for only when asked.
  vnwstringlist* storey = nullptr;
  // With a null building pointer, only the storey is looked up, and its list is still filled.
  ProductStoreyAndBuildingNames(rose_cast<ifc2x3::IfcProduct>(m_model->design->FindById(42)), &storey, nullptr);
  ASSERT_NE(storey, nullptr);
  hsaVNWStringList_free(&storey);
}

// PutStringChecked succeeds only when the attribute reads back as the text that was put.
TEST_F(Settings, PutStringCheckedReadsThePlainStringBack) {
  OpenForWrite("strings");
  RoseObject* header = m_model->design->HeaderName();
  const RoseAttribute* plain = header->FindAttribute("name");
  ASSERT_NE(plain, nullptr);
  auto* wall = VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false);
  const RoseAttribute* label = wall->FindAttribute("Name");  // IfcLabel: not read back
  struct Case {
    RoseObject* entity;
    const RoseAttribute* attribute;
    std::string_view value;
    bool expected;
  } cases[] = {
      {header, plain, "plain.ifc", true},
      {header, plain, std::string_view("cut\0off", 7), false},  // kept only up to the NUL
      {header, plain, "", true},
      {wall, label, std::string_view("cut\0off", 7), true},
      {wall, nullptr, "x", false},
      {wall, wall->FindAttribute("ObjectPlacement"), "x", false},  // the put is refused
  };
  // An embedded NUL fails on the plain header string, since only "cut" is stored, but passes for
  // IfcLabel, which is not read back. A null attribute or a refused put gives false.
  for (const Case& c : cases)
    EXPECT_EQ(AttributeAccessor::PutStringChecked(c.entity, c.value, c.attribute), c.expected) << c.value;
}

// Switches are read once in a host session: a later definition counts only after a reset.
TEST(Switches, AreForgottenWhenTheHostIsReset) {
  // Switches read their definition once per host session and keep the answer.
  hsa::Session& session = hsa::Session::Get();
  const struct {
    const wchar_t* value;  // null: undefined
    bool whenOnByDefault, whenOffByDefault;
  } cases[] = {{nullptr, true, false}, {L"1", true, true},     {L"0", false, false},
               {L"2", true, true},     {L"yes", false, false}, {L"", false, false}};
  // Only an undefined name falls back to the default. "1" and "2" turn on both switches, while
  // "0", "yes" and the empty value turn both off.
  for (const auto& c : cases) {
    session.Reset();
    ConfigSwitch onByDefault(L"TQ_TEST_SWITCH", true), offByDefault(L"TQ_TEST_SWITCH", false);
    // The definition comes after the switches are built, so they must read it at the first On, not
    // at construction.
    if (c.value) session.DefineCfg(L"TQ_TEST_SWITCH", c.value);
    EXPECT_EQ(onByDefault.On(), c.whenOnByDefault) << (c.value ? pw::ToUtf8(c.value) : "undefined");
    EXPECT_EQ(offByDefault.On(), c.whenOffByDefault) << (c.value ? pw::ToUtf8(c.value) : "undefined");
  }

  session.Reset();
  ConfigSwitch formTop(L"IFC_EXP_FORMTOP", true);
  session.DefineCfg(L"IFC_EXP_FORMTOP", L"0");
  EXPECT_FALSE(formTop.On());
  // The first On already read "0" and kept it, so defining "1" now changes nothing.
  session.DefineCfg(L"IFC_EXP_FORMTOP", L"1");
  EXPECT_FALSE(formTop.On());
  // After a reset the switch reads again, and with nothing defined it answers its default, true.
  session.Reset();
  EXPECT_TRUE(formTop.On());
  session.DefineCfg(L"IFC_EXP_FORMTOP", L"0");
  // ForgetAll drops the kept answers without a session reset, so the new "0" is read.
  ConfigSwitch::ForgetAll();
  EXPECT_FALSE(formTop.On());

  // An engine switch itself.
  session.Reset();
  // The swept-solid check reads its own switch. After a reset with nothing defined it answers
  // false.
  session.DefineCfg(L"IFC_ONLY_SIMPLE_SWEPT", L"1");
  EXPECT_TRUE(ifc2x3::IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept());
  session.Reset();
  EXPECT_FALSE(ifc2x3::IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept());
}

// The export of the example building with the example's settings: its file
// holds the project units of the example's unit-assignment file and passes
// the IFC checks; the example's mapping script loads cleanly and runs.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/testing/ExportFixture.h>

#include "ScriptFixture.h"
#include "ifccheck_gtest.h"

namespace {

class ExampleExport : public vtest::DesignFixture {
 protected:
  // Exports the example design; the file's text.
  std::string Export() {
    std::string error;
    EXPECT_TRUE(vtest::LoadExampleDesign(&error)) << error;
    return Write();
  }
  // Exports the loaded design; the file's text.
  std::string Write() {
    stest::ClearMessages();
    vtest::HeaderList header;
    VelmoraAPI_Export(pw::FromUtf8(OutputPath()).c_str(), 1.0, 1000.0, header.Get(), false, false);
    std::ifstream file(OutputPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::string OutputPath() const { return ScratchPath("house.ifc"); }
};

TEST_F(ExampleExport, WritesTheProjectUnits) {
  const std::string text = Export();
  for (const char* unit :
       {"IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)", "IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)",
        "IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.)", "IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.)",
        "IFCSIUNIT(*,.MASSUNIT.,.KILO.,.GRAM.)", ".PLANEANGLEUNIT.,'DEGREE',", "IFCMONETARYUNIT('EUR')",
        "IFCSIUNIT(*,.POWERUNIT.,$,.WATT.)", ".THERMALTRANSMITTANCEUNIT.,'(WATT)/(SQUARE_METRE)(KELVIN)')"})
    EXPECT_NE(text.find(unit), std::string::npos) << unit;
  // No unit is refused or missing, the script is read whole with every
  // procedure the engine asks for, and its last procedure runs cleanly. The
  // one warning is beam B-101's: its data group overrides its IFC2x3 class and
  // not this one.
  bool scriptLoaded = false;
  std::vector<std::string> warnings;
  for (const stest::Message& m : stest::Messages()) {
    scriptLoaded = scriptLoaded || m.brief.find("IFC_MappingScript.set") != std::string::npos;
    EXPECT_EQ(m.brief.find("Units"), std::string::npos) << m.brief;
    EXPECT_EQ(m.brief.find("Expected"), std::string::npos) << m.brief << " @ " << m.details;
    EXPECT_EQ(m.brief.find("Mapping procedure"), std::string::npos) << m.brief;
    if (m.priority == 11) warnings.push_back(m.brief + " @ " + m.details);
  }
  EXPECT_TRUE(scriptLoaded);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Please check IFC4 override value for the element. @ The element datagroup overrides IFC2x3 class "
            "mapping but has no value for IFC4, default mapping is used");
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// The script's Reference of a catalog wall, its catalog item, is given after
// the mapping tables' mark, and the first value of a property is kept: a
// marked wall keeps its mark, an unmarked one (the fixture's small design)
// gets its catalog item.
TEST_F(ExampleExport, ScriptReferenceOnlyWhereTheTablesGiveNone) {
  EXPECT_NE(Write().find("'Reference',$,IFCIDENTIFIER('Default')"), std::string::npos);
  const std::string example = Export();
  EXPECT_NE(example.find("'Reference',$,IFCIDENTIFIER('W-001')"), std::string::npos);
  EXPECT_NE(example.find("'Reference',$,IFCIDENTIFIER('W-101')"), std::string::npos);
  EXPECT_EQ(example.find("'Reference',$,IFCIDENTIFIER('Default')"), std::string::npos);
}

// The example's ExportEntity on a few objects, as the property export runs it.
class ExampleScript : public vtest::ExportContextFixture {};

TEST_F(ExampleScript, ExportEntityNamesKindsAndCatalogs) {
  // Read at the start of the export without a word.
  for (const stest::Message& m : stest::Messages()) EXPECT_GE(m.priority, 12) << m.brief << " @ " << m.details;
  CMapScript& script = *Context().Script();
  CStmtProc* exportEntity = script.GetExportEntityProc();
  ASSERT_NE(exportEntity, nullptr);
  stest::ClearMessages();
  stest::TestItem wall(stest::New("IfcWall"), L"Wall", L"Default");
  stest::TestItem slab(stest::New("IfcSlab"), nullptr, nullptr);
  stest::TestItem window(stest::New("IfcWindow"), L"", L"");
  stest::TestItem type(stest::New("IfcWallType"), L"Wall", L"Default");
  for (stest::TestItem* item : {&wall, &slab, &window, &type}) {
    script.RunContext().SetCurrentItem(item);
    EXPECT_TRUE(exportEntity->Execute());
    script.RunContext().Reset();
  }
  EXPECT_STREQ(wall.IfcObject()->GetString("ObjectType"), "Example wall");
  EXPECT_STREQ(slab.IfcObject()->GetString("ObjectType"), "Example slab");
  EXPECT_STREQ(window.IfcObject()->GetString("ObjectType"), "Example window");
  EXPECT_EQ(type.IfcObject()->GetString("ObjectType"), nullptr);  // no CLASS_MEMBERS for types
  EXPECT_EQ(wall.added, std::vector<std::string>{"Pset_WallCommon.Reference:_IfcIdentifier=Default"});
  EXPECT_TRUE(slab.added.empty());
  EXPECT_TRUE(window.added.empty());
  EXPECT_TRUE(type.added.empty());
  for (const stest::Message& m : stest::Messages()) EXPECT_GE(m.priority, 12) << m.brief << "\n" << m.details;
}

}  // namespace

// The export of the example building with the example's settings: its file
// holds the project units of the example's unit-assignment file and passes
// the IFC checks.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/testing/ExportFixture.h>

#include "ifccheck_gtest.h"
#include "ScriptTestSupport.h"

namespace {

class ExampleExport : public vtest::DesignFixture {
 protected:
  // Exports the example design; the file's text.
  std::string Export() {
    std::string error;
    hsa::Session& host = hsa::Session::Get();
    EXPECT_TRUE(host.LoadDesign(HSA_SOURCE_DIR "/examples/house.plx", &error)) << error;
    // The design names its settings folders relative to the repository.
    host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/"));
    host.DefineCfg(L"IFCDIR_PSD4", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/psd/"));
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
  // No unit is refused or missing, and the file is read whole.
  for (const std::string& brief : stest::Briefs()) {
    EXPECT_EQ(brief.find("Units"), std::string::npos) << brief;
    EXPECT_EQ(brief.find("Expected"), std::string::npos) << brief;
  }
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

}  // namespace

#include "CollectionTestSupport.h"

#include <fstream>

#include <hsa/port/text.h>
#include <velmora/VelmoraAPI.h>

namespace ctest {

void ReferencingFixture::SetUp() {
  for (const auto& [name, text] : ReferencedFiles()) {
    std::ofstream out(Scratch().Path() / name, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << name;
  }
  vtest::ExportContextFixture::SetUp();
}

void WrittenDesignFixture::SetUp() {
  vtest::DesignFixture::SetUp();
  if (HasFatalFailure()) return;
  BeforeExport();
  if (HasFatalFailure()) return;
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(OutputPath()).c_str(), 1.0, 1000.0, header.Get(), false, false);
  m_design = RoseDesign::Read(OutputPath());
  ASSERT_NE(m_design, nullptr);
}

void WrittenDesignFixture::TearDown() {
  if (m_design) RoseInterface::Trash(m_design);
  RoseInterface::EmptyTrash();
  vtest::DesignFixture::TearDown();
}

std::string WrittenDesignFixture::NameOf(ifc4::IfcRoot* root) { return root && root->isset_Name() ? root->Name() : ""; }

std::string WrittenDesignFixture::IdOf(ifc4::IfcRoot* root) {
  const std::string text = root && root->isset_Description() ? root->Description() : "";
  return text.substr(0, text.find('*'));
}

std::string Design(const std::string& elements, const std::string& levels, const std::string& topLevel,
                   const std::string& session, const std::string& model) {
  return R"({"format": "hsa-design/1",
  "session": {"frameworkLoaded": true, "frameworkVersion": "10.12.00.45")" +
         (session.empty() ? "" : ", " + session) + R"(},
  "models": [{"id": 0, "name": "Main", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [)" +
         levels + R"(],
    )" + (model.empty() ? "" : model + ",\n    ") +
         R"("elements": [)" + elements + R"(]}])" + (topLevel.empty() ? "" : ",\n  " + topLevel) + "\n}";
}

}  // namespace ctest

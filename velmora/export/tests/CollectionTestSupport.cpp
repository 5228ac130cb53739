#include "CollectionTestSupport.h"

#include <fstream>

namespace ctest {

void ReferencingFixture::SetUp() {
  for (const auto& [name, text] : ReferencedFiles()) {
    std::ofstream out(Scratch().Path() / name, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << name;
  }
  vtest::ExportContextFixture::SetUp();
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

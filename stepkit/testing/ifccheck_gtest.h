// GoogleTest form of the IFC file checker: the file passes our check and opens in each reader
// that is set up; a reader that is not set up is noted in the test's output.
#pragma once

#include <gtest/gtest.h>

#include "ifccheck.h"

namespace hsa::testing {

inline IfcFileReport ExpectValidIfcFile(const std::string& path, const std::string& schema, bool geometry = true,
                                        bool strict = false) {
  IfcFileReport r = CheckIfcFile(path, geometry, strict);
  EXPECT_TRUE(r.checked) << "stepkit-tool check " << path << ":\n" << r.checkOutput;
  if (r.webIfc.available) {
    EXPECT_TRUE(r.webIfc.opened) << "web-ifc could not open " << path << ":\n" << r.webIfc.output;
    EXPECT_EQ(r.webIfc.schema, schema) << r.webIfc.output;
  } else {
    std::printf("note: web-ifc is not set up (scripts/install-peers.sh); skipped for %s\n", path.c_str());
  }
  if (r.ifcpp.available) {
    EXPECT_TRUE(r.ifcpp.opened) << "IfcPlusPlus could not read " << path << ":\n" << r.ifcpp.output;
  } else {
    std::printf("note: IfcPlusPlus is not set up (scripts/install-peers.sh); skipped for %s\n", path.c_str());
  }
  if (r.lite.available) {
    EXPECT_TRUE(r.lite.opened) << "IFC-Lite could not open " << path << ":\n" << r.lite.output;
    EXPECT_EQ(r.lite.schema, schema) << r.lite.output;
  } else {
    std::printf("note: IFC-Lite is not set up (scripts/install-peers.sh); skipped for %s\n", path.c_str());
  }
  return r;
}

}  // namespace hsa::testing

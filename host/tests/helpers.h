/*
 * Shared test helpers: a whole-file reader, a fixture that resets the one session object around
 * each test and owns a scratch folder, and a builder of minimal design JSON around a given element
 * list.
 */
#pragma once
#include <gtest/gtest.h>
#include <hsa/testhost.h>
#include <scratch_folder.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hostest {

using hsa::testing::ScratchFolder;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HostTest : public ::testing::Test {
 protected:
  // Reset on both sides, so a test neither inherits session state nor leaves any behind.
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
  hsa::Session& S() { return hsa::Session::Get(); }
  ScratchFolder dir{"host"};
};

// A minimal valid design with the given elements (JSON text of the array).
inline std::string Design(const std::string& elements, const std::string& extraTop = "") {
  return R"({"format": "hsa-design/1", "nextElementId": 100,)" + extraTop +
         R"("models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
         "elements": [)" +
         elements + "]}]}";
}

}  // namespace hostest

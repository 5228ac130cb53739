#pragma once
#include <gtest/gtest.h>
#include <hsa/testhost.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hostest {

// A fresh temporary folder per fixture, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hsahost-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
    return File(name);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
  hsa::Session& S() { return hsa::Session::Get(); }
  TempDir dir;
};

// A minimal valid design with the given elements (JSON text of the array).
inline std::string Design(const std::string& elements, const std::string& extraTop = "") {
  return R"({"format": "hsa-design/1", "nextElementId": 100,)" + extraTop +
         R"("models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
         "elements": [)" +
         elements + "]}]}";
}

}  // namespace hostest

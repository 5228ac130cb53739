// Linked into every test program: each test process gets a temporary folder of its own (TMPDIR),
// so tests that CTest runs at the same time never read or overwrite each other's scratch files.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "hsatest-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) return;
    m_folder = pattern;
    setenv("TMPDIR", m_folder.c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    if (m_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

 private:
  std::string m_folder;
};

const OwnTemporaryFolder g_ownTemporaryFolder;

}  // namespace

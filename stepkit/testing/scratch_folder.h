#pragma once
// The one scratch folder of the tests of every layer: a fresh private folder,
// removed with its content at the end. Its name carries the test's name and the
// process id, so parallel tests and concurrent test runs never share one.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace hsa::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    std::string leaf = "hsa-";
    leaf.append(name).append("-").append(std::to_string(::getpid())).append("-XXXXXX");
    const std::string pattern = (std::filesystem::temp_directory_path() / leaf).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and never reuses an existing one.
    if (!::mkdtemp(buf.data()))
      throw std::runtime_error(std::string("cannot create a scratch folder for ").append(name));
    m_path = buf.data();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // A test may have made the folder read-only to see a write fail.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The folder as wide text.
  std::wstring W() const { return m_path.wstring(); }
  // A file in the folder as wide text.
  std::wstring W(const std::string& name) const { return (m_path / name).wstring(); }
  // The path of a file in the folder (UTF-8).
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  // Writes a file in the folder; its path.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(m_path / name, std::ios::binary) << text;
    return File(name);
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace hsa::testing

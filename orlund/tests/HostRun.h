// hsahost run as a program, as the main job runs it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace otest {

// hsahost's exit status, run from the repository root (the example's settings folders are relative
// to it); -1 when it could not be run. Under a file-size limit (bytes, 0 for none) a write beyond
// the limit fails with EFBIG instead of ending the process; `environment` ("NAME=value" each) is
// set in the child.
inline int RunHost(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0,
                   std::vector<std::string> environment = {}) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    for (std::string& variable : environment) ::putenv(variable.data());
    if (fileSizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (::chdir(HSA_SOURCE_DIR) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(HSAHOST_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(HSAHOST_EXE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The example design exported through hsahost with its own settings into a fresh temporary folder
// named after prefix; the file's path, or empty when the folder could not be made or the run failed.
inline std::string ExportExample(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  const std::string output = pattern + "/house.ifc";
  const int status =
      RunHost({"examples/house.plx", "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg", "ORLUND_PREFS=" + pattern + "/",
               "--keyin", "ifc export " + output, "--journal", output + ".jsonl", "--quiet"});
  return status == 0 ? output : std::string();
}

}  // namespace otest

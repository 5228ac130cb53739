// hsahost run as a program, as the main job runs it.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace otest {

// How a child hsahost runs: limits (bytes, 0 for none; a write beyond the file-size limit fails
// with EFBIG instead of ending the process, an allocation beyond the address-space limit fails),
// its environment ("NAME=value" each, set in the child) and the file its stderr goes to (empty:
// the test's).
struct HostOptions {
  rlim_t fileSizeLimit = 0;
  rlim_t addressSpaceLimit = 0;
  std::vector<std::string> environment;
  std::string stderrFile;
};

// Starts hsahost from the repository root (the example's settings folders are relative to it);
// its pid, or -1 when it could not be started.
inline pid_t StartHost(const std::vector<std::string>& args, HostOptions options = {}) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  for (std::string& variable : options.environment) ::putenv(variable.data());
  const auto limit = [](int resource, rlim_t bytes) {
    const rlimit value{bytes, bytes};
    if (bytes > 0 && ::setrlimit(resource, &value) != 0) ::_exit(126);
  };
  if (options.fileSizeLimit > 0) std::signal(SIGXFSZ, SIG_IGN);
  limit(RLIMIT_FSIZE, options.fileSizeLimit);
  limit(RLIMIT_AS, options.addressSpaceLimit);
  if (!options.stderrFile.empty()) {
    const int fd = ::open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(126);
  }
  if (::chdir(HSA_SOURCE_DIR) != 0) ::_exit(126);
  std::vector<char*> argv{const_cast<char*>(HSAHOST_EXE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(HSAHOST_EXE, argv.data());
  ::_exit(127);
}

// The exit status of a started hsahost; -1 when it could not be run or ended by a signal.
inline int WaitHost(pid_t child) {
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunHost(const std::vector<std::string>& args, HostOptions options) {
  return WaitHost(StartHost(args, std::move(options)));
}

inline int RunHost(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0,
                   std::vector<std::string> environment = {}) {
  return RunHost(args, HostOptions{fileSizeLimit, 0, std::move(environment), {}});
}

// A design of one storey with the example's settings (relative to the repository root, where
// hsahost runs) and the walls given, each "length, thickness, height" in millimetres. Its
// configuration names it the floor master and its own folder the IFC folder; `configuration`
// ("NAME=value" each) adds variables or, with an empty value, leaves one out.
inline std::string DesignText(const std::filesystem::path& file, const std::vector<std::string>& walls,
                              const std::vector<std::string>& configuration = {}) {
  std::string elements;
  for (size_t i = 0; i < walls.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    double length = 0, thickness = 0, height = 0;
    std::istringstream(walls[i]) >> length >> thickness >> height;
    std::ostringstream wall;
    wall.precision(17);
    wall << (i ? ", " : "") << R"({"id": )" << id << R"(, "pos": )" << id
         << R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC", "part": "IfcWall"},
          "form": {"recipes": [{"kind": "linear", "floorType": 50, "uniqueId": )"
         << id << R"(, "base": {"start": [0, )" << i * 1000 << ", 0], \"end\": [" << length << ", " << i * 1000
         << R"(, 0]}, "thickness": )" << thickness << R"(, "height": )" << height << R"(, "offsetType": 2}]}})";
    elements += wall.str();
  }
  std::vector<std::pair<std::string, std::string>> variables{{"KQ_FLOORMASTER_PLX", file.string()},
                                                             {"VNDIR_IFC", file.parent_path().string() + "/"},
                                                             {"IFCDIR_SETTING", "examples/settings/"},
                                                             {"IFCDIR_PSD", "examples/settings/psd/"},
                                                             {"IFCDIR_PSD4", "examples/settings/psd/"}};
  for (const std::string& assignment : configuration) {
    const std::string name = assignment.substr(0, assignment.find('=')), value = assignment.substr(name.size() + 1);
    std::erase_if(variables, [&](const auto& v) { return v.first == name; });
    if (!value.empty()) variables.emplace_back(name, value);
  }
  std::string defined;
  for (const auto& [name, value] : variables)
    defined += std::string(defined.empty() ? "" : ", ") + R"({"name": ")" + name + R"(", "value": ")" + value + R"("})";
  return R"({"format": "hsa-design/1", "configuration": [)" + defined + R"(],
    "models": [{"name": "Default", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
      "levels": [{"id": 1, "name": "A", "displayed": true}], "elements": [)" +
         elements + R"(]}],
    "spatial": {"project": {"name": ["P"], "ids": [{"value": 9001}], "site": {"name": ["S"], "ids": [{"value": 9002}],
      "buildings": [{"name": ["House"], "ids": [{"value": 9003}], "floors": [{"name": ["Ground"],
        "ids": [{"value": 9004}], "floorType": 1, "elevation": 0}]}]}}}})";
}

// Every file under the folder with its content (folders with none).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string content;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    files[std::filesystem::relative(entry.path(), folder).string()] = std::move(content);
  }
  return files;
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

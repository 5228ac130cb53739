/*
 * Runs the stepkit checker on an IFC file and, where installed in the peers directory, three other
 * readers (a web-ifc node script, an ifcpp counter and an ifc-lite script), collecting exit codes,
 * output and parsed counts into one report for comparison. Every tool is started through
 * RunProgram, which forks and execs without a shell and captures stdout and stderr together. The
 * readers parse JSON from the first brace of that output or scan it for keywords. A reader whose
 * script or modules are missing is left unavailable instead of failing. Product boxes and meshes
 * come from further node scripts that write JSON beside the input, which is read back and removed.
 */
#include "ifccheck.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace fs = std::filesystem;

namespace hsa::testing {

namespace {

struct Run {
  // Stays -1 when the pipe or fork fails or the child does not exit normally, for example when
  // killed by a signal.
  int exitCode = -1;
  std::string output;
};

// Runs a program without a shell (paths are passed as they are), stdout and stderr together.
Run RunProgram(const std::vector<std::string>& argv) {
  Run r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (pid == 0) {
    // In the child, stdout and stderr both go to the pipe, and stdin comes from /dev/null, so a
    // tool reading input sees end of file instead of blocking.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH, which is how "node" is found; if exec fails the child exits 127, as a
    // shell does for a command not found.
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write end so read sees end of file once the child exits; otherwise the
  // loop would never end.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // All output is read before waitpid, so the child cannot block on a full pipe.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

void ReadWebIfc(const std::string& path, bool geometry, PeerReport& p) {
  const fs::path dir = PeersDir();
  const fs::path script = dir / "ifc-peek.js";
  // Without the script or the web-ifc module nothing runs and the report stays unavailable.
  if (!fs::exists(script) || !fs::exists(dir / "node_modules" / "web-ifc")) return;
  p.available = true;
  std::vector<std::string> argv = {"node", script.string(), "--json", "--all-types"};
  if (!geometry) argv.push_back("--no-geometry");
  argv.push_back(path);
  Run run = RunProgram(argv);
  p.exitCode = run.exitCode;
  p.output = run.output;
  // Merged stderr may put text before the JSON, so parsing starts at the first '{'; a parse error
  // leaves j discarded instead of throwing.
  const size_t brace = run.output.find('{');
  if (brace == std::string::npos) return;
  nlohmann::json j = nlohmann::json::parse(run.output.begin() + static_cast<long>(brace), run.output.end(), nullptr,
                                           /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.contains("results") || j["results"].empty()) return;
  const nlohmann::json& f = j["results"][0];
  // Only the first result is used; opened needs exit code 0 and no "error" key.
  p.opened = run.exitCode == 0 && !f.contains("error");
  p.schema = f.value("schema", "");
  p.entities = f.value("entities", 0L);
  if (f.contains("types"))
    for (auto& [k, v] : f["types"].items()) p.types[k] = v.get<long>();
  if (f.contains("counts"))
    for (auto& [k, v] : f["counts"].items()) p.withSubtypes[k] = v.value("withSubtypes", 0L);
  if (f.contains("geometry") && f["geometry"].is_object()) {
    const nlohmann::json& g = f["geometry"];
    p.productsWithMesh = g.value("productsWithMesh", 0L);
    if (g.contains("shapedTypesWithMesh"))
      for (auto& [k, v] : g["shapedTypesWithMesh"].items()) p.meshed[k] = v.get<std::string>();
  }
}

void ReadIfcpp(const std::string& path, PeerReport& p) {
  const fs::path tool = fs::path(PeersDir()) / "ifcpp-count";
  if (!fs::exists(tool)) return;
  p.available = true;
  Run run = RunProgram({tool.string(), path});
  p.exitCode = run.exitCode;
  p.output = run.output;
  // 0: read without messages; 3: read, with messages (IFC2x3-only entities are reported and dropped).
  const size_t at = run.output.find("entities ");
  // Reads the number after the 9-character "entities ": "entities 1234" gives 1234.
  if (at != std::string::npos) p.entities = std::atol(run.output.c_str() + at + 9);
  // Besides an accepted exit code, opened needs at least one entity.
  p.opened = (run.exitCode == 0 || run.exitCode == 3) && p.entities > 0;
  const size_t s = run.output.find("schema ");
  // Takes the word after "schema " up to a space or newline: "schema ABC 7" gives "ABC".
  if (s != std::string::npos) p.schema = run.output.substr(s + 7, run.output.find_first_of(" \n", s + 7) - s - 7);
}

void ReadLite(const std::string& path, PeerReport& p) {
  const fs::path dir = PeersDir();
  const fs::path script = dir / "lite-peek.mjs";
  // The script and the @ifc-lite/parser module must both exist, or the report stays unavailable.
  if (!fs::exists(script) || !fs::exists(dir / "node_modules" / "@ifc-lite" / "parser")) return;
  p.available = true;
  Run run = RunProgram({"node", script.string(), path});
  p.exitCode = run.exitCode;
  p.output = run.output;
  const size_t brace = run.output.find('{');
  if (brace == std::string::npos) return;
  nlohmann::json j = nlohmann::json::parse(run.output.begin() + static_cast<long>(brace), run.output.end(), nullptr,
                                           /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return;
  p.schema = j.value("schema", "");
  p.entities = j.value("entities", 0L);
  p.productsWithMesh = j.value("meshedProducts", 0L);
  // It "opens" anything, a file of no entities too.
  p.opened = run.exitCode == 0 && j.value("opened", false) && p.entities > 0;
}

}  // namespace

std::string PeersDir() {
  // HSA_PEERS_DIR is used when set and non-empty; otherwise the build-time default applies.
  if (const char* env = std::getenv("HSA_PEERS_DIR"); env && *env) return env;
  return HSA_DEFAULT_PEERS_DIR;
}

long IfcFileReport::Count(const std::string& type) const {
  // Reads the web-ifc counts only; a type absent there, or a web-ifc that was unavailable, gives
  // 0.
  auto it = webIfc.types.find(type);
  return it == webIfc.types.end() ? 0 : it->second;
}

IfcFileReport CheckIfcFile(const std::string& path, bool geometry, bool strict) {
  IfcFileReport r;
  std::vector<std::string> argv{HSA_STEPKIT_TOOL, "--schemas", HSA_SCHEMA_DIR, "check"};
  if (strict) argv.push_back("--strict");
  argv.push_back(path);
  // checked is true only when the checker exits 0; the peers run whatever the check result.
  Run check = RunProgram(argv);
  r.checkOutput = check.output;
  r.checked = check.exitCode == 0;
  ReadWebIfc(path, geometry, r.webIfc);
  ReadIfcpp(path, r.ifcpp);
  ReadLite(path, r.lite);
  return r;
}

ProductBoxes ReadProductBoxes(const std::string& path) {
  ProductBoxes out;
  const fs::path dir = PeersDir();
  const fs::path script = dir / "ifc-summary.js";
  // The summary is written by the script to path + ".summary.json", then read and removed;
  // available is set before the run, so a failing script leaves available true with no products.
  if (!fs::exists(script) || !fs::exists(dir / "node_modules" / "web-ifc")) return out;
  out.available = true;
  const std::string summary = path + ".summary.json";
  if (RunProgram({"node", script.string(), path, summary}).exitCode != 0) return out;
  std::FILE* f = std::fopen(summary.c_str(), "rb");
  if (!f) return out;
  nlohmann::json j = nlohmann::json::parse(f, nullptr, /*allow_exceptions=*/false);
  std::fclose(f);
  std::remove(summary.c_str());
  if (j.is_discarded() || !j.contains("products")) return out;
  for (const auto& [key, p] : j["products"].items()) {
    // Products without a string gid are skipped; a repeated gid overwrites the earlier entry.
    if (!p.contains("gid") || !p["gid"].is_string()) continue;
    ProductBox& box = out.byGlobalId[p["gid"].get<std::string>()];
    box.cls = p.value("cls", "");
    // Only a bbox of exactly six values marks the product as meshed.
    if (p.contains("bbox") && p["bbox"].is_array() && p["bbox"].size() == 6) {
      box.meshed = true;
      for (int i = 0; i < 6; ++i) box.box[i] = p["bbox"][static_cast<size_t>(i)].get<double>();
    }
  }
  return out;
}

ProductMeshes ReadProductMeshes(const std::string& path, const std::vector<MeshProbe>& probes) {
  ProductMeshes out;
  const fs::path dir = PeersDir();
  if (!fs::exists(dir / "node_modules" / "web-ifc")) return out;
  out.available = true;
  const std::string summary = path + ".meshes.json";
  // The arguments are node, the script, the peers directory, the input and the output JSON path.
  std::vector<std::string> args{"node", HSA_PRODUCT_MESHES_SCRIPT, dir.string(), path, summary};
  const std::string probesFile = path + ".probes.json";
  // Probes go to path + ".probes.json" as a JSON array of [point, direction] pairs, passed as one
  // more argument and removed after the run; a failed write returns with available set but read
  // still false.
  if (!probes.empty()) {
    std::FILE* f = std::fopen(probesFile.c_str(), "wb");
    if (!f) return out;
    nlohmann::json lines = nlohmann::json::array();
    for (const MeshProbe& probe : probes) lines.push_back({probe.point, probe.direction});
    const std::string text = lines.dump();
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) return out;
    args.push_back(probesFile);
  }
  const int exitCode = RunProgram(args).exitCode;
  if (!probes.empty()) std::remove(probesFile.c_str());
  if (exitCode != 0) return out;
  std::FILE* f = std::fopen(summary.c_str(), "rb");
  if (!f) return out;
  nlohmann::json j = nlohmann::json::parse(f, nullptr, /*allow_exceptions=*/false);
  std::fclose(f);
  std::remove(summary.c_str());
  if (j.is_discarded() || !j.contains("products") || !j["products"].is_object()) return out;
  for (const auto& [gid, p] : j["products"].items()) {
    ProductMesh& mesh = out.byGlobalId[gid];
    mesh.cls = p.value("cls", "");
    mesh.volume = p.value("volume", 0.0);
    for (const auto& g : p.value("geometries", nlohmann::json::array())) {
      PlacedGeometry placed;
      placed.vertices = g.value("vertices", 0);
      // A geometry without vertices (web-ifc gives one for a curve it does not mesh) has no box: its
      // bounds are infinite, which JSON writes as null.
      const nlohmann::json box = g.value("box", nlohmann::json::array());
      // Reads at most six bounds; a null (an infinite bound) leaves that entry at its default.
      for (size_t i = 0; i < 6 && i < box.size(); ++i)
        if (box[i].is_number()) placed.box[i] = box[i].get<double>();
      mesh.geometries.push_back(placed);
    }
    for (const auto& v : p.value("vertices", nlohmann::json::array()))
      if (v.is_array() && v.size() == 3)
        mesh.vertices.insert({v[0].get<double>(), v[1].get<double>(), v[2].get<double>()});
    for (const auto& e : p.value("errors", nlohmann::json::array()))
      if (e.is_string()) mesh.errors.push_back(e.get<std::string>());
    // Each crossings entry becomes one list of distances, with non-numbers dropped.
    for (const auto& distances : p.value("crossings", nlohmann::json::array())) {
      mesh.crossings.emplace_back();
      for (const auto& d : distances)
        if (d.is_number()) mesh.crossings.back().push_back(d.get<double>());
    }
  }
  for (const auto& e : j.value("errors", nlohmann::json::array()))
    if (e.is_string()) out.errors.push_back(e.get<std::string>());
  // read is set only after the whole file has been parsed.
  out.read = true;
  return out;
}

}  // namespace hsa::testing

// A reader finds a body from its declaration: each body written by hand that extensions.def
// declares is defined in the file its "# bodies in" line names, each helper of FreeFunctions.h in
// the file its group names.
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A definition of `name` (a qualified or plain function name) in the file: a line at the file's
// margin naming it before its parameters, not a declaration ending in ';'.
bool Defines(const std::string& file, const std::string& name) {
  static std::map<std::string, std::vector<std::string>> read;
  auto [it, added] = read.try_emplace(file);
  if (added) it->second = Lines(std::string(TARQUEN_ENTITIES_DIR "/") + file);
  for (const std::string& line : it->second) {
    if (line.empty() || line[0] == ' ' || line[0] == '/' || line.back() == ';') continue;
    for (size_t at = line.find(name + "("); at != std::string::npos; at = line.find(name + "(", at + 1))
      if (at == 0 || !IsWordChar(line[at - 1])) return true;
  }
  return false;
}

// The function name of a declaration: the word before its first parenthesis.
std::string NameOf(const std::string& declaration) {
  size_t end = declaration.find('(');
  if (end == std::string::npos) return {};
  while (end > 0 && declaration[end - 1] == ' ') --end;
  size_t begin = end;
  while (begin > 0 && IsWordChar(declaration[begin - 1])) --begin;
  return declaration.substr(begin, end - begin);
}

}  // namespace

TEST(BodyFiles, EachBodyWrittenByHandIsInTheFileItsLineNames) {
  const std::vector<std::string> lines = Lines(TARQUEN_ENTITIES_DIR "/extensions.def");
  ASSERT_FALSE(lines.empty());
  const std::string marker = "# bodies in ";
  std::string cls, file;
  int bodies = 0;
  for (const std::string& line : lines) {
    if (line.rfind("class ", 0) == 0) {
      cls = line.substr(6), file.clear();
    } else if (line.rfind(marker, 0) == 0) {
      file = line.substr(marker.size());
    } else {
      std::istringstream words(line);
      std::string kind, shape;
      words >> kind >> shape;
      if (kind != "op" && kind != "override" && kind != "fn") continue;
      // The shapes the class library writes; "body" or none is a body written here.
      if (shape == "fail" || shape == "null-out" || shape == "nothing" || shape == "zero" || shape == "false") continue;
      ++bodies;
      const std::string name = cls + "::" + NameOf(line);
      EXPECT_FALSE(file.empty()) << line;
      EXPECT_TRUE(file.empty() || Defines(file, name)) << name << " is not defined in " << file;
    }
  }
  EXPECT_GT(bodies, 0);
}

TEST(BodyFiles, EachHelperIsInTheFileItsGroupNames) {
  const std::vector<std::string> lines = Lines(TARQUEN_ENTITIES_DIR "/FreeFunctions.h");
  ASSERT_FALSE(lines.empty());
  std::string file;
  int helpers = 0;
  for (const std::string& line : lines) {
    const size_t open = line.rfind(".cpp).");
    if (line.rfind("// ", 0) == 0 && open != std::string::npos) {
      const size_t begin = line.rfind('(', open) + 1;
      file = line.substr(begin, open + 4 - begin);
      continue;
    }
    if (line.empty() || line[0] == ' ' || line[0] == '/' || line[0] == '#' || line[0] == '}' ||
        line.rfind("struct", 0) == 0 || line.rfind("class", 0) == 0 || line.rfind("namespace", 0) == 0 ||
        line.rfind("using", 0) == 0 || line.find('(') == std::string::npos)
      continue;
    ++helpers;
    EXPECT_FALSE(file.empty()) << line;
    EXPECT_TRUE(file.empty() || Defines(file, NameOf(line))) << NameOf(line) << " is not defined in " << file;
  }
  EXPECT_GT(helpers, 0);
}

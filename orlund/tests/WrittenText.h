// The text of a written file read back: its instances by name, an instance's attributes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace otest {

// Each instance's text by its name ("#n" -> "IFCX(...)") of a written file, read line by line: a regular
// expression over the whole file recurses once a character and overflows the stack on an instance of
// thousands (a polyline of an arc's chords).
inline std::map<std::string, std::string> InstanceLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    const size_t equals = line.find('=');
    if (line.size() > 1 && line[0] == '#' && equals != std::string_view::npos && line.back() == ';')
      lines[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1, line.size() - equals - 2));
    at = end + 1;
  }
  return lines;
}

// The attributes of a STEP instance's text ("IFCX(a,'b,c',(#1,#2))"), split at its top-level commas.
inline std::vector<std::string> Attributes(const std::string& instance) {
  std::vector<std::string> out;
  const size_t open = instance.find('(');
  if (open == std::string::npos) return out;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (size_t i = open + 1; i + 1 < instance.size(); ++i) {
    const char c = instance[i];
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    if (!quoted && depth == 0 && c == ',') {
      out.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  out.push_back(current);
  return out;
}

}  // namespace otest

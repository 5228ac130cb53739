// Writes a file of `factor` times the storeys of an IFC2x3 file, for the end-to-end benchmarks of
// the import: each copy of a storey with everything in it renumbered, new GlobalIds and the
// storey's name numbered; the entities above the storeys stay single and the copies refer to them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace repeat_storeys {

// Entities above the storeys stay single: the copies refer to them.
inline bool IsShared(const std::string& type) {
  static const std::set<std::string> kShared = {"IFCPROJECT",
                                                "IFCSITE",
                                                "IFCBUILDING",
                                                "IFCOWNERHISTORY",
                                                "IFCPERSON",
                                                "IFCORGANIZATION",
                                                "IFCPERSONANDORGANIZATION",
                                                "IFCAPPLICATION",
                                                "IFCSIUNIT",
                                                "IFCUNITASSIGNMENT",
                                                "IFCDIMENSIONALEXPONENTS",
                                                "IFCCONVERSIONBASEDUNIT",
                                                "IFCMEASUREWITHUNIT",
                                                "IFCDERIVEDUNIT",
                                                "IFCDERIVEDUNITELEMENT",
                                                "IFCGEOMETRICREPRESENTATIONCONTEXT",
                                                "IFCGEOMETRICREPRESENTATIONSUBCONTEXT",
                                                "IFCPOSTALADDRESS"};
  return kShared.count(type) != 0;
}

struct Entity {
  long id = 0;
  std::string type;
  std::string line;  // the whole "#id=TYPE(...);"
};

// A GlobalId of the counter: "0" and 21 characters of the IFC alphabet.
inline std::string CounterGuid(unsigned long long n) {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  std::string guid(22, '0');
  for (int i = 21; i > 0 && n; --i, n >>= 6) guid[static_cast<size_t>(i)] = kChars[n & 63];
  guid[1] = '$';  // never a GlobalId of the original file, whose ids are random
  return guid;
}

// 22 characters of the GlobalId alphabet, the closing apostrophe and the owner history that follows a
// rooted entity's GlobalId.
inline bool IsGuidAt(const std::string& line, size_t at) {
  if (at + 24 >= line.size() || line.compare(at + 22, 3, "',#") != 0) return false;
  for (size_t k = at; k < at + 22; ++k)
    if (!std::isalnum(static_cast<unsigned char>(line[k])) && line[k] != '_' && line[k] != '$') return false;
  return true;
}

// The line with every reference outside strings moved by `offset` unless it names a shared entity,
// the first string (the GlobalId of a rooted entity) replaced, and a storey's name numbered.
inline std::string CopyLine(const Entity& e, long offset, const std::set<long>& shared, unsigned long long* guids,
                            int copy) {
  std::string out;
  out.reserve(e.line.size() + 16);
  bool inString = false;
  int strings = 0;
  const bool storey = e.type == "IFCBUILDINGSTOREY";
  for (size_t i = 0; i < e.line.size(); ++i) {
    const char c = e.line[i];
    if (inString) {
      if (c == '\'' && i + 1 < e.line.size() && e.line[i + 1] == '\'') {
        out += "''";
        ++i;
      } else if (c == '\'') {
        inString = false;
        if (storey && strings == 2) out.append(" ").append(std::to_string(copy));
        out += c;
      } else {
        out += c;
      }
      continue;
    }
    if (c == '\'') {
      inString = true;
      ++strings;
      out += c;
      // The GlobalId is the first attribute of a rooted entity, 22 characters.
      if (strings == 1 && i > 0 && e.line[i - 1] == '(' && IsGuidAt(e.line, i + 1)) {
        out += CounterGuid(++*guids);
        i += 22;
      }
      continue;
    }
    if (c == '#' && i + 1 < e.line.size() && std::isdigit(static_cast<unsigned char>(e.line[i + 1]))) {
      size_t end = i + 1;
      while (end < e.line.size() && std::isdigit(static_cast<unsigned char>(e.line[end]))) ++end;
      const long id = std::atol(e.line.c_str() + i + 1);
      out.append("#").append(std::to_string(shared.count(id) ? id : id + offset));
      i = end - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// The file with its non-shared entities written `factor` times.
inline bool Repeat(const std::string& in, const std::string& out, int factor) {
  std::ifstream input(in, std::ios::binary);
  if (!input) return false;
  std::vector<std::string> head, tail;
  std::vector<Entity> data;
  std::string line;
  bool inData = false, afterData = false;
  long maxId = 0;
  while (std::getline(input, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inData && !afterData && line == "DATA;") {
      inData = true;
      head.push_back(line);
      continue;
    }
    if (inData && line == "ENDSEC;") {
      inData = false;
      afterData = true;
    }
    if (!inData || line.empty() || line[0] != '#') {
      (afterData ? tail : head).push_back(line);
      continue;
    }
    Entity e;
    e.id = std::atol(line.c_str() + 1);
    const size_t eq = line.find('='), paren = line.find('(');
    if (eq == std::string::npos || paren == std::string::npos) return false;
    e.type = line.substr(eq + 1, paren - eq - 1);
    while (!e.type.empty() && e.type.front() == ' ') e.type.erase(0, 1);
    e.line = line;
    maxId = std::max(maxId, e.id);
    data.push_back(std::move(e));
  }
  std::set<long> shared;
  for (const Entity& e : data)
    if (IsShared(e.type)) shared.insert(e.id);
  // The aggregations above the storeys (project-site, site-building) stay single as well.
  for (const Entity& e : data)
    if (e.type == "IFCRELAGGREGATES") {
      bool allShared = true;
      for (size_t p = e.line.find('#', 1); p != std::string::npos; p = e.line.find('#', p + 1))
        allShared = allShared && shared.count(std::atol(e.line.c_str() + p + 1));
      if (allShared) shared.insert(e.id);
    }
  std::ofstream output(out, std::ios::binary);
  for (const std::string& h : head) output << h << '\n';
  unsigned long long guids = 0;
  for (const Entity& e : data) output << e.line << '\n';
  for (int copy = 1; copy < factor; ++copy)
    for (const Entity& e : data)
      if (!shared.count(e.id)) output << CopyLine(e, static_cast<long>(copy) * maxId, shared, &guids, copy) << '\n';
  for (const std::string& t : tail) output << t << '\n';
  return static_cast<bool>(output.flush());
}

}  // namespace repeat_storeys

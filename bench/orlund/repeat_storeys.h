// Writes a file of `factor` times the storeys of an IFC2x3 file, for the end-to-end benchmarks of
// the import: each copy of a storey with everything in it renumbered, new GlobalIds and the
// storey's name numbered; the entities above the storeys stay single and the copies refer to them.
// Each copy of the storeys stands above the last (its elevation and placement raised by twice the
// storeys' span), so that the file is a taller building: copies on top of one another would make
// every element meet the spaces and walls of every copy.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// The top-level attributes of an entity line "#n=TYPE(a,b,...);" as written.
inline std::vector<std::string> Attributes(const std::string& line) {
  std::vector<std::string> out;
  const size_t open = line.find('(');
  if (open == std::string::npos) return out;
  int depth = 0;
  bool inString = false;
  std::string cur;
  for (size_t i = open + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (inString) {
      cur += c;
      if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'')
        cur += line[++i];  // a quote within the text
      else if (c == '\'')
        inString = false;
      continue;
    }
    if (c == '\'') inString = true;
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) break;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  return out;
}

// The line with its attributes replaced.
inline std::string WithAttributes(const std::string& line, const std::vector<std::string>& attributes) {
  std::string out = line.substr(0, line.find('(') + 1);
  for (size_t i = 0; i < attributes.size(); ++i) out.append(i ? "," : "").append(attributes[i]);
  return out + ");";
}

// A REAL as a STEP file writes it (with its point): a value of the storeys' elevations, never
// so large or small that it takes an exponent.
inline std::string Real(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  std::string out = text;
  if (out.find('.') == std::string::npos) out += '.';
  return out;
}

inline long RefOf(const std::string& attribute) {
  return !attribute.empty() && attribute[0] == '#' ? std::atol(attribute.c_str() + 1) : 0;
}

// The storeys' placements and elevations, to raise each copy of the storeys above the last.
struct Raise {
  double step = 0.0;                 // per copy; 0 when the storeys have no span
  std::map<long, double> elevation;  // by storey
  std::map<long, long> placementOf;  // the storeys' local placements, by storey
  std::map<long, const Entity*> byId;

  explicit Raise(const std::vector<Entity>& data) {
    for (const Entity& e : data) byId[e.id] = &e;
    double low = 0, high = 0;
    for (const Entity& e : data) {
      if (e.type != "IFCBUILDINGSTOREY") continue;
      const auto a = Attributes(e.line);
      if (a.size() < 10 || a[9] == "$" || !RefOf(a[5])) continue;
      const double z = std::atof(a[9].c_str());
      low = elevation.empty() ? z : std::min(low, z);
      high = elevation.empty() ? z : std::max(high, z);
      elevation[e.id] = z;
      placementOf[e.id] = RefOf(a[5]);
    }
    step = 2 * (high - low);
  }
  const Entity* Find(long id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
};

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
  const Raise raise(data);
  std::map<long, long> storeyOfPlacement;
  for (const auto& [storey, placement] : raise.placementOf) storeyOfPlacement[placement] = storey;
  long nextId = maxId * factor + 1;
  for (int copy = 1; copy < factor; ++copy) {
    const long offset = static_cast<long>(copy) * maxId;
    const double dz = copy * raise.step;
    for (const Entity& e : data) {
      if (shared.count(e.id)) continue;
      std::string line = CopyLine(e, offset, shared, &guids, copy);
      if (dz != 0 && raise.elevation.count(e.id)) {
        auto a = Attributes(line);
        a[9] = Real(raise.elevation.at(e.id) + dz);
        line = WithAttributes(line, a);
      } else if (dz != 0 && storeyOfPlacement.count(e.id) && e.type == "IFCLOCALPLACEMENT") {
        // A placement of its own for the raised storey: the old one's axes at a raised location.
        auto a = Attributes(line);
        const Entity* axes = a.size() == 2 ? raise.Find(RefOf(Attributes(e.line)[1])) : nullptr;
        const auto axesAttributes =
            axes ? Attributes(CopyLine(*axes, offset, shared, &guids, copy)) : std::vector<std::string>();
        const Entity* point = axes ? raise.Find(RefOf(Attributes(axes->line)[0])) : nullptr;
        const auto coordinates = point ? Attributes(Attributes(point->line)[0]) : std::vector<std::string>();
        if (axesAttributes.size() == 3 && coordinates.size() == 3) {
          const long newAxes = nextId++, newPoint = nextId++;
          output << '#' << newPoint << "=IFCCARTESIANPOINT((" << coordinates[0] << ',' << coordinates[1] << ','
                 << Real(std::atof(coordinates[2].c_str()) + dz) << "));\n";
          output << '#' << newAxes << "=IFCAXIS2PLACEMENT3D(#" << newPoint << ',' << axesAttributes[1] << ','
                 << axesAttributes[2] << ");\n";
          a[1] = std::to_string(newAxes);
          a[1].insert(a[1].begin(), '#');
          line = WithAttributes(line, a);
        }
      }
      output << line << '\n';
    }
  }
  for (const std::string& t : tail) output << t << '\n';
  return static_cast<bool>(output.flush());
}

}  // namespace repeat_storeys

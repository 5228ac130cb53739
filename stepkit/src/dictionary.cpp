/*
 * Writes and reads the dictionary text of a schema. Records turns a parsed schema into one line
 * per defined type and one per entity. FileText puts a header, the caller's attribution and a hash
 * of the records before them, and ReadFile checks such a file by recomputing that hash. ReadFile
 * also remembers, under a mutex and per path, the stat stamp of each file found intact, and
 * answers from that memory while the stamp is unchanged. HeaderSchemaText gives the EXPRESS text
 * of the file header section schema.
 */
#include "stepkit/dictionary.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>

#include <sys/stat.h>

#include "internal.h"

namespace stepkit::dictionary {

namespace {
// One compact text per type reference, e.g. "STRING(22)F" or "ENUM(A,B)"; a named type keeps the
// case it was written in.
std::string TypeText(const express::TypeRef& t) {
  switch (t.kind) {
    case express::TypeRef::Named:
      return t.name;
    case express::TypeRef::Simple: {
      std::string s = ToUpper(t.name);
      if (t.width >= 0) s.append("(").append(std::to_string(t.width)).append(t.fixed ? ")F" : ")");
      return s;
    }
    case express::TypeRef::Aggregate:
      // Empty bounds print as 0 and ?. U and O follow the bounds for UNIQUE and OPTIONAL elements,
      // then the element type after a blank: LIST [1:?] OF UNIQUE IfcFoo gives "LIST[1:?]U
      // IfcFoo".
      return ToUpper(t.name) + "[" + (t.lower.empty() ? "0" : t.lower) + ":" + (t.upper.empty() ? "?" : t.upper) + "]" +
             (t.unique ? "U" : "") + (t.optionalElements ? "O" : "") + " " + TypeText(*t.element);
    case express::TypeRef::Enumeration:
    case express::TypeRef::Select: {
      std::string s = t.kind == express::TypeRef::Enumeration ? "ENUM(" : "SELECT(";
      for (size_t i = 0; i < t.items.size(); ++i) s += (i ? "," : "") + t.items[i];
      return s + ")";
    }
    default:
      // Generic types and any other kind print as "?".
      return "?";
  }
}
}  // namespace

// Plain appends, no stream: every load of a schema makes them, and the stream code would weigh on the
// memory of a program that uses no stream otherwise.
std::string Records(const express::Schema& s, const std::string& designName) {
  std::string r;
  // The first line is "schema <designName> <schema name>"; ReadWhole takes the first word after
  // "schema " as the design name.
  r.append("schema ").append(designName).append(" ").append(s.name).append("\n");
  for (const express::Type& t : s.types)
    r.append("T\t").append(t.name).append("\t").append(TypeText(t.underlying)).append("\n");
  for (const express::Entity& e : s.entities) {
    // Tab-separated fields: name, first supertype or "-", "A" if abstract or "-". Then each
    // explicit attribute follows as name, "?" if optional, "=" and its type, with "SELF\Entity:"
    // before the type for a redeclaration.
    r.append("E\t")
        .append(e.name)
        .append("\t")
        .append(e.subtypeOf.empty() ? "-" : e.subtypeOf[0])
        .append("\t")
        .append(e.abstract ? "A" : "-");
    for (const express::Attribute& a : e.attributes) {
      r.append("\t").append(a.name).append(a.optional ? "?" : "").append("=");
      if (!a.redeclares.empty()) r.append("SELF\\").append(a.redeclares).append(":");
      r.append(TypeText(a.type));
    }
    // Only derived attributes that redeclare an inherited one are listed, marked with "*".
    for (const express::Derived& d : e.derived)
      if (!d.redeclares.empty()) r.append("\t*").append(d.name);
    // Each inverse is written as "~name=entity.attribute".
    for (const express::Inverse& v : e.inverses)
      r.append("\t~").append(v.name).append("=").append(v.entity).append(".").append(v.attribute);
    r.append("\n");
  }
  return r;
}

namespace {
// Folds bytes in one at a time: xor with the byte, then multiply by a fixed constant, wrapping
// modulo 2^64. Appending "ab" then "c" gives the same as appending "abc", which lets ReadWhole
// hash line by line.
uint64_t HashAppend(uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}
constexpr uint64_t kHashStart = 1469598103934665603ull;
}  // namespace

uint64_t Hash(const std::string& records) { return HashAppend(kHashStart, records); }

std::string FileText(const std::string& records, const std::string& attribution) {
  char hash[17];
  // Exactly 16 lower-case hex digits, the form ReadWhole insists on.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Hash(records)));
  // The attribution is written as given. ReadWhole leaves out of the hash only the header, the
  // hash line and lines starting with "# ".
  return "STEPKIT-DICTIONARY 1\n" + attribution + "hash " + hash + "\n" + records;
}

namespace {
bool ReadWhole(const std::string& path, std::string& designName, uint64_t& hash, std::string& error) {
  std::string text;
  if (!ReadBytes(path, text)) {
    error = path + ": cannot be opened";
    return false;
  }
  // Lines as getline gives them (a last line without LF too); the records are hashed as they
  // are met, each with its LF, instead of being gathered first.
  std::string_view rest = text;
  auto next = [&rest](std::string_view& line) {
    if (rest.empty()) return false;
    const size_t lf = rest.find('\n');
    line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    return true;
  };
  std::string_view line;
  if (!next(line) || line != "STEPKIT-DICTIONARY 1") {
    error = path + ": not a dictionary file";
    return false;
  }
  bool hasHash = false;
  uint64_t stated = 0, h = kHashStart;
  designName.clear();
  // Every other line is hashed with an LF after it, so the sum equals Hash(records) for an
  // unchanged file; a last record that lost its LF still matches.
  while (next(line)) {
    if (line.starts_with("schema ")) {
      std::istringstream ls{std::string(line.substr(7))};
      ls >> designName;
      // The schema line is part of the records and is hashed like any other.
      h = HashAppend(HashAppend(h, line), "\n");
    } else if (line.starts_with("hash ")) {
      const std::string digits(line.substr(5));
      char* end = nullptr;
      stated = std::strtoull(digits.c_str(), &end, 16);
      // A hash line counts only when it is "hash " plus exactly 16 hex digits and nothing else; a
      // later hash line replaces an earlier one.
      hasHash = end && *end == 0 && line.size() == 5 + 16;
    } else if (line.starts_with("# ")) {
      continue;  // attribution and comments
    } else {
      h = HashAppend(HashAppend(h, line), "\n");
    }
  }
  // An empty design name means no schema line with a name was met.
  if (!hasHash || designName.empty()) {
    error = path + ": no schema or hash line";
    return false;
  }
  if (h != stated) {
    error = path + ": content does not match its hash (file damaged or edited)";
    return false;
  }
  hash = stated;
  return true;
}

// What tells one state of a file from another; its status too, so a file made unreadable is
// read again.
struct Stamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  // Two stamps are equal only when every field is.
  bool operator==(const Stamp&) const = default;
};
bool StampOf(const std::string& path, Stamp& stamp) {
  struct stat st {};
  // A path that cannot be stat'ed, or is not a regular file, gets no stamp; ReadFile then reads it
  // in full on every call and remembers nothing.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<uint64_t>(st.st_size);
  // Seconds and nanoseconds combined into one count of nanoseconds.
  stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

// Files found intact, by path: an export checks Tarquen.rose when the plug-in starts and again
// when the schema is first used.
struct Intact {
  Stamp stamp;
  std::string designName;
  uint64_t hash = 0;
};
struct IntactFiles {
  std::mutex mutex;
  std::map<std::string, Intact, std::less<>> byPath;
};
IntactFiles& Known() {
  static IntactFiles* known = new IntactFiles;  // lives to process end, as the schemas do
  return *known;
}
}  // namespace

bool ReadFile(const std::string& path, std::string& designName, uint64_t& hash, std::string& error) {
  Stamp stamp;
  // The stamp is taken before reading. If the file changes during the read, the remembered stamp
  // is the older one, and the next call reads the file again.
  const bool stamped = StampOf(path, stamp);
  IntactFiles& known = Known();
  if (stamped) {
    std::lock_guard<std::mutex> lock(known.mutex);
    auto it = known.byPath.find(path);
    // On a hit nothing is read; the design name and hash are those found last time.
    if (it != known.byPath.end() && it->second.stamp == stamp) {
      designName = it->second.designName;
      hash = it->second.hash;
      return true;
    }
  }
  // The mutex is not held while reading, so two threads may read the same file at once; the later
  // store wins.
  if (!ReadWhole(path, designName, hash, error)) return false;
  if (stamped) {
    std::lock_guard<std::mutex> lock(known.mutex);
    // Only intact files are remembered; a failing file is read again on every call.
    known.byPath[path] = Intact{stamp, designName, hash};
  }
  return true;
}

const char* HeaderSchemaText() {
  return R"(SCHEMA HEADER_SECTION_SCHEMA;
ENTITY file_description; description : LIST [1:?] OF STRING (256); implementation_level : STRING (256); END_ENTITY;
ENTITY file_name; name : STRING (256); time_stamp : STRING (256); author : LIST [1:?] OF STRING (256);
  organization : LIST [1:?] OF STRING (256); preprocessor_version : STRING (256);
  originating_system : STRING (256); authorization : STRING (256); END_ENTITY;
ENTITY file_schema; schema_identifiers : LIST [1:?] OF STRING (1024); END_ENTITY;
ENTITY file_population; governing_schema : STRING; determination_method : STRING;
  governed_sections : OPTIONAL SET [1:?] OF STRING; END_ENTITY;
ENTITY section_language; section : OPTIONAL STRING; default_language : STRING; END_ENTITY;
ENTITY section_context; section : OPTIONAL STRING; context_identifiers : LIST [1:?] OF STRING; END_ENTITY;
END_SCHEMA;
)";
}

}  // namespace stepkit::dictionary

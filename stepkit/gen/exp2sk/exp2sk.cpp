// exp2sk: writes the early-bound C++ classes of an EXPRESS schema (one small
// header per entity, enumeration and select, a few table chunks) and the
// dictionary files of our own format. Run by the build; files whose content
// would not change are left untouched so that nothing recompiles.
//
//   exp2sk --schema FILE.exp --namespace NS --out DIR [--chunks N]
//          [--extensions FILE] [--only Entity,Entity,...]
//          [--design-name NAME [--dictionary FILE]] [--tree FILE]
//          [--extras-dictionary FILE] [--header-dictionary FILE]
//          [--stamp FILE]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stepkit/dictionary.h"
#include "stepkit/express.h"
#include "stepkit/typed_runtime.h"

namespace fs = std::filesystem;
using namespace stepkit;

namespace {

[[noreturn]] void Die(const std::string& msg) {
  std::fprintf(stderr, "exp2sk: %s\n", msg.c_str());
  std::exit(1);
}

std::string g_banner;  // first lines of every generated file
int g_written = 0, g_kept = 0;
std::set<fs::path> g_outputs;  // every file of this run

// Writes through a temporary file and a rename, only when the content changes.
void WriteFile(const fs::path& p, const std::string& content) {
  g_outputs.insert(p);
  {
    std::ifstream in(p, std::ios::binary);
    if (in) {
      std::ostringstream ss;
      ss << in.rdbuf();
      if (ss.str() == content) {
        ++g_kept;
        return;
      }
    }
  }
  fs::create_directories(p.parent_path());
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) Die("cannot write " + tmp.string());
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) Die("cannot rename " + tmp.string() + ": " + ec.message());
  ++g_written;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------
// Extension manifest: added operations and members of chosen classes.
struct Added {
  enum Kind { Op, Override, Function, Member } kind;
  std::string shape;    // fail, null-out, nothing, zero, false, body
  std::string param;    // null-out: the output parameter
  std::string decl;     // declaration as written
  std::string release;  // members: function releasing a non-null value, or "delete"
  std::string name;     // members: the member's name
  int line = 0;
};
struct ClassExt {
  std::vector<std::string> includes;
  std::vector<Added> items;
};

const std::set<std::string> kShapes = {"fail", "null-out", "nothing", "zero", "false", "body"};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r;");
  return s.substr(b, e - b + 1);
}

// Identifier ending `text` (after dropping a default value / initialiser).
std::string TrailingName(std::string text) {
  for (const char* cut : {"=", "{"}) {
    size_t p = text.find(cut);
    if (p != std::string::npos) text = text.substr(0, p);
  }
  text = Trim(text);
  size_t e = text.size();
  while (e && (std::isspace(static_cast<unsigned char>(text[e - 1])) || text[e - 1] == ']' || text[e - 1] == '[')) --e;
  size_t b = e;
  while (b && (std::isalnum(static_cast<unsigned char>(text[b - 1])) || text[b - 1] == '_')) --b;
  return text.substr(b, e - b);
}

std::string FirstParameter(const std::string& decl) {
  size_t open = decl.find('('), close = decl.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close <= open + 1) return "";
  std::string params = decl.substr(open + 1, close - open - 1);
  int depth = 0;
  size_t end = params.size();
  for (size_t i = 0; i < params.size(); ++i) {
    char c = params[i];
    if (c == '(' || c == '<')
      ++depth;
    else if (c == ')' || c == '>')
      --depth;
    else if (c == ',' && depth == 0) {
      end = i;
      break;
    }
  }
  return TrailingName(params.substr(0, end));
}

std::map<std::string, ClassExt> ReadManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) Die(path + ": cannot be opened");
  std::map<std::string, ClassExt> r;
  std::string line, cls;
  for (int n = 1; std::getline(in, line); ++n) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto where = [&](const std::string& what) { Die(path + ":" + std::to_string(n) + ": " + what); };
    std::istringstream ls(t);
    std::string word;
    ls >> word;
    std::string rest = Trim(t.substr(word.size()));
    if (word == "class") {
      cls = rest;
      if (cls.empty()) where("class without a name");
      r[cls];
      continue;
    }
    if (cls.empty() && word != "include") where("'" + word + "' before any 'class' line");
    ClassExt& ce = r[cls];  // "": includes for every class (in schema.h)
    if (word == "include") {
      if (rest.empty() || (rest[0] != '"' && rest[0] != '<')) where("include needs \"file\" or <file>");
      ce.includes.push_back(rest);
      continue;
    }
    Added a;
    a.line = n;
    if (word == "op" || word == "override" || word == "fn") {
      a.kind = word == "op" ? Added::Op : word == "fn" ? Added::Function : Added::Override;
      std::istringstream rs(rest);
      std::string shape;
      rs >> shape;
      std::string base = shape.substr(0, shape.find(':'));
      if (kShapes.count(base)) {
        a.shape = base;
        if (shape.find(':') != std::string::npos) a.param = shape.substr(shape.find(':') + 1);
        rest = Trim(rest.substr(shape.size()));
      } else if (a.kind == Added::Op) {
        where("op needs a body shape (fail, null-out, nothing, zero, false or body)");
      } else {
        a.shape = "body";
      }
      if (rest.find('(') == std::string::npos || rest.back() == '}') where("expected a function declaration");
      a.decl = rest;
      if (a.shape == "null-out") {
        if (a.param.empty()) a.param = FirstParameter(rest);
        if (a.param.empty()) where("null-out needs an output parameter");
      }
    } else if (word == "member") {
      a.kind = Added::Member;
      if (rest.rfind("release=", 0) == 0) {
        size_t sp = rest.find(' ');
        if (sp == std::string::npos) where("member without a declaration");
        a.release = rest.substr(8, sp - 8);
        rest = Trim(rest.substr(sp));
      }
      a.decl = rest;
      a.name = TrailingName(rest);
      if (a.name.empty()) where("member without a name");
    } else {
      where("unknown directive '" + word + "'");
    }
    ce.items.push_back(a);
  }
  return r;
}

std::string Body(const Added& a) {
  if (a.shape == "fail") return " { return 32768; }";
  if (a.shape == "null-out") return " {\n    if (" + a.param + ") *" + a.param + " = nullptr;\n    return 32768;\n  }";
  if (a.shape == "nothing") return " {}";
  if (a.shape == "zero") return " { return {}; }";
  if (a.shape == "false") return " { return false; }";
  return ";";
}

// ---------------------------------------------------------------------------
// Schema model.
struct Model {
  express::Schema s;
  std::map<std::string, const express::Type*> types;
  std::map<std::string, const express::Entity*> entities;
  std::map<std::string, std::string> upperToName;  // every named type
};

// What an attribute (or a select member) holds, for C++.
struct Acc {
  enum K { String, Binary, Integer, Real, Truth, Enum, Entity, Select, Aggregate } k;
  std::string name;             // Enum, Entity, Select: the type's name
  std::string view;             // Aggregate: view type
  std::set<std::string> enums;  // enumeration headers needed
};

Acc Resolve(const Model& m, const express::TypeRef& t, int depth = 0);

std::string ViewOf(const Model& m, const express::TypeRef& elem, std::set<std::string>& enums, int depth) {
  Acc a = Resolve(m, elem, depth + 1);
  enums.insert(a.enums.begin(), a.enums.end());
  switch (a.k) {
    case Acc::String:
    case Acc::Binary:
      return "stepkit::typed::ValueAggregate<const char*>";
    case Acc::Integer:
      return "stepkit::typed::ValueAggregate<int64_t>";
    case Acc::Real:
      return "stepkit::typed::ValueAggregate<double>";
    case Acc::Truth:
      return "stepkit::typed::ValueAggregate<uint8_t>";
    case Acc::Enum:
      return "stepkit::typed::EnumAggregate<" + a.name + ">";
    case Acc::Entity:
      return "stepkit::typed::EntityAggregate<" + a.name + ">";
    case Acc::Select:
      return "stepkit::typed::SelectAggregate<" + a.name + ">";
    case Acc::Aggregate:
      return "stepkit::typed::NestedAggregate<" + a.view + ">";
  }
  return "";
}

Acc Resolve(const Model& m, const express::TypeRef& t, int depth) {
  if (depth > 32) Die("type nesting too deep");
  Acc a{};
  switch (t.kind) {
    case express::TypeRef::Simple: {
      const std::string n = Upper(t.name);
      if (n == "STRING")
        a.k = Acc::String;
      else if (n == "BINARY")
        a.k = Acc::Binary;
      else if (n == "INTEGER")
        a.k = Acc::Integer;
      else if (n == "REAL" || n == "NUMBER")
        a.k = Acc::Real;
      else if (n == "BOOLEAN" || n == "LOGICAL")
        a.k = Acc::Truth;
      else
        Die("unknown simple type " + t.name);
      return a;
    }
    case express::TypeRef::Named: {
      auto e = m.entities.find(t.name);
      if (e != m.entities.end()) {
        a.k = Acc::Entity;
        a.name = e->first;
        return a;
      }
      auto ty = m.types.find(t.name);
      if (ty == m.types.end()) {
        auto up = m.upperToName.find(Upper(t.name));
        if (up == m.upperToName.end()) Die("unknown type " + t.name);
        express::TypeRef r = t;
        r.name = up->second;
        return Resolve(m, r, depth + 1);
      }
      const express::TypeRef& u = ty->second->underlying;
      if (u.kind == express::TypeRef::Enumeration) {
        a.k = Acc::Enum;
        a.name = ty->first;
        a.enums.insert(a.name);
        return a;
      }
      if (u.kind == express::TypeRef::Select) {
        a.k = Acc::Select;
        a.name = ty->first;
        return a;
      }
      return Resolve(m, u, depth + 1);
    }
    case express::TypeRef::Aggregate:
      a.k = Acc::Aggregate;
      a.view = ViewOf(m, *t.element, a.enums, depth);
      return a;
    default:
      Die("unsupported type expression");
  }
}

// Attribute names that would hide members of RoseObject or of the class.
const std::set<std::string> kReserved = {
    "Design",     "EntityId",    "Modified",     "MarkModified", "IsUnresolved", "IsTrashed",    "FindAttribute",
    "UsedIn",     "MoveToTrash", "MoveTo",       "Slots",        "SlotCount",    "IsSet",        "Unset",
    "GetInteger", "GetDouble",   "GetString",    "GetBinary",    "GetObject",    "GetEnum",      "GetBoolean",
    "GetLogical", "GetSelect",   "GetAggregate", "PutInteger",   "PutDouble",    "PutString",    "PutBinary",
    "PutObject",  "PutEnum",     "PutBoolean",   "PutLogical",   "PutSelect",    "PutAggregate", "PutFromText"};

// Static members of every generated class: an attribute of that name
// cannot get accessors.
const std::set<std::string> kClassMembers = {"Domain", "Create", "Construct_"};

struct AttrInfo {
  std::string name;
  const express::Attribute* src;
};

// Whether the class's destructor frees nothing: no class of its chain has a member the manifest
// adds (the generated classes keep their values in the instance's slots).
bool NothingToFree(const Model& m, const std::map<std::string, ClassExt>& ext, const express::Entity* e) {
  for (const express::Entity* c = e; c;) {
    if (auto x = ext.find(c->name); x != ext.end())
      for (const Added& a : x->second.items)
        if (a.kind == Added::Member) return false;
    auto it = c->subtypeOf.empty() ? m.entities.end() : m.entities.find(c->subtypeOf[0]);
    c = it == m.entities.end() ? nullptr : it->second;
  }
  return true;
}

std::vector<AttrInfo> AllAttributes(const Model& m, const express::Entity* e) {
  std::vector<const express::Entity*> chain;
  for (const express::Entity* c = e; c;) {
    chain.push_back(c);
    if (c->subtypeOf.empty()) break;
    if (c->subtypeOf.size() > 1) Die("entity " + c->name + ": multiple inheritance is not supported");
    auto it = m.entities.find(c->subtypeOf[0]);
    if (it == m.entities.end()) Die("entity " + c->name + ": unknown supertype " + c->subtypeOf[0]);
    c = it->second;
    if (chain.size() > 64) Die("supertype cycle at " + e->name);
  }
  std::vector<AttrInfo> r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const express::Attribute& a : (*it)->attributes)
      if (a.redeclares.empty()) r.push_back({a.name, &a});
  return r;
}

// ---------------------------------------------------------------------------
// Code.
std::string Ns;  // C++ namespace of the schema

void EmitAccessors(std::ostringstream& o, const Model& m, const std::string& entity, const AttrInfo& ai, unsigned index,
                   std::set<std::string>& enums) {
  const std::string n = ai.name;
  if (kClassMembers.count(n)) Die("attribute " + entity + "." + n + " clashes with a member of the generated class");
  // The accessors overload the RoseObject member of the same name (argument
  // types differ) instead of hiding it.
  if (kReserved.count(n)) o << "  using RoseObject::" << n << ";\n";
  const std::string i = std::to_string(index);
  Acc a = Resolve(m, ai.src->type);
  enums.insert(a.enums.begin(), a.enums.end());
  const std::string attr = "stepkit::typed::Attr(this, " + i + ")";
  o << "  // " << ai.name << (ai.src->optional ? " (optional)" : "") << "\n";
  switch (a.k) {
    case Acc::String:
      o << "  const char* " << n << "() const { return stepkit::typed::Str(this, " << i << "); }\n";
      o << "  int " << n << "(std::string_view v) { return RoseObject::PutString(" << attr << ", v); }\n";
      break;
    case Acc::Binary:
      o << "  const char* " << n << "() const { return stepkit::typed::Str(this, " << i << "); }\n";
      o << "  int " << n << "(std::string_view hex) { return RoseObject::PutBinary(" << attr << ", hex); }\n";
      break;
    case Acc::Integer:
      o << "  int64_t " << n << "() const { return stepkit::typed::Int(this, " << i << "); }\n";
      o << "  int " << n << "(int64_t v) { return RoseObject::PutInteger(" << attr << ", v); }\n";
      break;
    case Acc::Real:
      o << "  double " << n << "() const { return stepkit::typed::Real(this, " << i << "); }\n";
      o << "  int " << n << "(double v) { return RoseObject::PutDouble(" << attr << ", v); }\n";
      break;
    case Acc::Truth:
      o << "  uint8_t " << n << "() const { return stepkit::typed::Truth(this, " << i << "); }\n";
      o << "  int " << n << "(uint8_t truth) { return RoseObject::PutBoolean(" << attr << ", truth); }\n";
      break;
    case Acc::Enum:
      o << "  " << a.name << " " << n << "() const { return static_cast<" << a.name << ">(stepkit::typed::Enum(this, "
        << i << ")); }\n";
      o << "  int " << n << "(" << a.name << " v) { return RoseObject::PutEnum(" << attr
        << ", static_cast<int>(v)); }\n";
      break;
    case Acc::Entity:
      o << "  template <class T = " << a.name << ">\n  T* " << n
        << "() const { return rose_cast<T>(stepkit::typed::Obj(this, " << i << ")); }\n";
      o << "  template <class T = " << a.name << ">\n  int " << n
        << "(std::type_identity_t<T>* v) { return RoseObject::PutObject(" << attr << ", v); }\n";
      break;
    case Acc::Select:
      o << "  template <class S = " << a.name << ">\n  S " << n << "() const { return S(stepkit::typed::Sel(this, " << i
        << ")); }\n";
      o << "  template <class S = " << a.name << ">\n  int " << n
        << "(const std::type_identity_t<S>& v) { return RoseObject::PutSelect(" << attr << ", v.get()); }\n";
      break;
    case Acc::Aggregate:
      o << "  " << a.view << " " << n << "() const { return " << a.view << "(stepkit::typed::Agg(this, " << i
        << ")); }\n";
      o << "  int " << n << "(const " << a.view << "& v) { return RoseObject::PutAggregate(" << attr
        << ", v.get()); }\n";
      o << "  " << a.view << " init_" << n << "() { return " << a.view << "(stepkit::typed::InitAggregate(this, " << i
        << ")); }\n";
      break;
  }
  o << "  bool isset_" << n << "() const { return stepkit::typed::IsSet(this, " << i << "); }\n";
  o << "  void unset_" << n << "() { stepkit::typed::Unset(this, " << i << "); }\n";
}

std::string EntityHeader(const Model& m, const express::Entity* e, const std::vector<AttrInfo>& all, size_t own0,
                         const ClassExt* ext, unsigned globalIndex) {
  std::ostringstream body;
  std::set<std::string> enums;
  for (size_t k = own0; k < all.size(); ++k) EmitAccessors(body, m, e->name, all[k], static_cast<unsigned>(k), enums);
  std::ostringstream o;
  o << g_banner << "#pragma once\n\n";
  const std::string base = e->subtypeOf.empty() ? "RoseObject" : e->subtypeOf[0];
  if (e->subtypeOf.empty())
    o << "#include \"" << Ns << "/schema.h\"\n";
  else
    o << "#include \"" << Ns << "/" << base << ".h\"\n";
  for (const std::string& en : enums) o << "#include \"" << Ns << "/" << en << ".h\"\n";
  if (ext)
    for (const std::string& inc : ext->includes) o << "#include " << inc << "\n";
  o << "\nnamespace " << Ns << " {\n\n";
  o << "class " << e->name << " : public " << base << " {\n public:\n";
  o << "  static RoseDomain* Domain() { return detail::Domain(" << globalIndex << "); }\n";
  if (!e->abstract) {
    o << "  // A new instance in `design` (detached and caller-owned when null).\n";
    o << "  static " << e->name << "* Create(RoseDesign* design);\n";
    o << "  static RoseObject* Construct_(void* memory);\n";
  }
  o << "  ~" << e->name << "() override;\n\n";
  o << body.str();
  if (ext && !ext->items.empty()) {
    o << "\n  // Added by the system.\n";
    for (const Added& a : ext->items) {
      if (a.kind == Added::Op)
        o << "  virtual " << a.decl << Body(a) << "\n";
      else if (a.kind == Added::Override)
        o << "  " << a.decl << " override" << Body(a) << "\n";
      else if (a.kind == Added::Function)
        o << "  " << a.decl << Body(a) << "\n";
      else
        o << "  " << a.decl << ";\n";
    }
  }
  o << "\n protected:\n  " << e->name << "() = default;\n};\n\n}  // namespace " << Ns << "\n";
  return o.str();
}

std::string EnumHeader(const express::Type* t) {
  std::ostringstream o;
  o << g_banner << "#pragma once\n\nnamespace " << Ns << " {\n\n";
  o << "enum " << t->name << " : int {\n  " << t->name << "__unset = -1";
  for (const std::string& lit : t->underlying.items) o << ",\n  " << t->name << "_" << Upper(lit);
  o << "\n};\n\n}  // namespace " << Ns << "\n";
  return o.str();
}

// Leaf members of a select, through nested selects, first occurrence kept.
void SelectLeaves(const Model& m, const express::Type* t, std::vector<std::string>& out, std::set<std::string>& seen,
                  int depth) {
  if (depth > 32) Die("select nesting too deep at " + t->name);
  for (const std::string& item : t->underlying.items) {
    auto ty = m.types.find(item);
    if (ty != m.types.end() && ty->second->underlying.kind == express::TypeRef::Select) {
      SelectLeaves(m, ty->second, out, seen, depth + 1);
      continue;
    }
    if (seen.insert(item).second) out.push_back(item);
  }
}

std::string SelectHeader(const Model& m, const express::Type* t) {
  std::vector<std::string> leaves;
  std::set<std::string> seen;
  SelectLeaves(m, t, leaves, seen, 0);
  std::ostringstream body;
  std::set<std::string> enums;
  for (const std::string& leaf : leaves) {
    express::TypeRef r;
    r.kind = express::TypeRef::Named;
    r.name = leaf;
    Acc a = Resolve(m, r);
    enums.insert(a.enums.begin(), a.enums.end());
    const std::string f = "_" + leaf;
    body << "  bool is_" << f << "() const { return Is(\"" << leaf << "\"); }\n";
    switch (a.k) {
      case Acc::String:
      case Acc::Binary:
        body << "  const char* " << f << "() const { return is_" << f << "() ? s_->GetString() : nullptr; }\n";
        body << "  int " << f << "(std::string_view v) { return Choose(\"" << leaf << "\") ? s_->PutString(v) : 0; }\n";
        break;
      case Acc::Integer:
        body << "  int64_t " << f << "() const { return is_" << f << "() ? s_->GetInteger() : ROSE_NULL_INT; }\n";
        body << "  int " << f << "(int64_t v) { return Choose(\"" << leaf << "\") ? s_->PutInteger(v) : 0; }\n";
        break;
      case Acc::Real:
        body << "  double " << f << "() const { return is_" << f << "() ? s_->GetDouble() : ROSE_NULL_REAL; }\n";
        body << "  int " << f << "(double v) { return Choose(\"" << leaf << "\") ? s_->PutDouble(v) : 0; }\n";
        break;
      case Acc::Truth:
        body << "  uint8_t " << f << "() const { return is_" << f
             << "() ? s_->GetBoolean() : uint8_t(ROSE_NULL_BOOL); }\n";
        body << "  int " << f << "(uint8_t truth) { return Choose(\"" << leaf << "\") ? s_->PutBoolean(truth) : 0; }\n";
        break;
      case Acc::Enum:
        body << "  " << a.name << " " << f << "() const { return static_cast<" << a.name << ">(is_" << f
             << "() ? s_->GetEnum() : ROSE_NULL_ENUM); }\n";
        body << "  int " << f << "(" << a.name << " v) { return Choose(\"" << leaf
             << "\") ? s_->PutEnum(static_cast<int>(v)) : 0; }\n";
        break;
      case Acc::Entity:
        body << "  template <class T = " << a.name << ">\n  T* " << f << "() const { return is_" << f
             << "() ? rose_cast<T>(s_->GetObject()) : nullptr; }\n";
        body << "  template <class T = " << a.name << ">\n  int " << f
             << "(std::type_identity_t<T>* v) { return Choose(\"" << leaf << "\") ? s_->PutObject(v) : 0; }\n";
        break;
      case Acc::Select:
        break;  // flattened above
      case Acc::Aggregate:
        body << "  " << a.view << " " << f << "() const { return " << a.view << "(is_" << f
             << "() ? s_->GetAggregate() : nullptr); }\n";
        body << "  int " << f << "(const " << a.view << "& v) { return Choose(\"" << leaf
             << "\") ? s_->PutAggregate(v.get()) : 0; }\n";
        break;
    }
  }
  std::ostringstream o;
  o << g_banner << "#pragma once\n\n#include \"" << Ns << "/schema.h\"\n";
  for (const std::string& en : enums) o << "#include \"" << Ns << "/" << en << ".h\"\n";
  o << "\nnamespace " << Ns << " {\n\n";
  o << "// A view of a select value; members of nested selects are reached directly.\n";
  o << "class " << t->name << " : public stepkit::typed::SelectView {\n public:\n";
  o << "  using SelectView::SelectView;\n";
  o << "  static RoseDomain* Domain() {\n    static RoseDomain* d = detail::Type(\"" << t->name
    << "\");\n    return d;\n  }\n";
  o << "  static " << t->name << " Create(RoseDesign* design) { return " << t->name
    << "(RoseSelect::Create(Domain(), design)); }\n\n";
  o << body.str() << "};\n\n}  // namespace " << Ns << "\n";
  return o.str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Dictionary files: one record per line, tab-separated.
namespace {

using stepkit::dictionary::Records;

std::string HashText(uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string DictionaryFile(const std::string& records, const std::string& attribution) {
  return stepkit::dictionary::FileText(records, attribution);
}

// The system's own aggregate classes added to the IFC2X3 design schema, in
// their order of registration: sets of entity references.
const struct OwnAggregate {
  const char* name;
  const char* element;
} kOwnAggregates[] = {{"SetOfIfcOpeningElement", "IfcOpeningElement"}, {"SetOfIfcRelAggregates", "IfcRelAggregates"}};

std::string ExtrasRecords() {
  std::string r = "schema Tarquen keystone_extensions\n";
  for (const OwnAggregate& a : kOwnAggregates) r += std::string("T\t") + a.name + "\tSET[0:?] " + a.element + "\n";
  return r;
}

// Header of an own aggregate class: the set, made in a design (Create) or
// empty and owned by its creator (constructor, on the stack or with new).
std::string OwnAggregateHeader(const OwnAggregate& a) {
  std::ostringstream o;
  const std::string n = a.name;
  o << g_banner << "#pragma once\n\n#include <new>\n\n#include \"" << Ns << "/schema.h\"\n\nnamespace " << Ns
    << " {\n\n";
  o << "// The system's own SET OF " << a.element << " (type \"" << n << "\" of the schema Tarquen);\n"
    << "// add() leaves a present member alone.\n";
  o << "class " << n << " : public stepkit::typed::RoseAggregateOf<" << a.element << "> {\n public:\n";
  o << "  // Empty, outside any design, owned by its creator.\n";
  o << "  " << n << "() : RoseAggregateOf(Domain()) {}\n";
  o << "  // In the design (null: on the heap, owned by the caller); null when the\n"
    << "  // class is not registered.\n";
  o << "  static " << n << "* Create(RoseDesign* design) {\n"
    << "    RoseDomain* d = Domain();\n"
    << "    return d ? dynamic_cast<" << n << "*>(RoseAggregate::Create(d, design)) : nullptr;\n  }\n";
  o << "  // The registered type (null when registration failed).\n";
  o << "  static RoseDomain* Domain() {\n"
    << "    static RoseDomain* d = detail::Type(\"" << n << "\");\n"
    << "    return d && d->AggregateFactory() && d->AggregateFactory()->construct == &Construct_ ? d : nullptr;\n  }\n";
  // Defined once, in the library (schema.cpp): Domain() compares its address with the registered one
  // in programs and libraries that bind calls to their own functions.
  o << "  static RoseAggregate* Construct_(void* memory);\n\n";
  o << " private:\n  struct Made {};\n  explicit " << n << "(Made) {}\n};\n\n}  // namespace " << Ns << "\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0 || i + 1 >= argc)
      Die("bad argument '" + a + "' (see the comment at the top of exp2sk.cpp)");
    opt[a.substr(2)] = argv[++i];
  }
  auto get = [&](const char* k) { return opt.count(k) ? opt[k] : std::string(); };
  const std::string schemaPath = get("schema"), outDir = get("out");
  Ns = get("namespace");

  // Dictionary files that do not need the EXPRESS file.
  const std::string extrasRecords = ExtrasRecords();
  express::Schema header;
  std::string error;
  if (!express::Parse(stepkit::dictionary::HeaderSchemaText(), header, error)) Die("header schema: " + error);
  const std::string headerRecords = Records(header, "HEADER_SECTION_SCHEMA");
  const std::string ownAttribution = "# stepkit dictionary\n";
  if (!get("extras-dictionary").empty())
    WriteFile(get("extras-dictionary"), DictionaryFile(extrasRecords, ownAttribution));
  if (!get("header-dictionary").empty())
    WriteFile(get("header-dictionary"), DictionaryFile(headerRecords, ownAttribution));
  if (schemaPath.empty()) {
    if (get("extras-dictionary").empty() && get("header-dictionary").empty()) Die("--schema FILE.exp is required");
    if (!get("stamp").empty()) std::ofstream(get("stamp"), std::ios::trunc) << "generated\n";
    return 0;
  }

  Model m;
  if (!express::ParseFile(schemaPath, m.s, error)) Die(schemaPath + ": " + error);
  const std::string source = fs::path(schemaPath).filename().string();
  const std::string attribution =
      "# from " + source + " (schema " + m.s.name + "), copyright buildingSMART International Ltd.\n";
  const std::string designName = get("design-name").empty() ? m.s.name : get("design-name");
  const std::string records = Records(m.s, designName);
  if (!get("dictionary").empty()) WriteFile(get("dictionary"), DictionaryFile(records, attribution));
  if (!get("tree").empty()) {
    std::ifstream in(schemaPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    WriteFile(get("tree"), express::Compact(m.s, text.str()));
  }
  if (Ns.empty() || outDir.empty()) Die("--namespace and --out are required with --schema");

  g_banner = "// Generated by exp2sk from " + source + " (schema " + m.s.name +
             ", copyright buildingSMART International Ltd.).\n// Do not edit.\n";
  for (const express::Type& t : m.s.types) {
    m.types[t.name] = &t;
    m.upperToName[Upper(t.name)] = t.name;
  }
  for (const express::Entity& e : m.s.entities) {
    m.entities[e.name] = &e;
    m.upperToName[Upper(e.name)] = e.name;
  }

  std::map<std::string, ClassExt> ext;
  if (!get("extensions").empty()) ext = ReadManifest(get("extensions"));
  ClassExt global;
  if (ext.count("")) {
    global = ext[""];
    ext.erase("");
  }
  for (const auto& [cls, ce] : ext)
    if (!m.entities.count(cls)) Die(get("extensions") + ": class " + cls + " is not an entity of " + m.s.name);

  // Entities to generate: all, or the named ones with their supertypes.
  std::set<std::string> only;
  if (!get("only").empty()) {
    std::stringstream ss(get("only"));
    std::string n;
    while (std::getline(ss, n, ',')) {
      for (auto it = m.entities.find(n); it != m.entities.end();) {
        only.insert(it->first);
        it = it->second->subtypeOf.empty() ? m.entities.end() : m.entities.find(it->second->subtypeOf[0]);
      }
      if (!m.entities.count(n)) Die("--only: no entity " + n);
    }
    for (const auto& [cls, ce] : ext)
      if (!only.count(cls)) Die("--only leaves out extended class " + cls);
  }
  std::vector<const express::Entity*> gen;
  for (const express::Entity& e : m.s.entities)
    if (only.empty() || only.count(e.name)) gen.push_back(&e);

  // Everything that can fail is checked before the first file is written.
  for (const express::Entity* e : gen)
    for (const AttrInfo& a : AllAttributes(m, e)) {
      if (kClassMembers.count(a.name))
        Die("attribute " + e->name + "." + a.name + " clashes with a member of the generated class");
      Resolve(m, a.src->type);
    }
  for (const express::Type& t : m.s.types) {
    if (t.underlying.kind != express::TypeRef::Select) continue;
    std::vector<std::string> leaves;
    std::set<std::string> seen;
    SelectLeaves(m, &t, leaves, seen, 0);
    for (const std::string& leaf : leaves) {
      express::TypeRef r;
      r.name = leaf;
      Resolve(m, r);
    }
  }

  const fs::path dir = fs::path(outDir) / Ns;
  // The system's design schema has dictionary files to check at start-up.
  const bool withFiles = !get("design-name").empty();
  const int chunks = get("chunks").empty() ? 8 : std::stoi(get("chunks"));
  if (chunks < 1 || chunks > 256) Die("--chunks out of range");

  // fwd.h and schema.h
  {
    std::ostringstream o;
    o << g_banner << "#pragma once\n\nnamespace " << Ns << " {\n";
    for (const express::Entity& e : m.s.entities) o << "class " << e.name << ";\n";
    for (const express::Type& t : m.s.types) {
      if (t.underlying.kind == express::TypeRef::Select) o << "class " << t.name << ";\n";
      if (t.underlying.kind == express::TypeRef::Enumeration) o << "enum " << t.name << " : int;\n";
    }
    o << "}  // namespace " << Ns << "\n";
    WriteFile(dir / "fwd.h", o.str());
  }
  {
    std::ostringstream o;
    o << g_banner
      << "#pragma once\n\n#include <atomic>\n#include <cstdint>\n#include <string>\n#include <string_view>\n#include "
         "<type_traits>\n\n"
      << "#include \"stepkit/rose.h\"\n#include \"stepkit/typed.h\"\n#include \"" << Ns << "/fwd.h\"\n";
    for (const std::string& inc : global.includes) o << "#include " << inc << "\n";
    o << "\n";
    o << "namespace " << Ns << " {\n\n";
    o << "// Loads the schema " << m.s.name << " and registers the factories of these classes, once per\n"
      << "// process; false (with a report) when the loaded dictionary does not fit them.\n";
    o << "bool Init();\n";
    o << "// Registers the factories again (they replace those of another library of\n"
      << "// classes of the same schema); answers as Init.\n";
    o << "bool InstallFactories();\n";
    o << "// The schema name, and the content hashes of the dictionary files this\n// library was generated with.\n";
    o << "inline constexpr const char* kSchemaName = \"" << m.s.name << "\";\n";
    o << "inline constexpr uint64_t kDictionaryHash = 0x" << HashText(typed::DictionaryHash(records)) << "ull;\n";
    o << "inline constexpr uint64_t kExtensionsDictionaryHash = 0x" << HashText(typed::DictionaryHash(extrasRecords))
      << "ull;\n";
    o << "inline constexpr uint64_t kHeaderDictionaryHash = 0x" << HashText(typed::DictionaryHash(headerRecords))
      << "ull;\n";
    if (withFiles) {
      o << "// Checks the three dictionary files in `folder` (the system's application\n"
        << "// folder) against this library: each must exist, be intact and have the\n"
        << "// hash above. False with a report naming the first file that fails.\n";
      o << "bool CheckDictionaryFiles(const std::string& folder);\n";
    }
    o << "\n";
    // A class's domain is asked for every instance made or tested: once the schema is in place it is
    // one load from the table, made inline in the caller.
    o << "namespace detail {\n"
      << "extern RoseDomain* g_domains[" << std::max<size_t>(gen.size(), 1) << "];\n"
      << "extern std::atomic<bool> g_ok;\n"
      << "// Loads the schema first (Init), then answers from the table.\n"
      << "RoseDomain* DomainAfterInit(unsigned index);\n"
      << "inline RoseDomain* Domain(unsigned index) {\n"
      << "  return g_ok.load(std::memory_order_acquire) ? g_domains[index] : DomainAfterInit(index);\n}\n"
      << "RoseDomain* Type(const char* name);\n}  // namespace detail\n\n";
    o << "}  // namespace " << Ns << "\n";
    WriteFile(dir / "schema.h", o.str());
  }

  // Type headers.
  for (const express::Type& t : m.s.types) {
    if (t.underlying.kind == express::TypeRef::Enumeration)
      WriteFile(dir / (t.name + ".h"), EnumHeader(&t));
    else if (t.underlying.kind == express::TypeRef::Select)
      WriteFile(dir / (t.name + ".h"), SelectHeader(m, &t));
  }

  if (withFiles)
    for (const OwnAggregate& a : kOwnAggregates) {
      if (!m.entities.count(a.element)) Die(std::string("own aggregate ") + a.name + ": no entity " + a.element);
      WriteFile(dir / (std::string(a.name) + ".h"), OwnAggregateHeader(a));
    }

  // Entity headers and chunks.
  std::vector<std::ostringstream> chunkCode(chunks), chunkRows(chunks), chunkIncludes(chunks);
  std::vector<size_t> chunkCount(chunks, 0);
  for (size_t k = 0; k < gen.size(); ++k) {
    const express::Entity* e = gen[k];
    std::vector<AttrInfo> all = AllAttributes(m, e);
    size_t own = 0;
    for (const express::Attribute& a : e->attributes)
      if (a.redeclares.empty()) ++own;
    const ClassExt* ce = ext.count(e->name) ? &ext[e->name] : nullptr;
    WriteFile(dir / (e->name + ".h"), EntityHeader(m, e, all, all.size() - own, ce, static_cast<unsigned>(k)));

    const size_t c = k * chunks / gen.size();
    chunkIncludes[c] << "#include \"" << Ns << "/" << e->name << ".h\"\n";
    std::ostringstream& o = chunkCode[c];
    o << e->name << "::~" << e->name << "() {";
    bool any = false;
    if (ce)
      for (const Added& a : ce->items)
        if (a.kind == Added::Member && !a.release.empty()) {
          o << "\n  if (" << a.name << ") "
            << (a.release == "delete"     ? "delete " + a.name
                : a.release == "delete[]" ? "delete[] " + a.name
                                          : a.release + "(" + a.name + ")")
            << ";";
          any = true;
        }
    o << (any ? "\n}\n" : "}\n");
    if (!e->abstract) {
      o << "RoseObject* " << e->name << "::Construct_(void* memory) { return new (memory) " << e->name << "(); }\n";
      // Made by the class's own factory (the one registered), the instance is of the class: no cast
      // to check.
      o << e->name << "* " << e->name << "::Create(RoseDesign* design) {\n"
        << "  RoseDomain* d = Domain();\n"
        << "  RoseObject* o = RoseObject::Create(d, design);\n"
        << "  if (o && d->Factory().construct == &Construct_) return static_cast<" << e->name << "*>(o);\n"
        << "  " << e->name << "* t = rose_cast<" << e->name << ">(o);\n"
        << "  if (o && !t) stepkit::typed::Misfit(o, \"" << Ns << "\");\n  return t;\n}\n";
    }
    std::string names;
    for (const AttrInfo& a : all) names += (names.empty() ? "" : " ") + a.name;
    chunkRows[c] << "    {\"" << e->name << "\", \"" << names << "\", " << all.size() << ", "
                 << (e->abstract ? "0" : "sizeof(" + e->name + ")") << ", "
                 << (e->abstract ? "nullptr" : "&" + e->name + "::Construct_") << ", "
                 << (NothingToFree(m, ext, e) ? "true" : "false") << "},\n";
    ++chunkCount[c];
  }
  for (int c = 0; c < chunks; ++c) {
    std::ostringstream o;
    o << g_banner << "#include <new>\n\n" << chunkIncludes[c].str() << "#include \"stepkit/typed_runtime.h\"\n\n";
    o << "namespace " << Ns << " {\n\n" << chunkCode[c].str() << "\nnamespace detail {\n";
    o << "extern const stepkit::typed::EntityRow kChunk" << c << "[];\n";
    o << "extern const size_t kChunk" << c << "Size;\n";
    if (chunkCount[c])
      o << "const stepkit::typed::EntityRow kChunk" << c << "[] = {\n" << chunkRows[c].str() << "};\n";
    else
      o << "const stepkit::typed::EntityRow kChunk" << c << "[1] = {};\n";
    o << "const size_t kChunk" << c << "Size = " << chunkCount[c] << ";\n";
    o << "}  // namespace detail\n\n}  // namespace " << Ns << "\n";
    WriteFile(dir / ("chunk_" + std::to_string(c) + ".cpp"), o.str());
  }
  {
    std::ostringstream o;
    o << g_banner << "#include <atomic>\n#include <mutex>\n#include <string>\n\n#include \"" << Ns << "/schema.h\"\n";
    if (withFiles)
      for (const OwnAggregate& a : kOwnAggregates) o << "#include \"" << Ns << "/" << a.name << ".h\"\n";
    o << "#include \"stepkit/typed_runtime.h\"\n\n";
    o << "namespace " << Ns << "::detail {\n";
    for (int c = 0; c < chunks; ++c)
      o << "extern const stepkit::typed::EntityRow kChunk" << c << "[];\nextern const size_t kChunk" << c << "Size;\n";
    o << "namespace {\nconst stepkit::typed::EntityRow* const kChunks[] = {";
    for (int c = 0; c < chunks; ++c) o << (c ? ", " : "") << "kChunk" << c;
    o << "};\n}  // namespace\nRoseDomain* g_domains[" << std::max<size_t>(gen.size(), 1) << "];\n";
    o << "std::atomic<bool> g_ok{false};\nnamespace {\nstd::mutex g_mutex;\nstd::string g_failedDir;\nbool g_failed = "
         "false;\n";
    o << "bool Install() {\n  const size_t sizes[] = {";
    for (int c = 0; c < chunks; ++c) o << (c ? ", " : "") << "kChunk" << c << "Size";
    o << "};\n  if (!stepkit::typed::InstallClasses(kSchemaName, kChunks, sizes, " << chunks
      << ", g_domains, true))\n    return false;\n";
    if (withFiles) {
      o << "  // The system's own aggregate classes, in this order; a failure is reported\n"
        << "  // and leaves that class unregistered (its Domain() null).\n";
      for (const OwnAggregate& a : kOwnAggregates)
        o << "  stepkit::typed::RegisterOwnAggregate(\"" << a.name << "\", \"" << designName << "\", \"" << a.element
          << "\", {sizeof(" << a.name << "), &" << a.name << "::Construct_});\n";
    }
    o << "  return true;\n}\n}  // namespace\n\n";
    o << "RoseDomain* DomainAfterInit(unsigned index) {\n  " << Ns << "::Init();\n  return g_domains[index];\n}\n";
    o << "RoseDomain* Type(const char* name) {\n  " << Ns << "::Init();\n"
      << "  RoseSchema* s = RoseSchema::Find(kSchemaName);\n  return s ? s->FindType(name) : nullptr;\n}\n";
    o << "}  // namespace " << Ns << "::detail\n\n";
    o << "namespace " << Ns << " {\n";
    o << "bool Init() {\n  if (detail::g_ok.load(std::memory_order_acquire)) return true;\n"
      << "  std::lock_guard<std::mutex> lock(detail::g_mutex);\n"
      << "  if (detail::g_ok.load()) return true;\n"
      << "  // A failure is retried only once the schema folder or path has changed.\n"
      << "  std::string dir = RoseInterface::SchemaDir();\n"
      << "  for (const std::string& p : RoseInterface::SchemaPath::Get()) dir += \"\\n\" + p;\n"
      << "  if (detail::g_failed && dir == detail::g_failedDir) return false;\n"
      << "  if (detail::Install()) {\n    detail::g_ok.store(true, std::memory_order_release);\n    return true;\n  }\n"
      << "  detail::g_failed = true;\n  detail::g_failedDir = dir;\n  return false;\n}\n";
    o << "bool InstallFactories() {\n  if (!Init()) return false;\n  return detail::Install();\n}\n";
    if (withFiles)
      for (const OwnAggregate& a : kOwnAggregates)
        o << "RoseAggregate* " << a.name << "::Construct_(void* memory) { return new (memory) " << a.name
          << "(Made{}); }\n";
    if (withFiles)
      o << "bool CheckDictionaryFiles(const std::string& folder) {\n"
        << "  const uint64_t expected[3] = {kDictionaryHash, kExtensionsDictionaryHash, kHeaderDictionaryHash};\n"
        << "  for (int i = 0; i < 3; ++i) {\n"
        << "    std::string name, error;\n    uint64_t hash = 0;\n"
        << "    const std::string path = folder + \"/\" + stepkit::typed::kDictionaryFiles[i];\n"
        << "    if (!stepkit::typed::ReadDictionaryFile(path, name, hash, error)) {\n"
        << "      RoseErrorReporter::Report(1, error);\n      return false;\n    }\n"
        << "    if (hash != expected[i]) {\n"
        << "      RoseErrorReporter::Report(1, path + \": dictionary differs from the one the classes were generated "
           "from\");\n"
        << "      return false;\n    }\n  }\n  return true;\n}\n";
    o << "}  // namespace " << Ns << "\n";
    WriteFile(dir / "schema.cpp", o.str());
  }
  // Files of an earlier run that this one did not make (fewer chunks, fewer
  // classes) would otherwise linger in the class folder.
  int removed = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && !g_outputs.count(entry.path())) {
      fs::remove(entry.path());
      ++removed;
    }
  if (!get("stamp").empty()) {
    std::ofstream(get("stamp"), std::ios::trunc) << "generated\n";
  }
  std::printf("exp2sk: %s -> %s: %zu classes, %d files written, %d unchanged, %d removed\n", m.s.name.c_str(),
              dir.string().c_str(), gen.size(), g_written, g_kept, removed);
  return 0;
}

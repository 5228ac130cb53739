// Run-time schema dictionary built from the EXPRESS syntax tree.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "stepkit/where.h"

#include "stepkit/dictionary.h"
#include "stepkit/express.h"
#include "stepkit/rose.h"
#include "internal.h"

#ifndef STEPKIT_DEFAULT_SCHEMA_DIR
// Last choice of DirOf, after SetSchemaDir's folder and the two environment variables; a relative
// folder is taken from the process's working directory.
#define STEPKIT_DEFAULT_SCHEMA_DIR "../shared/schemas"
#endif
#ifndef STEPKIT_TREE_DIR
#define STEPKIT_TREE_DIR ""
#endif

using namespace stepkit;

// Name lookup, built-in types and the lazily compiled rules of one schema; RoseSchema owns it and
// deletes it last in its destructor.
struct RoseSchema::Maps {
  UpperMap<RoseDomain*> byName;  // every named type, upper-case keys
  // Indexed by RoseKind; Build keeps the first simple type of each kind, so REAL, being listed
  // before NUMBER, is the Real built-in.
  RoseDomain* builtin[16] = {};
  // The EXPRESS tree, for the rules, which are compiled at first use: kept when the schema was read
  // from a text in memory, else read again from its file, while that has the text it had.
  std::unique_ptr<express::Schema> source;
  std::string sourcePath;
  // Hash of the file's text when the schema was loaded; Rules compares it with the hash of a fresh
  // read and refuses a file that no longer matches.
  uint64_t sourceHash = 0;
  // Makes the compile in Rules happen once per schema, even when threads ask at the same time; a
  // failed read is not tried again.
  std::once_flag rulesOnce;
  std::unique_ptr<where::Program> rules;
};

// member_ is the name behind an underscore ("Label" gives "_Label"), the form FindSelectPath
// accepts. TableAdd's result is kept, and a zero index is later taken to mean the table was full.
RoseDomain::RoseDomain(RoseSchema* schema, std::string name, int typeCode)
    : name_(std::move(name)), upper_(ToUpper(name_)), member_("_" + name_), schema_(schema), typeCode_(typeCode) {
  tableIndex_ = TableAdd(this);
}

RoseDomain::~RoseDomain() { TableRemove(this); }

bool RoseDomain::IsSimple() const {
  switch (typeCode_) {
    case ROSE_INTEGER:
    case ROSE_REAL:
    case ROSE_NUMBER:
    case ROSE_BOOLEAN:
    case ROSE_LOGICAL:
    case ROSE_BINARY:
    case ROSE_STRING:
      return true;
    default:
      return false;
  }
}

// Nearest supertype first, root last; empty for a root entity or a non-entity.
std::vector<RoseDomain*> RoseDomain::Supertypes() const {
  std::vector<RoseDomain*> r;
  for (RoseDomain* d = supertype_; d; d = d->supertype_) r.push_back(d);
  return r;
}

// attributes_ holds the inherited attributes ahead of the entity's own, so this also finds a
// supertype's attribute by name, in any case.
RoseAttribute* RoseDomain::FindAttribute(std::string_view name) const {
  // Later (more derived) declarations first is irrelevant: IFC names are unique.
  for (RoseAttribute* a : attributes_)
    if (EqualsNoCase(a->Name(), name)) return a;
  return nullptr;
}

int RoseDomain::EnumeratorIndex(std::string_view name) const {
  // Accepts the encoded form with dots, so ".TRUE." and "true" both match an enumerator TRUE; the
  // result is the position in the declared list.
  if (name.size() >= 2 && name.front() == '.' && name.back() == '.') name = name.substr(1, name.size() - 2);
  for (size_t i = 0; i < enumerators_.size(); ++i)
    if (EqualsNoCase(enumerators_[i], name)) return static_cast<int>(i);
  return -1;
}

const char* RoseDomain::EnumeratorName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= enumerators_.size()) return nullptr;
  return enumerators_[index].c_str();
}

// Searches the direct members first, then descends into members that resolve to selects. On
// success path ends with the matching member, preceded by each nested select passed through: with
// select A holding select B holding X, looking for X from A gives [B, X]. The depth limit stops
// selects that contain each other.
static bool SelectPath(const RoseDomain* sel, std::string_view member, std::vector<RoseDomain*>& path, int depth) {
  if (depth > 32) return false;
  // The kept upper-case name: its length rejects most members without a scan.
  for (RoseDomain* m : sel->SelectMembers()) {
    if (EqualsNoCase(m->UpperName(), member)) {
      path.push_back(m);
      return true;
    }
  }
  for (RoseDomain* m : sel->SelectMembers()) {
    const RoseDomain* r = m->Resolved();
    if (r && r->IsSelect()) {
      path.push_back(m);
      if (SelectPath(r, member, path, depth + 1)) return true;
      // Drops the nested select again when the member is not under it, so path holds only the
      // chain that succeeded.
      path.pop_back();
    }
  }
  return false;
}

std::vector<RoseDomain*> RoseDomain::FindSelectPath(std::string_view member) const {
  std::vector<RoseDomain*> path;
  // Strips the underscore of the member_ form, so "_X" and "X" find the same member.
  if (!member.empty() && member.front() == '_') member.remove_prefix(1);
  // A defined type whose chain ends in a select is searched as that select; any other type gives
  // an empty path.
  const RoseDomain* self = Resolved();
  if (self && self->IsSelect()) SelectPath(self, member, path, 0);
  return path;
}

// Follows defined types to the first type that is not one, stopping after 64 steps so a cycle
// cannot loop forever; null when a chain ends without an underlying type.
const RoseDomain* RoseDomain::ResolveChain() const {
  const RoseDomain* d = this;
  for (int i = 0; d && d->typeCode_ == ROSE_DEFINED && i < 64; ++i) d = d->underlying_;
  return d;
}

// The kind is copied from the domain here and not followed later, so Build creates attributes only
// after KindOf has set the kind of every domain.
RoseAttribute::RoseAttribute(RoseDomain* owner, std::string name, RoseDomain* domain, bool optional, uint32_t index)
    : name_(std::move(name)),
      owner_(owner),
      domain_(domain),
      kind_(domain->Kind()),
      optional_(optional),
      index_(index) {}

// Attributes go first while their domains still exist; maps_ goes last because domains were
// registered in it.
RoseSchema::~RoseSchema() {
  for (RoseAttribute* a : attributes_) delete a;
  for (RoseDomain* d : domains_) delete d;
  delete maps_;
}

// Names of up to 128 characters are upper-cased into the stack buffer; longer ones go through an
// allocated ToUpper copy. The map's keys are upper-case, so a lookup in any case finds the same
// type.
RoseDomain* RoseSchema::FindType(std::string_view name) const {
  char buffer[128];  // the upper-case key of a name of ordinary length, without allocating
  if (name.size() > sizeof buffer) {
    auto it = maps_->byName.find(ToUpper(name));
    return it == maps_->byName.end() ? nullptr : it->second;
  }
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = UpperChar(name[i]);
  auto it = maps_->byName.find(std::string_view(buffer, name.size()));
  return it == maps_->byName.end() ? nullptr : it->second;
}

// The caller must pass an upper-case name: no conversion is done. A name of a type that is not an
// entity gives null.
RoseDomain* RoseSchema::FindEntityUpper(std::string_view upperName) const {
  auto it = maps_->byName.find(upperName);
  return (it == maps_->byName.end() || !it->second->IsEntity()) ? nullptr : it->second;
}

RoseDomain* RoseSchema::Builtin(RoseKind k) const { return maps_->builtin[static_cast<int>(k)]; }

// ---------------------------------------------------------------------------
class RoseSchemaBuilder {
 public:
  RoseSchemaBuilder(const express::Schema& src, RoseSchema& dst) : src_(src), s_(dst) {}

  // Keeps a parsed tree in the schema so Rules needs no file; used when the text is at hand in
  // memory.
  static void Keep(RoseSchema& s, express::Schema&& tree) {
    s.maps_->source = std::make_unique<express::Schema>(std::move(tree));
  }
  // Records where the tree can be read again, instead of keeping it, together with the text's hash
  // as loaded.
  static void Remember(RoseSchema& s, const std::string& path, uint64_t textHash) {
    s.maps_->sourcePath = path;
    s.maps_->sourceHash = textHash;
  }
  static const where::Program* Rules(const RoseSchema* s) {
    if (!s || !s->maps_) return nullptr;
    RoseSchema::Maps& m = *s->maps_;
    // A schema with neither a kept tree nor a remembered path gets no rules, and this returns
    // null.
    std::call_once(m.rulesOnce, [&] {
      if (!m.source && !m.sourcePath.empty()) {
        auto tree = std::make_unique<express::Schema>();
        std::string error;
        uint64_t hash = 0;
        if (!express::ReadFile(m.sourcePath, STEPKIT_TREE_DIR, *tree, error, &hash))
          RoseErrorReporter::Report(1, error + ": the rules of schema " + s->Name() + " are not checked");
        else if (hash != m.sourceHash)
          RoseErrorReporter::Report(
              1, m.sourcePath + " has changed since schema " + s->Name() + " was loaded: its rules are not checked");
        else
          m.source = std::move(tree);
      }
      if (m.source) m.rules = std::make_unique<where::Program>(*m.source, s);
    });
    return m.rules.get();
  }

  // Runs in passes: every type and entity is registered by name first, so that the passes which
  // resolve names can use types declared later in the text. Any failure sets error and returns
  // false, leaving the partly built schema to be deleted by the caller.
  bool Build(std::string& error) {
    s_.name_ = src_.name;
    s_.designName_ = src_.name == "IFC2X3" ? "Tarquen" : src_.name;
    s_.maps_ = new RoseSchema::Maps();
    static const struct {
      const char* name;
      int code;
      RoseKind kind;
    } simple[] = {{"INTEGER", ROSE_INTEGER, RoseKind::Integer}, {"REAL", ROSE_REAL, RoseKind::Real},
                  {"NUMBER", ROSE_NUMBER, RoseKind::Real},      {"BOOLEAN", ROSE_BOOLEAN, RoseKind::Boolean},
                  {"LOGICAL", ROSE_LOGICAL, RoseKind::Logical}, {"BINARY", ROSE_BINARY, RoseKind::Binary},
                  {"STRING", ROSE_STRING, RoseKind::String}};
    for (const auto& sd : simple) {
      RoseDomain* d = Add(sd.name, sd.code);
      d->kind_ = sd.kind;
      // Plain emplace rather than Register: a built-in name is never reported as a duplicate here,
      // while a declared type of the same name then fails in Register.
      s_.maps_->byName.emplace(d->upper_, d);
      if (!s_.maps_->builtin[static_cast<int>(sd.kind)]) s_.maps_->builtin[static_cast<int>(sd.kind)] = d;
    }
    for (const express::Type& t : src_.types) {
      int code = ROSE_DEFINED;
      if (t.underlying.kind == express::TypeRef::Enumeration)
        code = ROSE_ENUMERATION;
      else if (t.underlying.kind == express::TypeRef::Select)
        code = ROSE_SELECT;
      else if (t.underlying.kind == express::TypeRef::Aggregate)
        code = AggregateCode(t.underlying.name);
      // Only the type code is chosen here; underlying types, literals and members are filled in
      // the later pass, once all names exist.
      if (!Register(Add(t.name, code), error)) return false;
    }
    for (const express::Entity& e : src_.entities) {
      RoseDomain* d = Add(e.name, ROSE_ENTITY);
      d->abstract_ = e.abstract;
      d->kind_ = RoseKind::Entity;
      if (!Register(d, error)) return false;
      // entities_ keeps the source order, which entityIndex_ numbers below.
      s_.entities_.push_back(d);
    }
    // Types: underlying, literals, members.
    for (const express::Type& t : src_.types) {
      RoseDomain* d = s_.FindType(t.name);
      const express::TypeRef& u = t.underlying;
      if (u.kind == express::TypeRef::Enumeration) {
        d->enumerators_ = u.items;
        d->kind_ = RoseKind::Enum;
      } else if (u.kind == express::TypeRef::Select) {
        d->kind_ = RoseKind::Select;
        for (const std::string& m : u.items) {
          RoseDomain* md = s_.FindType(m);
          if (!md) return Fail(error, "select " + t.name + ": unknown member " + m);
          d->members_.push_back(md);
        }
      } else if (u.kind == express::TypeRef::Aggregate) {
        if (!FillAggregate(d, u, error)) return false;
      } else {
        // A defined type; its width and fixed flag apply to STRING and BINARY declarations such as
        // STRING(255) FIXED.
        d->underlying_ = Resolve(u, error);
        if (!d->underlying_) return false;
        d->width_ = u.width;
        d->fixed_ = u.fixed;
      }
    }
    // Defined types take the kind of what they stand for, followed through chains. It has to wait
    // until every underlying_ is set, since a type may name one declared after it.
    for (RoseDomain* d : s_.domains_) KindOf(d, 0);
    // Entities: supertypes and numbering.
    for (const express::Entity& e : src_.entities) {
      RoseDomain* d = s_.FindType(e.name);
      // Only a single supertype is supported, so supertypes form a tree and Number can order it.
      if (e.subtypeOf.size() > 1) return Fail(error, "entity " + e.name + ": multiple inheritance is not supported");
      if (!e.subtypeOf.empty()) {
        RoseDomain* sup = s_.FindType(e.subtypeOf[0]);
        if (!sup || !sup->IsEntity()) return Fail(error, "entity " + e.name + ": unknown supertype " + e.subtypeOf[0]);
        d->supertype_ = sup;
        sup->subtypes_.push_back(d);
      }
    }
    // entityIndex_ follows source order; pre_ and post_ come from a walk of each supertype tree
    // from its root.
    int counter = 0, index = 0;
    for (RoseDomain* d : s_.entities_) {
      d->entityIndex_ = index++;
      if (!d->supertype_) Number(d, counter, 0);
    }
    // Attributes, in supertype-first order.
    std::unordered_map<const RoseDomain*, const express::Entity*> srcOf;
    for (const express::Entity& e : src_.entities) srcOf[s_.FindType(e.name)] = &e;
    std::vector<RoseDomain*> order(s_.entities_);
    // Each supertype's pre_ is below its subtypes', so in this order a supertype's attributes are
    // complete before any subtype copies them.
    std::sort(order.begin(), order.end(), [](RoseDomain* a, RoseDomain* b) { return a->pre_ < b->pre_; });
    for (RoseDomain* d : order) {
      const express::Entity& e = *srcOf[d];
      if (d->supertype_) {
        // Inherited attributes keep their positions: a subtype of an entity with three attributes
        // gives its first own attribute index 3.
        d->attributes_ = d->supertype_->attributes_;
        d->derived_ = d->supertype_->derived_;
      }
      for (const express::Attribute& a : e.attributes) {
        // A redeclared attribute keeps its inherited slot and type.
        if (!a.redeclares.empty()) continue;  // refines a type; no new parameter
        RoseDomain* type = Resolve(a.type, error);
        if (!type) return Fail(error, "entity " + e.name + "." + a.name + ": " + error);
        auto attr = std::unique_ptr<RoseAttribute>(
            new RoseAttribute(d, a.name, type, a.optional, static_cast<uint32_t>(d->attributes_.size())));
        d->attributes_.push_back(attr.get());
        d->derived_.push_back(false);
        s_.attributes_.push_back(attr.release());
      }
      for (const express::Derived& dv : e.derived) {
        // Only derived attributes that redeclare an inherited one are kept, as a flag on that
        // slot; subtypes copy the flags from their supertype, so they hold below it too.
        if (dv.redeclares.empty()) continue;
        RoseAttribute* a = d->FindAttribute(dv.name);
        if (!a) return Fail(error, "entity " + e.name + ": derived " + dv.name + " redeclares nothing");
        d->derived_[a->Index()] = true;
      }
    }
    for (const express::Entity& e : src_.entities) {
      RoseDomain* d = s_.FindType(e.name);
      for (const express::Inverse& inv : e.inverses) {
        RoseDomain* ent = s_.FindType(inv.entity);
        if (!ent) return Fail(error, "entity " + e.name + ": inverse of unknown " + inv.entity);
        // The last field is whether the inverse's type is an aggregate (SET or BAG) rather than a
        // single reference.
        d->inverses_.push_back({inv.name, ent, inv.attribute, inv.type.kind == express::TypeRef::Aggregate});
      }
    }
    for (RoseDomain* d : s_.domains_) {
      // A zero table index means TableAdd had no room; this is checked after the whole build,
      // since anonymous domains are added during resolution too.
      if (!d->TableIndex()) return Fail(error, kTableFull);
      // Cached after every underlying type is set; Resolved() is what FindSelectPath reads.
      d->resolved_ = d->ResolveChain();
    }
    return true;
  }

 private:
  static bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }
  // Any name other than LIST, SET or BAG is treated as ARRAY.
  static int AggregateCode(const std::string& k) {
    return k == "LIST" ? ROSE_LIST : k == "SET" ? ROSE_SET : k == "BAG" ? ROSE_BAG : ROSE_ARRAY;
  }
  // The schema's domains_ takes ownership; the domain is not made findable by name, which is the
  // job of Register or the caller.
  RoseDomain* Add(const std::string& name, int code) {
    auto d = std::unique_ptr<RoseDomain>(new RoseDomain(&s_, name, code));
    s_.domains_.push_back(d.get());
    return d.release();
  }
  bool Register(RoseDomain* d, std::string& error) {
    if (!s_.maps_->byName.emplace(d->upper_, d).second) return Fail(error, "duplicate type " + std::string(d->Name()));
    return true;
  }
  // "?" or an empty bound gives the default, as does text that is not wholly a decimal number; so
  // [1:?] gives lower 1 and upper -1.
  static int64_t Bound(const std::string& text, int64_t otherwise) {
    if (text.empty() || text == "?") return otherwise;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return (end && *end == 0) ? v : otherwise;
  }
  bool FillAggregate(RoseDomain* d, const express::TypeRef& u, std::string& error) {
    d->kind_ = RoseKind::Aggregate;
    d->lower_ = Bound(u.lower, 0);
    d->upper_bound_ = Bound(u.upper, -1);
    // A SET always holds unique elements; other aggregates do only when declared UNIQUE.
    d->unique_ = u.unique || d->typeCode_ == ROSE_SET;
    d->optionalElements_ = u.optionalElements;
    d->underlying_ = Resolve(*u.element, error);
    return d->underlying_ != nullptr;
  }
  RoseDomain* Resolve(const express::TypeRef& t, std::string& error) {
    switch (t.kind) {
      case express::TypeRef::Named: {
        RoseDomain* d = s_.FindType(t.name);
        if (!d) error = "unknown type " + t.name;
        return d;
      }
      case express::TypeRef::Simple: {
        RoseDomain* d = s_.FindType(t.name);
        // Without a width the shared built-in domain is returned, so every plain STRING is the
        // same domain.
        if (t.width < 0 || !d) return d;
        // STRING(n) as an anonymous type keeps its width.
        RoseDomain* w = Add(t.name, d->typeCode_);
        w->kind_ = d->kind_;
        w->width_ = t.width;
        w->fixed_ = t.fixed;
        return w;
      }
      case express::TypeRef::Aggregate: {
        RoseDomain* elem = Resolve(*t.element, error);
        if (!elem) return nullptr;
        // Names the type from the aggregate's word and its element, so LIST of IfcLabel is named
        // "ListOfIfcLabel".
        std::string kind = t.name.substr(0, 1) + ToLower(t.name.substr(1));
        RoseDomain* d = Add(kind + "Of" + elem->Name(), AggregateCode(t.name));
        if (!FillAggregate(d, t, error)) return nullptr;
        // emplace keeps an existing entry, so later aggregates of the same name stay owned by the
        // schema but are not found by name.
        s_.maps_->byName.emplace(d->upper_, d);  // first of that name is findable
        return d;
      }
      default:
        error = "unsupported type expression";
        return nullptr;
    }
  }
  // Kinds already set are returned at once, as is the current kind after 64 steps, so a cycle of
  // defined types stops with kind None.
  RoseKind KindOf(RoseDomain* d, int depth) {
    if (d->kind_ != RoseKind::None || depth > 64) return d->kind_;
    if (d->typeCode_ == ROSE_DEFINED && d->underlying_) d->kind_ = KindOf(d->underlying_, depth + 1);
    return d->kind_;
  }
  // Pre-order numbering: a domain's pre_ and those of all its subtypes fill the range from its
  // pre_ up to its post_. A root A with subtypes B and C gives A 0..3, B 1..2, C 2..3.
  void Number(RoseDomain* root, int& counter, int depth) {
    root->pre_ = counter++;
    for (RoseDomain* s : root->subtypes_) Number(s, counter, depth + 1);
    root->post_ = counter;
  }

  const express::Schema& src_;
  RoseSchema& s_;
};

// ---------------------------------------------------------------------------
namespace {

// One process-wide instance behind Reg(); every member is read or written under mutex.
struct Registry {
  std::mutex mutex;
  // By the schema's key (kSchemaKeys): a key is looked up on every Find, for each class a caller
  // names, so without building a string or hashing one.
  std::unique_ptr<RoseSchema> loaded[3];
  // Set when a file-backed schema failed to load, so Find does not read the file again;
  // SetSchemaDir clears the flags.
  bool failed[3] = {};
  std::string dir;
  // Dictionary files on the schema path, checked when the path has changed.
  std::vector<std::string> path;
  // Insert and Set raise pathGeneration; CheckPath compares the two numbers and checks the path
  // again only after a change.
  uint64_t pathGeneration = 0, checkedGeneration = 0;
  // Set when IFC2X3 is loaded, and compared by CheckPath with the hash of each Tarquen.rose it
  // reads.
  uint64_t tarquenHash = 0;  // of the dictionary read from the EXPRESS file
  bool refused = false;
  std::string refusal;
};

// The schemas Find knows, by FILE_SCHEMA name ("Tarquen" is IFC2X3's design schema).
constexpr const char* kSchemaKeys[3] = {"IFC2X3", "IFC4", "HEADER_SECTION_SCHEMA"};

// The position of `name`, given in any case, in kSchemaKeys; -1 when unknown.
int SchemaKey(std::string_view name) {
  // "TARQUEN" is accepted as another name of IFC2X3, so both share slot 0.
  if (EqualsNoCase(name, "IFC2X3") || EqualsNoCase(name, "TARQUEN")) return 0;
  if (EqualsNoCase(name, "IFC4")) return 1;
  if (EqualsNoCase(name, "HEADER_SECTION_SCHEMA")) return 2;
  return -1;
}

Registry& Reg() {
  // Allocated and never freed, so the schemas are not destroyed at exit.
  static Registry* r = new Registry;  // lives to process end: domains are referenced everywhere
  return *r;
}

std::unique_ptr<RoseSchema> BuildFrom(const express::Schema& tree, std::string& error);

}  // namespace

RoseSchema* RoseSchema::Load(const std::string& path, std::string& error) {
  express::Schema tree;
  if (!express::ParseFile(path, tree, error)) return nullptr;
  std::unique_ptr<RoseSchema> s = BuildFrom(tree, error);
  // A schema loaded this way keeps its whole tree, so its rules never need the file again.
  if (s) RoseSchemaBuilder::Keep(*s, std::move(tree));
  return s.release();
}

const where::Program* where::RulesOf(const RoseSchema* s) { return RoseSchemaBuilder::Rules(s); }

namespace {
std::unique_ptr<RoseSchema> BuildFrom(const express::Schema& tree, std::string& error) {
  std::unique_ptr<RoseSchema> s(new RoseSchema());
  RoseSchemaBuilder b(tree, *s);
  if (!b.Build(error)) return nullptr;
  return s;
}
}  // namespace

namespace {
// The EXPRESS folder; called with the registry locked. Find asks it only to load a schema: a schema
// is looked up by name for every element some callers write.
std::string DirOf(const Registry& r) {
  // Precedence: a folder given to SetSchemaDir, then STEPKIT_SCHEMA_DIR, then HSA_SCHEMA_DIR, then
  // the compile-time default.
  if (!r.dir.empty()) return r.dir;
  if (const char* e = std::getenv("STEPKIT_SCHEMA_DIR"); e && *e) return e;
  if (const char* e = std::getenv("HSA_SCHEMA_DIR"); e && *e) return e;
  return STEPKIT_DEFAULT_SCHEMA_DIR;
}

// The design schema "Tarquen" against "Tarquen.rose" on the schema path.
// Called with the registry locked; answers whether the schema may be used.
bool CheckPath(Registry& r) {
  // The answer of the last check stands until the path changes, which keeps the per-Find call
  // cheap.
  if (r.checkedGeneration == r.pathGeneration) return !r.refused;
  r.checkedGeneration = r.pathGeneration;
  r.refused = false;
  // An empty path accepts the schema without any report.
  if (r.path.empty()) return true;
  // Only the first directory that holds Tarquen.rose decides; later directories are not read.
  for (const std::string& dir : r.path) {
    const std::string file = dir + "/Tarquen.rose";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    std::string name, error;
    uint64_t hash = 0;
    if (!dictionary::ReadFile(file, name, hash, error))
      r.refusal = error;
    else if (hash != r.tarquenHash || name != "Tarquen")
      r.refusal = file + ": dictionary differs from the one read from the EXPRESS file";
    else
      return true;
    r.refused = true;
    return false;
  }
  // No file on a non-empty path is only a warning and accepts the schema; a file that cannot be
  // read or differs refuses it.
  RoseErrorReporter::Report(2, "no Tarquen.rose on the schema path; the dictionary of the EXPRESS file is used");
  return true;
}
}  // namespace

RoseSchema* RoseSchema::Find(std::string_view name) {
  const int k = SchemaKey(name);
  if (k < 0) {
    RoseErrorReporter::Report(1, "unknown schema '" + std::string(name) + "'");
    return nullptr;
  }
  const std::string_view key = kSchemaKeys[k];
  // The header schema has no file: it is parsed from text compiled into the library.
  const char* file = k == 0 ? "IFC2X3_TC1.exp" : k == 1 ? "IFC4_ADD2_TC1.exp" : nullptr;
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto usable = [&](RoseSchema* s) -> RoseSchema* {
    // Only IFC2X3 is checked against the schema path; it is checked on each Find, cached or not,
    // so a path set after loading still takes effect.
    if (k != 0 || CheckPath(r)) return s;
    RoseErrorReporter::Report(1, r.refusal + ": schema Tarquen refuses to create or read designs");
    return nullptr;
  };
  if (r.loaded[k]) return usable(r.loaded[k].get());
  std::string error, path;
  uint64_t textHash = 0;
  std::unique_ptr<RoseSchema> s;
  express::Schema tree;
  if (!file) {
    if (express::Parse(dictionary::HeaderSchemaText(), tree, error)) s = BuildFrom(tree, error);
  } else {
    // Only file-backed schemas consult failed; the header schema is parsed again after a failure.
    if (r.failed[k]) return nullptr;
    path = DirOf(r) + "/" + file;
    if (express::ReadFile(path, STEPKIT_TREE_DIR, tree, error, &textHash)) s = BuildFrom(tree, error);
  }
  if (!s) {
    r.failed[k] = true;
    RoseErrorReporter::Report(1, "schema " + std::string(key) + " cannot be loaded: " + error);
    return nullptr;
  }
  // Has to run before the tree is freed below, as it reads the records from the tree.
  if (k == 0) r.tarquenHash = dictionary::Hash(dictionary::Records(tree, s->DesignName()));
  // A schema file's tree is read again if its rules are ever checked: an export never does.
  if (file) {
    RoseSchemaBuilder::Remember(*s, path, textHash);
    // The tree and the text it came from took about as much of the heap as the dictionary keeps: its
    // pages go back, or they would stay resident under the first file read.
    tree = express::Schema();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  } else {
    RoseSchemaBuilder::Keep(*s, std::move(tree));
  }
  RoseSchema* raw = s.get();
  r.loaded[k] = std::move(s);
  return usable(raw);
}

// A position past the end appends; the generation bump makes the next Find of IFC2X3 check the
// path again.
void RoseInterface::SchemaPath::Insert(size_t position, const std::string& dir) {
  std::lock_guard<std::mutex> lock(Reg().mutex);
  auto& p = Reg().path;
  p.insert(p.begin() + static_cast<std::ptrdiff_t>(std::min(position, p.size())), dir);
  ++Reg().pathGeneration;
}

std::vector<std::string> RoseInterface::SchemaPath::Get() {
  std::lock_guard<std::mutex> lock(Reg().mutex);
  return Reg().path;
}

void RoseInterface::SchemaPath::Set(const std::vector<std::string>& dirs) {
  std::lock_guard<std::mutex> lock(Reg().mutex);
  Reg().path = dirs;
  ++Reg().pathGeneration;
}

void RoseInterface::SetSchemaDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(Reg().mutex);
  Reg().dir = dir;
  // Schemas that failed under the old folder are tried again; schemas already loaded stay as they
  // are.
  std::fill(std::begin(Reg().failed), std::end(Reg().failed), false);
}

std::string RoseInterface::SchemaDir() {
  std::lock_guard<std::mutex> lock(Reg().mutex);
  return DirOf(Reg());
}

RoseDomain* RoseDomain::Find(RoseSchema* schema, std::string_view name) {
  return schema ? schema->FindType(name) : nullptr;
}

RoseDomain* RoseDomain::Find(RoseDesign* design, std::string_view name) {
  // A null design means the current design; with none current the result is null.
  if (!design) design = RoseDesign::Current();
  return design ? Find(design->Schema(), name) : nullptr;
}

bool RoseTypeRegistry::RegisterAggregate(std::string_view name, std::string_view schema, std::string_view element,
                                         int kind, const RoseAggregateFactory& factory) {
  const std::string what = "aggregate class '" + std::string(name) + "': ";
  // Called before the registry lock is taken below: Find takes the same non-recursive mutex, and
  // calling it under the lock would deadlock.
  RoseSchema* s = RoseSchema::Find(schema);
  if (!s) {
    RoseErrorReporter::Report(1, what + "schema '" + std::string(schema) + "' is not available");
    return false;
  }
  if (kind != ROSE_SET && kind != ROSE_BAG && kind != ROSE_LIST) {
    RoseErrorReporter::Report(1, what + "only SET, BAG or LIST can be registered");
    return false;
  }
  // The factory must construct objects at least as large as a RoseAggregate.
  if (!factory.construct || factory.size < sizeof(RoseAggregate)) {
    RoseErrorReporter::Report(1, what + "no factory");
    return false;
  }
  RoseDomain* e = s->FindType(element);
  if (!e || !e->IsEntity()) {
    RoseErrorReporter::Report(1, what + "'" + std::string(element) + "' is no entity of " + s->Name());
    return false;
  }
  // The lock serializes changes to the schema's name map and domains_ with other registrations and
  // with Find.
  std::lock_guard<std::mutex> lock(Reg().mutex);
  if (name.empty() || s->FindType(name)) {
    RoseErrorReporter::Report(1, what + "the schema already has a type of that name");
    return false;
  }
  auto d = std::unique_ptr<RoseDomain>(new RoseDomain(s, std::string(name), kind));
  // Returning here lets the unique_ptr delete the domain, whose destructor takes it out of the
  // table again.
  if (!d->TableIndex()) {
    RoseErrorReporter::Report(1, what + kTableFull);
    return false;
  }
  d->kind_ = RoseKind::Aggregate;
  d->underlying_ = e;
  d->unique_ = kind == ROSE_SET;
  // A deque keeps its elements in place when one is appended, so each domain's pointer into it
  // stays valid for the process's life.
  static std::deque<RoseAggregateFactory>* factories = new std::deque<RoseAggregateFactory>;  // process lifetime
  factories->push_back(factory);
  d->aggregateFactory_ = &factories->back();
  s->maps_->byName.emplace(d->upper_, d.get());
  s->domains_.push_back(d.release());
  return true;
}

bool RoseTypeRegistry::RegisterAggregate(std::string_view name, std::string_view schema, const RoseDomain* element,
                                         int kind, const RoseAggregateFactory& factory) {
  RoseSchema* s = RoseSchema::Find(schema);
  // An element from another schema is refused here, since the other overload looks the element up
  // by name in this schema. A null element is passed on as an empty name.
  if (s && element && element->Schema() != s) {
    RoseErrorReporter::Report(
        1, "aggregate class '" + std::string(name) + "': element " + element->Name() + " is of another schema");
    return false;
  }
  return RegisterAggregate(name, schema, element ? std::string_view(element->Name()) : std::string_view(), kind,
                           factory);
}

// The rules of an EXPRESS schema as the checker evaluates them: WHERE rules
// of defined types and entities, UNIQUE rules, derived attributes and the
// cardinality of inverse attributes. Each expression is compiled once per
// schema into a small tree and evaluated per instance.
//
// The evaluator knows the operators, QUERY, aggregate initialisers,
// intervals, enumeration literals and the built-in functions ABS, BLENGTH,
// EXISTS, HIINDEX, LENGTH, LOINDEX, NVL, SIZEOF, SQRT, TYPEOF and USEDIN.
// A rule that calls a function of the schema (or reads a derived attribute
// that does) is not evaluated: it is counted as such, never guessed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stepkit/rose.h"

namespace stepkit::express {
struct Schema;
}

namespace stepkit::where {

// A value while evaluating. Aggregates are views: of an instance's
// aggregate, of a list the evaluator built, or of the instances found
// through an inverse attribute.
struct Value {
  enum Kind : uint8_t {
    None,
    Int,
    Real,
    Logical,
    String,
    Binary,
    Enum,
    EnumName,
    Entity,
    Aggregate,
    List,
    Objects,
    Types
  };
  Kind kind = None;  // None: indeterminate ("?")
  uint8_t truth = ROSE_UNKNOWN;
  // The named type when known (defined type, enumeration, aggregate type);
  // Types: the type of the value TYPEOF was asked for.
  const RoseDomain* type = nullptr;
  union {
    int64_t i;
    double r;
    const char* s;  // String, Binary; EnumName upper-case
    int e;
    RoseObject* o;  // Entity; Types of an entity
    const RoseAggregate* a;
    const std::vector<Value>* list;
    const std::vector<RoseObject*>* objects;
  };
  Value() : i(0) {}
};

enum class Truth : uint8_t { False, True, Unknown, NotEvaluated };

struct Rule {
  int index = 0;                      // in Program::Rules()
  const RoseDomain* owner = nullptr;  // entity or defined type
  std::string label;                  // "WR31"
  std::string text;                   // the expression as written
  int root = -1;                      // -1: not evaluated
  std::string why;                    // why not ("calls IfcCurveDim")
  std::vector<std::string> reads;     // attributes of SELF it names, for messages
};

// Instances of `entity` (with subtypes) referring to an instance through
// `attribute`: an inverse attribute, or USEDIN.
struct Referrers {
  const RoseDomain* entity = nullptr;
  const RoseAttribute* attribute = nullptr;
};

struct InverseRule {
  const RoseDomain* owner = nullptr;
  std::string name;
  int referrers = -1;  // index in Program::AllReferrers()
  int64_t lower = 0, upper = -1;
};

struct UniqueRule {
  int index = 0;  // among the schema's UNIQUE rules
  const RoseDomain* owner = nullptr;
  std::string label;
  std::vector<const RoseAttribute*> attributes;
};

// What applies to the instances of one entity type (supertypes included).
struct EntityRules {
  std::vector<const Rule*> where;
  std::vector<const UniqueRule*> unique;
  std::vector<const InverseRule*> inverses;  // lower bound 1 or more
};

struct Node;

class Program {
 public:
  // Compiles the rules of `src`, the EXPRESS tree `schema` was built from.
  Program(const express::Schema& src, const RoseSchema* schema);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Null when instances of the entity have nothing to check.
  const EntityRules* ForEntity(const RoseDomain* entity) const;
  // WHERE rules of a named type (defined or aggregate) and of the types it
  // is defined as; null for none.
  const std::vector<const Rule*>* ForType(const RoseDomain* type) const;
  const std::vector<Referrers>& AllReferrers() const { return referrers_; }
  size_t UniqueCount() const { return uniques_.size(); }
  // Every WHERE rule, of types then of entities, in schema order.
  const std::vector<std::unique_ptr<Rule>>& Rules() const { return rules_; }

  // Compiles an expression in the context of an entity or defined type
  // (SELF); for tests. The root, or -1 with `why`.
  int Compile(std::string_view text, const RoseDomain* context, std::string& why);

  struct Accessor {
    enum Kind : uint8_t { Missing, Explicit, Derived, Inverse };
    Kind kind = Missing;
    int index = -1;  // slot; node of the derived expression (-1: not evaluated); referrers
    const RoseAttribute* attribute = nullptr;
  };
  // An attribute of an entity by upper-case name, derived redeclarations first.
  Accessor Resolve(const RoseDomain* entity, std::string_view upperName) const;

 private:
  friend class Compiler;
  friend class Evaluator;
  int ReferrersOf(const RoseDomain* entity, const RoseAttribute* attribute);

  const RoseSchema* schema_;
  std::vector<Node> nodes_;
  int variables_ = 0;
  std::deque<std::string> texts_;             // literals the nodes point to
  std::unordered_set<std::string> literals_;  // every enumerator of the schema, upper-case
  std::vector<std::unique_ptr<Rule>> rules_;
  std::vector<std::unique_ptr<UniqueRule>> uniques_;
  std::vector<std::unique_ptr<InverseRule>> inverses_;
  std::vector<Referrers> referrers_;
  std::unordered_map<const RoseDomain*, EntityRules> entities_;
  std::vector<std::pair<const RoseDomain*, std::vector<const Rule*>>> types_;  // sorted
  // Per declaring entity, upper-case name -> node of a derived expression
  // (-1: not evaluated), or -> referrers of an inverse attribute.
  std::unordered_map<const RoseDomain*, std::unordered_map<std::string, int>> derived_, inverse_;
};

// The compiled rules of a schema read from EXPRESS (compiled at the first
// call; null for the header schema).
const Program* RulesOf(const RoseSchema* schema);

// The instances referring to one through Referrers.
class Referents {
 public:
  virtual ~Referents() = default;
  virtual const std::vector<RoseObject*>& Of(const RoseObject* target, int referrers) = 0;
};
// Those of a design, in design order, gathered at the first question about
// each Referrers.
std::unique_ptr<Referents> DesignReferents(RoseDesign* design, const Program& p);

// Evaluates compiled rules; one per check (it keeps caches), one thread.
class Evaluator {
 public:
  Evaluator(const Program& p, Referents& referents);
  ~Evaluator();
  // An entity's rule with SELF the instance, a type's rule with SELF the value.
  Truth Check(const Rule& rule, RoseObject* self);
  Truth Check(const Rule& rule, const Value& self);
  // Evaluates a node compiled with Program::Compile (tests).
  Truth Test(int root, const Value& self);
  // The value of an attribute of an instance by name (explicit, derived or
  // inverse), as text for messages.
  std::string AttributeText(RoseObject* o, const std::string& upperName);

  // A slot's value read as its declared type.
  static Value FromRaw(uint64_t raw, const RoseDomain* type);
  static std::string Text(const Value& v);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stepkit::where

// EXPRESS (ISO 10303-11) long-form reader: turns a schema file into a plain
// syntax tree. It is the input of the run-time dictionary (dictionary.h) and
// of build-time code generators; it knows nothing of the object store.
//
// Kept: TYPE (simple, defined, ENUMERATION, SELECT, aggregates with bounds),
// ENTITY (ABSTRACT, SUPERTYPE/SUBTYPE, explicit attributes with OPTIONAL,
// DERIVE with redeclarations, INVERSE, UNIQUE and WHERE as text).
// FUNCTION, RULE and PROCEDURE bodies are skipped; only their count is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stepkit::express {

// A type expression as written in the schema.
struct TypeRef {
  enum Kind { Named, Simple, Aggregate, Enumeration, Select, Generic };
  Kind kind = Named;
  // Named: the referenced type or entity; Simple: INTEGER, REAL, NUMBER,
  // BOOLEAN, LOGICAL, BINARY or STRING; Aggregate: LIST, SET, BAG or ARRAY.
  std::string name;
  int width = -1;      // STRING(n) / BINARY(n); -1 when unbounded
  bool fixed = false;  // ... FIXED
  // Aggregate bounds as written ("?" for an open upper bound; may be an
  // expression in DERIVE clauses).
  std::string lower, upper;
  bool unique = false;            // LIST OF UNIQUE ...
  bool optionalElements = false;  // ARRAY OF OPTIONAL ...
  std::shared_ptr<TypeRef> element;
  std::vector<std::string> items;  // enumeration literals or select members
};

struct Type {
  std::string name;
  TypeRef underlying;
  std::vector<std::string> where;  // "label : expression" texts
};

struct Attribute {
  std::string name;
  // Non-empty for "SELF\Entity.name" redeclarations: the supertype that
  // declared the attribute. A redeclaration adds no new attribute.
  std::string redeclares;
  TypeRef type;
  bool optional = false;
};

struct Derived {
  std::string name;
  std::string redeclares;  // as for Attribute
  TypeRef type;
  std::string expression;
};

struct Inverse {
  std::string name;
  TypeRef type;           // the entity, or an aggregate of it
  std::string entity;     // the referring entity
  std::string attribute;  // its attribute ("FOR ...")
};

struct Entity {
  std::string name;
  bool abstract = false;
  std::string supertypeOf;             // "ONEOF(...)" text, informative
  std::vector<std::string> subtypeOf;  // direct supertypes
  std::vector<Attribute> attributes;   // explicit, declared here only
  std::vector<Derived> derived;
  std::vector<Inverse> inverses;
  std::vector<std::string> unique;  // rule texts
  std::vector<std::string> where;   // rule texts
};

struct Schema {
  std::string name;
  std::vector<Type> types;       // file order
  std::vector<Entity> entities;  // file order
  int functions = 0, rules = 0, procedures = 0;
};

// Parses EXPRESS text. On failure returns false and sets `error` to
// "line N: ..."; `out` then holds what was read before the fault.
bool Parse(const std::string& text, Schema& out, std::string& error);
bool ParseFile(const std::string& path, Schema& out, std::string& error);

// The compact form of the tree read from `text` (the build writes one per schema file).
std::string Compact(const Schema& schema, std::string_view text);
// The tree of a compact form made from exactly `text`; false, `out` untouched, for a form made
// from another text or a damaged one.
bool FromCompact(std::string_view compact, std::string_view text, Schema& out);
// As ParseFile, but the tree comes from "<compactDir>/<file name>.tree" when that form was made from
// the file's present text. `textHash`, when given, receives a hash of that text.
bool ReadFile(const std::string& path, const std::string& compactDir, Schema& out, std::string& error,
              uint64_t* textHash = nullptr);

}  // namespace stepkit::express

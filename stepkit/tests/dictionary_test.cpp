// EXPRESS reader and schema dictionary.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "stepkit/express.h"
#include "test_util.h"

namespace {

// A schema is found by its file schema name, by its design name, or by either in another case, and
// it carries every entity the EXPRESS text declares.
TEST(Dictionary, BothSchemasLoadWithTheirEntities) {
  SK_REQUIRE_SCHEMAS();
  struct Case {
    const char* name;
    const char* fileSchema;
    const char* designName;
    size_t entities;
  } cases[] = {
      {"IFC2X3", "IFC2X3", "Tarquen", 653}, {"Tarquen", "IFC2X3", "Tarquen", 653}, {"ifc4", "IFC4", "IFC4", 776}};
  for (const auto& c : cases) {
    RoseSchema* s = RoseSchema::Find(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->Name(), c.fileSchema);
    EXPECT_EQ(s->DesignName(), c.designName);
    EXPECT_EQ(s->Entities().size(), c.entities);
  }
  // Both names give the same object, so each schema is loaded once.
  EXPECT_EQ(RoseSchema::Find("IFC2X3"), RoseSchema::Find("Tarquen"));
  // Each unknown name must both return null and print a message. "IFC" and "HEADER_SECTION" are
  // prefixes of real names and "IFC44" extends one, so a name only matches whole.
  sktest::Capture cap;
  for (const char* unknown : {"IFC5", "IFC", "IFC44", "Tarquen2", "HEADER_SECTION"}) {
    EXPECT_EQ(RoseSchema::Find(unknown), nullptr) << unknown;
    EXPECT_TRUE(cap.Has("unknown schema '" + std::string(unknown) + "'")) << unknown;
  }
  // The header schema is in the dictionary too. FILE_NAME's seventh attribute, at index 6, is the
  // last one.
  RoseSchema* h = RoseSchema::Find("HEADER_SECTION_SCHEMA");
  ASSERT_NE(h, nullptr);
  RoseDomain* fn = h->FindType("FILE_NAME");
  ASSERT_NE(fn, nullptr);
  ASSERT_EQ(fn->Attributes().size(), 7u);
  EXPECT_STREQ(fn->Attributes()[6]->Name(), "authorization");
}

TEST(Dictionary, EntitiesAttributesAndInheritance) {
  SK_REQUIRE_SCHEMAS();
  RoseSchema* s2 = RoseSchema::Find("IFC2X3");
  RoseSchema* s4 = RoseSchema::Find("IFC4");
  ASSERT_TRUE(s2 && s4);
  // A lower-case lookup still returns the name as the schema spells it.
  RoseDomain* wall = s2->FindType("ifcwallstandardcase");
  ASSERT_NE(wall, nullptr);
  EXPECT_STREQ(wall->Name(), "IfcWallStandardCase");
  EXPECT_TRUE(wall->IsEntity());
  EXPECT_FALSE(wall->IsAbstract());
  std::vector<std::string> chain;
  // Supertypes lists the chain from the nearest supertype up to the root.
  for (RoseDomain* d : wall->Supertypes()) chain.push_back(d->Name());
  EXPECT_EQ(chain, (std::vector<std::string>{"IfcWall", "IfcBuildingElement", "IfcElement", "IfcProduct", "IfcObject",
                                             "IfcObjectDefinition", "IfcRoot"}));
  RoseDomain* root = s2->FindType("IfcRoot");
  EXPECT_TRUE(root->IsAbstract());
  EXPECT_TRUE(wall->IsSubtypeOf(root));
  // IsSubtypeOf counts a type as a subtype of itself.
  EXPECT_TRUE(wall->IsSubtypeOf(wall));
  EXPECT_FALSE(root->IsSubtypeOf(wall));
  EXPECT_FALSE(wall->IsSubtypeOf(s4->FindType("IfcRoot")));  // schemas stay apart
  // P21 order, inherited first
  struct Case {
    RoseSchema* schema;
    const char* entity;
    std::vector<std::string> attributes;
  } cases[] = {
      {s2,
       "IfcWall",
       {"GlobalId", "OwnerHistory", "Name", "Description", "ObjectType", "ObjectPlacement", "Representation", "Tag"}},
      {s4,
       "IfcWall",
       {"GlobalId", "OwnerHistory", "Name", "Description", "ObjectType", "ObjectPlacement", "Representation", "Tag",
        "PredefinedType"}},
      {s2, "IfcSIUnit", {"Dimensions", "UnitType", "Prefix", "Name"}},
      {s4, "IfcCartesianPoint", {"Coordinates"}},
  };
  // Attributes come in Part 21 order, inherited ones first, and each attribute's Index is its
  // position in that list.
  for (const auto& c : cases) {
    RoseDomain* d = c.schema->FindType(c.entity);
    ASSERT_NE(d, nullptr) << c.entity;
    std::vector<std::string> names;
    for (RoseAttribute* a : d->Attributes()) names.push_back(a->Name());
    EXPECT_EQ(names, c.attributes) << c.entity;
    for (size_t i = 0; i < d->Attributes().size(); ++i) EXPECT_EQ(d->Attributes()[i]->Index(), i);
  }
  // declared types, optional flags, derived redeclarations
  RoseAttribute* gid = wall->FindAttribute("globalid");
  ASSERT_NE(gid, nullptr);
  EXPECT_STREQ(gid->Domain()->Name(), "IfcGloballyUniqueId");
  // The attribute's own type code is the defined type, while Underlying reaches the string beneath
  // it.
  EXPECT_EQ(gid->TypeCode(), ROSE_DEFINED);
  EXPECT_EQ(gid->Underlying()->TypeCode(), ROSE_STRING);
  EXPECT_FALSE(gid->IsOptional());
  EXPECT_TRUE(wall->FindAttribute("Name")->IsOptional());
  RoseDomain* si = s2->FindType("IfcSIUnit");
  RoseAttribute* dims = si->FindAttribute("Dimensions");
  // Dimensions is redeclared as derived only in IfcSIUnit; in IfcNamedUnit and its other subtype
  // it stays a stored attribute.
  EXPECT_TRUE(dims->IsDerivedIn(si));
  EXPECT_FALSE(dims->IsDerivedIn(s2->FindType("IfcNamedUnit")));
  EXPECT_FALSE(dims->IsDerivedIn(s2->FindType("IfcConversionBasedUnit")));
  RoseDomain* pt = s4->FindType("IfcCartesianPoint");
  RoseDomain* coords = pt->FindAttribute("Coordinates")->Domain();
  // The list's bounds are [1:3]. Its element is the defined type, and Resolved goes through it to
  // REAL.
  EXPECT_EQ(coords->TypeCode(), ROSE_LIST);
  EXPECT_EQ(coords->LowerBound(), 1);
  EXPECT_EQ(coords->UpperBound(), 3);
  EXPECT_STREQ(coords->ElementType()->Name(), "IfcLengthMeasure");
  EXPECT_EQ(coords->ElementType()->Resolved()->TypeCode(), ROSE_REAL);
  EXPECT_EQ(s4->FindType("IfcPropertySet")->FindAttribute("HasProperties")->Domain()->TypeCode(), ROSE_SET);
  // inverse attributes
  bool found = false;
  // An inverse records the entity and the attribute that point back, and `aggregate` marks a SET
  // or BAG of them.
  for (const auto& inv : s2->FindType("IfcObjectDefinition")->Inverses())
    if (inv.name == "IsDecomposedBy") {
      found = true;
      EXPECT_STREQ(inv.entity->Name(), "IfcRelDecomposes");
      EXPECT_EQ(inv.attribute, "RelatingObject");
      EXPECT_TRUE(inv.aggregate);
    }
  EXPECT_TRUE(found);
}

TEST(Dictionary, TypesEnumerationsAndSelects) {
  SK_REQUIRE_SCHEMAS();
  RoseSchema* s4 = RoseSchema::Find("IFC4");
  ASSERT_NE(s4, nullptr);
  RoseDomain* e = s4->FindType("IfcWallTypeEnum");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsEnumeration());
  // Enumerators are numbered from 0 in declaration order. The lookup accepts lower case and the
  // dotted Part 21 form, and gives -1 when the enumerator is unknown.
  EXPECT_EQ(e->EnumeratorIndex("MOVABLE"), 0);
  EXPECT_EQ(e->EnumeratorIndex(".standard."), 6);
  EXPECT_EQ(e->EnumeratorIndex("NOPE"), -1);
  EXPECT_STREQ(e->EnumeratorName(6), "STANDARD");
  // An index outside the enumeration gives null rather than a name.
  EXPECT_EQ(e->EnumeratorName(99), nullptr);
  RoseDomain* value = s4->FindType("IfcValue");
  ASSERT_TRUE(value->IsSelect());
  std::vector<std::string> members;
  // Members come in the order the select declares them.
  for (RoseDomain* m : value->SelectMembers()) members.push_back(m->Name());
  EXPECT_EQ(members, (std::vector<std::string>{"IfcDerivedMeasureValue", "IfcMeasureValue", "IfcSimpleValue"}));
  // The path leads from the outer select through the nested select to the member type. It is empty
  // when the type cannot be reached from the select.
  std::vector<RoseDomain*> path = value->FindSelectPath("_IfcLengthMeasure");
  ASSERT_EQ(path.size(), 2u);
  EXPECT_STREQ(path[0]->Name(), "IfcMeasureValue");
  EXPECT_STREQ(path[1]->Name(), "IfcLengthMeasure");
  EXPECT_EQ(value->FindSelectPath("IfcWall").size(), 0u);
  RoseDomain* guid = s4->FindType("IfcGloballyUniqueId");
  EXPECT_TRUE(guid->IsDefinedType());
  // The GlobalId type's string has width 22 and is FIXED, which the text length check relies on.
  EXPECT_EQ(guid->Underlying()->Width(), 22);
  EXPECT_TRUE(guid->Underlying()->Fixed());
  RoseDomain* cx = s4->FindType("IfcComplexNumber");
  EXPECT_EQ(cx->TypeCode(), ROSE_ARRAY);
  EXPECT_EQ(cx->LowerBound(), 1);
  EXPECT_EQ(cx->UpperBound(), 2);
  EXPECT_TRUE(s4->FindType("INTEGER")->IsSimple());
  // A null schema gives null rather than a lookup.
  EXPECT_EQ(RoseDomain::Find(static_cast<RoseSchema*>(nullptr), "IfcWall"), nullptr);
}

// One text uses every construct the reader handles: nested comments, "--" remarks, and ';' inside
// remarks and strings.
TEST(Express, ParsesTheConstructsAndReportsFaults) {
  const std::string ok = R"((* header comment (* nested *) *)
SCHEMA demo; -- remark
TYPE label = STRING(255) FIXED; END_TYPE;
TYPE pos = REAL; WHERE wr1 : SELF > 0; END_TYPE;
TYPE colour = ENUMERATION OF (red, green); END_TYPE;
TYPE thing = SELECT (a, label); END_TYPE;
TYPE grid = LIST [1:?] OF UNIQUE LIST [2:2] OF pos; END_TYPE;
ENTITY a ABSTRACT SUPERTYPE OF (ONEOF(b, c));
  n : OPTIONAL label;
  x, y : pos;
 DERIVE
  d : pos := x + y; -- text ';' inside
 INVERSE
  users : SET [0:?] OF b FOR ref;
 UNIQUE
  ur1 : n;
 WHERE
  w : EXISTS(n) AND (x > 'a;b');
END_ENTITY;
ENTITY b SUBTYPE OF (a);
  ref : a;
 DERIVE
  SELF\a.y : pos := 1.0;
END_ENTITY;
FUNCTION f (p : GENERIC) : BOOLEAN; LOCAL q : INTEGER; END_LOCAL; RETURN (TRUE); END_FUNCTION;
RULE r FOR (a); WHERE w1 : TRUE; END_RULE;
END_SCHEMA;
)";
  stepkit::express::Schema s;
  std::string error;
  ASSERT_TRUE(stepkit::express::Parse(ok, s, error)) << error;
  EXPECT_EQ(s.name, "demo");
  // Five types: label, pos, colour, thing and grid.
  ASSERT_EQ(s.types.size(), 5u);
  EXPECT_EQ(s.types[0].underlying.width, 255);
  EXPECT_TRUE(s.types[0].underlying.fixed);
  EXPECT_EQ(s.types[1].where.size(), 1u);
  EXPECT_EQ(s.types[2].underlying.items, (std::vector<std::string>{"red", "green"}));
  // Bounds are kept as text, so an open upper bound stays "?".
  EXPECT_EQ(s.types[4].underlying.upper, "?");
  EXPECT_TRUE(s.types[4].underlying.unique);
  EXPECT_EQ(s.types[4].underlying.element->lower, "2");
  ASSERT_EQ(s.entities.size(), 2u);
  const auto& a = s.entities[0];
  EXPECT_TRUE(a.abstract);
  // "x, y : pos" becomes two attributes, which with n makes three.
  EXPECT_EQ(a.attributes.size(), 3u);
  EXPECT_TRUE(a.attributes[0].optional);
  EXPECT_EQ(a.derived.size(), 1u);
  EXPECT_EQ(a.inverses.size(), 1u);
  EXPECT_EQ(a.inverses[0].entity, "b");
  EXPECT_EQ(a.inverses[0].attribute, "ref");
  EXPECT_EQ(a.unique.size(), 1u);
  EXPECT_EQ(a.where.size(), 1u);
  // `redeclares` holds the entity named in SELF\a.y.
  EXPECT_EQ(s.entities[1].derived[0].redeclares, "a");
  // Functions and rules are only counted, not kept.
  EXPECT_EQ(s.functions, 1);
  EXPECT_EQ(s.rules, 1);

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"", "line 1: 'SCHEMA' expected"},
      {"SCHEMA s;\nENTITY e;\n x : INTEGER;\n", "END_ENTITY"},
      {"SCHEMA s;\n(* open\n", "line 2: unterminated comment"},
      {"SCHEMA s;\nTYPE t = STRING;\nEND_TYPE;\nTYPE u = 'x", "line 4: unterminated string"},
      {"SCHEMA s;\nBOGUS;\nEND_SCHEMA;", "line 2: unexpected 'BOGUS'"},
      {"SCHEMA s;\nFUNCTION f;\n", "END_FUNCTION missing"},
      // Lines are counted through comments and texts.
      {"SCHEMA s;\n(* two\nlines *)\nENTITY e;\n x : INTEGER;\nWHERE\n w : x <> 'a\nb';\nEND_ENTITY;\nBOGUS;",
       "line 10: unexpected 'BOGUS'"},
  };
  for (const auto& c : bad) {
    stepkit::express::Schema t;
    EXPECT_FALSE(stepkit::express::Parse(c.text, t, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

// Lower-case keywords are read. Type names come out upper case, as "LIST" and "INTEGER" below.
TEST(Express, ReadsKeywordsInAnyCaseAndKeepsClauseTextsAsWritten) {
  const std::string text =
      "schema Mixed;\n"
      "entity a abstract supertype of (oneof (b,\n   c));\n"
      "  x : list [0 : ?] of unique integer;\n"
      " where\n"
      "  w1 : (SELF :<>: SELF) AND (SIZEOF(x) <= 2)\n"
      "       AND ('it''s; (* no comment' || 'x' <> '');\n"
      "end_entity;\n"
      "END_SCHEMA; -- the last line has no newline";
  stepkit::express::Schema s;
  std::string error;
  ASSERT_TRUE(stepkit::express::Parse(text, s, error)) << error;
  ASSERT_EQ(s.entities.size(), 1u);
  const auto& a = s.entities[0];
  EXPECT_TRUE(a.abstract);
  // Line breaks and indentation inside a clause collapse to single spaces.
  EXPECT_EQ(a.supertypeOf, "(oneof (b, c))");
  ASSERT_EQ(a.attributes.size(), 1u);
  EXPECT_EQ(a.attributes[0].type.name, "LIST");
  EXPECT_TRUE(a.attributes[0].type.unique);
  EXPECT_EQ(a.attributes[0].type.element->name, "INTEGER");
  ASSERT_EQ(a.where.size(), 1u);
  // The WHERE text ends before its ';'. A doubled quote, a ';' and an opening "(*" inside a string
  // are kept as text.
  EXPECT_EQ(a.where[0], "w1 : (SELF :<>: SELF) AND (SIZEOF(x) <= 2) AND ('it''s; (* no comment' || 'x' <> '')");
}

// Every field of a tree, to compare two.
void DumpRef(std::ostream& o, const stepkit::express::TypeRef& t) {
  o << "{" << t.kind << "|" << t.name << "|" << t.width << "|" << t.fixed << "|" << t.lower << "|" << t.upper << "|"
    << t.unique << "|" << t.optionalElements << "|";
  for (const auto& i : t.items) o << i << ",";
  if (t.element) DumpRef(o, *t.element);
  o << "}";
}
// Renders every field as text, so two trees compare with one EXPECT_EQ and a mismatch shows where
// they differ.
std::string Dump(const stepkit::express::Schema& s) {
  std::ostringstream o;
  o << s.name << " " << s.functions << " " << s.rules << " " << s.procedures << "\n";
  for (const auto& t : s.types) {
    o << "T " << t.name;
    DumpRef(o, t.underlying);
    for (const auto& w : t.where) o << " W " << w;
    o << "\n";
  }
  for (const auto& e : s.entities) {
    o << "E " << e.name << " " << e.abstract << " " << e.supertypeOf << " ";
    for (const auto& x : e.subtypeOf) o << x << ",";
    for (const auto& a : e.attributes) {
      o << " A " << a.name << " " << a.redeclares << " " << a.optional;
      DumpRef(o, a.type);
    }
    for (const auto& d : e.derived) {
      o << " D " << d.name << " " << d.redeclares << " " << d.expression;
      DumpRef(o, d.type);
    }
    for (const auto& v : e.inverses) {
      o << " I " << v.name << " " << v.entity << " " << v.attribute;
      DumpRef(o, v.type);
    }
    for (const auto& u : e.unique) o << " U " << u;
    for (const auto& w : e.where) o << " W " << w;
    o << "\n";
  }
  return o.str();
}

// Read in binary, so the bytes the compact form was made from are kept unchanged.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Express, ACompactFormGivesTheTreeOfTheVeryTextItWasMadeFrom) {
  SK_REQUIRE_SCHEMAS();
  const std::string text = ReadAll(std::string(HSA_SCHEMA_DIR) + "/IFC4_ADD2_TC1.exp");
  stepkit::express::Schema tree, back;
  std::string error;
  ASSERT_TRUE(stepkit::express::Parse(text, tree, error)) << error;
  // The compact form is made against the text and read back only with that same text.
  const std::string compact = stepkit::express::Compact(tree, text);
  ASSERT_TRUE(stepkit::express::FromCompact(compact, text, back));
  EXPECT_EQ(Dump(back), Dump(tree));

  // Flipping the low bit of one middle byte keeps the length, so a refusal must come from the
  // content and not from the size.
  std::string other = text;  // as long, one letter changed
  other[other.size() / 2] ^= 1;
  EXPECT_FALSE(stepkit::express::FromCompact(compact, other, back));
  // Damaged forms are refused without reading past their end.
  for (size_t n : {size_t{0}, size_t{20}, size_t{31}, compact.size() / 2, compact.size() - 1})
    EXPECT_FALSE(stepkit::express::FromCompact(compact.substr(0, n), text, back)) << n;
  // A trailing extra byte is refused too.
  EXPECT_FALSE(stepkit::express::FromCompact(compact + "x", text, back));
  std::string badCount = compact;
  // The offset follows the form's layout after its first 31 bytes and the schema name; if that
  // layout changes, this offset must follow it or the case stops covering the count.
  badCount[31 + 4 + tree.name.size() + 3] = '\x7f';  // the count of types, beyond the form's size
  EXPECT_FALSE(stepkit::express::FromCompact(badCount, text, back));
}

TEST(Express, AFileIsReadFromItsCompactFormOnlyWhileItHasTheTextTheFormWasMadeFrom) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent runs from sharing the folder.
  const fs::path dir = fs::temp_directory_path() / ("stepkit_tree_" + std::to_string(::getpid()));
  fs::create_directories(dir / "trees");
  const std::string path = (dir / "s.exp").string();
  auto write = [](const std::string& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  };
  const std::string text = "SCHEMA demo;\nENTITY e;\n x : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;\n";
  stepkit::express::Schema marked, read;
  std::string error;
  ASSERT_TRUE(stepkit::express::Parse(text, marked, error)) << error;
  marked.name = "FROM_THE_COMPACT_FORM";  // tells which of the two was read
  write(path, text);
  write((dir / "trees" / "s.exp.tree").string(), stepkit::express::Compact(marked, text));

  // The marked name shows the form was used while the file still has the text the form was made
  // from.
  ASSERT_TRUE(stepkit::express::ReadFile(path, (dir / "trees").string(), read, error)) << error;
  EXPECT_EQ(read.name, "FROM_THE_COMPACT_FORM");
  ASSERT_EQ(read.entities.size(), 1u);
  // New text makes the stored form stale, so the file is parsed instead.
  write(path, "SCHEMA other;\nEND_SCHEMA;\n");
  read = {};
  ASSERT_TRUE(stepkit::express::ReadFile(path, (dir / "trees").string(), read, error)) << error;
  EXPECT_EQ(read.name, "other");
  read = {};
  // A trees folder without the form also falls back to parsing.
  ASSERT_TRUE(stepkit::express::ReadFile(path, (dir / "none").string(), read, error)) << error;
  EXPECT_EQ(read.name, "other");
  // A parse error carries the file's path and the line, and a stored form does not stand in for a
  // file that does not parse.
  write(path, "SCHEMA broken;\n");
  EXPECT_FALSE(stepkit::express::ReadFile(path, (dir / "trees").string(), read, error));
  EXPECT_EQ(error, path + ": line 2: END_SCHEMA missing");
  // A file that cannot be opened fails with "cannot open" and its path, here with an empty trees
  // folder.
  EXPECT_FALSE(stepkit::express::ReadFile((dir / "missing.exp").string(), "", read, error));
  EXPECT_EQ(error, "cannot open " + (dir / "missing.exp").string());
  fs::remove_all(dir);
}

}  // namespace

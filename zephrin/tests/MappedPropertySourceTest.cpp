/*
 * Tests the rules that decide whether a property mapping applies to a catalog type and what source
 * text it shows, plus the fields of MapPropDef. Rules::IsApplicable and Rules::SourceText take
 * callbacks for catalog lookups, so FakeType and a map of display names stand in for the catalog
 * and record what is asked. Each table row is one traced case: condition and expression in, the
 * expected answer out and, for applicability, the exact list of paths asked.
 */
#include <zephrin/MappedPropertySource.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <hsa/port/crt.h>

#include "../src/MappedSourceRules.h"
#include "TestSupport.h"

using Corvane::IFC::CMappedPropertySource;
using Corvane::IFC::CMapping;
using Corvane::IFC::MapPropDef;
namespace Rules = Corvane::IFC::MappedSourceRules;

namespace {

// A catalog type whose definitions hold these DataGroup paths (case ignored).
struct FakeType {
  // DataGroup paths this type holds.
  std::set<std::wstring> paths;
  // Every path asked, in order; mutable so a const FakeType can record, and cleared before each
  // case.
  mutable std::vector<std::wstring> asked;

  // The callback captures this, so the FakeType must outlive it; matching ignores case, so
  // "@width" finds "@Width".
  Rules::HasPath Test() const {
    return [this](const std::wstring& path) {
      asked.push_back(path);
      for (const std::wstring& p : paths)
        if (_wcsicmp(p.c_str(), path.c_str()) == 0) return true;
      return false;
    };
  }
};

TEST(MappedSourceRules, ApplicabilityToACatalogType) {
  const FakeType door{{L"ArchDoor/Dimensions/@Width", L"IFC_Override/@Ifc4Override"}, {}};
  struct Case {
    const wchar_t* condition;
    const wchar_t* expression;
    bool applicable;
    std::vector<std::wstring> asked;
  };
  const Case cases[] = {
      {L"", L"ArchDoor/Dimensions/@Width", true, {}},
      // Conditions other than HasDG are the engines' to evaluate.
      {L"Value(\"ArchDoor/@Missing\") > 1", L"x", true, {}},
      {L"HasDG(\"ArchDoor/Dimensions/@width\")", L"x", true, {L"ArchDoor/Dimensions/@width"}},
      {L"hasdg(\"Other/@Width\")", L"x", false, {L"Other/@Width"}},
      // Without a name between two quotes there is nothing to test.
      {L"HasDG(\"ArchDoor/@Missing)", L"x", true, {}},
      {L"HasDG(ArchDoor/@Missing)", L"x", true, {}},
      {L"HasDG(\"\")", L"x", true, {}},
      // An optional path must exist; a plain one need not.
      {L"", L"?ArchDoor/Dimensions/@Width", true, {L"ArchDoor/Dimensions/@Width"}},
      {L"", L"?ArchDoor/@Missing", false, {L"ArchDoor/@Missing"}},
      {L"", L"ArchDoor/@Missing", true, {}},
      // A failed condition decides before the path is asked.
      {L"HasDG(\"Other/@A\")", L"?ArchDoor/Dimensions/@Width", false, {L"Other/@A"}},
      {L"HasDG(\"IFC_Override/@Ifc4Override\")",
       L"?ArchDoor/@Missing",
       false,
       {L"IFC_Override/@Ifc4Override", L"ArchDoor/@Missing"}},
  };
  // Asked paths are compared too, which shows that an empty condition, a malformed HasDG or a
  // plain path asks nothing, and that a failed condition stops before the optional path.
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.condition) + " | " + ztest::U8(c.expression));
    door.asked.clear();
    EXPECT_EQ(Rules::IsApplicable(c.condition, c.expression, door.Test()), c.applicable);
    EXPECT_EQ(door.asked, c.asked);
  }
}

TEST(MappedSourceRules, SourceTextInDisplayTerms) {
  const std::map<std::wstring, std::wstring> names = {
      {L"ArchDoor/Dimensions/@Width", L"Door Width"},
      {L"ArchDoor/Dimensions", L"Door Dimensions"},
      {L"ArchDoor/Dimensions/@Height", L"Height"},
      {L"Fire/@Rating", L"Fire Rating"},
  };
  // Gives a display name only for paths in the map; false leaves the raw path in the text.
  const Rules::ToDisplayName toName = [&names](const std::wstring& path, std::wstring& out) {
    const auto it = names.find(path);
    if (it == names.end()) return false;
    out = it->second;
    return true;
  };
  struct Case {
    bool evaluated;
    const wchar_t* expression;
    const wchar_t* target;
    const wchar_t* shown;
  };
  // Display names are compared with the target ignoring blanks and tabs but not case: "F
  // ire\tRating" is qualified, "fire rating" is not. An unknown or empty expression is shown as it
  // stands.
  const Case cases[] = {
      {false, L"ArchDoor/Dimensions/@Width", L"Width", L"Door Width"},
      {false, L"?ArchDoor/Dimensions/@Width", L"Width", L"Door Width"},
      // Named like the target: qualified with the DataGroup it comes from.
      {false, L"ArchDoor/Dimensions/@Height", L"Height", L"Door Dimensions Height"},
      {false, L"Fire/@Rating", L"F ire\tRating", L"Fire Fire Rating"},
      {false, L"Fire/@Rating", L"fire rating", L"Fire Rating"},
      {false, L"Unknown/@Path", L"Width", L"Unknown/@Path"},
      {false, L"", L"Width", L""},
      // A script expression can carry its own text after the last ";".
      {true, L"Value(\"ArchDoor/Dimensions/@Width\"); ; Width from the door", L"Width", L"Width from the door"},
      {true, L"Value(\"Fire/@Rating\") & Value(\"?ArchDoor/Dimensions/@Width\") & Value(\"Fire/@Rating\");  ", L"Width",
       L"Door Width, Fire Rating"},
      {true, L"Value(\"ArchDoor/Dimensions/@Height\")", L"Height", L"Door Dimensions Height"},
      // Quoted texts that are no attribute paths do not count.
      {true, L"Concat(\"a\", \"ArchDoor/Dimensions\")", L"Width", L"Concat(\"a\", \"ArchDoor/Dimensions\")"},
      {true, L"Value(\"Fire/@Rating)", L"Width", L"Value(\"Fire/@Rating)"},
      // A path without attribute, named like the target: qualified by its element path.
      {false, L"ArchDoor/Dimensions", L"DoorDimensions", L"ArchDoor Door Dimensions"},
  };
  // For evaluated expressions a non-empty text after the last ";" wins; otherwise each distinct
  // quoted attribute path is named once, and the expected order, Door Width before Fire Rating, is
  // not the order in which they appear.
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.expression));
    EXPECT_EQ(Rules::SourceText(c.evaluated, c.expression, c.target, toName), c.shown);
  }
}

TEST(MapPropDef, FieldsAsSetAndCopied) {
  const std::wstring typeKey = L"Door", itemKey = L"Default";
  // The key pointers are stored and handed back, not copied, so typeKey and itemKey must outlive
  // the definition and its copy.
  MapPropDef source(47, typeKey.c_str(), itemKey.c_str());
  EXPECT_STREQ(source.Expression(), L"");
  EXPECT_FALSE(source.IsEvaluated());
  EXPECT_STREQ(source.Condition(), L"");
  EXPECT_STREQ(source.Origin(), L"");
  EXPECT_FALSE(source.IsModified());
  EXPECT_EQ(source.Level(), 47);

  source.SetExpression(L"Value(\"A/@b\")", true);
  source.SetCondition(L"HasDG(\"A/@b\")");
  source.SetOrigin(L"file a.set; line: 3; col.: -1");
  source.PropDef().Construct(CMapping::SchemeIfc4, L"MySet", L"Prop", L"IfcLabel", false);

  // The copy is read through the CMappedPropertySource base, where Location gives the origin text
  // and IsExpression the evaluated flag.
  const MapPropDef copy(source);
  CMappedPropertySource& asSource = const_cast<MapPropDef&>(copy);
  EXPECT_STREQ(asSource.Expression(), L"Value(\"A/@b\")");
  EXPECT_TRUE(asSource.IsExpression());
  EXPECT_STREQ(asSource.Condition(), L"HasDG(\"A/@b\")");
  EXPECT_STREQ(asSource.Location(), L"file a.set; line: 3; col.: -1");
  EXPECT_EQ(asSource.Level(), 47);
  EXPECT_STREQ(asSource.PropDef().PropName(), L"Prop");
  // The data type comes back with a leading underscore.
  EXPECT_STREQ(asSource.PropDef().IfcDataType(), L"_IfcLabel");
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  asSource.GetDataGroupKeys(&type, &item);
  // Pointer equality: the copy hands back the very buffers passed to the constructor.
  EXPECT_EQ(type, typeKey.c_str());
  EXPECT_EQ(item, itemKey.c_str());
  asSource.GetDataGroupKeys(nullptr, &item);  // a null output is skipped
  // The copy's definition is its own.
  source.PropDef().Construct(CMapping::SchemeIfc4, nullptr, L"Other", nullptr, false);
  EXPECT_STREQ(asSource.PropDef().PropName(), L"Prop");

  // SetEditedValue stores a plain, non-evaluated expression and marks the definition modified with
  // origin "not saved".
  source.SetEditedValue(L"?B/@c");
  EXPECT_STREQ(source.Expression(), L"?B/@c");
  EXPECT_FALSE(source.IsEvaluated());
  EXPECT_STREQ(source.Origin(), L"not saved");
  EXPECT_TRUE(source.IsModified());

  // A null item key comes back as null.
  MapPropDef typeLevel(17, typeKey.c_str(), nullptr);
  typeLevel.GetDataGroupKeys(&type, &item);
  EXPECT_EQ(item, nullptr);
}

TEST(MapPropDef, ApplicableWithoutCatalogQuestions) {
  // Mappings whose applicability needs no catalog path.
  const struct {
    const wchar_t* condition;
    const wchar_t* expression;
  } cases[] = {
      {L"", L"ArchDoor/Dimensions/@Width"},
      {L"Value(\"A/@b\") = 1", L"A/@b"},
      {L"HasDG(\"A/@b)", L"A/@b"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    // No case has an optional path or a well-formed HasDG, so IsApplicable answers true without
    // any catalog lookup.
    MapPropDef def(16, L"Door", nullptr);
    def.SetCondition(c.condition);
    def.SetExpression(c.expression, false);
    EXPECT_TRUE(def.IsApplicable(L"Door")) << ztest::U8(c.condition);
  }
}

}  // namespace

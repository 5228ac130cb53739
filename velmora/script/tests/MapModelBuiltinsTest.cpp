// The script's built-ins over the IFC model: members read and made, relating
// and related instances, iteration over a class, properties added to a set,
// class tests and names.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcObjectDefinition.h>
#include <ifc4/IfcPropertySetDefinition.h>
#include <ifc4/IfcPropertySetDefinitionSelect.h>
#include <ifc4/IfcRelDefinesByProperties.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>

#include "ScriptFixture.h"

namespace {

using Strings = std::vector<std::string>;

// The fixture compiles three procedures used by the iteration tests. Visit appends the class of
// $iteratedEntity and fails on an entity named "fails" before it can count $after. MakeWall counts
// its runs and makes a new IfcWall member of $rel each time. Part appends the Name of
// $relatedEntity. The current element is the IfcWall m_wall, named "W".
class MapModelBuiltins : public stest::ScriptFixture {
 protected:
  void SetUp() override {
    stest::ScriptFixture::SetUp();
    // If the base SetUp failed fatally or was skipped, compiling and making the wall are skipped
    // too.
    if (HasFatalFailure() || IsSkipped()) return;
    Begin(
        "PROCEDURE Visit\n"
        "  $visits = $visits ADD GetIfcClass($iteratedEntity) ADD \";\";\n"
        "  IF ($iteratedEntity->Name == \"fails\", $nope) END_IF\n"
        "  $after = $after + 1;\n"
        "END_PROCEDURE\n"
        "PROCEDURE MakeWall\n"
        "  $n = $n + 1;\n"
        "  $w = GetMember($rel, RelatedElements, \"*\", IfcWall);\n"
        "END_PROCEDURE\n"
        "PROCEDURE Part\n"
        "  $parts = $parts ADD $relatedEntity->Name ADD \";\";\n"
        "END_PROCEDURE\n");
    m_wall = stest::New("IfcWall");
    m_wall->PutString("Name", "W");
    m_item = std::make_unique<stest::TestItem>(m_wall);
    Run().SetCurrentItem(m_item.get());
    stest::ClearMessages();
  }

  // Stores the instance in a script variable and returns it, so a new instance can be made, named
  // and kept in one line, as rel is below.
  RoseObject* Set(const wchar_t* name, RoseObject* value) {
    Run().GetVariables().Set(name, CMapValue(value));
    return value;
  }
  // Expects the evaluation to succeed and gives its first value. An empty list gives an undefined
  // value instead of indexing past the end.
  CMapValue One(const wchar_t* text) {
    CMapValueList values;
    EXPECT_TRUE(Evaluate(text, values)) << stest::U8(text);
    return values.empty() ? CMapValue() : values[0];
  }

  // The fixture only points at the wall; it keeps no ownership of it. m_item owns the test item
  // that wraps the wall.
  RoseObject* m_wall = nullptr;
  std::unique_ptr<stest::TestItem> m_item;
};

TEST_F(MapModelBuiltins, GetMemberReads) {
  EXPECT_STREQ(One(L"GetMember(Name)").ToString(), L"W");
  // The misspelled class is reported, but the call still succeeds and reads Name as if no class
  // had been given.
  EXPECT_STREQ(One(L"getmember(Name, IfcWal)").ToString(), L"W");  // read as without a class
  EXPECT_EQ(Shown(), Strings{"10 Error in mapping file: IfcWal is not valid IFC class"});
  // No current element, as in FinishExportFile.
  Run().SetCurrentItem(nullptr);
  stest::ClearMessages();
  CMapValueList values;
  EXPECT_FALSE(Evaluate(L"GetMember(Name)", values));
  // With no element, GetMember reports two messages: the missing element, and then that its first
  // argument is not an instance.
  EXPECT_EQ(Shown(), (Strings{"10 Mapping script fails: no current element", "10 arg1 is not an IFC object"}));
  // Appending needs a class.
  Set(L"o", m_wall);
  stest::ClearMessages();
  // $PartName is undefined here, so the class text is empty. That is why the message has two
  // spaces around the missing name.
  EXPECT_FALSE(Evaluate(L"GetMember($o, IsDefinedBy, \"*\", $PartName)", values));
  EXPECT_EQ(Shown(), (Strings{"10 Error in mapping file:  is not valid IFC class", "10 Expected: 'IFC Domain' "}));
}

TEST_F(MapModelBuiltins, GetMemberMakesMissingMembers) {
  RoseObject* history = stest::New("IfcOwnerHistory");
  RoseObject* rel = Set(L"rel", stest::New("IfcRelAggregates"));
  // The members made by "*" below take this OwnerHistory from their holder, and each gets its own
  // 22-character GlobalId.
  rel->PutObject("OwnerHistory", history);
  rel->PutString("GlobalId", "3vB2YO$MX4xv5uCqZZG05x");
  Set(L"o", m_wall);
  // Made once, then returned.
  const CMapValue placement = One(L"GetMember($o, ObjectPlacement, IfcLocalPlacement)");
  ASSERT_NE(placement.GetEntity(), nullptr);
  EXPECT_EQ(m_wall->GetObject("ObjectPlacement"), placement.GetEntity());
  EXPECT_EQ(One(L"GetMember($o, ObjectPlacement, IfcLocalPlacement)").GetEntity(), placement.GetEntity());
  // "*" makes a new member every time, with the holder's owner history.
  const CMapValue first = One(L"GetMember($rel, RelatedObjects, \"*\", IfcBuildingElementProxy)");
  const CMapValue second = One(L"GetMember($rel, RelatedObjects, \"*\", IfcBuildingElementProxy)");
  ASSERT_NE(first.GetEntity(), nullptr);
  ASSERT_NE(second.GetEntity(), nullptr);
  EXPECT_NE(first.GetEntity(), second.GetEntity());
  // Members made with "*" are appended in call order, so first sits at index 0 and second at index
  // 1.
  EXPECT_EQ(One(L"$rel->RelatedObjects.0").GetEntity(), first.GetEntity());
  EXPECT_EQ(One(L"$rel->RelatedObjects.1").GetEntity(), second.GetEntity());
  for (const CMapValue* member : {&first, &second}) {
    EXPECT_EQ(member->GetEntity()->GetObject("OwnerHistory"), history);
    ASSERT_NE(member->GetEntity()->GetString("GlobalId"), nullptr);
    EXPECT_EQ(std::string(member->GetEntity()->GetString("GlobalId")).size(), 22u);
  }
  EXPECT_STRNE(first.GetEntity()->GetString("GlobalId"), second.GetEntity()->GetString("GlobalId"));
  EXPECT_EQ(Shown(), Strings{});
}

// GetRelatingEntity looks for a relation of the given class whose third-argument attribute holds
// the element, and returns that relation's fourth-argument attribute. Here that is the storey
// containing m_wall. A wall in no such relation gives undefined, and a non-instance first argument
// fails without a message.
TEST_F(MapModelBuiltins, GetRelatingEntity) {
  RoseObject* storey = stest::New("IfcBuildingStorey");
  RoseObject* contained = stest::New("IfcRelContainedInSpatialStructure");
  contained->PutObject("RelatingStructure", storey);
  CEntityAttrAccess(contained).SetValues(L"RelatedElements", -1,
                                         CMapValueList{CMapValue(stest::New("IfcSlab")), CMapValue(m_wall)});
  const wchar_t* text =
      L"GetRelatingEntity($this, IfcRelContainedInSpatialStructure, RelatedElements, "
      L"RelatingStructure)";
  EXPECT_EQ(One(text).GetEntity(), storey);
  stest::TestItem other(stest::New("IfcWall"));
  Run().SetCurrentItem(&other);
  EXPECT_TRUE(One(text).IsUndefined());
  CMapValueList values;
  EXPECT_FALSE(Evaluate(L"GetRelatingEntity($this, IfcRelNope, RelatedElements, RelatingStructure)", values));
  EXPECT_FALSE(Evaluate(L"GetRelatingEntity(1, IfcRelAggregates, RelatedObjects, RelatingObject)", values));
  EXPECT_EQ(Shown(), Strings{"10 Error in mapping file: IfcRelNope is not valid IFC class"});
}

// The IfcWallStandardCase named "fails" is a subtype and is visited, but the IfcSlab is not. Visit
// appends the class before failing, so both classes appear in $visits but $after counts only 1,
// and one message is reported. $iteratedEntity is undefined again after the loop.
TEST_F(MapModelBuiltins, IterateEntities) {
  stest::New("IfcWallStandardCase")->PutString("Name", "fails");
  stest::New("IfcSlab");
  Run().GetVariables().Set(L"visits", CMapValue(L""));
  Run().GetVariables().Set(L"after", CMapValue(0));
  EXPECT_TRUE(One(L"IterateEntities(IfcWall, Visit)").IsUndefined());
  // Subtypes too; a failing run does not stop the others.
  EXPECT_STREQ(Variable(L"visits").ToString(), L"IfcWall;IfcWallStandardCase;");
  EXPECT_DOUBLE_EQ(Variable(L"after").ToDouble(), 1.0);
  EXPECT_TRUE(Variable(L"iteratedEntity").IsUndefined());
  EXPECT_EQ(Shown().size(), 1u);
  // A procedure that makes walls does not make the loop run on.
  Set(L"rel", stest::New("IfcRelContainedInSpatialStructure"));
  Run().GetVariables().Set(L"n", CMapValue(0));
  EXPECT_TRUE(One(L"IterateEntities(IfcWall, MakeWall)").IsUndefined());
  // n is 2, the number of walls that existed when the loop began: m_wall and the standard case.
  // The walls MakeWall adds are not visited.
  EXPECT_DOUBLE_EQ(Variable(L"n").ToDouble(), 2.0);
  stest::ClearMessages();
  CMapValueList values;
  EXPECT_FALSE(Evaluate(L"IterateEntities(IfcWal, Visit)", values));
  EXPECT_FALSE(Evaluate(L"IterateEntities(IfcWall, NoSuch)", values));
  EXPECT_FALSE(Evaluate(L"IterateEntities(IfcWall, \"\")", values));
  // An empty procedure name fails without a message, so only two messages are reported for the
  // three failures.
  EXPECT_EQ(Shown(), (Strings{"10 Error in mapping file: IfcWal is not valid IFC class",
                              "10 Call to undefined procedure: NoSuch"}));
}

// Only aggregates whose RelatingObject is the current wall are used, so the second aggregate on
// another wall adds nothing. Part runs once for each of the wall's related parts, in order, giving
// "a;b;".
TEST_F(MapModelBuiltins, IterateRelatedEntities) {
  RoseObject* aggregate = stest::New("IfcRelAggregates");
  aggregate->PutObject("RelatingObject", m_wall);
  CMapValueList parts;
  for (const char* name : {"a", "b"}) {
    RoseObject* part = stest::New("IfcBuildingElementPart");
    part->PutString("Name", name);
    parts.push_back(CMapValue(part));
  }
  CEntityAttrAccess(aggregate).SetValues(L"RelatedObjects", -1, parts);
  stest::New("IfcRelAggregates")->PutObject("RelatingObject", stest::New("IfcWall"));
  Run().GetVariables().Set(L"parts", CMapValue(L""));
  EXPECT_TRUE(
      One(L"IterateRelatedEntities($this, IfcRelAggregates, RelatingObject, RelatedObjects, Part)").IsUndefined());
  EXPECT_STREQ(Variable(L"parts").ToString(), L"a;b;");
  EXPECT_TRUE(Variable(L"relatedEntity").IsUndefined());
  CMapValueList values;
  EXPECT_FALSE(
      Evaluate(L"IterateRelatedEntities($this, IfcRelAggregates, RelatingObject, RelatedObjects, No)", values));
  EXPECT_EQ(Shown(), Strings{"10 Call to undefined procedure: No"});
}

// The names of the set's properties and their value types, "P:IfcLabel".
Strings PropertiesOf(RoseObject* set) {
  // Reads HasProperties from index 0 upward and stops at the first index GetValue fails on or that
  // holds no instance. A property with no nominal value is listed by its name alone, as "P" is.
  Strings out;
  for (int i = 0;; ++i) {
    CMapValue value;
    if (!CEntityAttrAccess(set).GetValue(L"HasProperties", i, value) || !value.GetEntity()) break;
    std::string text = value.GetEntity()->GetString("Name");
    const RoseSelect* nominal = value.GetEntity()->GetSelect("NominalValue");
    if (nominal && nominal->Member()) text.append(":").append(nominal->Member()->Name());
    out.push_back(text);
  }
  return out;
}

// The arguments after the object and the set name come in triples: name, type and value. The
// quantity set named exactly Custom_X is passed over, and the property set "CUSTOM_x" is the one
// filled. The existing P is reported, yet a typed P is still added and the call succeeds.
TEST_F(MapModelBuiltins, SetObjectPropertiesAddsToAnExistingSet) {
  // The properties' definitions are looked for in both definition folders.
  hsa::Session::Get().DefineCfg(L"IFCDIR_PSD", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/psd/"));
  // The wall's sets: a quantity set and a property set of the name in another case.
  RoseObject* quantities = stest::New("IfcElementQuantity");
  quantities->PutString("Name", "Custom_X");
  RoseObject* set = stest::New("IfcPropertySet");
  set->PutString("Name", "CUSTOM_x");
  RoseObject* existing = stest::New("IfcPropertySingleValue");
  existing->PutString("Name", "P");
  CEntityAttrAccess(set).SetValues(L"HasProperties", -1, CMapValueList{CMapValue(existing)});
  for (RoseObject* definition : {quantities, set}) {
    // Each definition is linked to the wall through an IfcRelDefinesByProperties, wrapped in the
    // select type that RelatingPropertyDefinition takes.
    auto* relation = ifc4::IfcRelDefinesByProperties::Create(Design());
    auto relating = ifc4::IfcPropertySetDefinitionSelect::Create(Design());
    relating._IfcPropertySetDefinition(rose_cast<ifc4::IfcPropertySetDefinition>(definition));
    relation->RelatingPropertyDefinition(relating);
    relation->init_RelatedObjects().push_back(rose_cast<ifc4::IfcObjectDefinition>(m_wall));
  }
  EXPECT_TRUE(One(L"SetObjectProperties($this, Custom_X, P, IfcLabel, v, Q, IfcInteger, 3)").IsUndefined());
  EXPECT_EQ(PropertiesOf(set), (Strings{"P", "P:IfcLabel", "Q:IfcInteger"}));
  EXPECT_EQ(Shown(), Strings{"10 Property already exists 'Custom_X.P'"});
  // A failing triple fails the call; what came before it stays.
  stest::ClearMessages();
  CMapValueList values;
  // The second triple fails on the undefined $missing, but R from the first triple stays in the
  // set.
  EXPECT_FALSE(Evaluate(L"SetObjectProperties($this, Custom_X, R, IfcLabel, r, S, IfcLabel, $missing)", values));
  EXPECT_EQ(PropertiesOf(set), (Strings{"P", "P:IfcLabel", "Q:IfcInteger", "R:IfcLabel"}));
}

// A set is found by its name with the ASCII letters' case ignored, whole names only; other
// characters are compared as they stand.
TEST_F(MapModelBuiltins, SetObjectPropertiesFindsTheSetByItsWholeName) {
  hsa::Session::Get().DefineCfg(L"IFCDIR_PSD", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/psd/"));
  for (const char* name : {"CUSTOM_x", "W\xC3\xA4rme"}) {
    RoseObject* set = stest::New("IfcPropertySet");
    set->PutString("Name", name);
    auto* relation = ifc4::IfcRelDefinesByProperties::Create(Design());
    auto relating = ifc4::IfcPropertySetDefinitionSelect::Create(Design());
    relating._IfcPropertySetDefinition(rose_cast<ifc4::IfcPropertySetDefinition>(set));
    relation->RelatingPropertyDefinition(relating);
    relation->init_RelatedObjects().push_back(rose_cast<ifc4::IfcObjectDefinition>(m_wall));
  }
  const struct {
    const wchar_t* set;
    bool found;
  } cases[] = {
      {L"Custom_X", true},   {L"custom_x", true},   {L"Custom_", false},    {L"Custom_XY", false},
      {L"W\u00E4rme", true}, {L"w\u00E4RME", true}, {L"W\u00C4rme", false}, {L"W\u00E4rm", false},
  };
  // Each call adds its own property, P0, P1 and so on, so no "already exists" message mixes into
  // the expected messages.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.set));
    stest::ClearMessages();
    CMapValueList values;
    // A property of its own each time, which the set does not hold yet.
    const std::wstring call =
        std::wstring(L"SetObjectProperties($this, \"") + c.set + L"\", P" + std::to_wstring(n++) + L", IfcLabel, v)";
    EXPECT_EQ(Evaluate(call.c_str(), values), c.found);
    EXPECT_EQ(Shown(), c.found ? Strings{} : Strings{"10 DataGroup property " + stest::U8(c.set) + " not found"});
  }
}

// A missing set and an instance that is not an IfcObject are both reported. A number and an empty
// set name fail without any message.
TEST_F(MapModelBuiltins, SetObjectPropertiesNeedsAnObjectWithTheSet) {
  Set(L"history", stest::New("IfcOwnerHistory"));
  CMapValueList values;
  EXPECT_FALSE(Evaluate(L"SetObjectProperties($this, Custom_None, P, IfcLabel, v)", values));
  EXPECT_FALSE(Evaluate(L"SetObjectProperties($history, Custom_X, P, IfcLabel, v)", values));
  EXPECT_FALSE(Evaluate(L"SetObjectProperties(1, Custom_X, P, IfcLabel, v)", values));
  EXPECT_FALSE(Evaluate(L"SetObjectProperties($this, \"\", P, IfcLabel, v)", values));
  EXPECT_EQ(Shown(), (Strings{"10 DataGroup property Custom_None not found",
                              "10 Error in mapping file: IfcOwnerHistory is not a kind of IfcObject"}));
}

// IsKindOf(a, b) is 1 when class a is b or one of its subtypes. GetIfcClass gives the class name
// of an instance. A misspelled class is reported, while GetIfcClass on a number fails without a
// message.
TEST_F(MapModelBuiltins, ClassesAndTheirNames) {
  const stest::ValueCase cases[] = {
      {L"IsKindOf(IfcWallStandardCase, IfcWall)", CMapValueKind::DOUBLE, 1, nullptr},
      {L"IsKindOf(IfcWall, IfcWallStandardCase)", CMapValueKind::DOUBLE, 0, nullptr},
      {L"IsKindOf(IfcWall, IfcWall)", CMapValueKind::DOUBLE, 1, nullptr},
      {L"IsKindOf(GetIfcClass($this), IfcElement)", CMapValueKind::DOUBLE, 1, nullptr},
      {L"GetIfcClass($this)", CMapValueKind::STRING, 0, L"IfcWall"},
  };
  ExpectValues(cases);
  CMapValueList values;
  EXPECT_FALSE(Evaluate(L"IsKindOf(IfcWal, IfcWall)", values));
  EXPECT_FALSE(Evaluate(L"GetIfcClass(1)", values));
  EXPECT_EQ(Shown(), Strings{"10 Error in mapping file: IfcWal is not valid IFC class"});
}

}  // namespace

// Attribute access by name on real toolkit instances: reads, list writes,
// enumerations, texts and numbers, and the messages of each failure.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/RecentByName.h>
#include <velmora/testing/ExportFixture.h>

#include "ScriptTestSupport.h"

namespace {

using K = CMapValueKind;
using stest::Message;
using stest::New;

// Each test runs inside an export context and starts with an empty message log, so ExpectOnly sees
// only that test's messages.
class EntityAttrAccess : public vtest::ExportContextFixture {
 protected:
  void SetUp() override {
    vtest::ExportContextFixture::SetUp();
    stest::ClearMessages();
  }
  // A polyline of n points.
  RoseObject* Polyline(int n) {
    RoseObject* line = New("IfcPolyline");
    CMapValueList points;
    for (int i = 0; i < n; ++i) points.emplace_back(New("IfcCartesianPoint"));
    EXPECT_TRUE(CEntityAttrAccess(line).SetValues(L"Points", -1, points));
    return line;
  }
};

// Priorities and briefs are compared in order, and details are not compared; on a count mismatch
// the first brief received is printed to help find the extra message.
void ExpectOnly(const std::vector<Message>& expected) {
  const std::vector<Message> got = stest::Messages();
  ASSERT_EQ(got.size(), expected.size()) << (got.empty() ? "" : got.front().brief);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].priority, expected[i].priority) << i;
    EXPECT_EQ(got[i].brief, expected[i].brief) << i;
  }
}

TEST_F(EntityAttrAccess, ReadsAggregateElementsAndScalars) {
  RoseObject* line = Polyline(3);
  RoseObject* second = line->GetAggregate("Points")->GetObject(1);
  CEntityAttrAccess access(line);
  // Index 1 of three points gives the second point; indices 3, 5 and -1 give undefined but still
  // return true, and the name matches in any case.
  const struct {
    const wchar_t* name;
    int index;
    bool result;
    RoseObject* entity;
  } cases[] = {
      {L"Points", 1, true, second},   {L"Points", 5, true, nullptr}, {L"Points", 3, true, nullptr},
      {L"Points", -1, true, nullptr}, {L"points", 1, true, second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index));
    // Starting from a defined text shows that each read overwrites the output, even when it yields
    // nothing.
    CMapValue out(L"before");
    EXPECT_EQ(access.GetValue(c.name, c.index, out), c.result);
    EXPECT_EQ(out.GetEntity(), c.entity);
    EXPECT_EQ(out.IsUndefined(), c.entity == nullptr);
  }
  // No aggregate held yet: true and undefined.
  CMapValue out;
  EXPECT_TRUE(CEntityAttrAccess(New("IfcPolyline")).GetValue(L"Points", 0, out));
  EXPECT_TRUE(out.IsUndefined());

  RoseObject* wall = New("IfcWall");
  // The toolkit holds UTF-8 bytes, and the read gives them back as decoded wide text.
  wall->PutString("Name", "W\xC3\xA4nd");
  CEntityAttrAccess walls(wall);
  EXPECT_TRUE(walls.GetValue(L"Name", 0, out));
  EXPECT_STREQ(out.ToString(), L"W\u00e4nd");
  // A scalar accepts only index 0; any other index returns false with an undefined result, and, as
  // ExpectOnly checks, without a message.
  EXPECT_FALSE(walls.GetValue(L"Name", 1, out));
  EXPECT_TRUE(out.IsUndefined());
  EXPECT_TRUE(walls.GetValue(L"Description", 0, out));  // unset text
  EXPECT_TRUE(out.IsUndefined());
  EXPECT_TRUE(walls.GetValue(L"ObjectPlacement", 0, out));  // unset reference
  EXPECT_TRUE(out.IsUndefined());
  wall->PutEnum("PredefinedType", "SOLIDWALL");
  // An enumeration is read as a number of kind DOUBLE, equal to the toolkit's enumerator index.
  EXPECT_TRUE(walls.GetValue(L"PredefinedType", 0, out));
  EXPECT_EQ(out.Kind(), K::DOUBLE);
  EXPECT_EQ(out.ToInt(), wall->GetEnum("PredefinedType"));
  ExpectOnly({});
}

// Attributes found by name are kept per class and name: instances of several classes in turn,
// read by names of either case, give what the instance's own search gives, and a name that one
// class lacks is reported at every read.
TEST_F(EntityAttrAccess, AttributesOfSeveralClassesInTurn) {
  // IfcWall appears twice with another class in between, so a lookup kept for one class must not
  // answer for another.
  for (const char* cls : {"IfcWall", "IfcPropertySet", "IfcWall", "IfcSlab", "IfcPropertySet"}) {
    SCOPED_TRACE(cls);
    RoseObject* instance = New(cls);
    instance->PutString("Name", cls);
    for (const wchar_t* name : {L"Name", L"NAME", L"HasProperties", L"PredefinedType"}) {
      stest::ClearMessages();
      // The toolkit's own search by UTF-8 name is the reference for both HasAttribute and
      // GetValue; a missing name must give exactly one message per read.
      const bool has = instance->FindAttribute(stest::U8(name)) != nullptr;
      EXPECT_EQ(CEntityAttrAccess(instance).HasAttribute(name), has) << stest::U8(name);
      CMapValue out;
      EXPECT_EQ(CEntityAttrAccess(instance).GetValue(name, 0, out), has) << stest::U8(name);
      EXPECT_EQ(stest::Messages().size(), has ? 0u : 1u) << stest::U8(name);
    }
    CMapValue name;
    ASSERT_TRUE(CEntityAttrAccess(instance).GetValue(L"name", 0, name));
    EXPECT_STREQ(name.ToString(), CString(cls).GetString());
  }
}

// The recent answers in front of such searches share a few slots: owners and names asked in
// turn, two slots for all of them, give the answer last kept for that very owner and whole name
// or none, never another's.
TEST(RecentByName, AnswersOnlyForItsOwnerAndWholeName) {
  // Two slots for eight distinct owner and name pairs force evictions; any answer found must be
  // the one last kept for that exact pair.
  script::RecentByName<int, int, 2> recent;
  // Two distinct addresses serve as owners; only their identity matters.
  const int owners[2] = {};
  // Names that differ by case, by one letter or by a trailing space, and the empty name, check
  // that matching uses the whole exact text.
  const std::pair<const int*, const wchar_t*> asks[] = {
      {nullptr, L""},       {&owners[0], L"Name"}, {&owners[1], L"Name"},  {&owners[0], L"NAME"},
      {&owners[0], L"Nme"}, {&owners[0], L"Nome"}, {&owners[0], L"Name "}, {&owners[1], L""},
  };
  std::map<std::pair<const int*, std::wstring>, int> kept;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(asks); ++i) {
      const auto& [owner, name] = asks[i];
      SCOPED_TRACE(std::to_string(round) + ": " + stest::U8(name));
      const auto last = kept.find({owner, name});
      if (const int* found = recent.Find(owner, name)) {
        ASSERT_NE(last, kept.end());
        EXPECT_EQ(*found, last->second);
      }
      // Answers are unique per round and entry, e.g. round 2, entry 3 gives 203, so a stale slot
      // would show as a mismatch.
      const int answer = round * 100 + static_cast<int>(i);
      recent.Keep(owner, name, answer);
      kept[{owner, name}] = answer;
      // Right after Keep the pair must be found, whatever it evicted.
      ASSERT_NE(recent.Find(owner, name), nullptr);
      EXPECT_EQ(*recent.Find(owner, name), answer);
    }
  }
}

TEST_F(EntityAttrAccess, InverseAttributesReadLikeAggregates) {
  RoseObject* wall = New("IfcWall");
  std::vector<RoseObject*> openings;
  for (int i = 0; i < 3; ++i) {
    // Three relations that point at the wall give its inverse HasOpenings three elements, read by
    // index like a list.
    RoseObject* voids = New("IfcRelVoidsElement");
    voids->PutObject("RelatingBuildingElement", wall);
    openings.push_back(voids);
  }
  CEntityAttrAccess access(wall);
  CMapValue out;
  EXPECT_TRUE(access.GetValue(L"HasOpenings", 2, out));
  EXPECT_EQ(out.GetEntity(), openings[2]);
  EXPECT_TRUE(access.GetValue(L"HasOpenings", 3, out));
  EXPECT_TRUE(out.IsUndefined());
  EXPECT_FALSE(access.HasAttribute(L"HasOpenings"));  // not an attribute one can set
  ExpectOnly({});
}

TEST_F(EntityAttrAccess, ListWritesCreateAppendAndOverwrite) {
  RoseObject* address = New("IfcPostalAddress");
  CEntityAttrAccess access(address);
  // The first list write creates AddressLines; the number 2.5 is stored as the text 2.5.
  EXPECT_TRUE(access.SetValues(L"AddressLines", -1, {CMapValue(L"a"), CMapValue(L"b"), CMapValue(2.5)}));
  RoseAggregate* lines = address->GetAggregate("AddressLines");
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(access.SetValues(L"AddressLines", -1, {CMapValue(L"d")}));
  // Index 0 overwrites the first element, and an empty value list changes nothing; the aggregate
  // object stays the same throughout.
  EXPECT_TRUE(access.SetValues(L"AddressLines", 0, {CMapValue(L"x")}));
  EXPECT_TRUE(access.SetValues(L"AddressLines", 0, {}));
  EXPECT_EQ(address->GetAggregate("AddressLines"), lines);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < lines->Size(); ++i) texts.push_back(lines->GetString(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "b", "2.5", "d"}));
  // Beyond the end: the toolkit refuses; elements written before stay.
  EXPECT_FALSE(access.SetValues(L"AddressLines", 6, {CMapValue(L"far")}));
  EXPECT_EQ(lines->Size(), 4u);
  // A wrong instance in a list of points: refused at that element.
  RoseObject* line = Polyline(1);
  // The first point is appended before the direction is refused, so the list ends with two points;
  // the message shows an empty value text.
  EXPECT_FALSE(CEntityAttrAccess(line).SetValues(
      L"Points", -1, {CMapValue(New("IfcCartesianPoint")), CMapValue(New("IfcDirection"))}));
  EXPECT_EQ(line->GetAggregate("Points")->Size(), 2u);
  ExpectOnly({{10, "Failed to set value far to property AddressLines of IfcPostalAddress", ""},
              {10, "Failed to set value  to property Points of IfcPolyline", ""}});
}

TEST_F(EntityAttrAccess, ScalarWritesTakeTheFirstValue) {
  RoseObject* wall = New("IfcWall");
  CEntityAttrAccess access(wall);
  // Two values for a scalar give a warning (priority 11), and the first value is written.
  EXPECT_TRUE(access.SetValues(L"Name", -1, {CMapValue(L"A"), CMapValue(L"B")}));
  EXPECT_STREQ(wall->GetString("Name"), "A");
  EXPECT_TRUE(access.SetValues(L"Description", 3, {}));  // the index is ignored; empty text
  EXPECT_STREQ(wall->GetString("Description"), "");
  RoseObject* placement = New("IfcLocalPlacement");
  EXPECT_TRUE(access.SetValues(L"ObjectPlacement", 0, {CMapValue(placement)}));
  EXPECT_EQ(wall->GetObject("ObjectPlacement"), placement);
  // A point is refused for ObjectPlacement, with a message whose value text is empty.
  EXPECT_FALSE(access.SetValues(L"ObjectPlacement", 0, {CMapValue(New("IfcCartesianPoint"))}));
  EXPECT_TRUE(access.SetValues(L"ObjectPlacement", 0, {CMapValue(L"text")}));  // no instance: a null reference
  EXPECT_EQ(wall->GetObject("ObjectPlacement"), nullptr);

  RoseObject* exponents = New("IfcDimensionalExponents");
  CEntityAttrAccess numbers(exponents);
  // A text is converted to a number and rounded to the nearest integer: 2.5 gives 3; no value
  // gives 0.
  EXPECT_TRUE(numbers.SetValues(L"LengthExponent", 0, {CMapValue(L"2.5")}));
  EXPECT_EQ(exponents->GetInteger("LengthExponent"), 3);
  EXPECT_TRUE(numbers.SetValues(L"MassExponent", 0, {}));
  EXPECT_EQ(exponents->GetInteger("MassExponent"), 0);

  RoseObject* point = New("IfcCartesianPoint");
  RoseObject* circle = New("IfcCircle");
  // Leading spaces, and text after the number, are ignored: '  12.5mm' stores 12.5.
  EXPECT_TRUE(CEntityAttrAccess(circle).SetValues(L"Radius", 0, {CMapValue(L"  12.5mm")}));
  EXPECT_DOUBLE_EQ(circle->GetDouble("Radius"), 12.5);
  (void)point;

  // BOOLEAN: the integers 0 and 1.
  RoseObject* trimmed = New("IfcTrimmedCurve");
  CEntityAttrAccess curve(trimmed);
  // A BOOLEAN takes 1 and reads back as the integer 1; 5 is refused and TRUE stays.
  EXPECT_TRUE(curve.SetValues(L"SenseAgreement", 0, {CMapValue(1)}));
  EXPECT_EQ(trimmed->GetBoolean("SenseAgreement"), ROSE_TRUE);
  CMapValue out;
  EXPECT_TRUE(curve.GetValue(L"SenseAgreement", 0, out));
  EXPECT_EQ(out.ToInt(), 1);
  EXPECT_FALSE(curve.SetValues(L"SenseAgreement", 0, {CMapValue(5)}));
  EXPECT_EQ(trimmed->GetBoolean("SenseAgreement"), ROSE_TRUE);
  ExpectOnly({{11, "Single (scalar) value expected for property Name of IfcWall", ""},
              {10, "Failed to set value  to property ObjectPlacement of IfcWall", ""},
              {10, "Failed to set value 5 to property SenseAgreement of IfcTrimmedCurve", ""}});
}

TEST_F(EntityAttrAccess, EnumerationRule) {
  // IfcChangeActionEnum: NOCHANGE, MODIFIED, ADDED, DELETED, NOTDEFINED (0 to 4).
  RoseObject* history = New("IfcOwnerHistory");
  CEntityAttrAccess access(history);
  const struct {
    const char* what;
    bool viaSetText;
    const wchar_t* text;
    bool result;
    int stored;  // -1 unset
  } cases[] = {
      {"name through SetText", true, L"ADDED", true, 2},
      {"empty text through SetValues leaves it", false, L"", true, 2},
      {"empty text through SetText is 0", true, L"", true, 0},
      {"number in range", true, L"3", true, 3},
      {"NULL", true, L"NULL", true, -1},
      {"name through SetValues", false, L"modified", true, 1},
      {"null", true, L"null", true, -1},
      {"Null through SetValues", false, L"Null", true, -1},
      {"7 of five", true, L"7", false, -1},
      {"4 of five", false, L"4", true, 4},
      {"-1", true, L"-1", false, 4},
      {"unknown name", true, L"REMOVED", false, 4},
      {"unknown name through SetValues", false, L"REMOVED", false, 4},
      {"lone minus is 0", true, L"-", true, 0},
  };
  // The cases run in order on one instance, so each stored value depends on the earlier ones: an
  // empty text through SetValues keeps 2, any casing of NULL unsets the value, and a refused -1 or
  // unknown name keeps 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool result = c.viaSetText ? access.SetText(L"ChangeAction", c.text)
                                     : access.SetValues(L"ChangeAction", 0, {CMapValue(c.text)});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(history->GetEnum("ChangeAction"), c.stored);
  }
  // Refusals through SetText give this attribute-level brief; the refusal through SetValues names
  // the value instead.
  const std::string refused =
      "Failed to set attribute (static property) ChangeAction of IfcOwnerHistory as enumeration";
  ExpectOnly({{10, refused, ""},
              {10, refused, ""},
              {10, refused, ""},
              {10, "Failed to set value REMOVED to property ChangeAction of IfcOwnerHistory", ""}});
  // The details name the value, the enumeration and the schema whose enumeration lacks it, with
  // the values it has.
  const std::string values = " in schema IFC4 (NOCHANGE, MODIFIED, ADDED, DELETED, NOTDEFINED)";
  std::vector<std::string> details;
  for (const Message& m : stest::Messages()) details.push_back(m.details);
  EXPECT_EQ(details, (std::vector<std::string>{"7 is no value of IfcChangeActionEnum" + values,
                                               "-1 is no value of IfcChangeActionEnum" + values,
                                               "REMOVED is no value of IfcChangeActionEnum" + values,
                                               "REMOVED is no value of IfcChangeActionEnum" + values}));
}

TEST_F(EntityAttrAccess, TextsNumbersAndRefusals) {
  RoseObject* wall = New("IfcWall");
  CEntityAttrAccess access(wall);
  // Wide text, including a character outside the basic plane, is stored as UTF-8 bytes.
  EXPECT_TRUE(access.SetText(L"Name", L"W\u00e4nd \U0001F3E0"));
  EXPECT_STREQ(wall->GetString("Name"), "W\xC3\xA4nd \xF0\x9F\x8F\xA0");
  // Each typed setter refuses an attribute of another type, with a message that names the type it
  // tried.
  EXPECT_FALSE(access.SetText(L"ObjectPlacement", L"x"));
  EXPECT_FALSE(access.SetDouble(L"Name", 2.5));
  EXPECT_FALSE(access.SetInteger(L"Name", 2));
  EXPECT_FALSE(access.SetText(L"NoSuchAttribute", L"x"));
  EXPECT_FALSE(access.HasAttribute(L"NoSuchAttribute"));
  EXPECT_TRUE(access.HasAttribute(L"PredefinedType"));
  EXPECT_EQ(access.FindAttribute(L"NoSuch"), nullptr);
  CMapValue out;
  EXPECT_FALSE(access.GetValue(L"Nope", 0, out));

  RoseObject* exponents = New("IfcDimensionalExponents");
  EXPECT_TRUE(CEntityAttrAccess(exponents).SetInteger(L"TimeExponent", -2));
  EXPECT_EQ(exponents->GetInteger("TimeExponent"), -2);
  RoseObject* circle = New("IfcCircle");
  EXPECT_TRUE(CEntityAttrAccess(circle).SetDouble(L"Radius", 0.25));
  EXPECT_DOUBLE_EQ(circle->GetDouble("Radius"), 0.25);

  // Without messages, for an attribute looked up already.
  RoseAttribute* name = wall->FindAttribute("Name");
  // SetAttributeText reports nothing in any outcome; an enumeration name is checked against the
  // enumeration.
  EXPECT_TRUE(access.SetAttributeText(L"quiet", name));
  EXPECT_FALSE(access.SetAttributeText(L"x", nullptr));
  EXPECT_FALSE(access.SetAttributeText(L"x", wall->FindAttribute("ObjectPlacement")));
  EXPECT_TRUE(access.SetAttributeText(L"SHEAR", wall->FindAttribute("PredefinedType")));
  EXPECT_FALSE(access.SetAttributeText(L"SHEARED", wall->FindAttribute("PredefinedType")));

  ExpectOnly({
      {10, "Failed to set attribute (static property) ObjectPlacement of IfcWall as string", ""},
      {10, "Failed to set attribute (static property) Name of IfcWall as real", ""},
      {10, "Failed to set attribute (static property) Name of IfcWall as integer", ""},
      {10, "There is no attribute (static property) NoSuchAttribute for IfcWall", ""},
      {10, "There is no attribute (static property) NoSuch for IfcWall", ""},
      {10, "There is no attribute (static property) Nope for IfcWall", ""},
  });
}

TEST_F(EntityAttrAccess, UnsupportedKindsAreReportedAndSucceed) {
  RoseObject* curve = New("IfcBSplineCurveWithKnots");
  CEntityAttrAccess access(curve);
  CMapValue out(L"before");
  // A LOGICAL attribute is unsupported: the read gives undefined and the write leaves it unset,
  // both return true, and each gives one message.
  EXPECT_TRUE(access.GetValue(L"ClosedCurve", 0, out));
  EXPECT_TRUE(out.IsUndefined());
  EXPECT_TRUE(access.SetValues(L"ClosedCurve", 0, {CMapValue(1)}));
  EXPECT_FALSE(curve->IsSet(curve->FindAttribute("ClosedCurve")));
  // A select, and an aggregate of aggregates.
  RoseObject* measure = New("IfcMeasureWithUnit");
  // A select and a list of lists are also reported and treated as done.
  EXPECT_TRUE(CEntityAttrAccess(measure).SetValues(L"UnitComponent", 0, {CMapValue(L"x")}));
  RoseObject* list = New("IfcCartesianPointList3D");
  EXPECT_TRUE(CEntityAttrAccess(list).SetValues(L"CoordList", -1, {CMapValue(1)}));
  const std::string logical = "Unsupported type IfcLogical of property ClosedCurve of IfcBSplineCurveWithKnots";
  ExpectOnly({{10, logical, ""},
              {10, logical, ""},
              {10, "Unsupported type IfcUnit of property UnitComponent of IfcMeasureWithUnit", ""},
              {10, "Unsupported type ListOfIfcLengthMeasure of property CoordList of IfcCartesianPointList3D", ""}});
}

TEST_F(EntityAttrAccess, ADetachedInstanceGetsNoNewAggregate) {
  // An instance created without a design gets no new aggregate, so the list write fails with a
  // message.
  RoseObject* lone = RoseObject::Create(RoseDomain::Find("IfcPostalAddress"), nullptr);
  EXPECT_FALSE(CEntityAttrAccess(lone).SetValues(L"AddressLines", -1, {CMapValue(L"a")}));
  // The test owns the detached instance and deletes it itself.
  delete lone;
  ExpectOnly({{10, "Failed to set value a to property AddressLines of IfcPostalAddress", ""}});
}

}  // namespace

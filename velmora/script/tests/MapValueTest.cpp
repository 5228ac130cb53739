// Script values: conversions, the comparison under the common kind, typed
// data-group values and the list helpers.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ProjectUnits.h>
#include <velmora/step/StepCodec.h>
#include <velmora/testing/ExportFixture.h>

#include "ScriptTestSupport.h"

namespace {

using K = CMapValueKind;

class MapValue : public vtest::ExportContextFixture {};

// A model in millimetres at 10000 units of resolution per metre.
class MapValueTenthMillimetre : public vtest::ExportContextFixture {
 protected:
  // Raises uorPerStorage tenfold in the small design. The exact text must occur, since find
  // returning npos would make replace throw out_of_range.
  std::string DesignText() const override {
    std::string text = vtest::SmallDesign();
    const std::string from = "\"uorPerStorage\": 1000.0";
    text.replace(text.find(from), from.size(), "\"uorPerStorage\": 10000.0");
    return text;
  }
};

// Text reads as a number from a leading number after blanks ("  12abc" gives 12), and only
// lower-case "true" reads as 1. A text is false only when it is empty or reads wholly as a number
// near zero ("0", "0.0", "1e-9"); "0x", "abc", a blank and "false" are true. Numbers below about
// 1e-7 are false too.
TEST_F(MapValue, Conversions) {
  const struct {
    const char* what;
    CMapValue value;
    double number;
    int integer;
    bool truth;
    const wchar_t* text;
  } cases[] = {
      {"undefined", CMapValue(), 0.0, 0, false, L""},
      {"null text", CMapValue(static_cast<const wchar_t*>(nullptr)), 0.0, 0, false, L""},
      {"true", CMapValue(L"true"), 1.0, 1, true, L"true"},
      {"TRUE", CMapValue(L"TRUE"), 0.0, 0, true, L"TRUE"},
      {"blanks and a number prefix", CMapValue(L"  12abc"), 12.0, 12, true, L"  12abc"},
      {"abc", CMapValue(L"abc"), 0.0, 0, true, L"abc"},
      {"0x", CMapValue(L"0x"), 0.0, 0, true, L"0x"},
      {"a blank", CMapValue(L" "), 0.0, 0, true, L" "},
      {"false", CMapValue(L"false"), 0.0, 0, true, L"false"},
      {"empty", CMapValue(L""), 0.0, 0, false, L""},
      {"0", CMapValue(L"0"), 0.0, 0, false, L"0"},
      {"0.0", CMapValue(L"0.0"), 0.0, 0, false, L"0.0"},
      {"1e-9", CMapValue(L"1e-9"), 1e-9, 0, false, L"1e-9"},
      {"1234567", CMapValue(1234567), 1234567.0, 1234567, true, L"1.23457e+06"},
      {"0.5", CMapValue(0.5), 0.5, 1, true, L"0.5"},
      {"-0.5", CMapValue(-0.5), -0.5, -1, true, L"-0.5"},
      {"0.49", CMapValue(0.49), 0.49, 0, true, L"0.49"},
      {"2.5", CMapValue(2.5), 2.5, 3, true, L"2.5"},
      {"-2.5", CMapValue(-2.5), -2.5, -3, true, L"-2.5"},
      {"1e-8", CMapValue(1e-8), 1e-8, 0, false, L"1e-08"},
      {"beyond int", CMapValue(1e20), 1e20, 2147483647, true, L"1e+20"},
      {"null instance", CMapValue(static_cast<RoseObject*>(nullptr)), 0.0, 0, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(c.value.ToDouble(), c.number);
    // ToInt rounds halves away from zero (2.5 to 3, -0.5 to -1) and saturates, so 1e20 gives
    // 2147483647.
    EXPECT_EQ(c.value.ToInt(), c.integer);
    EXPECT_EQ(c.value.ToBool(), c.truth);
    // Numbers print with six significant digits, so 1234567 gives 1.23457e+06.
    EXPECT_STREQ(c.value.ToString(), c.text);
  }
  // A null instance and a null text both make an undefined value.
  EXPECT_TRUE(CMapValue(static_cast<RoseObject*>(nullptr)).IsUndefined());
  EXPECT_TRUE(CMapValue(static_cast<const wchar_t*>(nullptr)).IsUndefined());
}

// An instance reads as its GlobalId, is true and converts to 0. An entity that is not an IfcRoot,
// or one whose GlobalId is unset, gives the empty text and counts as empty.
TEST_F(MapValue, InstancesConvertToTheirGlobalId) {
  RoseObject* wall = stest::New("IfcWall");
  wall->PutString("GlobalId", "2VfxS1RkT4e9cB3Ud$2f0G");
  RoseObject* point = stest::New("IfcCartesianPoint");
  const CMapValue w(wall), p(point), unsetId(stest::New("IfcSlab"));
  EXPECT_EQ(w.Kind(), K::ROSE_PTR);
  EXPECT_EQ(w.GetEntity(), wall);
  EXPECT_STREQ(w.ToString(), L"2VfxS1RkT4e9cB3Ud$2f0G");
  EXPECT_TRUE(w.ToBool());
  EXPECT_DOUBLE_EQ(w.ToDouble(), 0.0);
  // Not an IfcRoot, or no GlobalId: the empty text.
  EXPECT_STREQ(p.ToString(), L"");
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_STREQ(unsetId.ToString(), L"");
  EXPECT_EQ(CMapValue(L"x").GetEntity(), nullptr);
  // Compared with a text, an instance is its GlobalId (without case).
  EXPECT_FALSE(w.Differs(CMapValue(L"2vfxs1rkt4e9cb3ud$2f0g")));
  EXPECT_TRUE(w.Differs(CMapValue()));
  EXPECT_TRUE(w.Differs(p));
  // The same object wrapped twice does not differ, while two distinct objects do.
  EXPECT_FALSE(w.Differs(CMapValue(wall)));
}

// Each case checks both orders, showing CommonKind and Differs are symmetric. Against undefined, a
// number compares as DOUBLE (0 matches) and a text as STRING ("" matches, "0" does not). A number
// against a text compares as text, so 1.0 matches "1" but not "1.0". Numbers agree within 1e-7,
// and texts compare whole and without case.
TEST_F(MapValue, ComparisonUnderTheCommonKind) {
  RoseObject* wall = stest::New("IfcWall");
  CMapValue unread(L"kept");
  unread.SetUndefined();
  // A text is read up to a null it holds.
  const CMapValue held(CString(std::wstring(L"Ifc\0Wall", 8)));
  const struct {
    const char* what;
    CMapValue a, b;
    K common;
    bool differs;
  } cases[] = {
      {"integer 0 and undefined", CMapValue(0), CMapValue(), K::DOUBLE, false},
      {"empty text and undefined", CMapValue(L""), CMapValue(), K::STRING, false},
      {"text 0 and undefined", CMapValue(L"0"), CMapValue(), K::STRING, true},
      {"two undefined", CMapValue(), CMapValue(), K::UNDEF, false},
      {"1.0 and text 1", CMapValue(1.0), CMapValue(L"1"), K::STRING, false},
      {"1.0 and text 1.0", CMapValue(1.0), CMapValue(L"1.0"), K::STRING, true},
      {"numbers within 1e-7", CMapValue(1.0), CMapValue(1.0 + 5e-8), K::DOUBLE, false},
      {"numbers apart", CMapValue(1.0), CMapValue(1.0 + 2e-7), K::DOUBLE, true},
      {"ABC and abc", CMapValue(L"ABC"), CMapValue(L"abc"), K::STRING, false},
      {"a text and its start", CMapValue(L"IfcWall"), CMapValue(L"IfcWallStandardCase"), K::STRING, true},
      {"texts of one length", CMapValue(L"IfcWall"), CMapValue(L"IfcSlab"), K::STRING, true},
      {"joined text and its letters", CMapValue::Concatenated(CMapValue(L"Ifc"), CMapValue(L"wall")),
       CMapValue(L"IFCWALL"), K::STRING, false},
      {"10.5 and text 10.5", CMapValue(10.5), CMapValue(L"10.5"), K::STRING, false},
      {"undefined that held a text and empty text", unread, CMapValue(L""), K::STRING, false},
      {"text up to its null", held, CMapValue(L"ifc"), K::STRING, false},
      {"instance and undefined", CMapValue(wall), CMapValue(), K::ROSE_PTR, true},
      {"instance and number", CMapValue(wall), CMapValue(1), K::STRING, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CMapValue::CommonKind(c.a.Kind(), c.b.Kind()), c.common);
    EXPECT_EQ(CMapValue::CommonKind(c.b.Kind(), c.a.Kind()), c.common);
    EXPECT_EQ(c.a.Differs(c.b), c.differs);
    EXPECT_EQ(c.b.Differs(c.a), c.differs);
  }
}

// After SetUndefined the earlier text is never seen: the value reads as undefined and empty, and
// so does a copy of it.
TEST_F(MapValue, UndefinedKeepsWhatItHeldUnread) {
  CMapValue v(L"kept");
  v.SetUndefined();
  EXPECT_TRUE(v.IsUndefined());
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_STREQ(v.ToString(), L"");
  CMapValue copy = v;
  EXPECT_TRUE(copy.IsUndefined());
}

// Copies share their text: each keeps it, unchanged, whatever becomes of the others.
TEST_F(MapValue, CopiesKeepTheirTextWhateverTheOthersBecome) {
  RoseObject* wall = stest::New("IfcWall");
  wall->PutString("GlobalId", "2VfxS1RkT4e9cB3Ud$2f0G");
  const struct {
    const char* what;
    CMapValue value;
    const wchar_t* text;
  } cases[] = {
      {"a long text", CMapValue(CString(L"a text longer than any short form")), L"a text longer than any short form"},
      {"a number", CMapValue(0.125), L"0.125"},
      {"an instance", CMapValue(wall), L"2VfxS1RkT4e9cB3Ud$2f0G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Held on the heap so that reset can destroy the origin while its copies still live.
    auto origin = std::make_unique<CMapValue>(c.value);
    origin->ToString();  // numbers and instances keep their text in the value
    CMapValue copy(*origin), assigned(L"before");
    assigned = copy;
    CMapValue moved(std::move(copy));
    copy = assigned;  // a moved-from value takes a value again
    *origin = CMapValue(L"changed");
    EXPECT_STREQ(origin->ToString(), L"changed");
    // Destroying the origin must leave the text the copies share intact.
    origin.reset();
    const CMapValue& same = assigned;
    assigned = same;  // a value assigned to itself keeps its text
    // Copied, assigned and moved values all keep the original kind and text.
    for (const CMapValue* kept : {&copy, &assigned, &moved}) {
      EXPECT_EQ(kept->Kind(), c.value.Kind());
      EXPECT_STREQ(kept->ToString(), c.text);
    }
  }
}

// Texts read from the toolkit: what the codec decodes, ASCII or not, read again and again in
// turn with texts of the same length and ends, and kept from the first read to the last.
TEST_F(MapValue, Utf8TextsAsTheCodecDecodesThem) {
  // The texts mix ASCII with other byte sequences, some of them malformed. The expectation is the
  // codec's own decoding, so FromUtf8 must agree with it on every input.
  const char* const texts[] = {"",
                               "IfcWall",
                               "2VfxS1RkT4e9cB3Ud$2f0G",
                               "Wand \xC3\xA4u\xC3\x9F\xE2\x82\xAC",
                               "\xF0\x9D\x84\x9E at the start",
                               "a broken \xC3 byte",
                               "\x7F\x80",
                               "IfcWell",
                               "Ifc\xC3\xA4ll",
                               "Ifc\xC3\xA4\xC3\xA4l"};
  std::vector<std::pair<const char*, CMapValue>> read;
  // Three rounds, with every value kept in read: any later read that changed an earlier value
  // would show in the final check.
  for (int round = 0; round < 3; ++round) {
    for (const char* text : texts) {
      SCOPED_TRACE(text);
      const CMapValue value = CMapValue::FromUtf8(text);
      EXPECT_EQ(value.Kind(), K::STRING);
      EXPECT_EQ(std::wstring(value.ToString()), wcs2ifc_Decode(text, 65001));
      read.emplace_back(text, value);
    }
  }
  for (const auto& [text, value] : read) EXPECT_EQ(std::wstring(value.ToString()), wcs2ifc_Decode(text, 65001));
  // A null pointer gives an undefined value, not an empty text.
  EXPECT_TRUE(CMapValue::FromUtf8(nullptr).IsUndefined());
}

// The result is always a STRING joining both text forms in order. Numbers and instances join by
// their text, undefined adds nothing, and a value may be joined with itself.
TEST_F(MapValue, ConcatenatedTexts) {
  RoseObject* wall = stest::New("IfcWall");
  wall->PutString("GlobalId", "2VfxS1RkT4e9cB3Ud$2f0G");
  const CMapValue number(0.5), text(L"a text longer than a short one"), instance(wall), undefined;
  const struct {
    const char* what;
    const CMapValue& first;
    const CMapValue& second;
    const wchar_t* joined;
  } cases[] = {
      {"a number twice, one value", number, number, L"0.50.5"},
      {"text and number", text, number, L"a text longer than a short one0.5"},
      {"instance and text", instance, text, L"2VfxS1RkT4e9cB3Ud$2f0Ga text longer than a short one"},
      {"undefined twice", undefined, undefined, L""},
      {"undefined and number", undefined, number, L"0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CMapValue joined = CMapValue::Concatenated(c.first, c.second);
    EXPECT_EQ(joined.Kind(), K::STRING);
    EXPECT_STREQ(joined.ToString(), c.joined);
  }
}

// Type names are matched by case: "boolean" gives 1 or 0 by the text without case, and the empty
// text gives 1, while "Boolean" keeps "2.5" as text. Working units are scaled by Scale (1.0 here,
// so 2500 stays 2500). Area and volume go to square and cubic metres: 2000000 / 1e6 = 2 and 3e9 /
// 1e9 = 3. Other types keep the text.
TEST_F(MapValue, TypedDataGroupValues) {
  const CProjectUnits* units = Context().Units();
  ASSERT_NE(units, nullptr);
  // The fixture's model: millimetres, 1000 units of resolution per metre.
  ASSERT_DOUBLE_EQ(units->Scale(), 1.0);
  const struct {
    const wchar_t* text;
    const wchar_t* type;
    K kind;
    double number;
    const wchar_t* string;
  } cases[] = {
      {L"TRUE", L"boolean", K::DOUBLE, 1.0, nullptr},
      {L"False", L"boolean", K::DOUBLE, 0.0, nullptr},
      {L"", L"boolean", K::DOUBLE, 1.0, nullptr},
      {L"2.5", L"Boolean", K::STRING, 0.0, L"2.5"},
      {L"2500", L"bWorkingUnitsType", K::DOUBLE, 2500.0, nullptr},
      {L"abc", L"bWorkingUnitsType", K::DOUBLE, 0.0, nullptr},
      // Areas and volumes in square and cubic metres (the option's default).
      {L"2000000", L"bAreaUnitsType", K::DOUBLE, 2.0, nullptr},
      {L"3e9", L"bVolumeUnitsType", K::DOUBLE, 3.0, nullptr},
      {L"Brick", L"string", K::STRING, 0.0, L"Brick"},
      {nullptr, L"string", K::STRING, 0.0, L""},
      // Texts of the same length and ends, read in turn.
      {L"Block", L"IfcLabel", K::STRING, 0.0, L"Block"},
      {L"Br\u00FCck", L"string", K::STRING, 0.0, L"Br\u00FCck"},
  };
  // Read again and again, and kept from the first read to the last.
  std::vector<std::pair<const wchar_t*, CMapValue>> texts;
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(stest::U8(c.text) + " as " + stest::U8(c.type));
      // Each value starts as an instance to show that setting it from typed text drops the entity.
      CMapValue v(stest::New("IfcWall"));
      v.SetFromTypedText(c.text, c.type);
      EXPECT_EQ(v.Kind(), c.kind);
      EXPECT_EQ(v.GetEntity(), nullptr);
      if (c.kind == K::DOUBLE) {
        // The bound is relative, so an expected 0 must come out as exactly 0.
        EXPECT_NEAR(v.ToDouble(), c.number, 1e-12 * std::fabs(c.number));
      }
      if (c.string) {
        EXPECT_STREQ(v.ToString(), c.string);
        // Kept so that the final loop sees whether later reads changed earlier values.
        texts.emplace_back(c.string, v);
      }
    }
  }
  for (const auto& [text, value] : texts) EXPECT_STREQ(value.ToString(), text);
}

// With Scale 0.1, "decimal" keeps every digit as text rather than six significant ones, and the
// text reads back to the same double even for 0.1 + 0.2. Working units multiply by Scale: 4567891
// × 0.1 = 456789.1.
TEST_F(MapValueTenthMillimetre, TypedNumbersKeepEveryDigit) {
  ASSERT_DOUBLE_EQ(Context().Units()->Scale(), 0.1);
  CMapValue v;
  v.SetFromTypedDouble(1234567.8, L"decimal");
  EXPECT_EQ(v.Kind(), K::STRING);
  EXPECT_STREQ(v.ToString(), L"1234567.8");
  v.SetFromTypedDouble(4567891, L"bWorkingUnitsType");
  EXPECT_EQ(v.Kind(), K::DOUBLE);
  EXPECT_DOUBLE_EQ(v.ToDouble(), 456789.1);
  v.SetFromTypedDouble(0.1 + 0.2, L"decimal");
  EXPECT_DOUBLE_EQ(CMapValue(v.ToString()).ToDouble(), 0.1 + 0.2);
  // The typed rules stay: areas in square metres, any number is true.
  v.SetFromTypedDouble(12345678.9, L"bAreaUnitsType");
  // The area factor is 0.1² × 1e-6 = 1e-8.
  EXPECT_DOUBLE_EQ(v.ToDouble(), 12345678.9 * 1e-8);
  v.SetFromTypedDouble(0.0, L"boolean");
  // Under "boolean" any number gives 1, even 0.
  EXPECT_DOUBLE_EQ(v.ToDouble(), 1.0);
}

// Lent lists start empty, never one lent twice at a time, whatever the loans before held.
TEST(MapValueList, LoansStartEmptyAndStayApartWhileNested) {
  // A loan taken while another is held gets a different list, and each starts empty. This holds
  // even after round 1's inner loan grew to 100 values.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const CMapValueListLoan outer;
    EXPECT_TRUE((*outer).empty());
    (*outer).emplace_back(L"outer");
    {
      const CMapValueListLoan inner;
      EXPECT_TRUE((*inner).empty());
      EXPECT_NE(&*inner, &*outer);
      (*inner).assign(round == 1 ? 100 : 2, CMapValue(L"inner"));  // more room than is kept, once
    }
    // Taken after inner was given back, so it may reuse that list, yet it must start empty while
    // outer keeps its one value.
    const CMapValueListLoan next;
    EXPECT_TRUE((*next).empty());
    EXPECT_NE(&*next, &*outer);
    ASSERT_EQ((*outer).size(), 1u);
    EXPECT_STREQ((*outer)[0].ToString(), L"outer");
  }
}

TEST(MapValueList, Helpers) {
  const CMapValueList empty;
  const CMapValueList oneTwo{CMapValue(1), CMapValue(2)};
  const CMapValueList one{CMapValue(1)};
  const CMapValueList oneThree{CMapValue(1), CMapValue(3)};
  // Differ compares only the common prefix, so an empty or shorter list never differs.
  EXPECT_FALSE(CMapValueList_Differ(oneTwo, one));
  EXPECT_TRUE(CMapValueList_Differ(oneTwo, oneThree));
  EXPECT_FALSE(CMapValueList_Differ(empty, oneTwo));
  EXPECT_FALSE(CMapValueList_Differ(oneTwo, empty));
  // Equal needs the same count: a shorter list is no equal one.
  EXPECT_FALSE(CMapValueList_Equal(oneTwo, one));
  EXPECT_FALSE(CMapValueList_Equal(oneTwo, oneThree));
  // Equal uses the same rules per value (3.0 and 3.00000001 within 1e-7, texts without case) and
  // also needs equal counts.
  EXPECT_TRUE(CMapValueList_Equal(empty, {}));
  EXPECT_TRUE(CMapValueList_Equal({CMapValue(3.0)}, {CMapValue(3.00000001)}));
  EXPECT_TRUE(CMapValueList_Equal({CMapValue(L"abc")}, {CMapValue(L"ABC")}));

  // Undefined values and empty texts count as empty, but the number 0 does not.
  EXPECT_TRUE(CMapValueList_AllEmpty(empty));
  EXPECT_TRUE(CMapValueList_AllEmpty({CMapValue(), CMapValue(L"")}));
  EXPECT_FALSE(CMapValueList_AllEmpty({CMapValue(), CMapValue(0)}));

  CMapValue out(L"before");
  // An empty list sets out to undefined, replacing "before"; otherwise out takes the first value.
  CMapValueList_First(empty, out);
  EXPECT_TRUE(out.IsUndefined());
  CMapValueList_First(oneThree, out);
  EXPECT_EQ(out.Kind(), K::DOUBLE);
  EXPECT_DOUBLE_EQ(out.ToDouble(), 1.0);
}

}  // namespace

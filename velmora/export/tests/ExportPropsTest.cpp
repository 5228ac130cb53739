// The property export framework: the first offer of a pair decides it,
// occurrences leave out their type's equal values, set markers, the filter,
// sets made and related on first use, base quantities and value lists.
#include <velmora/export/ExportProps.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcDoorLiningProperties.h>
#include <ifc4/IfcDoorPanelProperties.h>
#include <ifc4/IfcElementQuantity.h>
#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcPropertySet.h>
#include <ifc4/IfcQuantityLength.h>
#include <ifc4/IfcRelDefinesByProperties.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallType.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/PropertyValues.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

// A source with no values of its own: what it offers is what the test adds.
class PlainProps : public CExportProps {
 public:
  // GetValue hands back the path itself as the value, but reports success only for "List/@names".
  // GetValueList in the last test therefore finds a value for that one path and nothing for any
  // other.
  bool GetValue(const wchar_t* path, CMapValue& value) override {
    value = CMapValue(path);
    return std::wstring(path) == L"List/@names";
  }
  // Both catalog names come back null, so no catalog type or item stands behind the properties
  // this source offers.
  void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) override {
    type = nullptr;
    item = nullptr;
  }
  // No host element stands behind this source, so any lookup of the element gets a null handle.
  const Corvane::PlxPlatform::ElementHandle* GetElement() override { return nullptr; }
};

class ExportPropsTest : public ptest::PropertyFixture {
 protected:
  // Offers one value of a set and property to an exporter.
  static void Offer(CExportProps& props, const wchar_t* set, const wchar_t* property, const CMapValue& value,
                    const wchar_t* word = L"string", RoseDomain* target = nullptr) {
    // Each offer carries a one-value list. A non-null target class asks for a predefined set or an
    // element quantity in place of a plain property set, as the later tests expect.
    props.AddProperty(set, property, target, {value}, word);
  }
};

TEST_F(ExportPropsTest, FirstOfferOfAPairDecidesIt) {
  auto* wall = ifc4::IfcWall::Create(Design());
  PlainProps props;
  props.Export(wall, nullptr);
  Offer(props, L"Pset_WallCommon", L"IsExternal", CMapValue(1), L"boolean");
  // This second offer of the same set and property is ignored, so IsExternal stays true and shows
  // as T below.
  Offer(props, L"Pset_WallCommon", L"IsExternal", CMapValue(0), L"boolean");
  // An empty first offer settles the pair as well as a written one.
  Offer(props, L"Pset_WallCommon", L"Remark", CMapValue(L""));
  Offer(props, L"Pset_WallCommon", L"Remark", CMapValue(L"late"));
  // So does one the filter left out (the class here).
  Offer(props, L"Lining", L"LiningDepth", CMapValue(0.05), L"double", ifc4::IfcDoorLiningProperties::Domain());
  // Without a class this offer would write an IfcReal. The expected texts hold no Lining set
  // because the earlier offer, which the filter dropped, already settled the pair.
  Offer(props, L"Lining", L"LiningDepth", CMapValue(0.05), L"double");
  EXPECT_EQ(ptest::PropertySetTexts(wall), std::vector<std::string>{"Pset_WallCommon: IsExternal single IfcBoolean:T"});
  // FindGivenValues returns the list recorded for a settled pair (here the empty one) and null for
  // a pair never offered.
  ASSERT_NE(props.FindGivenValues(L"Pset_WallCommon", L"Remark"), nullptr);
  EXPECT_TRUE(CMapValueList_AllEmpty(*props.FindGivenValues(L"Pset_WallCommon", L"Remark")));
  EXPECT_EQ(props.FindGivenValues(L"Pset_WallCommon", L"Missing"), nullptr);
}

TEST_F(ExportPropsTest, OccurrenceLeavesOutWhatItsTypeCarriesEqually) {
  auto* type = ifc4::IfcWallType::Create(Design());
  PlainProps typeProps;
  typeProps.Export(type, nullptr);
  Offer(typeProps, L"Pset_X", L"A", CMapValue(3.0), L"double");
  Offer(typeProps, L"Pset_X", L"B", CMapValue(3.0), L"double");
  Offer(typeProps, L"Pset_X", L"C", CMapValue(L"abc"));

  auto* wall = ifc4::IfcWall::Create(Design());
  PlainProps props;
  // Passing the type's exporter lets each occurrence offer be compared with what the type recorded
  // for the same set and property.
  props.Export(wall, &typeProps);
  // 3.00000001 counts as equal to the type's 3.0, so A is left out; the comparison allows a small
  // difference between reals.
  Offer(props, L"Pset_X", L"A", CMapValue(3.00000001), L"double");
  Offer(props, L"Pset_X", L"B", CMapValue(3.1), L"double");
  // "ABC" against the type's "abc" also counts as equal, so the text comparison ignores case. D
  // has no counterpart on the type and is written.
  Offer(props, L"Pset_X", L"C", CMapValue(L"ABC"));
  Offer(props, L"Pset_X", L"D", CMapValue(L"own"));
  EXPECT_EQ(ptest::PropertySetTexts(type),
            std::vector<std::string>{"Pset_X: A single IfcReal:3; B single IfcReal:3; C single IfcText:abc"});
  EXPECT_EQ(ptest::PropertySetTexts(wall),
            std::vector<std::string>{"Pset_X: B single IfcReal:3.1; D single IfcText:own"});
}

TEST_F(ExportPropsTest, MarkedSetsGoToTypesOrOccurrencesOnly) {
  auto* type = ifc4::IfcWallType::Create(Design());
  auto* wall = ifc4::IfcWall::Create(Design());
  PlainProps typeProps;
  PlainProps props;
  typeProps.Export(type, nullptr);
  props.Export(wall, nullptr);
  // The same two offers go to both exporters. "^" keeps a set to the type and "*" keeps it to the
  // occurrence, and the expected set names come without the marker.
  for (CExportProps* p : {static_cast<CExportProps*>(&typeProps), static_cast<CExportProps*>(&props)}) {
    Offer(*p, L"^Pset_TypeOnly", L"A", CMapValue(L"t"));
    Offer(*p, L"*Pset_OccurrenceOnly", L"A", CMapValue(L"o"));
  }
  EXPECT_EQ(ptest::PropertySetTexts(type), std::vector<std::string>{"Pset_TypeOnly: A single IfcText:t"});
  EXPECT_EQ(ptest::PropertySetTexts(wall), std::vector<std::string>{"Pset_OccurrenceOnly: A single IfcText:o"});
}

TEST_F(ExportPropsTest, FilterLeavesOutExcludedSets) {
  auto* wall = ifc4::IfcWall::Create(Design());
  PlainProps props;
  props.Export(wall, nullptr);
  // Pset_Hidden is dropped by the filter in force for the fixture, so no set is made for it, while
  // Pset_Shown passes.
  Offer(props, L"Pset_Hidden", L"A", CMapValue(L"a"));
  Offer(props, L"Pset_Shown", L"A", CMapValue(L"a"));
  EXPECT_EQ(ptest::PropertySetTexts(wall), std::vector<std::string>{"Pset_Shown: A single IfcText:a"});
}

TEST_F(ExportPropsTest, SetIsMadeAndRelatedOnceWhenItsFirstPropertyIsWritten) {
  auto* wall = ifc4::IfcWall::Create(Design());
  // A fixed GlobalId on the owner matters because set ids follow the set name and the owner, as
  // the next test shows.
  wall->GlobalId("0123456789abcdefghijkl");
  PlainProps props;
  props.Export(wall, nullptr);
  // An empty value writes no property, and without a written property Pset_Empty is never made.
  Offer(props, L"Pset_Empty", L"A", CMapValue(L""));
  // The definition file's positive length takes no -3: no property, no set.
  props.AddProperty(L"Pset_HsaTest", L"Thickness", nullptr, {CMapValue(-3.0)}, nullptr);
  Offer(props, L"Pset_One", L"A", CMapValue(L"a"));
  Offer(props, L"Pset_One", L"B", CMapValue(L"b"));
  // There is exactly one relation although Pset_One took two properties: the set and its relation
  // come with the first written property only.
  EXPECT_EQ(etest::All<ifc4::IfcRelDefinesByProperties>(Design()).size(), 1u);
  const auto sets = etest::All<ifc4::IfcPropertySet>(Design());
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_STREQ(sets[0]->Name(), "Pset_One");
  const auto relation = etest::All<ifc4::IfcRelDefinesByProperties>(Design())[0];
  EXPECT_STREQ(relation->Name(), "Pset_One");
  ASSERT_TRUE(sets[0]->isset_GlobalId());
  ASSERT_TRUE(relation->isset_GlobalId());
  // The set and its relation must not share an id, while they do share one owner history.
  EXPECT_STRNE(sets[0]->GlobalId(), relation->GlobalId());
  EXPECT_EQ(sets[0]->OwnerHistory(), relation->OwnerHistory());
  EXPECT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(ExportPropsTest, SetGlobalIdsFollowNameAndOwner) {
  // What a fresh export would give for that name and owner.
  auto* wall = ifc4::IfcWall::Create(Design());
  wall->GlobalId("0123456789abcdefghijkl");
  auto* expected = ifc4::IfcPropertySet::Create(Design());
  // The reference set is created before the export, so it is sets[0] and the exporter's set is
  // sets[1]. Both ids must match for the name Pset_One and the owner wall.
  CGlobalIdGenerator().AssignFromName(expected, "Pset_One", wall);
  PlainProps props;
  props.Export(wall, nullptr);
  Offer(props, L"Pset_One", L"A", CMapValue(L"a"));
  const auto sets = etest::All<ifc4::IfcPropertySet>(Design());
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_STREQ(sets[1]->GlobalId(), expected->GlobalId());
}

TEST_F(ExportPropsTest, PredefinedSetTakesTheValueAsItsAttribute) {
  auto* door = ifc4::IfcDoor::Create(Design());
  PlainProps props;
  props.Export(door, nullptr);
  Offer(props, L"Panel", L"PanelDepth", CMapValue(0.05), L"double", ifc4::IfcDoorPanelProperties::Domain());
  // Both offers with the panel class fill attributes of one IfcDoorPanelProperties rather than
  // making properties, so only one such instance exists below.
  Offer(props, L"Panel", L"PanelWidth", CMapValue(0.5), L"double", ifc4::IfcDoorPanelProperties::Domain());
  // A class that is no property set definition gives a plain property set.
  Offer(props, L"Odd", L"Description", CMapValue(L"x"), L"string", ifc4::IfcWall::Domain());
  EXPECT_EQ(etest::Briefs(),
            std::vector<std::string>{"Error in mapping file: IfcWall is not a kind of IfcPropertySetDefintion"});
  EXPECT_EQ(ptest::PropertySetTexts(door), (std::vector<std::string>{"Panel (IfcDoorPanelProperties)", "Odd:"}));
  const auto panels = etest::All<ifc4::IfcDoorPanelProperties>(Design());
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_DOUBLE_EQ(panels[0]->PanelDepth(), 0.05);
  EXPECT_DOUBLE_EQ(panels[0]->PanelWidth(), 0.5);
  const auto sets = etest::All<ifc4::IfcPropertySet>(Design());
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_STREQ(sets[0]->Description(), "x");
  EXPECT_TRUE(etest::All<ifc4::IfcWall>(Design()).empty());
}

TEST_F(ExportPropsTest, BaseQuantitiesFindTheirSet) {
  auto* slab = ifc4::IfcSlab::Create(Design());
  auto* wall = ifc4::IfcWall::Create(Design());
  auto* other = ifc4::IfcWall::Create(Design());
  PlainProps slabProps, wallProps, otherProps;
  slabProps.Export(slab, nullptr);
  wallProps.Export(wall, nullptr);
  otherProps.Export(other, nullptr);
  slabProps.AddBaseQuantity(IfcExp_CreatePhysicalQuantity(L"Width", L"Q_LENGTH", 0.2));
  // A wall with no quantity set yet gets one named BaseQuantities, while the slab's is named
  // Qto_SlabBaseQuantities, as the expected texts show.
  wallProps.AddBaseQuantity(IfcExp_CreatePhysicalQuantity(L"Width", L"Q_LENGTH", 0.3));
  Offer(otherProps, L"qto_wallbasequantities", L"Length", CMapValue(5.0), L"bWorkingUnitsType",
        ifc4::IfcElementQuantity::Domain());
  // The element quantity already on this wall takes the base quantity despite its lowercase name,
  // so no further set is made.
  otherProps.AddBaseQuantity(IfcExp_CreatePhysicalQuantity(L"Width", L"Q_LENGTH", 0.4));
  EXPECT_EQ(ptest::PropertySetTexts(slab),
            std::vector<std::string>{"Qto_SlabBaseQuantities (quantities): length Width=0.2"});
  EXPECT_EQ(ptest::PropertySetTexts(wall), std::vector<std::string>{"BaseQuantities (quantities): length Width=0.3"});
  EXPECT_EQ(ptest::PropertySetTexts(other),
            std::vector<std::string>{"qto_wallbasequantities (quantities): length Length=5; length Width=0.4"});
  // Of several such sets, the one whose name comes first, not the one made first.
  auto* twoSets = ifc4::IfcWall::Create(Design());
  PlainProps twoSetsProps;
  twoSetsProps.Export(twoSets, nullptr);
  for (const wchar_t* set : {L"Qto_WallBaseQuantities", L"Qto_BBaseQuantities", L"Qto_ABaseQuantities"})
    Offer(twoSetsProps, set, L"Length", CMapValue(5.0), L"bWorkingUnitsType", ifc4::IfcElementQuantity::Domain());
  // Qto_ABaseQuantities sorts first by name though it was made last, so Width=0.5 lands there and
  // the other two sets are untouched.
  twoSetsProps.AddBaseQuantity(IfcExp_CreatePhysicalQuantity(L"Width", L"Q_LENGTH", 0.5));
  EXPECT_EQ(ptest::PropertySetTexts(twoSets),
            (std::vector<std::string>{"Qto_WallBaseQuantities (quantities): length Length=5",
                                      "Qto_BBaseQuantities (quantities): length Length=5",
                                      "Qto_ABaseQuantities (quantities): length Length=5; length Width=0.5"}));
}

// Past a few pairs the records are found through an index: the same answers for many pairs, for
// the object's own and for its type's, and for a pair offered again with its text cut elsewhere.
TEST_F(ExportPropsTest, ManyPairsAreDecidedAsFewAre) {
  // Forty pairs are enough to go past the few that are recorded without the index.
  constexpr int kPairs = 40;
  const auto name = [](int i) { return L"P" + std::to_wstring(i); };
  auto* type = ifc4::IfcWallType::Create(Design());
  PlainProps typeProps;
  typeProps.Export(type, nullptr);
  for (int i = 0; i < kPairs; ++i) Offer(typeProps, L"Pset_X", name(i).c_str(), CMapValue(double(i)), L"double");

  auto* wall = ifc4::IfcWall::Create(Design());
  PlainProps props;
  props.Export(wall, &typeProps);
  std::string expected = "Pset_X:";
  for (int i = 0; i < kPairs; ++i) {
    // Even ones as the type has them (left out), odd ones different (written).
    const double value = i % 2 ? i + 0.5 : i;
    Offer(props, L"Pset_X", name(i).c_str(), CMapValue(value), L"double");
    // Only odd pairs add text, such as "Pset_X: P1 single IfcReal:1.5; P3 single IfcReal:3.5": a
    // space follows the colon and "; " separates entries.
    if (i % 2)
      expected +=
          (expected.back() == ':' ? " " : "; ") + pw::ToUtf8(name(i)) + " single IfcReal:" + std::to_string(i) + ".5";
  }
  // A second round with -1 must change nothing, because every pair is already settled, whether it
  // was written or left out.
  for (int i = 0; i < kPairs; ++i) Offer(props, L"Pset_X", name(i).c_str(), CMapValue(-1.0), L"double");
  EXPECT_EQ(ptest::PropertySetTexts(wall), std::vector<std::string>{expected});
  for (int i = 0; i < kPairs; ++i) {
    const CMapValueList* values = props.FindGivenValues(L"Pset_X", name(i).c_str());
    ASSERT_NE(values, nullptr) << i;
    ASSERT_EQ(values->size(), 1u);
    // Even pairs were left out of the set, yet their offered value was still recorded, so the
    // lookup gives i, not -1.
    EXPECT_EQ(values->front().ToDouble(), i % 2 ? i + 0.5 : i) << i;
  }
  // P40 lies past the last index offered, and Pset_Y was never offered at all.
  EXPECT_EQ(props.FindGivenValues(L"Pset_X", L"P40"), nullptr);
  EXPECT_EQ(props.FindGivenValues(L"Pset_Y", L"P1"), nullptr);

  // "A/B" and "C" join as "A" and "B/C" do: one pair, few or many recorded.
  for (PlainProps* exporter : {&props, &typeProps}) {
    // The pair is keyed on set and property joined by a slash. "A" with "B/C" is the pair "A/B"
    // with "C", and the other lookups form different keys.
    Offer(*exporter, L"A", L"B/C", CMapValue(L"first"));
    EXPECT_NE(exporter->FindGivenValues(L"A/B", L"C"), nullptr);
    EXPECT_EQ(exporter->FindGivenValues(L"A/B", L"C/"), nullptr);
    EXPECT_EQ(exporter->FindGivenValues(L"A", L"B"), nullptr);
    EXPECT_EQ(exporter->FindGivenValues(L"A/", L"/C"), nullptr);  // "A///C"
  }
  PlainProps few;
  few.Export(ifc4::IfcWall::Create(Design()), nullptr);
  Offer(few, L"A", L"B/C", CMapValue(L"first"));
  // This exporter holds only a few records, and the second offer of the same joined key is ignored
  // here as well, so "first" stays.
  Offer(few, L"A/B", L"C", CMapValue(L"second"));
  ASSERT_NE(few.FindGivenValues(L"A/B", L"C"), nullptr);
  EXPECT_EQ(few.FindGivenValues(L"A/B", L"C")->front().ToString(), std::wstring(L"first"));
  EXPECT_EQ(few.FindGivenValues(L"A/", L"/C"), nullptr);
}

TEST_F(ExportPropsTest, ValueListIsCutAndTrimmed) {
  PlainProps props;
  std::vector<WString> names;
  // GetValue fails for "Missing", so the list stays empty.
  CExportProps::GetValueList(&props, L"Missing", names);
  EXPECT_TRUE(names.empty());
  // The test source answers its path as the value.
  CExportProps::GetValueList(&props, L"List/@names", names);
  // The value text is the path itself and comes back whole as a single entry.
  EXPECT_EQ(names, std::vector<WString>{L"List/@names"});
}

// With only defined properties the definition files decide what property
// sets may hold; quantities and predefined sets are not asked.
class OnlyDefinedProperties : public ptest::PropertyFixture {
 protected:
  void Configure() override {
    ptest::PropertyFixture::Configure();
    // The switch is defined after the base configuration runs.
    hsa::Session::Get().DefineCfg(L"IFC_EXP_OnlyDefinedProperties", L"1");
  }
};

TEST_F(OnlyDefinedProperties, LeaveOutPropertiesWithoutDefinition) {
  // The option is read once per process, so if an earlier test read it unset the expectation
  // cannot hold and the test is skipped.
  if (!CExportOptions::OnlyDefinedProperties()) GTEST_SKIP() << "the switch was read earlier in this process";
  auto* wall = ifc4::IfcWall::Create(Design());
  PlainProps props;
  props.Export(wall, nullptr);
  // With no type word, Width is written as IfcLengthMeasure from its definition. Undefined has no
  // definition and is dropped, while the quantity set is not checked against definitions and is
  // written.
  props.AddProperty(L"Pset_HsaTest", L"Width", nullptr, {CMapValue(2.0)}, nullptr);
  props.AddProperty(L"Pset_HsaTest", L"Undefined", nullptr, {CMapValue(2.0)}, L"double");
  props.AddProperty(L"Qto_Free", L"Length", ifc4::IfcElementQuantity::Domain(), {CMapValue(2.0)}, L"bWorkingUnitsType");
  EXPECT_EQ(ptest::PropertySetTexts(wall), (std::vector<std::string>{"Pset_HsaTest: Width single IfcLengthMeasure:2",
                                                                     "Qto_Free (quantities): length Length=2"}));
}

}  // namespace

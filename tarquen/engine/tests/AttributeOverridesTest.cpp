// The entity attribute rules of the export overrides file: reading them, the
// classes they reach, their sources, and messages 156 and 157; the label tokens.
#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "engine/DataGroupListModel.h"
#include "engine/EntityAttributeOverrides.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::Messages;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

// One element labelled "Wall" (family) / "Brick" (part), one without a label.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "elements": [
  {"id": 2101, "pos": 1, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "label": {"kind": "form", "family": "Wall", "part": "Brick"}},
  {"id": 2102, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]}]}]})";

// Each test has the model open, kDesign loaded, the labelled element in m_element, and two
// property rows in m_rows: Mark with the value W-01, and Blank whose value is only spaces.
class AttributeOverrides : public OpenModelFixture {
 protected:
  void SetUp() override {
    OpenModelFixture::SetUp();
    // A skipped or failed base setup leaves no model to load into, so the rest is left out.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
    // The element read here is the labelled one, whose part name Brick and family name Wall the
    // tests expect.
    ASSERT_EQ(hsaElmdscr_read(&m_element, 1, hsaModelRef_getActive()), 0);
    DataGroupListModel_setProperty(m_rows.get(), L"W-01", 1.0, L"string", L"Wall", L"Default", L"Mark", L"Identity",
                                   L"", nullptr);
    // The .Blank case in SourcesAndTheirFailures expects a rule reading this all-space value to
    // fail with a message.
    DataGroupListModel_setProperty(m_rows.get(), L"  ", 1.0, L"string", L"Wall", L"Default", L"Blank", L"Identity", L"",
                                   nullptr);
  }
  void TearDown() override {
    hsaElmdscr_freeAll(&m_element);
    OpenModelFixture::TearDown();
  }
  // The rules of an overrides file of that text, read as a model reads them.
  EntityAttributeOverrides Read(const std::string& text) {
    // Each call writes the file anew and points IFCDIR_SETTING at the scratch folder, so the
    // overrides built next read only this text.
    m_settings.Write("IFC_ExportOverrides.set", text);
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_settings.W());
    return EntityAttributeOverrides(m_model);
  }
  // A null result is reported as a failure naming the class, but it is still returned, so the
  // caller goes on.
  RoseObject* Make(const std::string& entityClass) {
    RoseObject* entity = RoseObject::Create(RoseDomain::Find(Design(), entityClass), Design());
    EXPECT_NE(entity, nullptr) << entityClass;
    return entity;
  }
  // An unset string attribute reads as "(unset)", so the tests can tell it from an empty text.
  static std::string Text(RoseObject* entity, const char* attribute) {
    const char* text = entity->GetString(attribute);
    return text ? text : "(unset)";
  }

  Scratch m_settings{"attribute-overrides"};
  KCElementDescr* m_element = nullptr;
  Rows m_rows{DataGroupListModel_create(false)};
};

}  // namespace

TEST_F(AttributeOverrides, EveryLineIsARecordAndOnlyStarredLinesAreEntityRules) {
  // The header line starting with # and the two-field line give no record. Fields are trimmed, a
  // line without a leading * becomes a property-value record, and the third field keeps its own
  // commas ("a, b").
  const EntityAttributeOverrides overrides = Read(
      "# class, attribute, source\n*IfcElement , Tag, $PartName \nArchDoor, width, 12345\ntoo, short\n"
      "*IfcDoor,Name,a, b\n");
  struct Line {
    EntityAttributeOverrides::Kind kind;
    const char *entityClass, *attribute, *source;
  };
  const Line expected[] = {{EntityAttributeOverrides::kEntityRule, "IfcElement", "Tag", "$PartName"},
                           {EntityAttributeOverrides::kPropertyValue, "ArchDoor", "width", "12345"},
                           {EntityAttributeOverrides::kEntityRule, "IfcDoor", "Name", "a, b"}};
  ASSERT_EQ(overrides.Records().size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const auto& record = overrides.Records()[k];
    EXPECT_EQ(record.kind, expected[k].kind);
    EXPECT_EQ(pw::ToUtf8(record.entityClass), expected[k].entityClass);
    EXPECT_EQ(pw::ToUtf8(record.attribute), expected[k].attribute);
    EXPECT_EQ(pw::ToUtf8(record.source), expected[k].source);
  }
  // No file: no rules.
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_settings.W("missing"));
  EXPECT_TRUE(EntityAttributeOverrides(m_model).Records().empty());
  // No settings folder at all (an import makes a model too): no rules and no message either.
  hsaSystem_undefineCfgVar(L"IFCDIR_SETTING");
  // The journal is cleared first, so the check below sees only what this constructor shows.
  hsa::TheJournal().Clear();
  EXPECT_TRUE(EntityAttributeOverrides(m_model).Records().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AttributeOverrides, RulesReachTheirClassAndItsSubclassesOnly) {
  const EntityAttributeOverrides overrides =
      Read("*IfcElement, Tag, $PartName\n*IfcDoor, Name, Front door\nIfcWallStandardCase, Name, not a rule\n");
  struct Case {
    const char* entityClass;
    const char* tag;
    const char* name;
  };
  // The IfcElement rule gives Tag the label's part name Brick on each element class listed. The
  // storey has no Tag attribute at all and still no message comes. The unstarred line sets no Name
  // on the wall.
  const Case cases[] = {{"IfcWallStandardCase", "Brick", "(unset)"},
                        {"IfcDoor", "Brick", "Front door"},
                        {"IfcBeam", "Brick", "(unset)"},
                        {"IfcBuildingStorey", "(none)", "(unset)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entityClass);
    RoseObject* entity = Make(c.entityClass);
    overrides.Apply(entity, m_element, m_rows.get());
    EXPECT_EQ(entity->FindAttribute("Tag") ? Text(entity, "Tag") : "(none)", c.tag);
    EXPECT_EQ(Text(entity, "Name"), c.name);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AttributeOverrides, SourcesAndTheirFailures) {
  struct Case {
    const char* line;
    const char* entityClass;
    const char* tag;  // Tag after the rule (the entity is named "North wall", no Tag)
    std::vector<std::string> messages;
    bool alwaysSetsTag = false;  // whatever the element and rows
  };
  // Each case is one rule applied to a fresh entity. .Mark takes the row value W-01, *Name takes
  // the entity's own Name, and $familypartname joins family and part with " : ". Only the literal
  // and that label token count as always setting Tag.
  const Case cases[] = {
      {"*IfcWall, Tag, T-1", "IfcWallStandardCase", "T-1", {}, true},
      {"*IfcWall, Tag, $familypartname", "IfcWallStandardCase", "Wall : Brick", {}, true},
      {"*IfcWall, Tag, .Mark", "IfcWallStandardCase", "W-01", {}},
      {"*IfcWall, Tag, *Name", "IfcWallStandardCase", "North wall", {}},
      // A number is no text value: the empty text.
      {"*IfcDoor, Tag, *OverallWidth", "IfcDoor", "", {}},
      {"*IfcWall, NoSuch, x",
       "IfcWallStandardCase",
       "(unset)",
       {"10: Failed to override IfcWall.NoSuch: there is no class member with this name"}},
      // The text does not fit a number: the put fails as well.
      {"*IfcDoor, OverallWidth, wide",
       "IfcDoor",
       "(unset)",
       {"10: Failed to override IfcDoor.OverallWidth: there is no class member with this name"}},
      {"*IfcWall, Tag, $DGCatItem",
       "IfcWallStandardCase",
       "(unset)",
       {"10: Failed to override IfcWall.Tag to $DGCatItem: replacement is not supported"}},
      {"*IfcWall, Tag, $Unknown",
       "IfcWallStandardCase",
       "(unset)",
       {"10: Failed to override IfcWall.Tag to $Unknown: replacement is not supported"}},
      {"*IfcWall, Tag, .Blank",
       "IfcWallStandardCase",
       "(unset)",
       {"10: Failed to override IfcWall.Tag to .Blank: replacement is not supported"}},
      // A bare "." names no property (the first row's value would be taken for it).
      {"*IfcWall, Tag, .",
       "IfcWallStandardCase",
       "(unset)",
       {"10: Failed to override IfcWall.Tag to .: replacement is not supported"}},
      {"*IfcWall, Tag, *Missing",
       "IfcWallStandardCase",
       "(unset)",
       {"10: Failed to override IfcWall.Tag to *Missing: replacement is not supported"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Reading the rule anew for each case keeps the cases apart. The journal is cleared after the
    // setup puts, so only Apply's messages are compared.
    const EntityAttributeOverrides overrides = Read(std::string(c.line) + "\n");
    RoseObject* entity = Make(c.entityClass);
    entity->PutString("Name", "North wall");
    entity->PutDouble("OverallWidth", 0.9);
    hsa::TheJournal().Clear();
    overrides.Apply(entity, m_element, m_rows.get());
    EXPECT_EQ(Text(entity, "Tag"), c.tag);
    EXPECT_EQ(Messages(), c.messages);
    // AlwaysSets is false for .Mark and *Name even where they do set Tag here, since their result
    // depends on the element and rows.
    EXPECT_EQ(overrides.AlwaysSets(entity, "Tag"), c.alwaysSetsTag);
  }
}

TEST_F(AttributeOverrides, LaterRulesForTheSameAttributeWin) {
  // Both rules reach an IfcWallStandardCase; the later IfcWall one wins, so Tag is Brick, not
  // first.
  const EntityAttributeOverrides overrides = Read("*IfcElement, Tag, first\n*IfcWall, Tag, $PartName\n");
  RoseObject* wall = Make("IfcWallStandardCase");
  overrides.Apply(wall, m_element, m_rows.get());
  EXPECT_EQ(Text(wall, "Tag"), "Brick");
}

TEST_F(AttributeOverrides, LabelTokensOfTheElement) {
  KCElementDescr* unlabelled = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&unlabelled, 2, hsaModelRef_getActive()), 0);
  enum Of { LABELLED, UNLABELLED, NONE };
  struct Case {
    const char* token;
    unsigned size;
    bool found;
    const char* value;
    Of of = LABELLED;
  };
  // Token names match in any case. Size 3 leaves room for two characters and the terminator, so
  // Brick becomes Br. An unknown token, or one with a trailing space, is not found and leaves the
  // buffer untouched. An unlabelled or null element still resolves, to empty parts, so the
  // two-part token gives only " : ".
  const Case cases[] = {
      {"$PartName", 64, true, "Brick"},
      {"$FAMILYNAME", 64, true, "Wall"},
      {"$PartFamilyName", 64, true, "Brick : Wall"},
      {"$FamilyPartname", 64, true, "Wall : Brick"},
      {"$PartName", 3, true, "Br"},
      {"$DGCatItem", 64, false, ""},
      {"$DGCatTypeItem", 64, false, ""},
      {"$PartName ", 64, false, ""},
      {"$PartName", 64, true, "", UNLABELLED},
      {"$PartFamilyName", 64, true, " : ", UNLABELLED},
      {"$FamilyName", 64, true, "", NONE},
  };
  for (const Case& c : cases) {
    // The enum is printed as its number: 0 labelled, 1 unlabelled, 2 none.
    SCOPED_TRACE(std::string(c.token) + " of " + std::to_string(c.of));
    KCElementDescr* element = c.of == LABELLED ? m_element : c.of == UNLABELLED ? unlabelled : nullptr;
    // Only the first character is x and the rest are zeros, so an untouched buffer reads as "x".
    wchar_t out[64] = {L'x'};
    EXPECT_EQ(ResolveElementLabelToken(out, c.size, pw::FromUtf8(c.token).c_str(), element, m_rows.get()), c.found);
    EXPECT_EQ(pw::ToUtf8(out), c.found ? c.value : "x");
  }
  hsaElmdscr_freeAll(&unlabelled);
}

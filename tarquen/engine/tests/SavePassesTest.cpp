// The save passes over names and type objects, and the class text of an
// object that is no product.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <hsa/port/text.h>

#include "engine/Model.h"
#include "engine/Products.h"
#include "engine/SavePassTexts.h"
#include "engine/SavePasses.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcFurnishingElement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelDefinesByType.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWallType.h"
#include "ifc2x3/IfcWindowStyle.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::Count;
using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;

namespace {

// Fixture for the save-pass tests: each test writes into a model opened under "passes", and the
// helpers build objects and containment relations directly in that design.
class SavePasses : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // Opening is not attempted when the base fixture has already marked the test skipped.
    if (!IsSkipped()) OpenForWrite("passes");
  }
  // A named object of the class; null name: unset.
  IfcObjectDefinition* Make(const char* cls, const char* name, const char* tag = nullptr,
                            const char* description = nullptr) {
    // The class is looked up by name in the design's schema, so any IFC class name can be passed
    // in, not just those with a typed Create.
    auto* object = rose_cast<IfcObjectDefinition>(RoseObject::Create(RoseDomain::Find(Design(), cls), Design()));
    if (name) object->Name(name);
    if (description) object->Description(description);
    // Tag is set through the generic attribute accessor because IfcObjectDefinition itself
    // declares no Tag, while the classes passed in here do.
    if (tag) object->PutString("Tag", tag);
    return object;
  }
  void Contain(IfcSpatialStructureElement* structure, IfcProduct* element) {
    auto* relation = IfcRelContainedInSpatialStructure::Create(Design());
    relation->RelatingStructure(structure);
    relation->init_RelatedElements().push_back(element);
  }
  // Reporting "(unset)" keeps an unset name apart from an empty one in the expectations.
  static std::string NameOf(IfcRoot* object) { return object->isset_Name() ? object->Name() : "(unset)"; }
};

}  // namespace

TEST_F(SavePasses, UniqueNamesByCategory) {
  struct Object {
    const char* cls;
    const char* name;
    const char* tag;
    const char* expected;
  };
  struct Case {
    const char* name;
    const wchar_t* makeUnique;  // IFC_EXP_MakeUniqueNames; null: undefined
    std::vector<Object> objects;
    std::vector<std::string> messages;
  };
  // Traces: in the first case the first chair keeps "Chair" and later ones take -2, -3, while the
  // walls are not renamed. In report mode only the two later chairs are reported, with their tag
  // (or nothing) appended, and the holes and styles are not. In the third case "Level 1-2" is
  // already taken, so the second "Level 1" storey skips to -3, and the space keeps its name
  // because it is counted in its own category.
  const std::vector<Case> cases = {
      // clang-format off
      {"walls are left alone, chairs renamed", nullptr,
       {{"IfcWall", "Wall", nullptr, "Wall"}, {"IfcWall", "Wall", nullptr, "Wall"}, {"IfcWall", "Wall", nullptr, "Wall"},
        {"IfcFurnishingElement", "Chair", nullptr, "Chair"}, {"IfcFurnishingElement", "Chair", nullptr, "Chair-2"},
        {"IfcFurnishingElement", "Chair", nullptr, "Chair-3"}}, {}},
      {"report mode: names kept, duplicates reported", L"0",
       {{"IfcFurnishingElement", "Chair", nullptr, "Chair"}, {"IfcFurnishingElement", "Chair", "C-2", "Chair"},
        {"IfcFurnishingElement", "Chair", nullptr, "Chair"}, {"IfcOpeningElement", "Hole", nullptr, "Hole"},
        {"IfcOpeningElement", "Hole", nullptr, "Hole"}, {"IfcWallType", "T", nullptr, "T"},
        {"IfcWindowStyle", "S", nullptr, "S"}, {"IfcWindowStyle", "S", nullptr, "S"}},
       {"11: Element name 'Chair' is not unique C-2", "11: Element name 'Chair' is not unique "}},
      {"storeys, and a taken candidate is skipped", L"1",
       {{"IfcBuildingStorey", "Level 1-2", nullptr, "Level 1-2"}, {"IfcBuildingStorey", "Level 1", nullptr, "Level 1"},
        {"IfcBuildingStorey", "Level 1", nullptr, "Level 1-3"}, {"IfcSpace", "Level 1", nullptr, "Level 1"}}, {}},
      {"categories apart; an unnamed space is Type", nullptr,
       {{"IfcSpace", nullptr, nullptr, "Type"}, {"IfcSpace", nullptr, nullptr, "Type-2"},
        {"IfcWindowStyle", "Type", nullptr, "Type"}, {"IfcZone", "Type", nullptr, "Type"}, {"IfcSystem", "Type", nullptr, "Type"},
        {"IfcBuildingElementProxy", "Type", nullptr, "Type"}}, {}},
      {"type classes left alone and others", nullptr,
       {{"IfcWallType", "T", nullptr, "T"}, {"IfcWallType", "T", nullptr, "T"},
        {"IfcWindowStyle", "T", nullptr, "T"}, {"IfcWindowStyle", "T", nullptr, "T-2"}}, {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every IfcRoot from the previous case is trashed first; otherwise its names would count as
    // taken here.
    RoseCursor old(Design(), IfcRoot::Domain());
    while (RoseObject* object = old.Next()) object->MoveToTrash();
    // This setting switches the pass on at all (see UniqueNamesAreOffUnlessAsked);
    // IFC_EXP_MakeUniqueNames then picks between renaming and reporting.
    hsa::Session::Get().DefineCfg(L"ORLUND_UNIQUE_NAMES", L"1");
    // An unset case value undefines the setting, so a value left by the previous case does not
    // carry over; the first case shows that undefined behaves like renaming.
    if (c.makeUnique)
      hsa::Session::Get().DefineCfg(L"IFC_EXP_MakeUniqueNames", c.makeUnique);
    else
      hsa::Session::Get().UndefineCfg(L"IFC_EXP_MakeUniqueNames");
    std::vector<IfcObjectDefinition*> made;
    for (const Object& o : c.objects) made.push_back(Make(o.cls, o.name, o.tag));
    // The journal is cleared after the objects are built, so Messages() holds only what the pass
    // wrote.
    hsa::TheJournal().Clear();
    SavePass_uniqueNames(m_model);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(NameOf(made[i]), c.objects[i].expected) << i;
    EXPECT_EQ(Messages(), c.messages);
  }
}

// With ORLUND_UNIQUE_NAMES undefined and then "0", two identical chair names are both kept.
TEST_F(SavePasses, UniqueNamesAreOffUnlessAsked) {
  IfcObjectDefinition* a = Make("IfcFurnishingElement", "Chair");
  IfcObjectDefinition* b = Make("IfcFurnishingElement", "Chair");
  // The cast gives the initializer list the type const wchar_t*; a bare nullptr would not deduce
  // together with L"0".
  for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"0"}) {
    if (value) hsa::Session::Get().DefineCfg(L"ORLUND_UNIQUE_NAMES", value);
    SavePass_uniqueNames(m_model);
    EXPECT_EQ(NameOf(a), "Chair");
    EXPECT_EQ(NameOf(b), "Chair");
  }
}

// Trace: both chairs in Office become "Chair.Office" and "Chair.Office-2". The storey chair,
// already named "Chair.Office", now collides with them and gets -3, while the wall in the same
// space keeps its plain name.
TEST_F(SavePasses, AnElementInASpaceTakesTheSpacesName) {
  hsa::Session::Get().DefineCfg(L"ORLUND_UNIQUE_NAMES", L"1");
  auto* office = rose_cast<IfcSpace>(Make("IfcSpace", "Office"));
  auto* storey = rose_cast<IfcBuildingStorey>(Make("IfcBuildingStorey", "Level 1"));
  auto* inOffice = rose_cast<IfcProduct>(Make("IfcFurnishingElement", "Chair"));
  auto* secondInOffice = rose_cast<IfcProduct>(Make("IfcFurnishingElement", "Chair"));
  auto* onStorey = rose_cast<IfcProduct>(Make("IfcFurnishingElement", "Chair.Office"));
  auto* wall = rose_cast<IfcProduct>(Make("IfcWall", "Wall"));
  Contain(office, inOffice);
  Contain(office, secondInOffice);
  Contain(office, wall);
  Contain(storey, onStorey);
  SavePass_uniqueNames(m_model);
  EXPECT_EQ(NameOf(inOffice), "Chair.Office");
  EXPECT_EQ(NameOf(secondInOffice), "Chair.Office-2");
  EXPECT_EQ(NameOf(onStorey), "Chair.Office-3");
  EXPECT_EQ(NameOf(wall), "Wall");  // a class left alone

  // In report mode names stay as they are.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_MakeUniqueNames", L"0");
  // With report mode on, the desk placed in Office does not take the ".Office" suffix.
  auto* another = rose_cast<IfcProduct>(Make("IfcFurnishingElement", "Desk"));
  Contain(office, another);
  SavePass_uniqueNames(m_model);
  EXPECT_EQ(NameOf(another), "Desk");
}

TEST_F(SavePasses, LongDuplicateNamesStayDistinctAndShort) {
  hsa::Session::Get().DefineCfg(L"ORLUND_UNIQUE_NAMES", L"1");
  const std::string e = "\xC3\xA9";  // two bytes: a cut must not split it
  struct Case {
    std::string name;
    // Trace of the second case: 245 'n' plus four two-byte characters is 253 bytes, and "-400"
    // would make 257, over the 254 limit. That leaves 250 bytes before the suffix; a third
    // character would end at byte 251, so only two fit: 249 + 4 = 253.
    std::string last;  // the name of the 400th
  } cases[] = {
      {std::string(242, 'n') + e + e + e + e, std::string(242, 'n') + e + e + e + e + "-400"},
      // Too long for its suffix: shortened before it, whole characters only.
      {std::string(245, 'n') + e + e + e + e, std::string(245, 'n') + e + e + "-400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    std::vector<IfcObjectDefinition*> chairs;
    // 400 copies force a three-digit suffix on the last one, which is the worst case checked
    // below.
    for (int i = 0; i < 400; ++i) chairs.push_back(Make("IfcFurnishingElement", c.name.c_str()));
    SavePass_uniqueNames(m_model);
    std::set<std::string> names;
    for (IfcObjectDefinition* chair : chairs) {
      const std::string n = NameOf(chair);
      EXPECT_LE(n.size(), 254u);
      // Converting to wide characters and back reproduces n only if no two-byte character was
      // split by the cut.
      EXPECT_EQ(pw::ToUtf8(pw::FromUtf8(n)), n) << "not whole UTF-8";
      names.insert(n);
      // The chairs are trashed so that the next case starts without this case's names.
      chair->MoveToTrash();
    }
    EXPECT_EQ(names.size(), chairs.size());
    // The first copy keeps its name whole, even though the second case's name is 253 bytes long.
    EXPECT_EQ(NameOf(chairs[0]), c.name);
    EXPECT_EQ(NameOf(chairs[399]), c.last);
  }
}

// Expected outcome: a type with no relation ("unused") or only empty relations ("emptied") is
// trashed together with those relations. "used" keeps the relation to the wall, loses its empty
// one, and has its empty property-set list unset. "with set" keeps its one set, so four types and
// four relations become two and two.
TEST_F(SavePasses, UnusedTypesAreFilteredWithTheirRelations) {
  auto* unused = rose_cast<IfcWallType>(Make("IfcWallType", "unused"));
  auto* emptied = rose_cast<IfcWallType>(Make("IfcWallType", "emptied"));
  auto* used = rose_cast<IfcWallType>(Make("IfcWallType", "used"));
  auto* withSet = rose_cast<IfcWallType>(Make("IfcWallType", "with set"));
  auto* wall = rose_cast<IfcObject>(Make("IfcWall", "Wall"));
  auto relate = [&](IfcTypeObject* type, IfcObject* occurrence) {
    auto* relation = IfcRelDefinesByType::Create(Design());
    relation->RelatingType(type);
    auto related = relation->init_RelatedObjects();
    if (occurrence) related.push_back(occurrence);
    return relation;
  };
  IfcRelDefinesByType* emptyRelation = relate(emptied, nullptr);
  IfcRelDefinesByType* secondEmpty = relate(used, nullptr);
  IfcRelDefinesByType* usedRelation = relate(used, wall);
  relate(withSet, wall);
  // An empty but set list, so the pass has an empty HasPropertySets to clear.
  used->init_HasPropertySets();
  withSet->init_HasPropertySets().push_back(IfcPropertySet::Create(Design()));

  // Off unless asked.
  SavePass_filterTypes(m_model);
  EXPECT_EQ(Count(Design(), IfcWallType::Domain()), 4u);

  // Only with IFC_EXP_FILTER_TYPES set to "1" does the pass remove anything.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER_TYPES", L"1");
  SavePass_filterTypes(m_model);
  for (RoseObject* gone : std::initializer_list<RoseObject*>{unused, emptied, emptyRelation, secondEmpty})
    EXPECT_TRUE(gone->IsTrashed()) << gone->Domain()->Name();
  EXPECT_FALSE(used->IsTrashed());
  EXPECT_FALSE(usedRelation->IsTrashed());
  EXPECT_FALSE(used->isset_HasPropertySets());
  EXPECT_EQ(withSet->HasPropertySets().size(), 1u);
  EXPECT_EQ(Count(Design(), IfcWallType::Domain()), 2u);
  EXPECT_EQ(Count(Design(), IfcRelDefinesByType::Domain()), 2u);
}

// Once IFC_EXP_ID_NAME is set, each name becomes description, "-", name; a missing part leaves
// just its side of the dash, as in "-Door" and "5-". The long object shows the length cap: 400 + 1
// + 400 = 801 bytes are cut to 510.
TEST_F(SavePasses, IdNamesPrefixTheDescription) {
  IfcObjectDefinition* door = Make("IfcFurnishingElement", "Door", nullptr, "1234");
  IfcObjectDefinition* plain = Make("IfcFurnishingElement", "Door");
  IfcObjectDefinition* unnamed = Make("IfcFurnishingElement", nullptr, nullptr, "5");
  const std::string longText(400, 'x');
  IfcObjectDefinition* longer = Make("IfcFurnishingElement", longText.c_str(), nullptr, longText.c_str());
  // The first run has the setting undefined and must leave the names unchanged.
  SavePass_idNames(m_model);
  EXPECT_EQ(NameOf(door), "Door");
  hsa::Session::Get().DefineCfg(L"IFC_EXP_ID_NAME", L"1");
  SavePass_idNames(m_model);
  EXPECT_EQ(NameOf(door), "1234-Door");
  EXPECT_EQ(NameOf(plain), "-Door");
  EXPECT_EQ(NameOf(unnamed), "5-");
  EXPECT_EQ(NameOf(longer).size(), 510u);
}

// Texts that are void or do not name an IFC class resolve to no class without a message. A dotted
// text splits into class, type class and predefined type. A misspelled class or a class that is
// not under IfcRoot logs message 10 and resolves to nothing.
TEST_F(SavePasses, ClassTextsResolveToRootClasses) {
  struct Case {
    const wchar_t* text;
    const char* cls;  // "" for none
    const char* predefined;
    const char* typeClass;
    std::vector<std::string> messages;
  } cases[] = {
      {L"Ifc_VOID", "", "", "", {}},
      {L"Door", "", "", "", {}},
      {L"IfcPropertySet", "IfcPropertySet", "", "", {}},
      {L"IfcWindow.IfcWindowStyle.SOMETHING", "IfcWindow", "SOMETHING", "IfcWindowStyle", {}},
      {L"IfcWindo", "", "", "", {"10: Error in mapping file: IfcWindo is not valid IFC class"}},
      {L"IfcCartesianPoint", "", "", "", {"10: Error in mapping file: IfcCartesianPoint is not a kind of IfcRoot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.text));
    hsa::TheJournal().Clear();
    // The buffers start as "old", so every case also shows that the function overwrites both
    // outputs, with empty text when there is nothing to give.
    wchar_t predefined[512] = L"old";
    wchar_t typeClass[512] = L"old";
    RoseDomain* cls = ResolveRootClass(c.text, predefined, typeClass);
    EXPECT_EQ(cls ? cls->Name() : std::string(), c.cls);
    EXPECT_EQ(pw::ToUtf8(predefined), c.predefined);
    EXPECT_EQ(pw::ToUtf8(typeClass), c.typeClass);
    EXPECT_EQ(Messages(), c.messages);
    // Null output buffers are accepted and must not change which class is resolved.
    EXPECT_EQ(ResolveRootClass(c.text, nullptr, nullptr), cls);
  }
}

// The zone names of spaces and the spaces elements name survive a crash-recovery state: they are
// given back by GlobalId to the restored entities; a state without them gives nothing.
TEST_F(SavePasses, TextsOfTheSavePassesRoundTripThroughTheState) {
  auto* space = rose_cast<IfcSpace>(Make("IfcSpace", "001"));
  space->GlobalId("space-a");
  // The non-ASCII character checks that wide text survives the byte-oriented state.
  space->m_zoneNames = L"Dwelling; Büro";
  auto* chair = rose_cast<IfcElement>(Make("IfcFurnishingElement", "Chair"));
  chair->GlobalId("chair-a");
  // The line break shows that a text is written as one line: it comes back as "001, 002".
  chair->m_assignedSpace = L"001,\n002";
  auto* bare = rose_cast<IfcSpace>(Make("IfcSpace", "002"));
  bare->GlobalId("space-b");

  char* bytes = nullptr;
  size_t size = 0;
  // open_memstream allocates the buffer itself; it is read after fclose and released with free.
  FILE* out = open_memstream(&bytes, &size);
  ASSERT_NE(out, nullptr);
  SavePassTexts_Dump(Design(), out);
  // The stream must be closed before bytes and size are read, because they are only final after
  // the flush on close.
  ASSERT_EQ(std::fclose(out), 0);
  const std::string state(bytes, size);
  std::free(bytes);

  // The texts are changed after the dump, so the read has to restore them. "bare" had no texts in
  // the state, so its new value must stay untouched.
  space->m_zoneNames.clear();
  chair->m_assignedSpace = L"lost";
  bare->m_zoneNames = L"kept";
  // The cast only satisfies fmemopen's signature; in "r" mode the buffer is only read.
  FILE* in = fmemopen(const_cast<char*>(state.data()), state.size(), "r");
  ASSERT_NE(in, nullptr);
  SavePassTexts_Read(Design(), in);
  std::fclose(in);
  EXPECT_EQ(space->m_zoneNames, L"Dwelling; Büro");
  EXPECT_EQ(chair->m_assignedSpace, L"001, 002");  // one line in the state
  EXPECT_EQ(bare->m_zoneNames, L"kept");

  // A state without the section for these texts leaves the restored values as they are.
  std::string other = "** QTO Site Data **\n";
  FILE* without = fmemopen(other.data(), other.size(), "r");
  ASSERT_NE(without, nullptr);
  SavePassTexts_Read(Design(), without);
  std::fclose(without);
  EXPECT_EQ(space->m_zoneNames, L"Dwelling; Büro");
}

// The class decision: catalog instances and their IFC4 overrides, mapping
// tables, spaces, part families, names that are classes, proxies, class texts
// and the element kinds that are never exported.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/labels.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ClassMapping.h>
#include "CollectionTestSupport.h"

namespace {

using Corvane::Building::Elements::BuildingEditElemHandle;

// A solid (type 19), with the keys given before its geometry.
std::string Solid(int id, int pos, const std::string& keys = "") {
  // Builds one element record as JSON text: a 500 by 500 square profile extruded 700 upward. The
  // keys are spliced in before the profile, with a separating comma only when some are given.
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) + R"(, "type": 19, "level": 1, )" +
         keys + (keys.empty() ? "" : ", ") +
         R"("profile": {"type": 6, "vertices": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]]},
         "extrude": [0, 0, 700]})";
}
// Catalog data of one instance with an IFC4 override.
std::string Override(const std::string& type, const std::string& classText) {
  // The override value is the class text that CClassMapping parses, for example "IfcZone" or
  // "IfcWall.Ifc_VOID".
  return R"("dataGroups": {"instances": [{"catalogType": ")" + type +
         R"(", "catalogItem": "Default"}], "values": {"IFC_Override/@Ifc4Override": ")" + classText + R"("}})";
}
// A labelled space element with a 6000 by 4000 footprint. The keys follow the label and are
// comma-joined the same way as in Solid.
std::string Space(int id, int pos, const std::string& keys) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) +
         R"(, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"}, )" + keys +
         (keys.empty() ? "" : ", ") + R"("space": {"spaceType": 1, "height": 2800,
         "footprint": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]}})";
}

// Elements 201 to 221 in one design. Each id is checked by one row of ElementTable, and some ids
// are reused by the other tests.
const std::string kElements =
    // Two catalog instances: the first by type name has no mapping, the second has.
    Solid(201, 1,
          R"("dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"},
            {"catalogType": "Annotation", "catalogItem": "Note"}]})") +
    ",\n" +
    // An empty IFC4 override beside an IFC2x3 one: the table of Beam decides.
    Solid(202, 2,
          R"("dataGroups": {"instances": [{"catalogType": "Beam", "catalogItem": "Default"}],
            "values": {"IFC_Override/@Ifc4Override": "", "IFC_Override/@IfcOverride": "IfcWall"}})") +
    ",\n" + Space(203, 3, "") + ",\n" + Space(204, 4, Override("Room", "IfcZone")) + ",\n" +
    R"({"id": 205, "pos": 5, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1000, 0, 0]]},)" + "\n" + Solid(206, 6) +
    ",\n" + Solid(207, 7, Override("Room", "Ifc_VOID")) + ",\n" + Solid(208, 8, Override("Room", "IfcWall.Ifc_VOID")) +
    ",\n" + Solid(209, 9, Override("Room", "IfcWallStandardCase.PARTITIONING")) + ",\n" +
    Solid(210, 10, R"("dataGroups": {"instances": [{"catalogType": "IfcSlab", "catalogItem": "Default"}]})") + ",\n" +
    R"({"id": 211, "pos": 11, "type": 2, "level": 1, "label": {"kind": "form", "family": "Slab", "part": "Concrete"},
       "form": {"recipes": [{"kind": "slab", "floorType": 56,
         "base": {"outline": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]}, "thickness": 200}]}},)" +
    "\n" + Solid(212, 12, R"("label": {"family": "Furniture", "part": "Chair"})") + ",\n" +
    R"({"id": 213, "pos": 13, "type": 27, "level": 1, "order": 2, "poles": [[0, 0, 0], [1000, 0, 0]],
       "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]}},)" +
    "\n" +
    R"({"id": 214, "pos": 14, "type": 37, "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]}},)" +
    "\n" +
    Solid(215, 15,
          R"("handler": 109, "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]})") +
    ",\n" +
    Solid(216, 16,
          R"("handler": 22272, "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]})") +
    ",\n" + Solid(217, 17, R"("label": {"family": "Misc", "part": "IfcColumn"})") + ",\n" +
    Solid(218, 18, R"("class": 1)") + ",\n" +
    Solid(219, 19, R"("class": 1, "label": {"family": "Misc", "part": "Post"})") + ",\n" +
    R"({"id": 220, "pos": 20, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1000, 0, 0]],
       "dataGroups": {"instances": [{"catalogType": "Annotation", "catalogItem": "Note"}]}},)" +
    "\n" +
    // Two mapped instances: the type names decide the order, not the element.
    Solid(221, 21,
          R"("dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"},
            {"catalogType": "Beam", "catalogItem": "Default"}]})");

// The expected details text of a no-mapping message, with four %s placeholders filled by
// Detail192.
const char* const kNoMapping192 =
    "The element is turned to IfcBuildingElementProxy because neither DataGroup Type='%s' Item='%s' nor Part='%s' "
    "Family='%s' is not mapped. You can setup mapping to assign IFC class.";

std::string Detail192(const char* type, const char* item, const char* part, const char* family) {
  std::string text = kNoMapping192;
  // Each replace takes the first %s still left, so the values fill the placeholders in the order
  // type, item, part, family. For example, Detail192("", "", "Chair", "Furniture") yields
  // "...Type='' Item='' nor Part='Chair' Family='Furniture'...".
  for (const char* value : {type, item, part, family}) text.replace(text.find("%s"), 2, value);
  return text;
}

// The expected outcome of ResolveClass for the element with this id, as checked by Check.
struct Decision {
  uint64_t id;
  bool resolved;
  const char* ifcClass;   // null: none
  const char* typeClass;  // null: none
  // Compared with the UTF-8 of PredefinedType(), so an empty string stands for no predefined type.
  const char* predefined;
  const char* catalogType;  // null: none
  const char* message;      // null: none
  // Compared only when message is set.
  std::string details;
};

class ClassDecision : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(kElements); }

  // Mirrors the check the export makes before deciding: it reads the element's label, where one
  // exists, and asks CClassMappingElem::SurelyUnmapped.
  static bool SurelyUnmapped(const KCElementDescr* descriptor) {
    vnlabel* label = nullptr;
    if (hsaVNLabel_getFromElement(&label, descriptor) != HSA_SUCCESS) hsaVNLabel_free(&label);
    // The label is released after the check in every case.
    const bool unmapped = CClassMappingElem::SurelyUnmapped(descriptor, label);
    hsaVNLabel_free(&label);
    return unmapped;
  }
  // Reads the element by its id; the descriptor holder releases it on return.
  static bool SurelyUnmapped(uint64_t id) {
    ctest::Descriptor descriptor(ctest::ReadElement(id));
    return SurelyUnmapped(descriptor.get());
  }

  // Decides the class of an element and checks the outcome and the one
  // message (or none) it shows.
  void Check(const Decision& d) {
    SCOPED_TRACE(d.id);
    ctest::Descriptor descriptor(ctest::ReadElement(d.id));
    ASSERT_NE(descriptor.get(), nullptr);
    // The export leaves out what is surely unmapped before it decides: the decision must agree.
    if (SurelyUnmapped(descriptor.get())) {
      EXPECT_FALSE(d.resolved);
      EXPECT_EQ(d.message, nullptr);
    }
    BuildingEditElemHandle element(descriptor.get(), true, true, true, false);
    *descriptor.Address() = nullptr;  // taken over by the handle
    CClassMappingElem mapping(&element);
    // Cleared after the mapping is constructed, so only messages from ResolveClass and the
    // accessors below are counted.
    hsa::TheJournal().Clear();
    EXPECT_EQ(mapping.ResolveClass(), d.resolved);
    EXPECT_STREQ(mapping.IfcClass() ? mapping.IfcClass()->Name() : nullptr, d.ifcClass);
    EXPECT_STREQ(mapping.TypeClass() ? mapping.TypeClass()->Name() : nullptr, d.typeClass);
    EXPECT_EQ(pw::ToUtf8(mapping.PredefinedType()), d.predefined);
    // The catalog type is checked only when the row gives one; a null CatalogType() is compared as
    // "(none)".
    if (d.catalogType) {
      EXPECT_EQ(pw::ToUtf8(mapping.CatalogType() ? mapping.CatalogType() : L"(none)"), d.catalogType);
    }
    // Loading the mapping files is information; the decision shows warnings.
    std::vector<hsa::JournalEntry> shown;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
      if (e.Number("priority") != 12) shown.push_back(e);
    if (!d.message) {
      // The streamed brief is evaluated only when the expectation fails, that is, only when shown
      // has an entry.
      EXPECT_TRUE(shown.empty()) << shown.front().Get("brief");
      return;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Get("brief"), d.message);
    EXPECT_EQ(shown[0].Get("details"), d.details);
    // The single message must be a warning, with priority 11.
    EXPECT_EQ(shown[0].Number("priority"), 11);
  }
};

TEST_F(ClassDecision, ElementTable) {
  // The message details expected for element 202, whose IFC4 override is empty beside an IFC2x3
  // one.
  const std::string override142 =
      "The element datagroup overrides IFC2x3 class mapping but has no value for IFC4, default mapping is used";
  // Notable rows: 202 falls back to Beam's table with a warning. 204 overrides to IfcZone, which
  // has no type class. 207 overrides to Ifc_VOID and stays unresolved. 208 keeps IfcWall but has
  // no type class. 212 and 219 become proxies and report their part names. 220 reports its catalog
  // names yet stays unresolved. 221 lists Wall before Beam, yet Beam wins.
  const Decision decisions[] = {
      {201, true, "IfcWall", "IfcWallType", "STANDARD", "Wall", nullptr, ""},
      {202, true, "IfcBeam", "IfcBeamType", "BEAM", "Beam", "Please check IFC4 override value for the element.",
       override142},
      {203, true, "IfcSpace", "IfcSpaceType", "", nullptr, nullptr, ""},
      {204, true, "IfcZone", nullptr, "", "Room", nullptr, ""},
      {205, false, nullptr, nullptr, "", nullptr, nullptr, ""},
      {206, true, "IfcBuildingElementProxy", "IfcBuildingElementProxyType", "", nullptr, nullptr, ""},
      {207, false, nullptr, nullptr, "", "Room", nullptr, ""},
      {208, true, "IfcWall", nullptr, "", "Room", nullptr, ""},
      {209, true, "IfcWallStandardCase", "IfcWallType", "PARTITIONING", "Room", nullptr, ""},
      {210, true, "IfcSlab", "IfcSlabType", "", "IfcSlab", nullptr, ""},
      {211, true, "IfcSlab", "IfcSlabType", "FLOOR", nullptr, nullptr, ""},
      {212, true, "IfcBuildingElementProxy", "IfcBuildingElementProxyType", "", nullptr,
       "No mapping for element ID=212, see details", Detail192("", "", "Chair", "Furniture")},
      {213, false, nullptr, nullptr, "", nullptr, nullptr, ""},
      {214, false, nullptr, nullptr, "", nullptr, nullptr, ""},
      {215, false, nullptr, nullptr, "", nullptr, nullptr, ""},
      {216, false, nullptr, nullptr, "", nullptr, nullptr, ""},
      {217, true, "IfcColumn", "IfcColumnType", "", nullptr, nullptr, ""},
      // A construction element counts only with a framework label.
      {218, false, nullptr, nullptr, "", nullptr, nullptr, ""},
      {219, true, "IfcBuildingElementProxy", "IfcBuildingElementProxyType", "", nullptr,
       "No mapping for element ID=219, see details", Detail192("", "", "Post", "Misc")},
      // Catalog names without mapping are reported, but a curve is no proxy.
      {220, false, nullptr, nullptr, "", "Annotation", "No mapping for element ID=220, see details",
       Detail192("Annotation", "Note", "", "")},
      {221, true, "IfcBeam", "IfcBeamType", "BEAM", "Beam", nullptr, ""},
  };
  // All rows run on one fixture design; Check clears the journal before each decision.
  for (const Decision& d : decisions) Check(d);
}

// Only a curve without label and catalog data is left out before the decision: catalog names
// (220) and part names are reported, other elements become proxies.
TEST_F(ClassDecision, SurelyUnmappedOnlyWithoutNames) {
  // Element 205 is a bare curve with no label and no catalog data. Element 220 has the same kind
  // of curve but carries catalog names, so it is not left out.
  EXPECT_TRUE(SurelyUnmapped(205));
  for (uint64_t id : {201, 203, 206, 212, 213, 217, 218, 220}) EXPECT_FALSE(SurelyUnmapped(id)) << id;
}

// A class text reads as class, then type class or predefined type, then predefined type, with
// anything after ':' ignored. A missing type class is derived from the class, as
// IfcDoorStandardCase gives IfcDoorType. A class that is not a type object, as in IfcWall.IfcWall,
// gives no type class and a message, yet still succeeds.
TEST_F(ClassDecision, ClassTexts) {
  const struct {
    const wchar_t* text;
    bool result;
    const char* ifcClass;
    const char* typeClass;
    const char* predefined;
    const char* message;
  } cases[] = {
      {L"IfcWall", true, "IfcWall", "IfcWallType", "", nullptr},
      {L"IfcWall.IfcWallType.SHEAR:comment", true, "IfcWall", "IfcWallType", "SHEAR", nullptr},
      {L"IfcSlab.ROOF", true, "IfcSlab", "IfcSlabType", "ROOF", nullptr},
      {L"IfcDoorStandardCase", true, "IfcDoorStandardCase", "IfcDoorType", "", nullptr},
      {L"IfcSpace.IfcWallType", true, "IfcSpace", "IfcWallType", "", nullptr},
      {L"IfcZone", true, "IfcZone", nullptr, "", nullptr},
      {L"IfcWall.IfcWall", true, "IfcWall", nullptr, "",
       "Error in mapping file: IfcWall is not a kind of IfcTypeObject"},
      {L"IfcWall.Ifc_VOID.NOTDEFINED", true, "IfcWall", nullptr, "NOTDEFINED", nullptr},
      {L"Ifc_VOID", false, nullptr, nullptr, "", nullptr},
      {L"IfcNoSuchClass", false, nullptr, nullptr, "",
       "Error in mapping file: IfcNoSuchClass is not a kind of IfcRoot"},
      {L"IfcBuildingElement", false, nullptr, nullptr, "", "Mapping error: class IfcBuildingElement is abstract"},
  };
  // Asked again, a text gives the same decision and shows its message again.
  for (int ask = 0; ask < 2; ++ask)
    for (const auto& c : cases) {
      // Adds " again" to the trace on the second pass, so a failure there can be told apart from
      // the first.
      SCOPED_TRACE(pw::ToUtf8(c.text) + (ask ? " again" : ""));
      CClassMapping mapping;
      hsa::TheJournal().Clear();
      // Each case uses a fresh mapping, so no decision carries over from the previous text.
      EXPECT_EQ(mapping.SetClassAndType(c.text), c.result);
      EXPECT_STREQ(mapping.IfcClass() ? mapping.IfcClass()->Name() : nullptr, c.ifcClass);
      EXPECT_STREQ(mapping.TypeClass() ? mapping.TypeClass()->Name() : nullptr, c.typeClass);
      EXPECT_EQ(pw::ToUtf8(mapping.PredefinedType()), c.predefined);
      const std::vector<std::string> shown = etest::Briefs();
      if (c.message)
        EXPECT_EQ(shown, std::vector<std::string>{c.message});
      else
        EXPECT_TRUE(shown.empty()) << shown.front();
    }
  // A class text without class keeps the class decided before.
  CClassMapping mapping;
  ASSERT_TRUE(mapping.SetClassAndType(L"IfcSlab"));
  // The empty class part keeps IfcSlab, while IfcSlabType and the predefined type ROOF still
  // apply.
  EXPECT_TRUE(mapping.SetClassAndType(L".IfcSlabType.ROOF"));
  EXPECT_EQ(mapping.IfcClass(), ifc4::IfcSlab::Domain());
  EXPECT_EQ(pw::ToUtf8(mapping.PredefinedType()), "ROOF");
}

// Catalog type and item alone, with no element, decide the class. Annotation/Note becomes a proxy
// here, although element 220, a curve with the same names, does not. Null names resolve nothing.
TEST_F(ClassDecision, ByCatalogNamesAlone) {
  const struct {
    const wchar_t* type;
    const wchar_t* item;
    bool result;
    const char* ifcClass;
  } cases[] = {
      {L"Wall", L"Default", true, "IfcWall"},
      {L"Space", L"Default", true, "IfcSpace"},
      {L"Annotation", L"Note", true, "IfcBuildingElementProxy"},
      {nullptr, nullptr, false, nullptr},
  };
  for (const auto& c : cases) {
    CClassMapping mapping;
    mapping.SetCatalogNames(c.type, c.item);
    EXPECT_EQ(mapping.ResolveClass(), c.result);
    EXPECT_STREQ(mapping.IfcClass() ? mapping.IfcClass()->Name() : nullptr, c.ifcClass);
  }
}

// A null expected class accepts any mapping, and IfcRoot accepts IfcWallStandardCase as a
// supertype. A mismatch names the mapped class in its message, or "NULL" when there is none.
TEST_F(ClassDecision, ExpectedClassAndKinds) {
  CClassMapping wall;
  ASSERT_TRUE(wall.SetClassAndType(L"IfcWallStandardCase"));
  CClassMapping none;
  const struct {
    const CClassMapping* mapping;
    RoseDomain* expected;
    bool accepted;
    const char* message;
  } cases[] = {
      {&wall, nullptr, true, nullptr},
      {&wall, ifc4::IfcWall::Domain(), true, nullptr},
      {&wall, ifc4::IfcRoot::Domain(), true, nullptr},
      {&wall, ifc4::IfcSpace::Domain(), false,
       "Element is expected to be exported as IfcSpace but it is mapped to IfcWallStandardCase"},
      {&none, ifc4::IfcSpace::Domain(), false,
       "Element is expected to be exported as IfcSpace but it is mapped to NULL"},
      {&none, nullptr, true, nullptr},
  };
  for (const auto& c : cases) {
    hsa::TheJournal().Clear();
    EXPECT_EQ(c.mapping->CheckMappedClass(c.expected), c.accepted);
    const std::vector<std::string> shown = etest::Briefs();
    if (c.message)
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(shown.empty());
  }
  EXPECT_TRUE(wall.IsKindOf(ifc4::IfcWall::Domain()));
  EXPECT_FALSE(wall.IsKindOf(ifc4::IfcSlab::Domain()));
  // IsKindOf is false for a null domain, and false for a mapping with no class.
  EXPECT_FALSE(wall.IsKindOf(nullptr));
  EXPECT_FALSE(none.IsKindOf(ifc4::IfcRoot::Domain()));
  // A null class resolves to no type class.
  EXPECT_EQ(CClassMapping::ResolveTypeClass(nullptr), nullptr);
}

TEST_F(ClassDecision, PartNamesOfTheLabel) {
  // Without a label the names stay as they were, and a part name given
  // before still counts. The label is read once: asked again, the mapping
  // answers as it did, and its label answers as one read afresh.
  const struct {
    uint64_t id;
    const wchar_t* before;
    bool found;
    const char* part;
    const char* family;
  } cases[] = {{211, L"", true, "Concrete", "Slab"},
               {212, L"kept", true, "Chair", "Furniture"},
               {206, L"", false, "", ""},
               {206, L"kept", true, "kept", "kept"}};
  // In the cases, element 206 has no label: it finds nothing unless a part name was given before.
  // Elements 211 and 212 have labels, whose names replace the given ones.
  for (const auto& c : cases) {
    ctest::Descriptor descriptor(ctest::ReadElement(c.id));
    BuildingEditElemHandle element(descriptor.get(), true, true, true, false);
    *descriptor.Address() = nullptr;
    CClassMappingElem mapping(&element);
    for (int ask = 0; ask < 2; ++ask) {
      // Both names are reset to the case's starting text on each pass, so the second pass tests
      // the stored label rather than values left over from the first.
      WString part = c.before, family = c.before;
      EXPECT_EQ(mapping.GetPartNames(part, family), c.found) << c.id;
      EXPECT_EQ(pw::ToUtf8(part), c.part) << c.id;
      EXPECT_EQ(pw::ToUtf8(family), c.family) << c.id;
    }
    const vnlabel* kept = mapping.Label();
    // Label() returns the same pointer on each call, so the label is read once.
    EXPECT_EQ(mapping.Label(), kept);
    hsa::Owned<hsaVNLabel_free> fresh;
    // Reads the label afresh, so the kind tests below can compare the stored label with a new one.
    const bool labelled = hsaVNLabel_getFromElement(fresh.Out(), element.GetElementDescrCP()) == HSA_SUCCESS && fresh;
    // A label is stored exactly when a fresh read succeeds.
    ASSERT_EQ(kept != nullptr, labelled) << c.id;
    if (!kept) continue;
    for (bool (*kind)(const vnlabel*) : {hsaVNLabel_isFormType, hsaVNLabel_isFrameType, hsaVNLabel_isAdfCellType,
                                         hsaVNLabel_isCompoundForm, hsaVNLabel_isStairType})
      EXPECT_EQ(kind(kept), kind(fresh.get())) << c.id;
  }
  CClassMapping byNames;
  WString part = L"kept", family;
  // A plain CClassMapping has no element, so it finds no part names and leaves the given ones
  // untouched.
  EXPECT_FALSE(byNames.GetPartNames(part, family));
  EXPECT_EQ(pw::ToUtf8(part), "kept");
}

// With IFC_EXPORT_NO_PROXIES an element without class is not exported.
class NoProxies : public ClassDecision {
 protected:
  // Turns proxies off for every test of this fixture.
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXPORT_NO_PROXIES", L"1"); }
};

TEST_F(NoProxies, UnmappedElementsAreLeftOut) {
  // No element is a proxy now: one without label and catalog data is left out beforehand.
  EXPECT_TRUE(SurelyUnmapped(206));
  EXPECT_FALSE(SurelyUnmapped(212));
  Check({206, false, nullptr, nullptr, "", nullptr, nullptr, ""});
  // Element 212 is unresolved now but still shows its no-mapping message with the same details.
  Check({212, false, nullptr, nullptr, "", nullptr, "No mapping for element ID=212, see details",
         Detail192("", "", "Chair", "Furniture")});
  // An element with a mapped class is unaffected by the switch.
  Check({201, true, "IfcWall", "IfcWallType", "STANDARD", "Wall", nullptr, ""});
}

// Classes excluded by the view's filter are not exported, without message.
class ExcludedClasses : public ClassDecision {
 protected:
  // Sets IFC_EXP_FILTER to IFC_RV4Filter.set, whose class filter is in force for this fixture's
  // tests.
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_RV4Filter.set"); }
};

TEST_F(ExcludedClasses, ExcludedClassGivesNoClass) {
  CClassMapping opening;
  hsa::TheJournal().Clear();
  // A class removed by the filter fails and leaves no class, yet shows no brief, unlike an unknown
  // class such as IfcNoSuchClass.
  EXPECT_FALSE(opening.SetClassAndType(L"IfcOpeningElement.OPENING"));
  EXPECT_EQ(opening.IfcClass(), nullptr);
  EXPECT_TRUE(etest::Briefs().empty());
  // A class the filter keeps resolves as in ElementTable.
  Check({201, true, "IfcWall", "IfcWallType", "STANDARD", "Wall", nullptr, ""});
}

// With the construction switch off, construction elements are mapped like others.
class ConstructionElements : public ClassDecision {
 protected:
  // Turns the switch that ignores construction elements off for this fixture.
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_IgnoreConctructionElems", L"0"); }
};

TEST_F(ConstructionElements, AreMappedWhenNotIgnored) {
  // Element 218 is unresolved in ElementTable, but with the switch off it becomes a proxy and
  // shows no message.
  Check({218, true, "IfcBuildingElementProxy", "IfcBuildingElementProxyType", "", nullptr, nullptr, ""});
}

}  // namespace

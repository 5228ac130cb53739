// End to end through hsahost: the import key-in on a copy of the example design, for a sample as
// it is and zipped (through the zip-contents dialog), and the round trip of samples imported into
// an empty design and exported again. Every product is one element (a wall of
// several leaves one compound form, a door or window a host frame) labelled with its class; the
// elements of each storey that holds products are in a work file of their own beside the design,
// saved and attached to it; the run ends with message 20 and hsahost with 0.

#include <algorithm>
#include <array>
#include <cstdio>
#include <numbers>
#include <optional>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <nlohmann/json.hpp>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "FixtureFile.h"
#include "HostRun.h"
#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;
using Counts = std::map<std::wstring, int>;

// The class an imported element is labelled with: its label's part under the family "IFC", or
// for a framework space (whose label is the host's) the part it refers to; "" for other elements.
std::wstring ImportedClass(const KCElementDescr* element) {
  std::wstring cls;
  vnlabel* label = nullptr;
  vnwstringlist *family = nullptr, *part = nullptr;
  if (hsaVNLabel_getFromElement(&label, element) == HSA_SUCCESS &&
      hsaVNLabel_getPartFamilyNameString(label, &family) == HSA_SUCCESS &&
      hsaVNLabel_getPartNameString(label, &part) == HSA_SUCCESS && hsaVNWStringList_getFirst(family) &&
      std::wstring(hsaVNWStringList_getFirst(family)) == L"IFC" && hsaVNWStringList_getFirst(part))
    cls = hsaVNWStringList_getFirst(part);
  hsaVNWStringList_free(&family);
  hsaVNWStringList_free(&part);
  hsaVNLabel_free(&label);
  vnpartref* ref = nullptr;
  wchar_t referred[128] = {};
  if (cls.empty() && hsaVNSpaceElmdscr_isSpace(0, element) && hsaVNElmdscr_getPartRef(element, &ref) == HSA_SUCCESS &&
      hsaVNPartRef_getPartName(ref, referred, 128) == HSA_SUCCESS)
    cls = referred;
  hsaVNPartRef_free(&ref);
  return cls;
}

// The imported elements of the active model by class; those with data groups and the host
// spaces by class too.
void CountImported(Counts* counts, Counts* withDataGroups, Counts* hostSpaces) {
  PlxModelRef* model = hsaModelRef_getActive();
  for (uint32_t position = 0; position < hsaModelRef_getEof(model); ++position) {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, model) != HSA_SUCCESS) continue;
    if (const std::wstring cls = ImportedClass(element); !cls.empty()) {
      ++(*counts)[cls];
      if (CInstanceData().HasDataGroupData(element)) ++(*withDataGroups)[cls];
      if (hsaVNSpaceElmdscr_isSpace(0, element)) ++(*hostSpaces)[cls];
    }
    // Doors (52) and windows (54) are host frames.
    vnframelist* frames = nullptr;
    if (hsaVNFrameList_constructFromElmdscr(&frames, element) == HSA_SUCCESS)
      ++(*counts)[L"frame " + std::to_wstring(hsaVNFrame_getType(hsaVNFrameList_getFrame(frames, 0)))];
    hsaVNFrameList_free(&frames);
    hsaElmdscr_freeAll(&element);
  }
}

std::set<std::string> AttachedFiles() {
  std::set<std::string> files;
  HsaModelRefIterator* it = nullptr;
  if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
    return files;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
    files.insert(pw::ToUtf8(hsaRefFile_getInfo(m)->GetAttachFullFileSpec()));
  hsaModelRefIterator_free(&it);
  return files;
}

class ImportEndToEnd : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    if (!fs::exists(fs::path(HSA_SAMPLES_DIR) / "duplex.ifc"))
      GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
    StartNormally();  // the plug-in's message texts
  }
};

TEST_F(ImportEndToEnd, EveryProductIsOneElementOfItsClassInTheWorkFileOfItsStorey) {
  const Counts fourWalls{{L"IfcWallStandardCase", 4}, {L"IfcSlab", 1}};
  const struct {
    const char* sample;
    bool zipped;
    Counts counts;  // of these classes
    std::set<std::string> storeys;
  } cases[] = {
      {"4walls1floorSite.ifc", false, fourWalls, {"Level 0"}},
      {"4walls1floorSite.ifczip", true, fourWalls, {"Level 0"}},
      {"duplex.ifc",
       false,
       {{L"IfcWallStandardCase", 56},
        {L"IfcWall", 1},
        {L"IfcSlab", 21},
        {L"IfcDoor", 14},
        {L"IfcWindow", 24},
        // Host frames: the 14 doors and 24 windows, beside the design's own two of each.
        {L"frame 52", 16},
        {L"frame 54", 26},
        {L"IfcSpace", 21}},
       {"Level 1", "Level 2", "Roof", "T_FDN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const fs::path dir = Scratch() / c.sample;
    fs::create_directories(dir);
    for (const char* design : {"house.plx", "structure.plx", "site.plx"})
      fs::copy_file(fs::path(HSA_SOURCE_DIR) / "examples" / design, dir / design);
    const std::string sample = (fs::path(HSA_SAMPLES_DIR) / c.sample).string();
    const std::string journal = (dir / "journal.jsonl").string();
    std::vector<std::string> args{(dir / "house.plx").string(), "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg",
                                  "ORLUND_PREFS=" + dir.string() + "/",
                                  // The copy is its own floor master: the import assigns its work
                                  // files to floors there.
                                  "--cfg", "KQ_FLOORMASTER_PLX=" + (dir / "house.plx").string(), "--journal", journal,
                                  "--save",  // the attachments, made after the import saved the design
                                  "--quiet"};
    if (c.zipped) {
      // An archive named ".zip": its one member is ticked in the zip-contents dialog and imported.
      const fs::path archive = dir / "sample.zip";
      fs::copy_file(sample, archive);
      const fs::path script = dir / "import.txt";
      std::ofstream(script) << "ifc import " << archive.string() << "\n@click 6 Tree 5 0 1\n@push 6 PushButton 1\n";
      args.insert(args.end(), {"--script", script.string()});
    } else {
      args.insert(args.end(), {"--keyin", "ifc import " + sample});
    }
    ASSERT_EQ(otest::RunHost(args), 0) << otest::ReadFile(journal);

    std::vector<std::string> briefs;
    std::istringstream lines(otest::ReadFile(journal));
    for (std::string line; std::getline(lines, line);)
      if (line.find(R"("kind":"messageCentre")") != std::string::npos)
        briefs.push_back(line.substr(line.find(R"("brief":")")));
    const auto brief = [](int message) { return R"("brief":")" + Text(message) + "\""; };
    ASSERT_FALSE(briefs.empty());
    EXPECT_EQ(briefs.back().rfind(brief(20), 0), 0u) << briefs.back();
    int started = 0;
    for (const std::string& b : briefs) {
      started += b.rfind(brief(19), 0) == 0;
      EXPECT_NE(b.rfind(brief(28), 0), 0u);
    }
    EXPECT_EQ(started, 1);

    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign((dir / "house.plx").string(), &error)) << error;
    const std::set<std::string> attached = AttachedFiles();
    Counts counts, withDataGroups, hostSpaces;
    CountImported(&counts, &withDataGroups, &hostSpaces);
    std::set<std::string> storeys;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("house_", 0) != 0) continue;
      EXPECT_EQ(attached.count(entry.path().string()), 1u) << name << " is not attached";
      storeys.insert(name.substr(6, name.rfind('_') - 6));
      ASSERT_TRUE(hsa::Session::Get().LoadDesign(entry.path().string(), &error)) << error;
      CountImported(&counts, &withDataGroups, &hostSpaces);
    }
    EXPECT_EQ(storeys, c.storeys);
    Counts ofTheClasses;
    for (const auto& [cls, n] : c.counts) ofTheClasses[cls] = counts[cls];
    EXPECT_EQ(ofTheClasses, c.counts);
    // Every element of a class the host has a catalog type for carries a data group; spaces
    // are host spaces.
    Counts grouped, expected;
    for (const auto& [cls, n] : c.counts)
      if (cls != L"IfcSlab" && cls.rfind(L"frame ", 0) != 0) {
        grouped[cls] = withDataGroups[cls];
        expected[cls] = n;
      }
    EXPECT_EQ(grouped, expected);
    EXPECT_EQ(hostSpaces[L"IfcSpace"], counts[L"IfcSpace"]);
  }
}

// The round trip: a sample imported into an empty design and the design exported again to IFC2x3
// and to IFC4 give back the sample's walls, slabs, roofs, doors, windows, spaces, stair flights,
// beams, members, coverings, footings, railings and furnishings (those sharing one body too), class
// by class, each in its storey, with the sample's GlobalIds; each of them but roofs and spaces with
// a body; the layered walls with the materials of their layers; the site's latitude and longitude;
// and no folder of the machine in either file. The import counts the elements it made and names
// each whole it did not make; the whole comes back as a group of its parts.
const char* const kRoundTripClasses[] = {"IFCWALL",    "IFCWALLSTANDARDCASE", "IFCSLAB",     "IFCROOF",
                                         "IFCDOOR",    "IFCWINDOW",           "IFCSPACE",    "IFCSTAIRFLIGHT",
                                         "IFCBEAM",    "IFCMEMBER",           "IFCCOVERING", "IFCFOOTING",
                                         "IFCRAILING", "IFCFURNISHINGELEMENT"};
const char* const kWithBody[] = {"IFCWALL",     "IFCWALLSTANDARDCASE", "IFCSLAB",    "IFCDOOR",
                                 "IFCWINDOW",   "IFCSTAIRFLIGHT",      "IFCBEAM",    "IFCMEMBER",
                                 "IFCCOVERING", "IFCFOOTING",          "IFCRAILING", "IFCFURNISHINGELEMENT"};

struct RoundTripProduct {
  std::string cls, storey, globalId;
};

// A whole without a shape of its own that aggregates parts: the import makes its parts, not it.
struct Whole {
  uint64_t entity;
  std::string cls, globalId, name;  // the name, or the class for none
  std::set<std::string> parts;      // their GlobalIds
  std::string openings;             // "#12, #14" of the openings that void it, in the file's order
};
// What else of a sample the import makes or leaves: its wholes without a shape, and its sites with
// one (the ground, an element of its own).
struct Others {
  std::vector<Whole> shapeless;
  int shapedSites = 0;
};

// What a round trip compares of one file, read once.
struct RoundTripFile {
  std::vector<RoundTripProduct> products;
  // "<class> <GlobalId>" of the products of kWithBody without a "Body" representation of items.
  std::vector<std::string> withoutBody;
  // The materials of each wall of several layers, each name once: of the standard walls of the
  // sample, of any wall of an export (in IFC4, a standard wall its view writes as parts is an
  // IfcWall).
  std::multiset<std::set<std::string>> layeredWalls;
  // The site's latitude and longitude, each padded to its four parts.
  std::vector<int64_t> latitude, longitude;
};

bool Is(const RoseObject* object, const char* cls) { return object && object->Domain()->UpperName() == cls; }

bool HasBody(const RoseObject* product) {
  const RoseObject* shape = product->GetObject("Representation");
  const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
  for (size_t i = 0; representations && i < representations->Size(); ++i) {
    const RoseObject* representation = representations->GetObject(i);
    const char* id = representation->GetString("RepresentationIdentifier");
    const RoseAggregate* items = representation->GetAggregate("Items");
    if (id && std::string(id) == "Body" && items && items->Size() > 0) return true;
  }
  return false;
}

// The names of the materials a material definition holds: a layer set (usage), a constituent set,
// a list or one material.
std::vector<std::string> MaterialNames(const RoseObject* material) {
  std::vector<std::string> names;
  const auto add = [&names](const RoseObject* m) {
    const char* name = m ? m->GetString("Name") : nullptr;
    names.emplace_back(name ? name : "");
  };
  if (Is(material, "IFCMATERIALLAYERSETUSAGE")) material = material->GetObject("ForLayerSet");
  const RoseAggregate* many = Is(material, "IFCMATERIALLAYERSET") ? material->GetAggregate("MaterialLayers")
                              : Is(material, "IFCMATERIALCONSTITUENTSET")
                                  ? material->GetAggregate("MaterialConstituents")
                              : Is(material, "IFCMATERIALLIST") ? material->GetAggregate("Materials")
                                                                : nullptr;
  if (!many && Is(material, "IFCMATERIAL")) add(material);
  for (size_t i = 0; many && i < many->Size(); ++i)
    add(Is(many->GetObject(i), "IFCMATERIAL") ? many->GetObject(i) : many->GetObject(i)->GetObject("Material"));
  std::sort(names.begin(), names.end());
  return names;
}

// The products of the round-tripped classes of an IFC file, each with the storey that contains
// it, directly or through the wholes it is a part of (a space is a part of its storey). A whole
// without a shape of its own (a roof or stair that only aggregates parts) is no element of the
// import: it goes to `shapeless`, whatever its class.
RoundTripFile ReadRoundTrip(const std::string& path, bool sample, Others* others = nullptr) {
  RoundTripFile file;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) {
    ADD_FAILURE() << "cannot read " << path;
    return file;
  }
  std::map<RoseObject*, RoseObject*> container, whole;
  std::map<RoseObject*, std::set<std::string>> wholes;  // the GlobalIds of their parts
  std::map<RoseObject*, std::string> openings;
  for (RoseObject* object : design->Instances()) {
    const std::string cls = object->Domain()->UpperName();
    if (cls == "IFCRELASSOCIATESMATERIAL") {
      const std::vector<std::string> names = MaterialNames(object->GetObject("RelatingMaterial"));
      const RoseAggregate* related = object->GetAggregate("RelatedObjects");
      for (size_t i = 0; names.size() > 1 && related && i < related->Size(); ++i)
        if (Is(related->GetObject(i), "IFCWALLSTANDARDCASE") || (!sample && Is(related->GetObject(i), "IFCWALL")))
          file.layeredWalls.insert(std::set<std::string>(names.begin(), names.end()));
      continue;
    }
    if (cls == "IFCSITE") {
      for (auto [name, angle] : {std::pair{"RefLatitude", &file.latitude}, {"RefLongitude", &file.longitude}}) {
        const RoseAggregate* parts = object->GetAggregate(name);
        for (size_t i = 0; parts && i < parts->Size(); ++i) angle->push_back(parts->GetInteger(i));
        if (parts) angle->resize(4, 0);
      }
      continue;
    }
    if (cls == "IFCRELVOIDSELEMENT") {
      std::string& list = openings[object->GetObject("RelatingBuildingElement")];
      list += (list.empty() ? "#" : ", #") + std::to_string(object->GetObject("RelatedOpeningElement")->EntityId());
      continue;
    }
    const bool contained = cls == "IFCRELCONTAINEDINSPATIALSTRUCTURE";
    if (!contained && cls != "IFCRELAGGREGATES") continue;
    RoseObject* relating = object->GetObject(contained ? "RelatingStructure" : "RelatingObject");
    const RoseAggregate* related = object->GetAggregate(contained ? "RelatedElements" : "RelatedObjects");
    for (size_t i = 0; related && i < related->Size(); ++i) {
      RoseObject* part = related->GetObject(i);
      (contained ? container : whole)[part] = relating;
      const char* id = part->GetString("GlobalId");
      if (!contained) wholes[relating].insert(id ? id : "");
    }
  }
  const auto storeyOf = [&](RoseObject* object) {
    for (int depth = 0; object && depth < 16; ++depth) {
      if (object->Domain()->UpperName() == "IFCBUILDINGSTOREY") {
        const char* name = object->GetString("Name");
        return std::string(name ? name : "");
      }
      const auto c = container.find(object);
      const auto w = whole.find(object);
      object = c != container.end() ? c->second : w != whole.end() ? w->second : nullptr;
    }
    return std::string("(none)");
  };
  const std::set<std::string> spatial{"IFCPROJECT", "IFCSITE", "IFCBUILDING", "IFCBUILDINGSTOREY"};
  for (RoseObject* object : design->Instances()) {
    const std::string cls = object->Domain()->UpperName();
    const char* id = object->GetString("GlobalId");
    if (wholes.count(object) && !spatial.count(cls) && !object->GetObject("Representation")) {
      const char* name = object->GetString("Name");
      if (others)
        others->shapeless.push_back({object->EntityId(), object->Domain()->Name(), id ? id : "",
                                     name && *name ? name : object->Domain()->Name(), wholes[object],
                                     openings[object]});
      continue;
    }
    if (others && cls == "IFCSITE" && object->GetObject("Representation")) ++others->shapedSites;
    if (std::find(std::begin(kRoundTripClasses), std::end(kRoundTripClasses), cls) == std::end(kRoundTripClasses))
      continue;
    file.products.push_back({cls, storeyOf(object), id ? id : ""});
    if (std::find(std::begin(kWithBody), std::end(kWithBody), cls) != std::end(kWithBody) && !HasBody(object))
      file.withoutBody.push_back(cls + " " + (id ? id : ""));
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return file;
}

// The groups of an IFC2x3 file by "name / description", each with its members' GlobalIds.
std::map<std::string, std::set<std::string>> GroupsOf(const std::string& path) {
  std::map<std::string, std::set<std::string>> out;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) {
    ADD_FAILURE() << "cannot read " << path;
    return out;
  }
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() != "IFCRELASSIGNSTOGROUP") continue;
    RoseObject* group = object->GetObject("RelatingGroup");
    const char* name = group ? group->GetString("Name") : nullptr;
    const char* description = group ? group->GetString("Description") : nullptr;
    std::set<std::string>& members =
        out[std::string(name ? name : "") + " / " + std::string(description ? description : "")];
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    for (size_t i = 0; related && i < related->Size(); ++i) {
      const char* id = related->GetObject(i)->GetString("GlobalId");
      members.insert(id ? id : "");
    }
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return out;
}

// With `walls`, standard walls count as walls.
Counts ByClassAndStorey(const std::vector<RoundTripProduct>& products, bool walls = false) {
  Counts counts;
  for (const RoundTripProduct& p : products)
    ++counts[pw::FromUtf8((walls && p.cls == "IFCWALLSTANDARDCASE" ? "IFCWALL" : p.cls) + " in " + p.storey)];
  return counts;
}

// With `walls`, standard walls count as walls.
std::map<std::string, std::set<std::string>> GlobalIdsByClass(const std::vector<RoundTripProduct>& products,
                                                              bool walls = false) {
  std::map<std::string, std::set<std::string>> ids;
  for (const RoundTripProduct& p : products)
    ids[walls && p.cls == "IFCWALLSTANDARDCASE" ? "IFCWALL" : p.cls].insert(p.globalId);
  return ids;
}

// A file imported into an empty design (one model of millimetre units, no elements, references or
// spatial structure, with the example's settings folders, relative to the repository root where
// hsahost runs; with `spatial`, that spatial structure) and the design exported again to IFC2x3 as
// back.ifc in the folder, with `ifc4` to IFC4 (Reference View) as back4.ifc, and with `dtv` to the
// IFC4 Design Transfer View as back4dtv.ifc.
void ImportAndExportAgain(const fs::path& dir, const std::string& file, bool ifc4 = false,
                          const std::string& spatial = "", bool dtv = false) {
  fs::create_directories(dir);
  const std::string design = (dir / "empty.plx").string();
  std::ofstream(design) << R"({"format": "hsa-design/1", "configuration": [)"
                        << R"({"name": "VNDIR_IFC", "value": ")" << dir.string() << R"(/"},)"
                        << R"({"name": "IFCDIR_SETTING", "value": "examples/settings/"},)"
                        << R"({"name": "IFCDIR_PSD", "value": "examples/settings/psd/"},)"
                        << R"({"name": "IFCDIR_PSD4", "value": "examples/settings/psd/"},)"
                        << R"({"name": "KQ_FLOORMASTER_PLX", "value": ")" << design
                        << R"("}],)"
                        // Ids above the spatial structure's for what the import adds.
                        << (spatial.empty() ? "" : R"("nextElementId": 100, "spatial": )" + spatial + ",")
                        << R"("models": [{"id": 0, "name": "Building", "is3d": true,)"
                        << R"( "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "elements": []}]})";
  const std::vector<std::string> common{
      design, "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg", "ORLUND_PREFS=" + dir.string() + "/", "--quiet"};
  const auto run = [&](const std::string& keyin, const std::string& journal, std::vector<std::string> more) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--keyin", keyin, "--journal", (dir / journal).string()});
    args.insert(args.end(), more.begin(), more.end());
    return otest::RunHost(args);
  };
  ASSERT_EQ(run("ifc import " + file, "import.jsonl", {"--save"}), 0)
      << otest::ReadFile((dir / "import.jsonl").string());
  const std::string output = (dir / "back.ifc").string(), output4 = (dir / "back4.ifc").string();
  // The export moves a door or window that lies in a space into it, and so onto the space's storey:
  // a space of Level 1 of duplex.ifc that is two storeys high would take two doors of Level 2. They
  // stay in their storeys here, where the file has them.
  ASSERT_EQ(run("ifc export " + output + " M:IFC2x3_CV", "export.jsonl", {"--cfg", "IFC_EXP_NODOORS2SPACES=1"}), 0)
      << otest::ReadFile((dir / "export.jsonl").string());
  ASSERT_TRUE(fs::exists(output)) << otest::ReadFile((dir / "export.jsonl").string());
  // A whole export leaves no mandatory attribute unset.
  hsa::testing::ExpectValidIfcFile(output, "IFC2X3", true, true);
  if (!ifc4) return;
  ASSERT_EQ(run("ifc export " + output4 + " M:IFC4_RV", "export4.jsonl", {}), 0)
      << otest::ReadFile((dir / "export4.jsonl").string());
  ASSERT_TRUE(fs::exists(output4)) << otest::ReadFile((dir / "export4.jsonl").string());
  hsa::testing::ExpectValidIfcFile(output4, "IFC4", true, true);
  if (!dtv) return;
  const std::string outputDtv = (dir / "back4dtv.ifc").string();
  ASSERT_EQ(run("ifc export " + outputDtv + " M:IFC4_DTV", "export4dtv.jsonl", {}), 0)
      << otest::ReadFile((dir / "export4dtv.jsonl").string());
  ASSERT_TRUE(fs::exists(outputDtv)) << otest::ReadFile((dir / "export4dtv.jsonl").string());
  hsa::testing::ExpectValidIfcFile(outputDtv, "IFC4", true, true);
}

class SamplesComeBackClassByClass : public ImportEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(SamplesComeBackClassByClass, ThroughImportIntoAnEmptyDesignAndExport) {
  const std::string sample = (fs::path(HSA_SAMPLES_DIR) / GetParam()).string();
  const fs::path dir = Scratch() / "roundtrip";
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, sample, true));
  const std::string output = (dir / "back.ifc").string(), output4 = (dir / "back4.ifc").string();

  Others others;
  const RoundTripFile given = ReadRoundTrip(sample, true, &others);
  ASSERT_FALSE(given.products.empty());
  for (const std::string& path : {output, output4}) {
    SCOPED_TRACE(path);
    const RoundTripFile back = ReadRoundTrip(path, false);
    const bool ifc4 = path == output4;
    EXPECT_EQ(ByClassAndStorey(back.products, ifc4), ByClassAndStorey(given.products, ifc4));
    EXPECT_EQ(back.withoutBody, std::vector<std::string>{});
    EXPECT_EQ(back.layeredWalls, given.layeredWalls);
    EXPECT_EQ(back.latitude, given.latitude);
    EXPECT_EQ(back.longitude, given.longitude);
    // The storeys' work files lie in the scratch folder: only their names go into the file.
    EXPECT_EQ(otest::ReadFile(path).find(dir.string()), std::string::npos);
    EXPECT_EQ(GlobalIdsByClass(back.products, ifc4), GlobalIdsByClass(given.products, ifc4));
  }

  // The import counts what it made, and names each whole it did not make.
  const std::string journal = otest::ReadFile((dir / "import.jsonl").string());
  const size_t count = journal.find(" objects were imported.");
  EXPECT_NE(
      journal.find(R"("brief":")" + Text(45, static_cast<int>(given.products.size()) + others.shapedSites) + "\""),
      std::string::npos)
      << (count == std::string::npos ? "no count" : journal.substr(count - std::min<size_t>(count, 12), 40));
  // Each comes back as a group of its name and class with its parts.
  const std::map<std::string, std::set<std::string>> groups = GroupsOf(output);
  for (const Whole& w : others.shapeless) {
    SCOPED_TRACE(w.globalId);
    const auto group = groups.find(w.name + " / " + w.cls);
    ASSERT_NE(group, groups.end()) << w.name;
    EXPECT_EQ(group->second, w.parts);
    const std::string openings = w.openings.empty() ? "" : "\\n" + Text(137, w.openings);
    EXPECT_NE(journal.find(R"("brief":")" + Text(122, static_cast<int>(w.entity), w.cls) + R"(","details":")" +
                           Text(13, w.globalId) + openings + "\""),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(ImportEndToEnd, SamplesComeBackClassByClass,
                         ::testing::Values("duplex.ifc", "4walls1floorSite.ifc", "Roof-01_BCAD.ifc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Into a design with floors, each storey of a file goes to the floor of its name (in any building),
// else to the floor at its elevation, else to a floor made for it; each product goes with its
// storey, wherever its body stands (here all bodies stand on the ground). Two storeys of one name
// keep a work file each.
TEST_F(ImportEndToEnd, AFilesStoreysGoToTheFloorsOfTheirNameOrElevationOrToFloorsMadeForThem) {
  otest::FixtureFile f;
  const auto box = [&](double x) { return f.Shape({f.Box({x, 0, 0}, {x + 1000, 1000, 100})}, "Brep"); };
  f.Product("IFCBEAM", "0fxOnLevel000000000001", "on level 0", f.Placement({0, 0, 0}), box(0));
  const std::vector<std::pair<std::string, double>> storeys{{"Second", 3000}, {"Attic", 6000}, {"Attic", 9000}};
  for (size_t k = 0; k < storeys.size(); ++k) {
    const std::string n = std::to_string(k + 2);
    const int storey = f.Add("IFCBUILDINGSTOREY('0fxStorey000000000000" + n + "',#20,'" + storeys[k].first +
                             "',$,$,#8,$,$,.ELEMENT.," + otest::FixtureFile::Real(storeys[k].second) + ")");
    f.Add("IFCRELAGGREGATES('0fxStoreyParts0000000" + n + "',#20,$,$,#12,(" + f.Ref(storey) + "))");
    // Not in the fixture's list of products: contained here instead.
    const int beam = f.Add("IFCBEAM('0fxBeam00000000000000" + n + "',#20,'in " + storeys[k].first + "',$,$," +
                           f.Ref(f.Placement({0, 0, 0})) + "," + f.Ref(box(2000.0 * (k + 1))) + ",$)");
    f.Add("IFCRELCONTAINEDINSPATIALSTRUCTURE('0fxContained000000000" + n + "',#20,$,$,(" + f.Ref(beam) + ")," +
          f.Ref(storey) + ")");
  }
  // In the building, on no storey: imported into the design itself, and named for it.
  const int outside = f.Add("IFCBEAM('0fxOutside000000000001',#20,'outside',$,$," + f.Ref(f.Placement({0, 0, 0})) +
                            "," + f.Ref(box(9000.0)) + ",$)");
  f.Add("IFCRELCONTAINEDINSPATIALSTRUCTURE('0fxContainedOutside001',#20,$,$,(" + f.Ref(outside) + "),#12)");
  const fs::path dir = Scratch() / "floors";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  // The design's floors: "Level 0" (the file's storey of that name, in another building) and
  // "Upper" at the height of the file's "Second".
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, false, R"({"project": {"name": ["P"], "ids": [{"value": 1}],
      "site": {"name": ["S"], "ids": [{"value": 2}], "buildings": [{"name": ["Main"], "ids": [{"value": 3}],
      "baseElevation": 0, "floors": [
        {"name": ["Level 0"], "ids": [{"value": 4}], "floorType": 1, "elevation": 0, "baseElevation": 0, "subFloors": []},
        {"name": ["Upper"], "ids": [{"value": 5}], "floorType": 1, "elevation": 3000, "baseElevation": 3000,
         "subFloors": []}]}]}}})"));
  std::map<std::string, std::string> storeyOf;
  for (const RoundTripProduct& p : ReadRoundTrip((dir / "back.ifc").string(), false).products)
    if (p.globalId != "0fxOutside000000000001") storeyOf[p.globalId] = p.storey;
  EXPECT_EQ(storeyOf, (std::map<std::string, std::string>{{"0fxOnLevel000000000001", "Level 0"},
                                                          {"0fxBeam000000000000002", "Upper"},
                                                          {"0fxBeam000000000000003", "Attic"},
                                                          {"0fxBeam000000000000004", "Attic"}}));
  int atticFiles = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    atticFiles += entry.path().filename().string().rfind("empty_Attic_", 0) == 0;
  EXPECT_EQ(atticFiles, 2);
  // ... and a floor each: the export writes two storeys of that name.
  const std::string back = otest::ReadFile((dir / "back.ifc").string());
  int atticStoreys = 0;
  for (size_t at = back.find("IFCBUILDINGSTOREY("); at != std::string::npos;
       at = back.find("IFCBUILDINGSTOREY(", at + 1))
    atticStoreys += back.compare(back.find(',', back.find(',', at) + 1) + 1, 7, "'Attic'") == 0;
  EXPECT_EQ(atticStoreys, 2);
  EXPECT_NE(otest::ReadFile((dir / "import.jsonl").string()).find(Text(124, outside, "IfcBeam")), std::string::npos);
}

// The spatial elements that hold each product of an IFC file, by its GlobalId: its container (or,
// for a space, the whole it is a part of) and on up to the site, as "IFCBUILDING B < IFCSITE"
// (a storey and a building with their names); "(none)" for a product held by nothing.
std::map<std::string, std::string> Holders(const std::string& path) {
  std::map<std::string, std::string> holders;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) {
    ADD_FAILURE() << "cannot read " << path;
    return holders;
  }
  std::map<RoseObject*, RoseObject*> up;
  for (RoseObject* object : design->Instances()) {
    const std::string cls = object->Domain()->UpperName();
    const bool contained = cls == "IFCRELCONTAINEDINSPATIALSTRUCTURE";
    if (!contained && cls != "IFCRELAGGREGATES") continue;
    RoseObject* relating = object->GetObject(contained ? "RelatingStructure" : "RelatingObject");
    const RoseAggregate* related = object->GetAggregate(contained ? "RelatedElements" : "RelatedObjects");
    for (size_t i = 0; related && i < related->Size(); ++i) up[related->GetObject(i)] = relating;
  }
  for (RoseObject* object : design->Instances()) {
    const std::string cls = object->Domain()->UpperName();
    if (cls != "IFCWALL" && cls != "IFCWALLSTANDARDCASE" && cls != "IFCSPACE" && cls != "IFCBEAM") continue;
    std::string chain;
    for (auto at = up.find(object); at != up.end() && at->second && !Is(at->second, "IFCPROJECT");
         at = up.find(at->second)) {
      const std::string holder = at->second->Domain()->UpperName();
      const char* name = at->second->GetString("Name");
      chain += (chain.empty() ? "" : " < ") + holder +
               (holder == "IFCSITE" || !name ? std::string() : std::string(" ") + name);
    }
    const char* id = object->GetString("GlobalId");
    holders[id ? id : ""] = chain.empty() ? "(none)" : chain;
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return holders;
}

// A file whose products lie in its building without a storey (as one writer gives them), in its
// site, or in a storey of no building: the import keeps that building or site in a design
// without a spatial structure, and both exports put the wall and the space there again (the
// space a part of it, as a space must be), each file passing the strict check.
TEST_F(ImportEndToEnd, ProductsOutsideStoreysComeBackInTheBuildingOrSiteOfTheFile) {
  const struct {
    const char* name;
    int holder;         // of the wall and the space; 0: a storey of the site itself
    std::string where;  // what holds them in both exports
  } cases[] = {
      {"building", otest::FixtureFile::kBuilding, "IFCBUILDING B < IFCSITE"},
      {"site", otest::FixtureFile::kSite, "IFCSITE"},
      {"storey_of_no_building", 0, "IFCBUILDINGSTOREY Loose < IFCBUILDING AnonymousBuilding < IFCSITE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    otest::FixtureFile f;
    int holder = c.holder;
    if (holder == 0) {
      holder = f.Add("IFCBUILDINGSTOREY('0fxLooseStorey00000001',#20,'Loose',$,$,#8,$,$,.ELEMENT.,0.)");
      f.Add("IFCRELAGGREGATES('0fxLooseStoreyParts001',#20,$,$," + f.Ref(otest::FixtureFile::kSite) + ",(" +
            f.Ref(holder) + "))");
    }
    f.ContainIn(holder);
    f.Product("IFCWALL", "0fxOutsideWall00000001", "wall", f.Placement({0, 0, 0}),
              f.Shape({f.Extrusion(f.Rectangle(4000, 200), 3000)}, "SweptSolid"));
    const int space = f.Add("IFCSPACE('0fxOutsideSpace0000001',#20,'1','room',$," + f.Ref(f.Placement({0, 1000, 0})) +
                            "," + f.Ref(f.Shape({f.Extrusion(f.Rectangle(4000, 3000), 2500)}, "SweptSolid")) +
                            ",'Room',.ELEMENT.,.INTERNAL.,$)");
    f.Add("IFCRELAGGREGATES('0fxOutsideSpaceParts01',#20,$,$," + f.Ref(holder) + ",(" + f.Ref(space) + "))");
    const fs::path dir = Scratch() / c.name;
    fs::create_directories(dir);
    const std::string file = (dir / "fixture.ifc").string();
    std::ofstream(file) << f.Text();
    ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, true));
    const std::map<std::string, std::string> expected{{"0fxOutsideWall00000001", c.where},
                                                      {"0fxOutsideSpace0000001", c.where}};
    EXPECT_EQ(Holders((dir / "back.ifc").string()), expected) << "IFC2x3";
    EXPECT_EQ(Holders((dir / "back4.ifc").string()), expected) << "IFC4";
  }
}

// Wholes without a shape: an assembly of a beam and an assembly of two beams (two openings voiding
// it), an assembly of one
// assembly of a beam alone, and a window of two window panes. Each part comes back once, in the
// group of the whole it is a part of (a group holds no group); the run finishes without an error
// and names each whole: its group, the whole its group is not in, or that no group is made.
TEST_F(ImportEndToEnd, WholesComeBackAsGroupsOfTheirOwnPartsEachNamed) {
  otest::FixtureFile f;
  std::vector<int> contained;
  const auto whole = [&](const std::string& cls, const std::string& id, const std::string& name,
                         const std::string& tail, bool inStorey) {
    const int made =
        f.Add(cls + "('" + id + "',#20,'" + name + "',$,$," + f.Ref(f.Placement({0, 0, 0})) + ",$,$" + tail + ")");
    if (inStorey) contained.push_back(made);
    return made;
  };
  const auto part = [&](const std::string& cls, const std::string& id, double y, const std::string& tail = "") {
    return f.Add(cls + "('" + id + "',#20,'" + id + "',$,$," + f.Ref(f.Placement({0, y, 0})) + "," +
                 f.Ref(f.Shape({f.Extrusion(f.Rectangle(1000, 200), 300)}, "SweptSolid")) + ",$" + tail + ")");
  };
  const auto aggregate = [&](int n, int of, const std::vector<int>& parts) {
    f.Add("IFCRELAGGREGATES('0fxWholeParts00000000" + std::to_string(n) + "',#20,$,$," + f.Ref(of) + ",(" +
          f.Refs(parts) + "))");
  };
  const std::string assembly = ",.FACTORY.,.NOTDEFINED.";
  const int a = whole("IFCELEMENTASSEMBLY", "0fxAssemblyA0000000001", "A", assembly, true);
  const int b = whole("IFCELEMENTASSEMBLY", "0fxAssemblyB0000000001", "B", assembly, false);
  aggregate(1, a, {part("IFCBEAM", "0fxBeamA10000000000001", 0), b});
  const int holes[] = {part("IFCOPENINGELEMENT", "0fxHoleA10000000000001", 0),
                       part("IFCOPENINGELEMENT", "0fxHoleA20000000000001", 500)};
  for (const int hole : holes)
    f.Add("IFCRELVOIDSELEMENT('0fxWholeVoids0000000" + std::to_string(10 + hole % 90) + "',#20,$,$," + f.Ref(a) + "," +
          f.Ref(hole) + ")");
  aggregate(2, b, {part("IFCBEAM", "0fxBeamB10000000000001", 1000), part("IFCBEAM", "0fxBeamB20000000000001", 2000)});
  const int c = whole("IFCELEMENTASSEMBLY", "0fxAssemblyC0000000001", "C", assembly, true);
  const int d = whole("IFCELEMENTASSEMBLY", "0fxAssemblyD0000000001", "D", assembly, false);
  aggregate(3, c, {d});
  aggregate(4, d, {part("IFCBEAM", "0fxBeamD10000000000001", 3000)});
  const int w = whole("IFCWINDOW", "0fxWindowW000000000001", "W", ",1000.,1000.", true);
  aggregate(5, w,
            {part("IFCWINDOW", "0fxPaneW10000000000001", 5000, ",1000.,500."),
             part("IFCWINDOW", "0fxPaneW20000000000001", 5500, ",1000.,500.")});
  f.Add("IFCRELCONTAINEDINSPATIALSTRUCTURE('0fxWholesContained0001',#20,$,$,(" + f.Refs(contained) + ")," +
        f.Ref(otest::FixtureFile::kStorey) + ")");
  const fs::path dir = Scratch() / "wholes";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file));

  EXPECT_EQ(GroupsOf((dir / "back.ifc").string()),
            (std::map<std::string, std::set<std::string>>{
                {"A / IfcElementAssembly", {"0fxBeamA10000000000001"}},
                {"B / IfcElementAssembly", {"0fxBeamB10000000000001", "0fxBeamB20000000000001"}},
                {"D / IfcElementAssembly", {"0fxBeamD10000000000001"}},
                {"W / IfcWindow", {"0fxPaneW10000000000001", "0fxPaneW20000000000001"}}}));
  const std::string journal = otest::ReadFile((dir / "import.jsonl").string());
  EXPECT_NE(journal.find(R"("brief":")" + Text(20) + "\""), std::string::npos) << journal;
  const auto named = [&](int message, int entity, const std::string& cls, const std::string& globalId,
                         const std::string& more = "") {
    return journal.find(R"("brief":")" + Text(message, entity, cls) + R"(","details":")" + Text(13, globalId) + more +
                        "\"") != std::string::npos;
  };
  const auto in = [&](int entity) { return "\\n" + Text(131, entity, std::string("IfcElementAssembly")); };
  // A's openings void no element the import makes: named, not dropped without a word.
  const std::string holesOfA = "#" + std::to_string(holes[0]) + ", #" + std::to_string(holes[1]);
  EXPECT_TRUE(named(122, a, "IfcElementAssembly", "0fxAssemblyA0000000001", "\\n" + Text(137, holesOfA))) << journal;
  EXPECT_TRUE(named(122, b, "IfcElementAssembly", "0fxAssemblyB0000000001", in(a))) << journal;
  EXPECT_TRUE(named(126, c, "IfcElementAssembly", "0fxAssemblyC0000000001")) << journal;
  EXPECT_TRUE(named(122, d, "IfcElementAssembly", "0fxAssemblyD0000000001", in(c))) << journal;
  EXPECT_TRUE(named(122, w, "IfcWindow", "0fxWindowW000000000001")) << journal;
}

// The axes of each grid of an IFC file by its GlobalId: "U 2 V 2" for two U and two V axes, each
// with a curve; an axis without one counts under "no curve".
std::map<std::string, std::string> GridAxes(const std::string& path) {
  std::map<std::string, std::string> grids;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) {
    ADD_FAILURE() << "cannot read " << path;
    return grids;
  }
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() != "IFCGRID") continue;
    std::string axes;
    int withoutCurve = 0;
    for (const char* set : {"UAxes", "VAxes"}) {
      const RoseAggregate* list = object->GetAggregate(set);
      axes += std::string(axes.empty() ? "" : " ") + set[0] + " " + std::to_string(list ? list->Size() : 0);
      for (size_t i = 0; list && i < list->Size(); ++i)
        withoutCurve += !list->GetObject(i) || !list->GetObject(i)->GetObject("AxisCurve");
    }
    if (withoutCurve) axes += " no curve " + std::to_string(withoutCurve);
    const char* id = object->GetString("GlobalId");
    grids[id ? id : ""] = axes;
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return grids;
}

// A grid of a storey comes back as a grid in both schemas, with its U and V axes and their curves,
// and without a body, which a grid does not have: no error and a file our check takes whole.
TEST_F(ImportEndToEnd, AGridComesBackAsAGridWithItsAxes) {
  otest::FixtureFile f;
  const auto line = [&](double x0, double y0, double x1, double y1) {
    return f.Add("IFCPOLYLINE((" + f.Refs({f.Point2(x0, y0), f.Point2(x1, y1)}) + "))");
  };
  const std::vector<int> curves{line(0, 0, 0, 10000), line(5000, 0, 5000, 10000), line(0, 0, 5000, 0),
                                line(0, 10000, 5000, 10000)};
  const char* const tags[] = {"A", "B", "1", "2"};
  std::vector<int> axes;
  for (size_t i = 0; i < curves.size(); ++i)
    axes.push_back(f.Add("IFCGRIDAXIS('" + std::string(tags[i]) + "'," + f.Ref(curves[i]) + ",.T.)"));
  const int set = f.Add("IFCGEOMETRICCURVESET((" + f.Refs(curves) + "))");
  const int footprint = f.Add("IFCSHAPEREPRESENTATION(#5,'FootPrint','GeometricCurveSet',(" + f.Ref(set) + "))");
  const int shape = f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + f.Ref(footprint) + "))");
  const int grid =
      f.Add("IFCGRID('0fxGrid000000000000001',#20,'Main grid',$,$," + f.Ref(f.Placement({0, 0, 0})) + "," +
            f.Ref(shape) + ",(" + f.Refs({axes[0], axes[1]}) + "),(" + f.Refs({axes[2], axes[3]}) + "),$)");
  f.Add("IFCRELCONTAINEDINSPATIALSTRUCTURE('0fxGridContained000001',#20,$,$,(" + f.Ref(grid) + "),#13)");
  const fs::path dir = Scratch() / "grid";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, true));
  for (const char* back : {"back.ifc", "back4.ifc"}) {
    SCOPED_TRACE(back);
    const std::string path = (dir / back).string();
    EXPECT_EQ(GridAxes(path), (std::map<std::string, std::string>{{"0fxGrid000000000000001", "U 2 V 2"}}));
    const hsa::testing::IfcFileReport report = hsa::testing::CheckIfcFile(path, false);
    EXPECT_EQ(report.checkOutput.find("IFCGRID"), std::string::npos) << report.checkOutput;
  }
  for (const char* journal : {"export.jsonl", "export4.jsonl"})
    EXPECT_EQ(otest::ReadFile((dir / journal).string()).find("ResID 253:"), std::string::npos) << journal;
}

// The range of an element's body: its recipes' with their features, else its breps'; the count
// of its recipes (its layers) when asked.
DRange3d BodyRange(const KCElementDescr* element, int* recipeCount = nullptr) {
  DRange3d range = DRange3d::Empty();
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  hsa::Owned<hsaVNBrepList_free> body;
  if (hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element) == HSA_SUCCESS && recipes)
    hsaVNFormRecipeList_getBrepList(recipes, body.Out());
  else
    hsaVNBrepList_constructFromElmdscr(body.Out(), element);
  if (body) hsaVNBrepList_getRange(body, &range);
  if (recipeCount) *recipeCount = recipes ? hsaVNFormRecipeList_getCount(recipes) : 0;
  return range;
}

// Thin plates, a layered slab, walls cut by solids and clipped by a bounded half-space, two
// products of different classes sharing one faceted body, a circle of 10 m drawn with 10,000
// points, and an open surface and a railing on no layer come in where and as large as the file has
// them, each of its own class, and come back in an export within a centimetre, product by product.
TEST_F(ImportEndToEnd, ThinLayeredCutSharedAndDenseProductsComeBackWhereAndAsLargeAsTheFileHasThem) {
  using Point = otest::FixtureFile::Point;
  otest::FixtureFile f;
  const auto rectangle = [&](double x, double y, double depth, bool down = false) {
    return f.Shape({f.Extrusion(f.Rectangle(x, y), depth, down)}, "SweptSolid");
  };
  f.Product("IFCPLATE", "0fxPlate00000000000001", "plate", f.Placement({0, 0, 0}), rectangle(1000, 500, 5));
  f.Product("IFCDISCRETEACCESSORY", "0fxShim000000000000001", "shim", f.Placement({2000, 0, 0}), rectangle(1, 1, 2));
  // Swept 600 down from 3 m, its layers of 50 and 550 downwards from its top.
  const int slab = f.Product("IFCSLAB", "0fxSlab000000000000001", "layered slab", f.Placement({0, 2000, 3000}),
                             rectangle(4000, 3000, 600, true), ",.FLOOR.");
  const int screed = f.Add("IFCMATERIALLAYER(" + f.Ref(f.Add("IFCMATERIAL('Screed')")) + ",50.,$)");
  const int concrete = f.Add("IFCMATERIALLAYER(" + f.Ref(f.Add("IFCMATERIAL('Concrete')")) + ",550.,$)");
  const int set = f.Add("IFCMATERIALLAYERSET(" + std::string("(") + f.Refs({screed, concrete}) + "),'Slab')");
  f.Add("IFCRELASSOCIATESMATERIAL('0fxMaterial00000000001',#20,$,$,(" + f.Ref(slab) + ")," +
        f.Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + f.Ref(set) + ",.AXIS3.,.NEGATIVE.,0.)")) + ")");
  // A wall 3 m high whose top above 2.5 m a faceted box takes away.
  const int cut = f.Add("IFCBOOLEANRESULT(.DIFFERENCE.," + f.Ref(f.Extrusion(f.Rectangle(5000, 200), 3000)) + "," +
                        f.Ref(f.Box({-100, -100, 2500}, {5100, 300, 3100})) + ")");
  f.Product("IFCWALL", "0fxCutWall000000000001", "cut wall", f.Placement({0, 6000, 0}), f.Shape({cut}, "CSG"));
  // A wall whose end a triangular prism cuts off on a slant in plan: 4575 long at its face, 4725 at its back.
  std::vector<int> wedge;
  for (const auto& [x, y] : {std::pair{4500, -100}, {5100, -100}, {5100, 700}, {4500, -100}})
    wedge.push_back(f.Point2(x, y));
  const int wedgeProfile =
      f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + f.Ref(f.Add("IFCPOLYLINE((" + f.Refs(wedge) + "))")) + ")");
  const int slant = f.Add("IFCBOOLEANRESULT(.DIFFERENCE.," + f.Ref(f.Extrusion(f.Rectangle(5000, 200), 3000)) + "," +
                          f.Ref(f.Extrusion(wedgeProfile, 3000)) + ")");
  f.Product("IFCWALL", "0fxSlantWall0000000001", "slant-cut wall", f.Placement({0, 8000, 0}), f.Shape({slant}, "CSG"));
  // A wall 3 m high clipped above 2 m by a half-space bounded by a polygon around it.
  std::vector<int> corners;
  for (const auto& [x, y] : {std::pair{-100, -100}, {5100, -100}, {5100, 300}, {-100, 300}, {-100, -100}})
    corners.push_back(f.Point2(x, y));
  const int plane =
      f.Add("IFCPLANE(" + f.Ref(f.Add("IFCAXIS2PLACEMENT3D(" + f.Ref(f.Point3({0, 0, 2000})) + ",$,$)")) + ")");
  const int bounded = f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + f.Ref(plane) + ",.F.,#7," +
                            f.Ref(f.Add("IFCPOLYLINE((" + f.Refs(corners) + "))")) + ")");
  const int clip = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + f.Ref(f.Extrusion(f.Rectangle(5000, 200), 3000)) +
                         "," + f.Ref(bounded) + ")");
  f.Product("IFCWALL", "0fxClipWall00000000001", "clipped wall", f.Placement({0, 7000, 0}),
            f.Shape({clip}, "Clipping"));
  // One faceted body in the shapes of a beam and an accessory.
  const int shared = f.Box({0, 0, 0}, {2000, 200, 300});
  f.Product("IFCBEAM", "0fxBeam000000000000001", "beam", f.Placement({0, 9000, 0}), f.Shape({shared}, "Brep"));
  f.Product("IFCDISCRETEACCESSORY", "0fxAccessory0000000001", "accessory", f.Placement({3000, 9000, 0}),
            f.Shape({shared}, "Brep"));
  // On no layer and without a style: a flight whose body is an open sloped face, and a railing.
  const int slope = f.Add("IFCFACE((" +
                          f.Ref(f.Add("IFCFACEOUTERBOUND(" +
                                      f.Ref(f.Add("IFCPOLYLOOP((" +
                                                  f.Refs({f.Point3({0, 0, 0}), f.Point3({1000, 0, 0}),
                                                          f.Point3({1000, 3000, 1500}), f.Point3({0, 3000, 1500})}) +
                                                  "))")) +
                                      ",.T.)")) +
                          "))");
  const int shell = f.Add("IFCSHELLBASEDSURFACEMODEL((" + f.Ref(f.Add("IFCOPENSHELL((" + f.Ref(slope) + "))")) + "))");
  f.Product("IFCSTAIRFLIGHT", "0fxFlight0000000000001", "open flight", f.Placement({0, 12000, 0}),
            f.Shape({shell}, "SurfaceModel", false), ",$,$,$,$");
  f.Product("IFCRAILING", "0fxRailing000000000001", "bare railing", f.Placement({2000, 12000, 0}),
            f.Shape({f.Box({0, 0, 0}, {50, 3000, 1000})}, "Brep", false), ",$");
  std::vector<int> circle;
  for (int i = 0; i < 10000; ++i) {
    const double a = 2 * std::numbers::pi * i / 10000;
    circle.push_back(f.Point2(10000 * std::cos(a), 10000 * std::sin(a)));
  }
  circle.push_back(circle.front());
  const int outline =
      f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + f.Ref(f.Add("IFCPOLYLINE((" + f.Refs(circle) + "))")) + ")");
  f.Product("IFCSLAB", "0fxCircle0000000000001", "dense circle", f.Placement({20000, 20000, 0}),
            f.Shape({f.Extrusion(outline, 200)}, "SweptSolid"), ",.FLOOR.");

  const fs::path dir = Scratch() / "fixture";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file));
  const std::string journal = otest::ReadFile((dir / "import.jsonl").string());
  EXPECT_NE(journal.find(R"("brief":")" + Text(20) + "\""), std::string::npos) << journal;
  EXPECT_EQ(journal.find(R"("priority":10)"), std::string::npos) << journal;

  // Millimetres, the file's and the design's.
  const struct {
    const char* name;
    const char* globalId;
    std::wstring cls;
    Point low, high;
    int recipes;  // of its element, one per layer; none for breps
  } products[] = {
      {"plate", "0fxPlate00000000000001", L"IfcPlate", {0, 0, 0}, {1000, 500, 5}, 1},
      {"shim", "0fxShim000000000000001", L"IfcDiscreteAccessory", {2000, 0, 0}, {2001, 1, 2}, 1},
      {"layered slab", "0fxSlab000000000000001", L"IfcSlab", {0, 2000, 2400}, {4000, 5000, 3000}, 2},
      {"cut wall", "0fxCutWall000000000001", L"IfcWall", {0, 6000, 0}, {5000, 6200, 2500}, 1},
      {"clipped wall", "0fxClipWall00000000001", L"IfcWall", {0, 7000, 0}, {5000, 7200, 2000}, 1},
      {"slant-cut wall", "0fxSlantWall0000000001", L"IfcWall", {0, 8000, 0}, {4725, 8200, 3000}, 1},
      {"beam", "0fxBeam000000000000001", L"IfcBeam", {0, 9000, 0}, {2000, 9200, 300}, 0},
      {"accessory", "0fxAccessory0000000001", L"IfcDiscreteAccessory", {3000, 9000, 0}, {5000, 9200, 300}, 0},
      {"dense circle", "0fxCircle0000000000001", L"IfcSlab", {10000, 10000, 0}, {30000, 30000, 200}, 1},
      {"open flight", "0fxFlight0000000000001", L"IfcStairFlight", {0, 12000, 0}, {1000, 15000, 1500}, 0},
      {"bare railing", "0fxRailing000000000001", L"IfcRailing", {2000, 12000, 0}, {2050, 15000, 1000}, 0},
  };
  std::map<std::string, std::pair<DRange3d, int>> made;  // by description: the range, the recipes
  std::map<std::string, std::wstring> classes;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("empty_", 0) != 0) continue;
    // The descriptions, which the host's calls do not answer, from the work file's text.
    const nlohmann::json work = nlohmann::json::parse(otest::ReadFile(entry.path().string()));
    std::map<uint32_t, std::string> described;
    for (const auto& element : work["models"][0]["elements"])
      if (element.contains("description")) described[element["pos"].get<uint32_t>()] = element["description"];
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign(entry.path().string(), &error)) << error;
    for (const auto& [position, name] : described) {
      hsa::Owned<hsaElmdscr_freeAll> element;
      ASSERT_EQ(hsaElmdscr_read(element.Out(), position, hsaModelRef_getActive()), HSA_SUCCESS);
      ASSERT_EQ(made.count(name), 0u) << name << ": one element";
      auto& [range, recipes] = made[name];
      range = BodyRange(element, &recipes);
      classes[name] = ImportedClass(element);
    }
  }
  const hsa::testing::ProductBoxes back = hsa::testing::ReadProductBoxes((dir / "back.ifc").string());
  if (!back.available) std::printf("note: web-ifc is not set up; the exported products are not measured\n");
  for (const auto& p : products) {
    SCOPED_TRACE(p.name);
    ASSERT_EQ(made.count(p.name), 1u);
    const auto& [range, recipes] = made[p.name];
    EXPECT_EQ(recipes, p.recipes);
    EXPECT_EQ(classes[p.name], p.cls);
    for (const auto& [ours, file] : {std::pair{range.low, p.low}, std::pair{range.high, p.high}}) {
      EXPECT_NEAR(ours.x, file.x, 10.0);
      EXPECT_NEAR(ours.y, file.y, 10.0);
      EXPECT_NEAR(ours.z, file.z, 10.0);
    }
    if (!back.available) continue;
    const auto it = back.byGlobalId.find(p.globalId);
    ASSERT_NE(it, back.byGlobalId.end()) << "not exported again";
    EXPECT_EQ(pw::FromUtf8(it->second.cls), p.cls);
    ASSERT_TRUE(it->second.meshed);
    const double file[6] = {p.low.x, p.low.y, p.low.z, p.high.x, p.high.y, p.high.z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(it->second.box[i] * 1000.0, file[i], 10.0) << "box " << i;
  }
}

// A clip of a chain over an extruded outline: what lies above its plane, over a part of the
// outline's length, is taken (millimetres, in the product's frame).
struct ChainClip {
  double x0, x1;        // the part its boundary spans
  double h0, h1;        // the plane's height over x0 and x1 at y = 0
  bool agrees = false;  // the plane's normal points down, away from what is taken
  bool clockwise = false;
  double turn = 0.0;     // the boundary's frame turned about z, at (x0, -1000)
  double across = 0.0;   // the plane's rise per millimetre across the outline
  double reach = 500.0;  // of the boundary beyond the outline's faces
  bool framed = true;    // the boundary has a frame of its own, else the product's

  double At(double x, double y) const { return h0 + (h1 - h0) * (x - x0) / (x1 - x0) + across * y; }
  bool Holds(double x) const { return x >= x0 && x <= x1; }
};

// An outline length x thickness from the origin of its product's frame swept up by height and
// clipped by a chain (the first clip innermost).
struct ClippedBody {
  double length = 6000.0, thickness = 300.0, height = 3000.0;
  std::vector<ChainClip> clips;

  // The height the clips holding x leave at (x, y).
  double Top(double x, double y) const {
    double top = height;
    for (const ChainClip& c : clips)
      if (c.Holds(x)) top = std::min(top, c.At(x, y));
    return top;
  }
  // Its volume (m3) and highest point (mm), in cells of a millimetre or two along the length (the
  // top is linear across each but those where a part ends).
  std::pair<double, double> VolumeAndHighest() const {
    constexpr int kAlong = 4000, kAcross = 30;
    double volume = 0.0, highest = 0.0;
    for (int i = 0; i < kAlong; ++i)
      for (int j = 0; j < kAcross; ++j) volume += Top((i + 0.5) * length / kAlong, (j + 0.5) * thickness / kAcross);
    std::vector<double> xs{0.0, length};
    for (const ChainClip& c : clips) xs.insert(xs.end(), {c.x0, c.x1});
    for (int i = 0; i <= kAlong; ++i) xs.push_back(i * length / kAlong);
    for (double x : xs)
      if (x >= 0.0 && x <= length)
        for (double y : {0.0, thickness}) highest = std::max(highest, Top(x, y));
    return {volume * length * thickness / (kAlong * kAcross) * 1e-9, highest};
  }
};

// The body of `b` drawn in an extrusion frame turned by `turn` against the product's: its product
// shape's body item.
int ClippedChain(otest::FixtureFile& f, const ClippedBody& b, double turn) {
  const auto point2 = [&](double x, double y, double angle) {
    return f.Point2(x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle));
  };
  const auto polyline = [&](const std::vector<int>& points) {
    return f.Add("IFCPOLYLINE((" + f.Refs(points) + "," + f.Ref(points.front()) + "))");
  };
  const auto direction = [&](double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return f.Add("IFCDIRECTION((" + f.Real(x / n) + "," + f.Real(y / n) + "," + f.Real(z / n) + "))");
  };
  const int frame = f.Add("IFCAXIS2PLACEMENT3D(" + f.Ref(f.Point3({0, 0, 0})) + ",$," +
                          f.Ref(direction(std::cos(turn), std::sin(turn), 0)) + ")");
  const double l = b.length, t = b.thickness;
  const int outline = polyline({point2(0, 0, -turn), point2(l, 0, -turn), point2(l, t, -turn), point2(0, t, -turn)});
  int body =
      f.Add("IFCEXTRUDEDAREASOLID(" + f.Ref(f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + f.Ref(outline) + ")")) +
            "," + f.Ref(frame) + "," + f.Ref(f.Up()) + "," + f.Real(b.height) + ")");
  for (const ChainClip& c : b.clips) {
    const double sense = c.agrees ? -1.0 : 1.0;
    const int plane =
        f.Add("IFCPLANE(" +
              f.Ref(f.Add("IFCAXIS2PLACEMENT3D(" + f.Ref(f.Point3({c.x0, 0, c.h0})) + "," +
                          f.Ref(direction(-(c.h1 - c.h0) / (c.x1 - c.x0) * sense, -c.across * sense, sense)) + ",$)")) +
              ")");
    const double ox = c.framed ? c.x0 : 0.0, oy = c.framed ? -1000.0 : 0.0;
    std::vector<int> corners;
    for (const auto& [x, y] : {std::pair{c.x0, -c.reach}, {c.x1, -c.reach}, {c.x1, t + c.reach}, {c.x0, t + c.reach}})
      corners.push_back(point2(x - ox, y - oy, -c.turn));
    if (c.clockwise) std::reverse(corners.begin(), corners.end());
    const int position = f.Add("IFCAXIS2PLACEMENT3D(" + f.Ref(f.Point3({ox, oy, 0})) + "," + f.Ref(f.Up()) + "," +
                               f.Ref(direction(std::cos(c.turn), std::sin(c.turn), 0)) + ")");
    const int halfSpace = f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + f.Ref(plane) + (c.agrees ? ",.T.," : ",.F.,") +
                                f.Ref(position) + "," + f.Ref(polyline(corners)) + ")");
    body = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + f.Ref(body) + "," + f.Ref(halfSpace) + ")");
  }
  return body;
}

// Parts of equal length of a wall 6 m long and 3 m high, each cut by a plane sloping one way or the
// other over it, the first and last reaching past its ends.
std::vector<ChainClip> ClipSteps(int depth) {
  std::vector<ChainClip> clips;
  for (int k = 0; k < depth; ++k) {
    const double low = 2000.0 + 100.0 * k, high = 2600.0 - 50.0 * k;
    clips.push_back({k == 0 ? -1000.0 : 6000.0 * k / depth, k + 1 == depth ? 7000.0 : 6000.0 * (k + 1) / depth,
                     k % 2 ? high : low, k % 2 ? low : high});
  }
  return clips;
}

// Walls and spaces whose bodies are chains of bounded half-spaces 1 to 7 deep over an extruded
// outline, however their clips are written, come in without an error and come back in every export
// as the file has them: a wall of no vertex above the clips and of the volume they leave; a space
// as the prism of its plan outline up to the highest point its body reaches, named in the log.
TEST_F(ImportEndToEnd, ClippedWallsAndSpacesOfEveryDepthComeBackAsTheFileHasThem) {
  otest::FixtureFile f;
  struct Expected {
    std::string globalId, cls;
    int entity;
    ClippedBody body;
    double x, y, angle;  // the product's placement
  };
  std::vector<Expected> expected;
  const auto add = [&](const std::string& cls, const ClippedBody& body, const std::string& tail = "",
                       double turn = std::numbers::pi / 2, double placed = 0.0, const std::vector<int>& others = {}) {
    const int n = static_cast<int>(expected.size()) + 1;
    char gid[32];
    std::snprintf(gid, sizeof gid, "0fxClipped%012d", n);
    const int item = ClippedChain(f, body, turn);
    const double x = 0.0, y = 2000.0 * n;
    const int axes = f.Add(
        "IFCAXIS2PLACEMENT3D(" + f.Ref(f.Point3({x, y, 0})) + ",$," +
        f.Ref(f.Add("IFCDIRECTION((" + f.Real(std::cos(placed)) + "," + f.Real(std::sin(placed)) + ",0.))")) + ")");
    const int product =
        f.Product(cls, gid, "chain " + std::to_string(n), f.Add("IFCLOCALPLACEMENT(#8," + f.Ref(axes) + ")"),
                  f.Shape({item}, "Clipping", true, others), tail);
    expected.push_back({gid,
                        cls == "IFCSPACE"  ? "IFCSPACE"
                        : cls == "IFCWALL" ? "IFCWALL"
                                           : "IFCWALLSTANDARDCASE",
                        product, body, x, y, placed});
    return product;
  };
  const auto steps = [](int depth, auto change) {
    ClippedBody body{.clips = ClipSteps(depth)};
    for (size_t k = 0; k < body.clips.size(); ++k) change(body.clips[k], k);
    return body;
  };
  const auto same = [](ChainClip&, size_t) {};
  for (int depth = 1; depth <= 7; ++depth) add("IFCWALL", steps(depth, same));
  add("IFCWALL", steps(3, [](ChainClip& c, size_t) { c.agrees = true; }));
  add("IFCWALL", steps(3, [](ChainClip& c, size_t) { c.clockwise = true; }));
  add("IFCWALL", steps(3, [](ChainClip& c, size_t k) { c.turn = std::numbers::pi * (0.5 + 0.35 * k); }));
  add("IFCWALL", steps(3, [](ChainClip& c, size_t k) {
        if (k == 1) c.h0 = c.h1 = 3500.0;  // above the wall: takes nothing
      }));
  // A standard wall of two layers along its axis.
  const int axis =
      f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
            f.Ref(f.Add("IFCPOLYLINE((" + f.Ref(f.Point2(0, 0)) + "," + f.Ref(f.Point2(6000, 0)) + "))")) + "))");
  const int standard = add("IFCWALLSTANDARDCASE", steps(3, same), "", std::numbers::pi / 2, 0.0, {axis});
  const int plaster = f.Add("IFCMATERIALLAYER(" + f.Ref(f.Add("IFCMATERIAL('Plaster')")) + ",100.,$)");
  const int brick = f.Add("IFCMATERIALLAYER(" + f.Ref(f.Add("IFCMATERIAL('Brick')")) + ",200.,$)");
  f.Add("IFCRELASSOCIATESMATERIAL('0fxClippedMaterial0001',#20,$,$,(" + f.Ref(standard) + ")," +
        f.Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" +
                    f.Ref(f.Add("IFCMATERIALLAYERSET((" + f.Refs({plaster, brick}) + "),'Wall')")) +
                    ",.AXIS2.,.POSITIVE.,0.)")) +
        ")");
  const std::string space = ",.ELEMENT.,.INTERNAL.,$";
  add("IFCSPACE", steps(2, same), space);
  add("IFCSPACE", steps(7, same), space);
  // As a space and as a standard wall without an axis (read as its body's breps): a wall standing
  // at an angle, drawn in an extrusion frame turned by an odd angle, cut by two planes sloping
  // across it where their parts overlap, the first bounded along its faces. Its second cut took
  // faces the first left a little off their planes, which the kernel refused.
  const ClippedBody across{
      8379.39448,
      300.0,
      4569.93259,
      {{144.127233, 4224.11449, 4750.73766, 4750.73766, false, false, 0.0, -0.688728489, 0.0, false},
       {-500.0, 644.127233, 2351.11327, 2351.11327, true, false, 0.0, 0.959227847, 500.0, false}}};
  add("IFCSPACE", across, space, -0.39283480, -1.17837);
  add("IFCWALLSTANDARDCASE", across, "", -0.39283480, -1.17837);

  const fs::path dir = Scratch() / "clipped";
  fs::create_directories(dir);
  const std::string file = (dir / "clipped.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, true, "", true));
  const std::string journal = otest::ReadFile((dir / "import.jsonl").string());
  EXPECT_EQ(journal.find(R"("priority":10)"), std::string::npos) << journal;
  EXPECT_NE(journal.find(R"("brief":")" + Text(45, static_cast<int>(expected.size())) + "\""), std::string::npos)
      << journal;
  // Each space is named for the shape it does not keep, no wall.
  for (const Expected& e : expected) {
    CString named;
    Corvane::IFC::CMessageOut::Format(
        named, MSG_SPACE_AS_OUTLINE, "#" + std::to_string(e.entity) + (e.cls == "IFCSPACE" ? " IfcSpace" : " IfcWall"));
    const std::string brief = R"("brief":")" + pw::ToUtf8(std::wstring(named.GetString())) + "\"";
    EXPECT_EQ(journal.find(brief) != std::string::npos, e.cls == "IFCSPACE") << brief;
  }

  const hsa::testing::ProductMeshes given = hsa::testing::ReadProductMeshes(file);
  if (!given.available) {
    std::printf("note: web-ifc is not set up; the exported shapes are not measured\n");
    return;
  }
  ASSERT_TRUE(given.read);
  constexpr double kNear = 0.5;  // mm: vertices are read to a tenth
  for (const char* back : {"given", "back.ifc", "back4.ifc", "back4dtv.ifc"}) {
    SCOPED_TRACE(back);
    const hsa::testing::ProductMeshes written =
        back == std::string("given") ? given : hsa::testing::ReadProductMeshes((dir / back).string());
    ASSERT_TRUE(written.read);
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.globalId);
      const auto it = written.byGlobalId.find(e.globalId);
      ASSERT_NE(it, written.byGlobalId.end()) << "not written or not meshed";
      const hsa::testing::ProductMesh& mesh = it->second;
      const auto [volume, highest] = e.body.VolumeAndHighest();
      const bool prism = e.cls == "IFCSPACE" && back != std::string("given");
      std::string cls = mesh.cls;
      std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char c) { return std::toupper(c); });
      EXPECT_EQ(cls.rfind(e.cls == "IFCSPACE" ? "IFCSPACE" : "IFCWALL", 0), 0u) << cls;
      const double l = e.body.length, t = e.body.thickness;
      // A space: its plan outline over the height of the highest point its body reaches.
      EXPECT_NEAR(mesh.volume, prism ? l * t * highest * 1e-9 : volume, 1e-3 * volume);
      std::set<std::array<double, 3>> corners;
      double top = 0.0;
      for (const std::array<double, 3>& w : mesh.vertices) {
        // In the product's frame.
        const double dx = w[0] - e.x, dy = w[1] - e.y, c = std::cos(e.angle), s = std::sin(e.angle);
        const double x = c * dx + s * dy, y = -s * dx + c * dy, z = w[2];
        top = std::max(top, z);
        EXPECT_TRUE(x > -kNear && x < l + kNear && y > -kNear && y < t + kNear && z > -kNear)
            << "outside the outline: " << x << " " << y << " " << z;
        if (prism) {
          // On its bottom or top, on the outline (an outline may hold a point along a side).
          const double cx = x < l / 2 ? 0.0 : l, cy = y < t / 2 ? 0.0 : t, cz = z < highest / 2 ? 0.0 : highest;
          EXPECT_LT(std::fabs(z - cz), kNear) << "off the bottom and top: " << x << " " << y << " " << z;
          EXPECT_LT(std::min(std::fabs(x - cx), std::fabs(y - cy)), kNear)
              << "off the outline: " << x << " " << y << " " << z;
          if (std::hypot(x - cx, y - cy) < kNear) corners.insert({cx, cy, cz});
        } else {
          // Where a part ends the body may rise to the top of the part on either side.
          const double under = std::max(e.body.Top(x - kNear, y), e.body.Top(x + kNear, y));
          EXPECT_LT(z, under + kNear) << "above the clips: " << x << " " << y << " " << z;
        }
      }
      EXPECT_NEAR(top, highest, kNear);
      if (prism) {
        EXPECT_EQ(corners.size(), 8u);
      }
    }
  }
}

// What an export wrote of products: how often each GlobalId, the items of each one's body
// representation, the fill relations of each filler (by GlobalId) and the element assemblies.
struct Written {
  std::map<std::string, int> times;
  std::map<std::string, size_t> bodyItems;
  std::map<std::string, int> fills;
  int assemblies = 0;
};

Written ReadWritten(const std::string& path) {
  Written out;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) {
    ADD_FAILURE() << "cannot read " << path;
    return out;
  }
  const auto globalId = [](const RoseObject* object) {
    const char* id = object ? object->GetString("GlobalId") : nullptr;
    return std::string(id ? id : "");
  };
  for (RoseObject* object : design->Instances()) {
    const std::string cls = object->Domain()->UpperName();
    if (cls == "IFCRELFILLSELEMENT") ++out.fills[globalId(object->GetObject("RelatedBuildingElement"))];
    if (cls == "IFCELEMENTASSEMBLY") ++out.assemblies;
    if (!object->FindAttribute("ObjectPlacement") || !object->FindAttribute("GlobalId")) continue;
    const std::string id = globalId(object);
    ++out.times[id];
    RoseObject* shape = object->GetObject("Representation");
    const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
    for (size_t i = 0; representations && i < representations->Size(); ++i) {
      const RoseObject* representation = representations->GetObject(i);
      const char* identifier = representation ? representation->GetString("RepresentationIdentifier") : nullptr;
      const RoseAggregate* items = representation ? representation->GetAggregate("Items") : nullptr;
      if (identifier && std::string(identifier) == "Body" && items) out.bodyItems[id] = items->Size();
    }
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return out;
}

// Doors and windows as other tools write them, and a proxy of one mapped item of three solids, come
// back once each, every solid once, where and as large as the file has them, each filler filling
// its opening in IFC2x3 and in the Design Transfer View: a door whose mapped body of three solids
// also gives form recipes; windows of two sizes sharing one plan symbol; three windows sharing a
// surface model holding a sliver; a window on no layer; a door in a layered partition whose
// reference line is a face; a door between two windows, each opening sharing a jamb; a door of the
// upper storey in an opening of a wall of the lower one.
TEST_F(ImportEndToEnd, DoorsWindowsAndMappedProductsComeBackOnceFillingTheirOpenings) {
  using Point = otest::FixtureFile::Point;
  using F = otest::FixtureFile;
  F f;
  const auto axes = [&](const Point& p, const std::string& directions = "$,$") {
    return f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(p)) + "," + directions + ")");
  };
  const auto placedIn = [&](int parent, const Point& p) {
    return f.Add("IFCLOCALPLACEMENT(" + F::Ref(parent) + "," + F::Ref(axes(p)) + ")");
  };
  // An x by y rectangle from (x0, y0) of its plane.
  const auto rectangle = [&](double x0, double y0, double x, double y) {
    const int position = f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(x0 + x / 2, y0 + y / 2)) + ",$)");
    return f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + F::Ref(position) + "," + F::Real(x) + "," + F::Real(y) + ")");
  };
  // An x by y box from (x0, y0, z) swept up by `height`.
  const auto block = [&](const Point& low, double x, double y, double height) {
    return f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(rectangle(low.x, low.y, x, y)) + "," + F::Ref(axes({0, 0, low.z})) +
                 "," + F::Ref(f.Up()) + "," + F::Real(height) + ")");
  };
  const auto map = [&](const std::vector<int>& items, const std::string& identifier, const std::string& type) {
    const int shown = f.Add("IFCSHAPEREPRESENTATION(#5,'" + identifier + "','" + type + "',(" + F::Refs(items) + "))");
    return f.Add("IFCREPRESENTATIONMAP(#7," + F::Ref(shown) + ")");
  };
  const auto mapped = [&](int representationMap) {
    const int identity = f.Add("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#6,1.,$)");
    return f.Add("IFCMAPPEDITEM(" + F::Ref(representationMap) + "," + F::Ref(identity) + ")");
  };
  const auto planOf = [&](int planMap) {
    return f.Add("IFCSHAPEREPRESENTATION(#5,'Plan','MappedRepresentation',(" + F::Ref(mapped(planMap)) + "))");
  };
  const auto face = [&](const std::vector<Point>& corners) {
    std::vector<int> points;
    for (const Point& p : corners) points.push_back(f.Point3(p));
    const int loop = f.Add("IFCPOLYLOOP((" + F::Refs(points) + "))");
    return f.Add("IFCFACE((" + F::Ref(f.Add("IFCFACEOUTERBOUND(" + F::Ref(loop) + ",.T.)")) + "))");
  };
  const auto numbered = [](const std::string& head, int n) {
    const std::string digits = std::to_string(n);
    return head + std::string(22 - head.size() - digits.size(), '0') + digits;
  };
  int openings = 0;
  // An opening of the wall at p of the wall's coordinates, of the body given, filled by the filler.
  const auto fill = [&](int wall, int wallPlacement, const Point& p, int body, int filler) {
    ++openings;
    const int opening = f.Add("IFCOPENINGELEMENT('" + numbered("0fxOpening", openings) + "',#20,$,$,'Opening'," +
                              F::Ref(placedIn(wallPlacement, p)) + "," + F::Ref(body) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + numbered("0fxVoids", openings) + "',#20,$,$," + F::Ref(wall) + "," +
          F::Ref(opening) + ")");
    f.Add("IFCRELFILLSELEMENT('" + numbered("0fxFills", openings) + "',#20,$,$," + F::Ref(opening) + "," +
          F::Ref(filler) + ")");
  };
  // A w by h opening swept across the wall by its thickness t.
  const auto throughWall = [&](double w, double t, double h) {
    const int position = axes({0, 0, 0}, F::Ref(f.Add("IFCDIRECTION((0.,1.,0.))")) + ",$");
    return f.Shape({f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(rectangle(0, -h, w, h)) + "," + F::Ref(position) + "," +
                          F::Ref(f.Up()) + "," + F::Real(t) + ")")},
                   "SweptSolid", false);
  };
  const auto line = [&](double length) {
    const int curve = f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(0, 0), f.Point2(length, 0)}) + "))");
    return f.Add("IFCGEOMETRICSET((" + F::Ref(curve) + "))");
  };

  // A wall 600 thick: the door, two windows of one plan symbol, three of one surface model, one
  // on no layer.
  const int w1At = f.Placement({0, 0, 0});
  const int w1 = f.Product("IFCWALL", "0fxWall000000000000001", "wall", w1At,
                           f.Shape({block({0, 0, 0}, 16000, 600, 3000)}, "SweptSolid"));
  const int doorBody =
      map({block({0, 0, 0}, 50, 600, 2100), block({950, 0, 0}, 50, 600, 2100), block({0, 0, 2050}, 1000, 600, 50)},
          "Body", "SweptSolid");
  const int doorPlan = map({line(1000)}, "Plan", "GeometricSet");
  const int door =
      f.Product("IFCDOOR", "0fxDoorOfThreeSolids01", "door", placedIn(w1At, {1000, 0, 0}),
                f.Shape({mapped(doorBody)}, "MappedRepresentation", true, {planOf(doorPlan)}), ",2100.,1000.");
  fill(w1, w1At, {1000, 0, 0}, throughWall(1000, 600, 2100), door);
  const int windowPlan = map({line(1000)}, "Plan", "GeometricSet");
  for (const auto& [x, h] : {std::pair{3000.0, 1000.0}, std::pair{5000.0, 2000.0}}) {
    const int body = map({block({0, 250, 0}, 1000, 100, h)}, "Body", "SweptSolid");
    const int window = f.Product(
        "IFCWINDOW", numbered("0fxWindowHigh", static_cast<int>(h)), "window", placedIn(w1At, {x, 0, 900}),
        f.Shape({mapped(body)}, "MappedRepresentation", true, {planOf(windowPlan)}), "," + F::Real(h) + ",1000.");
    fill(w1, w1At, {x, 0, 900}, throughWall(1000, 600, h), window);
  }
  std::vector<int> faces;
  for (const auto& corners :
       std::vector<std::vector<Point>>{{{0, 30, 0}, {0, 570, 0}, {1000, 570, 0}, {1000, 30, 0}},
                                       {{0, 30, 1200}, {1000, 30, 1200}, {1000, 570, 1200}, {0, 570, 1200}},
                                       {{0, 30, 0}, {1000, 30, 0}, {1000, 30, 1200}, {0, 30, 1200}},
                                       {{1000, 30, 0}, {1000, 570, 0}, {1000, 570, 1200}, {1000, 30, 1200}},
                                       {{1000, 570, 0}, {0, 570, 0}, {0, 570, 1200}, {1000, 570, 1200}},
                                       {{0, 570, 0}, {0, 30, 0}, {0, 30, 1200}, {0, 570, 1200}},
                                       {{0, 30, 0}, {500, 30, 0}, {1000, 30, 0}}})  // the sliver
    faces.push_back(face(corners));
  const int surface =
      map({f.Add("IFCFACEBASEDSURFACEMODEL((" + F::Ref(f.Add("IFCCONNECTEDFACESET((" + F::Refs(faces) + "))")) + "))")},
          "Body", "SurfaceModel");
  for (int k = 0; k < 3; ++k) {
    const double x = 7000 + 2000 * k;
    const int window =
        f.Product("IFCWINDOW", numbered("0fxWindowSurface", k), "surface window", placedIn(w1At, {x, 0, 900}),
                  f.Shape({mapped(surface)}, "MappedRepresentation"), ",1200.,1000.");
    fill(w1, w1At, {x, 0, 900}, throughWall(1000, 600, 1200), window);
  }
  const int bare =
      f.Product("IFCWINDOW", "0fxWindowOnNoLayer0001", "window on no layer", placedIn(w1At, {13000, 0, 900}),
                f.Shape({block({0, 250, 0}, 1000, 100, 1200)}, "SweptSolid", false), ",1200.,1000.");
  fill(w1, w1At, {13000, 0, 900}, throughWall(1000, 600, 1200), bare);

  // A partition of three layers whose reference line is its face at y = 62, and a door through it.
  const int w2At = f.Placement({0, 5000, 0});
  const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
                         F::Ref(f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(0, 0), f.Point2(4000, 0)}) + "))")) + "))");
  const int w2 = f.Product("IFCWALLSTANDARDCASE", "0fxPartition0000000001", "partition", w2At,
                           f.Shape({block({0, -62, 0}, 4000, 124, 2700)}, "SweptSolid", true, {axis}));
  std::vector<int> layers;
  for (const auto& [material, thickness] :
       {std::pair{"Board", 16.0}, std::pair{"Stud", 92.0}, std::pair{"Board", 16.0}})
    layers.push_back(f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add(std::string("IFCMATERIAL('") + material + "')")) + "," +
                           F::Real(thickness) + ",$)"));
  const int usage =
      f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Partition')")) +
            ",.AXIS2.,.NEGATIVE.,62.)");
  f.Add("IFCRELASSOCIATESMATERIAL('0fxPartitionLayers0001',#20,$,$,(" + F::Ref(w2) + ")," + F::Ref(usage) + ")");
  const int partitionDoor =
      f.Product("IFCDOOR", "0fxDoorInPartition0001", "partition door", placedIn(w2At, {1000, 0, 0}),
                f.Shape({block({0, -87, 0}, 900, 174, 2100)}, "SweptSolid"), ",2100.,900.");
  // Swept down y from the face, as the file's tool writes it: its position turned.
  const int across = f.Add("IFCDIRECTION((0.,-1.,0.))");
  const int turned = axes({0, 0, 0}, F::Ref(across) + "," + F::Ref(f.Up()));
  const int sweep = f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(rectangle(0, -900, 2100, 900)) + "," + F::Ref(turned) + "," +
                          F::Ref(f.Up()) + ",124.)");
  fill(w2, w2At, {1000, 62, 0}, f.Shape({sweep}, "SweptSolid", false), partitionDoor);

  // A door between two windows, each opening sharing a jamb with the next.
  const int w3At = f.Placement({0, 10000, 0});
  const int w3 = f.Product("IFCWALL", "0fxWallOfThree00000001", "wall of three", w3At,
                           f.Shape({block({0, 0, 0}, 6000, 400, 2850)}, "SweptSolid"));
  const struct {
    const char* cls;
    double x, width;
  } sideBySide[] = {{"IFCWINDOW", 2000, 600}, {"IFCDOOR", 2600, 1000}, {"IFCWINDOW", 3600, 600}};
  for (const auto& s : sideBySide) {
    const int filler =
        f.Product(s.cls, numbered("0fxSideBySide", static_cast<int>(s.x)), "side by side", placedIn(w3At, {s.x, 0, 0}),
                  f.Shape({block({0, 175, 0}, s.width, 50, 2600)}, "SweptSolid"), ",2600.," + F::Real(s.width));
    fill(w3, w3At, {s.x, 0, 0}, throughWall(s.width, 400, 2600), filler);
  }

  // A wall of the lower storey rising into the upper one, and a door of the upper storey in it.
  const int w4At = f.Placement({0, 15000, 0});
  const int w4 = f.Product("IFCWALL", "0fxWallTwoStoreysHigh1", "wall two storeys high", w4At,
                           f.Shape({block({0, 0, 0}, 4000, 200, 6000)}, "SweptSolid"));
  const int upper = f.Add("IFCBUILDINGSTOREY('0fxStoreyUpper0000001',#20,'Level 1',$,$,#8,$,$,.ELEMENT.,3000.)");
  f.Add("IFCRELAGGREGATES('0fxStoreyUpperParts001',#20,$,$,#12,(" + F::Ref(upper) + "))");
  const int upperDoor =
      f.Add("IFCDOOR('0fxDoorOfUpperStorey01',#20,'upper door',$,$," + F::Ref(f.Placement({1000, 15000, 3100})) + "," +
            F::Ref(f.Shape({block({0, 0, 0}, 900, 200, 2000)}, "SweptSolid")) + ",$,2000.,900.)");
  f.Add("IFCRELCONTAINEDINSPATIALSTRUCTURE('0fxContainedUpper00001',#20,$,$,(" + F::Ref(upperDoor) + ")," +
        F::Ref(upper) + ")");
  fill(w4, w4At, {1000, 0, 3100}, throughWall(900, 200, 2000), upperDoor);

  // A proxy whose body is one mapped item of three solids.
  const int three =
      map({block({0, 0, 0}, 100, 100, 1000), block({500, 0, 0}, 100, 100, 1000), block({0, 0, 1000}, 600, 100, 100)},
          "Body", "SweptSolid");
  f.Product("IFCBUILDINGELEMENTPROXY", "0fxProxyOfThreeSolids1", "proxy", f.Placement({0, 25000, 0}),
            f.Shape({mapped(three)}, "MappedRepresentation"), ",$");

  const fs::path dir = Scratch() / "doors-windows";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, true, "", true));

  // Millimetres; the bodies' items (0: not asked).
  const struct {
    const char* globalId;
    Point low, high;
    size_t items;
  } products[] = {
      {"0fxDoorOfThreeSolids01", {1000, 0, 0}, {2000, 600, 2100}, 3},
      {"0fxWindowHigh000001000", {3000, 250, 900}, {4000, 350, 1900}, 1},
      {"0fxWindowHigh000002000", {5000, 250, 900}, {6000, 350, 2900}, 1},
      {"0fxWindowSurface000000", {7000, 30, 900}, {8000, 570, 2100}, 1},
      {"0fxWindowSurface000001", {9000, 30, 900}, {10000, 570, 2100}, 1},
      {"0fxWindowSurface000002", {11000, 30, 900}, {12000, 570, 2100}, 1},
      {"0fxWindowOnNoLayer0001", {13000, 250, 900}, {14000, 350, 2100}, 1},
      {"0fxDoorInPartition0001", {1000, 4913, 0}, {1900, 5087, 2100}, 1},
      {"0fxSideBySide000002000", {2000, 10175, 0}, {2600, 10225, 2600}, 1},
      {"0fxSideBySide000002600", {2600, 10175, 0}, {3600, 10225, 2600}, 1},
      {"0fxSideBySide000003600", {3600, 10175, 0}, {4200, 10225, 2600}, 1},
      {"0fxDoorOfUpperStorey01", {1000, 15000, 3100}, {1900, 15200, 5100}, 1},
      {"0fxProxyOfThreeSolids1", {0, 25000, 0}, {600, 25100, 1100}, 0},
      {"0fxPartition0000000001", {0, 4938, 0}, {4000, 5062, 2700}, 0},
  };
  for (const char* back : {"back.ifc", "back4.ifc", "back4dtv.ifc"}) {
    SCOPED_TRACE(back);
    const std::string path = (dir / back).string();
    const Written written = ReadWritten(path);
    const hsa::testing::ProductBoxes boxes = hsa::testing::ReadProductBoxes(path);
    if (!boxes.available) std::printf("note: web-ifc is not set up; the exported products are not measured\n");
    for (const auto& p : products) {
      SCOPED_TRACE(p.globalId);
      EXPECT_EQ(written.times.count(p.globalId) ? written.times.at(p.globalId) : 0, 1);
      if (p.items) {
        EXPECT_EQ(written.bodyItems.count(p.globalId) ? written.bodyItems.at(p.globalId) : 0, p.items);
      }
      if (!boxes.available) continue;
      const auto it = boxes.byGlobalId.find(p.globalId);
      ASSERT_NE(it, boxes.byGlobalId.end());
      ASSERT_TRUE(it->second.meshed);
      const double file[6] = {p.low.x, p.low.y, p.low.z, p.high.x, p.high.y, p.high.z};
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(it->second.box[i] * 1000.0, file[i], 10.0) << "box " << i;
    }
    // The Reference View writes no openings; the others every fill of the file, one per filler.
    if (std::string(back) == "back4.ifc") continue;
    std::map<std::string, int> fillers;
    for (const auto& p : products)
      if (p.items) fillers[p.globalId] = 1;
    EXPECT_EQ(written.fills, fillers);
    EXPECT_EQ(written.assemblies, 0);
  }
}

// Copies of one representation map, each placed by the operator of its own mapped item, come back
// each where its operator puts it in IFC2x3 and in both IFC4 views: a railing of six copies of a
// rung (moved, turned, laid down, mirrored, stretched), railings of one copy and of two, a map of
// two copies placed once by each of two railings and twice by a third, a map of one copy placed
// once, a map of two rungs placed once by each of three railings, a rail whose faceted body is a
// shell of three pieces apart, and six copies of a rung swept from its profile. web-ifc's vertices
// of each product are the corners of each of its copies, and none of its geometries is placed on
// another.
TEST_F(ImportEndToEnd, EachCopyOfAMapStandsWhereItsOwnOperatorPutsIt) {
  using Point = otest::FixtureFile::Point;
  using F = otest::FixtureFile;
  F f;
  // A mapping: its axes, its origin and its scales along the axes.
  struct Operator {
    Point x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, origin{0, 0, 0};
    double sx = 1, sy = 1, sz = 1;
    Point Apply(const Point& p) const {
      const double a = sx * p.x, b = sy * p.y, c = sz * p.z;
      return {origin.x + a * x.x + b * y.x + c * z.x, origin.y + a * x.y + b * y.y + c * z.y,
              origin.z + a * x.z + b * y.z + c * z.z};
    }
  };
  const auto moved = [](double x, double y, double z) { return Operator{.origin = {x, y, z}}; };
  const auto turned = [](double x, double y) {  // a quarter turn about z
    return Operator{.x = {0, 1, 0}, .y = {-1, 0, 0}, .origin = {x, y, 0}};
  };
  const auto direction = [&](const Point& p) {
    return F::Ref(f.Add("IFCDIRECTION((" + F::Real(p.x) + "," + F::Real(p.y) + "," + F::Real(p.z) + "))"));
  };
  const auto mapped = [&](int map, const Operator& o) {
    const std::string axes = direction(o.x) + "," + direction(o.y) + "," + F::Ref(f.Point3(o.origin)) + "," +
                             F::Real(o.sx) + "," + direction(o.z);
    const int target = o.sx == o.sy && o.sy == o.sz ? f.Add("IFCCARTESIANTRANSFORMATIONOPERATOR3D(" + axes + ")")
                                                    : f.Add("IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM(" + axes +
                                                            "," + F::Real(o.sy) + "," + F::Real(o.sz) + ")");
    return f.Add("IFCMAPPEDITEM(" + F::Ref(map) + "," + F::Ref(target) + ")");
  };
  const auto map = [&](const std::vector<int>& items, const std::string& type) {
    const int shown = f.Add("IFCSHAPEREPRESENTATION(#5,'Body','" + type + "',(" + F::Refs(items) + "))");
    return f.Add("IFCREPRESENTATIONMAP(#7," + F::Ref(shown) + ")");
  };
  const auto corners = [](const Point& a, const Point& b) {
    return std::vector<Point>{{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                              {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  };

  // A rung 40 x 40 x 1000, and a map of two rungs, the second turned 200 along y.
  const std::vector<Point> rung = corners({0, 0, 0}, {40, 40, 1000});
  const int rungMap = map({f.Box({0, 0, 0}, {40, 40, 1000})}, "Brep");
  const std::vector<Operator> pairOf{moved(0, 0, 0), turned(0, 200)};
  const int pairMap = map({mapped(rungMap, pairOf[0]), mapped(rungMap, pairOf[1])}, "MappedRepresentation");
  const Operator loneInPair = moved(100, 0, 0);
  const int loneMap = map({mapped(rungMap, loneInPair)}, "MappedRepresentation");

  struct Product {
    const char* globalId;
    std::vector<std::vector<Point>> copies;  // the corners of each, in the storey's frame
  };
  std::vector<Product> products;
  // A railing at `at` of the maps' copies: each mapped item with the chain of operators that places
  // its corners.
  const auto railing = [&](const char* globalId, const Point& at, const std::vector<int>& items,
                           const std::vector<std::vector<std::vector<Operator>>>& chains,
                           const std::vector<std::vector<Point>>& boxes = {}) {
    Product p{globalId, {}};
    for (const auto& copies : chains)
      for (const std::vector<Operator>& chain : copies)
        for (const std::vector<Point>& box : boxes.empty() ? std::vector<std::vector<Point>>{rung} : boxes) {
          std::vector<Point> placed;
          for (Point c : box) {
            for (auto o = chain.rbegin(); o != chain.rend(); ++o) c = o->Apply(c);
            placed.push_back({c.x + at.x, c.y + at.y, c.z + at.z});
          }
          p.copies.push_back(placed);
        }
    f.Product("IFCRAILING", globalId, "railing", f.Placement(at), f.Shape(items, "MappedRepresentation"), ",$");
    products.push_back(p);
  };
  const Operator laid{.y = {0, 0, 1}, .z = {0, -1, 0}, .origin = {900, 0, 0}};  // a quarter turn about x
  const Operator mirrored{.y = {0, -1, 0}, .origin = {1200, 0, 0}};
  const Operator stretched{.origin = {1500, 0, 0}, .sy = 2, .sz = 0.5};
  const std::vector<Operator> six{moved(0, 0, 0), moved(300, 0, 0), turned(700, 0), laid, mirrored, stretched};
  std::vector<int> sixItems;
  for (const Operator& o : six) sixItems.push_back(mapped(rungMap, o));
  std::vector<std::vector<std::vector<Operator>>> sixChains;
  for (const Operator& o : six) sixChains.push_back({{o}});
  railing("0fxRailingOfSix0000001", {0, 0, 0}, sixItems, sixChains);
  railing("0fxRailingOfOne0000001", {0, 3000, 0}, {mapped(rungMap, moved(100, 0, 0))}, {{{moved(100, 0, 0)}}});
  railing("0fxRailingTurned000001", {0, 6000, 0}, {mapped(rungMap, turned(500, 0))}, {{{turned(500, 0)}}});
  railing("0fxRailingOfTwo0000001", {0, 9000, 0}, {mapped(rungMap, moved(0, 0, 0)), mapped(rungMap, turned(600, 0))},
          {{{moved(0, 0, 0)}}, {{turned(600, 0)}}});
  // The six copies again of a rung swept up from its profile: read as forms, not as faceted bodies.
  const int sweptRungMap = map({f.Extrusion(f.Rectangle(40, 40), 1000)}, "SweptSolid");
  std::vector<int> sweptItems;
  for (const Operator& o : six) sweptItems.push_back(mapped(sweptRungMap, o));
  railing("0fxRailingOfSixSwept01", {3000, 0, 0}, sweptItems, sixChains);
  const auto inPair = [&](const Operator& outer) {
    return std::vector<std::vector<Operator>>{{outer, pairOf[0]}, {outer, pairOf[1]}};
  };
  railing("0fxRailingOfPair000001", {0, 12000, 0}, {mapped(pairMap, turned(300, 0))}, {inPair(turned(300, 0))});
  railing("0fxRailingOfPair000002", {3000, 12000, 0}, {mapped(pairMap, mirrored)}, {inPair(mirrored)});
  railing("0fxRailingOfPairs00001", {0, 15000, 0}, {mapped(pairMap, moved(0, 0, 0)), mapped(pairMap, mirrored)},
          {inPair(moved(0, 0, 0)), inPair(mirrored)});
  railing("0fxRailingOfLone000001", {0, 18000, 0}, {mapped(loneMap, turned(400, 0))}, {{{turned(400, 0), loneInPair}}});

  // A map of two rungs 200 apart, one copy of it in each of three railings: one body the import and
  // the exports share among them.
  const std::vector<Point> farRung = corners({200, 0, 0}, {240, 40, 1000});
  const int twoRungsMap = map({f.Box({0, 0, 0}, {40, 40, 1000}), f.Box({200, 0, 0}, {240, 40, 1000})}, "Brep");
  railing("0fxRailingOfTwoRungs01", {0, 24000, 0}, {mapped(twoRungsMap, moved(100, 0, 0))}, {{{moved(100, 0, 0)}}},
          {rung, farRung});
  railing("0fxRailingOfTwoRungs02", {0, 27000, 0}, {mapped(twoRungsMap, turned(500, 0))}, {{{turned(500, 0)}}},
          {rung, farRung});
  railing("0fxRailingOfTwoRungs03", {0, 30000, 0}, {mapped(twoRungsMap, mirrored)}, {{{mirrored}}}, {rung, farRung});

  // A rail of three pieces 500 apart in one shell, each a box without its top: three sheets.
  std::vector<int> faces;
  Product rail{"0fxRailOfThreePieces01", {}};
  for (int k = 0; k < 3; ++k) {
    const std::vector<Point> c = corners({500.0 * k, 0, 0}, {500.0 * k + 100, 50, 300});
    rail.copies.push_back({});
    for (const Point& p : c) rail.copies.back().push_back({p.x, p.y + 21000, p.z});
    std::vector<int> points;
    for (const Point& p : c) points.push_back(f.Point3(p));
    static constexpr int kOpenBox[5][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& face : kOpenBox) {
      const int loop =
          f.Add("IFCPOLYLOOP((" + F::Refs({points[face[0]], points[face[1]], points[face[2]], points[face[3]]}) + "))");
      faces.push_back(f.Add("IFCFACE((" + F::Ref(f.Add("IFCFACEOUTERBOUND(" + F::Ref(loop) + ",.T.)")) + "))"));
    }
  }
  const int shell = f.Add("IFCFACETEDBREP(" + F::Ref(f.Add("IFCCLOSEDSHELL((" + F::Refs(faces) + "))")) + ")");
  f.Product("IFCRAILING", rail.globalId, "rail", f.Placement({0, 21000, 0}), f.Shape({shell}, "Brep"), ",$");
  products.push_back(rail);

  const fs::path dir = Scratch() / "copies";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, true, "", true));

  for (const char* back : {"back.ifc", "back4.ifc", "back4dtv.ifc"}) {
    SCOPED_TRACE(back);
    const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes((dir / back).string());
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported copies are not measured\n");
      return;
    }
    ASSERT_TRUE(meshes.read);
    for (const Product& p : products) {
      SCOPED_TRACE(p.globalId);
      const auto it = meshes.byGlobalId.find(p.globalId);
      ASSERT_NE(it, meshes.byGlobalId.end()) << "not meshed";
      std::set<std::array<double, 3>> expected;
      for (const auto& copy : p.copies)
        for (const Point& c : copy)
          expected.insert({std::round(c.x * 10) / 10, std::round(c.y * 10) / 10, std::round(c.z * 10) / 10});
      ASSERT_EQ(expected.size(), 8 * p.copies.size()) << "the fixture's copies overlap";
      EXPECT_EQ(it->second.vertices, expected);
      std::set<std::pair<int, std::array<double, 6>>> placed;
      for (const hsa::testing::PlacedGeometry& g : it->second.geometries)
        EXPECT_TRUE(placed.insert({g.vertices, g.box}).second) << "a geometry of " << g.vertices << " vertices twice";
    }
  }
}

}  // namespace

// Profiles with round holes, imported and exported to IFC2x3 CV, IFC4 RV and DTV: every hole the
// body has is a hole in each written body, beside an opening element voiding it or not, a hole of
// a polyline or of a circle, in a slab or in a wall. A hole within the opening is covered by the
// opening's cut. The Reference View writes the body with its opening as faces: it lost the
// profile's holes there, where the others kept them.
TEST_F(ImportEndToEnd, RoundHolesOfProfilesAreHolesOfEveryWrittenBody) {
  using Point = otest::FixtureFile::Point;
  using F = otest::FixtureFile;
  F f;
  struct Hole {
    double u, v;
  };
  struct Opening {
    double u0, v0, u1, v1;
  };
  // A profile of `width` by `height` in (u, v) swept by `depth`, with holes of `radius`; in the
  // storey's frame u runs along x, v along y and the sweep up for a slab; for a wall v runs up and
  // the sweep along y.
  struct Size {
    double width, height, depth, radius;
  };
  const struct Case {
    const char* globalId;
    Point at;
    bool wall;
    bool circles;  // the holes are circles, not polylines
    Size size;
    std::vector<Hole> holes;
    std::optional<Opening> opening;
  } cases[] = {
      // clang-format off
      {"0fxHolesBesideOpening1", {0, 0, 0}, false, false, {2000, 1400, 200, 60},
       {{200, 200}, {400, 200}, {600, 200}}, Opening{1200, 400, 1800, 1000}},
      {"0fxHolesWithoutOpening", {3000, 0, 0}, false, false, {2000, 1400, 200, 60},
       {{200, 200}, {400, 200}, {600, 200}}, std::nullopt},
      // The third hole lies within the opening.
      {"0fxHoleUnderOpening001", {6000, 0, 0}, false, false, {2000, 1400, 200, 60},
       {{200, 200}, {400, 200}, {1500, 700}}, Opening{1200, 400, 1800, 1000}},
      {"0fxCircleHolesBeside01", {9000, 0, 0}, false, true, {2000, 1400, 200, 60},
       {{200, 200}, {400, 200}, {600, 1000}}, Opening{1200, 400, 1800, 1000}},
      {"0fxWallWithRoundHoles1", {0, 3000, 0}, true, false, {3000, 2700, 300, 100},
       {{600, 1500}, {1000, 1500}}, Opening{1800, 600, 2600, 2000}},
      // clang-format on
  };
  constexpr int kPolylinePoints = 24;
  const auto direction = [&](double x, double y, double z) {
    return f.Add("IFCDIRECTION((" + F::Real(x) + "," + F::Real(y) + "," + F::Real(z) + "))");
  };
  // The axes of a profile in (u, v) at `origin`: a slab's as they are, a wall's turned up, swept
  // towards -y from its far face.
  const auto profileAxes = [&](bool wall, const Point& origin) {
    const std::string axes = wall ? F::Ref(direction(0, -1, 0)) + "," + F::Ref(direction(1, 0, 0)) : "$,$";
    return f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(origin)) + "," + axes + ")");
  };
  const auto polyline = [&](const std::vector<std::pair<double, double>>& corners) {
    std::vector<int> points;
    for (const auto& [u, v] : corners) points.push_back(f.Point2(u, v));
    points.push_back(points.front());
    return f.Add("IFCPOLYLINE((" + F::Refs(points) + "))");
  };
  const auto sweep = [&](int profile, int axes, double depth) {
    return f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(profile) + "," + F::Ref(axes) + "," + F::Ref(f.Up()) + "," +
                 F::Real(depth) + ")");
  };
  for (const Case& c : cases) {
    std::vector<int> voids;
    for (const Hole& h : c.holes) {
      if (c.circles) {
        const int centre = f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(h.u, h.v)) + ",$)");
        voids.push_back(f.Add("IFCCIRCLE(" + F::Ref(centre) + "," + F::Real(c.size.radius) + ")"));
        continue;
      }
      std::vector<std::pair<double, double>> circle;
      for (int i = 0; i < kPolylinePoints; ++i) {
        const double a = 2 * std::numbers::pi * i / kPolylinePoints;
        circle.emplace_back(h.u + c.size.radius * std::cos(a), h.v + c.size.radius * std::sin(a));
      }
      voids.push_back(polyline(circle));
    }
    const int outer = polyline({{0, 0}, {c.size.width, 0}, {c.size.width, c.size.height}, {0, c.size.height}});
    const int profile =
        f.Add("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$," + F::Ref(outer) + ",(" + F::Refs(voids) + "))");
    const int placement = f.Placement(c.at);
    const int body = sweep(profile, profileAxes(c.wall, {0, c.wall ? c.size.depth : 0, 0}), c.size.depth);
    const int product = f.Product(c.wall ? "IFCWALL" : "IFCSLAB", c.globalId, "holes", placement,
                                  f.Shape({body}, "SweptSolid"), c.wall ? "" : ",.FLOOR.");
    if (!c.opening) continue;
    // Through the body, 50 beyond each face.
    const Opening& o = *c.opening;
    const int square = polyline({{o.u0, o.v0}, {o.u1, o.v0}, {o.u1, o.v1}, {o.u0, o.v1}});
    const int cut = f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + F::Ref(square) + ")");
    const int axes = profileAxes(c.wall, {0, c.wall ? c.size.depth + 50 : 0, c.wall ? 0.0 : -50.0});
    const int opening =
        f.Add("IFCOPENINGELEMENT('" + std::string(c.globalId).substr(0, 18) + "Open',#20,$,$,$," +
              F::Ref(f.Add("IFCLOCALPLACEMENT(" + F::Ref(placement) + "," +
                           F::Ref(f.Add("IFCAXIS2PLACEMENT3D(#6,$,$)")) + ")")) +
              "," + F::Ref(f.Shape({sweep(cut, axes, c.size.depth + 100)}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + std::string(c.globalId).substr(0, 18) + "Void',#20,$,$," + F::Ref(product) + "," +
          F::Ref(opening) + ")");
  }
  const fs::path dir = Scratch() / "round-holes";
  fs::create_directories(dir);
  const std::string file = (dir / "fixture.ifc").string();
  std::ofstream(file) << f.Text();
  ASSERT_NO_FATAL_FAILURE(ImportAndExportAgain(dir, file, true, "", true));

  // Lines through the bodies: along the sweep at points of the profile (a hole's centre, a point beside
  // it, the opening's centre and a point beside it), and across each hole at half depth.
  struct Probe {
    const Case* c;
    hsa::testing::MeshProbe line;
    std::vector<double> crossings;  // millimetres from the line's point
    const char* what;
    double from = -1e9, to = 1e9;  // crossings elsewhere on the line are not asked
  };
  std::vector<Probe> probes;
  for (const Case& c : cases) {
    const auto at = [&](double u, double v, double e) {
      return c.wall ? std::array<double, 3>{c.at.x + u, c.at.y + e, c.at.z + v}
                    : std::array<double, 3>{c.at.x + u, c.at.y + v, c.at.z + e};
    };
    const std::array<double, 3> along = c.wall ? std::array<double, 3>{0, 1, 0} : std::array<double, 3>{0, 0, 1};
    const auto within = [](const Opening& o, double u, double v) {
      return u > o.u0 && u < o.u1 && v > o.v0 && v < o.v1;
    };
    const auto alongAt = [&](double u, double v, const char* what) {
      bool solid = u > 0 && u < c.size.width && v > 0 && v < c.size.height && !(c.opening && within(*c.opening, u, v));
      for (const Hole& h : c.holes) solid = solid && std::hypot(u - h.u, v - h.v) > c.size.radius + 1;
      probes.push_back({&c,
                        {at(u, v, -100), along},
                        solid ? std::vector<double>{100, 100 + c.size.depth} : std::vector<double>{},
                        what});
    };
    for (const Hole& h : c.holes) {
      alongAt(h.u, h.v, "through a hole");
      alongAt(h.u + 1.5 * c.size.radius, h.v + 0.37, "beside a hole");
      // The hole's sides, unless the opening's cut holds the hole.
      const bool covered = c.opening && within(*c.opening, h.u, h.v);
      probes.push_back({&c,
                        {at(h.u - 2 * c.size.radius, h.v + 0.37, c.size.depth / 2), {1, 0, 0}},
                        covered ? std::vector<double>{} : std::vector<double>{c.size.radius, 3 * c.size.radius},
                        "across a hole",
                        0,
                        4 * c.size.radius});
    }
    if (c.opening) {
      const Opening& o = *c.opening;
      alongAt((o.u0 + o.u1) / 2, (o.v0 + o.v1) / 2, "through the opening");
      alongAt(o.u1 + 50, (o.v0 + o.v1) / 2 + 0.37, "beside the opening");
    }
  }
  std::vector<hsa::testing::MeshProbe> lines;
  for (const Probe& p : probes) lines.push_back(p.line);
  for (const char* back : {"back.ifc", "back4.ifc", "back4dtv.ifc"}) {
    SCOPED_TRACE(back);
    const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes((dir / back).string(), lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported copies are not measured\n");
      return;
    }
    ASSERT_TRUE(meshes.read);
    for (size_t i = 0; i < probes.size(); ++i) {
      const Probe& p = probes[i];
      SCOPED_TRACE(std::string(p.c->globalId) + ", " + p.what + " at (" + std::to_string(p.line.point[0]) + ", " +
                   std::to_string(p.line.point[1]) + ", " + std::to_string(p.line.point[2]) + ")");
      const auto it = meshes.byGlobalId.find(p.c->globalId);
      ASSERT_NE(it, meshes.byGlobalId.end()) << "not meshed";
      ASSERT_EQ(it->second.crossings.size(), probes.size());
      std::vector<double> found;
      for (double d : it->second.crossings[i])
        if (d > p.from && d < p.to) found.push_back(d);
      if (found.size() != p.crossings.size()) {
        ADD_FAILURE() << "crossings " << ::testing::PrintToString(it->second.crossings[i]) << ", expected "
                      << ::testing::PrintToString(p.crossings);
        continue;
      }
      // A circle comes in as chords within a millimetre of it.
      for (size_t k = 0; k < found.size(); ++k) EXPECT_NEAR(found[k], p.crossings[k], 1.0);
    }
  }
}

// The IFC2x3 model walk through the export key-in (which models, which elements, the log) and
// the element exporter's helpers (lines, GUIDs, names, identifiers written back).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/lines.h>
#include <hsa/port/files.h>
#include <orlund/ElementExport.h>
#include <orlund/ExportDriver.h>
#include <orlund/Exporter.h>
#include <orlund/ModelWalk.h>
#include <velmora/testing/ExportFixture.h>

#include "ifccheck_gtest.h"

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;
namespace fs = std::filesystem;

// Builds the text of a design in the "hsa-design/1" format holding one model named `name`;
// `elements` is spliced in as raw JSON, so it must already be a JSON array text, as in Model("a",
// "[]") for a model "a" with no elements.
std::string Model(const std::string& name, const std::string& elements) {
  return R"({"format": "hsa-design/1", "models": [{"name": ")" + name + R"(", "elements": )" + elements + "}]}";
}

// One element, id 11 at position 1, on level 1; it is the active design's only element in several
// tests and the first element of others.
const char* kLine = R"({"id": 11, "pos": 1, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1000, 0, 0]]})";

// Builds designs with references, reads back the per-model lines of an export's log, and collects
// the completion bar texts the journal recorded.
class ModelWalk : public PluginFixture {
 protected:
  // The active design with references A (displayed, with B below it) and C (hidden, with D
  // below it, itself displayed).
  void StartWithReferences() {
    // Each reference file is written as an empty model named after itself before the design that
    // attaches it is started; the temporary stream is destroyed at the end of the statement, so
    // the file is closed before it is read.
    for (const char* name : {"a", "b", "c", "d"}) std::ofstream(Path(std::string(name) + ".plx")) << Model(name, "[]");
    // The text begins with a comma because it is spliced after the other members of the design's
    // JSON; B and D are given as children of A and C, and only C has "displayed" false.
    const std::string references = R"(, "references": [
      {"attachmentId": 1, "number": 1, "file": ")" +
                                   Path("a.plx") + R"(", "displayed": true, "children": [
        {"attachmentId": 2, "number": 2, "file": ")" +
                                   Path("b.plx") + R"(", "displayed": true}]},
      {"attachmentId": 3, "number": 3, "file": ")" +
                                   Path("c.plx") + R"(", "displayed": false, "children": [
        {"attachmentId": 4, "number": 4, "file": ")" +
                                   Path("d.plx") + R"(", "displayed": true}]}])";
    // The active design holds only kLine, so the active model has something to walk.
    StartNormally("{}", references, std::string("[") + kLine + "]");
  }
  // The texts of message 44 in the run's log, in order.
  std::vector<std::wstring> ExportedModels(const std::string& log) {
    const std::wstring text = vtest::ReadExportLog(Path(log));
    std::vector<std::wstring> lines;
    const std::wstring marker = L" were exported.";
    // Every occurrence of the marker is visited; the search resumes one past the last hit, so none
    // is counted twice.
    for (size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at + 1)) {
      // When no newline precedes the marker, rfind gives npos and npos + 1 wraps to 0, so the
      // first line of the log starts at offset 0.
      const size_t start = text.rfind(L'\n', at) + 1;
      // Lines starting "ResID " are skipped; each kept text runs from its line's start to the
      // marker's end, dropping whatever follows on that line.
      if (text.compare(start, 6, L"ResID ") != 0) lines.push_back(text.substr(start, at + marker.size() - start));
    }
    return lines;
  }
  // Only "open" entries are kept, in journal order, so updates of a bar already open add nothing.
  std::vector<std::string> BarTexts() {
    std::vector<std::string> texts;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar"))
      if (e.Get("action") == "open") texts.push_back(e.Get("text"));
    return texts;
  }
};

TEST_F(ModelWalk, VisibleModelsAndTheirReferencesOnly) {
  HSA_REQUIRE_SCHEMAS();
  StartWithReferences();
  // The same output path is written by several tests; only its log is examined here.
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/walk.ifc") + L" M:IFC2x3_CV"));
  // The hidden reference is not descended into, though its own reference is displayed.
  EXPECT_EQ(ExportedModels("out/walk.ifc.log"),
            (std::vector<std::wstring>{L"0 elements of house::Default were exported.",
                                       L"0 elements of a::a were exported.", L"0 elements of b::b were exported."}));
  // At least three bars are needed before the first and third are compared; the second bar's text
  // is not checked.
  const std::vector<std::string> bars = BarTexts();
  ASSERT_GE(bars.size(), 3u);
  EXPECT_EQ(bars[0], Text(5, 1, 3, L"house::Default"));
  EXPECT_EQ(bars[2], Text(5, 3, 3, L"b::b"));
  // The count matches the three log lines above: the active model, a and b.
  EXPECT_EQ(VNIfcExporter_countVisibleModels(), 3);
}

TEST_F(ModelWalk, ExcludedReferences) {
  HSA_REQUIRE_SCHEMAS();
  StartWithReferences();
  // With this variable set to 1 the walk stops at the active model, though the same references are
  // attached.
  Define(L"IFC_EXP_EXCLUDE_REFERENCES", L"1");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/walk.ifc") + L" M:IFC2x3_CV"));
  EXPECT_EQ(ExportedModels("out/walk.ifc.log"),
            std::vector<std::wstring>{L"0 elements of house::Default were exported."});
}

TEST_F(ModelWalk, Ifc4ViewsNeverReachTheWalk) {
  HSA_REQUIRE_SCHEMAS();
  StartWithReferences();
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/walk.ifc") + L" M:IFC4_RV"));
  // No per-model line is logged at all for this view, not even for the active model.
  EXPECT_TRUE(ExportedModels("out/walk.ifc.log").empty());
}

TEST_F(ModelWalk, ElementsByKind) {
  const std::string elements = R"([
    {"id": 1, "pos": 1, "type": 27, "order": 2, "closed": false, "poles": [[0,0,0],[1,0,0]],
     "label": {"kind": "form", "family": "IFC", "part": "IfcWall"}},
    {"id": 2, "pos": 2, "type": 37, "label": {"kind": "form", "family": "IFC", "part": "IfcWall"}},
    {"id": 3, "pos": 3, "type": 6, "vertices": [[0,0,0],[10,0,0],[10,10,0],[0,0,0]]},
    {"id": 4, "pos": 4, "type": 6, "vertices": [[0,0,0],[10,0,0],[10,10,0],[0,0,0]],
     "label": {"kind": "form", "family": "IFC", "part": "IfcSlab"}},
    {"id": 5, "pos": 5, "type": 17, "text": "A", "origin": [0,0,0], "matrix": [1,0,0,0,1,0,0,0,1],
     "size": {"width": 1, "height": 1}, "font": "Arial", "justification": 0},
    {"id": 6, "pos": 6, "type": 2, "name": "x", "origin": [0,0,0], "matrix": [1,0,0,0,1,0,0,0,1], "handler": 109,
     "components": [{"id": 7, "type": 3, "vertices": [[0,0,0],[1,0,0]]}]},
    {"id": 8, "pos": 7, "type": 2, "name": "y", "origin": [0,0,0], "matrix": [1,0,0,0,1,0,0,0,1],
     "components": [{"id": 9, "type": 3, "vertices": [[0,0,0],[1,0,0]]}]},
    {"id": 10, "pos": 8, "type": 23, "base": [0,0,0], "top": [0,0,1], "baseRadius": 1, "topRadius": 1}
  ])";
  // The design is only loaded, not started, and the schemas are not required, so only the decision
  // functions are exercised, not an export.
  LoadDesign("{}", "", elements);
  ASSERT_FALSE(HasFatalFailure());
  // What is left out says why (the message the verbose log names it with).
  const struct {
    // The element's "pos" in the JSON above, which is also the position it is read from.
    uint32_t position;
    bool exported;
    // The message whyLeftOut is expected to give; 0 for every element that is exported.
    int reason;
    const char* why;
  } cases[] = {{1, false, kVNIfcMsgLeftOutType, "type 27, even labelled"},
               {2, false, kVNIfcMsgLeftOutType, "type 37, even labelled"},
               {3, false, kVNIfcMsgLeftOutPlainGraphics, "shape without label or data group"},
               {4, true, 0, "labelled shape"},
               {5, false, kVNIfcMsgLeftOutPlainGraphics, "text without label or data group"},
               {6, false, kVNIfcMsgLeftOutByHandler, "cell of a framework handler"},
               {7, true, 0, "plain cell"},
               {8, true, 0, "other types"}};
  for (const auto& c : cases) {
    KCElementDescr* element = nullptr;
    // Each case reads its own copy, which is freed at the end of the iteration.
    ASSERT_EQ(hsaElmdscr_read(&element, c.position, hsaModelRef_getActive()), HSA_SUCCESS) << c.why;
    EXPECT_EQ(VNIfcExporter_isElementToExport(element), c.exported) << c.why;
    EXPECT_EQ(VNIfcExporter_whyLeftOut(element), c.reason) << c.why;
    // The walk decides on the stored element where a read gives it as stored.
    const KCElementDescr* stored = hsaElmdscr_peek(c.position, hsaModelRef_getActive());
    ASSERT_NE(stored, nullptr) << c.why;
    EXPECT_EQ(VNIfcExporter_whyLeftOut(stored), c.reason) << "stored, " << c.why;
    hsaElmdscr_freeAll(&element);
  }
}

TEST_F(ModelWalk, SelectionSetLimitsTheScan) {
  HSA_REQUIRE_SCHEMAS();
  const std::string elements =
      std::string("[") + kLine + R"(, {"id": 12, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [0, 1000, 0]]}])";
  // The first run has no selection; the second selects element 12 only, one of the two lines.
  for (const char* session : {"{}", R"({"selection": [12]})"}) {
    // Each run starts from a reset session, so the journal's bars and the design come from that
    // run alone.
    hsa::Session::Get().Reset();
    StartNormally(session, "", elements);
    ASSERT_TRUE(Keyin(L"ifc export " + W("out/sel.ifc") + L" M:IFC2x3_CV"));
    // Stays -1 when no update names the active model, which fails the check below for both runs.
    int last = -1;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar"))
      if (e.Get("action") == "update" && e.Get("text").find("house::Default") != std::string::npos)
        last = static_cast<int>(e.Number("percent"));
    // With both elements walked the active model's bar ends at 100 percent; with one of the two
    // selected it ends at 50.
    EXPECT_EQ(last, std::string(session) == "{}" ? 100 : 50) << session;
  }
}

// An element another application adds while a model is walked (when the host draws the walk's
// completion bar and takes its events) lies beyond the end noted at the start: not exported.
TEST_F(ModelWalk, ElementsAddedDuringTheWalkAreNotExported) {
  HSA_REQUIRE_SCHEMAS();
  // Each cylinder is put on level 1, which the design below declares displayed, so both are
  // walked.
  const auto cylinder = [](int id, int position) {
    return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(position) +
           R"(, "type": 23, "level": 1, "base": [0, 0, 0], "top": [0, 0, 3000], "baseRadius": 500,
               "topRadius": 500})";
  };
  StartNormally(
      "{}", "",
      "[" + cylinder(31, 1) + ", " + cylinder(32, 2) + R"(], "levels": [{"id": 1, "name": "A", "displayed": true}])");
  ASSERT_FALSE(HasFatalFailure());
  // Hooked into the completion bar: the first time the bar shows the walk's own text, it copies
  // the element at position 1 into the active model while the walk is under way, and keeps the
  // copy's new id in `added`.
  struct Adder {
    std::wstring walkBar;
    uint64_t added = 0;
    static void OnBar(const wchar_t* text, int, void* userData) {
      auto* self = static_cast<Adder*>(userData);
      // A nonzero `added` means the copy was already made, so at most one element is added however
      // often the bar is redrawn; any other bar text is ignored.
      if (self->added || self->walkBar != text) return;
      KCElementDescr* copy = nullptr;
      if (hsaElmdscr_read(&copy, 1, hsaModelRef_getActive()) == HSA_SUCCESS)
        hsaElmdscr_add(copy, hsaModelRef_getActive(), &self->added);
      hsaElmdscr_freeAll(&copy);
    }
  } adder{VNIfcApp_formatMessage(5, 1023, 1, 1, L"house::Default")};
  {
    // The registration lives only in this block, which holds just the export.
    hsa::CompletionBarHookRegistration hook(&Adder::OnBar, &adder);
    ASSERT_TRUE(Keyin(L"ifc export " + W("out/added.ifc") + L" M:IFC2x3_CV"));
  }
  // If the bar never showed that text nothing was added, and the checks below would prove nothing.
  ASSERT_NE(adder.added, 0u) << "the walk's bar was never drawn";
  hsa::testing::ExpectValidIfcFile(Path("out/added.ifc"), "IFC2X3");
  const std::string text = otest::ReadFile(Path("out/added.ifc"));
  // Names in the file end with the element's id and a quote, as elementName forms them; 31 and 32
  // must be present and the added id absent.
  for (uint64_t id : {uint64_t{31}, uint64_t{32}, adder.added})
    EXPECT_EQ(text.find("house.plx, Default:" + std::to_string(id) + "'") != std::string::npos, id != adder.added)
        << id;
  // The count stays at the two elements there were when the walk began.
  EXPECT_EQ(ExportedModels("out/added.ifc.log"),
            std::vector<std::wstring>{L"2 elements of house::Default were exported."});
}

// An element left out on purpose is no failure of the walk: a text, which no IFC export writes (as an
// imported annotation's literal, labelled with its class), or an element of a class the view leaves
// out. An export of two texts and a structural member beside a wall, called as the driver calls
// it, answers success in both schemas and names the texts once by their count as a warning,
// without an error.
TEST_F(ModelWalk, ElementsLeftOutOnPurposeAreNoFailureOfTheExport) {
  HSA_REQUIRE_SCHEMAS();
  // A text element labelled IfcAnnotation; its position equals its id.
  const auto text = [](int id, const char* words) {
    return std::string(R"({"id": )") + std::to_string(id) + R"(, "pos": )" + std::to_string(id) +
           R"(, "type": 17, "level": 1, "text": ")" + words + R"(", "origin": [0, 0, 0],
      "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1], "size": {"width": 250, "height": 250}, "font": "Arial",
      "justification": 0, "label": {"kind": "solid", "family": "IFC", "part": "IfcAnnotation"}})";
  };
  // A form element of class `cls`: a linear recipe 4000 long along x at the given y, 200 thick and
  // 3000 high.
  const auto form = [](int id, const char* cls, int y) {
    return std::string(R"({"id": )") + std::to_string(id) + R"(, "pos": )" + std::to_string(id) +
           R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC", "part": ")" + cls +
           R"("}, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, )" + std::to_string(y) +
           R"(, 0], "end": [4000, )" + std::to_string(y) + R"(, 0]}, "thickness": 200, "height": 3000}]}})";
  };
  // The wall lies at y 0 and the structural member at y 2000, beside it.
  StartNormally("{}", "",
                "[" + text(1, "Room 1") + ", " + text(2, "Axis A") + ", " + form(3, "IfcWall", 0) + ", " +
                    form(4, "IfcStructuralCurveMember", 2000) +
                    R"(], "levels": [{"id": 1, "name": "A", "displayed": true}])");
  ASSERT_FALSE(HasFatalFailure());
  // The export is run once per schema value, each into its own file.
  for (const auto& [schema, file] : {std::pair{2, "left-out.ifc"}, {3, "left-out4.ifc"}}) {
    SCOPED_TRACE(file);
    // Cleared so that the messages counted below come from this run only.
    hsa::TheJournal().Clear();
    // The filter is defined for the first run only and undefined after each run, so the second run
    // exports without it.
    if (schema == 2) Define(L"IFC_EXP_FILTER", L"IFC_CV20Filter.set");
    VNIfcExportContext* context = VNIfcExporter_createContext();
    ASSERT_NE(context, nullptr);
    VNIfcExportSettings* settings = VNIfcExporter_getSettings(context);
    ASSERT_EQ(VNIfcExporter_setFileInfo(settings, W("out/" + std::string(file)).c_str(), L"", L"", L"", L"", L""), 0);
    ASSERT_EQ(VNIfcExporter_setSchema(settings, schema, true), 0);
    HeaderInfoListModel* header = VNIfcExport_buildHeaderListModel();
    wchar_t spreadsheet[] = L"";
    bool zip = false;
    // The export is called directly with the settings, as the driver calls it, and must answer 0
    // and mark its output written.
    EXPECT_EQ(VNIfcExporter_export(settings, header, spreadsheet, false, false, &zip, false), 0);
    EXPECT_TRUE(settings->outputWritten);
    hsaListModel_destroy(header, true);
    VNIfcExporter_freeContext(&context);
    Undefine(L"IFC_EXP_FILTER");
    // No message of this kind may be raised by either run.
    EXPECT_EQ(Messages(10), std::vector<std::string>{});
    const std::vector<std::string> briefs = Messages();
    // The count of texts is reported once, not once per text.
    EXPECT_EQ(std::count(briefs.begin(), briefs.end(), "2 texts were left out: no IFC export writes text"), 1)
        << ::testing::PrintToString(briefs);
    const std::string written = otest::ReadFile(Path("out/" + std::string(file)));
    EXPECT_NE(written.find("=IFCWALL"), std::string::npos);
    EXPECT_EQ(written.find("IFCANNOTATION("), std::string::npos);
    if (schema == 2) {
      // The structural member is checked absent only in the filtered run.
      EXPECT_EQ(written.find("IFCSTRUCTURALCURVEMEMBER("), std::string::npos);
    }
  }
}

// An element of a moved reference or of the active model, read once by the walk and converted in
// place, is what a second read of it converted gives (stairs, feature solids and girderly elements
// alike).
TEST_F(ModelWalk, ElementsReadOnceAreWhatAReadAgainGives) {
  // Ids 41 to 45 at positions 1 to 5; 45 combines the stair label with both flags, so each mark is
  // tried alone and together.
  const std::string elements = R"([
    {"id": 41, "pos": 1, "type": 3, "vertices": [[0, 0, 0], [10, 0, 0]]},
    {"id": 42, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [0, 10, 0]], "label": {"kind": "stair"}},
    {"id": 43, "pos": 3, "type": 3, "vertices": [[0, 0, 0], [0, 0, 10]], "flags": ["featureSolid"]},
    {"id": 44, "pos": 4, "type": 3, "vertices": [[0, 0, 0], [5, 5, 5]], "flags": ["girderly"]},
    {"id": 45, "pos": 5, "type": 3, "vertices": [[0, 0, 0], [5, 0, 5]], "label": {"kind": "stair"},
     "flags": ["featureSolid", "girderly"]}])";
  // The same elements are written as the reference's model R, so both models have the same five
  // elements.
  std::ofstream(Path("r.plx")) << Model("R", elements);
  // The transform's 100 in its fourth place is the shift the check on the first vertex's x below
  // expects from the reference only.
  StartNormally("{}",
                R"(, "references": [{"attachmentId": 1, "number": 1, "file": ")" + Path("r.plx") +
                    R"(", "transform": [1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0]}])",
                elements);
  ASSERT_FALSE(HasFatalFailure());
  HsaModelRefIterator* references = nullptr;
  ASSERT_EQ(hsaModelRefIterator_create(&references, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0),
            HSA_SUCCESS);
  // The first reference of the active model; the design attaches only r.plx.
  PlxModelRef* reference = hsaModelRefIterator_getNext(references);
  hsaModelRefIterator_free(&references);
  ASSERT_NE(reference, nullptr);
  for (PlxModelRef* model : {reference, hsaModelRef_getActive()}) {
    for (uint32_t position = 1; position <= 5; ++position) {
      SCOPED_TRACE(std::to_string(position) + (model == reference ? " of the reference" : " of the active model"));
      // Once as the walk reads it; again from a descriptor that is not that read.
      KCElementDescr* once = nullptr;
      KCElementDescr* again = nullptr;
      uint32_t oncePos = 0, againPos = 0;
      // Two separate reads of the same position.
      ASSERT_EQ(hsaElmdscr_read(&once, position, model, 0, &oncePos), HSA_SUCCESS);
      ASSERT_EQ(hsaElmdscr_read(&again, position, model, 0, &againPos), HSA_SUCCESS);
      // Zeroing its filePos makes `again` a descriptor other than the walk's read, so readElement
      // must read it afresh.
      again->filePos = 0;
      // Only the first call passes true; both must return 1 and agree field by field below.
      ASSERT_EQ(VNIfcExporter_readElement(&once, position, model, &oncePos, true), 1);
      ASSERT_EQ(VNIfcExporter_readElement(&again, position, model, &againPos), 1);
      EXPECT_EQ(once->el.id, again->el.id);
      EXPECT_EQ(once->el.id, 40u + position);
      EXPECT_EQ(once->filePos, again->filePos);
      EXPECT_EQ(once->elementRef, again->elementRef);
      EXPECT_EQ(oncePos, againPos);
      DPoint3d a[2], b[2];
      int na = 2, nb = 2;
      ASSERT_EQ(hsaLinear_extract(a, &na, &once->el, model), HSA_SUCCESS);
      ASSERT_EQ(hsaLinear_extract(b, &nb, &again->el, model), HSA_SUCCESS);
      ASSERT_EQ(na, nb);
      // The first vertex lies at x 100 when read from the reference and at 0 from the active
      // model.
      EXPECT_EQ(a[0].x, model == reference ? 100.0 : 0.0) << "moved with its reference only";
      // Coordinates must be exactly equal, not merely close.
      for (int k = 0; k < na; ++k) EXPECT_TRUE(a[k].x == b[k].x && a[k].y == b[k].y && a[k].z == b[k].z) << k;
      hsaElmdscr_freeAll(&once);
      hsaElmdscr_freeAll(&again);
    }
  }
}

// The stored reference model of "_IFC1" cells is not read: the engine would only take it as the
// sign to leave form and frame products out of the storeys. A damaged one costs the export
// nothing: no reader complains of it and the file is written whole.
TEST_F(ModelWalk, TheStoredReferenceModelIsNotRead) {
  HSA_REQUIRE_SCHEMAS();
  // The cell is named "_IFC1" and its stream holds ISO text broken at "#1=IFCWALL(;".
  const std::string cell = R"({"id": 9, "pos": 2, "type": 2, "name": "_IFC1", "origin": [0, 0, 0],
    "stream": "ISO-10303-21;\\nDATA;\\n#1=IFCWALL(;\\n"})";
  StartNormally("{}", "", std::string("[") + kLine + ", " + cell + "]");
  // Standard error is captured around the export alone, so anything a reader prints there is
  // caught.
  testing::internal::CaptureStderr();
  const bool ran = Keyin(L"ifc export " + W("out/walk.ifc") + L" M:IFC2x3_CV");
  const std::string complaints = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran);
  EXPECT_EQ(complaints, "");
  // The walk still logs its one model, and the file ends with its closing section.
  EXPECT_EQ(ExportedModels("out/walk.ifc.log").size(), 1u);
  EXPECT_NE(otest::ReadFile(Path("out/walk.ifc")).find("END-ISO-10303-21;"), std::string::npos);
}

// Element exporter helpers.
class ElementHelpers : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // Nothing is started when the base fixture failed fatally.
    if (HasFatalFailure()) return;
    // Element 21's second and third vertices differ only by 0.00001 in z; element 22 is a shape of
    // four vertices.
    StartNormally("{}", "",
                  R"([{"id": 21, "pos": 1, "type": 4,
                       "vertices": [[0,0,0], [1000,0,0], [1000,0,0.00001], [1000,1000,0], [0,1000,0]]},
                      {"id": 22, "pos": 2, "type": 6, "vertices": [[0,0,0],[10,0,0],[10,10,0],[0,0,0]]}])");
  }
  // Rows of a data group with the instance GUID in (1, 6).
  static ListModel* Rows(const wchar_t* guid) {
    // Seven columns; of the two rows, only the second gets a text, and only in column 6.
    ListModel* rows = hsaListModel_create(7);
    for (int k = 0; k < 2; ++k) {
      ListRow* row = hsaListRow_create(rows);
      if (k == 1) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, 6), guid);
      hsaListModel_insertRow(rows, row, -1);
    }
    return rows;
  }
};

TEST_F(ElementHelpers, CoincidentPointsOfALineStringGiveNoLine) {
  KCElementDescr* element = Read(1);
  vnlinelist* lines = VNIfcExporter_buildLineList(element);
  ASSERT_NE(lines, nullptr);
  // Five vertices give four segments; the near-coincident pair gives none, leaving 3.
  EXPECT_EQ(hsaVNLineList_getCount(lines), 3);
  hsaVNLineList_free(&lines);
  KCElementDescr* shape = Read(2);
  // The shape gives no line list at all.
  EXPECT_EQ(VNIfcExporter_buildLineList(shape), nullptr);
  hsaElmdscr_freeAll(&shape);
  hsaElmdscr_freeAll(&element);
}

TEST_F(ElementHelpers, GuidFromTheDataGroup) {
  const struct {
    const wchar_t* text;
    int result;
    const wchar_t* guid;  // as the identifier then gives it (null: none set)
  } cases[] = {
      {L"{5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10}", 0, L"5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10"},
      {L"5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10", 0, L"5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10"},
      {L"{", 32768, nullptr},  // used unchanged: no GUID
      {L"", 32768, nullptr},
      {L"\xD800", 32768, nullptr},  // no text to convert: never an error text as GUID
  };
  for (const auto& c : cases) {
    vnidlist* ids = nullptr;
    // A fresh id list for element 21 in each case, so a GUID set in one case cannot carry into the
    // next.
    ASSERT_EQ(hsaVNIdList_construct(&ids, 21), HSA_SUCCESS);
    ListModel* rows = Rows(c.text);
    EXPECT_EQ(VNIfcExporter_setGuidFromListModel(ids, rows), c.result) << pw::ToUtf8(c.text);
    EXPECT_EQ(hsaVNId_hasGuid(hsaVNIdList_getId(ids, 0)), c.guid != nullptr) << pw::ToUtf8(c.text);
    hsaListModel_destroy(rows, true);
    hsaVNIdList_free(&ids);
  }
  // Null arguments give the same result as a text that is no GUID.
  EXPECT_EQ(VNIfcExporter_setGuidFromListModel(nullptr, nullptr), 32768);
  // A lone low surrogate cannot be encoded, so no value is returned rather than a partial text.
  EXPECT_FALSE(VNIfcExporter_encodeText(L"a\xDC00", 65001).has_value());
  // The ü comes out as its two UTF-8 bytes.
  EXPECT_EQ(VNIfcExporter_encodeText(L"Gr\u00fcn", 65001), std::optional<std::string>("Gr\xc3\xbcn"));
}

TEST_F(ElementHelpers, NamesAndCatalogItems) {
  EXPECT_EQ(VNIfcExporter_referenceName(hsaModelRef_getActive(), 1023), L"0, house.plx, Default");
  // The second argument bounds the name's length: 5 keeps the first five characters, "0, ho".
  EXPECT_EQ(VNIfcExporter_referenceName(hsaModelRef_getActive(), 5), L"0, ho");
  KCElementDescr* element = Read(2);
  // The element's name is the reference name, a colon and the element's id.
  EXPECT_EQ(VNIfcExporter_elementName(element), L"0, house.plx, Default:22");
  EXPECT_EQ(VNIfcExporter_elementName(nullptr), L"");
  hsaElmdscr_freeAll(&element);
  const struct {
    const wchar_t* cell;  // row 0, column 1 (null: no rows)
    const wchar_t* part;
    const wchar_t* family;
    const wchar_t* item;  // null: none
  } cases[] = {{L"Item", L"P", L"F", L"Item"},
               {nullptr, L"P", L"F", L"F:P"},
               {nullptr, L"", L"F", L"F:"},
               {nullptr, L"", L"", nullptr},
               {nullptr, nullptr, nullptr, nullptr}};
  // A row's cell text wins over the part and family; without rows the item is "family:part", and
  // none when both are empty or null.
  for (const auto& c : cases) {
    ListModel* rows = nullptr;
    if (c.cell) {
      rows = hsaListModel_create(7);
      ListRow* row = hsaListRow_create(rows);
      hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, 1), c.cell);
      hsaListModel_insertRow(rows, row, -1);
    }
    vnwstringlist* item = VNIfcExporter_catalogItemList(c.part, c.family, rows);
    const wchar_t* text = hsaVNWStringList_getFirst(item);
    EXPECT_EQ(text ? std::wstring(text) : L"<none>", c.item ? c.item : L"<none>");
    hsaVNWStringList_free(&item);
    if (rows) hsaListModel_destroy(rows, true);
  }
}

// The active model's reference name is kept between elements: a design of another file or model
// name is named by its own, and the first design again by its first name. The reference name is
// cut at 1023 UTF-16 units, the element's name at 1033.
TEST_F(ElementHelpers, ElementNamesFollowTheDesignTheyAreIn) {
  // "0, house.plx, " is 14 units, so 14 + 1009 = 1023 just fits and 14 + 1014 = 1028 is cut back
  // to the same 1023 units.
  const std::string fits(1009, 'M'), over(1014, 'M');  // "0, house.plx, " and 1023 or 1028 units
  const std::wstring cut = L"0, house.plx, " + std::wstring(1009, L'M');
  const struct {
    const char* file;
    std::string model;
    uint64_t id;
    std::wstring name;
  } cases[] = {{"house.plx", "Default", 22, L"0, house.plx, Default:22"},
               {"house.plx", "Upper", 22, L"0, house.plx, Upper:22"},
               {"shed.plx", "Upper", 22, L"0, shed.plx, Upper:22"},
               {"house.plx", "Default", 22, L"0, house.plx, Default:22"},
               {"house.plx", over, 22, cut + L":22"},
               {"house.plx", fits, 22, cut + L":22"},
               {"house.plx", fits, 3000000000, cut + L":-12949672"}};  // the identifier as an int
  for (const auto& c : cases) {
    // Each case loads its own design after a reset, so a name kept from the previous case must
    // give way when the file or model name differs.
    hsa::Session::Get().Reset();
    std::string error;
    const std::string text = std::string(R"({"format": "hsa-design/1", "models": [{"name": ")") + c.model +
                             R"(", "elements": [{"id": )" + std::to_string(c.id) + R"(, "pos": 1, "type": 6,
                                 "vertices": [[0,0,0],[10,0,0],[10,10,0],[0,0,0]]}]}]})";
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, Path(c.file), &error)) << error;
    KCElementDescr* element = Read(1);
    ASSERT_NE(element, nullptr);
    // Asked twice, so a name kept from the first call must equal a fresh one.
    for (int again = 0; again < 2; ++again)
      EXPECT_EQ(VNIfcExporter_elementName(element), c.name) << c.file << " " << c.model.size() << " " << again;
    hsaElmdscr_freeAll(&element);
  }
}

TEST_F(ElementHelpers, IdentifiersAreWrittenBackIntoWritableModelsOnly) {
  KCElementDescr* element = Read(2);
  vnidlist* ids = nullptr;
  ASSERT_EQ(hsaVNIdList_construct(&ids, 22), HSA_SUCCESS);
  ListModel* rows = Rows(L"{5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10}");
  ASSERT_EQ(VNIfcExporter_setGuidFromListModel(ids, rows), 0);
  // The GUID set from the rows is written into element 22 of the writable active model.
  VNIfcExporter_storeElementId(&element, ids);
  KCElementDescr* again = Read(2);
  vnidlist* stored = nullptr;
  // The identifiers are rebuilt from a fresh read, so the GUID must have been stored in the model,
  // not only in `ids`.
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&stored, again), HSA_SUCCESS);
  EXPECT_TRUE(hsaVNId_hasGuid(hsaVNIdList_getId(stored, 0)));
  hsaVNIdList_free(&stored);
  hsaElmdscr_freeAll(&again);
  hsaElmdscr_freeAll(&element);

  // A read-only model keeps its elements as they are.
  hsa::Session::Get().Reset();
  // The writable design is loaded, then the session is reset again before the read-only one is
  // loaded.
  LoadDesign("{}", "", R"([{"id": 22, "pos": 1, "type": 6, "vertices": [[0,0,0],[10,0,0],[10,10,0],[0,0,0]]}])");
  hsa::Session::Get().Reset();
  std::string error;
  const std::string text =
      R"({"format": "hsa-design/1", "models": [{"name": "Default", "readOnly": true, "elements": [{"id": 22, "pos": 1,
          "type": 6, "vertices": [[0,0,0],[10,0,0],[10,10,0],[0,0,0]]}]}]})";
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, Path("ro.plx"), &error)) << error;
  element = Read(1);
  // The same `ids`, still holding the GUID, is stored again, now into the read-only model.
  VNIfcExporter_storeElementId(&element, ids);
  again = Read(1);
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&stored, again), HSA_SUCCESS);
  // A fresh read shows no GUID: the read-only model kept its element as it was.
  EXPECT_FALSE(hsaVNId_hasGuid(hsaVNIdList_getId(stored, 0)));
  hsaVNIdList_free(&stored);
  hsaElmdscr_freeAll(&again);
  hsaElmdscr_freeAll(&element);
  // The rows and the id list serve both halves and are freed only here.
  hsaListModel_destroy(rows, true);
  hsaVNIdList_free(&ids);
}

}  // namespace

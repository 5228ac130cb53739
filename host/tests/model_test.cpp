/*
 * Loads JSON-described designs through the host state `S()` and checks the model layer against
 * them: attachment trees and their iterator, parents, transforms, visibility and shared files, the
 * element id index, unit conversion, model queries, and work files. `ModelTest::LoadNested` builds
 * a three-level reference tree that most tests share, and `Iterate` flattens an iterator walk into
 * a list of attachment ids. Each test starts from the loaded state and reads results back through
 * the public `hsa*` calls, the message and design journals, and the files on disk.
 */
#include <hsa/core/element.h>
#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>
#include <hsa/core/model.h>
#include <hsa/core/units.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "helpers.h"

namespace {
using hostest::Design;
using hostest::HostTest;
using hostest::ReadAll;

class ModelTest : public HostTest {
 protected:
  // Active model with attachments 1 (file a, children 11 (file b) -> 111 (file c)) and 2 (file b);
  // 3 points to a missing file.
  void LoadNested() {
    // Each referenced design holds a single line, element 1, from the origin to x 10, which makes
    // transformed coordinates easy to predict.
    const std::string ref =
        R"({"format": "hsa-design/1", "models": [{"name": "R", "units": {"master": 2075, "storage": 2075, "uorPerStorage": 100},
        "elements": [{"id": 1, "type": 3, "vertices": [[0, 0, 0], [10, 0, 0]]}]}]})";
    dir.Write("a.plx", ref);
    dir.Write("b.plx", ref);
    dir.Write("c.plx", ref);
    // Each level gets this transform, a translation of 100 in x. Three nested levels therefore add
    // up to the 300 and 310 that the later tests expect.
    const std::string t = "[1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0]";
    // Attachment 11 has displayed set to false, which later makes 111 invisible from the active
    // model. Attachment 2 carries a logical name and a number, and 3 names a file that is never
    // written.
    const std::string refs =
        R"("references": [
          {"attachmentId": 1, "number": 1, "file": "a.plx", "transform": )" +
        t + R"(, "children": [
            {"attachmentId": 11, "file": "b.plx", "transform": )" +
        t + R"(, "displayed": false, "children": [
              {"attachmentId": 111, "file": "c.plx", "transform": )" +
        t + R"(}]}]},
          {"attachmentId": 2, "number": 2, "file": "b.plx", "logicalName": "B", "description": "bee"},
          {"attachmentId": 3, "file": "missing.plx"}],)";
    std::string error;
    // The design is loaded as main.plx in the test directory, so the relative file names in the
    // references resolve beside it.
    ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1000, 2000, 3000]]})", refs),
                                   dir.File("main.plx"), &error))
        << error;
  }
  std::vector<uint64_t> Iterate(PlxModelRef* model, int option, int depth) {
    HsaModelRefIterator* it = nullptr;
    std::vector<uint64_t> ids;
    // A failed create returns the sentinel {999}, so a refused option can be compared as a plain
    // vector.
    if (hsaModelRefIterator_create(&it, model, option, depth) != HSA_SUCCESS) return {999};
    while (PlxModelRef* m = hsaModelRefIterator_getNext(it)) ids.push_back(hsaModelRef_getAttachmentID(m));
    hsaModelRefIterator_free(&it);
    // Freeing through the address must also null the caller's pointer.
    EXPECT_EQ(it, nullptr);
    return ids;
  }
};

// The id index answers as a map that overwrites, whether ids come in order (kept sorted) or not
// (moved into a hash map at the first id out of order).
TEST(ElementIdIndex, AnswersAsAMap) {
  // Each case feeds ids in an order that exercises the sorted storage, overwrites, or the switch
  // away from sorted order.
  const std::vector<std::vector<uint64_t>> cases = {
      {1, 2, 3, 10, 11, 40},                      // ascending
      {5, 7, 7, 9, 5, 7, 12},                     // the last and earlier ids set again
      {3, 8, 6, 9, 1, 8, 100},                    // one out of order, then more
      {50, 40, 30, 20, 10},                       // descending
      {uint64_t{1} << 62, 2, uint64_t{1} << 62},  // large ids
  };
  // Eight refs are reused in turn, so an id that is set again gets a different ref. In the second
  // case, id 7 is set with refs 1, 2 and 5, and only refs[5] may be found.
  std::vector<std::unique_ptr<ElementRefBase>> refs;
  for (int k = 0; k < 8; ++k) refs.push_back(std::make_unique<ElementRefBase>());
  for (const auto& ids : cases) {
    hsa::core::ElementIdIndex index;
    std::unordered_map<uint64_t, ElementRefBase*> expected;
    // The probes start with ids that are never set, including 1<<63, and grow with every id set.
    // Earlier ids are therefore rechecked after each later Set, including after any change of
    // storage.
    std::vector<uint64_t> probes = {0, 4, 99, 101, uint64_t{1} << 63};
    for (size_t k = 0; k < ids.size(); ++k) {
      ElementRefBase* ref = refs[k % refs.size()].get();
      index.Set(ids[k], ref);
      expected[ids[k]] = ref;
      probes.push_back(ids[k]);
      for (const uint64_t id : probes) {
        const auto it = expected.find(id);
        EXPECT_EQ(index.Find(id), it == expected.end() ? nullptr : it->second) << "id " << id << " after " << k;
        EXPECT_EQ(index.Contains(id), it != expected.end()) << "id " << id << " after " << k;
      }
    }
  }
}

TEST_F(ModelTest, IteratorOptionsAndDepths) {
  LoadNested();
  PlxModelRef* active = hsaModelRef_getActive();
  // Option 2 yields attachments only, and option 3 adds the active model (id 0) first. Depth 0
  // keeps the top level, 1 adds one nested level and -1 has no limit. The order is depth first, so
  // 11 and 111 come before 2.
  struct Case {
    int option, depth;
    std::vector<uint64_t> expected;
  } cases[] = {
      {2, 0, {1, 2, 3}},    {2, 1, {1, 11, 2, 3}},          {2, -1, {1, 11, 111, 2, 3}},
      {3, 0, {0, 1, 2, 3}}, {3, -1, {0, 1, 11, 111, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(Iterate(active, c.option, c.depth), c.expected) << c.option << "/" << c.depth;
  // An option outside the known ones makes create fail, so Iterate returns its sentinel.
  EXPECT_EQ(Iterate(active, 7, 0), std::vector<uint64_t>{999});  // unknown option refused
}

TEST_F(ModelTest, ParentsNestingTransformsAndVisibility) {
  LoadNested();
  PlxModelRef* active = hsaModelRef_getActive();
  HsaModelRefIterator* it = nullptr;
  // With option 2 and unlimited depth the order is 1, 11, 111, 2, 3, so the five calls below take
  // the attachments by position.
  ASSERT_EQ(hsaModelRefIterator_create(&it, active, 2, -1), HSA_SUCCESS);
  PlxModelRef* a1 = hsaModelRefIterator_getNext(it);
  PlxModelRef* a11 = hsaModelRefIterator_getNext(it);
  PlxModelRef* a111 = hsaModelRefIterator_getNext(it);
  PlxModelRef* a2 = hsaModelRefIterator_getNext(it);
  PlxModelRef* a3 = hsaModelRefIterator_getNext(it);
  hsaModelRefIterator_free(&it);

  // Only the active model has no parent, and its attachment id is 0.
  EXPECT_EQ(hsaModelRef_getParent(active), nullptr);
  EXPECT_EQ(hsaModelRef_getAttachmentID(active), 0u);
  EXPECT_EQ(hsaModelRef_getParent(a111), a11);
  EXPECT_EQ(hsaModelRef_getParent(a1), active);
  EXPECT_FALSE(hsaModelRef_isReference(active));
  EXPECT_TRUE(hsaModelRef_isReference(a1));
  EXPECT_FALSE(hsaModelRef_isNestedReference(a1));
  EXPECT_TRUE(hsaModelRef_isNestedReference(a111));
  EXPECT_EQ(hsaRefFile_getInfo(active), nullptr);
  ASSERT_NE(hsaRefFile_getInfo(a2), nullptr);
  EXPECT_EQ(hsaRefFile_getInfo(a2)->GetLogicalName(), L"B");
  EXPECT_EQ(a2->AsPlxAttachmentCP()->GetReferenceNum(), 2);

  Transform t;
  // For the innermost attachment the translation comes out as 300, the sum of the three 100 steps
  // in its chain.
  ASSERT_EQ(Corvane::hsaRefFile_getTransformToParent(&t, a111), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(t.form3d[0][3], 300);
  EXPECT_TRUE(hsaVNModelRef_isReferenceVisible(a1, active));
  // 111 itself is not hidden, but 11 above it was loaded with displayed set to false.
  EXPECT_FALSE(hsaVNModelRef_isReferenceVisible(a111, active));  // its parent is hidden

  // Elements read in master coordinates carry the whole chain of transforms.
  KCElementDescr* d = nullptr;
  // Reading in master coordinates applies the whole chain, so the line's end at x 10 becomes 10 +
  // 3 × 100 = 310.
  ASSERT_EQ(hsaVNElmdscr_readAndTransformToMaster(&d, 1, a111), HSA_SUCCESS);
  DPoint3d pts[4];
  int n = 4;
  // n gives the capacity of pts on input.
  ASSERT_EQ(hsaLinear_extract(pts, &n, &d->el, a111), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(pts[1].x, 310);
  hsaElmdscr_freeAll(&d);

  // A missing reference file: a warning and an attachment without elements.
  EXPECT_EQ(hsaElmdscr_read(&d, 1, a3), HSA_ERROR);
  wchar_t name[256];
  EXPECT_EQ(hsaModelRef_getFileName(a3, name, 256), HSA_ERROR);
  bool warned = false;
  // A warning is any message-centre entry with priority 11.
  for (const auto& e : S().Journal("messageCentre")) warned = warned || e.Number("priority") == 11;
  EXPECT_TRUE(warned);
  // Two attachments of the same file share the read-only loaded file.
  EXPECT_EQ(a11->GetPlxFileP(), a2->GetPlxFileP());
  EXPECT_NE(a1->GetPlxFileP(), a2->GetPlxFileP());
  EXPECT_TRUE(hsaModelRef_isReadOnly(a1));
  EXPECT_EQ(a11->GetPlxFileP()->GetDocument()->GetMoniker()->Compare(*a2->GetPlxFileP()->GetDocument()->GetMoniker()),
            0);
  EXPECT_NE(a1->GetPlxFileP()->GetDocument()->GetMoniker()->Compare(*a2->GetPlxFileP()->GetDocument()->GetMoniker()),
            0);
}

// Each reference reads as a model or an attachment by its own type, as a dynamic cast reads it; an
// attachment shows the model it resolves to.
TEST_F(ModelTest, ReferencesReadByTheirOwnType) {
  LoadNested();
  PlxModelRef* active = hsaModelRef_getActive();
  // nullptr is included so that both casts are checked on null; 999 only labels that case in
  // failure output.
  std::vector<PlxModelRef*> refs = {nullptr, active};
  HsaModelRefIterator* it = nullptr;
  ASSERT_EQ(hsaModelRefIterator_create(&it, active, 2, -1), HSA_SUCCESS);
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it)) refs.push_back(m);
  hsaModelRefIterator_free(&it);
  // The seven entries are null, the active model and the five attachments.
  ASSERT_EQ(refs.size(), 7u);
  for (PlxModelRef* ref : refs) {
    const uint64_t id = ref ? hsaModelRef_getAttachmentID(ref) : 999;
    auto* attachment = dynamic_cast<hsa::core::Attachment*>(ref);
    EXPECT_EQ(hsa::core::AsAttachment(ref), attachment) << id;
    hsa::core::Model* model = hsa::core::AsModel(ref);
    // For an attachment, AsModel yields the model it targets; for any other reference it yields
    // what a dynamic cast to Model gives.
    EXPECT_EQ(model, attachment ? attachment->target : dynamic_cast<hsa::core::Model*>(ref)) << id;
  }
  EXPECT_EQ(hsa::core::AsModel(active), active);
  EXPECT_NE(hsa::core::AsModel(refs[2]), nullptr);      // attachment 1 shows a.plx
  // The last entry is attachment 3, whose file is missing, so it targets no model.
  EXPECT_EQ(hsa::core::AsModel(refs.back()), nullptr);  // the missing file
}

// A chain of references that comes back to a design already in it (the active design, or the
// design of a parent attachment) does not load that design again; other attachments of the same
// files still load.
TEST_F(ModelTest, AChainComingBackToItsOwnDesignLoadsItOnce) {
  const std::string ref =
      R"({"format": "hsa-design/1", "models": [{"name": "R", "elements": [{"id": 1, "type": 3, "vertices": [[0, 0, 0], [10, 0, 0]]}]}]})";
  dir.Write("a.plx", ref);
  dir.Write("b.plx", ref);
  // The link reaches a.plx under another name, to show that a loop is detected by the file reached
  // rather than by the name written.
  std::filesystem::create_symlink(dir.File("a.plx"), dir.File("link-to-a.plx"));
  // 1 names the active design itself, and 21 names a.plx below a.plx. 221 reaches a.plx through
  // the link below 2, and 222 climbs out of the directory and back into main.plx. 3 names b.plx,
  // which also appears inside 2's chain, but it is not its own ancestor, so it loads.
  const std::string refs = R"("references": [
      {"attachmentId": 1, "file": "main.plx"},
      {"attachmentId": 2, "file": "a.plx", "children": [
        {"attachmentId": 21, "file": "./a.plx"},
        {"attachmentId": 22, "file": "b.plx", "children": [
          {"attachmentId": 221, "file": "link-to-a.plx"},
          {"attachmentId": 222, "file": "../)" +
                           std::filesystem::path(dir.File("main.plx")).parent_path().filename().string() +
                           R"(/main.plx"}]}]},
      {"attachmentId": 3, "file": "b.plx"}],)";
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})", refs),
                                 dir.File("main.plx"), &error))
      << error;
  std::map<uint64_t, bool> loaded;
  HsaModelRefIterator* it = nullptr;
  ASSERT_EQ(hsaModelRefIterator_create(&it, hsaModelRef_getActive(), 2, -1), HSA_SUCCESS);
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it)) {
    KCElementDescr* d = nullptr;
    // An attachment counts as loaded when element 1 of its design can be read.
    loaded[hsaModelRef_getAttachmentID(m)] = hsaElmdscr_read(&d, 1, m) == HSA_SUCCESS;
    hsaElmdscr_freeAll(&d);
  }
  hsaModelRefIterator_free(&it);
  const std::map<uint64_t, bool> expected = {{1, false},   {2, true},    {21, false}, {22, true},
                                             {221, false}, {222, false}, {3, true}};
  EXPECT_EQ(loaded, expected);
  // One warning for each attachment left empty, naming its file.
  std::vector<std::string> briefs;
  for (const auto& e : S().Journal("messageCentre"))
    if (e.Number("priority") == 11) briefs.push_back(e.Get("brief"));
  // The four warnings belong to 1, 21, 221 and 222. The path of 222 contains the directory's name,
  // so only the three fixed names are looked up.
  EXPECT_EQ(briefs.size(), 4u);
  for (const char* file : {"main.plx", "./a.plx", "link-to-a.plx"})
    EXPECT_NE(std::find(briefs.begin(), briefs.end(), std::string("Reference not loaded: ") + file), briefs.end())
        << file;
}

TEST_F(ModelTest, UnitConversionFactors) {
  struct Case {
    int a, b;
    // For example, a yard per kilometre gives 1000 / 0.9144, about 1093.6 yards in one kilometre.
    double factor;  // how many a make one b
  } cases[] = {
      {HSA_UNIT_MILLIMETRE, HSA_UNIT_METRE, 1000},
      {HSA_UNIT_METRE, HSA_UNIT_MILLIMETRE, 0.001},
      {HSA_UNIT_FOOT, HSA_UNIT_MILE, 5280},
      {HSA_UNIT_METRE, HSA_UNIT_MILE, 1609.344},
      {HSA_UNIT_INCH, HSA_UNIT_FOOT, 12},
      {HSA_UNIT_CENTIMETRE, HSA_UNIT_INCH, 2.54},
      {HSA_UNIT_MICROMETRE, HSA_UNIT_DECIMETRE, 100000},
      {HSA_UNIT_YARD, HSA_UNIT_KILOMETRE, 1000 / 0.9144},
  };
  for (const auto& c : cases) {
    UnitDefinition a, b;
    ASSERT_EQ(hsaUnits_getStandard(&a, c.a), HSA_SUCCESS);
    ASSERT_EQ(hsaUnits_getStandard(&b, c.b), HSA_SUCCESS);
    double f = 0;
    ASSERT_EQ(hsaUnits_getConversionFactor(&f, &a, &b), HSA_SUCCESS);
    // The tolerance is relative to the factor, so it scales from 0.001 up to 100000.
    EXPECT_NEAR(f, c.factor, 1e-9 * c.factor) << c.a << " per " << c.b;
    double g = 0;
    ASSERT_EQ(b.GetConversionFactorFrom(g, a), HSA_SUCCESS);  // a value in a times g is in b
    // g runs the other way, b per a. For millimetre and metre, g is 0.001, and 0.001 × 1000 = 1.
    EXPECT_NEAR(g * c.factor, 1.0, 1e-12);
    EXPECT_EQ(hsaUnits_getStandardNumber(&a), c.a);
  }
  UnitDefinition u;
  // 1234 is no standard unit number, so u is refused and then given a zero numerator, making it an
  // unusable unit.
  EXPECT_EQ(hsaUnits_getStandard(&u, 1234), HSA_ERROR);
  double f = 42;
  u.numerator = 0;
  UnitDefinition m;
  hsaUnits_getStandard(&m, HSA_UNIT_METRE);
  EXPECT_EQ(hsaUnits_getConversionFactor(&f, &u, &m), HSA_ERROR);
  // On error the output factor keeps its earlier 42.
  EXPECT_EQ(f, 42);  // untouched on failure
}

TEST_F(ModelTest, ModelUnitsRangeAndCounts) {
  // Element 6 is loaded as non-graphic, which the element count below leaves out.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1000, 2000, 3000]]},
      {"id": 6, "type": 37, "graphic": false})"),
                                 "m.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  double perMetre = 0, perStorage = 0, uors = 0;
  // The units of this design give 1000 UORs per metre and per storage unit, and 1 per master unit,
  // so 2.5 master units convert to 2.5 UORs.
  ASSERT_EQ(hsaVNModelRef_getUORsPerMeter(m, &perMetre), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(perMetre, 1000);
  ASSERT_EQ(hsaModelRef_getUorPerStorage(m, &perStorage), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(perStorage, 1000);
  EXPECT_DOUBLE_EQ(hsaModelRef_getUorPerMaster(m), 1);
  ASSERT_EQ(hsaCnv_masterUnitsToUors(&uors, 2.5, m), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(uors, 2.5);
  DRange3d r;
  ASSERT_EQ(hsaModelRef_getRange(m, &r), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(r.high.z, 3000);
  EXPECT_EQ(hsaVNModelRef_getElementCount(m), 1);  // graphic elements only
  EXPECT_EQ(hsaModelRef_getEof(m), 3u);
  wchar_t name[8];
  // The name buffer holds 8 wide characters, terminator included.
  ASSERT_EQ(hsaModelRef_getModelName(m, name, 8), HSA_SUCCESS);
  EXPECT_STREQ(name, L"M");
  // Without a design every query answers "not available".
  S().Reset();
  EXPECT_EQ(hsaModelRef_getActive(), nullptr);
  EXPECT_EQ(hsaModelRef_getRange(nullptr, &r), HSA_ERROR);
  EXPECT_EQ(hsaVNModelRef_getUORsPerMeter(nullptr, &perMetre), HSA_ERROR);
}

TEST_F(ModelTest, WorkFilesAndAttachCoincident) {
  ASSERT_TRUE(
      S().LoadDesignText(Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})"), dir.File("m.plx")));
  PlxModelRef* work = nullptr;
  // An empty path is refused before anything is created.
  ASSERT_EQ(hsaWorkPlx_createFile(&work, L"", 2, nullptr), HSA_ERROR);
  const std::string w = dir.File("w.plx");
  const std::wstring wpath(w.begin(), w.end());
  // The active model is passed as the seed, and the work file takes its units, as checked below.
  ASSERT_EQ(hsaWorkPlx_createFile(&work, wpath.c_str(), 2, hsaModelRef_getActive()), HSA_SUCCESS);
  // While the file is open, creating it again under the same path fails.
  EXPECT_EQ(hsaWorkPlx_createFile(&work, wpath.c_str(), 2, nullptr), HSA_ERROR);  // already open
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaWorkPlx_write(work, d), HSA_SUCCESS);
  hsaElmdscr_freeAll(&d);
  double perMetre = 0;
  ASSERT_EQ(hsaVNModelRef_getUORsPerMeter(work, &perMetre), HSA_SUCCESS);  // seed's units
  EXPECT_DOUBLE_EQ(perMetre, 1000);
  ASSERT_EQ(hsaWorkPlx_closeFile(work), HSA_SUCCESS);
  std::string error;
  // Reopening the file from disk shows that the single element written was saved at close.
  ASSERT_TRUE(S().LoadDesign(dir.File("w.plx"), &error)) << error;
  EXPECT_EQ(hsaVNModelRef_getElementCount(hsaModelRef_getActive()), 1);

  PlxAttachment* a = nullptr;
  // The coincident attachment gets an identity transform and, being the first attachment of this
  // design, id 1.
  ASSERT_EQ(hsaRefFile_attachCoincident(&a, L"m.plx"), HSA_SUCCESS);
  EXPECT_TRUE(a->GetTransformToParent().IsIdentity());
  EXPECT_EQ(hsaModelRef_getAttachmentID(a), 1u);
  ASSERT_EQ(hsaRefFile_detach(a), HSA_SUCCESS);
}

// Closing a work file writes it unless this session saved it since its last change; a change in
// place (a rewrite, or an edit of the stored element that counts a revision) leaves it to be
// written. Each close is journalled as a save either way.
TEST_F(ModelTest, AWorkFileSavedSinceItsLastChangeIsNotWrittenAgainAtClose) {
  ASSERT_TRUE(
      S().LoadDesignText(Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})"), dir.File("m.plx")));
  // A changed inode is taken as proof that close wrote the file again. This relies on each write
  // replacing the file rather than writing into it.
  auto inode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1LL;
  };
  enum Change { kNone, kRewrite, kRevision };
  struct Case {
    const char* name;
    Change change;
    bool written;
  };
  for (const Case& c :
       {Case{"unchanged", kNone, false}, Case{"rewritten", kRewrite, true}, Case{"edited in place", kRevision, true}}) {
    // Each case gets its own file, named by the number of its change kind.
    const std::string path = dir.File(std::string("w-") + std::to_string(c.change) + ".plx");
    const std::wstring wpath(path.begin(), path.end());
    PlxModelRef* work = nullptr;
    ASSERT_EQ(hsaWorkPlx_createFile(&work, wpath.c_str(), 2, hsaModelRef_getActive()), HSA_SUCCESS) << c.name;
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
    ASSERT_EQ(hsaWorkPlx_write(work, d), HSA_SUCCESS);
    // The save right after the write leaves the work file saved since its last change before any
    // case makes its change.
    ASSERT_EQ(hsaSystem_saveDesignFile(), HSA_SUCCESS) << c.name;
    const long long saved = inode(path);
    auto* model = dynamic_cast<hsa::core::Model*>(work);
    ASSERT_NE(model, nullptr);
    ElementRefBase* ref = model->elements.front().get();
    if (c.change == kRewrite) {
      d->el.level = 7;
      // The level of the copy is changed to 7 and the copy is written back over the stored element
      // at its position.
      ASSERT_EQ(hsaElmdscr_rewriteByModelRef(d, nullptr, work, ref->pos), HSA_SUCCESS) << c.name;
    } else if (c.change == kRevision) {
      // The stored descriptor is edited in place, and Changed counts a revision. Without that call
      // the edit would not count as a change.
      hsa::core::Data(ref->descr)["description"] = "edited";
      ref->Changed();
    }
    hsaElmdscr_freeAll(&d);
    // The journal size before close lets the next checks require exactly one new entry, a save,
    // even when nothing is written.
    const size_t saves = S().Journal("design").size();
    ASSERT_EQ(hsaWorkPlx_closeFile(work), HSA_SUCCESS) << c.name;
    EXPECT_EQ(inode(path) != saved, c.written) << c.name;
    const auto journal = S().Journal("design");
    ASSERT_EQ(journal.size(), saves + 1) << c.name;
    EXPECT_EQ(journal.back().Get("action"), "save") << c.name;
    const std::string text = ReadAll(path);
    // The file content shows which change reached the disk: level 7 only after the rewrite,
    // "edited" only after the revision.
    EXPECT_EQ(text.find("\"level\": 7") != std::string::npos, c.change == kRewrite) << c.name;
    EXPECT_EQ(text.find("edited") != std::string::npos, c.change == kRevision) << c.name;
  }
}

}  // namespace

/*
 * Checks that BMElement reports end counts, types, connection cursors and connected elements for
 * mechanical elements loaded from JSON design text. The fixture empties the process-wide host
 * session before and after each test, loads design text, and turns a file position into an element
 * reference by reading a descriptor and keeping only its reference. The cases cover connections
 * that must be named back from the other end, ends seen through a rotated and moved reference
 * attachment, ends moved by transforming a descriptor, ends without origin, and the loader's
 * messages for malformed mechanical records.
 */
#include <hsa/mech/mech.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Corvane::Building::Mechanical::BMElement;

namespace {

// Pipe 10 (ends at x 0 and 2000) meets elbow 11 at x 2000; valve 12 claims the pipe's first end,
// which does not name it back; tee 13 names a missing element and an end the pipe lacks.
const char* const kElements = R"([
  {"id": 10, "pos": 1, "type": 2, "mechanical": {"type": 3, "ends": [
     {"origin": [0, 0, 0], "rotation": [-1, 0, 0, 0, -1, 0, 0, 0, 1], "connectedTo": null},
     {"origin": [2000, 0, 0], "connectedTo": {"elementId": 11, "end": 0}}]}},
  {"id": 11, "pos": 2, "type": 2, "mechanical": {"type": 5, "ends": [
     {"origin": [2000, 0, 0], "connectedTo": {"elementId": 10, "end": 1}},
     {"origin": [2000, 500, 0], "rotation": [0, -1, 0, 1, 0, 0, 0, 0, 1]}]}},
  {"id": 12, "pos": 3, "type": 2, "mechanical": {"type": 7, "ends": [
     {"origin": [0, 0, 0], "connectedTo": {"elementId": 10, "end": 0}}]}},
  {"id": 13, "pos": 4, "type": 2, "mechanical": {"type": 7, "ends": [
     {"origin": [9, 9, 9], "connectedTo": {"elementId": 999, "end": 0}},
     {"origin": [9, 9, 9], "connectedTo": {"elementId": 10, "end": 5}}]}},
  {"id": 14, "pos": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]},
  {"id": 15, "pos": 6, "type": 2, "mechanical": {"type": 1, "ends": [
     {"origin": [5, 5, 5], "connectedTo": {"elementId": 15, "end": 0}}]}}
])";

// Wraps an element array in a one-model design; `rest` is pasted after the models array and before
// the closing brace, so it must begin with a comma, as the references test passes it.
std::string Design(const std::string& elements, const std::string& rest = "") {
  return R"({"format": "hsa-design/1", "models": [{"name": "Default", "elements": )" + elements + "}]" + rest + "}";
}

class Mechanical : public ::testing::Test {
 protected:
  // Session::Get returns a single static session, so state left by an earlier test would otherwise
  // show up in this one.
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override {
    hsa::Session::Get().Reset();
    // Only tests that make a temporary folder set `dir`; the error_code overload keeps a failed
    // removal from throwing during teardown.
    if (!dir.empty()) {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }
  // ASSERT_TRUE in a void helper returns only from Load, so the test is marked failed but its body
  // carries on after a failed load.
  void Load(const std::string& text, const std::string& path = "m.plx") {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, path, &error)) << error;
  }
  // Returns nullptr when no descriptor can be read at `pos`; otherwise the descriptor is freed and
  // only its element reference is returned.
  static ElementRefBase* Ref(uint32_t pos, PlxModelRef* model) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, model) != HSA_SUCCESS) return nullptr;
    ElementRefBase* r = d->elementRef;
    hsaElmdscr_freeAll(&d);
    return r;
  }
  fs::path dir;
};

TEST_F(Mechanical, ConnectionsAgreeOnBothEnds) {
  Load(Design(kElements));
  PlxModelRef* model = hsaModelRef_getActive();
  // Every connection found is named back by the element at the other end.
  int connections = 0;
  // Positions 1 to 4 are the pipe, elbow, valve and tee of kElements; the line and the self-naming
  // element are left to the table below.
  for (uint32_t pos = 1; pos <= 4; ++pos) {
    ElementRefBase* ref = Ref(pos, model);
    ASSERT_NE(ref, nullptr);
    BMElement e(nullptr, ref, pos, model, false);
    for (int i = 0; i < e.GetEndCount(false); ++i) {
      const auto* other = e.GetNthConnectedElement(i);
      if (!other) continue;
      ++connections;
      ASSERT_EQ(other->GetModelRef(), model);
      // The element found is wrapped again from its own reference and file position, so that its
      // end `other->end` can be asked which element it names.
      BMElement o(nullptr, other->GetElementRef(), elementRef_getFilePos(other->GetElementRef()), model);
      const auto* back = o.GetNthConnectedElement(other->end);
      ASSERT_NE(back, nullptr) << "position " << pos << " end " << i;
      EXPECT_EQ(back->GetElementRef(), ref);
      EXPECT_EQ(back->end, i);
    }
  }
  // Pipe end 1 names elbow end 0 and elbow end 0 names pipe end 1; the valve's and tee's claims
  // are not reported, so the loop does not count them.
  EXPECT_EQ(connections, 2);  // the pipe-elbow joint, seen from both sides

  // Each row gives a file position, the expected mechanical type (the record's "type", or 0 for an
  // element without a mechanical record), the end count, and whether each end reports a
  // connection.
  const struct {
    uint32_t pos;
    int type, ends;
    bool connected[2];
    const char* why;
  } cases[] = {
      {1, 3, 2, {false, true}, "the valve's claim on the pipe's first end is not named back"},
      {2, 5, 2, {true, false}, "elbow: second end free (no connectedTo)"},
      {3, 7, 1, {false, false}, "valve: one-sided connection"},
      {4, 7, 2, {false, false}, "tee: missing element, end the pipe lacks"},
      {5, 0, 0, {false, false}, "a line is not mechanical"},
      {6, 1, 1, {false, false}, "an end naming itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ElementRefBase* ref = Ref(c.pos, model);
    // The type read straight from the reference must agree with the wrapper's GetType.
    EXPECT_EQ(hsaBMechElementRef_getType(ref), c.type);
    BMElement e(nullptr, ref, c.pos, model);
    EXPECT_EQ(e.GetType(), c.type);
    ASSERT_EQ(e.GetEndCount(), c.ends);
    for (int i = 0; i < c.ends; ++i) EXPECT_EQ(e.GetNthConnectedElement(i) != nullptr, c.connected[i]) << i;
    // Indexes past the last end and below zero both give null; for the line, with no ends, index 0
    // is already past the end.
    EXPECT_EQ(e.GetNthConnectedElement(c.ends), nullptr);
    EXPECT_EQ(e.GetNthConnectionCursor(c.ends), nullptr);
    EXPECT_EQ(e.GetNthConnectionCursor(-1), nullptr);
  }
  // A null reference reads as type 0, the same as an element that is not mechanical.
  EXPECT_EQ(hsaBMechElementRef_getType(nullptr), 0);
}

TEST_F(Mechanical, CursorsInActiveModelCoordinates) {
  // The pipe in a reference turned a quarter about z and moved 1 m along x.
  std::wstring folder;
  // `dir` is set at once so that TearDown removes the folder even if a later assertion fails.
  ASSERT_TRUE(pw::CreateTempFolder(L"mechtest", &folder));
  dir = pw::NativePath(folder);
  // The referenced design is written beside main.plx, which names it by the relative file name
  // "pipes.plx".
  std::ofstream(dir / "pipes.plx") << Design(kElements);
  Load(Design("[]", R"(, "references": [{"attachmentId": 7, "file": "pipes.plx", "model": "Default",
      "transform": [0, -1, 0, 1000, 1, 0, 0, 0, 0, 0, 1, 0]}])"),
       (dir / "main.plx").string());
  // The active model's children reached through references; the single attachment gives exactly
  // one model ref, which is kept after the list is freed.
  KCModelRefList* list = hsaModelRefList_create();
  ASSERT_EQ(hsaModelRef_appendChildList(list, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0),
            HSA_SUCCESS);
  ASSERT_EQ(list->GetCount(), 1);
  PlxModelRef* ref = list->Get(0);
  hsaModelRefList_free(&list);

  BMElement pipe(nullptr, Ref(1, ref), 1, ref);
  ASSERT_EQ(pipe.GetEndCount(), 2);
  const auto* c0 = pipe.GetNthConnectionCursor(0);
  const auto* c1 = pipe.GetNthConnectionCursor(1);
  ASSERT_TRUE(c0 && c1);
  // The attachment maps (x, y, z) to (1000 - y, x, z): end 0 at (0, 0, 0) goes to (1000, 0, 0),
  // and end 1 at (2000, 0, 0) goes to (1000, 2000, 0).
  EXPECT_EQ(c0->GetOrigin(), (DPoint3d{1000, 0, 0}));
  EXPECT_EQ(c1->GetOrigin(), (DPoint3d{1000, 2000, 0}));
  // First end faced -x in the reference: now -y. Second end: no rotation given, so the attachment's.
  const double want0[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const double want1[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c0->GetRotation().form3d[r][k], want0[r][k]) << r << k;
      EXPECT_EQ(c1->GetRotation().form3d[r][k], want1[r][k]) << r << k;
    }
  // The connection is reported in the reference it was found in.
  const auto* other = pipe.GetNthConnectedElement(1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetModelRef(), ref);
}

TEST_F(Mechanical, TransformingADescriptorMovesItsEnds) {
  Load(Design(kElements));
  KCElementDescr* d = nullptr;
  // Position 2 is the elbow, whose second end sits at (2000, 500, 0) with a quarter-turn rotation.
  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  Transform t;
  // Only the translation column is set, moving the elbow by (100, 0, -50).
  t.form3d[0][3] = 100;
  t.form3d[2][3] = -50;
  ASSERT_EQ(hsaElmdscr_transform(d, &t), HSA_SUCCESS);
  // With a descriptor and no reference, the wrapper reads the ends from the descriptor as
  // transformed, not from the stored element.
  BMElement elbow(d, nullptr, 0, hsaModelRef_getActive());  // the descriptor as it stands
  ASSERT_EQ(elbow.GetEndCount(), 2);
  // (2000, 500, 0) plus (100, 0, -50) gives (2100, 500, -50); the translation leaves the end's
  // rotation entry at -1.
  EXPECT_EQ(elbow.GetNthConnectionCursor(1)->GetOrigin(), (DPoint3d{2100, 500, -50}));
  EXPECT_EQ(elbow.GetNthConnectionCursor(1)->GetRotation().form3d[0][1], -1);
  hsaElmdscr_freeAll(&d);
}

// An end without origin keeps its place among the ends but has no cursor.
TEST_F(Mechanical, EndWithoutOriginHasNoCursor) {
  // The first end's origin is null while the second has one, so the end count stays 2 and only
  // index 0 lacks a cursor.
  Load(Design(R"([{"id": 20, "pos": 1, "type": 2, "mechanical": {"type": 3, "ends": [
     {"origin": null}, {"origin": [2000, 0, 0]}]}}])"));
  BMElement e(nullptr, Ref(1, hsaModelRef_getActive()), 1, hsaModelRef_getActive());
  ASSERT_EQ(e.GetEndCount(), 2);
  EXPECT_EQ(e.GetNthConnectionCursor(0), nullptr);
  ASSERT_NE(e.GetNthConnectionCursor(1), nullptr);
  EXPECT_EQ(e.GetNthConnectionCursor(1)->GetOrigin(), (DPoint3d{2000, 0, 0}));
  // Moving the element leaves the end without origin as it is.
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  Transform t;
  t.form3d[0][3] = 100;
  ASSERT_EQ(hsaElmdscr_transform(d, &t), HSA_SUCCESS);
  BMElement moved(d, nullptr, 0, hsaModelRef_getActive());
  EXPECT_EQ(moved.GetNthConnectionCursor(0), nullptr);
  // Only the end that has an origin moves: 2000 + 100 gives 2100.
  EXPECT_EQ(moved.GetNthConnectionCursor(1)->GetOrigin(), (DPoint3d{2100, 0, 0}));
  hsaElmdscr_freeAll(&d);
}

// Each record is the mechanical part of a one-element design; the load must fail and the error
// must hold the path-qualified message naming the field.
TEST_F(Mechanical, LoaderRefusesBadRecords) {
  const struct {
    const char* record;
    const char* message;
  } cases[] = {
      {R"({"ends": []})", "models[0].elements[0].mechanical: needs type"},
      {R"({"type": 0})", "models[0].elements[0].mechanical.type: must be an integer between 1 and 65535"},
      {R"({"type": 1, "ends": [{"rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1]}]})",
       "models[0].elements[0].mechanical.ends[0]: needs origin"},
      {R"({"type": 1, "ends": [{"origin": [0, 0]}]})",
       "models[0].elements[0].mechanical.ends[0].origin: must be [x, y, z]"},
      {R"({"type": 1, "ends": [{"origin": [0, 0, 0], "rotation": [1, 0, 0]}]})",
       "models[0].elements[0].mechanical.ends[0].rotation: must be 9 numbers"},
      {R"({"type": 1, "ends": [{"origin": [0, 0, 0], "connectedTo": {"elementId": 2}}]})",
       "models[0].elements[0].mechanical.ends[0].connectedTo: needs an end"},
      {R"({"type": 1, "ends": [{"origin": [0, 0, 0], "connectedTo": {"elementId": -2, "end": 0}}]})",
       "models[0].elements[0].mechanical.ends[0].connectedTo: needs an elementId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // Each case starts from an empty session, whatever an earlier case left behind.
    hsa::Session::Get().Reset();
    std::string error;
    const std::string elements = std::string(R"([{"id": 1, "type": 2, "mechanical": )") + c.record + "}]";
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(Design(elements), "m.plx", &error));
    // The error begins with "file:line:column:", so only the path and reason are matched as a
    // substring.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace

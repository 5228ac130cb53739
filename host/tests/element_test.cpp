/*
 * Tests reading, scanning, peeking, copying, transforming, rewriting and adding element
 * descriptors in a design loaded through the fixture's S(), plus geometry extraction and the
 * session selection. Each test loads a design text, takes the active model from
 * hsaModelRef_getActive and drives the hsa element API against it. Every descriptor that is read,
 * duplicated or created is released with hsaElmdscr_freeAll, which also nulls the caller's
 * pointer. ElementTest adds a generator of many line elements and a helper that drains a scan in
 * buffer-sized rounds, recording each round's status.
 */
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/journal.h>
#include <hsa/platform.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "helpers.h"

namespace {
using hostest::Design;
using hostest::HostTest;

class ElementTest : public HostTest {
 protected:
  // n lines at positions 1..n; every third hidden, every fifth non-graphic.
  void LoadLines(int n) {
    // Element k gets id 1000 + k and two vertices; k = 15, 30, … is both hidden and non-graphic,
    // so the two filters overlap.
    std::string els;
    for (int k = 1; k <= n; ++k) {
      if (k > 1) els += ",";
      els += R"({"id": )" + std::to_string(1000 + k) + R"(, "type": 3, "vertices": [[0, 0, 0], [1, 1, 1]])";
      if (k % 3 == 0) els += R"(, "hidden": true)";
      if (k % 5 == 0) els += R"(, "graphic": false)";
      els += "}";
    }
    // ASSERT_TRUE in a void member returns from LoadLines only, so a caller still runs on after a
    // failed load unless it checks for a fatal failure.
    ASSERT_TRUE(S().LoadDesignText(Design(els), "lines.plx"));
  }
  // Calls hsaScanCriteria_scan until it answers anything other than HSA_SCAN_MORE, error codes
  // included. The first call starts afresh and later ones resume. n is the buffer capacity going
  // in and the count written coming out. For example, 2500 matches with a 1024 buffer give rounds
  // of 1024, 1024 and 452, with statuses MORE, MORE, 0.
  std::vector<uint32_t> ScanAll(HsaScanCriteria* c, int bufferSize, std::vector<int>* statuses) {
    std::vector<uint32_t> out, buf(static_cast<size_t>(bufferSize));
    bool resume = false;
    for (;;) {
      // Reset on every round because the scan overwrites n with the count it wrote.
      int n = bufferSize;
      const int rc = hsaScanCriteria_scan(c, buf.data(), &n, resume);
      statuses->push_back(rc);
      // Only the first n entries are valid; the rest of buf holds the previous round's values.
      out.insert(out.end(), buf.begin(), buf.begin() + n);
      if (rc != HSA_SCAN_MORE) break;
      resume = true;
    }
    return out;
  }
};

TEST_F(ElementTest, ScanAnswersMoreWhenTheBufferFillsAndHonoursFilters) {
  LoadLines(2500);
  HsaScanCriteria* c = hsaScanCriteria_create();
  ASSERT_EQ(hsaScanCriteria_setModel(c, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaScanCriteria_setReturnType(c, 1, 0, 1), HSA_SUCCESS);
  std::vector<int> statuses;
  auto all = ScanAll(c, 1024, &statuses);
  EXPECT_EQ(all.size(), 2500u);
  // A third round is needed because 2 × 1024 = 2048 < 2500.
  EXPECT_EQ(statuses, (std::vector<int>{HSA_SCAN_MORE, HSA_SCAN_MORE, 0}));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

  // Graphic section, no hidden elements, stop position 1001.
  hsaScanCriteria_setModelSections(c, 4);
  // Only elements whose hidden property bit is clear pass, and the stop position is exclusive (p <
  // 1001 below).
  hsaScanCriteria_setPropertiesTest(c, 0, HSA_PROP_HIDDEN);
  hsaScanCriteria_setStopFilePos(c, 1001);
  statuses.clear();
  auto some = ScanAll(c, 1024, &statuses);
  size_t expected = 0;
  // Of positions 1..1000, 333 are multiples of 3, 200 are multiples of 5 and 66 are multiples of
  // 15, so 1000 − 467 = 533 pass. That fits one 1024 buffer, hence the single status 0.
  for (int k = 1; k < 1001; ++k) expected += (k % 3 != 0 && k % 5 != 0);
  EXPECT_EQ(some.size(), expected);
  EXPECT_EQ(statuses, (std::vector<int>{0}));
  for (uint32_t p : some) EXPECT_TRUE(p % 3 != 0 && p % 5 != 0 && p < 1001) << p;

  // Exactly a full buffer at the end answers 0, not "more".
  hsaScanCriteria_setStopFilePos(c, UINT32_MAX);
  // Clearing the property test lets hidden elements back in, but section 4 still leaves out every
  // fifth, non-graphic element: 2500 / 5 = 500.
  hsaScanCriteria_setPropertiesTest(c, 0, 0);
  statuses.clear();
  EXPECT_EQ(ScanAll(c, 2500 - 500, &statuses).size(), 2000u);  // 500 non-graphic left out
  EXPECT_EQ(statuses, (std::vector<int>{0}));
  hsaScanCriteria_free(c);
}

TEST_F(ElementTest, ReadDuplicateOperationAndFreeChains) {
  // Position 1 holds the outer cell; its line and its inner cell with the arc (type 16) are
  // components, not separately positioned elements.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 10, "type": 2, "name": "CELL", "origin": [5, 0, 0],
      "components": [{"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}, {"type": 2, "name": "INNER",
      "components": [{"type": 16, "centre": [0, 0, 0], "axis1": 1, "axis2": 1, "sweep": 1}]}]})"),
                                 "c.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  KCElementDescr* d = nullptr;
  EXPECT_EQ(hsaElmdscr_read(&d, 2, m), HSA_ERROR);  // a free position
  uint32_t readPos = 0;
  // With the extra arguments, the read also reports the position it read from.
  ASSERT_EQ(hsaElmdscr_read(&d, 1, m, 0, &readPos), HSA_SUCCESS);
  EXPECT_EQ(readPos, 1u);
  EXPECT_EQ(elementRef_getFilePos(d->elementRef), 1u);
  EXPECT_EQ(d->modelRef, m);
  std::vector<int> types;
  // The visitor records each element's type and returns HSA_ERROR at the arc to stop the
  // traversal. The expected order shows a depth-first, parent-first walk: outer cell, line, inner
  // cell, arc.
  auto visit = [](KCElement* el, void* data) -> int {
    static_cast<std::vector<int>*>(data)->push_back(el->type);
    return el->type == 16 ? HSA_ERROR : 0;
  };
  EXPECT_EQ(hsaElmdscr_operation(d, visit, &types), HSA_ERROR);  // stops at the arc
  EXPECT_EQ(types, (std::vector<int>{2, 3, 2, 16}));
  KCElementDescr* copy = nullptr;
  ASSERT_EQ(hsaElmdscr_duplicate(&copy, d), HSA_SUCCESS);
  Transform t;
  // The translation column comes from the cell's origin [5, 0, 0].
  ASSERT_EQ(hsaElmdscr_extractCellTMatrix(&t, copy), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(t.form3d[0][3], 5);
  hsaElmdscr_freeAll(&d);
  EXPECT_EQ(d, nullptr);
  // The copy's components must survive freeing the original, so duplicate copies the whole chain.
  ASSERT_NE(copy->components, nullptr);  // independent of the freed original
  hsaElmdscr_freeAll(&copy);
}

// A peek is the stored element a read copies: nothing where a read fails, the same header and
// components as the read, and the element as it stands after a rewrite.
TEST_F(ElementTest, APeekIsTheStoredElementThatAReadCopies) {
  // Handler 109 and class 1 are set so the handler id can be checked on both the peek and the
  // read.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 10, "type": 2, "name": "CELL", "level": 3, "class": 1, "handler": 109,
      "components": [{"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}, {"type": 16, "centre": [0, 0, 0],
      "axis1": 1, "axis2": 1, "sweep": 1}]})"),
                                 "c.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  EXPECT_EQ(hsaElmdscr_peek(2, m), nullptr);  // a free position
  EXPECT_EQ(hsaElmdscr_peek(1, nullptr), nullptr);
  const KCElementDescr* peek = hsaElmdscr_peek(1, m);
  ASSERT_NE(peek, nullptr);
  // Repeated peeks return the same stored descriptor pointer, so a peek must not be freed or
  // changed.
  EXPECT_EQ(hsaElmdscr_peek(1, m), peek);  // not a copy
  const auto types = [](const KCElementDescr* d) {
    std::vector<int> t{d->el.type};
    for (const KCElementDescr* c = d->components; c; c = c->next) t.push_back(c->el.type);
    return t;
  };
  KCElementDescr* read = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&read, 1, m), HSA_SUCCESS);
  // Only the header up to the payload is compared byte for byte; the payloads are checked through
  // the component types instead.
  EXPECT_EQ(std::memcmp(&peek->el, &read->el, offsetof(KCElement, payload)), 0);
  EXPECT_EQ(types(peek), types(read));
  EXPECT_EQ(types(peek), (std::vector<int>{2, 3, 16}));
  using Corvane::PlxPlatform::ElementHandlerManager;
  // The handler number sits in the upper 16 bits of the id: 109 << 16.
  EXPECT_EQ(ElementHandlerManager::GetHandlerId(peek), 109u << 16);
  EXPECT_EQ(ElementHandlerManager::GetHandlerId(Corvane::PlxPlatform::ElementHandle(read)), 109u << 16);
  hsaElmdscr_freeAll(&read);
  const DPoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  // Three closed vertices make a shape (type 6), which then replaces the cell at position 1.
  ASSERT_EQ(hsaElmdscr_createFromVertices(&read, pts, 3, true, nullptr), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(read, nullptr, m, 1), HSA_SUCCESS);
  hsaElmdscr_freeAll(&read);
  ASSERT_NE(hsaElmdscr_peek(1, m), nullptr);
  // After the rewrite the stored element is the bare shape, with no components left from the cell.
  EXPECT_EQ(types(hsaElmdscr_peek(1, m)), std::vector<int>{6});
}

// Reads and copies share the stored element's data until one of them changes: a change to any of
// them (a transform, a rewrite of the stored element) reaches that one alone.
TEST_F(ElementTest, ReadsAndCopiesChangeOnlyThemselves) {
  // A two-vertex line string (type 4) whose first x is 0, so every translation shows up directly
  // in firstX.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 4, "vertices": [[0, 0, 0], [1, 0, 0]]})"), "c.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  // Answers -1 when extraction fails, which none of the expected values use, so a failure shows up
  // as a mismatch.
  const auto firstX = [](const KCElementDescr* d) {
    DPoint3d pts[2];
    int n = 2;
    return hsaLinear_extract(pts, &n, &d->el, nullptr) == HSA_SUCCESS ? pts[0].x : -1.0;
  };
  // Reads position 1 afresh on each call and frees it, so it always sees the stored state.
  const auto stored = [&] {
    KCElementDescr* d = nullptr;
    const double x = hsaElmdscr_read(&d, 1, m) == HSA_SUCCESS ? firstX(d) : -1.0;
    hsaElmdscr_freeAll(&d);
    return x;
  };
  KCElementDescr *read = nullptr, *copy = nullptr, *other = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&read, 1, m), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_duplicate(&copy, read), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_read(&other, 1, m), HSA_SUCCESS);
  Transform by10 = Transform::Identity(), by5 = Transform::Identity();
  // form3d[0][3] is the x translation.
  by10.form3d[0][3] = 10;
  by5.form3d[0][3] = 5;
  ASSERT_EQ(hsaElmdscr_transform(copy, &by10), HSA_SUCCESS);
  EXPECT_EQ(firstX(copy), 10);
  EXPECT_EQ(firstX(read), 0);
  EXPECT_EQ(stored(), 0);
  ASSERT_EQ(hsaElmdscr_transform(read, &by5), HSA_SUCCESS);
  EXPECT_EQ(firstX(read), 5);
  EXPECT_EQ(firstX(copy), 10);
  EXPECT_EQ(stored(), 0);
  // The stored element rewritten from the copy: the other read keeps what it read.
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(copy, nullptr, m, 1), HSA_SUCCESS);
  EXPECT_EQ(stored(), 10);
  EXPECT_EQ(firstX(other), 0);
  ASSERT_EQ(hsaElmdscr_transform(copy, &by5), HSA_SUCCESS);
  EXPECT_EQ(stored(), 10);
  // 10 from the first transform plus 5; the stored element stays at 10 because the copy is not
  // tied to it.
  EXPECT_EQ(firstX(copy), 15);
  for (KCElementDescr** d : {&read, &copy, &other}) hsaElmdscr_freeAll(d);
}

// A shared-cell instance's transform: origin, rotation and scale, each optional; a scale without
// a rotation scales the identity.
TEST_F(ElementTest, CellTransformTakesOriginRotationAndScale) {
  // Expected entries of the instance transform: xx, xy, yx and zz from the rotation and scale
  // part, tx from the origin.
  const struct {
    const char* extra;
    double xx, xy, yx, zz, tx;
  } cases[] = {
      {R"("origin": [5, 0, 0])", 1, 0, 0, 1, 5},
      {R"("origin": [0, 0, 0], "scale": 2)", 2, 0, 0, 2, 0},
      {R"("origin": [1, 0, 0], "matrix": [0, -1, 0, 1, 0, 0, 0, 0, 1])", 0, -1, 1, 1, 1},
      {R"("origin": [1, 0, 0], "matrix": [0, -1, 0, 1, 0, 0, 0, 0, 1], "scale": 3)", 0, -3, 3, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    std::string error;
    // A full design text with the shared-cell definition DOT and one instance (type 35). The
    // case's keys are spliced into the instance object before it is closed.
    ASSERT_TRUE(S().LoadDesignText(std::string(R"({"format": "hsa-design/1", "models": [{
      "sharedCellDefinitions": [{"name": "DOT", "label": "", "components": [{"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}]}],
      "elements": [{"id": 1, "type": 35, "name": "DOT", )") +
                                       c.extra + "}]}]}",
                                   "t.plx", &error))
        << error;
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
    Transform t;
    ASSERT_EQ(hsaElmdscr_extractCellTMatrix(&t, d), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(t.form3d[0][0], c.xx);
    EXPECT_DOUBLE_EQ(t.form3d[0][1], c.xy);
    EXPECT_DOUBLE_EQ(t.form3d[1][0], c.yx);
    EXPECT_DOUBLE_EQ(t.form3d[2][2], c.zz);
    EXPECT_DOUBLE_EQ(t.form3d[0][3], c.tx);
    hsaElmdscr_freeAll(&d);
  }
}

TEST_F(ElementTest, LinearExtractHonoursTheBufferAndTypes) {
  std::string verts;
  // Twelve vertices at x = 0..11, so pts[k].x == k.
  for (int k = 0; k < 12; ++k) verts.append(k ? "," : "").append("[").append(std::to_string(k)).append(", 0, 0]");
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 4, "vertices": [)" + verts + R"(]},
      {"id": 2, "type": 17, "text": "t", "origin": [0, 0, 0]})"),
                                 "l.plx"));
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  DPoint3d pts[12];
  int n = 12;
  EXPECT_EQ(hsaLinear_extract(pts, &n, &d->el, nullptr), HSA_SUCCESS);
  EXPECT_EQ(n, 12);
  n = 5;
  // With room for 5, the first 5 vertices are written and n stays 5, yet the call reports
  // HSA_ERROR because not all of them fit.
  EXPECT_EQ(hsaLinear_extract(pts, &n, &d->el, nullptr), HSA_ERROR);  // the first n, and failure
  EXPECT_EQ(n, 5);
  EXPECT_DOUBLE_EQ(pts[4].x, 4);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  n = 12;
  // A text element (type 17) has no vertices to extract.
  EXPECT_EQ(hsaLinear_extract(pts, &n, &d->el, nullptr), HSA_ERROR);
  hsaElmdscr_freeAll(&d);
}

TEST_F(ElementTest, ArcThroughThreePointsExtractsBack) {
  // All three points lie on the circle of radius 10 about the origin, so the arc from a through b
  // to c is a half turn.
  const DPoint3d a{10, 0, 0}, b{0, 10, 0}, c{-10, 0, 0};
  KCElementDescr* arc = nullptr;
  ASSERT_EQ(hsaArc_createByPoints(&arc, &a, &b, &c, nullptr), HSA_SUCCESS);
  double start = 0, sweep = 0, r1 = 0, r2 = 0;
  RotMatrix rot;
  DPoint3d centre, p0, p1, ends[2];
  ASSERT_EQ(hsaArc_extract(ends, &start, &sweep, &r1, &r2, &rot, &centre, &p0, &p1, &arc->el), HSA_SUCCESS);
  EXPECT_NEAR(sweep, M_PI, 1e-12);
  EXPECT_NEAR(r1, 10, 1e-12);
  EXPECT_NEAR(centre.DistanceSquared(DPoint3d{0, 0, 0}), 0, 1e-20);
  EXPECT_NEAR(p0.DistanceSquared(a), 0, 1e-18);
  EXPECT_NEAR(p1.DistanceSquared(c), 0, 1e-18);
  // The tangent at the start, (-sin s, cos s, 0) through the matrix, points towards the middle point.
  DPoint3d tangent{-std::sin(start), std::cos(start), 0};
  rot.multiply(tangent);
  EXPECT_GT(tangent.y, 0.99);
  hsaElmdscr_freeAll(&arc);
  const DPoint3d d{20, 0, 0};
  // a, d and c all lie on the x axis, so no circle passes through them.
  EXPECT_EQ(hsaArc_createByPoints(&arc, &a, &d, &c, nullptr), HSA_ERROR);  // collinear
  KCElementDescr line;
  EXPECT_NE(hsaArc_extract(nullptr, &start, &sweep, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &line.el), 0);
}

TEST_F(ElementTest, AddAndRewriteKeepIdsAndPositions) {
  // A single placeholder element with id 50 at position 3, so a new element goes to position 4.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 50, "pos": 3, "type": 37})"), "w.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  const DPoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_createFromVertices(&d, pts, 3, true, nullptr), HSA_SUCCESS);
  EXPECT_EQ(d->el.type, 6);
  uint64_t id = 0;
  uint32_t pos = 0;
  ASSERT_EQ(hsaElmdscr_add(d, m, &id, &pos), HSA_SUCCESS);
  EXPECT_EQ(id, 100u);  // nextElementId
  EXPECT_EQ(pos, 4u);   // largest position + 1
  d->el.id = 50;        // taken: a new id is given
  ASSERT_EQ(hsaElmdscr_add(d, m, &id, &pos), HSA_SUCCESS);
  EXPECT_EQ(id, 101u);
  // Counts design journal entries beforehand, so only the two rewrites below are measured.
  const size_t before = hsa::TheJournal().OfKind("design").size();
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(d, nullptr, m, 3), HSA_SUCCESS);
  // The rewrite keeps the id already stored at the position (100 at 4, from the first add), not
  // the id the descriptor carries (50).
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(d, nullptr, m, 4), HSA_SUCCESS);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaElmdscr_read(&d, 3, m), HSA_SUCCESS);
  EXPECT_EQ(d->el.type, 6);
  EXPECT_EQ(d->el.id, 50u);  // same id and position
  // Position 99 holds nothing, so the rewrite fails and adds no journal entry.
  EXPECT_EQ(hsaElmdscr_rewriteByModelRef(d, nullptr, m, 99), HSA_ERROR);
  hsaElmdscr_freeAll(&d);
  EXPECT_TRUE(S().DesignChanged());
  // Each rewrite is journalled with its own element and position; a failed one is not.
  const auto design = hsa::TheJournal().OfKind("design");
  ASSERT_EQ(design.size(), before + 2);
  const std::pair<long long, long long> expected[] = {{50, 3}, {100, 4}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(design[before + i].Get("action"), "rewrite");
    EXPECT_EQ(design[before + i].Number("elementId"), expected[i].first);
    EXPECT_EQ(design[before + i].Number("pos"), expected[i].second);
  }
}

TEST_F(ElementTest, SelectionFromTheDesign) {
  // The session block selects only element 2.
  ASSERT_TRUE(S().LoadDesignText(
      Design(R"({"id": 1, "type": 37}, {"id": 2, "type": 37})", R"("session": {"selection": [2]},)"), "s.plx"));
  EXPECT_TRUE(hsaSelect_isActive());
  EXPECT_FALSE(hsaSelect_isElementSelected(1, hsaModelRef_getActive()));
  EXPECT_TRUE(hsaSelect_isElementSelected(2, hsaModelRef_getActive()));
}

}  // namespace

/*
 * Tests geometry helpers and the model structures built on them: transforms, polygon and angle
 * tests, area and distance measures, cells and shared cells, named groups, element handles and
 * handlers, text blocks, file rights and curve ranges. Most tests load a design text through S(),
 * read elements from the active model and free each descriptor with hsaElmdscr_freeAll. Callbacks
 * passed to traversal functions are captureless lambdas, so the state they fill lives in statics.
 */
#include <hsa/core/cell.h>
#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/namedgroup.h>
#include <hsa/platform.h>

#include <cmath>

#include "helpers.h"

namespace {
using hostest::Design;
using hostest::HostTest;
class GeometryTest : public HostTest {};

TEST_F(GeometryTest, TransformsInvertAndMultiply) {
  Transform t;
  const DPoint3d o{10, 20, 30};
  const DVec3d x{0, 2, 0}, y{-1, 0, 0}, z{0, 0, 1};
  // The x axis is (0, 2, 0) and y is (-1, 0, 0), so a point maps to (10 − y, 20 + 2x, 30 + z).
  cvxTransform_initFromOriginAndVectors(&t, &o, &x, &y, &z);
  Transform inv, prod;
  ASSERT_EQ(cvxTransform_invertTransform(&inv, &t), HSA_SUCCESS);
  cvxTransform_multiplyTransformTransform(&prod, &t, &inv);
  EXPECT_TRUE(cvxTransform_isIdentity(&prod));
  Transform singular;
  // Zeroing the second column makes the matrix singular, so inversion must fail.
  cvxTransform_scaleMatrixColumns(&singular, &t, 1, 0, 1);
  EXPECT_EQ(cvxTransform_invertTransform(&inv, &singular), HSA_ERROR);
  Transform mirror;
  // Negating one column flips the handedness.
  cvxTransform_scaleMatrixColumns(&mirror, &t, 1, 1, -1);
  EXPECT_TRUE(hsaTMatrix_containsReflection(&mirror));
  EXPECT_FALSE(hsaTMatrix_containsReflection(&t));
  Transform moved;
  // One unit along the transform's own x axis, (0, 2, 0), raises the y translation from 20 to 22.
  hsaTMatrix_translate(&moved, &t, 1, 0, 0);  // along its own x axis
  EXPECT_DOUBLE_EQ(moved.form3d[1][3], 22);
  DRange3d r, out;
  r.Extend(DPoint3d{0, 0, 0});
  r.Extend(DPoint3d{1, 1, 1});
  // The unit cube maps to x in [9, 10] and y in [20, 22].
  cvxTransform_multiplyRange(&t, &out, &r);
  EXPECT_DOUBLE_EQ(out.low.x, 9);
  EXPECT_DOUBLE_EQ(out.high.y, 22);
  const DPoint3d p1{0, 0, 0}, p2{0, 5, 9};
  cvxTransform_initFrom2Points(&t, &p2, &p1, 0, 1);
  DPoint3d q;
  cvxTransform_multiplyComponents(&t, &q, 1, 0, 0);
  EXPECT_NEAR(q.y, 1, 1e-15);
  EXPECT_NEAR(q.z, 0, 1e-15);
}

TEST_F(GeometryTest, PolygonParityCollinearityAndAngles) {
  const DPoint3d square[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  struct Case {
    DPoint3d p;
    int sign;
  } cases[] = {{{5, 5, 0}, 1}, {{15, 5, 0}, -1},         {{10, 5, 0}, 0},
               {{0, 0, 0}, 0}, {{5, 10.00000001, 0}, 0}, {{-1, -1, 0}, -1}};
  for (const auto& c : cases) {
    const int v = cvxGeom_XYPolygonParity(&c.p, square, 4, 1e-7);
    EXPECT_EQ((v > 0) - (v < 0), c.sign) << c.p.x << "," << c.p.y;
  }
  // The points are out of order, and the last one is 1e-7 off the line, inside the 1e-6 tolerance.
  const DPoint3d line[] = {{5, 5, 5}, {0, 0, 0}, {10, 10, 10}, {2, 2, 2.0000001}};
  EXPECT_TRUE(cvxGeom_isUnorderedDPoint3dArrayColinear(line, 4, 1e-6));
  EXPECT_FALSE(cvxGeom_isUnorderedDPoint3dArrayColinear(square, 4, 1e-6));
  // Angles compare equal modulo a full turn.
  EXPECT_TRUE(cvxTrig_equalAngles(0.5, 0.5 + 4 * M_PI));
  // The expected values match 2π − a, with 0 giving 2π rather than 0.
  EXPECT_DOUBLE_EQ(cvxTrig_complementaryAngle(0), 2 * M_PI);
  EXPECT_DOUBLE_EQ(cvxTrig_complementaryAngle(M_PI / 2), 1.5 * M_PI);
}

TEST_F(GeometryTest, AreaPropertiesOfAShapeWithAHole) {
  // A 4000 × 3000 rectangle at z 500 with a 1000 × 1000 hole. The area is 12e6 − 1e6, the
  // perimeter counts the outline (14000) plus the hole (4000), and the centroid x weighs the
  // outline's 2000 against the hole's 1500.
  ASSERT_TRUE(S().LoadDesignText(
      Design(R"({"id": 1, "type": 6, "vertices": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]],
      "holes": [[[1000, 1000, 500], [2000, 1000, 500], [2000, 2000, 500], [1000, 2000, 500]]]},
      {"id": 2, "type": 14, "components": [{"type": 4, "vertices": [[0, 0, 0], [2, 0, 0], [2, 2, 0]]},
                                           {"type": 3, "vertices": [[2, 2, 0], [0, 0, 0]]}]},
      {"id": 3, "type": 2, "flags": ["groupedHole"], "components": [
        {"type": 6, "vertices": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]]},
        {"type": 6, "vertices": [[1000, 1000, 500], [2000, 1000, 500], [2000, 2000, 500], [1000, 2000, 500]]}]})"),
      "a.plx"));
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  double area = 0, perimeter = 0;
  DPoint3d c;
  ASSERT_EQ(hsaMeasure_areaProperties(d, 1.0, &area, &perimeter, &c), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(area, 12e6 - 1e6);
  EXPECT_DOUBLE_EQ(perimeter, 14000 + 4000);
  EXPECT_NEAR(c.x, (2000 * 12e6 - 1500 * 1e6) / 11e6, 1e-6);
  EXPECT_DOUBLE_EQ(c.z, 500);  // elevation
  DPoint3d closest;
  double dist = 0;
  // The probe is 100 below the bottom edge, so the closest point is on that edge.
  const DPoint3d probe{2000, -100, 500};
  ASSERT_EQ(hsaElmdscr_distanceAtPoint(d, &probe, 1, &closest, &dist), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(dist, 100);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaMeasure_elmDscrArea(d, &area, &perimeter), HSA_SUCCESS);  // complex shape
  EXPECT_DOUBLE_EQ(area, 2);
  EXPECT_EQ(hsaMeasure_elmDscrArea(d->components, &area, &perimeter), HSA_ERROR);  // a line string is no area
  hsaElmdscr_freeAll(&d);
  // A grouped hole (a cell of the outline and its holes) measures as the shape with the hole.
  ASSERT_EQ(hsaElmdscr_read(&d, 3, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaMeasure_areaProperties(d, 1.0, &area, &perimeter, &c), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(area, 12e6 - 1e6);
  EXPECT_DOUBLE_EQ(perimeter, 14000 + 4000);
  EXPECT_NEAR(c.x, (2000 * 12e6 - 1500 * 1e6) / 11e6, 1e-6);
  hsaElmdscr_freeAll(&d);
}

TEST_F(GeometryTest, CellNamesAndDefinitionsInAGivenModel) {
  // An empty model, so the cell and definition below are the only ones.
  ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{"elements": []}]})", dir.File("s.plx")));
  const DPoint3d pts[2] = {{0, 0, 0}, {1, 0, 0}};
  KCElementDescr* line = nullptr;
  ASSERT_EQ(hsaElmdscr_createFromVertices(&line, pts, 2, false, nullptr), HSA_SUCCESS);
  wchar_t name[8];
  // A plain line is not a cell, so getting and setting its name both fail.
  EXPECT_EQ(hsaCell_getName(line, name, 8), HSA_ERROR);  // not a cell
  EXPECT_EQ(hsaCell_setName(line, L"x"), HSA_ERROR);
  KCElementDescr* cell = nullptr;
  ASSERT_EQ(hsaCell_create(&cell, L"first", line, nullptr), HSA_SUCCESS);
  ASSERT_EQ(hsaCell_getName(cell, name, 8), HSA_SUCCESS);
  EXPECT_STREQ(name, L"first");
  ASSERT_EQ(hsaCell_setName(cell, L"#IFC#12345"), HSA_SUCCESS);
  ASSERT_EQ(hsaCell_getName(cell, name, 8), HSA_SUCCESS);
  // The 8-character buffer holds 7 characters plus the terminator.
  EXPECT_STREQ(name, L"#IFC#12");  // cut to the buffer

  PlxModelRef* work = nullptr;
  const std::string w = dir.File("work.plx");
  ASSERT_EQ(hsaWorkPlx_createFile(&work, std::wstring(w.begin(), w.end()).c_str(), 2, hsaModelRef_getActive()),
            HSA_SUCCESS);
  KCElementDescr* out = nullptr;
  ASSERT_EQ(hsaSharedCell_createDefinition(&out, L"DEF", cell, nullptr, work), HSA_SUCCESS);
  // The definition is created in the work file only, and the active model does not see it.
  EXPECT_NE(hsaSharedCell_findDefinition(work, L"DEF"), 0u);
  EXPECT_EQ(hsaSharedCell_findDefinition(hsaModelRef_getActive(), L"DEF"), 0u);
  hsaElmdscr_freeAll(&out);
  EXPECT_EQ(hsaWorkPlx_closeFile(work), HSA_SUCCESS);
}

TEST_F(GeometryTest, SharedCellsExpandToTransformedCopies) {
  // DOT's line end (1, 0, 0) rotated a quarter turn becomes (0, 1, 0), scaled by 2 becomes (0, 2,
  // 0), and moved to the origin becomes (100, 2, 0).
  ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{
      "sharedCellDefinitions": [{"name": "DOT", "label": "", "components": [{"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}]}],
      "elements": [{"id": 1, "type": 35, "name": "DOT", "origin": [100, 0, 0], "matrix": [0, -1, 0, 1, 0, 0, 0, 0, 1], "scale": 2},
                   {"id": 2, "type": 35, "name": "NONE", "origin": [0, 0, 0]}]}]})",
                                 "s.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  EXPECT_NE(hsaSharedCell_findDefinition(m, L"DOT"), 0u);
  EXPECT_EQ(hsaSharedCell_findDefinition(m, L"NONE"), 0u);
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, m), HSA_SUCCESS);
  WString name;
  ASSERT_EQ(hsaVNSharedCell_getNameWString(d, &name), HSA_SUCCESS);
  EXPECT_EQ(name, L"DOT");
  ASSERT_EQ(hsaVNElmdscr_sharedCellToNormalCell(d), HSA_SUCCESS);
  EXPECT_EQ(d->el.type, 2);
  ASSERT_NE(d->components, nullptr);
  DPoint3d pts[2];
  int n = 2;
  ASSERT_EQ(hsaLinear_extract(pts, &n, &d->components->el, m), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(pts[1].x, 100);
  EXPECT_DOUBLE_EQ(pts[1].y, 2);  // rotated a quarter turn and scaled by 2
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaElmdscr_read(&d, 2, m), HSA_SUCCESS);
  // NONE has no definition in the model, so the instance cannot be expanded.
  EXPECT_EQ(hsaVNElmdscr_sharedCellToNormalCell(d), HSA_ERROR);  // no definition
  hsaElmdscr_freeAll(&d);
}

TEST_F(GeometryTest, NamedGroupsWithMembersInAttachments) {
  // A referenced file whose model R holds element 77, which group G reaches through attachment 5.
  dir.Write("r.plx", R"({"format": "hsa-design/1", "models": [{"name": "R", "elements": [{"id": 77, "type": 37}]}]})");
  ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{"elements": [
      {"id": 1, "type": 37}, {"id": 2, "type": 37, "graphic": false}, {"id": 3, "type": 37, "graphic": false}],
      "namedGroups": [{"elementId": 3, "name": "Late", "flags": 32, "members": []},
                      {"elementId": 2, "name": "G", "description": "", "type": "T",
                       "members": [{"elementId": 1}, {"elementId": 77, "attachmentId": 5}]}]}],
      "references": [{"attachmentId": 5, "file": "r.plx", "model": "R"}]})",
                                 dir.File("m.plx")));
  // Static because a captureless lambda, which traverseGroups needs, cannot capture a local.
  static std::vector<std::wstring> names;
  names.clear();
  auto visit = [](KCElementDescr* element, void*) -> int {
    NamedGroup* g = nullptr;
    if (hsaNamedGroup_fromElementDescr(&g, element) != HSA_SUCCESS) return HSA_ERROR;
    wchar_t buf[512];
    hsaNamedGroup_getName(g, buf, 512);
    names.push_back(buf);
    if (hsaNamedGroup_getFlags(g) & HSA_NAMEDGROUP_NOT_EXPORTED) names.back() += L"(not exported)";
    if (names.back() == L"G") {
      EXPECT_EQ(hsaNamedGroup_getMemberCount(g), 2);
      // Members are indexed from 0, so index 1 is the attached member and index 2 is past the end.
      NamedGroupMember* m1 = hsaNamedGroup_getMember(g, 1);
      EXPECT_EQ(hsaModelRef_getAttachmentID(m1->GetModelRefP()), 5u);
      EXPECT_EQ(elementRef_getElementId(m1->GetElementRef()), 77u);
      EXPECT_EQ(hsaNamedGroup_getMember(g, 2), nullptr);
    }
    hsaNamedGroup_free(&g);
    return 0;
  };
  ASSERT_EQ(hsaNamedGroup_traverseGroups(hsaModelRef_getActive(), visit, nullptr), HSA_SUCCESS);
  // Groups come in the file order of their group elements (2, then 3), not in the order of the
  // namedGroups list; flags 32 reads back as not exported.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"G", L"Late(not exported)"}));  // file order of group elements
}

// A group made in a model keeps its name, description and members through a save and a load; a
// member the model lacks, or a group it lacks, is refused.
TEST_F(GeometryTest, NamedGroupsMadeInAModelAreSavedWithTheirMembers) {
  ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{"elements": [
      {"id": 1, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}, {"id": 2, "type": 3, "vertices": [[0, 0, 0], [0, 1, 0]]}]}]})",
                                 dir.File("g.plx")));
  PlxModelRef* model = hsaModelRef_getActive();
  uint64_t group = 0;
  ASSERT_EQ(hsaNamedGroup_create(model, L"Stair 1", L"IfcStair", &group), HSA_SUCCESS);
  // Members are added as 2 then 1 and are expected back in that order after the save and load.
  EXPECT_EQ(hsaNamedGroup_addMember(model, group, 2, 0), HSA_SUCCESS);
  EXPECT_EQ(hsaNamedGroup_addMember(model, group, 1, 0), HSA_SUCCESS);
  // An element id or a group id the model lacks is refused.
  EXPECT_EQ(hsaNamedGroup_addMember(model, group, 99, 0), HSA_ERROR);
  EXPECT_EQ(hsaNamedGroup_addMember(model, 99, 1, 0), HSA_ERROR);
  ASSERT_TRUE(S().SaveDesign());
  std::string error;
  ASSERT_TRUE(S().LoadDesign(dir.File("g.plx"), &error)) << error;
  static std::vector<std::wstring> seen;
  seen.clear();
  auto visit = [](KCElementDescr* element, void*) -> int {
    // Every group element visited is non-graphic.
    EXPECT_FALSE(hsaElement_isGraphic(&element->el));
    NamedGroup* g = nullptr;
    if (hsaNamedGroup_fromElementDescr(&g, element) != HSA_SUCCESS) return HSA_ERROR;
    wchar_t name[64], description[64];
    hsaNamedGroup_getName(g, name, 64);
    hsaNamedGroup_getDescription(g, description, 64);
    seen.push_back(std::wstring(name) + L" / " + description);
    for (int k = 0; k < hsaNamedGroup_getMemberCount(g); ++k)
      seen.push_back(std::to_wstring(elementRef_getElementId(hsaNamedGroup_getMember(g, k)->GetElementRef())));
    hsaNamedGroup_free(&g);
    return 0;
  };
  ASSERT_EQ(hsaNamedGroup_traverseGroups(hsaModelRef_getActive(), visit, nullptr), HSA_SUCCESS);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"Stair 1 / IfcStair", L"2", L"1"}));
}

TEST_F(GeometryTest, ElementHandlesAndHandlers) {
  ASSERT_TRUE(S().LoadDesignText(
      Design(R"({"id": 1, "type": 3, "class": 1, "handler": 109, "vertices": [[0.5, -0.5, 0], [2.5, 1, 0]]},
      {"id": 2, "type": 106, "flags": ["extended"]}, {"id": 3, "type": 37, "graphic": false})"),
      "h.plx"));
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  using namespace Corvane::PlxPlatform;
  // The handle is built from the descriptor, and the descriptor is freed at once; the handle still
  // answers every call below.
  ElementHandle eh(d);
  hsaElmdscr_freeAll(&d);
  EXPECT_EQ(eh.GetElementId(), 1u);
  EXPECT_EQ(ElementHandlerManager::GetHandlerId(eh) >> 16, 109u);
  int64_t r[6];
  ASSERT_EQ(eh.GetIndexRange(r), HSA_SUCCESS);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], -1);
  EXPECT_EQ(r[3], 3);
  ASSERT_NE(eh.GetHandler().GetDisplayHandler(), nullptr);
  ElemDisplayParams params(0);
  eh.GetHandler().GetDisplayHandler()->GetElemDisplayParams(eh, params);
  EXPECT_EQ(params.GetElementClass(), 1);
  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  // The extended flag on element 2 selects an extended element handler.
  EXPECT_NE(dynamic_cast<ExtendedElementHandler*>(&ElementHandle(d).GetHandler()), nullptr);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaElmdscr_read(&d, 3, hsaModelRef_getActive()), HSA_SUCCESS);
  EXPECT_EQ(ElementHandle(d).GetHandler().GetDisplayHandler(), nullptr);  // not graphic
  hsaElmdscr_freeAll(&d);
}

}  // namespace

namespace {

TEST_F(GeometryTest, TextBlocksBecomeTextsOrTextNodes) {
  TextParamWide params;
  TextSizeParam size{100, 200};
  const DPoint3d origin{10, 20, 0};
  HsaTextBlock* b = hsaTextBlock_create(nullptr, &params, &size, &origin);
  KCElementDescr* d = nullptr;
  // A block with no text produces no element.
  EXPECT_EQ(hsaTextBlock_toElement(&d, b), HSA_ERROR);  // empty
  hsaTextBlock_appendText(b, L"one line");
  ASSERT_EQ(hsaTextBlock_toElement(&d, b), HSA_SUCCESS);
  EXPECT_EQ(d->el.type, 17);
  hsaElmdscr_freeAll(&d);
  hsaTextBlock_appendText(b, L"\nsecond");
  ASSERT_EQ(hsaTextBlock_toElement(&d, b), HSA_SUCCESS);
  // Two lines turn the single text (17) into a text node (7) with at least two text components.
  EXPECT_EQ(d->el.type, 7);
  ASSERT_NE(d->components, nullptr);
  ASSERT_NE(d->components->next, nullptr);
  DPoint3d low, high;
  ASSERT_EQ(hsaElmdscr_computeRange(&low, &high, d), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(high.y, 20);
  // The origin is at y 20 with height 200; the low y is 20 − 1.5 × 200 = −280.
  EXPECT_DOUBLE_EQ(low.y, -280);  // the second line 1.5 heights lower
  hsaElmdscr_freeAll(&d);
  hsaTextBlock_free(b);
}

TEST_F(GeometryTest, RightsOnTheMasterFile) {
  // The session denies right 4 and no other.
  ASSERT_TRUE(S().LoadDesignText(Design("", R"("session": {"rights": {"denied": [4]}},)"), "r.plx"));
  // Judging by the journal checks, a last argument of 0 refuses silently and 1 also posts an
  // "Access denied" message.
  EXPECT_EQ(hsaPlxFileObj_checkRights(hsaSystem_getMasterFile(), 2, 1), HSA_SUCCESS);
  EXPECT_EQ(hsaPlxFileObj_checkRights(hsaSystem_getMasterFile(), 4, 0), HSA_ERROR);
  EXPECT_TRUE(S().Journal("messageCentre").empty());
  EXPECT_EQ(hsaPlxFileObj_checkRights(hsaSystem_getMasterFile(), 4, 1), HSA_ERROR);
  EXPECT_EQ(S().Journal("messageCentre").back().Get("brief"), "Access denied");
}

}  // namespace

namespace {
// Curves measured on themselves: B-spline curves (21 from vertices, 27 from poles) and arcs.
TEST_F(GeometryTest, DistanceAndRangeOfCurvesUseTheCurveItself) {
  // Element 1 is an order-3 curve on three poles, which is a parabola, and element 2 is built
  // through the same points. Element 3 is a circle of radius 1000, element 4 a quarter arc from
  // angle 0, and element 5 a half ellipse with semi-axes 2000 and 1000.
  ASSERT_TRUE(S().LoadDesignText(
      Design(R"({"id": 1, "type": 27, "order": 3, "poles": [[0, 0, 0], [1000, 2000, 0], [2000, 0, 0]]},
      {"id": 2, "type": 21, "vertices": [[0, 0, 0], [1000, 2000, 0], [2000, 0, 0]]},
      {"id": 3, "type": 15, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000},
      {"id": 4, "type": 16, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000, "start": 0, "sweep": 1.5707963267948966},
      {"id": 5, "type": 16, "centre": [0, 0, 0], "axis1": 2000, "axis2": 1000, "start": 0, "sweep": 3.141592653589793})"),
      "c.plx"));
  // Parabola apex (1000, 1000) with curvature radius 500; the control polygon is 223.6 away.
  const struct {
    uint32_t pos;
    DPoint3d probe, closest;
    // Worked distances: the circle probe (3000, 4000) is 5000 from the centre, so 5000 − 1000 =
    // 4000. The quarter-arc probe lies outside the sweep, so the closest point is the end (0,
    // 1000). The ellipse probe (0, 3000) is 2000 above the minor-axis end (0, 1000).
    double distance;
  } cases[] = {
      {1, {1000, 1500, 0}, {1000, 1000, 0}, 500},
      {2, {1000, 1500, 0}, {1000, 1000, 0}, 500},
      {1, {-300, -400, 0}, {0, 0, 0}, 500},  // beyond the start: the end point
      {3, {3000, 4000, 0}, {600, 800, 0}, 4000},
      {4, {-1000, -10, 0}, {0, 1000, 0}, std::sqrt(1e6 + 1010.0 * 1010.0)},  // outside the sweep
      {5, {0, 3000, 0}, {0, 1000, 0}, 2000},                                 // ellipse: end of the minor axis
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, c.pos, hsaModelRef_getActive()), HSA_SUCCESS);
    DPoint3d closest;
    double dist = 0;
    ASSERT_EQ(hsaElmdscr_distanceAtPoint(d, &c.probe, 1, &closest, &dist), HSA_SUCCESS);
    EXPECT_NEAR(dist, c.distance, 1e-6);
    EXPECT_NEAR(closest.Distance(c.closest), 0, 1e-4);
    hsaElmdscr_freeAll(&d);
  }
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  DPoint3d low, high;
  // The range follows the poles, so it reaches y 2000 although the curve itself peaks at 1000.
  ASSERT_EQ(hsaElmdscr_computeRange(&low, &high, d), HSA_SUCCESS);  // the hull of the poles
  EXPECT_DOUBLE_EQ(high.y, 2000);
  EXPECT_DOUBLE_EQ(high.x, 2000);
  hsaElmdscr_freeAll(&d);
}
}  // namespace

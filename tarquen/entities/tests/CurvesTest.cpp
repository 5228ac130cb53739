// Curves both ways: host wires written as IFC curves, saved, read back and
// compared with what was written; trims, senses, composite curves, rounding,
// curve sets of element chains, and readers that meet a reference cycle.
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/testing/owned.h>

#include "engine/ViewDefinitionOptions.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcArbitraryProfileDefWithVoids.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcBezierCurve.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCircleHollowProfileDef.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcEllipse.h"
#include "ifc2x3/IfcEllipseProfileDef.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcPolyLoop.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "ifc2x3/IfcVector.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

using BrepList = Owned<hsaVNBrepList_free>;
// Frees through the list pointer's address, the form hsaVNBrepList_free takes, so List can own any
// list the host builds; a null List is not passed to it by unique_ptr.
struct ListDeleter {
  void operator()(vnbreplist* list) const { hsaVNBrepList_free(&list); }
};
using List = std::unique_ptr<vnbreplist, ListDeleter>;
// Writing multiplies metres by this to get host coordinates, and the readers are passed it as
// their length scale, so a curve read back comes out in the same units as the wire it was written
// from.
constexpr double kUor = 10000.0;  // units of resolution per metre
// Radians per degree: it turns degree literals into the radians Arc takes, and passed as a
// reader's angle scale it makes trim parameters count in degrees.
constexpr double kDegree = std::numbers::pi / 180.0;

// A placement whose x axis is turned by angle (radians) about z and whose origin is (x, y) in host
// units. With down, the y column and the z axis are negated, so a sweep that runs
// counter-clockwise in the frame runs clockwise seen from above. For example, angle 0 with down
// maps the local point (cos t, sin t) to (cos t, -sin t), the world angle -t.
Transform Frame(double x, double y, double angle, bool down = false) {
  Transform t = Transform::Identity();
  const double c = std::cos(angle), s = std::sin(angle), flip = down ? -1.0 : 1.0;
  t.form3d[0][0] = c;
  t.form3d[1][0] = s;
  t.form3d[0][1] = -s * flip;
  t.form3d[1][1] = c * flip;
  // Negating z along with y keeps the determinant at +1: c·c·flip² + s·s·flip² = 1, so the frame
  // stays right-handed.
  t.form3d[2][2] = flip;
  t.form3d[0][3] = x;
  t.form3d[1][3] = y;
  return t;
}

// An arc stroked at its own point tolerance, or at the one given (the import's to compare with
// what the import reads).
List Arc(const Transform& frame, double r1, double r2, double start, double end, double chord = 0.0) {
  vnbreplist* arc = nullptr;
  // EXPECT rather than ASSERT, since ASSERT cannot return a value; on failure arc stays null and
  // the List returned is empty, which later checks then catch.
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&arc, &frame, r1, r2, start, end, chord), 0);
  return List(arc);
}

// One line string through the points, in their order.
List Wire(const std::vector<DPoint3d>& points) {
  vnbreplist* wire = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromLineStringList(&wire, points.data(), static_cast<int>(points.size())), 0);
  return List(wire);
}

// Appends a copy of list's B-reps to out.
void Append(List& out, vnbreplist* list) {
  // Appending a duplicate leaves list with its own owner, so the caller's List for it still frees
  // it.
  vnbreplist* copy = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&copy, list), 0);
  // out keeps ownership; append is given only the raw pointer.
  vnbreplist* held = out.get();
  ASSERT_EQ(hsaVNBrepList_append(held, &copy), 0);
}

// The points a list of wires runs through, in order: an exact arc sampled at
// 17 parameters from its start to its end, any other wire by its vertices.
std::vector<DPoint3d> Trace(vnbreplist* list) {
  std::vector<DPoint3d> out;
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b)) {
    Transform frame;
    double r1 = 0, r2 = 0, start = 0, end = 0;
    // Arcs are sampled from their parameters; a nonzero answer means the B-rep is not an exact arc
    // and it falls through to its line strings.
    if (hsaVNBrep_getArcParameters(b, &frame, &r1, &r2, &start, &end) == 0) {
      // k runs 0..16, so both ends are included: with start 0 and end 90 degrees, k = 4 samples
      // 22.5 degrees. Sampling is even in parameter, not in length.
      for (int k = 0; k <= 16; ++k) {
        DPoint3d p;
        hsaVNArc_evaluate(&frame, r1, r2, start + (end - start) * k / 16, &p);
        out.push_back(p);
      }
      // Keeps an arc from also being added through its line strings.
      continue;
    }
    Owned<hsaVNLineStringList_free> strings;
    // A B-rep that is neither is skipped, leaving the trace shorter; ExpectSameTrace's size check
    // then reports it.
    if (hsaVNBrep_getLineStringList(b, strings.Out()) != 0) continue;
    for (vnlinestring* s = hsaVNLineStringList_getNext(strings, nullptr); s;
         s = hsaVNLineStringList_getNext(strings, s)) {
      // The count sizes the buffer before the points are copied out.
      int n = hsaVNLineString_getPointCount(s);
      std::vector<DPoint3d> points(static_cast<size_t>(n));
      hsaVNLineString_getPoints(s, points.data(), &n);
      out.insert(out.end(), points.begin(), points.end());
    }
  }
  return out;
}

// Same points within 1e-9 of the size of what was written.
void ExpectSameTrace(const std::vector<DPoint3d>& got, const std::vector<DPoint3d>& want, const std::string& label) {
  // ASSERT here, so the loop below never indexes past the shorter vector.
  ASSERT_EQ(got.size(), want.size()) << label;
  DRange3d range = DRange3d::Empty();
  for (const DPoint3d& p : want) range.Extend(p);
  // The tolerance scales with the bounding box of the wanted points, with a floor of one host
  // unit: a box 50000 units across gives 5e-5.
  const double tolerance = 1e-9 * std::max(range.DiagonalDistance(), 1.0);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LE(got[i].Distance(want[i]), tolerance) << label << " point " << i << ": (" << got[i].x << ", " << got[i].y
                                                   << ") for (" << want[i].x << ", " << want[i].y << ")";
}

// The first B-rep must be an arc; fraction 0 is its start, 1 its end and 0.5 the middle of its
// parameter range, which on an ellipse is not the middle by length.
DPoint3d Evaluate(vnbreplist* arc, double fraction) {
  Transform frame;
  double r1 = 0, r2 = 0, start = 0, end = 0;
  DPoint3d p{};
  // If the B-rep is no arc the expectation fails and the zeroed parameters are evaluated, giving a
  // point that fails the caller's check too.
  EXPECT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(arc, 0), &frame, &r1, &r2, &start, &end), 0);
  hsaVNArc_evaluate(&frame, r1, r2, start + (end - start) * fraction, &p);
  return p;
}

// Checks x and y only; z is not compared.
void ExpectNear(const DPoint3d& got, double x, double y, const std::string& label, double tolerance = 1e-6) {
  EXPECT_NEAR(got.x, x, tolerance) << label;
  EXPECT_NEAR(got.y, y, tolerance) << label;
}

// Keeps only parameter-value members, in order, skipping cartesian points, so a trim that holds
// both gives one value.
std::vector<double> Parameters(const stepkit::typed::SelectAggregate<IfcTrimmingSelect>& trims) {
  std::vector<double> out;
  for (size_t i = 0; i < trims.size(); ++i)
    if (trims[i].is__IfcParameterValue()) out.push_back(trims[i]._IfcParameterValue());
  return out;
}

// The class of an instance (the generated classes' Domain() names their own).
RoseDomain* TypeOf(RoseObject* object) { return object ? object->Domain() : nullptr; }

// Each test starts from a freshly loaded design opened as the current model; several tests add to
// the model's journal, and the message checks read it.
class Curves : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A skipped fixture loads nothing, and the test body is not run.
    if (IsSkipped()) return;
    LoadDesign();
    OpenAsCurrent("curves");
  }

  // A trimmed circle or ellipse written by hand, in metres and degrees.
  IfcTrimmedCurve* TrimmedConic(double r1, double r2, double trim1, double trim2, bool sense,
                                IfcTrimmingPreference preference = IfcTrimmingPreference_PARAMETER) {
    // Equal radii make a circle, different ones an ellipse; radii go in as host units (metres
    // times kUor), while trims stay as given and count in degrees when read with kDegree.
    // TrimmedConic(1, 1, 270, 90, true) is a circle of 10000 units trimmed from 270 to 90 degrees.
    auto* curve = IfcTrimmedCurve::Create(Design());
    const Transform identity = Transform::Identity();
    if (r1 == r2) {
      auto* circle = IfcCircle::Create(Design());
      const double radius = r1 * kUor;
      EXPECT_EQ(circle->SetFromArc(&identity, &radius, 2), 0);
      curve->BasisCurve(circle);
    } else {
      auto* ellipse = IfcEllipse::Create(Design());
      const double a = r1 * kUor, b = r2 * kUor;
      EXPECT_EQ(ellipse->SetFromArc(&identity, &a, &b, 2), 0);
      curve->BasisCurve(ellipse);
    }
    // One parameter-value select is pushed onto each of Trim1 and Trim2, in that order.
    for (auto [trims, value] : {std::pair{curve->init_Trim1(), trim1}, std::pair{curve->init_Trim2(), trim2}}) {
      IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
      trim._IfcParameterValue(value);
      trims.push_back(trim);
    }
    curve->SenseAgreement(sense ? ROSE_TRUE : ROSE_FALSE);
    // PARAMETER by default; the tests also pass UNSPECIFIED and CARTESIAN to see how a reader
    // treats each preference.
    curve->MasterRepresentation(preference);
    return curve;
  }

  // Saves the curves as one curve-set representation of a proxy, checks the
  // file and reads it back: the curves read, in the order written.
  std::vector<IfcRepresentationItem*> WriteAndReadBack(const std::vector<IfcRepresentationItem*>& items) {
    // Every item goes into a single representation of a single shape shown on the product.
    auto* shape = IfcProductDefinitionShape::Create(Design());
    auto* representation = IfcShapeRepresentation::Create(Design());
    auto list = representation->init_Items();
    for (IfcRepresentationItem* item : items) list.push_back(item);
    representation->RepresentationIdentifier("Annotation");
    representation->RepresentationType("GeometricCurveSet");
    // Set after the identifier, from which the context is taken.
    representation->SetContextFromIdentifier();
    shape->init_Representations().push_back(representation);
    ShowOnProduct(shape);
    // Saving writes the file under the scratch path read next; the schema check comes before the
    // read.
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    const std::string path = (m_scratch->Path() / "curves.ifc").string();
    hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
    // Kept in the fixture so a test can also look up other instances in the file it read, as the
    // poly loop test does.
    m_read = RoseDesign::Read(path);
    std::vector<IfcRepresentationItem*> back;
    if (!m_read) {
      ADD_FAILURE() << "cannot read " << path;
      return back;
    }
    // The last representation in the file read is taken as the one just written; with none, an
    // empty list is returned and the caller's size check fails.
    auto* again = tarquen::testing::Last<IfcShapeRepresentation>(m_read);
    if (!again) return back;
    const auto readItems = again->Items();
    for (size_t i = 0; i < readItems.size(); ++i) back.push_back(readItems[i]);
    return back;
  }

  // A view definition that leaves ellipses out, current until the test ends.
  void ExcludeEllipses() {
    m_filter = std::make_unique<Scratch>("filter");
    // Binary mode keeps the line break a single \n on every platform.
    std::ofstream(m_filter->Path() / "IFC_Test.set", std::ios::binary) << "VERSION 2.2;\nEXCLUDE_DOMAIN IfcEllipse;";
    // The directory is given with a trailing separator, with the file name in the second variable.
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_filter->Path().wstring() + L"/");
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
    // Held in the fixture so the filter stays loaded while the test writes curves.
    m_options = std::make_unique<ViewDefinitionOptions>(m_model);
    m_options->Load();
    ASSERT_FALSE(m_options->IsEntityTypeAllowed(IfcEllipse::Domain()));
  }
  // The options, built from m_model, are released before the base teardown.
  void TearDown() override {
    m_options.reset();
    ModelFixture::TearDown();
  }

  // Null until WriteAndReadBack reads a file.
  RoseDesign* m_read = nullptr;  // the file read back
  std::unique_ptr<Scratch> m_filter;
  std::unique_ptr<ViewDefinitionOptions> m_options;
};

// ---------------------------------------------------------------------------
// Round trips.

TEST_F(Curves, CurvesAndLoopsComeBackAsTheyWereWritten) {
  // Host units: origin (2 m, -0.5 m), turned 0.3 radians.
  const Transform level = Frame(20000, -5000, 0.3);
  // Each wire, how it is converted, and the IFC class its curve must have.
  struct Case {
    const char* label;
    List wire;
    // Passed to IfcCurve_createFromWireBrep: with it, a two-point wire becomes a trimmed line;
    // without it, a line string becomes a polyline.
    bool lineStringMode;
    RoseDomain* type;  // of the curve written
  };
  // A start angle above the end gives a clockwise arc; the full circle made as an arc still writes
  // a trimmed curve, unlike IfcCurve_createFromBrepList, which writes a circle.
  Case cases[] = {
      {"line", Wire({{1000, 2000, 0}, {31000, -7000, 0}}), true, IfcTrimmedCurve::Domain()},
      {"line string", Wire({{0, 0, 0}, {40000, 0, 0}, {40000, 25000, 0}, {-3000, 12000, 0}}), false,
       IfcPolyline::Domain()},
      {"arc counter-clockwise", Arc(level, 15000, 15000, 20 * kDegree, 150 * kDegree), false,
       IfcTrimmedCurve::Domain()},
      {"arc clockwise", Arc(level, 15000, 15000, 150 * kDegree, -60 * kDegree), false, IfcTrimmedCurve::Domain()},
      {"full circle as an arc", Arc(level, 8000, 8000, 0.0, 2 * std::numbers::pi), false, IfcTrimmedCurve::Domain()},
      {"arc of a frame pointing down", Arc(Frame(-4000, 3000, 1.1, true), 12000, 12000, 10 * kDegree, 200 * kDegree),
       false, IfcTrimmedCurve::Domain()},
      {"clockwise, pointing down", Arc(Frame(-4000, 3000, 1.1, true), 12000, 12000, 300 * kDegree, 100 * kDegree),
       false, IfcTrimmedCurve::Domain()},
      {"ellipse, first semi-axis larger", Arc(level, 30000, 10000, 30 * kDegree, 250 * kDegree), false,
       IfcTrimmedCurve::Domain()},
      {"ellipse, second semi-axis larger", Arc(level, 10000, 30000, -40 * kDegree, 100 * kDegree), false,
       IfcTrimmedCurve::Domain()},
      {"ellipse clockwise, pointing down", Arc(Frame(0, 0, -0.7, true), 10000, 25000, 80 * kDegree, -70 * kDegree),
       false, IfcTrimmedCurve::Domain()},
  };
  // A poly loop goes into the same file, on its own.
  const std::vector<DPoint3d> corners = {{0, 0, 0}, {20000, 0, 5000}, {20000, 15000, 5000}, {-2000, 15000, 0}};
  // The loop is only created in the design, not added to the representation; after the save it is
  // found in the file read back.
  Owned<hsaVNPolyList_free> polygon;
  ASSERT_EQ(hsaVNPolyList_construct(polygon.Out(), corners.data(), 4), 0);
  ASSERT_EQ(IfcPolyLoop::Create(Design())->SetFromPoly(hsaVNPolyList_getPoly(polygon, 0)), 0);
  std::vector<IfcRepresentationItem*> written;
  for (Case& c : cases) {
    // Each case's list holds one wire, its first B-rep.
    IfcCurve* curve = IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(c.wire.get(), 0), c.lineStringMode);
    ASSERT_NE(curve, nullptr) << c.label;
    EXPECT_EQ(TypeOf(curve), c.type) << c.label;
    written.push_back(curve);
  }
  // Composite curves of several wires: read back, the sheet the wires bound (stroked as the
  // import strokes).
  List halfDisc = Arc(level, 15000, 15000, 0, std::numbers::pi, CurveChordTolerance());
  // The arc from 0 to pi runs from local (15000, 0) to (-15000, 0), so this diameter closes it.
  List diameter = Wire({level.Multiply(DPoint3d{-15000, 0, 0}), level.Multiply(DPoint3d{15000, 0, 0})});
  Append(halfDisc, diameter.get());
  List square = Wire({{0, 0, 0}, {20000, 0, 0}});
  // The sides are listed out of order (left before right), so the writer must chain them: bottom,
  // right, top, left.
  for (const std::vector<DPoint3d>& side : std::vector<std::vector<DPoint3d>>{
           {{0, 20000, 0}, {0, 0, 0}}, {{20000, 0, 0}, {20000, 20000, 0}}, {{20000, 20000, 0}, {0, 20000, 0}}}) {
    List piece = Wire(side);
    Append(square, piece.get());
  }
  const std::pair<const char*, vnbreplist*> outlines[] = {{"half disc", halfDisc.get()}, {"square", square.get()}};
  for (const auto& [label, wires] : outlines) {
    // Several wires make a composite curve.
    IfcCurve* curve = IfcCurve_createFromBrepList(wires);
    ASSERT_NE(curve, nullptr) << label;
    EXPECT_EQ(TypeOf(curve), IfcCompositeCurve::Domain()) << label;
    written.push_back(curve);
  }
  const std::vector<IfcRepresentationItem*> back = WriteAndReadBack(written);
  // Ten cases and two outlines; the poly loop is not one of the items.
  ASSERT_EQ(back.size(), std::size(cases) + std::size(outlines));
  for (size_t i = 0; i < std::size(cases); ++i) {
    BrepList read;
    // Read with the same scales the wires were written at, so the traces compare in host units.
    ASSERT_EQ(back[i]->GetBrepList(read.Out(), kUor, kDegree), 0) << cases[i].label;
    ExpectSameTrace(Trace(read), Trace(cases[i].wire.get()), cases[i].label);
  }
  for (size_t i = 0; i < std::size(outlines); ++i) {
    const auto& [label, wires] = outlines[i];
    BrepList read, expected;
    ASSERT_EQ(back[std::size(cases) + i]->GetBrepList(read.Out(), kUor, kDegree), 0) << label;
    // The expected sheet is built straight from the written wires.
    ASSERT_EQ(hsaVNBrepList_constructSheetFromWireBreps(expected.Out(), wires), 0) << label;
    double perimeter[2] = {}, area[2] = {};
    ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(read, &perimeter[0], &area[0], nullptr), 0) << label;
    ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(expected, &perimeter[1], &area[1], nullptr), 0) << label;
    // Relative tolerances of 1e-9, since both sheets come from the same strokes.
    EXPECT_NEAR(area[0], area[1], 1e-9 * area[1]) << label;
    EXPECT_NEAR(perimeter[0], perimeter[1], 1e-9 * perimeter[1]) << label;
  }
  // The loop read back, not the one created above.
  auto* loop = tarquen::testing::Last<IfcPolyLoop>(m_read);
  ASSERT_NE(loop, nullptr);
  Owned<hsaVNPolyList_free> loopBack;
  ASSERT_EQ(loop->GetPolyList(loopBack.Out(), kUor), 0);
  std::vector<DPoint3d> got(4);
  // getPoints answers the count copied, 4 here.
  ASSERT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(loopBack, 0), got.data(), 4), 4);
  ExpectSameTrace(got, corners, "poly loop");
}

// Trimmed curves of other tools' files: each arc ends where its trims say,
// in the sense the curve agrees with; closed composite curves read as sheets.
TEST_F(Curves, TrimmedAndCompositeCurvesOfSampleFilesEndAtTheirTrims) {
  // The expected counts are of the sample files' instances; if the files change, these numbers
  // must follow.
  const struct {
    const char* file;
    // duplex.ifc measures angles in degrees, Roof-01_BCAD.ifc in radians.
    double angleScale;  // the file's plane angle unit in radians
    size_t trimmed, composite;
  } samples[] = {{"duplex.ifc", kDegree, 96, 44}, {"Roof-01_BCAD.ifc", 1.0, 2, 2}};
  for (const auto& sample : samples) {
    const std::string path = std::string(HSA_SAMPLES_DIR) + "/" + sample.file;
    // A missing file skips the whole test, including any sample not yet checked.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
    RoseDesign* design = RoseDesign::Read(path);
    ASSERT_NE(design, nullptr) << path;
    size_t trimmedCount = 0, compositeCount = 0;
    RoseCursor trimmedCurves(design, IfcTrimmedCurve::Domain());
    while (auto* curve = rose_cast<IfcTrimmedCurve>(trimmedCurves.Next())) {
      ++trimmedCount;
      const std::string label = std::string(sample.file) + " #" + std::to_string(curve->EntityId());
      BrepList wire;
      // Length scale 1.0, so trace points and trim points are both in file units.
      ASSERT_EQ(curve->GetBrepList(wire.Out(), 1.0, sample.angleScale), 0) << label;
      const std::vector<DPoint3d> trace = Trace(wire);
      ASSERT_GE(trace.size(), 2u) << label;
      DPoint3d ends[2];
      const stepkit::typed::SelectAggregate<IfcTrimmingSelect> trims[2] = {curve->Trim1(), curve->Trim2()};
      for (int end = 0; end < 2; ++end) {
        // A cartesian preference reads the first member of each trim as a point; otherwise each
        // trim must hold exactly one parameter, turned into a point on the basis curve.
        if (curve->MasterRepresentation() == IfcTrimmingPreference_CARTESIAN) {
          ASSERT_EQ(trims[end][0]._IfcCartesianPoint()->GetScaledPoint3d(&ends[end], 1.0), 0) << label;
        } else {
          const std::vector<double> t = Parameters(trims[end]);
          ASSERT_EQ(t.size(), 1u) << label;
          ASSERT_EQ(curve->BasisCurve()->PointAtParameter(&ends[end], t[0], 1.0, sample.angleScale), 0) << label;
        }
      }
      // Whatever the sense, the trace must start at Trim1's point and end at Trim2's; a curve
      // against its sense runs between them the other way round the basis.
      ExpectNear(trace.front(), ends[0].x, ends[0].y, label + " start", 1e-6);
      ExpectNear(trace.back(), ends[1].x, ends[1].y, label + " end", 1e-6);
    }
    RoseCursor composites(design, IfcCompositeCurve::Domain());
    while (auto* curve = rose_cast<IfcCompositeCurve>(composites.Next())) {
      ++compositeCount;
      BrepList sheet;
      // Every composite curve in these samples must read as a sheet of positive area, so each must
      // be closed.
      ASSERT_EQ(curve->GetBrepList(sheet.Out(), 1.0, sample.angleScale), 0) << sample.file << " #" << curve->EntityId();
      double perimeter = 0, area = 0;
      ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(sheet, &perimeter, &area, nullptr), 0);
      EXPECT_GT(area, 0.0);
    }
    EXPECT_EQ(trimmedCount, sample.trimmed) << sample.file;
    EXPECT_EQ(compositeCount, sample.composite) << sample.file;
  }
}

// ---------------------------------------------------------------------------
// Trims and senses.

// The curves the import reads come in stroked as its chord tolerance needs (a millimetre, in host
// units of the design read into, whatever they are), 15 degrees a chord at most, whatever the
// writer's parameterisation: trims by parameter in degrees or radians or by point, either sense,
// whole conics, composite curves, and the profiles of circles, ellipses and rounded outlines. The
// points of each loop, alike in designs of 10 and of 1,000 host units a millimetre, and alike from
// files in metres and in millimetres (the model's scale then host units a millimetre, as the
// import sets it).
TEST_F(Curves, ArcsReadAreStrokedAsTheChordToleranceNeeds) {
  // Both are reset by the unit loop below, and the lambdas capture by reference, so each case
  // builds its instances in the current units. With a file in millimetres, inFile is 1000 and a
  // 0.01 m radius is written as 10.
  double inFile = 1.0;        // the file's length units a metre
  double lengthScale = kUor;  // host units a length unit of the file
  const auto point = [&](double x, double y) {
    auto* p = IfcCartesianPoint::Create(Design());
    auto list = p->init_Coordinates();
    list.push_back(x * inFile);
    list.push_back(y * inFile);
    return p;
  };
  const auto axes = [&](double x, double y) {
    auto* a = IfcAxis2Placement2D::Create(Design());
    a->Location(point(x, y));
    return a;
  };
  const auto circle = [&](double x, double y, double r) {
    auto* c = IfcCircle::Create(Design());
    IfcAxis2Placement position = IfcAxis2Placement::Create(Design());
    position._IfcAxis2Placement2D(axes(x, y));
    c->Position(position);
    c->Radius(r * inFile);
    return c;
  };
  // The circle trimmed between two parameters or two points (metres).
  const auto trimmed = [&](IfcCurve* basis, std::vector<double> t1, std::vector<double> t2, bool sense) {
    auto* curve = IfcTrimmedCurve::Create(Design());
    curve->BasisCurve(basis);
    for (auto [trims, value] : {std::pair{curve->init_Trim1(), t1}, std::pair{curve->init_Trim2(), t2}}) {
      IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
      if (value.size() == 1)
        trim._IfcParameterValue(value[0]);
      else
        trim._IfcCartesianPoint(point(value[0], value[1]));
      trims.push_back(trim);
    }
    curve->SenseAgreement(sense ? ROSE_TRUE : ROSE_FALSE);
    curve->MasterRepresentation(t1.size() == 1 ? IfcTrimmingPreference_PARAMETER : IfcTrimmingPreference_CARTESIAN);
    return curve;
  };
  // A closed outline of width by height about the origin, its corners quarter circles of radius r
  // trimmed in degrees.
  const auto rounded = [&](double width, double height, double r) {
    auto* composite = IfcCompositeCurve::Create(Design());
    auto segments = composite->init_Segments();
    const double x = width / 2 - r, y = height / 2 - r;
    const double cx[4] = {x, -x, -x, x}, cy[4] = {y, y, -y, -y};
    const auto add = [&](IfcCurve* parent) {
      auto* segment = IfcCompositeCurveSegment::Create(Design());
      segment->Transition(IfcTransitionCode_CONTINUOUS);
      segment->SameSense(ROSE_TRUE);
      segment->ParentCurve(parent);
      segments.push_back(segment);
    };
    for (int k = 0; k < 4; ++k) {
      const double a = k * 90.0, b = a + 90.0;
      add(trimmed(circle(cx[k], cy[k], r), {a}, {b}, true));
      auto* side = IfcPolyline::Create(Design());
      auto sidePoints = side->init_Points();
      const int n = (k + 1) % 4;
      sidePoints.push_back(point(cx[k] + r * std::cos(b * kDegree), cy[k] + r * std::sin(b * kDegree)));
      sidePoints.push_back(point(cx[n] + r * std::cos(b * kDegree), cy[n] + r * std::sin(b * kDegree)));
      add(side);
    }
    composite->SelfIntersect(ROSE_FALSE);
    return composite;
  };
  // Reads with the current lengthScale, so points come out in host units of the design being
  // tested.
  const auto read = [&](IfcRepresentationItem* item, double angleScale) {
    vnbreplist* out = nullptr;
    EXPECT_EQ(item->GetBrepList(&out, lengthScale, angleScale), 0);
    return List(out);
  };
  const auto readProfile = [&](IfcProfileDef* profile) {
    vnbreplist* out = nullptr;
    EXPECT_EQ(profile->GetBrepList(&out, lengthScale, kDegree), 0);
    return List(out);
  };
  const double halfPi = std::numbers::pi / 2;
  const struct {
    const char* name;
    std::function<List()> make;
    // At 15 degrees a chord, a quarter is 6 chords and 7 points, a three-quarter turn 18 chords
    // and 19 points, and a whole circle 24 chords and 25 points, counting the first point again.
    // The rounded outline is 4 × 6 arc chords plus 4 sides, 28 chords and 29 points. The 2 m
    // quarter and the larger ellipses need more chords to keep to the chord tolerance.
    std::vector<size_t> loops;  // points of each loop, a closed one's first point again at its end
  } cases[] = {
      {"a 10 mm quarter in degrees", [&] { return read(trimmed(circle(0, 0, 0.01), {0}, {90}, true), kDegree); }, {7}},
      {"a 10 mm quarter in radians", [&] { return read(trimmed(circle(0, 0, 0.01), {0}, {halfPi}, true), 1.0); }, {7}},
      {"a 10 mm quarter by its points",
       [&] {
         return read(trimmed(circle(0, 0, 0.01), {0.01, 0}, {0, 0.01}, true), kDegree);
       },
       {7}},
      {"a 10 mm quarter clockwise", [&] { return read(trimmed(circle(0, 0, 0.01), {90}, {0}, false), kDegree); }, {7}},
      {"a 6 mm three-quarter turn",
       [&] { return read(trimmed(circle(0, 0, 0.006), {0}, {270}, true), kDegree); },
       {19}},
      {"a 2 m quarter", [&] { return read(trimmed(circle(0, 0, 2.0), {0}, {90}, true), kDegree); }, {26}},
      {"an 11 mm circle", [&] { return read(circle(0.5, 0.5, 0.011), kDegree); }, {25}},
      {"an ellipse",
       [&] {
         auto* e = IfcEllipse::Create(Design());
         IfcAxis2Placement position = IfcAxis2Placement::Create(Design());
         position._IfcAxis2Placement2D(axes(0, 0));
         e->Position(position);
         e->SemiAxis1(0.02 * inFile);
         e->SemiAxis2(0.01 * inFile);
         return read(e, kDegree);
       },
       {25}},
      {"a composite curve of rounded corners", [&] { return read(rounded(0.2, 0.1, 0.01), kDegree); }, {29}},
      {"a circle profile",
       [&] {
         auto* profile = IfcCircleProfileDef::Create(Design());
         profile->ProfileType(IfcProfileTypeEnum_AREA);
         profile->Position(axes(0, 0));
         profile->Radius(0.011 * inFile);
         return readProfile(profile);
       },
       {25}},
      {"a hollow circle profile",
       [&] {
         auto* profile = IfcCircleHollowProfileDef::Create(Design());
         profile->ProfileType(IfcProfileTypeEnum_AREA);
         profile->Position(axes(0, 0));
         profile->Radius(0.05 * inFile);
         profile->WallThickness(0.005 * inFile);
         return readProfile(profile);
       },
       {25, 25}},
      {"an ellipse profile",
       [&] {
         auto* profile = IfcEllipseProfileDef::Create(Design());
         profile->ProfileType(IfcProfileTypeEnum_AREA);
         profile->Position(axes(0, 0));
         profile->SemiAxis1(0.3 * inFile);
         profile->SemiAxis2(0.1 * inFile);
         return readProfile(profile);
       },
       {41}},
      {"a hollow section of rounded corners",
       [&] {
         auto* profile = IfcArbitraryProfileDefWithVoids::Create(Design());
         profile->ProfileType(IfcProfileTypeEnum_AREA);
         profile->OuterCurve(rounded(0.2, 0.1, 0.02));
         profile->init_InnerCurves().push_back(rounded(0.18, 0.08, 0.01));
         return readProfile(profile);
       },
       {29, 29}},
  };
  // Two host resolutions times two file units. lengthScale is host units per file unit: 1e6 per
  // metre with a file in millimetres gives 1000.
  for (const auto& [perMetre, unit] : {std::pair{kUor, 1.0}, {kUor, 0.001}, {1e6, 1.0}, {1e6, 0.001}}) {
    // A fresh design in these units for each pass, so instances from the previous pass do not
    // carry over.
    LoadDesignInUnits(2075, perMetre);
    inFile = 1.0 / unit;
    lengthScale = perMetre * unit;
    // The model gets the same scale the readers are passed, as the import would set it.
    ASSERT_EQ(VNTarquenModel_setScaleUORsToMeters(m_model, lengthScale), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(perMetre) + " a metre, the file's unit " +
                   std::to_string(unit) + " m");
      // Each case builds its instances anew, in the current file units.
      const List breps = c.make();
      ASSERT_NE(breps, nullptr);
      Owned<hsaVNLineStringList_free> strings;
      ASSERT_EQ(hsaVNBrepList_getLineStringList(breps.get(), strings.Out()), 0);
      std::vector<size_t> loops;
      for (vnlinestring* s = hsaVNLineStringList_getNext(strings, nullptr); s;
           s = hsaVNLineStringList_getNext(strings, s))
        loops.push_back(static_cast<size_t>(hsaVNLineString_getPointCount(s)));
      EXPECT_EQ(loops, c.loops);
    }
  }
  // Sets the scale back to the one used by the rest of the file.
  VNTarquenModel_setScaleUORsToMeters(m_model, kUor);
}

// Radius 1 m, trims 270 to 90 degrees. With the sense, the arc runs counter-clockwise through 0
// degrees, its middle at (1, 0); against it, it runs clockwise through 180, its middle at (-1, 0).
// Both start at (0, -1) and end at (0, 1).
TEST_F(Curves, ACircleTrimmedFrom270To90RunsThroughZeroOrThroughAHalfTurn) {
  const struct {
    bool sense;
    double midX;
  } cases[] = {{true, 1.0}, {false, -1.0}};
  for (const auto& c : cases) {
    const std::string label = c.sense ? "sense true" : "sense false";
    BrepList arc;
    ASSERT_EQ(TrimmedConic(1.0, 1.0, 270, 90, c.sense)->GetBrepList(arc.Out(), kUor, kDegree), 0) << label;
    ASSERT_NE(arc, nullptr);
    ExpectNear(Evaluate(arc, 0.0), 0, -kUor, label + " start");
    ExpectNear(Evaluate(arc, 0.5), c.midX * kUor, 0, label + " middle");
    ExpectNear(Evaluate(arc, 1.0), 0, kUor, label + " end");
  }
}

// With UNSPECIFIED, trims 30 and 60 are not read: the arc runs from parameter 0 to 1, which with
// kDegree ends at 1 degree.
TEST_F(Curves, TrimsOfAnUnspecifiedCurveAreNotRead) {
  BrepList arc;
  ASSERT_EQ(
      TrimmedConic(2.0, 2.0, 30, 60, true, IfcTrimmingPreference_UNSPECIFIED)->GetBrepList(arc.Out(), kUor, kDegree),
      0);
  ExpectNear(Evaluate(arc, 0.0), 2 * kUor, 0, "parameter 0");
  ExpectNear(Evaluate(arc, 1.0), 2 * kUor * std::cos(kDegree), 2 * kUor * std::sin(kDegree), "parameter 1");
  // With their preference the same trims count.
  BrepList trimmed;
  ASSERT_EQ(TrimmedConic(2.0, 2.0, 30, 60, true)->GetBrepList(trimmed.Out(), kUor, kDegree), 0);
  // The same trims under the default PARAMETER preference end the arc at 60 degrees.
  ExpectNear(Evaluate(trimmed, 1.0), 2 * kUor * std::cos(60 * kDegree), 2 * kUor * std::sin(60 * kDegree), "60");
}

// In a frame pointing down, local angle t lies at world angle -t, so the arc from 10 to 100 is
// written against an upward basis as -10 to -100 with the sense false.
TEST_F(Curves, AnArcPointingDownTrimsAgainstItsBasis) {
  List down = Arc(Frame(0, 0, 0.0, true), 10000, 10000, 10 * kDegree, 100 * kDegree);
  auto* curve = rose_cast<IfcTrimmedCurve>(IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(down.get(), 0), false));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->SenseAgreement(), ROSE_FALSE);
  ASSERT_EQ(Parameters(curve->Trim1()).size(), 1u);
  EXPECT_NEAR(Parameters(curve->Trim1())[0], -10.0, 1e-9);
  EXPECT_NEAR(Parameters(curve->Trim2())[0], -100.0, 1e-9);
  EXPECT_EQ(curve->MasterRepresentation(), IfcTrimmingPreference_PARAMETER);
  // The same arc in an upward frame keeps its angles and the sense true.
  List up = Arc(Frame(0, 0, 0.0), 10000, 10000, 10 * kDegree, 100 * kDegree);
  auto* plain = rose_cast<IfcTrimmedCurve>(IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(up.get(), 0), false));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->SenseAgreement(), ROSE_TRUE);
  EXPECT_NEAR(Parameters(plain->Trim1())[0], 10.0, 1e-9);
  EXPECT_NEAR(Parameters(plain->Trim2())[0], 100.0, 1e-9);
}

// Radii in host units: 0.5 apart makes a circle, 2 apart an ellipse.
TEST_F(Curves, NearlyEqualRadiiMakeACircle) {
  const struct {
    double r2;
    RoseDomain* basis;
  } cases[] = {{10000.5, IfcCircle::Domain()}, {10002.0, IfcEllipse::Domain()}};
  for (const auto& c : cases) {
    auto* curve = IfcTrimmedCurve::Create(Design());
    const Transform t = Transform::Identity();
    const double r1 = 10000.0, start = 0.0, end = 1.0;
    // Arc from 0 to 1 (radians) on an identity placement.
    ASSERT_EQ(curve->SetFromArc(&t, &r1, &c.r2, &start, &end, 2), 0);
    ASSERT_NE(curve->BasisCurve(), nullptr);
    EXPECT_EQ(TypeOf(curve->BasisCurve()), c.basis) << c.r2;
  }
}

// r2 is larger, yet the first semi-axis stays along x. Radii go in as host units and are stored in
// metres.
TEST_F(Curves, EllipsesKeepTheirFirstSemiAxisAlongX) {
  auto* ellipse = IfcEllipse::Create(Design());
  const Transform t = Transform::Identity();
  const double r1 = 2 * kUor, r2 = 5 * kUor;
  ASSERT_EQ(ellipse->SetFromArc(&t, &r1, &r2, 2), 0);
  EXPECT_DOUBLE_EQ(ellipse->SemiAxis1(), 2.0);
  EXPECT_DOUBLE_EQ(ellipse->SemiAxis2(), 5.0);
  BrepList whole;
  ASSERT_EQ(ellipse->GetBrepList(whole.Out(), kUor, kDegree), 0);
  ExpectNear(Evaluate(whole, 0.0), 2 * kUor, 0, "along x");
  // A quarter of the full ellipse's parameter range lands on y at 5 m.
  ExpectNear(Evaluate(whole, 0.25), 0, 5 * kUor, "along y");
  // Trimmed from 0 to 90 degrees, the arc runs from x to y.
  BrepList arc;
  ASSERT_EQ(TrimmedConic(2.0, 5.0, 0, 90, true)->GetBrepList(arc.Out(), kUor, kDegree), 0);
  ExpectNear(Evaluate(arc, 0.0), 2 * kUor, 0, "trim 0");
  ExpectNear(Evaluate(arc, 1.0), 0, 5 * kUor, "trim 90");
  // Clockwise from 90 to 0: the same quarter the other way.
  BrepList back;
  ASSERT_EQ(TrimmedConic(2.0, 5.0, 90, 0, false)->GetBrepList(back.Out(), kUor, kDegree), 0);
  ExpectNear(Evaluate(back, 0.0), 0, 5 * kUor, "from 90");
  ExpectNear(Evaluate(back, 1.0), 2 * kUor, 0, "to 0");
}

// Placement at (3 m, -1 m), turned 0.4 radians; both conics share it.
TEST_F(Curves, PointsAtParametersAndBack) {
  const Transform placement = Frame(3 * kUor, -kUor, 0.4);
  auto* circle = IfcCircle::Create(Design());
  auto* ellipse = IfcEllipse::Create(Design());
  const double r = 2 * kUor, r2 = 5 * kUor;
  ASSERT_EQ(circle->SetFromArc(&placement, &r, 2), 0);
  ASSERT_EQ(ellipse->SetFromArc(&placement, &r, &r2, 2), 0);
  for (IfcCurve* conic : std::initializer_list<IfcCurve*>{circle, ellipse}) {
    // Degrees in, degrees back: -150 must come back as -150, not 210.
    for (double degrees : {0.0, 35.0, 120.0, -150.0}) {
      DPoint3d point;
      ASSERT_EQ(conic->PointAtParameter(&point, degrees, kUor, kDegree), 0);
      double parameter = 0.0;
      ASSERT_EQ(conic->ParameterAtPoint(&parameter, &point, kUor, kDegree), 0);
      EXPECT_NEAR(parameter, degrees, 1e-9) << TypeOf(conic)->Name();
    }
    // Null output pointers get this answer from both directions.
    EXPECT_EQ(conic->PointAtParameter(nullptr, 0.0, kUor, kDegree), 32768);
    EXPECT_EQ(conic->ParameterAtPoint(nullptr, nullptr, kUor, kDegree), 32768);
  }
  DPoint3d point;
  ASSERT_EQ(circle->PointAtParameter(&point, 90.0, kUor, kDegree), 0);
  // 90 degrees on the circle is the centre plus r along the turned y axis, (-sin 0.4, cos 0.4).
  ExpectNear(point, 3 * kUor - r * std::sin(0.4), -kUor + r * std::cos(0.4), "90 degrees");
  // A cartesian trim reads its point back as a parameter.
  auto* curve = TrimmedConic(2.0, 5.0, 0, 0, true, IfcTrimmingPreference_CARTESIAN);
  auto* onEllipse = IfcCartesianPoint::Create(Design());
  // In metres, at 60 degrees on the ellipse of semi-axes 2 and 5; written with scale 1.0 and
  // compared after multiplying by kUor.
  const DPoint3d at{2 * std::cos(60 * kDegree), 5 * std::sin(60 * kDegree), 0};
  onEllipse->SetCoordinatesScaled(&at, 1.0);
  IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
  trim._IfcCartesianPoint(onEllipse);
  curve->Trim2().push_back(trim);
  BrepList arc;
  ASSERT_EQ(curve->GetBrepList(arc.Out(), kUor, kDegree), 0);
  ExpectNear(Evaluate(arc, 1.0), at.x * kUor, at.y * kUor, "cartesian trim");
}

// A zero radius, or a zero second semi-axis, answers -509 and leaves the output null; a conic with
// no placement answers 32768, a different code.
TEST_F(Curves, AZeroRadiusAnswersItsOwnCode) {
  auto* circle = IfcCircle::Create(Design());
  const Transform t = Transform::Identity();
  const double zero = 0.0, one = kUor;
  ASSERT_EQ(circle->SetFromArc(&t, &zero, 2), 0);
  BrepList out;
  EXPECT_EQ(circle->GetTrimmedBrepList(out.Out(), 0, 90, kUor, kDegree, true), -509);
  EXPECT_EQ(out, nullptr);
  auto* ellipse = IfcEllipse::Create(Design());
  ASSERT_EQ(ellipse->SetFromArc(&t, &one, &zero, 2), 0);
  EXPECT_EQ(ellipse->GetTrimmedBrepList(out.Out(), 0, 90, kUor, kDegree, true), -509);
  // A conic without a placement.
  EXPECT_EQ(IfcCircle::Create(Design())->GetTrimmedBrepList(out.Out(), 0, 90, kUor, kDegree, true), 32768);
}

TEST_F(Curves, LinesAndPolylinesBetweenTrims) {
  // Lengths in host units; in line-string mode two points make a trimmed line whose vector spans
  // the whole wire, (4000, 3000).
  List two = Wire({{1000, 1000, 0}, {5000, 4000, 0}});
  auto* curve = rose_cast<IfcTrimmedCurve>(IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(two.get(), 0), true));
  ASSERT_NE(curve, nullptr);
  auto* line = rose_cast<IfcLine>(curve->BasisCurve());
  ASSERT_NE(line, nullptr);
  // The trims are 0 and 1 along that vector.
  EXPECT_EQ(Parameters(curve->Trim1()), std::vector<double>{0.0});
  EXPECT_EQ(Parameters(curve->Trim2()), std::vector<double>{1.0});
  EXPECT_EQ(curve->SenseAgreement(), ROSE_TRUE);
  // Parameters along the line's vector, the other way when the sense says so.
  BrepList piece;
  // Against the sense, the piece runs from trim 2 to trim 1: parameter 2 is 1000 + 2·(4000, 3000)
  // = (9000, 7000), and 0.5 is (3000, 2500).
  ASSERT_EQ(line->GetTrimmedBrepList(piece.Out(), 0.5, 2.0, kUor, kDegree, false), 0);
  const std::vector<DPoint3d> points = Trace(piece);
  ASSERT_EQ(points.size(), 2u);
  ExpectNear(points[0], 9000, 7000, "from 2");
  ExpectNear(points[1], 3000, 2500, "to 0.5");
  // Longer line strings in line-string mode are polylines: a trimmed curve may
  // not trim a bounded curve.
  List three = Wire({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}});
  // Three points are not trimmed, even in line-string mode.
  IfcCurve* polyline = IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(three.get(), 0), true);
  ASSERT_NE(polyline, nullptr);
  EXPECT_EQ(TypeOf(polyline), IfcPolyline::Domain());
  // A polyline ignores trims and turns round against the sense.
  BrepList reversed;
  // Trims 5 and 7 are ignored; sense false reverses the vertices.
  ASSERT_EQ(polyline->GetTrimmedBrepList(reversed.Out(), 5, 7, kUor, kDegree, false), 0);
  ExpectSameTrace(Trace(reversed), {{1000, 1000, 0}, {1000, 0, 0}, {0, 0, 0}}, "reversed polyline");
  vnlinestringlist* none = nullptr;
  // A polyline with no points answers 32768 and gives no list.
  EXPECT_EQ(IfcPolyline::Create(Design())->GetLineStringList(&none, 1.0), 32768);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(polyline->Display(0, 1.0, nullptr), 0);
}

// A polyline is read whole whatever its trims: a trimmed curve of one whose trim counts by its point
// is read where that point is where the polyline is read to start or end (either sense), and left
// out otherwise with a message naming the point (off the polyline, on it short of its end, at its
// other end), never read longer than the file has it.
TEST_F(Curves, APolylineTrimmedByAPointItIsNotReadToEndAtIsLeftOut) {
  // Metres in, host units written.
  const auto point = [&](double x, double y) {
    auto* made = IfcCartesianPoint::Create(Design());
    const DPoint3d p{x * kUor, y * kUor, 0};
    made->SetCoordinates(&p, 2);
    return made;
  };
  // 4 m along x, then 3 m up.
  List wire = Wire({{0, 0, 0}, {4 * kUor, 0, 0}, {4 * kUor, 3 * kUor, 0}});
  IfcPolyline* polyline = IfcPolyline_createFromWireBrep(hsaVNBrepList_getBrep(wire.get(), 0));
  ASSERT_NE(polyline, nullptr);
  const std::vector<DPoint3d> forward{{0, 0, 0}, {4 * kUor, 0, 0}, {4 * kUor, 3 * kUor, 0}};
  // The same points in reverse order, for the case against the sense.
  const std::vector<DPoint3d> backward(forward.rbegin(), forward.rend());
  const struct {
    const char* what;
    DPoint2d trim1, trim2;  // metres
    bool sense;
    IfcTrimmingPreference preference;
    // 1 or 2 names Trim1 or Trim2 in the message; 0 means the curve is read without a message.
    int named;                   // the trim whose point the message names, 0 when the curve is read
    std::vector<DPoint3d> read;  // the points read
  } cases[] = {
      {"at its ends", {0, 0}, {4, 3}, true, IfcTrimmingPreference_CARTESIAN, 0, forward},
      {"at its ends against its sense", {4, 3}, {0, 0}, false, IfcTrimmingPreference_CARTESIAN, 0, backward},
      {"a point off it", {0, 0}, {2, 0.5}, true, IfcTrimmingPreference_CARTESIAN, 2, {}},
      {"a point on it short of its end", {0, 0}, {4, 1.5}, true, IfcTrimmingPreference_CARTESIAN, 2, {}},
      {"its ends the wrong way round for its sense", {4, 3}, {0, 0}, true, IfcTrimmingPreference_CARTESIAN, 1, {}},
      {"a point off it beside a parameter preferred",
       {0, 0},
       {2, 0.5},
       true,
       IfcTrimmingPreference_PARAMETER,
       0,
       forward},
  };
  // Each trim holds a parameter (0 for Trim1, 1 for Trim2) and a point, so the preference picks
  // which one counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so each case sees only its own messages.
    hsa::TheJournal().Clear();
    auto* curve = IfcTrimmedCurve::Create(Design());
    curve->BasisCurve(polyline);
    IfcCartesianPoint* points[2] = {point(c.trim1.x, c.trim1.y), point(c.trim2.x, c.trim2.y)};
    const stepkit::typed::SelectAggregate<IfcTrimmingSelect> trims[2] = {curve->init_Trim1(), curve->init_Trim2()};
    for (int end = 0; end < 2; ++end) {
      auto list = trims[end];
      IfcTrimmingSelect parameter = IfcTrimmingSelect::Create(Design());
      parameter._IfcParameterValue(end);
      list.push_back(parameter);
      IfcTrimmingSelect at = IfcTrimmingSelect::Create(Design());
      at._IfcCartesianPoint(points[end]);
      list.push_back(at);
    }
    curve->SenseAgreement(c.sense ? ROSE_TRUE : ROSE_FALSE);
    curve->MasterRepresentation(c.preference);
    BrepList read;
    if (c.named == 0) {
      ASSERT_EQ(curve->GetBrepList(read.Out(), kUor, kDegree), 0);
      ExpectSameTrace(Trace(read), c.read, c.what);
      EXPECT_EQ(tarquen::testing::Messages(), std::vector<std::string>{});
      continue;
    }
    // A curve left out answers VNTarquen_FAILURE with no output, and one message naming the curve
    // and the point that failed.
    EXPECT_EQ(curve->GetBrepList(read.Out(), kUor, kDegree), VNTarquen_FAILURE);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(tarquen::testing::Messages(),
              std::vector<std::string>{"11: Curve #" + std::to_string(curve->EntityId()) + " IfcTrimmedCurve of #" +
                                       std::to_string(points[c.named - 1]->EntityId()) +
                                       " IfcCartesianPoint cannot be read and was left out; the curves beside it are "
                                       "kept"});
  }
}

TEST_F(Curves, WithoutTheApproximationAnArcTheViewLeavesOutGivesItsFacets) {
  // Turns the approximation off before the filter is loaded.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_UseBiArcAppoximation", L"0");
  ExcludeEllipses();
  // Semi-axes 3 m and 1 m; with ellipses excluded, this arc must become facets.
  List elliptic = Arc(Frame(0, 0, 0.2), 30000, 10000, 0, 120 * kDegree);
  IfcCurve* curve = IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(elliptic.get(), 0), false);
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(TypeOf(curve), IfcPolyline::Domain());
  const auto points = rose_cast<IfcPolyline>(curve)->Points();
  EXPECT_GT(points.size(), 10u);
  // Every facet point lies on the ellipse.
  const Transform frame = Frame(0, 0, 0.2);
  Transform inverse;
  ASSERT_TRUE(inverse.InverseOf(frame));
  // Each point is taken back into the arc's frame, where (x/a)² + (y/b)² = 1 on the ellipse.
  for (size_t i = 0; i < points.size(); ++i) {
    DPoint3d p;
    ASSERT_EQ(points[i]->GetScaledPoint3d(&p, kUor), 0);
    const DPoint3d local = inverse.Multiply(p);
    EXPECT_NEAR(std::hypot(local.x / 30000, local.y / 10000), 1.0, 1e-6) << i;
  }
  // A circular arc stays a trimmed circle.
  List circular = Arc(Frame(0, 0, 0.2), 10000, 10000, 0, 120 * kDegree);
  // Only ellipses are excluded, so a circular arc is written as usual.
  IfcCurve* arc = IfcCurve_createFromWireBrep(hsaVNBrepList_getBrep(circular.get(), 0), false);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(TypeOf(arc), IfcTrimmedCurve::Domain());
}

TEST_F(Curves, AnArcTheViewLeavesOutBecomesArcsAndLinesOfTheCompositeCurve) {
  ExcludeEllipses();
  // Half an ellipse closed by its diameter.
  const Transform frame = Frame(50000, -20000, 0.2);
  // Host units: semi-axes 30 m and 10 m.
  const double a = 300000, b = 100000;
  List outline = Arc(frame, a, b, 0, std::numbers::pi);
  List diameter = Wire({frame.Multiply(DPoint3d{-a, 0, 0}), frame.Multiply(DPoint3d{a, 0, 0})});
  Append(outline, diameter.get());
  auto* composite = rose_cast<IfcCompositeCurve>(IfcCurve_createFromBrepList(outline.get()));
  ASSERT_NE(composite, nullptr);
  // The approximation's segments are the composite's own, none a composite
  // curve of its own, and none ends the curve; the diameter is at one end.
  const auto segments = composite->Segments();
  // More than the arc and diameter alone, so the approximation has been spliced in.
  ASSERT_GT(segments.size(), 2u);
  size_t arcs = 0;
  std::vector<std::vector<DPoint3d>> traces;
  Transform toFrame;
  ASSERT_TRUE(toFrame.InverseOf(frame));
  for (size_t i = 0; i < segments.size(); ++i) {
    IfcCurve* parent = segments[i]->ParentCurve();
    ASSERT_NE(parent, nullptr);
    // The arcs and lines go straight into this composite, not into a nested one.
    EXPECT_EQ(rose_cast<IfcCompositeCurve>(parent), nullptr) << i;
    EXPECT_NE(segments[i]->Transition(), IfcTransitionCode_DISCONTINUOUS) << i;
    if (auto* trimmed = rose_cast<IfcTrimmedCurve>(parent)) {
      // Trimmed parents must trim circles, since ellipses are excluded.
      EXPECT_EQ(TypeOf(trimmed->BasisCurve()), IfcCircle::Domain()) << i;
      ++arcs;
    }
    BrepList wire;
    ASSERT_EQ(segments[i]->GetBrepList(wire.Out(), kUor, kDegree), 0) << i;
    traces.push_back(Trace(wire));
    // Within the approximation's tolerance of the ellipse (the diameter's ends too).
    for (const DPoint3d& p : traces.back()) {
      const DPoint3d local = toFrame.Multiply(p);
      // 1000 / b = 0.01 of the normalised radius, about 1000 host units across the minor axis.
      EXPECT_NEAR(std::hypot(local.x / a, local.y / b), 1.0, 1000.0 / b) << i;
    }
  }
  EXPECT_GT(arcs, 1u);
  auto isDiameter = [](IfcCompositeCurveSegment* segment) {
    auto* polyline = rose_cast<IfcPolyline>(segment->ParentCurve());
    return polyline && polyline->Points().size() == 2;
  };
  // The diameter is a two-point polyline, and chaining leaves it first or last.
  EXPECT_TRUE(isDiameter(segments[0]) || isDiameter(segments[segments.size() - 1]));
  // Written and read back, each segment runs through the same points.
  const std::vector<IfcRepresentationItem*> back = WriteAndReadBack({composite});
  ASSERT_EQ(back.size(), 1u);
  auto* again = rose_cast<IfcCompositeCurve>(back[0]);
  ASSERT_NE(again, nullptr);
  // Segment by segment, the file keeps the traces taken before writing.
  ASSERT_EQ(again->Segments().size(), traces.size());
  for (size_t i = 0; i < traces.size(); ++i) {
    BrepList wire;
    ASSERT_EQ(again->Segments()[i]->GetBrepList(wire.Out(), kUor, kDegree), 0) << i;
    ExpectSameTrace(Trace(wire), traces[i], "segment " + std::to_string(i));
  }
  BrepList sheet;
  ASSERT_EQ(again->GetBrepList(sheet.Out(), kUor, kDegree), 0);
  double perimeter = 0, area = 0;
  ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(sheet, &perimeter, &area, nullptr), 0);
  // Within 2% of the half ellipse's area, pi·a·b/2.
  EXPECT_NEAR(area, std::numbers::pi * a * b / 2, 0.02 * std::numbers::pi * a * b / 2);
}

// ---------------------------------------------------------------------------
// Composite curves.

TEST_F(Curves, WiresOfACompositeCurveAreChainedInOrder) {
  // Out of order: the last wire leads into the first, which leads into the second.
  List wires = Wire({{10000, 0, 0}, {20000, 0, 0}, {20000, 10000, 0}});
  // Each wire's end is the next one's start: lead ends at (10000, 0), where the first starts; the
  // first ends at (20000, 10000), where next starts.
  List next = Wire({{20000, 10000, 0}, {25000, 15000, 0}});
  Append(wires, next.get());
  List lead = Wire({{0, 10000, 0}, {0, 0, 0}, {10000, 0, 0}});
  Append(wires, lead.get());
  auto* composite = rose_cast<IfcCompositeCurve>(IfcCurve_createFromBrepList(wires.get()));
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->Segments().size(), 3u);
  auto firstPoint = [](IfcCompositeCurveSegment* segment) {
    DPoint3d p{};
    rose_cast<IfcPolyline>(segment->ParentCurve())->Points()[0]->GetScaledPoint3d(&p, kUor);
    return p;
  };
  // Chained as lead, first, next, whatever order they were appended in.
  ExpectNear(firstPoint(composite->Segments()[0]), 0, 10000, "first");
  ExpectNear(firstPoint(composite->Segments()[1]), 10000, 0, "second");
  ExpectNear(firstPoint(composite->Segments()[2]), 20000, 10000, "third");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(composite->Segments()[i]->Transition(), IfcTransitionCode_CONTINUOUS);
    EXPECT_EQ(composite->Segments()[i]->SameSense(), ROSE_TRUE);
  }
  EXPECT_EQ(composite->SelfIntersect(), ROSE_FALSE);
  // Read back, an open curve bounds no sheet: it is its wires, from its first point to its last.
  BrepList read;
  ASSERT_EQ(composite->GetBrepList(read.Out(), kUor, kDegree), 0);
  // An open chain reads as type 3; the closed sheets in this file read as type 2.
  EXPECT_EQ(hsaVNBrepList_getType(read), 3);
  const std::vector<DPoint3d> trace = Trace(read);
  ASSERT_GE(trace.size(), 2u);
  ExpectNear(trace.front(), 0, 10000, "start");
  ExpectNear(trace.back(), 25000, 15000, "end");
}

TEST_F(Curves, AFullCircleIsACircleAndArcsWithLinesAComposite) {
  // A whole circle gives an IfcCircle and a whole ellipse an IfcEllipse, not trimmed curves.
  List circle = Arc(Frame(5000, 0, 0.0), 3000, 3000, 0, 2 * std::numbers::pi);
  IfcCurve* full = IfcCurve_createFromBrepList(circle.get());
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(TypeOf(full), IfcCircle::Domain());
  List ellipse = Arc(Frame(5000, 0, 0.0), 3000, 5000, 0, 2 * std::numbers::pi);
  IfcCurve* oval = IfcCurve_createFromBrepList(ellipse.get());
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(TypeOf(oval), IfcEllipse::Domain());
  // A half disc: an arc closed by its diameter reads back as its area.
  List outline = Arc(Frame(0, 0, 0.0), 10000, 10000, 0, std::numbers::pi);
  List diameter = Wire({{-10000, 0, 0}, {10000, 0, 0}});
  Append(outline, diameter.get());
  auto* composite = rose_cast<IfcCompositeCurve>(IfcCurve_createFromBrepList(outline.get()));
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->Segments().size(), 2u);
  BrepList sheet;
  ASSERT_EQ(composite->GetBrepList(sheet.Out(), kUor, kDegree), 0);
  double perimeter = 0, area = 0;
  ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(sheet, &perimeter, &area, nullptr), 0);
  // r = 10000, so the half disc is pi·1e8 / 2; 1% allows for the stroked arc.
  EXPECT_NEAR(area, std::numbers::pi * 1e8 / 2, 0.01 * std::numbers::pi * 1e8 / 2);
}

TEST_F(Curves, AWireThatGivesNoCurveIsLeftOut) {
  List wires = Wire({{0, 0, 0}, {10000, 0, 0}});
  BrepList box;
  const DRange3d range{{0, 0, 0}, {1000, 1000, 1000}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
  // The slab gives no curve and is dropped; the line alone makes the composite.
  Append(wires, box);
  auto* composite = rose_cast<IfcCompositeCurve>(IfcCurve_createFromBrepList(wires.get()));
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->Segments().size(), 1u);
  ASSERT_NE(composite->Segments()[0]->ParentCurve(), nullptr);
  // Nothing left: no curve.
  const size_t before = tarquen::testing::Count(Design(), IfcCompositeCurveSegment::Domain());
  EXPECT_EQ(IfcCurve_createFromBrepList(box), nullptr);
  EXPECT_EQ(tarquen::testing::Count(Design(), IfcCompositeCurveSegment::Domain()), before);
}

// A curve the import does not read (a Bezier curve here) is left out with a message, once per
// curve: a curve set keeps its other members, and a composite curve its other segments, closing
// over the gap by its chord.
TEST_F(Curves, ACurveThatCannotBeReadIsLeftOutAndTheRestKept) {
  const auto polyline = [&](const std::vector<DPoint3d>& points) {
    List wire = Wire(points);
    return IfcPolyline_createFromWireBrep(hsaVNBrepList_getBrep(wire.get(), 0));
  };
  const auto bezier = [&](const std::vector<DPoint3d>& points) {
    auto* curve = IfcBezierCurve::Create(Design());
    curve->Degree(static_cast<int64_t>(points.size()) - 1);
    auto list = curve->init_ControlPointsList();
    for (const DPoint3d& p : points) {
      auto* point = IfcCartesianPoint::Create(Design());
      point->SetCoordinates(&p, 2);
      list.push_back(point);
    }
    curve->CurveForm(IfcBSplineCurveForm_UNSPECIFIED);
    curve->ClosedCurve(ROSE_FALSE);
    curve->SelfIntersect(ROSE_FALSE);
    return curve;
  };
  const auto shown = [](const RoseObject* curve) {
    return "11: Curve #" + std::to_string(curve->EntityId()) +
           " IfcBezierCurve cannot be read and was left out; the curves beside it are kept";
  };

  // The Bezier curve sits between two polylines in the set.
  IfcBezierCurve* loose = bezier({{0, 5, 0}, {1, 6, 0}, {2, 5, 0}});
  auto* set = IfcGeometricCurveSet::Create(Design());
  auto elements = set->init_Elements();
  for (IfcCurve* curve : {static_cast<IfcCurve*>(polyline({{0, 0, 0}, {10000, 0, 0}})), static_cast<IfcCurve*>(loose),
                          static_cast<IfcCurve*>(polyline({{0, 10000, 0}, {10000, 10000, 0}}))}) {
    IfcGeometricSetSelect element = IfcGeometricSetSelect::Create(Design());
    element._IfcCurve(curve);
    elements.push_back(element);
  }
  // Read twice: each reading gives the two polylines, and the message appears once per curve, not
  // once per reading.
  for (int reading = 0; reading < 2; ++reading) {
    BrepList wires;
    ASSERT_EQ(set->GetBrepList(wires.Out(), kUor, kDegree), 0);
    EXPECT_EQ(hsaVNBrepList_getCount(wires), 2);
  }
  EXPECT_EQ(tarquen::testing::Messages(), std::vector<std::string>{shown(loose)});

  // A square of 1 m whose top, or first side, is a Bezier curve: its chord closes the square.
  for (const bool first : {false, true}) {
    SCOPED_TRACE(first ? "the first segment" : "a middle segment");
    hsa::TheJournal().Clear();
    IfcBezierCurve* unread =
        first ? bezier({{0, 0, 0}, {0.5, -0.2, 0}, {1, 0, 0}}) : bezier({{1, 1, 0}, {0.5, 1.2, 0}, {0, 1, 0}});
    // Middle: the polyline ends at (10000, 10000) and the next starts at (0, 10000), so the chord
    // is the top. First: the polyline ends at (0, 0), and the chord back to (10000, 0) is the
    // bottom.
    std::vector<IfcCurve*> parents =
        first ? std::vector<IfcCurve*>{unread, polyline({{10000, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}, {0, 0, 0}})}
              : std::vector<IfcCurve*>{polyline({{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}}), unread,
                                       polyline({{0, 10000, 0}, {0, 0, 0}})};
    auto* composite = IfcCompositeCurve::Create(Design());
    auto segments = composite->init_Segments();
    for (IfcCurve* parent : parents) {
      auto* segment = IfcCompositeCurveSegment::Create(Design());
      segment->Transition(IfcTransitionCode_CONTINUOUS);
      segment->SameSense(ROSE_TRUE);
      segment->ParentCurve(parent);
      segments.push_back(segment);
    }
    composite->SelfIntersect(ROSE_FALSE);
    BrepList sheet;
    ASSERT_EQ(composite->GetBrepList(sheet.Out(), kUor, kDegree), 0);
    double perimeter = 0, area = 0;
    ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(sheet, &perimeter, &area, nullptr), 0);
    // 1 m² in host units is 1e8.
    EXPECT_NEAR(area, 1e8, 1e-6 * 1e8);
    EXPECT_EQ(tarquen::testing::Messages(), std::vector<std::string>{shown(unread)});
  }
}

// A composite curve of any kind of segment is the chain they make, each running the curve's way:
// an open one (a footprint's single line) its wires from its first point to its last, a closed
// one the sheet they bound; none is left out.
TEST_F(Curves, CompositeCurvesChainEveryKindOfSegment) {
  // Metres in, host units written.
  const auto point = [&](double x, double y) {
    auto* made = IfcCartesianPoint::Create(Design());
    const DPoint3d p{x * kUor, y * kUor, 0};
    made->SetCoordinates(&p, 2);
    return made;
  };
  const auto polyline = [&](const std::vector<DPoint3d>& metres) {
    std::vector<DPoint3d> points;
    for (const DPoint3d& p : metres) points.push_back(DPoint3d{p.x * kUor, p.y * kUor, 0});
    List wire = Wire(points);
    return static_cast<IfcCurve*>(IfcPolyline_createFromWireBrep(hsaVNBrepList_getBrep(wire.get(), 0)));
  };
  // The quarter of the circle about (1, 1) of radius 1 from (1, 0) to (2, 1), trimmed by parameters
  // (-90 and 0 degrees), by points, or both, and preferring either.
  const auto quarter = [&](bool parameters, bool points, IfcTrimmingPreference preference) {
    auto* circle = IfcCircle::Create(Design());
    const Transform centre = Frame(kUor, kUor, 0.0);
    const double radius = kUor;
    EXPECT_EQ(circle->SetFromArc(&centre, &radius, 2), 0);
    auto* curve = IfcTrimmedCurve::Create(Design());
    curve->BasisCurve(circle);
    const struct {
      stepkit::typed::SelectAggregate<IfcTrimmingSelect> trims;
      double angle, x, y;
    } ends[] = {{curve->init_Trim1(), -90, 1, 0}, {curve->init_Trim2(), 0, 2, 1}};
    for (const auto& end : ends) {
      auto trims = end.trims;
      if (parameters) {
        IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
        trim._IfcParameterValue(end.angle);
        trims.push_back(trim);
      }
      if (points) {
        IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
        trim._IfcCartesianPoint(point(end.x, end.y));
        trims.push_back(trim);
      }
    }
    curve->SenseAgreement(ROSE_TRUE);
    curve->MasterRepresentation(preference);
    return static_cast<IfcCurve*>(curve);
  };
  // The line through (0, 0) along x trimmed at the points (0.5, 0) and (3, 0).
  const auto trimmedLine = [&]() {
    auto* line = IfcLine::Create(Design());
    line->Pnt(point(0, 0));
    auto* vector = IfcVector::Create(Design());
    const DVec3d along{kUor, 0, 0};
    EXPECT_EQ(vector->SetFromVector(&along, 2), 0);
    line->Dir(vector);
    auto* curve = IfcTrimmedCurve::Create(Design());
    curve->BasisCurve(line);
    for (auto [trims, x] : {std::pair{curve->init_Trim1(), 0.5}, std::pair{curve->init_Trim2(), 3.0}}) {
      IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
      trim._IfcCartesianPoint(point(x, 0));
      trims.push_back(trim);
    }
    curve->SenseAgreement(ROSE_TRUE);
    curve->MasterRepresentation(IfcTrimmingPreference_CARTESIAN);
    return static_cast<IfcCurve*>(curve);
  };
  // Segments in the order given, each with its own sense; all are continuous.
  const auto composite = [&](const std::vector<std::pair<IfcCurve*, bool>>& parents) {
    auto* curve = IfcCompositeCurve::Create(Design());
    auto segments = curve->init_Segments();
    for (const auto& [parent, sameSense] : parents) {
      auto* segment = IfcCompositeCurveSegment::Create(Design());
      segment->Transition(IfcTransitionCode_CONTINUOUS);
      segment->SameSense(sameSense ? ROSE_TRUE : ROSE_FALSE);
      segment->ParentCurve(parent);
      segments.push_back(segment);
    }
    curve->SelfIntersect(ROSE_FALSE);
    return curve;
  };
  const struct {
    const char* what;
    IfcCompositeCurve* curve;
    DPoint3d start, end;  // of an open curve, metres
    // A positive area selects the closed check; start and end are used only when it is 0.
    double area;          // of a closed one, square metres; 0 for an open one
  } cases[] = {
      {"a single line", composite({{polyline({{0, 0, 0}, {2.1, 0, 0}}), true}}), {0, 0, 0}, {2.1, 0, 0}, 0},
      {"a line and an arc trimmed by parameters",
       composite(
           {{polyline({{0, 0, 0}, {1, 0, 0}}), true}, {quarter(true, false, IfcTrimmingPreference_PARAMETER), true}}),
       {0, 0, 0},
       {2, 1, 0},
       0},
      {"an arc trimmed by points",
       composite(
           {{polyline({{0, 0, 0}, {1, 0, 0}}), true}, {quarter(true, true, IfcTrimmingPreference_CARTESIAN), true}}),
       {0, 0, 0},
       {2, 1, 0},
       0},
      {"an arc trimmed by points alone, preferring parameters",
       composite(
           {{polyline({{0, 0, 0}, {1, 0, 0}}), true}, {quarter(false, true, IfcTrimmingPreference_PARAMETER), true}}),
       {0, 0, 0},
       {2, 1, 0},
       0},
      {"a segment against the curve's sense",
       composite({{polyline({{1, 0, 0}, {0, 0, 0}}), false}, {polyline({{1, 0, 0}, {1, 1, 0}}), true}}),
       {0, 0, 0},
       {1, 1, 0},
       0},
      {"a nested composite curve",
       composite(
           {{composite({{polyline({{0, 0, 0}, {1, 0, 0}}), true}}), true}, {polyline({{1, 0, 0}, {1, 1, 0}}), true}}),
       {0, 0, 0},
       {1, 1, 0},
       0},
      {"a line trimmed by points", composite({{trimmedLine(), true}}), {0.5, 0, 0}, {3, 0, 0}, 0},
      {"a closed square of lines",
       composite({{polyline({{0, 0, 0}, {1, 0, 0}}), true},
                  {polyline({{1, 0, 0}, {1, 1, 0}}), true},
                  {polyline({{1, 1, 0}, {0, 1, 0}}), true},
                  {polyline({{0, 1, 0}, {0, 0, 0}}), true}}),
       {},
       {},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::TheJournal().Clear();
    BrepList read;
    // Every kind must read with no message: none of these segments is left out.
    ASSERT_EQ(c.curve->GetBrepList(read.Out(), kUor, kDegree), 0);
    EXPECT_EQ(tarquen::testing::Messages(), std::vector<std::string>{});
    if (c.area > 0) {
      // A closed chain reads as a sheet (type 2), an open one as wires (type 3).
      EXPECT_EQ(hsaVNBrepList_getType(read), 2);
      double perimeter = 0, area = 0;
      ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(read, &perimeter, &area, nullptr), 0);
      EXPECT_NEAR(area, c.area * kUor * kUor, 1e-6 * kUor * kUor);
      continue;
    }
    EXPECT_EQ(hsaVNBrepList_getType(read), 3);
    const std::vector<DPoint3d> trace = Trace(read);
    ASSERT_GE(trace.size(), 2u);
    ExpectNear(trace.front(), c.start.x * kUor, c.start.y * kUor, "start");
    ExpectNear(trace.back(), c.end.x * kUor, c.end.y * kUor, "end");
  }
}

TEST_F(Curves, ACompositeCurveThatHoldsItselfIsNotFollowed) {
  // The segment's parent is the composite that holds it.
  auto* composite = IfcCompositeCurve::Create(Design());
  auto* segment = IfcCompositeCurveSegment::Create(Design());
  segment->ParentCurve(composite);
  composite->init_Segments().push_back(segment);
  BrepList out;
  // The reader, the display and the rounding each stop on the cycle with 32768, rather than
  // following it without end.
  EXPECT_EQ(composite->GetBrepList(out.Out(), kUor, kDegree), 32768);
  EXPECT_EQ(composite->Display(0, kUor, nullptr), 32768);
  EXPECT_EQ(segment->Round(3), 32768);
  // A chain deeper than the readers follow ends the same way.
  List square = Wire({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 0, 0}});
  IfcCurve* inner = IfcPolyline_createFromWireBrep(hsaVNBrepList_getBrep(square.get(), 0));
  ASSERT_NE(inner, nullptr);
  // Each pass wraps the previous curve in another composite of a single segment.
  for (int depth = 0; depth < 100; ++depth) {
    auto* outer = IfcCompositeCurve::Create(Design());
    auto* holder = IfcCompositeCurveSegment::Create(Design());
    holder->ParentCurve(inner);
    outer->init_Segments().push_back(holder);
    inner = outer;
    // After three wrappers the chain still displays, so the depth the readers follow lies between
    // 3 and 100 levels.
    if (depth == 2) {
      EXPECT_EQ(inner->Display(0, kUor, nullptr), 0);
    }
  }
  EXPECT_EQ(inner->Display(0, kUor, nullptr), 32768);
  // A trimmed curve that trims itself.
  auto* trimmed = IfcTrimmedCurve::Create(Design());
  // A basis that is the trimmed curve itself makes the same kind of cycle.
  trimmed->BasisCurve(trimmed);
  EXPECT_EQ(trimmed->Round(2), 32768);
}

// ---------------------------------------------------------------------------
// Rounding.

TEST_F(Curves, RoundingEachCurveClass) {
  auto* circle = IfcCircle::Create(Design());
  circle->Radius(1.23456789);
  auto* ellipse = IfcEllipse::Create(Design());
  ellipse->SemiAxis1(2.3456789);
  ellipse->SemiAxis2(0.0004999);
  auto* polyline = IfcPolyline::Create(Design());
  auto* point = IfcCartesianPoint::Create(Design());
  const DPoint3d p{1.23456789, 0, 0};
  point->SetCoordinatesScaled(&p, 1.0);
  polyline->init_Points().push_back(point);
  // Radius 1.23456789 m, trims 12.345678 and 98.7654321 degrees.
  auto* trimmed = TrimmedConic(1.23456789, 1.23456789, 12.345678, 98.7654321, true);
  auto* segment = IfcCompositeCurveSegment::Create(Design());
  auto* parent = IfcCircle::Create(Design());
  parent->Radius(3.14159);
  segment->ParentCurve(parent);
  // Round takes a count of decimals: 3 turns 1.23456789 into 1.235.
  EXPECT_EQ(circle->Round(3), 0);
  EXPECT_DOUBLE_EQ(circle->Radius(), 1.235);
  EXPECT_EQ(ellipse->Round(3), 0);
  EXPECT_DOUBLE_EQ(ellipse->SemiAxis1(), 2.346);
  // 0.0004999 rounds down to 0 at three decimals.
  EXPECT_DOUBLE_EQ(ellipse->SemiAxis2(), 0.0);
  EXPECT_EQ(polyline->Round(3), 0);
  // The polyline's point keeps all its digits after rounding.
  EXPECT_DOUBLE_EQ(point->Coordinates()[0], 1.23456789);
  EXPECT_EQ(trimmed->Round(2), 32768);
  // Rounded to two decimals: radius 1.23, trims 12.35 and 98.77, checked apart from the code Round
  // answers.
  EXPECT_DOUBLE_EQ(rose_cast<IfcCircle>(trimmed->BasisCurve())->Radius(), 1.23);
  EXPECT_EQ(Parameters(trimmed->Trim1()), std::vector<double>{12.35});
  EXPECT_EQ(Parameters(trimmed->Trim2()), std::vector<double>{98.77});
  EXPECT_EQ(segment->Round(2), 32768);
  // The segment's parent is rounded to 3.14 as well.
  EXPECT_DOUBLE_EQ(parent->Radius(), 3.14);
}

// ---------------------------------------------------------------------------
// Curve sets.

TEST_F(Curves, AChainOfALineStringAndAnArcGivesAPolylineAndATrimmedCurve) {
  const DPoint3d points[] = {{0, 0, 0}, {10000, 0, 0}, {10000, 5000, 0}};
  // Three vertices give a line string element, as the ASSERT checks.
  KCElementDescr* lineString = nullptr;
  ASSERT_EQ(hsaElmdscr_createFromVertices(&lineString, points, 3, false, nullptr), 0);
  ASSERT_EQ(lineString->el.type, HSA_LINE_STRING_ELM);
  const DPoint3d a{10000, 5000, 0}, b{15000, 10000, 0}, c{20000, 5000, 0};
  KCElementDescr* arc = nullptr;
  // An arc through three points: centre (15000, 5000), radius 5000, b at its top.
  ASSERT_EQ(hsaArc_createByPoints(&arc, &a, &b, &c, nullptr), 0);
  ASSERT_EQ(arc->el.type, HSA_ARC_ELM);
  // A cell header whose components are the line string followed by the arc.
  KCElementDescr cell;
  cell.el.type = HSA_CELL_HEADER_ELM;
  cell.components = lineString;
  lineString->next = arc;
  auto* set = IfcGeometricCurveSet::Create(Design());
  set->AddElementChain(&cell, 2, nullptr);
  // The components are freed right after the call, so the checks below use only what the set made
  // of them.
  hsaElmdscr_freeAll(&cell.components);
  ASSERT_EQ(set->Elements().size(), 2u);
  EXPECT_NE(set->Elements()[0]._IfcCurve<IfcPolyline>(), nullptr);
  auto* trimmed = set->Elements()[1]._IfcCurve<IfcTrimmedCurve>();
  ASSERT_NE(trimmed, nullptr);
  // The arc keeps its run: from a over b to c.
  BrepList breps;
  ASSERT_EQ(set->GetBrepList(breps.Out(), kUor, kDegree), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(breps), 2);
  BrepList arcBack;
  ASSERT_EQ(trimmed->GetBrepList(arcBack.Out(), kUor, kDegree), 0);
  // Since b is the apex, the middle of the parameter range lands on it; 1e-4 allows for the
  // three-point construction.
  ExpectNear(Evaluate(arcBack, 0.0), a.x, a.y, "start", 1e-4);
  ExpectNear(Evaluate(arcBack, 0.5), b.x, b.y, "middle", 1e-4);
  ExpectNear(Evaluate(arcBack, 1.0), c.x, c.y, "end", 1e-4);
}

// The poles of a B-spline make a polyline; a text and a B-spline curve, whose vertices the host
// cannot read, make nothing.
TEST_F(Curves, ACurveSetTakesTheElementsTheHostGivesVerticesFor) {
  const DPoint3d points[] = {{0, 0, 0}, {10000, 0, 0}, {10000, 5000, 0}};
  KCElementDescr* chain = nullptr;
  // Each element is put in front of the chain, so it runs B-spline curve, B-spline poles, text.
  for (const int type : {HSA_TEXT_ELM, HSA_BSPLINE_POLES_ELM, HSA_BSPLINE_CURVE_ELM}) {
    KCElementDescr* element = nullptr;
    ASSERT_EQ(hsaElmdscr_createFromVertices(&element, points, 3, false, nullptr), 0);
    // Only the type changes; the vertices stay the three points.
    element->el.type = type;
    element->next = chain;
    chain = element;
  }
  auto* set = IfcGeometricCurveSet::Create(Design());
  set->AddElementChain(chain, 3, nullptr);
  hsaElmdscr_freeAll(&chain);
  // Of the three, only the poles give a curve: a polyline through their three points.
  ASSERT_EQ(set->Elements().size(), 1u);
  auto* polyline = set->Elements()[0]._IfcCurve<IfcPolyline>();
  ASSERT_NE(polyline, nullptr);
  EXPECT_EQ(polyline->Points().size(), 3u);
}

}  // namespace

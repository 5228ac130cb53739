/*
 * Builds IFC4 advanced B-rep geometry from host B-spline data, either from the faces of a
 * framework B-rep or from one cone or B-spline surface element. Each face becomes an
 * IfcAdvancedFace over its B-spline surface. Its bounds are edge loops of B-spline edge curves
 * running between vertex points taken from the geometry cache. A builder gathers its finished
 * faces in m_faces, and a face that fails partway is trashed together with its bounds. Result then
 * wraps the gathered faces as a closed shell in an IfcAdvancedBrep, or as an open shell in an
 * IfcShellBasedSurfaceModel, and the item is styled through the style cache.
 */
#include <velmora/geometry/AdvancedBrep.h>

#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcAdvancedBrep.h>
#include <ifc4/IfcAdvancedFace.h>
#include <ifc4/IfcBSplineCurveWithKnots.h>
#include <ifc4/IfcBSplineSurfaceWithKnots.h>
#include <ifc4/IfcClosedShell.h>
#include <ifc4/IfcEdgeCurve.h>
#include <ifc4/IfcEdgeLoop.h>
#include <ifc4/IfcFaceOuterBound.h>
#include <ifc4/IfcOpenShell.h>
#include <ifc4/IfcOrientedEdge.h>
#include <ifc4/IfcShell.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <ifc4/IfcVertexPoint.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/geometry/Bspline.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/StyleCache.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

// Loop types of framework faces.
constexpr int kVertexLoop = 5410;
constexpr int kSeamLoop = 5411;
constexpr int kOuterLoop = 5412;
constexpr int kFirstInnerLoop = 5413;
constexpr int kLastInnerLoop = 5417;
constexpr int kNonManifoldLoop = 5418;
constexpr int kDegenerateLoop = 5419;

constexpr int kBody = 1;
constexpr int kIsoConstantU = 0;  // a curve in v
constexpr int kIsoConstantV = 1;  // a curve in u

// The host B-spline curve of an element; false when the host has none.
bool CurveOf(const KCElementDescr* element, vgeo::BsplineCurveHolder& curve) {
  // False for a null element as well as for any host failure, so callers need not check the
  // element first.
  return element && hsaBspline_convertToCurve(&curve.c, &element->el) == HSA_SUCCESS;
}

// The B-rep's symbology is preferred; the element is used only when no B-rep is given. Nothing
// happens without a style cache or an item.
void Style(const vnbrep* brep, const KCElementDescr* element, ifc4::IfcRepresentationItem* item) {
  CStyleCache* styles = vgeo::Styles();
  if (!styles || !item) return;
  if (brep)
    styles->StyleFromBrep(brep, item);
  else
    styles->StyleFromElement(element, item);
}

}  // namespace

CAdvancedBrepBuilder::CAdvancedBrepBuilder(vnbrep* brep) : m_brep(brep) {}

CAdvancedBrepBuilder::~CAdvancedBrepBuilder() = default;

bool CAdvancedBrepBuilder::MakeFace(Face& f, KCBsplineSurface* host, bool* closed) {
  // A surface with no boundaries and an inactive outer boundary would leave the face with nothing
  // to bound it, so it is refused before anything is created.
  if (!host || (host->numBounds == 0 && !host->IsOuterBoundaryActive())) return false;
  f.host = host;
  f.surface = BsplineSurface(host, closed);
  if (!f.surface) return false;
  f.face = ifc4::IfcAdvancedFace::Create(vgeo::Design());
  if (!f.face) {
    // The surface was already created, so it is trashed here rather than left orphaned in the
    // design.
    f.surface->MoveToTrash();
    return false;
  }
  f.face->FaceSurface(f.surface);
  f.face->SameSense(ROSE_TRUE);
  return true;
}

ifc4::IfcFaceBound* CAdvancedBrepBuilder::NewBound(Face& f, bool outer) {
  RoseDesign* design = vgeo::Design();
  ifc4::IfcFaceBound* bound = outer ? ifc4::IfcFaceOuterBound::Create(design) : ifc4::IfcFaceBound::Create(design);
  if (!bound) return nullptr;
  bound->Orientation(ROSE_TRUE);
  // AddEdge always fills the last bound of the face, so a bound must be opened here before its
  // edges are added.
  f.face->init_Bounds().push_back(bound);
  return bound;
}

void CAdvancedBrepBuilder::AddEdge(Face& f, ifc4::IfcEdgeCurve* edge, bool sense) {
  auto bounds = f.face->Bounds();
  if (bounds.empty()) return;
  ifc4::IfcFaceBound* bound = bounds[bounds.size() - 1];
  // The edge loop is created lazily on the first edge. A failure here or below drops that one edge
  // silently.
  auto* loop = bound->Bound<ifc4::IfcEdgeLoop>();
  if (!loop) {
    if (!(loop = ifc4::IfcEdgeLoop::Create(vgeo::Design()))) return;
    bound->Bound(loop);
  }
  auto* oriented = ifc4::IfcOrientedEdge::Create(vgeo::Design());
  if (!oriented) return;
  oriented->EdgeElement(edge);
  oriented->Orientation(sense ? ROSE_TRUE : ROSE_FALSE);
  loop->init_EdgeList().push_back(oriented);
}

ifc4::IfcEdgeCurve* CAdvancedBrepBuilder::MakeEdgeCurve(KCBsplineCurve* curve) {
  CGeometryCache* cache = vgeo::Cache();
  if (!curve || !cache) return nullptr;
  // The edge of an advanced face is its 3D curve itself: a B-spline curve
  // with knots, one of the kinds such an edge may have.
  ifc4::IfcBSplineCurveWithKnots* geometry = BsplineCurve(curve, 3);
  // The end points come from evaluating the curve at both ends of its parameter range. Any host
  // failure trashes the geometry that was already made.
  if (!geometry) return nullptr;
  double u0 = 0, u1 = 0;
  DPoint3d start, end;
  if (hsaBspline_extractParameterRange(curve, &u0, &u1) != HSA_SUCCESS ||
      hsaBspline_evaluateCurvePoint(&start, nullptr, curve, u0) != HSA_SUCCESS ||
      hsaBspline_evaluateCurvePoint(&end, nullptr, curve, u1) != HSA_SUCCESS) {
    geometry->MoveToTrash();
    return nullptr;
  }
  auto* edge = ifc4::IfcEdgeCurve::Create(vgeo::Design());
  if (!edge) {
    geometry->MoveToTrash();
    return nullptr;
  }
  edge->EdgeStart(cache->VertexPoint(start, 3));
  edge->EdgeEnd(cache->VertexPoint(end, 3));
  edge->EdgeGeometry(geometry);
  edge->SameSense(ROSE_TRUE);
  return edge;
}

ifc4::IfcGeometricRepresentationItem* CAdvancedBrepBuilder::FromBrep() {
  if (!m_brep) return nullptr;
  vnbrepfacelist* faces = nullptr;
  if (hsaVNBrep_getFaces(m_brep, &faces) != HSA_SUCCESS || !faces) return nullptr;
  // The face list is freed on every return path through this owner.
  vgeo::FaceListPtr owned(faces);
  const int n = hsaVNBrepFaceList_getCount(faces);
  bool all = true;
  for (int i = 0; i < n; ++i)
    if (!BuildFrameworkFace(hsaVNBrepFaceList_getFace(faces, i))) all = false;
  // Closed only when every face was built and the host B-rep has the body type.
  ifc4::IfcGeometricRepresentationItem* item = Result(all && hsaVNBrep_getType(m_brep) == kBody);
  Style(m_brep, nullptr, item);
  return item;
}

bool CAdvancedBrepBuilder::BuildFrameworkFace(const vnbrepface* face) {
  vnbreplist* sheets = nullptr;
  // The loop's surface is reached through sheet B-reps that the host constructs from the face.
  // Both the sheets and their surface element are freed when the function returns.
  if (!face || hsaVNBrepFace_constructSheetBreps(face, &sheets) != HSA_SUCCESS || !sheets) return false;
  vgeo::BrepListPtr ownedSheets(sheets);
  KCElementDescr* element = nullptr;
  if (hsaVNBrepList_getElmdscrSurface(sheets, &element) != HSA_SUCCESS || !element) return false;
  vgeo::ElementPtr ownedElement(element);
  vgeo::BsplineSurfaceHolder surface;
  if (hsaBspline_convertToSurface(&surface.s, &element->el) != HSA_SUCCESS) return false;
  Face f;
  // f.host points into the local surface holder. It is valid only while this face is being built.
  if (!MakeFace(f, &surface.s, nullptr)) return false;
  int loops = 0;
  bool built = hsaVNBrepFace_getLoops(face, &loops) == HSA_SUCCESS && loops > 0;
  // Two passes put the outer bound first and the inner bounds after it, because AddEdge always
  // appends to the most recent bound.
  for (int pass = 0; built && pass < 2; ++pass) {
    const bool first = pass == 0;
    for (int loop = 0; built && loop < loops; ++loop) {
      const int type = hsaVNBrepFace_getLoopType(face, loop);
      // Vertex and seam loops give no bound, while non-manifold and degenerate loops make the
      // whole face fail.
      if (type == kVertexLoop || type == kSeamLoop) continue;
      if (type == kNonManifoldLoop || type == kDegenerateLoop) {
        built = false;
      } else if (type == kOuterLoop) {
        if (first) built = TakeLoop(f, face, loop, true);
      } else if (type >= kFirstInnerLoop && type <= kLastInnerLoop) {
        if (!first) built = TakeLoop(f, face, loop, false);
      } else {
        built = TakeLoop(f, face, loop, first);
      }
    }
  }
  // A face needs at least one bound.
  if (!built || f.face->Bounds().empty()) {
    Discard(f);
    return false;
  }
  m_faces.push_back(f.face);
  return true;
}

bool CAdvancedBrepBuilder::TakeLoop(Face& f, const vnbrepface* face, int loop, bool outer) {
  const vnbrepfin* fins = nullptr;
  int n = 0;
  // A loop with no fins fails here. A failure partway through leaves a partial bound behind, which
  // the caller removes by discarding the whole face.
  if (hsaVNBrepFace_getLoopFins(face, loop, &fins, &n) != HSA_SUCCESS || !fins || n <= 0) return false;
  if (!NewBound(f, outer)) return false;
  for (int i = 0; i < n; ++i) {
    int number = 0;
    bool sense = true;
    if (hsaVNSolid_finGetEdge(&fins[i], &number, &sense) != HSA_SUCCESS) return false;
    // Each edge number is built once, so faces that share a host edge also share its IfcEdgeCurve.
    // The fin's sense decides the orientation of the oriented edge.
    ifc4::IfcEdgeCurve* edge = FrameworkEdge(number);
    if (!edge) return false;
    AddEdge(f, edge, sense);
  }
  return true;
}

ifc4::IfcEdgeCurve* CAdvancedBrepBuilder::FrameworkEdge(int number) {
  const auto known = m_edges.find(number);
  if (known != m_edges.end()) return known->second;
  // The slot is inserted as null before the edge is built. An edge that failed therefore stays
  // recorded as null, and later faces using it fail without asking the host again.
  ifc4::IfcEdgeCurve*& edge = m_edges[number];
  vnbrepedgelist* edges = nullptr;
  if (hsaVNBrepEdgeList_constructFromEdge(&edges, m_brep, number) != HSA_SUCCESS || !edges) return nullptr;
  vgeo::EdgeListPtr ownedEdges(edges);
  // Only the first edge of the constructed list is used.
  const vnbrepedge* hostEdge = hsaVNBrepEdgeList_getBrepEdge(edges, 0);
  KCElementDescr* element = nullptr;
  if (!hostEdge || hsaVNBrepEdge_getElmdscr(hostEdge, &element) != HSA_SUCCESS || !element) return nullptr;
  vgeo::ElementPtr ownedElement(element);
  vgeo::BsplineCurveHolder curve;
  if (!CurveOf(element, curve)) return nullptr;
  edge = MakeEdgeCurve(&curve.c);
  return edge;
}

ifc4::IfcGeometricRepresentationItem* CAdvancedBrepBuilder::FromElementSurface(const KCElementDescr* element,
                                                                               const CLocalPlacement* placement) {
  vgeo::BsplineSurfaceHolder surface;
  if (!element || hsaBspline_convertToSurface(&surface.s, &element->el) != HSA_SUCCESS) return nullptr;
  KCBsplineSurface& sf = surface.s;
  if (placement) {
    Transform inverse;
    placement->GetGlobalInverse(inverse);
    // The surface is moved by the inverse global placement, so the face is written in the
    // placement's local coordinates.
    if (hsaBspline_transformSurface(&sf, &inverse) != HSA_SUCCESS) return nullptr;
  }
  Face f;
  bool closed = false;
  if (!MakeFace(f, &sf, &closed)) return nullptr;

  // The outer boundary: the parameter range when it is active or there is no
  // boundary, the only boundary, else the one reaching the smallest u.
  int outer = -1;
  // Three cases apply. With an active outer boundary, outer stays -1 and the parameter rectangle
  // becomes the outer bound. With exactly one boundary, that boundary is the outer one. With
  // several, the boundary holding the point of least u wins: if boundary 0 reaches u 0.2 and
  // boundary 1 reaches u 0.1, outer becomes 1. On a tie the earlier boundary is kept.
  if (!sf.IsOuterBoundaryActive() && sf.numBounds == 1) {
    outer = 0;
  } else if (!sf.IsOuterBoundaryActive() && sf.numBounds > 1 && sf.boundaries) {
    double least = 0;
    for (int k = 0; k < sf.numBounds; ++k)
      for (int i = 0; i < sf.boundaries[k].numPoints && sf.boundaries[k].points; ++i)
        if (outer < 0 || sf.boundaries[k].points[i].x < least) {
          outer = k;
          least = sf.boundaries[k].points[i].x;
        }
  }
  ifc4::IfcFaceBound* bound = NewBound(f, true);
  bool made = bound && (outer >= 0 ? PolygonBoundary(f, outer) : ParameterRangeBoundary(f));
  // A polygon outer bound that fails is emptied and refilled with the parameter rectangle in the
  // same bound. Its boundary index is still skipped below.
  if (bound && !made) {
    ClearBound(bound);
    made = ParameterRangeBoundary(f);
  }
  if (!made) {
    Discard(f);
    return nullptr;
  }
  // When the outer boundary is active, every polygon boundary becomes an inner bound; otherwise
  // all do except the outer one. A failed inner bound is removed, but the face is kept.
  for (int k = sf.IsOuterBoundaryActive() ? -1 : 0; k < sf.numBounds; ++k) {
    if (k == outer) continue;
    ifc4::IfcFaceBound* inner = NewBound(f, false);
    if (inner && !(k < 0 ? ParameterRangeBoundary(f) : PolygonBoundary(f, k))) RemoveBound(f, inner);
  }
  m_faces.push_back(f.face);
  // closed was filled in by BsplineSurface through MakeFace.
  ifc4::IfcGeometricRepresentationItem* item = Result(closed);
  Style(nullptr, element, item);
  return item;
}

bool CAdvancedBrepBuilder::PolygonBoundary(Face& f, int index) {
  const KCBsplineSurface& sf = *f.host;
  if (index < 0 || index >= sf.numBounds || !sf.boundaries) return false;
  const KCBsplineBoundary& b = sf.boundaries[index];
  if (b.numPoints < 2 || !b.points) return false;
  // Consecutive (u, v) points are joined, with the last point wrapping back to the first. Four
  // points therefore give four edges, the last running from points[3] to points[0].
  for (int i = 0; i < b.numPoints; ++i)
    if (!LineEdge(f, b.points[i], b.points[(i + 1) % b.numPoints])) return false;
  return true;
}

bool CAdvancedBrepBuilder::LineEdge(Face& f, const DPoint2d& a, const DPoint2d& b) {
  DPoint3d ends[2];
  if (hsaBspline_evaluateSurfacePoint(&ends[0], f.host, a.x, a.y) != HSA_SUCCESS ||
      hsaBspline_evaluateSurfacePoint(&ends[1], f.host, b.x, b.y) != HSA_SUCCESS)
    return false;
  KCElementDescr* line = nullptr;
  // Each side is a straight 3D line between the surface points of its two parameter points. It
  // follows the surface only at its ends.
  if (hsaElmdscr_createFromVertices(&line, ends, 2, false, nullptr) != HSA_SUCCESS || !line) return false;
  vgeo::ElementPtr ownedLine(line);
  vgeo::BsplineCurveHolder curve;
  if (!CurveOf(line, curve)) return false;
  ifc4::IfcEdgeCurve* edge = MakeEdgeCurve(&curve.c);
  if (!edge) return false;
  AddEdge(f, edge, true);
  return true;
}

bool CAdvancedBrepBuilder::ParameterRangeBoundary(Face& f) {
  double uA = 0, uB = 0, vA = 0, vB = 0;
  if (hsaBspline_extractParameterRange(f.host, &uA, &uB, &vA, &vB) != HSA_SUCCESS) return false;
  // Once round the parameter rectangle; every edge curve and pcurve runs the
  // loop's way, so each edge is taken with its own sense.
  return IsoEdge(f, vA, kIsoConstantV, false) && IsoEdge(f, uB, kIsoConstantU, false) &&
         IsoEdge(f, vB, kIsoConstantV, true) && IsoEdge(f, uA, kIsoConstantU, true);
}

bool CAdvancedBrepBuilder::IsoEdge(Face& f, double parameter, int direction, bool reverse) {
  vgeo::BsplineCurveHolder iso;
  if (hsaBspline_extractIsoCurve(&iso.c, f.host, parameter, direction) != HSA_SUCCESS) return false;
  if (reverse && hsaBspline_reverseCurve(&iso.c) != HSA_SUCCESS) return false;
  ifc4::IfcEdgeCurve* edge = MakeEdgeCurve(&iso.c);
  if (!edge) return false;
  AddEdge(f, edge, true);
  return true;
}

void CAdvancedBrepBuilder::ClearBound(ifc4::IfcFaceBound* bound) {
  // Only the oriented edges and the loop are trashed. The edge curves they refer to stay in place.
  auto* loop = bound->Bound<ifc4::IfcEdgeLoop>();
  if (!loop) return;
  const auto edges = loop->EdgeList();
  for (size_t i = 0; i < edges.size(); ++i)
    if (edges[i]) edges[i]->MoveToTrash();
  bound->unset_Bound();
  loop->MoveToTrash();
}

void CAdvancedBrepBuilder::RemoveBound(Face& f, ifc4::IfcFaceBound* bound) {
  ClearBound(bound);
  // The bound is taken out of the face's aggregate before it is trashed, so no trashed bound
  // remains listed on the face.
  f.face->Bounds().get()->RemoveObject(bound);
  bound->MoveToTrash();
}

void CAdvancedBrepBuilder::Discard(Face& f) {
  if (!f.face) return;
  const auto bounds = f.face->Bounds();
  // The bounds are copied first, because RemoveBound changes the aggregate that would otherwise be
  // iterated.
  std::vector<ifc4::IfcFaceBound*> all;
  for (size_t i = 0; i < bounds.size(); ++i) all.push_back(bounds[i]);
  for (ifc4::IfcFaceBound* bound : all)
    if (bound) RemoveBound(f, bound);
  f.face->MoveToTrash();
  f.surface->MoveToTrash();
  // Both pointers are cleared, so a second Discard of the same face does nothing.
  f.face = nullptr;
  f.surface = nullptr;
}

ifc4::IfcGeometricRepresentationItem* CAdvancedBrepBuilder::Result(bool closed) {
  // Null when no face was built. m_faces is never cleared, so each builder yields one result.
  if (m_faces.empty()) return nullptr;
  RoseDesign* design = vgeo::Design();
  if (closed) {
    auto* shell = ifc4::IfcClosedShell::Create(design);
    auto* brep = ifc4::IfcAdvancedBrep::Create(design);
    if (!shell || !brep) return nullptr;
    auto faces = shell->init_CfsFaces();
    for (ifc4::IfcFace* face : m_faces) faces.push_back(face);
    brep->Outer(shell);
    return brep;
  }
  auto* shell = ifc4::IfcOpenShell::Create(design);
  auto* model = ifc4::IfcShellBasedSurfaceModel::Create(design);
  if (!shell || !model) return nullptr;
  auto faces = shell->init_CfsFaces();
  for (ifc4::IfcFace* face : m_faces) faces.push_back(face);
  // The open shell reaches the surface model through an IfcShell select value.
  ifc4::IfcShell member = ifc4::IfcShell::Create(design);
  member._IfcOpenShell(shell);
  model->init_SbsmBoundary().push_back(member);
  return model;
}

bool AdvancedFacesAllowed() {
  // Both the B-spline surface class and the advanced face class must pass the export filter.
  return vgeo::IsClassAllowed(ifc4::IfcBSplineSurface::Domain()) &&
         vgeo::IsClassAllowed(ifc4::IfcAdvancedFace::Domain());
}

bool AdvancedBodyOfBrep(vnbrep* brep, ItemList& items) {
  CAdvancedBrepBuilder builder(brep);
  ifc4::IfcGeometricRepresentationItem* item = builder.FromBrep();
  if (!item) return false;
  items.push_back(item);
  return true;
}

bool AdvancedBodyOfElement(const KCElementDescr* element, const CLocalPlacement* placement, ItemList& items) {
  // Only cone and B-spline surface elements are accepted, and only while advanced faces are
  // allowed.
  if (!element || (element->el.type != HSA_CONE_ELM && element->el.type != HSA_BSPLINE_SURFACE_ELM) ||
      !AdvancedFacesAllowed())
    return false;
  CAdvancedBrepBuilder builder;
  ifc4::IfcGeometricRepresentationItem* item = builder.FromElementSurface(element, placement);
  if (!item) return false;
  items.push_back(item);
  return true;
}

#pragma once
// Advanced boundary representations: faces over B-spline surfaces bounded by
// loops of oriented edge curves, from a framework B-rep (its faces, loops,
// fins and edges) or from a host element that is a B-spline surface. A closed
// body becomes an IfcAdvancedBrep of a closed shell, anything else an
// IfcShellBasedSurfaceModel of an open shell; the result is styled.

#include <map>
#include <vector>

#include <hsa/core/bspline.h>
#include <ifc4/fwd.h>
#include <stepkit/rose.h>
#include <velmora/geometry/ItemList.h>

class CLocalPlacement;
struct KCElementDescr;
struct vnbrep;
struct vnbrepface;

class CAdvancedBrepBuilder {
 public:
  // The framework B-rep to build from; none for an element surface.
  explicit CAdvancedBrepBuilder(vnbrep* brep = nullptr);
  ~CAdvancedBrepBuilder();
  CAdvancedBrepBuilder(const CAdvancedBrepBuilder&) = delete;
  CAdvancedBrepBuilder& operator=(const CAdvancedBrepBuilder&) = delete;

  // The item of the framework B-rep, styled from it; null when no face was made.
  ifc4::IfcGeometricRepresentationItem* FromBrep();
  // The item of the element's B-spline surface (types 23 and 24) expressed in
  // the element's placement (none: as it is), styled from the element; null
  // on failure.
  ifc4::IfcGeometricRepresentationItem* FromElementSurface(const KCElementDescr* element,
                                                           const CLocalPlacement* placement);

 private:
  struct Face {
    KCBsplineSurface* host = nullptr;
    ifc4::IfcBSplineSurfaceWithKnots* surface = nullptr;
    ifc4::IfcAdvancedFace* face = nullptr;
  };

  bool MakeFace(Face& f, KCBsplineSurface* host, bool* closed);
  ifc4::IfcFaceBound* NewBound(Face& f, bool outer);
  void AddEdge(Face& f, ifc4::IfcEdgeCurve* edge, bool sense);
  // An edge whose geometry is the curve in 3D; null when it cannot be made.
  ifc4::IfcEdgeCurve* MakeEdgeCurve(KCBsplineCurve* curve);

  bool BuildFrameworkFace(const vnbrepface* face);
  bool TakeLoop(Face& f, const vnbrepface* face, int loop, bool outer);
  ifc4::IfcEdgeCurve* FrameworkEdge(int number);

  bool PolygonBoundary(Face& f, int index);
  bool ParameterRangeBoundary(Face& f);
  bool LineEdge(Face& f, const DPoint2d& a, const DPoint2d& b);
  bool IsoEdge(Face& f, double parameter, int direction, bool reverse);

  // A boundary that failed leaves nothing behind in its bound; a face that
  // failed nothing in the design but its shared edges.
  static void ClearBound(ifc4::IfcFaceBound* bound);
  static void RemoveBound(Face& f, ifc4::IfcFaceBound* bound);
  static void Discard(Face& f);

  ifc4::IfcGeometricRepresentationItem* Result(bool closed);

  vnbrep* m_brep;
  std::vector<ifc4::IfcFace*> m_faces;
  std::map<int, ifc4::IfcEdgeCurve*> m_edges;  // by framework edge number; null when none could be made
};

// Both IfcBSplineSurface and IfcAdvancedFace allowed by the filter.
bool AdvancedFacesAllowed();
// The B-rep's advanced item appended; false when none was made.
bool AdvancedBodyOfBrep(vnbrep* brep, ItemList& items);
// For a B-spline surface or cone element (types 23, 24) with advanced faces
// allowed: its advanced item in the placement appended; false otherwise.
bool AdvancedBodyOfElement(const KCElementDescr* element, const CLocalPlacement* placement, ItemList& items);

#pragma once
// Host curve geometry as IFC4 curves of one dimension (2 or 3). A composer
// takes element chains, framework line strings, polygon lists, B-reps (their
// wires) and B-spline curves; every converted piece becomes a segment, pieces
// that meet end to end form chains, and each chain is written as one curve:
// the piece's own curve, or an IfcCompositeCurve of its segments. Runs of
// lines and three-point arcs become IfcIndexedPolyCurves.
//
// A composer reads the current export (options, units, geometry cache) at
// each use; one composer serves one conversion job.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/ItemList.h>

struct KCBsplineCurve;
struct KCElementDescr;
struct vnbrep;
struct vnbreplist;
struct vnlinestring;
struct vnlinestringlist;
struct vnpolylist;

class CCurveComposer {
 public:
  explicit CCurveComposer(int dimension);
  ~CCurveComposer();  // segments and chains; the curves written belong to the design
  CCurveComposer(const CCurveComposer&) = delete;
  CCurveComposer& operator=(const CCurveComposer&) = delete;

  int Dimension() const { return m_dimension; }

  // Every element of the chain (next links) in order; false for null and
  // when any element was not taken (the others are still added).
  bool AddElements(KCElementDescr* chain);
  // The outer loops of the polygons as closed line strings.
  bool AddPolyList(const vnpolylist* list);
  // The points of one framework line string; false with fewer than 2.
  bool AddLineString(const vnlinestring* string);
  // A full circle or ellipse as its conic, else the wires of every lump.
  bool AddBrep(vnbrep* brep);
  // Each B-rep in order; stops at the first one not taken. True when empty.
  bool AddBrepList(vnbreplist* list);
  // The curve as an IFC B-spline curve with its end points and tangents; the
  // curve may be opened in place.
  bool AddBsplineCurve(KCBsplineCurve* curve);

  // A run of at least 2 points (host units); each marker names the first
  // point of a three-point arc, whose middle is the point after it.
  bool AddPoints(const DPoint3d* points, size_t count, const uint64_t* markers, size_t markerCount);
  // A finished curve; endPoints and endTangents are null or {start, end}.
  bool AddIfcCurve(ifc4::IfcCurve* curve, const DPoint3d* endPoints, const DVec3d* endTangents);

  // One curve per chain, in chain order, appended; true when any was.
  bool GetCurves(std::vector<ifc4::IfcCurve*>& out);
  bool GetCurveList(std::vector<ifc4::IfcCurve*>& out) { return GetCurves(out); }

  class Segment;

 private:
  class SegmentIfcCurve;
  class SegmentPolyArc;
  using Chain = std::deque<std::unique_ptr<Segment>>;
  // Where a piece from s to e goes: into the last chain or a new one.
  struct Place {
    bool newChain = true;
    bool prepend = false;
    bool reversed = false;
  };

  bool AddElement(KCElementDescr* element);
  bool AddLinearElement(const KCElementDescr* element);
  bool AddArcElement(const KCElementDescr* element);
  bool AddCircularArc(const Transform& t, double radius, double a0, double a1);
  bool AddEllipticArc(const Transform& t, double axis1, double axis2, double a0, double a1);
  ifc4::IfcEllipse* MakeEllipse(const Transform& t, double axis1, double axis2);
  bool AddCircle(const Transform& t, double radius);
  bool AddCurveElement(const KCElementDescr* element);
  bool AddLineStringList(vnlinestringlist* list);
  bool AddBrepWire(vnbrep* lump);

  Place FindPlace(const DPoint3d& s, const DPoint3d& e) const;
  void Put(std::unique_ptr<Segment> segment, const Place& place);
  void CloseLastChain();
  ifc4::IfcCurve* ChainCurve(Chain& chain);

  int m_dimension;
  std::vector<Chain> m_chains;
  std::vector<DPoint3d> m_buffer;  // vertices read from the host
};

// The curves of the element chain added to the set (a new IfcGeometricCurveSet
// made for the first curve when set is null); null when nothing was added to a
// null set.
ifc4::IfcGeometricCurveSet* CurveSet_FromElements(ifc4::IfcGeometricCurveSet* set, KCElementDescr* elements,
                                                  int dimension);

// The curves of the element chain appended to the items (not styled).
void ElementDescr_ToIfcCurves(KCElementDescr* elements, int dimension, ItemList& items);
// The curves of each B-rep of the list, each styled from its B-rep and appended.
void BrepList_ToIfcCurves(vnbreplist* list, int dimension, ItemList& items);

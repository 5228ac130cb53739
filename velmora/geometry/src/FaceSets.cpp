#include <velmora/geometry/FaceSets.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <hsa/framework/props.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <hsa/port/scratch.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcColourRgbList.h>
#include <ifc4/IfcIndexedColourMap.h>
#include <ifc4/IfcIndexedPolygonalFaceWithVoids.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/PolyListPrep.h>
#include <velmora/geometry/StyleCache.h>
#include <velmora/geometry/TolerantPointMap.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

constexpr int kSolid = 1;
constexpr int kSheet = 2;
constexpr double kColourTolerance = 1e-7;

using vgeo::BrepListPtr;

bool IsPolygonal(int implementation) { return implementation == 2 || implementation == 4; }

// The maps and lists a face set is built with, kept for the next face set so
// that their storage serves again.
struct FaceSetScratch {
  TolerantPointMap<int64_t> points{0.0};
  TolerantPointMap<int64_t> colours{0.0};
  std::vector<DPoint3d> vertices;
  std::vector<int64_t> indices;
  std::vector<int64_t> outer;
  std::vector<int64_t> holes;       // the index lists of a face's holes, one after another
  std::vector<size_t> holeEnds;     // where each ends in `holes`
  std::vector<double> coordinates;  // x, y, z of each point in the order numbered
  std::vector<RoseObject*> faces;
};

// What a face set without colours was made of: replayed, it makes the same instances in the same
// order. faces: per face its hole count, its outer list's length and indices, then each hole's.
struct FaceSetPlan {
  std::vector<int64_t> faces;
  std::vector<double> coordinates;
  bool closed = false;
};

// The declared type of an attribute, an aggregate type here.
RoseDomain* TypeOf(RoseDomain* entity, std::string_view attribute) {
  const RoseAttribute* a = entity ? entity->FindAttribute(attribute) : nullptr;
  return a ? a->Domain() : nullptr;
}

// The aggregate types a face set fills, found once: a loaded schema stays for the process.
struct ListTypes {
  RoseDomain* coordIndex = TypeOf(ifc4::IfcIndexedPolygonalFace::Domain(), "CoordIndex");
  RoseDomain* innerCoordIndices = TypeOf(ifc4::IfcIndexedPolygonalFaceWithVoids::Domain(), "InnerCoordIndices");
  RoseDomain* faces = TypeOf(ifc4::IfcPolygonalFaceSet::Domain(), "Faces");
  RoseDomain* coordList = TypeOf(ifc4::IfcCartesianPointList3D::Domain(), "CoordList");
};
const ListTypes& Types() {
  static const ListTypes types;
  return types;
}

// The lists of one face set being built: its shared coordinates and colours.
// Coordinates and faces are gathered and given to their instances when the set
// is finished; the instances are made in the order the polygons ask for them.
class FaceSetBuilder {
 public:
  // One builder at a time: a face set is finished before the next is begun, on the thread's scratch.
  FaceSetBuilder(ifc4::IfcPolygonalFaceSet* faceSet, bool colours)
      : FaceSetBuilder(faceSet, colours, pw::ThreadScratch<FaceSetScratch>()) {}
  FaceSetBuilder(ifc4::IfcPolygonalFaceSet* faceSet, bool colours, FaceSetScratch& scratch)
      : m_faceSet(faceSet),
        m_points(scratch.points),
        m_colours(scratch.colours),
        m_scale(vgeo::LengthScale()),
        m_vertices(scratch.vertices),
        m_indices(scratch.indices),
        m_outer(scratch.outer),
        m_holes(scratch.holes),
        m_holeEnds(scratch.holeEnds),
        m_coordinates(scratch.coordinates),
        m_faces(scratch.faces),
        m_indexType(Types().coordIndex) {
    m_points.Reset(vgeo::PointTolerance());
    m_colours.Reset(kColourTolerance);
    m_coordinates.clear();
    m_faces.clear();
    if (!colours) return;
    m_colourMap = ifc4::IfcIndexedColourMap::Create(vgeo::Design());
    if (m_colourMap) m_colourMap->MappedTo(faceSet);
    hsaVNSymbologyList_construct(&m_symbology);
  }
  ~FaceSetBuilder() { hsaVNSymbologyList_free(&m_symbology); }
  FaceSetBuilder(const FaceSetBuilder&) = delete;
  FaceSetBuilder& operator=(const FaceSetBuilder&) = delete;

  // The face of a polygon (outer index list, hole lists that can be made), kept
  // for the set; false when the outer list cannot be made.
  bool AddFace(const vnpoly* poly) {
    Points(hsaVNPoly_getPoints(poly, nullptr, 0), [&](DPoint3d* p, int n) { hsaVNPoly_getPoints(poly, p, n); });
    if (!IndexList(false)) return false;
    std::swap(m_outer, m_indices);
    m_holes.clear();
    m_holeEnds.clear();
    for (int h = 0; h < hsaVNPoly_getHoleCount(poly); ++h) {
      Points(hsaVNPoly_getHolePoints(poly, h, nullptr, 0),
             [&](DPoint3d* p, int n) { hsaVNPoly_getHolePoints(poly, h, p, n); });
      if (!IndexList(true)) continue;
      m_holes.insert(m_holes.end(), m_indices.begin(), m_indices.end());
      m_holeEnds.push_back(m_holes.size());
    }
    return MakeFace(m_outer, m_holes, m_holeEnds);
  }

  // The face of index lists made already (with voids when a hole is given), kept for the set.
  bool MakeFace(std::span<const int64_t> outer, std::span<const int64_t> holes, std::span<const size_t> holeEnds) {
    RoseDesign* design = vgeo::Design();
    ifc4::IfcIndexedPolygonalFace* face = nullptr;
    if (holeEnds.empty()) {
      face = ifc4::IfcIndexedPolygonalFace::Create(design);
    } else {
      auto* withVoids = ifc4::IfcIndexedPolygonalFaceWithVoids::Create(design);
      if (!withVoids) return false;
      // Filled before it joins the face.
      if (RoseAggregate* inner = RoseAggregate::Create(Types().innerCoordIndices, design)) {
        for (size_t h = 0, begin = 0; h < holeEnds.size(); begin = holeEnds[h++])
          inner->AppendAggregate(
              RoseAggregate::Create(inner->ElementType(), design, holes.subspan(begin, holeEnds[h] - begin)));
        withVoids->InnerCoordIndices(stepkit::typed::NestedAggregate<stepkit::typed::ValueAggregate<int64_t>>(inner));
      }
      face = withVoids;
    }
    if (!face) return false;
    if (m_plan) {
      m_plan->faces.push_back(static_cast<int64_t>(holeEnds.size()));
      m_plan->faces.push_back(static_cast<int64_t>(outer.size()));
      m_plan->faces.insert(m_plan->faces.end(), outer.begin(), outer.end());
      for (size_t h = 0, begin = 0; h < holeEnds.size(); begin = holeEnds[h++]) {
        m_plan->faces.push_back(static_cast<int64_t>(holeEnds[h] - begin));
        m_plan->faces.insert(m_plan->faces.end(), holes.begin() + static_cast<std::ptrdiff_t>(begin),
                             holes.begin() + static_cast<std::ptrdiff_t>(holeEnds[h]));
      }
    }
    return Keep(face, outer);
  }

  // The faces of a plan, on its coordinates; false when one cannot be made.
  bool Replay(const FaceSetPlan& plan) {
    if (!plan.coordinates.empty()) {
      m_pointList = ifc4::IfcCartesianPointList3D::Create(vgeo::Design());
      m_faceSet->Coordinates(m_pointList);
      m_coordinates = plan.coordinates;
    }
    bool all = true;
    const std::span<const int64_t> faces(plan.faces);
    for (size_t at = 0; at + 2 <= faces.size();) {
      const auto holeCount = static_cast<size_t>(faces[at]);
      const auto outerSize = static_cast<size_t>(faces[at + 1]);
      const std::span<const int64_t> outer = faces.subspan(at + 2, outerSize);
      at += 2 + outerSize;
      m_holes.clear();
      m_holeEnds.clear();
      for (size_t h = 0; h < holeCount; ++h) {
        const auto size = static_cast<size_t>(faces[at]);
        m_holes.insert(m_holes.end(), faces.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       faces.begin() + static_cast<std::ptrdiff_t>(at + 1 + size));
        m_holeEnds.push_back(m_holes.size());
        at += 1 + size;
      }
      if (!MakeFace(outer, m_holes, m_holeEnds)) all = false;
    }
    return all;
  }

  // Faces made from here on go into the plan, and the coordinates when the set is finished.
  void Record(FaceSetPlan* plan) { m_plan = plan; }

  // The colour index of the polygon's rendering colour, the colour added when new.
  void AddFaceColour(const vnpoly* poly) {
    if (!m_colourMap) return;  // one material: no colour per face
    vnsymbology* s = hsaVNSymbologyList_getSymbology(m_symbology, 0);
    if (!s || hsaVNPoly_getSymbology(poly, s) != HSA_SUCCESS) return;
    DPoint3d rgb;
    vnhelper_GetRenderingColor(s, vgeo::ActiveModel(), &rgb);
    const int64_t index = m_colours.FindOrAdd(rgb.x, rgb.y, rgb.z, [&]() {
      if (!m_colourList) {
        auto* list = ifc4::IfcColourRgbList::Create(vgeo::Design());
        m_colourList = list->init_ColourList();
        m_colourMap->Colours(list);
      }
      const double c[3] = {rgb.x, rgb.y, rgb.z};
      m_colourList.push_back(stepkit::typed::ValueAggregate<double>(
          RoseAggregate::Create(m_colourList.get()->ElementType(), vgeo::Design(), std::span<const double>(c))));
      return static_cast<int64_t>(m_colourList.size());
    });
    if (!m_colourIndex) m_colourIndex = m_colourMap->init_ColourIndex();
    m_colourIndex.push_back(index);
  }

  // The faces and coordinates given to the set; false with no face, when the
  // instances made for the set are trashed.
  bool Finish() {
    if (m_faces.empty()) {
      if (m_colourMap) m_colourMap->MoveToTrash();
      if (m_pointList) m_pointList->MoveToTrash();
      m_faceSet->MoveToTrash();
      return false;
    }
    // Filled before they join their holders: the holder's reference index takes them in one go.
    RoseDesign* design = vgeo::Design();
    if (RoseAggregate* faces = RoseAggregate::Create(Types().faces, design, std::span<RoseObject* const>(m_faces)))
      m_faceSet->Faces(stepkit::typed::EntityAggregate<ifc4::IfcIndexedPolygonalFace>(faces));
    if (m_plan) m_plan->coordinates = m_coordinates;
    if (!m_pointList) return true;
    if (RoseAggregate* points =
            RoseAggregate::Create(Types().coordList, design, std::span<const double>(m_coordinates), 3))
      m_pointList->CoordList(stepkit::typed::NestedAggregate<stepkit::typed::ValueAggregate<double>>(points));
    return true;
  }

 private:
  bool Keep(ifc4::IfcIndexedPolygonalFace* face, std::span<const int64_t> indices) {
    face->CoordIndex(
        stepkit::typed::ValueAggregate<int64_t>(RoseAggregate::Create(m_indexType, vgeo::Design(), indices)));
    m_faces.push_back(face);
    return true;
  }

  template <class Read>
  void Points(int n, Read read) {
    m_vertices.resize(static_cast<size_t>(std::max(n, 0)));
    read(m_vertices.data(), n);
  }

  // The 1-based positions of the loop's points in the coordinate list, new
  // points appended (host coordinates as they are, times the length scale).
  // False for fewer than 3 points, or fewer than 3 distinct positions (corners
  // closer than the point tolerance share one): such a face is degenerate. A
  // hole's list holds each position once.
  bool IndexList(bool unique) {
    m_indices.clear();
    if (m_vertices.size() < 3) return false;
    for (const DPoint3d& v : m_vertices) {
      const int64_t index = m_points.FindOrAdd(v.x, v.y, v.z, [&]() {
        if (!m_pointList) {
          m_pointList = ifc4::IfcCartesianPointList3D::Create(vgeo::Design());
          m_faceSet->Coordinates(m_pointList);
        }
        m_coordinates.insert(m_coordinates.end(), {v.x * m_scale, v.y * m_scale, v.z * m_scale});
        return static_cast<int64_t>(m_coordinates.size() / 3);
      });
      if (unique && std::find(m_indices.begin(), m_indices.end(), index) != m_indices.end()) continue;
      m_indices.push_back(index);
    }
    return HasThreeDistinct(m_indices);
  }

  static bool HasThreeDistinct(const std::vector<int64_t>& v) {
    const auto second = std::find_if(v.begin(), v.end(), [&](int64_t i) { return i != v.front(); });
    return second != v.end() &&
           std::find_if(second, v.end(), [&](int64_t i) { return i != v.front() && i != *second; }) != v.end();
  }

  ifc4::IfcPolygonalFaceSet* m_faceSet;
  TolerantPointMap<int64_t>& m_points;
  TolerantPointMap<int64_t>& m_colours;
  double m_scale;
  ifc4::IfcCartesianPointList3D* m_pointList = nullptr;
  ifc4::IfcIndexedColourMap* m_colourMap = nullptr;
  stepkit::typed::NestedAggregate<stepkit::typed::ValueAggregate<double>> m_colourList;
  stepkit::typed::ValueAggregate<int64_t> m_colourIndex;
  vnsymbologylist* m_symbology = nullptr;
  std::vector<DPoint3d>& m_vertices;
  std::vector<int64_t>& m_indices;
  std::vector<int64_t>& m_outer;  // a face's outer indices while its holes are added
  std::vector<int64_t>& m_holes;
  std::vector<size_t>& m_holeEnds;
  std::vector<double>& m_coordinates;
  std::vector<RoseObject*>& m_faces;
  RoseDomain* m_indexType;
  FaceSetPlan* m_plan = nullptr;
};

}  // namespace

namespace {
// PolyList_ToFaceSet with the outer area vectors of the list's polygons when known; what the set
// is made of goes into `record` when given (a list of one material).
ifc4::IfcPolygonalFaceSet* ToFaceSet(vnpolylist** list, bool open, const std::vector<DVec3d>* outerAreas,
                                     FaceSetPlan* record = nullptr) {
  if (!PolyList_PrepareShell(list, open, outerAreas)) return nullptr;
  auto* faceSet = ifc4::IfcPolygonalFaceSet::Create(vgeo::Design());
  if (!faceSet) return nullptr;
  FaceSetBuilder builder(faceSet, !hsaVNPolyList_hasUniformMaterials(*list));
  builder.Record(record);
  const int n = hsaVNPolyList_getCount(*list);
  for (int i = 0; i < n; ++i) {
    const vnpoly* poly = hsaVNPolyList_getPoly(*list, i);
    if (builder.AddFace(poly))
      builder.AddFaceColour(poly);
    else
      open = true;
  }
  if (!builder.Finish()) return nullptr;
  faceSet->Closed(open ? ROSE_FALSE : ROSE_TRUE);
  if (record) record->closed = !open;
  return faceSet;
}

// The face set a plan was made for, made again.
ifc4::IfcPolygonalFaceSet* Replay(const FaceSetPlan& plan) {
  auto* faceSet = ifc4::IfcPolygonalFaceSet::Create(vgeo::Design());
  if (!faceSet) return nullptr;
  FaceSetBuilder builder(faceSet, false);
  const bool all = builder.Replay(plan);
  if (!builder.Finish()) return nullptr;
  faceSet->Closed(plan.closed && all ? ROSE_TRUE : ROSE_FALSE);
  return faceSet;
}
}  // namespace

ifc4::IfcPolygonalFaceSet* PolyList_ToFaceSet(vnpolylist** list, bool open) { return ToFaceSet(list, open, nullptr); }

namespace {
// The polygons of one polygonal B-rep after another: the list and its loops' storage serve again.
struct ReusedPolygons {
  vnpolylist* list = nullptr;
  std::vector<DVec3d> outerAreas;  // of its polygons after the CCW reduction
  ~ReusedPolygons() { hsaVNPolyList_free(&list); }
};

// The face sets of the last few polygon lists of one material made into one whole: an element
// repeated in its own placement (walls of one length and openings) gives the same list bit for bit,
// and its face set is made again from the plan, without preparing and numbering the polygons anew.
// The list's loops, the point tolerance and the length scale are all a plan depends on.
class FaceSetMemo {
 public:
  // The plan of a list equal to the one given; null when none is kept, the list then being the one
  // that Keep files.
  const FaceSetPlan* Find(const vnpolylist* list, double tolerance, double scale) {
    m_key.clear();
    m_loops.clear();
    m_key.push_back({tolerance, scale, 0});
    const int n = hsaVNPolyList_getCount(list);
    for (int i = 0; i < n; ++i) {
      const vnpoly* poly = hsaVNPolyList_getPoly(const_cast<vnpolylist*>(list), i);
      const int holes = hsaVNPoly_getHoleCount(poly);
      m_loops.push_back(holes);
      Read([&](DPoint3d* p, int room) { return hsaVNPoly_getPoints(poly, p, room); });
      for (int h = 0; h < holes; ++h)
        Read([&](DPoint3d* p, int room) { return hsaVNPoly_getHolePoints(poly, h, p, room); });
    }
    ++m_clock;
    for (Entry& e : m_entries)
      if (e.loops == m_loops && e.key.size() == m_key.size() &&
          std::memcmp(e.key.data(), m_key.data(), m_key.size() * sizeof(DPoint3d)) == 0) {
        e.used = m_clock;
        e.hit = true;
        return &e.plan;
      }
    return nullptr;
  }

  // A plan to fill for the list last looked for.
  FaceSetPlan& Pending() {
    m_pending.faces.clear();
    m_pending.coordinates.clear();
    return m_pending;
  }

  // The pending plan kept for the list last looked for, in place of the entry least recently used
  // (one that never served first).
  void Keep() {
    Entry* victim = &m_entries[0];
    for (Entry& e : m_entries)
      if (std::pair(e.hit, e.used) < std::pair(victim->hit, victim->used)) victim = &e;
    victim->key.swap(m_key);
    victim->loops.swap(m_loops);
    std::swap(victim->plan, m_pending);
    victim->used = m_clock;
    victim->hit = false;
  }

 private:
  struct Entry {
    std::vector<DPoint3d> key;  // the tolerance and scale, then every loop's points
    std::vector<int> loops;     // per polygon: its hole count, then each loop's point count
    FaceSetPlan plan;
    uint64_t used = 0;  // the look-up that last found or kept it
    bool hit = false;   // found since it was kept
  };

  // A loop's points appended to the key: read(points, room) copies up to `room` of them and
  // answers how many the loop has, so a loop of a few points is read in one call.
  template <class ReadPoints>
  void Read(ReadPoints read) {
    constexpr int kRoom = 8;
    const size_t at = m_key.size();
    m_key.resize(at + kRoom);
    const int count = read(m_key.data() + at, kRoom);
    const size_t n = static_cast<size_t>(std::max(count, 0));
    m_key.resize(at + n);
    if (count > kRoom) read(m_key.data() + at, count);
    m_loops.push_back(static_cast<int>(n));
  }

  std::array<Entry, 8> m_entries;
  std::vector<DPoint3d> m_key;
  std::vector<int> m_loops;
  FaceSetPlan m_pending;
  uint64_t m_clock = 0;
};
}  // namespace

void FaceSetsOfBrep(vnbrep* brep, bool wantSolid, std::vector<ifc4::IfcPolygonalFaceSet*>& out) {
  bool open = hsaVNBrep_getType(brep) != kSolid;
  const int implementation = hsaVNBrep_getImplementation(brep);
  vnpolylist** polygons = nullptr;            // the list the face set is made of
  std::vector<DVec3d>* outerAreas = nullptr;  // of its polygons, when known
  FaceSetMemo* memo = nullptr;                // where the face set's plan is kept
  if (IsPolygonal(implementation)) {
    ReusedPolygons& scratch = pw::ThreadScratch<ReusedPolygons>();
    vnpolylist*& reused = scratch.list;
    if (hsaVNBrep_fillPolyList(brep, &reused) != HSA_SUCCESS) return;
    polygons = &reused;
    // Without lumps to look for, the face set is the list's alone; of one material, it has no colours.
    if ((open || !wantSolid) && hsaVNPolyList_hasUniformMaterials(reused)) {
      memo = &pw::ThreadScratch<FaceSetMemo>();
      if (const FaceSetPlan* plan = memo->Find(reused, vgeo::PointTolerance(), vgeo::LengthScale())) {
        if (ifc4::IfcPolygonalFaceSet* faceSet = Replay(*plan)) out.push_back(faceSet);
        return;
      }
    }
    outerAreas = &scratch.outerAreas;
    outerAreas->resize(static_cast<size_t>(hsaVNPolyList_getCount(reused)));
    if (hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas(reused, outerAreas->data(),
                                                       static_cast<int>(outerAreas->size())))
      outerAreas->resize(static_cast<size_t>(hsaVNPolyList_getCount(reused)));
    else
      outerAreas->clear();
  }
  BrepListPtr lumps;
  if (!open) {
    vnbreplist* found = nullptr;
    if (!IsPolygonal(implementation)) {
      if (hsaVNBrep_getLumps(brep, &found) == HSA_SUCCESS) lumps.reset(found);
    } else if (wantSolid) {
      vnpolylist* copy = nullptr;
      vnbreplist* body = nullptr;
      if (hsaVNPolyList_duplicate(&copy, *polygons) == HSA_SUCCESS &&
          hsaVNBrepList_constructFromPolyList(&body, &copy) == HSA_SUCCESS) {
        BrepListPtr owner(body);
        if (hsaVNBrepList_upgradeToBody(body) == HSA_SUCCESS && hsaVNBrepList_getType(body) == kSolid &&
            hsaVNBrepList_getLumps(body, &found) == HSA_SUCCESS)
          lumps.reset(found);
      }
      hsaVNPolyList_free(&copy);
    }
    if (!lumps || hsaVNBrepList_getCount(lumps.get()) == 0) {
      lumps.reset();
      open = true;
    }
  }
  CGeometryCache* cache = vgeo::Cache();
  if (lumps) {
    for (vnbrep* lump = hsaVNBrepList_getNext(lumps.get(), nullptr); lump;
         lump = hsaVNBrepList_getNext(lumps.get(), lump)) {
      if (!hsaVNBrep_isFacetted(lump) && cache) hsaVNBrep_degrade(lump, cache->Tolerance(), cache->MaxFacetLength());
      const int type = hsaVNBrep_getType(lump);
      vnpolylist* lumpPolygons = nullptr;
      if ((type != kSolid && type != kSheet) || hsaVNBrep_getPolyList(lump, &lumpPolygons) != HSA_SUCCESS) continue;
      if (ifc4::IfcPolygonalFaceSet* faceSet = PolyList_ToFaceSet(&lumpPolygons, type == kSheet))
        out.push_back(faceSet);
      hsaVNPolyList_free(&lumpPolygons);
    }
    return;
  }
  vnpolylist* own = nullptr;  // read for a B-rep that is not polygonal
  if (!polygons) {
    if (hsaVNBrep_getPolyList(brep, &own) != HSA_SUCCESS) return;
    polygons = &own;
  }
  FaceSetPlan* record = memo ? &memo->Pending() : nullptr;
  ifc4::IfcPolygonalFaceSet* faceSet = ToFaceSet(polygons, open, outerAreas, record);
  if (faceSet) {
    out.push_back(faceSet);
    if (memo) memo->Keep();
  }
  hsaVNPolyList_free(&own);
}

bool FaceSetBodies(vnbrep* brep, bool wantSolid, ItemList& items) {
  std::vector<ifc4::IfcPolygonalFaceSet*> faceSets;
  FaceSetsOfBrep(brep, wantSolid, faceSets);
  CStyleCache* styles = vgeo::Styles();
  for (ifc4::IfcPolygonalFaceSet* faceSet : faceSets) {
    if (styles) styles->StyleFromBrep(brep, faceSet);
    items.push_back(faceSet);
  }
  return !faceSets.empty();
}

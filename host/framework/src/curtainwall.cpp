// Curtain walls from `curtainWall` records.
#include <hsa/framework/curtainwall.h>

#include <algorithm>
#include <cmath>

#include <hsa/framework/internal/objects.h>

namespace Corvane::Building::CurtainWalls {
using hsa::fw::ojson;

namespace {
// Reads a two-number array under `key`. A missing key, a value that is not an array, or an array
// of any other length gives a default-constructed point, so a malformed pair reads as zero instead
// of failing the record.
DPoint2d Pair(const ojson& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 2) return {};
  return DPoint2d{(*it)[0].get<double>(), (*it)[1].get<double>()};
}

std::wstring Text(const ojson& j, const char* key) { return hsa::fw::WText(j, key); }

// Starts from `p` (the wall's default panel, or an empty one) and overwrites only the members the
// object names, so a per-face entry inherits every other field from the default. A value that is
// not an object returns `p` unchanged.
PanelDef Panel(const ojson& j, PanelDef p) {
  if (!j.is_object()) return p;
  if (j.contains("offset")) p.offset = Pair(j, "offset");
  if (j.contains("thickness")) p.thickness = Pair(j, "thickness");
  p.type = j.value("type", p.type);
  if (j.contains("cell")) p.cell = Text(j, "cell");
  if (j.contains("material")) p.material = Text(j, "material");
  if (j.contains("externalId")) p.externalId = Text(j, "externalId");
  p.mirrorH = j.value("mirrorH", p.mirrorH);
  p.mirrorV = j.value("mirrorV", p.mirrorV);
  return p;
}

// Layered over `m` in the same way as Panel: only the members present replace the defaults, and a
// value that is not an object returns `m` as given.
MullionDef Mullion(const ojson& j, MullionDef m) {
  if (!j.is_object()) return m;
  if (j.contains("offset")) m.offset = Pair(j, "offset");
  if (j.contains("thickness")) m.thickness = Pair(j, "thickness");
  m.type = j.value("type", m.type);
  if (j.contains("cell")) m.cell = Text(j, "cell");
  if (j.contains("material")) m.material = Text(j, "material");
  if (j.contains("externalId")) m.externalId = Text(j, "externalId");
  // `windowSupport` is read either as a flag (true becomes 1, false becomes 0) or as a number.
  if (j.contains("windowSupport"))
    m.windowSupport =
        j["windowSupport"].is_boolean() ? (j["windowSupport"].get<bool>() ? 1 : 0) : j["windowSupport"].get<double>();
  if (j.contains("semiRange")) m.semiRange = Pair(j, "semiRange");
  m.dihedralAngle = j.value("dihedralAngle", m.dihedralAngle);
  m.profileArea = j.value("profileArea", m.profileArea);
  return m;
}

// Normalizes a copy and returns it; the argument is taken by value, so the caller's vector is
// untouched.
DVec3d Unit(DVec3d v) {
  v.Normalize();
  return v;
}

// Cross product a × b. For example, u = (1,0,0) and v = (0,0,1) give (0,-1,0). FromElement takes
// the wall normal from it.
DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return DVec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// p + v·s.
DPoint3d Along(const DPoint3d& p, const DVec3d& v, double s) {
  return DPoint3d{p.x + v.x * s, p.y + v.y * s, p.z + v.z * s};
}

// Adds the first `n` entries, stopping early at the end of `v`. Sum(uCells, col) is therefore the
// u coordinate where column `col` starts: uCells {1.2, 0.8, 1.0} with col 2 gives 2.0, and asking
// for more entries than there are gives the total width.
double Sum(const std::vector<double>& v, size_t n) {
  double s = 0;
  for (size_t i = 0; i < n && i < v.size(); ++i) s += v[i];
  return s;
}

// A prism: the quadrilateral profile swept by `extrude`; symbology of the wall element.
StatusInt Prism(ElementHandle& out, const ElementHandle& wall, const DPoint3d (&q)[4], const DVec3d& extrude,
                PlxModelRef* model) {
  // The prism's level, colour, weight and style come from the wall element when it has a
  // descriptor; otherwise they keep the new descriptor's own values.
  KCElementDescr* d = hsa::core::NewDescr(19);
  if (const KCElementDescr* w = wall.GetElementDescrCP()) {
    d->el.level = w->el.level;
    d->el.colour = w->el.colour;
    d->el.weight = w->el.weight;
    d->el.style = w->el.style;
  }
  d->el.properties = HSA_PROP_GRAPHIC;
  // A null `model` puts the prism in the active model.
  d->modelRef = model ? model : hsaModelRef_getActive();
  ojson verts = ojson::array();
  // The four corners are stored in the order given, so callers must pass them in sequence around
  // the quadrilateral.
  for (const auto& p : q) verts.push_back(hsa::core::PointJson(p));
  ojson& data = hsa::core::Data(d);
  data["profile"] = ojson{{"type", 6}, {"vertices", std::move(verts)}};
  data["extrude"] = ojson::array({extrude.x, extrude.y, extrude.z});
  out = ElementHandle(d);
  hsa::core::FreeChain(d);
  return HSA_SUCCESS;
}
}  // namespace

// One handler serves every curtain wall; it is created on first use.
CurtainWallHandler& CurtainWallHandler::GetInstance() {
  static CurtainWallHandler h;
  return h;
}

// Parses the whole curtainWall record only to learn whether it is readable, then throws the parse
// away; an element whose record FromElement rejects gets no handler.
CurtainWallHandler* CurtainWallHandler::FromElement(const ElementHandle& element) {
  return CurtainWall::FromElement(element) ? &GetInstance() : nullptr;
}

// An explicit profileArea of zero or more wins. A negative one falls back to the section
// rectangle: thickness (0.05, 0.15) gives 0.0075.
double MullionDef::GetProfileArea(PlxModelRef*) const {
  return profileArea >= 0 ? profileArea : std::fabs(thickness.x * thickness.y);
}

// Spans from the origin to the summed widths of all u cells and all v cells.
DRange2d Geometry::GetLocalRange() const {
  DRange2d r;
  r.low = DPoint2d{0, 0};
  r.high = DPoint2d{Sum(uCells, uCells.size()), Sum(vCells, vCells.size())};
  return r;
}

// The surface is the plane origin + u·uAxis + v·vAxis, and `up` is always vAxis. A `uv` outside
// the local range is still evaluated; only non-finite input fails.
StatusInt Geometry::EvaluatePoint(const DPoint2d& uv, DPoint3d& point, DVec3d& up) const {
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return HSA_ERROR;
  point = Along(Along(origin, uAxis, uv.x), vAxis, uv.y);
  up = vAxis;
  return HSA_SUCCESS;
}

// Counts grid segments. Vertical lines number nu + 1, each split into nv segments; horizontal
// lines number nv + 1, each split into nu. For nu = 3 and nv = 2 that is 4·2 + 3·3 = 17 edges.
int Topology::FaceCount() const { return nu * nv; }
int Topology::EdgeCount() const { return (nu + 1) * nv + (nv + 1) * nu; }

// Face ids run from 1 to FaceCount. The mesh argument is ignored and `ids` is cleared first.
void Topology::CollectFacesInMesh(std::vector<int>& ids, int) const {
  ids.clear();
  for (int i = 1; i <= FaceCount(); ++i) ids.push_back(i);
}

void Topology::CollectEdgesInMesh(std::vector<int>& ids, int, int) const {
  ids.clear();
  for (int i = 1; i <= EdgeCount(); ++i) ids.push_back(i);
}

// Origin, uAxis and vAxis must all be readable points, the axes must not be parallel, and both
// cell arrays must be non-empty; any failure gives null rather than a partial wall.
CurtainWallPtr CurtainWall::FromElement(const ElementHandle& element) {
  const ojson* r = hsa::fw::Record(element.GetElementDescrCP(), "curtainWall");
  if (!r || !r->is_object()) return nullptr;
  auto w = std::make_shared<CurtainWall>();
  Geometry& g = w->m_geometry;
  DVec3d u, v;
  DPoint3d p;
  if (!hsa::core::ReadPoint(r->value("origin", ojson()), g.origin) ||
      !hsa::core::ReadPoint(r->value("uAxis", ojson()), p))
    return nullptr;
  // `p` is reused for both axes, so u is normalized before vAxis overwrites it.
  u = Unit(DVec3d{p.x, p.y, p.z});
  if (!hsa::core::ReadPoint(r->value("vAxis", ojson()), p)) return nullptr;
  v = Unit(DVec3d{p.x, p.y, p.z});
  const DVec3d n = Cross(u, v);
  if (n.Magnitude() < 1e-9) return nullptr;  // parallel axes make no surface
  g.uAxis = u;
  g.vAxis = v;
  g.normal = Unit(n);
  // Rejecting a missing or empty cell array keeps nu and nv at least 1, which the `%` and `/` by
  // nu and nv in the element builders rely on.
  for (const char* key : {"uCells", "vCells"}) {
    auto it = r->find(key);
    if (it == r->end() || !it->is_array() || it->empty()) return nullptr;
    for (const auto& c : *it) (std::string(key) == "uCells" ? g.uCells : g.vCells).push_back(c.get<double>());
  }
  w->m_topology.nu = static_cast<int>(g.uCells.size());
  w->m_topology.nv = static_cast<int>(g.vCells.size());
  // The defaults are parsed before the per-id entries, because each entry is layered over the
  // default already read.
  if (r->contains("defaultPanel")) w->m_defaultPanel = Panel((*r)["defaultPanel"], PanelDef{});
  if (r->contains("defaultMullion")) w->m_defaultMullion = Mullion((*r)["defaultMullion"], MullionDef{});
  // The keys of "panels" and "mullions" are face and edge ids written as text, for example "5".
  if (r->contains("panels"))
    for (auto it = (*r)["panels"].begin(); it != (*r)["panels"].end(); ++it)
      w->m_panels.emplace_back(std::stoi(it.key()), Panel(it.value(), w->m_defaultPanel));
  if (r->contains("mullions"))
    for (auto it = (*r)["mullions"].begin(); it != (*r)["mullions"].end(); ++it)
      w->m_mullions.emplace_back(std::stoi(it.key()), Mullion(it.value(), w->m_defaultMullion));
  // Entries are ordered by id, not by their order in the record.
  std::sort(w->m_panels.begin(), w->m_panels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(w->m_mullions.begin(), w->m_mullions.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return w;
}

// Linear search; the first entry with the id wins, and an id with no entry gets the default panel.
const PanelDef& CurtainWall::GetPanelDefCR(int faceId) const {
  for (const auto& [id, def] : m_panels)
    if (id == faceId) return def;
  return m_defaultPanel;
}

const MullionDef& CurtainWall::GetMullionDefCR(int edgeId) const {
  for (const auto& [id, def] : m_mullions)
    if (id == edgeId) return def;
  return m_defaultMullion;
}

// Face ids are 1-based, row by row along u. With nu = 3, face 5 is col 1, row 1: u runs from
// uCells[0] to uCells[0] + uCells[1].
StatusInt CurtainWall::CreatePanelElement(const CurtainWall& wall, ElementHandle& out, const ElementHandle& wallElement,
                                          int faceId, PlxModelRef* model) {
  const Topology& t = wall.m_topology;
  if (faceId < 1 || faceId > t.FaceCount()) return HSA_ERROR;
  const PanelDef& p = wall.GetPanelDefCR(faceId);
  // A panel whose depth along the normal is zero or less yields no element and an error.
  if (p.thickness.x <= 0) return HSA_ERROR;  // no prism to make
  const Geometry& g = wall.m_geometry;
  const int col = (faceId - 1) % t.nu, row = (faceId - 1) / t.nu;
  const double u0 = Sum(g.uCells, col), u1 = u0 + g.uCells[col];
  const double v0 = Sum(g.vCells, row), v1 = v0 + g.vCells[row];
  // The cell, moved along the normal to the back of the panel, swept through its thickness.
  const double back = p.offset.x - p.thickness.x / 2;
  DPoint3d q[4];
  const DPoint2d corners[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    DVec3d up;
    // The corners come from finite cell sums, so the status of EvaluatePoint is not checked.
    g.EvaluatePoint(corners[i], q[i], up);
    q[i] = Along(q[i], g.normal, back);
  }
  const DVec3d extrude{g.normal.x * p.thickness.x, g.normal.y * p.thickness.x, g.normal.z * p.thickness.x};
  return Prism(out, wallElement, q, extrude, model);
}

StatusInt CurtainWall::CreateMullionElement(const CurtainWall& wall, ElementHandle& out,
                                            const ElementHandle& wallElement, int edgeId, PlxModelRef* model) {
  const Topology& t = wall.m_topology;
  if (edgeId < 1 || edgeId > t.EdgeCount()) return HSA_ERROR;
  const MullionDef& m = wall.GetMullionDefCR(edgeId);
  // Both section sizes must be positive.
  if (m.thickness.x <= 0 || m.thickness.y <= 0) return HSA_ERROR;
  const Geometry& g = wall.m_geometry;
  DPoint2d a, b;
  DVec3d across;  // in the wall plane, across the mullion
  const int vertical = (t.nu + 1) * t.nv;
  if (edgeId <= vertical) {
    const int line = (edgeId - 1) / t.nv, seg = (edgeId - 1) % t.nv;
    const double u = Sum(g.uCells, line), v0 = Sum(g.vCells, seg);
    a = DPoint2d{u, v0};
    b = DPoint2d{u, v0 + g.vCells[seg]};
    across = g.uAxis;
  } else {
    const int k = edgeId - vertical - 1;
    const int line = k / t.nu, seg = k % t.nu;
    const double v = Sum(g.vCells, line), u0 = Sum(g.uCells, seg);
    a = DPoint2d{u0, v};
    b = DPoint2d{u0 + g.uCells[seg], v};
    across = g.vAxis;
  }
  DPoint3d pa, pb;
  DVec3d up;
  g.EvaluatePoint(a, pa, up);
  g.EvaluatePoint(b, pb, up);
  // Section rectangle at the edge's start, centred at the offset, swept along the edge.
  const double n0 = m.offset.x - m.thickness.x / 2, n1 = m.offset.x + m.thickness.x / 2;
  const double c0 = m.offset.y - m.thickness.y / 2, c1 = m.offset.y + m.thickness.y / 2;
  DPoint3d q[4] = {Along(Along(pa, g.normal, n0), across, c0), Along(Along(pa, g.normal, n1), across, c0),
                   Along(Along(pa, g.normal, n1), across, c1), Along(Along(pa, g.normal, n0), across, c1)};
  // The sweep is the whole edge, from its start point to its end point.
  return Prism(out, wallElement, q, DVec3d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, model);
}

}  // namespace Corvane::Building::CurtainWalls

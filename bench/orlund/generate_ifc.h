// Writes IFC2x3 files of a chosen shape and size for the end-to-end benchmarks of the import, where
// no sample has that shape: a decomposition chain of any depth, a building of many plain walls, a
// steel frame of hollow sections whose rounded corners are trimmed circles, and a slab of many round
// holes.
//   chain: one storey holding an assembly; each assembly aggregates a beam and the next assembly,
//     `count` levels deep, each level placed relative to the one above it.
//   walls: `count` walls with a property set each, spread over ten storeys.
//   frame: `count` beams of a hollow section (IfcArbitraryProfileDefWithVoids of composite curves
//     whose corners are trimmed circles, trimmed by parameter or by point) with a round bolt hole
//     cut out of each (a boolean difference by an extruded circle).
//   holes: one slab whose profile has `count` round holes, each a closed polyline of `points`
//     points, and one opening (a rectangular extrusion) voiding it.
//   clipped: 100 walls and 100 spaces whose bodies are an extruded outline clipped by a chain of
//     `count` bounded half-spaces, each over a part of its length under a sloping plane.
//   arcs: `count` curved standard walls of two layers over three storeys, each on an arc of 5 to 15 m
//     (either sense), with a door and a window filling openings through it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "repeat_storeys.h"

namespace generate_ifc {

class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) {}
  // Writes "#n=TEXT;" and answers n.
  long Add(const std::string& text) {
    ++last_;
    std::fprintf(out_, "#%ld=%s;\n", last_, text.c_str());
    return last_;
  }
  std::string Guid() { return std::string("'") + repeat_storeys::CounterGuid(++guids_) + "'"; }
  static std::string Ref(long id) { return std::string("#").append(std::to_string(id)); }
  // Six significant digits, or as many as asked (points and angles on a circle, which must meet).
  static std::string Num(double v, int digits = 6) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    std::string s = buffer;
    if (s.find_first_of(".eE") == std::string::npos) s += ".";
    return s;
  }

 private:
  std::FILE* out_;
  long last_ = 0;
  unsigned long long guids_ = 0;
};

// What every file shares: units, contexts, project, site, building.
struct Frame {
  long owner = 0, origin = 0, origin2d = 0, zAxis = 0, xAxis = 0, body = 0, building = 0, buildingPlacement = 0;
};

inline Frame WriteFrame(Writer& w) {
  Frame f;
  const long person = w.Add("IFCPERSON($,$,'bench',$,$,$,$,$)");
  const long organization = w.Add("IFCORGANIZATION($,'bench',$,$,$)");
  const long both = w.Add(std::string("IFCPERSONANDORGANIZATION(#") + std::to_string(person) + std::string(",#") +
                          std::to_string(organization) + ",$)");
  const long application =
      w.Add(std::string("IFCAPPLICATION(#") + std::to_string(organization) + ",'1','bench','bench')");
  f.owner = w.Add(std::string("IFCOWNERHISTORY(") + Writer::Ref(both) + std::string(",") + Writer::Ref(application) +
                  ",$,.ADDED.,$,$,$,0)");
  const long length = w.Add("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)");
  const long angle = w.Add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
  const long units =
      w.Add(std::string("IFCUNITASSIGNMENT((") + Writer::Ref(length) + std::string(",") + Writer::Ref(angle) + "))");
  const long point = w.Add("IFCCARTESIANPOINT((0.,0.,0.))");
  f.zAxis = w.Add("IFCDIRECTION((0.,0.,1.))");
  f.xAxis = w.Add("IFCDIRECTION((1.,0.,0.))");
  f.origin = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(point) + ",$,$)");
  const long point2d = w.Add("IFCCARTESIANPOINT((0.,0.))");
  f.origin2d = w.Add(std::string("IFCAXIS2PLACEMENT2D(") + Writer::Ref(point2d) + ",$)");
  const long context =
      w.Add(std::string("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,") + Writer::Ref(f.origin) + ",$)");
  f.body = w.Add(std::string("IFCGEOMETRICREPRESENTATIONSUBCONTEXT('Body','Model',*,*,*,*,") + Writer::Ref(context) +
                 ",$,.MODEL_VIEW.,$)");
  const std::string o = Writer::Ref(f.owner);
  const long project =
      w.Add(std::string("IFCPROJECT(") + w.Guid() + std::string(",") + o + std::string(",'Project',$,$,$,$,(") +
            Writer::Ref(context) + std::string("),") + Writer::Ref(units) + ")");
  const long sitePlacement = w.Add(std::string("IFCLOCALPLACEMENT($,") + Writer::Ref(f.origin) + ")");
  const long site = w.Add(std::string("IFCSITE(") + w.Guid() + std::string(",") + o + std::string(",'Site',$,$,") +
                          Writer::Ref(sitePlacement) + ",$,$,.ELEMENT.,$,$,$,$,$)");
  f.buildingPlacement = w.Add(std::string("IFCLOCALPLACEMENT(") + Writer::Ref(sitePlacement) + std::string(",") +
                              Writer::Ref(f.origin) + ")");
  f.building = w.Add(std::string("IFCBUILDING(") + w.Guid() + std::string(",") + o + std::string(",'Building',$,$,") +
                     Writer::Ref(f.buildingPlacement) + ",$,$,.ELEMENT.,$,$,$)");
  w.Add(std::string("IFCRELAGGREGATES(") + w.Guid() + std::string(",") + o + std::string(",$,$,") +
        Writer::Ref(project) + std::string(",(") + Writer::Ref(site) + "))");
  w.Add(std::string("IFCRELAGGREGATES(") + w.Guid() + std::string(",") + o + std::string(",$,$,") + Writer::Ref(site) +
        std::string(",(") + Writer::Ref(f.building) + "))");
  return f;
}

// A storey of the building at the elevation, aggregated by it, answered with its placement.
inline long Storey(Writer& w, const Frame& f, int number, double elevation, long* placement) {
  const long point = w.Add(std::string("IFCCARTESIANPOINT((0.,0.,") + Writer::Num(elevation) + "))");
  const long axes = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(point) + ",$,$)");
  *placement = w.Add(std::string("IFCLOCALPLACEMENT(") + Writer::Ref(f.buildingPlacement) + std::string(",") +
                     Writer::Ref(axes) + ")");
  const long storey = w.Add(std::string("IFCBUILDINGSTOREY(") + w.Guid() + std::string(",") + Writer::Ref(f.owner) +
                            std::string(",'Level ") + std::to_string(number) + std::string("',$,$,") +
                            Writer::Ref(*placement) + std::string(",$,$,.ELEMENT.,") + Writer::Num(elevation) + ")");
  w.Add(std::string("IFCRELAGGREGATES(") + w.Guid() + std::string(",") + Writer::Ref(f.owner) + std::string(",$,$,") +
        Writer::Ref(f.building) + std::string(",(") + Writer::Ref(storey) + "))");
  return storey;
}

// The building's one storey, level 1 at elevation 0, aggregated by the building.
inline long OneStorey(Writer& w, const Frame& f, long* placement) { return Storey(w, f, 1, 0.0, placement); }

// A placement at (x, y, z) relative to `parent`.
inline long PlacementAt(Writer& w, long parent, double x, double y, double z) {
  const long point = w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(x) + std::string(",") + Writer::Num(y) +
                           std::string(",") + Writer::Num(z) + "))");
  const long axes = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(point) + ",$,$)");
  return w.Add(std::string("IFCLOCALPLACEMENT(") + Writer::Ref(parent) + std::string(",") + Writer::Ref(axes) + ")");
}

// The body representation of one solid.
inline long BodyOf(Writer& w, const Frame& f, long solid) {
  const long representation = w.Add(std::string("IFCSHAPEREPRESENTATION(") + Writer::Ref(f.body) +
                                    std::string(",'Body','SweptSolid',(") + Writer::Ref(solid) + "))");
  return w.Add(std::string("IFCPRODUCTDEFINITIONSHAPE($,$,(") + Writer::Ref(representation) + "))");
}

inline long Extrusion(Writer& w, const Frame& f, long profile, double depth) {
  return w.Add(std::string("IFCEXTRUDEDAREASOLID(") + Writer::Ref(profile) + std::string(",") + Writer::Ref(f.origin) +
               std::string(",") + Writer::Ref(f.zAxis) + std::string(",") + Writer::Num(depth) + ")");
}

inline void WriteHeader(std::FILE* out, const char* name) {
  std::fprintf(out,
               "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
               "FILE_NAME('%s','2024-01-01T00:00:00',('bench'),('bench'),'bench','bench','');\n"
               "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n",
               name);
}

inline void WriteFooter(std::FILE* out) { std::fputs("ENDSEC;\nEND-ISO-10303-21;\n", out); }

inline void Chain(Writer& w, int depth) {
  const Frame f = WriteFrame(w);
  const std::string o = Writer::Ref(f.owner);
  long storeyPlacement = 0;
  const long storey = OneStorey(w, f, &storeyPlacement);
  const long rectangle =
      w.Add(std::string("IFCRECTANGLEPROFILEDEF(.AREA.,'PL200*10',") + Writer::Ref(f.origin2d) + ",200.,10.)");
  long above = 0, aboveBeam = 0, abovePlacement = storeyPlacement;
  for (int level = 0; level < depth; ++level) {
    const long placement = PlacementAt(w, abovePlacement, 0.0, 0.0, 10.0);
    const long assembly =
        w.Add(std::string("IFCELEMENTASSEMBLY(") + w.Guid() + std::string(",") + o + std::string(",'Assembly ") +
              std::to_string(level) + std::string("',$,$,") + Writer::Ref(placement) + ",$,$,.FACTORY.,.NOTDEFINED.)");
    const long beamPlacement = PlacementAt(w, placement, 1000.0 * (level % 100), 1000.0 * (level / 100 % 100), 0.0);
    const long body = BodyOf(w, f, Extrusion(w, f, rectangle, 500.0));
    const long beam = w.Add(std::string("IFCBEAM(") + w.Guid() + std::string(",") + o + std::string(",'Beam ") +
                            std::to_string(level) + std::string("',$,$,") + Writer::Ref(beamPlacement) +
                            std::string(",") + Writer::Ref(body) + ",$)");
    // The assembly above holds its beam and this assembly.
    if (level == 0)
      w.Add(std::string("IFCRELCONTAINEDINSPATIALSTRUCTURE(") + w.Guid() + std::string(",") + o +
            std::string(",$,$,(") + Writer::Ref(assembly) + std::string("),") + Writer::Ref(storey) + ")");
    else
      w.Add(std::string("IFCRELAGGREGATES(") + w.Guid() + std::string(",") + o + std::string(",$,$,") +
            Writer::Ref(above) + std::string(",(") + Writer::Ref(aboveBeam) + std::string(",") + Writer::Ref(assembly) +
            "))");
    above = assembly;
    aboveBeam = beam;
    abovePlacement = placement;
  }
  w.Add(std::string("IFCRELAGGREGATES(") + w.Guid() + std::string(",") + o + std::string(",$,$,") + Writer::Ref(above) +
        std::string(",(") + Writer::Ref(aboveBeam) + "))");
}

inline void Walls(Writer& w, int count) {
  const Frame f = WriteFrame(w);
  const std::string o = Writer::Ref(f.owner);
  const long rectangle =
      w.Add(std::string("IFCRECTANGLEPROFILEDEF(.AREA.,'Wall',") + Writer::Ref(f.origin2d) + ",4000.,200.)");
  constexpr int kStoreys = 10;
  const int perStorey = (count + kStoreys - 1) / kStoreys;
  for (int s = 0; s < kStoreys; ++s) {
    long storeyPlacement = 0;
    const long storey = Storey(w, f, s + 1, 3000.0 * s, &storeyPlacement);
    std::string members;
    for (int k = 0; k < perStorey && s * perStorey + k < count; ++k) {
      // Rows of walls 4.5 m apart, 200 a row.
      const long placement = PlacementAt(w, storeyPlacement, 4500.0 * (k % 200), 2000.0 * (k / 200), 0.0);
      const long wall = w.Add(std::string("IFCWALL(") + w.Guid() + std::string(",") + o + std::string(",'Wall ") +
                              std::to_string(s * perStorey + k) + std::string("',$,$,") + Writer::Ref(placement) +
                              std::string(",") + Writer::Ref(BodyOf(w, f, Extrusion(w, f, rectangle, 2800.0))) + ",$)");
      const long value = w.Add("IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.F.),$)");
      const long set = w.Add(std::string("IFCPROPERTYSET(") + w.Guid() + std::string(",") + o +
                             std::string(",'Pset_WallCommon',$,(") + Writer::Ref(value) + "))");
      w.Add(std::string("IFCRELDEFINESBYPROPERTIES(") + w.Guid() + std::string(",") + o + std::string(",$,$,(") +
            Writer::Ref(wall) + std::string("),") + Writer::Ref(set) + ")");
      members.append(members.empty() ? "" : ",").append(Writer::Ref(wall));
    }
    if (!members.empty())
      w.Add(std::string("IFCRELCONTAINEDINSPATIALSTRUCTURE(") + w.Guid() + std::string(",") + o +
            std::string(",$,$,(") + members + std::string("),") + Writer::Ref(storey) + ")");
  }
}

// A closed composite curve around a rectangle of `width` by `height` centred at the origin whose
// corners are quarter circles of `radius`: the corners trimmed by parameter (radians) or by their
// end points.
inline long RoundedRectangle(Writer& w, double width, double height, double radius, bool byPoint) {
  const double x = width / 2 - radius, y = height / 2 - radius;
  // Corner centres counter-clockwise from the upper right, each arc's start angle.
  const double cx[4] = {x, -x, -x, x}, cy[4] = {y, y, -y, -y};
  const double pi = 3.14159265358979;
  std::string segments;
  for (int k = 0; k < 4; ++k) {
    const double a0 = k * pi / 2, a1 = a0 + pi / 2;
    const long centre =
        w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(cx[k]) + std::string(",") + Writer::Num(cy[k]) + "))");
    const long axes = w.Add(std::string("IFCAXIS2PLACEMENT2D(") + Writer::Ref(centre) + ",$)");
    const long circle =
        w.Add(std::string("IFCCIRCLE(") + Writer::Ref(axes) + std::string(",") + Writer::Num(radius) + ")");
    std::string trims;
    if (byPoint) {
      const long p0 = w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(cx[k] + radius * std::cos(a0)) +
                            std::string(",") + Writer::Num(cy[k] + radius * std::sin(a0)) + "))");
      const long p1 = w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(cx[k] + radius * std::cos(a1)) +
                            std::string(",") + Writer::Num(cy[k] + radius * std::sin(a1)) + "))");
      trims = std::string("(") + Writer::Ref(p0) + std::string("),(") + Writer::Ref(p1) + "),.T.,.CARTESIAN.";
    } else {
      trims = std::string("(IFCPARAMETERVALUE(") + Writer::Num(a0) + std::string(")),(IFCPARAMETERVALUE(") +
              Writer::Num(a1) + ")),.T.,.PARAMETER.";
    }
    const long arc = w.Add(std::string("IFCTRIMMEDCURVE(") + Writer::Ref(circle) + std::string(",") + trims + ")");
    segments.append(segments.empty() ? "" : ",")
        .append(Writer::Ref(w.Add(std::string("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,") + Writer::Ref(arc) + ")")));
    // The straight side to the next corner.
    const int n = (k + 1) % 4;
    const long from = w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(cx[k] + radius * std::cos(a1)) +
                            std::string(",") + Writer::Num(cy[k] + radius * std::sin(a1)) + "))");
    const long to = w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(cx[n] + radius * std::cos(a1)) +
                          std::string(",") + Writer::Num(cy[n] + radius * std::sin(a1)) + "))");
    const long side =
        w.Add(std::string("IFCPOLYLINE((") + Writer::Ref(from) + std::string(",") + Writer::Ref(to) + "))");
    segments.append(",").append(
        Writer::Ref(w.Add(std::string("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,") + Writer::Ref(side) + ")")));
  }
  return w.Add(std::string("IFCCOMPOSITECURVE((") + segments + "),.F.)");
}

inline void SteelFrame(Writer& w, int count) {
  const Frame f = WriteFrame(w);
  const std::string o = Writer::Ref(f.owner);
  long storeyPlacement = 0;
  const long storey = OneStorey(w, f, &storeyPlacement);
  const long holeCentre = w.Add("IFCCARTESIANPOINT((0.,0.))");
  const long holeAxes = w.Add(std::string("IFCAXIS2PLACEMENT2D(") + Writer::Ref(holeCentre) + ",$)");
  std::string members;
  for (int k = 0; k < count; ++k) {
    // Each beam a profile of its own, as a writer of hollow sections does: corners of 6 to 12 mm.
    const double radius = 6.0 + k % 7;
    const long outer = RoundedRectangle(w, 200.0, 100.0, 2 * radius, k % 2 == 1);
    const long inner = RoundedRectangle(w, 180.0, 80.0, radius, k % 2 == 1);
    const long profile = w.Add(std::string("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,'RHS200*100*10',") +
                               Writer::Ref(outer) + std::string(",(") + Writer::Ref(inner) + "))");
    const long beamBody = Extrusion(w, f, profile, 6000.0);
    const long hole = w.Add(std::string("IFCCIRCLEPROFILEDEF(.AREA.,'Bolt hole',") + Writer::Ref(holeAxes) + ",11.)");
    const long toolPoint = w.Add("IFCCARTESIANPOINT((0.,-60.,3000.))");
    const long yAxis = w.Add("IFCDIRECTION((0.,1.,0.))");
    const long toolAxes = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(toolPoint) + std::string(",") +
                                Writer::Ref(yAxis) + std::string(",") + Writer::Ref(f.xAxis) + ")");
    const long tool = w.Add(std::string("IFCEXTRUDEDAREASOLID(") + Writer::Ref(hole) + std::string(",") +
                            Writer::Ref(toolAxes) + std::string(",") + Writer::Ref(f.zAxis) + ",120.)");
    const long cut = w.Add(std::string("IFCBOOLEANRESULT(.DIFFERENCE.,") + Writer::Ref(beamBody) + std::string(",") +
                           Writer::Ref(tool) + ")");
    const long representation = w.Add(std::string("IFCSHAPEREPRESENTATION(") + Writer::Ref(f.body) +
                                      std::string(",'Body','CSG',(") + Writer::Ref(cut) + "))");
    const long shape = w.Add(std::string("IFCPRODUCTDEFINITIONSHAPE($,$,(") + Writer::Ref(representation) + "))");
    const long placement = PlacementAt(w, storeyPlacement, 1000.0 * (k % 50), 1000.0 * (k / 50), 0.0);
    const long beam =
        w.Add(std::string("IFCBEAM(") + w.Guid() + std::string(",") + o + std::string(",'Beam ") + std::to_string(k) +
              std::string("',$,$,") + Writer::Ref(placement) + std::string(",") + Writer::Ref(shape) + ",$)");
    members.append(members.empty() ? "" : ",").append(Writer::Ref(beam));
  }
  w.Add(std::string("IFCRELCONTAINEDINSPATIALSTRUCTURE(") + w.Guid() + std::string(",") + o + std::string(",$,$,(") +
        members + std::string("),") + Writer::Ref(storey) + ")");
}

// A slab of `count` round holes in rows of ten, 200 mm apart, each a closed polyline of `points`
// points on a circle of 60 mm, beside a square opening of 1 m voiding it.
inline void HolesSlab(Writer& w, int count, int points) {
  const Frame f = WriteFrame(w);
  const std::string o = Writer::Ref(f.owner);
  long storeyPlacement = 0;
  const long storey = OneStorey(w, f, &storeyPlacement);
  constexpr int kPerRow = 10;
  constexpr double kSpacing = 200.0, kRadius = 60.0, kOpening = 1000.0;
  const int rows = (count + kPerRow - 1) / kPerRow;
  // The holes from (200, 200); the opening beyond them in x.
  const double width = kSpacing * (kPerRow + 1) + kOpening + kSpacing, depth = std::max(kSpacing * (rows + 1), 1400.0);
  const auto polyline = [&w](const std::vector<std::pair<double, double>>& corners) {
    std::string refs;
    for (const auto& [x, y] : corners)
      refs.append(refs.empty() ? "" : ",")
          .append(Writer::Ref(
              w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(x) + std::string(",") + Writer::Num(y) + "))")));
    return w.Add(std::string("IFCPOLYLINE((") + refs + "))");
  };
  const long outer = polyline({{0, 0}, {width, 0}, {width, depth}, {0, depth}, {0, 0}});
  std::string voids;
  const double pi = 3.14159265358979;
  for (int k = 0; k < count; ++k) {
    const double cx = kSpacing * (1 + k % kPerRow), cy = kSpacing * (1 + k / kPerRow);
    std::vector<std::pair<double, double>> circle;
    for (int i = 0; i <= points; ++i) {  // the first point again closes it
      const double a = 2 * pi * (i % points) / points;
      circle.emplace_back(cx + kRadius * std::cos(a), cy + kRadius * std::sin(a));
    }
    voids.append(voids.empty() ? "" : ",").append(Writer::Ref(polyline(circle)));
  }
  const long profile = w.Add(std::string("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,'Holes',") + Writer::Ref(outer) +
                             std::string(",(") + voids + "))");
  const long placement = PlacementAt(w, storeyPlacement, 0.0, 0.0, 0.0);
  const long slab = w.Add(std::string("IFCSLAB(") + w.Guid() + std::string(",") + o + std::string(",'Slab',$,$,") +
                          Writer::Ref(placement) + std::string(",") +
                          Writer::Ref(BodyOf(w, f, Extrusion(w, f, profile, 200.0))) + ",$,.FLOOR.)");
  w.Add(std::string("IFCRELCONTAINEDINSPATIALSTRUCTURE(") + w.Guid() + std::string(",") + o + std::string(",$,$,(") +
        Writer::Ref(slab) + std::string("),") + Writer::Ref(storey) + ")");
  const long square = w.Add(std::string("IFCRECTANGLEPROFILEDEF(.AREA.,'Opening',") + Writer::Ref(f.origin2d) +
                            std::string(",") + Writer::Num(kOpening) + std::string(",") + Writer::Num(kOpening) + ")");
  const long openingPlacement =
      PlacementAt(w, placement, kSpacing * (kPerRow + 1) + kOpening / 2, kSpacing + kOpening / 2, -50.0);
  const long opening = w.Add(std::string("IFCOPENINGELEMENT(") + w.Guid() + std::string(",") + o +
                             std::string(",'Opening',$,$,") + Writer::Ref(openingPlacement) + std::string(",") +
                             Writer::Ref(BodyOf(w, f, Extrusion(w, f, square, 300.0))) + ",$)");
  w.Add(std::string("IFCRELVOIDSELEMENT(") + w.Guid() + std::string(",") + o + std::string(",$,$,") +
        Writer::Ref(slab) + std::string(",") + Writer::Ref(opening) + ")");
}

// A point of two or three coordinates.
inline long Point(Writer& w, double x, double y) {
  return w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(x) + std::string(",") + Writer::Num(y) + "))");
}
inline long Point(Writer& w, double x, double y, double z) {
  return w.Add(std::string("IFCCARTESIANPOINT((") + Writer::Num(x) + std::string(",") + Writer::Num(y) +
               std::string(",") + Writer::Num(z) + "))");
}

// A closed polyline through the points (x0, y0, x1, y1, ...).
inline long ClosedPolyline(Writer& w, std::initializer_list<double> xy) {
  std::string points;
  long first = 0;
  for (const double* p = xy.begin(); p + 1 < xy.end(); p += 2) {
    const long point = Point(w, p[0], p[1]);
    if (!first) first = point;
    points.append(points.empty() ? "" : ",").append(Writer::Ref(point));
  }
  return w.Add(std::string("IFCPOLYLINE((") + points + std::string(",") + Writer::Ref(first) + "))");
}

inline void Clipped(Writer& w, int depth) {
  const Frame f = WriteFrame(w);
  const std::string o = Writer::Ref(f.owner);
  long storeyPlacement = 0;
  const long storey = OneStorey(w, f, &storeyPlacement);
  constexpr double kLength = 8000.0, kThickness = 300.0, kHeight = 3000.0;
  const long outline = ClosedPolyline(w, {0.0, 0.0, kLength, 0.0, kLength, kThickness, 0.0, kThickness});
  const long profile =
      w.Add(std::string("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,'Outline',") + Writer::Ref(outline) + ")");
  // One chain for every product: the parts of equal length, each boundary in a frame of its own.
  long body = Extrusion(w, f, profile, kHeight);
  for (int k = 0; k < depth; ++k) {
    const double x0 = kLength * k / depth, x1 = kLength * (k + 1) / depth, rise = k % 2 ? 0.2 : -0.2;
    const long normal = w.Add(std::string("IFCDIRECTION((") + Writer::Num(-rise) + ",0.,1.))");
    const long planeAxes = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(Point(w, x0, 0.0, 2400.0)) +
                                 std::string(",") + Writer::Ref(normal) + ",$)");
    const long plane = w.Add(std::string("IFCPLANE(") + Writer::Ref(planeAxes) + ")");
    // The frame at the part's start, its x along the wall's y.
    const long yAxis = w.Add("IFCDIRECTION((0.,1.,0.))");
    const long position = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(Point(w, x0, -500.0, 0.0)) +
                                std::string(",") + Writer::Ref(f.zAxis) + std::string(",") + Writer::Ref(yAxis) + ")");
    const double from = k == 0 ? 1000.0 : 0.0, to = x1 - x0 + (k + 1 == depth ? 1000.0 : 0.0);
    const long boundary = ClosedPolyline(w, {0.0, from, 0.0, -to, kThickness + 1000.0, -to, kThickness + 1000.0, from});
    const long halfSpace = w.Add(std::string("IFCPOLYGONALBOUNDEDHALFSPACE(") + Writer::Ref(plane) + ",.F.," +
                                 Writer::Ref(position) + std::string(",") + Writer::Ref(boundary) + ")");
    body = w.Add(std::string("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,") + Writer::Ref(body) + std::string(",") +
                 Writer::Ref(halfSpace) + ")");
  }
  const long representation = w.Add(std::string("IFCSHAPEREPRESENTATION(") + Writer::Ref(f.body) +
                                    std::string(",'Body','Clipping',(") + Writer::Ref(body) + "))");
  const long shape = w.Add(std::string("IFCPRODUCTDEFINITIONSHAPE($,$,(") + Writer::Ref(representation) + "))");
  std::string walls, spaces;
  for (int k = 0; k < 100; ++k) {
    const long wallPlacement = PlacementAt(w, storeyPlacement, 0.0, 1000.0 * k, 0.0);
    walls.append(walls.empty() ? "" : ",")
        .append(Writer::Ref(w.Add(std::string("IFCWALL(") + w.Guid() + std::string(",") + o + std::string(",'Wall ") +
                                  std::to_string(k) + std::string("',$,$,") + Writer::Ref(wallPlacement) +
                                  std::string(",") + Writer::Ref(shape) + ",$)")));
    const long spacePlacement = PlacementAt(w, storeyPlacement, 10000.0, 1000.0 * k, 0.0);
    spaces.append(spaces.empty() ? "" : ",")
        .append(Writer::Ref(w.Add(std::string("IFCSPACE(") + w.Guid() + std::string(",") + o + std::string(",'Space ") +
                                  std::to_string(k) + std::string("',$,$,") + Writer::Ref(spacePlacement) +
                                  std::string(",") + Writer::Ref(shape) + ",$,.ELEMENT.,.INTERNAL.,$)")));
  }
  w.Add(std::string("IFCRELCONTAINEDINSPATIALSTRUCTURE(") + w.Guid() + std::string(",") + o + std::string(",$,$,(") +
        walls + std::string("),") + Writer::Ref(storey) + ")");
  w.Add(std::string("IFCRELAGGREGATES(") + w.Guid() + std::string(",") + o + std::string(",$,$,") +
        Writer::Ref(storey) + std::string(",(") + spaces + "))");
}

// A curved standard wall of two layers (100 and 200 from its axis to its left) on an arc of `radius`
// about its origin from `from` to `to` degrees, counter-clockwise or with `clockwise` back from `to`
// to `from`, with a door and a window, each filling an opening through it across its arc. Answers
// the products to contain in the storey.
inline std::vector<long> ArcWall(Writer& w, const Frame& f, long placement, int number, double radius, double from,
                                 double to, bool clockwise) {
  const std::string o = Writer::Ref(f.owner);
  constexpr double kPi = 3.14159265358979323846, kDegree = kPi / 180, kHeight = 3000.0;
  constexpr double kLayers[2] = {100.0, 200.0};
  constexpr int kDigits = 12;  // the arcs' ends and the lines' meet well within the import's tolerance
  const auto num = [](double v) { return Writer::Num(v, kDigits); };
  const double thickness = kLayers[0] + kLayers[1];
  // The layers lie left of the axis as it runs: towards the centre counter-clockwise.
  const double inner = clockwise ? radius : radius - thickness, outer = inner + thickness;
  const long centre = w.Add(std::string("IFCAXIS2PLACEMENT2D(") + Writer::Ref(Point(w, 0.0, 0.0)) + ",$)");
  const auto arc = [&](double r, bool reversed) {
    const long circle = w.Add(std::string("IFCCIRCLE(") + Writer::Ref(centre) + std::string(",") + num(r) + ")");
    const double a0 = (reversed ? to : from) * kDegree, a1 = (reversed ? from : to) * kDegree;
    return w.Add(std::string("IFCTRIMMEDCURVE(") + Writer::Ref(circle) + std::string(",(IFCPARAMETERVALUE(") + num(a0) +
                 std::string(")),(IFCPARAMETERVALUE(") + num(a1) + std::string(")),") + (reversed ? ".F." : ".T.") +
                 ",.PARAMETER.)");
  };
  const auto segment = [&](long curve) {
    return Writer::Ref(w.Add(std::string("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,") + Writer::Ref(curve) + ")"));
  };
  const auto line = [&](double r0, double r1, double angle) {
    const double c = std::cos(angle * kDegree), s = std::sin(angle * kDegree);
    const long p0 = w.Add(std::string("IFCCARTESIANPOINT((") + num(r0 * c) + std::string(",") + num(r0 * s) + "))");
    const long p1 = w.Add(std::string("IFCCARTESIANPOINT((") + num(r1 * c) + std::string(",") + num(r1 * s) + "))");
    return w.Add(std::string("IFCPOLYLINE((") + Writer::Ref(p0) + std::string(",") + Writer::Ref(p1) + "))");
  };
  // The outline as files write it: the outer arc, a radial end, the inner arc back, the other end.
  std::string segments = segment(arc(outer, false));
  segments.append(",").append(segment(line(outer, inner, to)));
  segments.append(",").append(segment(arc(inner, true)));
  segments.append(",").append(segment(line(inner, outer, from)));
  const long outline = w.Add(std::string("IFCCOMPOSITECURVE((") + segments + "),.F.)");
  const long profile = w.Add(std::string("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,") + Writer::Ref(outline) + ")");
  const long solid = Extrusion(w, f, profile, kHeight);
  const long body = w.Add(std::string("IFCSHAPEREPRESENTATION(") + Writer::Ref(f.body) +
                          std::string(",'Body','SweptSolid',(") + Writer::Ref(solid) + "))");
  const long axisCurve = arc(radius, clockwise);
  const long axis = w.Add(std::string("IFCSHAPEREPRESENTATION(") + Writer::Ref(f.body) +
                          std::string(",'Axis','Curve2D',(") + Writer::Ref(axisCurve) + "))");
  const long shape = w.Add(std::string("IFCPRODUCTDEFINITIONSHAPE($,$,(") + Writer::Ref(body) + std::string(",") +
                           Writer::Ref(axis) + "))");
  const long wall = w.Add(std::string("IFCWALLSTANDARDCASE(") + w.Guid() + std::string(",") + o +
                          std::string(",'Curved wall ") + std::to_string(number) + std::string("',$,$,") +
                          Writer::Ref(placement) + std::string(",") + Writer::Ref(shape) + ",$)");
  std::string layers;
  for (const double t : kLayers) {
    const long material = w.Add("IFCMATERIAL('Leaf')");
    layers.append(layers.empty() ? "" : ",")
        .append(Writer::Ref(w.Add(std::string("IFCMATERIALLAYER(") + Writer::Ref(material) + std::string(",") +
                                  Writer::Num(t) + ",$)")));
  }
  const long set = w.Add(std::string("IFCMATERIALLAYERSET((") + layers + "),'Curved')");
  const long usage = w.Add(std::string("IFCMATERIALLAYERSETUSAGE(") + Writer::Ref(set) + ",.AXIS2.,.POSITIVE.,0.)");
  w.Add(std::string("IFCRELASSOCIATESMATERIAL(") + w.Guid() + std::string(",") + o + std::string(",$,$,(") +
        Writer::Ref(wall) + std::string("),") + Writer::Ref(usage) + ")");
  std::vector<long> products{wall};
  // A door a third along the arc and a window two thirds along, each a box through the wall across its
  // arc from 100 beyond its outside, its filler 50 thick in its middle.
  struct Fill {
    const char* cls;
    double along, width, sill, height;
  };
  for (const Fill& fill :
       {Fill{"IFCDOOR", 1.0 / 3, 900.0, 0.0, 2100.0}, Fill{"IFCWINDOW", 2.0 / 3, 1200.0, 900.0, 1200.0}}) {
    const double a = (from + (to - from) * fill.along) * kDegree, c = std::cos(a), s = std::sin(a);
    // The box's frame at its corner: x along the arc, y towards the centre.
    const auto placed = [&](double r) {
      const long point = w.Add(std::string("IFCCARTESIANPOINT((") + num(r * c + s * fill.width / 2) + std::string(",") +
                               num(r * s - c * fill.width / 2) + std::string(",") + Writer::Num(fill.sill) + "))");
      const long xAxis = w.Add(std::string("IFCDIRECTION((") + num(-s) + std::string(",") + num(c) + ",0.))");
      const long axes = w.Add(std::string("IFCAXIS2PLACEMENT3D(") + Writer::Ref(point) + std::string(",") +
                              Writer::Ref(f.zAxis) + std::string(",") + Writer::Ref(xAxis) + ")");
      return w.Add(std::string("IFCLOCALPLACEMENT(") + Writer::Ref(placement) + std::string(",") + Writer::Ref(axes) +
                   ")");
    };
    const auto box = [&](double depth) {
      const long position =
          w.Add(std::string("IFCAXIS2PLACEMENT2D(") + Writer::Ref(Point(w, fill.width / 2, depth / 2)) + ",$)");
      const long rectangle =
          w.Add(std::string("IFCRECTANGLEPROFILEDEF(.AREA.,$,") + Writer::Ref(position) + std::string(",") +
                Writer::Num(fill.width) + std::string(",") + Writer::Num(depth) + ")");
      return BodyOf(w, f, Extrusion(w, f, rectangle, fill.height));
    };
    const long openingPlacement = placed(outer + 100.0), openingShape = box(thickness + 200.0);
    const long opening = w.Add(std::string("IFCOPENINGELEMENT(") + w.Guid() + std::string(",") + o +
                               std::string(",'Opening',$,'Opening',") + Writer::Ref(openingPlacement) +
                               std::string(",") + Writer::Ref(openingShape) + ",$)");
    w.Add(std::string("IFCRELVOIDSELEMENT(") + w.Guid() + std::string(",") + o + std::string(",$,$,") +
          Writer::Ref(wall) + std::string(",") + Writer::Ref(opening) + ")");
    const long fillerPlacement = placed((inner + outer) / 2 + 25.0), fillerShape = box(50.0);
    const long filler = w.Add(std::string(fill.cls) + std::string("(") + w.Guid() + std::string(",") + o +
                              std::string(",'Filler',$,$,") + Writer::Ref(fillerPlacement) + std::string(",") +
                              Writer::Ref(fillerShape) + std::string(",$,") + Writer::Num(fill.height) +
                              std::string(",") + Writer::Num(fill.width) + ")");
    w.Add(std::string("IFCRELFILLSELEMENT(") + w.Guid() + std::string(",") + o + std::string(",$,$,") +
          Writer::Ref(opening) + std::string(",") + Writer::Ref(filler) + ")");
    products.push_back(filler);
  }
  return products;
}

inline void Arcs(Writer& w, int count) {
  const Frame f = WriteFrame(w);
  const std::string o = Writer::Ref(f.owner);
  constexpr int kStoreys = 3;
  const int perStorey = (count + kStoreys - 1) / kStoreys;
  for (int s = 0; s < kStoreys; ++s) {
    long storeyPlacement = 0;
    const long storey = Storey(w, f, s + 1, 3000.0 * s, &storeyPlacement);
    std::string members;
    for (int k = 0; k < perStorey && s * perStorey + k < count; ++k) {
      const int n = s * perStorey + k;
      // Circles 5 to 15 m across 35 m apart, sweeps of 60 to 150 degrees, every other one clockwise.
      const double radius = 5000.0 + 2500.0 * (n % 5), from = 10.0 * (n % 3), to = from + 60.0 + 30.0 * (n % 4);
      const long placement = PlacementAt(w, storeyPlacement, 35000.0 * (k % 20), 35000.0 * (k / 20), 0.0);
      for (const long product : ArcWall(w, f, placement, n, radius, from, to, n % 2 == 1))
        members.append(members.empty() ? "" : ",").append(Writer::Ref(product));
    }
    if (!members.empty())
      w.Add(std::string("IFCRELCONTAINEDINSPATIALSTRUCTURE(") + w.Guid() + std::string(",") + o +
            std::string(",$,$,(") + members + std::string("),") + Writer::Ref(storey) + ")");
  }
}

}  // namespace generate_ifc

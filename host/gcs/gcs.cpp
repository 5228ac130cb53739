/*
 * Checks and reads a design file's `gcs` section and serves it as a geographic coordinate system.
 * A checker registered during static initialization rejects unknown keys, non-text names, a unit
 * that is not a standard number, a transformer that is not 12 numbers, and an origin out of range.
 * Build then reads the section assuming those shapes, and FromModel turns any std::exception from
 * a section that was not checked into null. The built object keeps the names, a metres-per-unit
 * ratio, an optional transformer and an optional origin, which LatLongFromCartesian2D offsets on a
 * sphere. SetOrigin writes the origin back and marks the file dirty.
 */
#include <hsa/gcs/gcs.h>

#include <hsa/core/model.h>
#include <hsa/core/units.h>

#include <cmath>
#include <numbers>
#include <set>

#include <hsa/core/internal/state.h>
#include <hsa/design/recordcheck.h>
#include <hsa/design/schema.h>

namespace {
using hsa::core::JsonPath;
using hsa::core::ojson;
using Bad = hsa::core::RecordError;
using hsa::core::Sub;

// Both the north and the east offsets use this single radius, so the earth is treated as a sphere.
constexpr double kEarthRadius = 6378137.0;  // metres

void CheckGcs(const ojson& g) {
  static const std::set<std::string> keys = {"name",       "description", "datum",       "verticalDatum",
                                             "projection", "unit",        "transformer", "origin"};
  for (auto it = g.begin(); it != g.end(); ++it) {
    const std::string& k = it.key();
    const ojson& v = it.value();
    if (!keys.count(k)) throw Bad{{k}, "unknown key"};
    if (k == "unit") {
      if (!v.is_object()) throw Bad{{k}, "must be an object"};
      for (auto u = v.begin(); u != v.end(); ++u)
        if (u.key() != "standardNumber") throw Bad{{k, u.key()}, "unknown key"};
      if (!v.contains("standardNumber")) throw Bad{{k}, "needs standardNumber"};
      UnitDefinition def;
      const ojson& n = v["standardNumber"];
      // The range test comes before get<int>(), so a huge or negative number is rejected instead
      // of being narrowed into some other unit number.
      if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > 1000000 ||
          hsaUnits_getStandard(&def, n.get<int>()) != HSA_SUCCESS)
        throw Bad{{k, std::string("standardNumber")}, "must be a standard unit number"};
    } else if (k == "transformer") {
      // Build reads these 12 numbers row by row as a 3x4 transform, taking element r*4+c.
      if (!v.is_array() || v.size() != 12) throw Bad{{k}, "must be 12 numbers"};
      for (size_t i = 0; i < 12; ++i) hsa::core::CheckNumber(v[i], {k, i});
    } else if (k == "origin") {
      if (!v.is_object()) throw Bad{{k}, "must be an object"};
      for (auto o = v.begin(); o != v.end(); ++o)
        if (o.key() != "latitude" && o.key() != "longitude" && o.key() != "elevation")
          throw Bad{{k, o.key()}, "unknown key"};
      for (const char* need : {"latitude", "longitude"})
        if (!v.contains(need)) throw Bad{{k}, std::string("needs ") + need};
      // CheckNumber returns the value it checks, so the type check and the range check happen in
      // one step.
      if (std::fabs(hsa::core::CheckNumber(v["latitude"], {k, std::string("latitude")})) > 90)
        throw Bad{{k, std::string("latitude")}, "must be between -90 and 90"};
      if (std::fabs(hsa::core::CheckNumber(v["longitude"], {k, std::string("longitude")})) > 180)
        throw Bad{{k, std::string("longitude")}, "must be between -180 and 180"};
      if (v.contains("elevation")) hsa::core::CheckNumber(v["elevation"], {k, std::string("elevation")});
    } else if (!v.is_string()) {
      throw Bad{{k}, "must be a text"};
    }
  }
}

// The variable exists only so that this lambda runs once, at static initialization.
const bool kRegistered = [] {
  hsa::core::RegisterRecordChecker("gcs", [](const ojson& record, JsonPath& where, std::string& message) {
    // CheckGcs reports a failure by throwing Bad with a key path and a text; the wrapper is given
    // where and message for that report.
    return hsa::core::RunRecordCheck([&] { CheckGcs(record); }, where, message);
  });
  return true;
}();

// An absent key or a non-text value gives an empty string rather than an error.
std::wstring Text(const ojson& g, const char* key) {
  auto it = g.find(key);
  return it != g.end() && it->is_string() ? hsa::core::Wide(it->get<std::string>()) : std::wstring();
}
}  // namespace

BaseGCS::LocalTransformer::LocalTransformer(const Transform& metresToCartesian, double uorPerMetre)
    : m_transform(metresToCartesian), m_uorPerMetre(uorPerMetre) {}

StatusInt BaseGCS::LocalTransformer::ConvertPoint(DPoint3d& result, const DPoint3d& source) const {
  // Build creates this object only with uorPerMetre > 0. For example, at 1000 UOR per metre, an x
  // of 2500 becomes 2.5 m.
  const DPoint3d metres{source.x / m_uorPerMetre, source.y / m_uorPerMetre, source.z / m_uorPerMetre};
  result = m_transform.Multiply(metres);
  return HSA_SUCCESS;
}

BaseGCS::~BaseGCS() = default;

StatusInt BaseGCS::LatLongFromCartesian2D(const DPoint2d& cartesian, GeoPoint& out) const {
  if (!m_origin || !std::isfinite(cartesian.x) || !std::isfinite(cartesian.y)) return HSA_ERROR;
  constexpr double kDeg = 180.0 / std::numbers::pi;
  const double east = cartesian.x * m_metresPerUnit, north = cartesian.y * m_metresPerUnit;
  // The north arc length divided by the radius gives a change in latitude in radians. For example,
  // 1000 m north adds about 0.00898°.
  const double latitude = m_origin->latitude + north / kEarthRadius * kDeg;
  if (std::fabs(latitude) > 90) return HSA_ERROR;
  const double c = std::cos(m_origin->latitude / kDeg);
  double longitude = m_origin->longitude;
  if (east != 0) {
    // At a pole the cosine is near 0, so any east offset has no defined longitude. A zero east
    // offset still succeeds.
    if (c < 1e-12) return HSA_ERROR;  // no east on a pole
    longitude += east / (kEarthRadius * c) * kDeg;
    // std::remainder wraps the longitude, so 190 becomes -170.
    longitude = std::remainder(longitude, 360.0);  // into [-180, 180]
  }
  out.longitude = longitude;
  out.latitude = latitude;
  out.elevation = m_origin->elevation;
  return HSA_SUCCESS;
}

PlxGCSPtr PlxGCS::FromModel(PlxModelRef* model, bool) {
  try {
    return Build(model);
  } catch (const std::exception&) {  // a section not checked by the loader
    return nullptr;
  }
}

PlxGCSPtr PlxGCS::Build(PlxModelRef* model) {
  hsa::core::Model* m = model ? hsa::core::AsModel(model) : nullptr;
  if (!m || !m->file) return nullptr;
  const ojson& sections = m->file->otherSections;
  auto found = sections.find("gcs");
  if (found == sections.end() || !found->is_object()) return nullptr;
  const ojson& g = *found;
  auto gcs = std::make_shared<PlxGCS>();
  gcs->m_name = Text(g, "name");
  gcs->m_description = Text(g, "description");
  gcs->m_datum = Text(g, "datum");
  gcs->m_verticalDatum = Text(g, "verticalDatum");
  gcs->m_projection = Text(g, "projection");
  if (g.contains("unit")) {
    // This relies on the checker's guarantee that standardNumber is an integer; an unchecked
    // section can throw here, and FromModel catches that.
    gcs->m_unitNumber = g["unit"]["standardNumber"].get<int>();
    UnitDefinition def;
    // The numerator > 0 test prevents a division by zero. On any failure, m_metresPerUnit keeps
    // its default of 1.
    if (hsaUnits_getStandard(&def, gcs->m_unitNumber) == HSA_SUCCESS && def.numerator > 0)
      gcs->m_metresPerUnit = def.denominator / def.numerator;
  }
  double uorPerMetre = 0;
  // The transformer is built only when the model reports a positive UOR-per-metre value, so
  // ConvertPoint never divides by zero.
  if (g.contains("transformer") && hsaVNModelRef_getUORsPerMeter(model, &uorPerMetre) == HSA_SUCCESS &&
      uorPerMetre > 0) {
    Transform t;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) t.form3d[r][c] = g["transformer"][r * 4 + c].get<double>();
    gcs->m_transformer.emplace(t, uorPerMetre);
  }
  if (g.contains("origin")) {
    const ojson& o = g["origin"];
    // The values follow GeoPoint's field order (longitude, latitude, elevation), and elevation
    // defaults to 0.
    gcs->m_origin = GeoPoint{o["longitude"].get<double>(), o["latitude"].get<double>(),
                             o.contains("elevation") ? o["elevation"].get<double>() : 0.0};
  }
  return gcs;
}

StatusInt PlxGCS::SetOrigin(PlxModelRef* model, const GeoPoint& origin) {
  hsa::core::Model* m = model ? hsa::core::AsModel(model) : nullptr;
  if (!m || !m->file || m->file->readOnly || !std::isfinite(origin.latitude) || !std::isfinite(origin.longitude) ||
      !std::isfinite(origin.elevation) || std::fabs(origin.latitude) > 90 || std::fabs(origin.longitude) > 180)
    return HSA_ERROR;
  // operator[] creates the section when it is absent. A section that is not an object is replaced
  // by an empty one, which drops its content.
  ojson& g = m->file->otherSections["gcs"];
  if (!g.is_object()) g = ojson::object();
  // The whole origin object is replaced, so no old keys remain.
  g["origin"] = ojson{{"latitude", origin.latitude}, {"longitude", origin.longitude}, {"elevation", origin.elevation}};
  m->file->dirty = true;
  return HSA_SUCCESS;
}

StatusInt PlxGCS::GetUnitDefinition(UnitDefinition& unit) const {
  // A unit number of 0 means the section named no unit, because Build sets m_unitNumber only when
  // `unit` is present.
  if (m_unitNumber == 0) return HSA_ERROR;
  return hsaUnits_getStandard(&unit, m_unitNumber);
}

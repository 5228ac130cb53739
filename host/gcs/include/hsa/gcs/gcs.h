#pragma once
// Geographic coordinate systems of design files (the `gcs` section): names, unit, a local affine
// transformer from model coordinates to the system's cartesian coordinates, and the latitude and
// longitude of cartesian points near the origin. No projection mathematics: latitude and longitude
// are the origin's position plus the local east/north offset on a sphere.
#include <hsa/geomtypes.h>

#include <memory>
#include <optional>
#include <string>

class PlxModelRef;

// Degrees; elevation in metres.
struct GeoPoint {
  double longitude = 0, latitude = 0, elevation = 0;
};

class HSA_HOST_API BaseGCS {
 public:
  // Model UOR -> GCS cartesian: the point in metres, then the section's 3x4 transform.
  class HSA_HOST_API LocalTransformer {
   public:
    LocalTransformer(const Transform& metresToCartesian, double uorPerMetre);
    StatusInt ConvertPoint(DPoint3d& result, const DPoint3d& source) const;

   private:
    Transform m_transform;
    double m_uorPerMetre;
  };

  virtual ~BaseGCS();
  // Null when the section has no transformer or the model no units.
  const LocalTransformer* GetLocalTransformer() const { return m_transformer ? &*m_transformer : nullptr; }
  // Cartesian coordinates in the system's unit (metres when it names none); HSA_ERROR without an
  // origin position, for a non-finite point, past a pole or east/west of an origin on a pole.
  StatusInt LatLongFromCartesian2D(const DPoint2d& cartesian, GeoPoint& out) const;

 protected:
  std::optional<LocalTransformer> m_transformer;
  std::optional<GeoPoint> m_origin;
  double m_metresPerUnit = 1;
};

class PlxGCS;
using PlxGCSPtr = std::shared_ptr<PlxGCS>;

class HSA_HOST_API PlxGCS : public BaseGCS {
 public:
  // The system of the model's design file; null when the file has no `gcs` section. The object is
  // a snapshot, valid after the design changes or the host resets.
  static PlxGCSPtr FromModel(PlxModelRef* model, bool = true);

  // Empty when absent.
  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetDescription() const { return m_description; }
  const std::wstring& GetDatumName() const { return m_datum; }
  const std::wstring& GetVerticalDatumName() const { return m_verticalDatum; }
  const std::wstring& GetProjectionName() const { return m_projection; }
  // The unit's standard definition (its `number` set); HSA_ERROR when the section names none.
  StatusInt GetUnitDefinition(UnitDefinition& unit) const;

  // Places the model's origin (the `origin` of its design file's `gcs` section, the section made
  // when the file has none; elevation in metres). HSA_ERROR for a model without a file, a
  // read-only file, and a latitude or longitude out of range or a value not finite.
  static StatusInt SetOrigin(PlxModelRef* model, const GeoPoint& origin);

 private:
  static PlxGCSPtr Build(PlxModelRef* model);
  std::wstring m_name, m_description, m_datum, m_verticalDatum, m_projection;
  int m_unitNumber = 0;
};

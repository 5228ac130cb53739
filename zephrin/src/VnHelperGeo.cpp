// Exported helpers that read the host's geographic coordinate system and
// rendering materials.
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/gcs/gcs.h>
#include <hsa/materials/materials.h>

#include "GeoAngle.h"
#include "MaterialColour.h"

namespace Corvane::IFC::detail {

namespace {

// Only a map of this type, when enabled and with a value above kColourlessAbove, makes
// MaterialColour give up on the colour.
constexpr int kPatternMap = 1;
constexpr double kColourlessAbove = 0.6;

// Picks one of several materials of the same name, in this order: the only entry; the first whose
// palette source matches the moniker of the model's document; the first whose palette source
// matches its own library; otherwise the first. The list must not be empty and model must not be
// null, which MaterialColour checks before calling.
const Material* ChooseMaterial(const MaterialList& list, PlxModelRef* model) {
  if (list.size() == 1) return &list.front();
  const PlxFile* file = model->GetPlxFileP();
  // A missing file or document leaves the moniker null, which skips the first pass.
  const PlxDocument* document = file ? file->GetDocument() : nullptr;
  const PlxBaseMoniker* moniker = document ? document->GetMoniker() : nullptr;
  if (moniker)
    for (const Material& m : list)
      if (const PlxBaseMoniker* source = m.GetPalette().GetSource(); source && source->Compare(*moniker) == 0)
        return &m;
  for (const Material& m : list) {
    const PlxBaseMoniker* source = m.GetPalette().GetSource();
    const PlxBaseMoniker* library = m.GetPalette().GetLibrary();
    if (source && library && source->Compare(*library) == 0) return &m;
  }
  return &list.front();
}

}  // namespace

// Writes the chosen material's base colour as (red, green, blue) and returns true. It returns
// false, leaving rgb unwritten, on a null argument, a failed or empty lookup, or a strong enabled
// pattern map.
bool MaterialColour(const wchar_t* name, PlxModelRef* model, DPoint3d* rgb) {
  if (!model || !name || !rgb) return false;
  MaterialList list;
  if (MaterialManager::GetManager().FindMaterialByNameFromAnySource(nullptr, list, name, model, false) != HSA_SUCCESS ||
      list.empty())
    return false;
  const MaterialSettings& settings = ChooseMaterial(list, model)->GetSettings();
  // The test is strict: a map value of 0.7 rejects the colour, while exactly 0.6 keeps it.
  for (const MaterialMap& map : settings.GetMaps())
    if (map.GetType() == kPatternMap && map.IsEnabled() && map.GetValue() > kColourlessAbove) return false;
  const RgbFactor& c = settings.GetBaseColor();
  *rgb = DPoint3d{c.red, c.green, c.blue};
  return true;
}

}  // namespace Corvane::IFC::detail

extern "C" {

// The default (0,1,0) is written first, so every false return after the null check still leaves
// north set.
bool vnhelper_GetNorthDirection(DVec3d* north) {
  if (!north) return false;
  *north = DVec3d{0, 1, 0};
  const PlxGCSPtr gcs = PlxGCS::FromModel(hsaModelRef_getActive(), true);
  const BaseGCS::LocalTransformer* transformer = gcs ? gcs->GetLocalTransformer() : nullptr;
  if (!transformer) return false;
  DPoint3d origin, east;
  if (transformer->ConvertPoint(origin, DPoint3d{0, 0, 0}) != HSA_SUCCESS ||
      transformer->ConvertPoint(east, DPoint3d{1, 0, 0}) != HSA_SUCCESS)
    return false;
  // The image of the unit x step has its x and y swapped. For example, d = (0.8, 0.6, 0) gives
  // north = (0.6, 0.8, 0), and an unrotated d = (1, 0, 0) gives the default (0, 1, 0).
  const DVec3d d{east.x - origin.x, east.y - origin.y, east.z - origin.z};
  *north = DVec3d{d.y, d.x, d.z};
  return true;
}

// Converts the latitude and longitude of the active model's cartesian origin into four ints each.
// A missing GCS returns false silently, while a failed conversion also shows an error. Both arrays
// are unwritten on false.
bool vnhelper_GetSiteGeoPosition(int latitude[4], int longitude[4]) {
  if (!latitude || !longitude) return false;
  const PlxGCSPtr gcs = PlxGCS::FromModel(hsaModelRef_getActive(), true);
  if (!gcs) return false;
  GeoPoint origin;
  if (gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, origin) != HSA_SUCCESS) {
    Corvane::IFC::CMessageOut::Show(Corvane::IFC::OutputMessagePriority::Error, MSG_INVALID_GEO_ORIGIN);
    return false;
  }
  Corvane::IFC::detail::ToCompoundPlaneAngle(origin.latitude, latitude);
  Corvane::IFC::detail::ToCompoundPlaneAngle(origin.longitude, longitude);
  return true;
}

void vnhelper_GetRenderingColor(vnsymbology* symbology, PlxModelRef* model, DPoint3d* rgb) {
  if (!rgb) return;
  if (!symbology) {
    *rgb = DPoint3d{0, 0, 0};
    return;
  }
  wchar_t name[512];  // written with its end on success; not filled first (asked per body)
  // Cleared so the name[0] test reads a defined value even when the call fails without writing.
  name[0] = L'\0';
  // An empty name, or a material MaterialColour rejects, falls through to the colour and level of
  // the symbology.
  if (hsaVNSymbology_getMaterialName(symbology, name, 512) == HSA_SUCCESS && name[0] &&
      Corvane::IFC::detail::MaterialColour(name, model, rgb))
    return;
  vnhelper_GetRBGFractions(hsaVNSymbology_getColor(symbology), static_cast<int>(hsaVNSymbology_getLevel(symbology)),
                           model, rgb);
}

}  // extern "C"

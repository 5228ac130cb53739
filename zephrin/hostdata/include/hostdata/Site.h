// The site of the active model as both engines write it: its height, which IFC gives as the site's
// RefElevation beside the latitude and longitude.
#pragma once

#include <optional>

class PlxModelRef;

namespace hostdata {

// The elevation of the model's origin above the vertical datum of the model's geographic coordinate
// system, in the model's units of resolution (an engine scales it as any host length; a model without
// units at the size both engines read it at, UorsPerMetre); none without a system or without the
// origin's position in it.
std::optional<double> SiteElevation(PlxModelRef* model);

}  // namespace hostdata

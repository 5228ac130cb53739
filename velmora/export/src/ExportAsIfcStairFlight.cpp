/*
 * Leaves the riser and tread counts and dimensions unset on an IfcStairFlight; any other object is
 * left untouched.
 */
#include <velmora/export/ExportAsIfcStairFlight.h>

#include <ifc4/IfcStairFlight.h>

void CExportAsIfcStairFlight::InitClassAttributes() {
  auto* flight = rose_cast<ifc4::IfcStairFlight>(GetObject());
  if (!flight) return;
  flight->unset_NumberOfRisers();
  flight->unset_NumberOfTreads();
  flight->unset_RiserHeight();
  flight->unset_TreadLength();
}

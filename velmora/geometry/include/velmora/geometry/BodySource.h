#pragma once
// What the geometry reads of the element being exported: its bodies, sweeps,
// curves, placement and class. Declared here and implemented by the export's
// element exporter (CExpKemEntity), so the geometry includes nothing of it.

#include <hsa/geomtypes.h>
#include <hsa/port/wstring.h>
#include <stepkit/rose.h>
#include <velmora/geometry/SweepBody.h>

class CLocalPlacement;
struct KCElementDescr;
struct vnbreplist;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class IBodySource {
 public:
  virtual ~IBodySource() = default;

  // The host element; null for parts.
  virtual Corvane::Building::Elements::BuildingEditElemHandle* GetExportItem() = 0;
  // The body's range in the source's own coordinates; 0, or 32768 without body.
  virtual int GetBodyRange(DRange3d& range) = 0;
  // A body is expected (message 253 without one).
  virtual bool IsBodyRequired() = 0;
  // The name of the shared definition the element instantiates; false when none.
  virtual bool GetSharedCellName(WString& name) = 0;
  // The B-reps without openings and features (owned by the caller).
  virtual vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) = 0;
  // The axis B-reps (owned by the caller); null for none.
  virtual vnbreplist* GetAxisBreps() = 0;
  // The body, cleaned, and the gross body, each made once (owned by the source).
  virtual vnbreplist* GetBody() = 0;
  virtual vnbreplist* GetGrossBody() = 0;
  // The sweep bodies, collected once.
  virtual const SweepBodyList& GetSweepBodies() = 0;
  // The footprint and profile, each asked once and kept (owned by the source).
  virtual KCElementDescr* Footprint() = 0;
  virtual vnbreplist* ProfileBreps() = 0;
  // The placement; null before it is computed.
  virtual CLocalPlacement* GetPlacement() const = 0;
  // The IFC class the element is written as; null when undecided.
  virtual const RoseDomain* BodyClass() const = 0;
};

#pragma once
// The exporter of a host space (a room volume): its space record, read with
// or without its boundaries as the export wants them; its body is the
// space's shell, its sweep body the footprint extruded by the height, and it
// is placed at the low corner of its footprint.

#include <velmora/export/ExpKemElement.h>

struct vnspacelist;

class CExpKemSpace : public CExpKemElement {
 public:
  // With a null record the space is read from the host for the item's
  // element (message 257 when there is none). The item outlives the exporter.
  CExpKemSpace(CClassMapping* classMapping, CExportItem* exportItem, vnspace* spaceRecord);
  ~CExpKemSpace() override;

  vnspace* GetHostSpace() override { return m_space; }
  // At the low corner of the sweep body (else of the body), then the element
  // default.
  void ComputePlacement() override;
  // The shell, else the element's own body.
  vnbreplist* CreateBreps() override;
  // The footprint, extruded by the height where the space has a sweep path.
  void CollectSweepBodies(SweepBodyList& bodies) override;

  // The shell in local coordinates (owned by the caller); null without record
  // or shell.
  vnbreplist* CreateShellBreps() const;
  // The footprint sheets in local coordinates (owned by the caller); null
  // without record or footprint.
  vnbreplist* CreateFootprintBreps() const;
  // The extrusion height of the footprint: only spaces of type 2 and 3 higher
  // than the point tolerance (host units) have one.
  bool GetSweepHeight(double pointTolerance, double& height) const;

 private:
  void ReadSpace();
  vnbreplist* ToLocal(vnbreplist* breps) const;

  vnspacelist* m_spaceList = nullptr;
  vnspace* m_space = nullptr;
};

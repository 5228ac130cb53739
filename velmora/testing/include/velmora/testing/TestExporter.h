#pragma once
// An element exporter whose geometry the test gives: its B-reps (counted),
// sweep bodies, footprint, profile, axis, compound forms, shared-definition
// name, material and placement.

#include <functional>
#include <memory>

#include <hsa/core/element.h>
#include <hsa/geom/brep.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/LocalPlacement.h>

namespace vtest {

class TestExporter : public CExpKemEntity {
 public:
  explicit TestExporter(CClassMapping* mapping = nullptr) : CExpKemEntity(mapping) {}

  vnbreplist* CreateBreps() override {
    ++breps;
    return makeBreps ? makeBreps() : nullptr;
  }
  void CollectSweepBodies(SweepBodyList& bodies) override {
    if (makeSweepBodies) makeSweepBodies(bodies);
  }
  KCElementDescr* GetFootprint() override { return makeFootprint ? makeFootprint() : nullptr; }
  vnbreplist* GetProfileBreps() override { return makeProfile ? makeProfile() : nullptr; }
  vnbreplist* GetAxisBreps() override { return makeAxis ? makeAxis() : nullptr; }
  vncompoundformlist* GetCompoundForms() override { return makeCompoundForms ? makeCompoundForms() : nullptr; }
  void GetMaterialNames(CMaterialNameList& names) override {
    if (material.empty()) return;
    CMaterialNameEntry entry;
    entry.name = material;
    names.entries.push_back(entry);
  }
  bool GivesLayers() const override { return layered; }
  bool GetSharedCellName(WString& name) override {
    name = sharedCellName;
    return !name.empty();
  }
  // Placed by the transform, at the identity before.
  void ComputePlacement() override {
    if (!m_placement) m_placement = std::make_unique<CLocalPlacement>(::Transform::Identity());
    CExpKemEntity::ComputePlacement();
  }
  void Place(const ::Transform& transform) { m_placement = std::make_unique<CLocalPlacement>(transform); }

  // Each gives a new host object owned by the caller.
  std::function<vnbreplist*()> makeBreps, makeProfile, makeAxis;
  std::function<KCElementDescr*()> makeFootprint;
  std::function<vncompoundformlist*()> makeCompoundForms;
  std::function<void(SweepBodyList&)> makeSweepBodies;  // appends bodies the exporter then owns
  WString sharedCellName;
  WString material;      // the one material name; none when empty
  bool layered = false;  // its materials are layers across it
  int breps = 0;         // calls of CreateBreps
};

}  // namespace vtest

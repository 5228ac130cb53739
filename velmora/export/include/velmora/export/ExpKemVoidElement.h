#pragma once
// Openings of building-framework forms, written as IfcOpeningElement objects
// of their own that void the element they cut. `CExpKemVoidElement` is the
// base of every opening exporter; `CExpKemFeature` writes one host form
// feature as an opening or a recess of its form.

#include <velmora/export/ExpKemEntity.h>
#include <velmora/geometry/FormFeatures.h>

struct vnfeature;
struct vnformrecipe;

// The process-wide mapping of openings to IfcOpeningElement.
CClassMapping* OpeningClassMapping();

class CExpKemVoidElement : public CExpKemEntity {
 public:
  // The feature is not owned; the position tells openings of one feature
  // apart in their name-based GlobalIds.
  CExpKemVoidElement(vnfeature* source, double position);

  // Name from the feature; GlobalId from "Feature <sequence> at <position>"
  // owned by the parent's object.
  void SetIfcAttributes(RoseObject* object) override;
  // The feature's sequence number, then the parent exporter's id path.
  vnidlist* CreateIdPath() override;

  // The feature's tool swept along its direction, as the host sweeps it
  // (`SweepBody_OfFeature`). Owned by the caller.
  static CSweepBody* MakeSweepBody(const vnfeature* feature) { return SweepBody_OfFeature(feature); }
  // What the feature, acting as a void whatever it is set to, cuts out of the
  // body: the body's part inside the swept tool. Null when nothing can be
  // made; owned by the caller.
  static vnbreplist* CutVolume(const vnfeature* feature, const vnbreplist* body);

  vnfeature* GetSource() const { return m_source; }
  double GetPosition() const { return m_position; }

 protected:
  vnfeature* m_source;
  double m_position;
};

// One feature of a form as an opening, placed under its form at the low
// corner of its tool. The feature is moved into the opening's coordinates
// while the exporter lives and moved back when it goes.
class CExpKemFeature : public CExpKemVoidElement {
 public:
  CExpKemFeature(vnfeature* feature, vnformrecipe* recipe, CExportAsIfcEntity* parentWriter);
  ~CExpKemFeature() override;

  // OPENING for a crossing feature (-100006), without a parent or its gross
  // body, or when a ray from the tool's centroid along the feature's
  // direction leaves the parent's body through the hole; else RECESS.
  int GetOpeningType() override;
  void ComputePlacement() override;
  // What the feature cuts from the parent's gross body, in the opening's coordinates.
  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  // The swept tool.
  vnbreplist* CreateBreps() override;
  void CollectSweepBodies(SweepBodyList& bodies) override;

  vnformrecipe* GetRecipe() const { return m_recipe; }

 private:
  // The parent's gross body in this exporter's coordinates; owned by the caller.
  vnbreplist* ParentGrossBreps();

  vnformrecipe* m_recipe;
  bool m_moved = false;
};

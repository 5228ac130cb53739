#pragma once
// The openings of a layered form list. Where every layer is straight, each
// opening feature is followed through the stack of layers: the holes it cuts
// are sliced at every layer boundary and feature end, slices of one level that
// touch are merged, and a slice carries on the opening of the level below it
// when their profiles meet. A hole that cannot be described as a sweep across
// the layers is cut out of its layer as a B-rep, which takes in every swept
// opening and every other B-rep opening it meets. Elsewhere the first
// member's opening features are written as they are.

#include <memory>
#include <vector>

#include <velmora/export/ExpKemVoidElement.h>

class CExpKemFormList;
class CExportAsIfcEntity;
struct vnbreplist;
struct vnfeature;
struct vnformrecipe;

// One slice of an opening across the layers: the hole's profile sheet in the
// plane y = 0, swept from y0 to y1.
struct CColumnOpeningSection {
  // Takes the profile over.
  CColumnOpeningSection(double y0, double y1, vnfeature* feature, vnbreplist* profile);
  ~CColumnOpeningSection();
  CColumnOpeningSection(const CColumnOpeningSection&) = delete;
  CColumnOpeningSection& operator=(const CColumnOpeningSection&) = delete;

  // Replaces the profile (taken over) and recomputes its range and area.
  void SetProfile(vnbreplist* profile);
  // The profile's x-z ranges overlap.
  bool RangeOverlaps(const CColumnOpeningSection& other) const;
  // A copy over [y0, y1] with a copy of the profile; null when it cannot be copied.
  std::unique_ptr<CColumnOpeningSection> Copy(double y0, double y1) const;

  double y0;
  double y1;
  vnfeature* feature;  // not owned
  vnbreplist* profile = nullptr;
  double lowX = 0, lowZ = 0, highX = 0, highZ = 0;
  // From the host's mass properties; -1 when they cannot be computed.
  double area = -1.0;
};
using ColumnSection = std::unique_ptr<CColumnOpeningSection>;

// Ascending cut levels across the layers; values closer than 1e-7 to one
// already held count as that one.
class CCutLevels {
 public:
  void Add(double value);
  const std::vector<double>& Values() const { return m_values; }

 private:
  std::vector<double> m_values;
};

class CExpKemColOpeningSwept;
class CExpKemColOpeningBrep;

class CColumnOpenings {
 public:
  // Neither is owned.
  CColumnOpenings(CExpKemFormList* formList, CExportAsIfcEntity* writer);
  ~CColumnOpenings();
  CColumnOpenings(const CColumnOpenings&) = delete;
  CColumnOpenings& operator=(const CColumnOpenings&) = delete;

  // Builds the openings and writes them; the first member's feature openings
  // when the layers cannot be followed. Nothing unless Wanted().
  void Export();
  // Openings are written as objects of their own: the export's filter allows IfcOpeningElement.
  static bool Wanted();
  // The layer records and the openings through them; false (nothing built)
  // under IFC_EXP_UseFirstFormFeatures or when a member is not a straight layer.
  bool Build();
  // The B-rep openings, then the swept ones, each by its own writer.
  void Write();

  // The straight slice of the feature within [low, high] of a layer: its tool
  // a planar sheet across local y, swept along y; null otherwise.
  static ColumnSection MakeSlice(vnfeature* feature, double low, double high);
  // (first layer's low offset, last layer's high offset); (FLT_MAX, -FLT_MAX) without layers.
  void GetLayerThicknessRange(double& low, double& high) const;
  // RECESS (1) when [y0, y1] starts above or ends below the layers by more
  // than the point tolerance, else OPENING (0).
  int OpeningTypeOf(double y0, double y1) const;

  const std::vector<std::unique_ptr<CExpKemColOpeningSwept>>& SweptOpenings() const { return m_finished; }
  const std::vector<std::unique_ptr<CExpKemColOpeningBrep>>& BrepOpenings() const { return m_breps; }

 private:
  struct LayerRecord {
    vnformrecipe* recipe;
    const std::vector<vnfeature*>* features;
    double low;
    double high;
  };

  bool MakeLayerRecords();
  void FollowLayer(const LayerRecord& layer);
  // Cuts the sections at [level, next]; the slices come first in the list.
  void CutSlices(std::vector<ColumnSection>& sections, double level, double next,
                 std::vector<ColumnSection>& slices) const;
  void MergeSlices(std::vector<ColumnSection>& slices) const;
  void CloseOpenings(double level);
  void AssignSlices(std::vector<ColumnSection>& slices);
  void FinishAll();
  void AbsorbIntoBreps();

  CExpKemFormList* m_formList;
  CExportAsIfcEntity* m_writer;
  std::vector<LayerRecord> m_layers;
  std::vector<std::unique_ptr<CExpKemColOpeningSwept>> m_open;
  std::vector<std::unique_ptr<CExpKemColOpeningSwept>> m_finished;
  std::vector<std::unique_ptr<CExpKemColOpeningBrep>> m_breps;
};

// An opening of swept sections: profiles extruded across the layers.
class CExpKemColOpeningSwept : public CExpKemVoidElement {
 public:
  // Takes the section over; it is the current section.
  CExpKemColOpeningSwept(CColumnOpenings* columnOpenings, CExportAsIfcEntity* writer, ColumnSection section);

  // Carries the opening on with a slice whose profile meets the current one
  // in `intersection` (taken over); pieces larger than that are kept.
  void Extend(ColumnSection slice, vnbreplist* intersection);

  int GetBodyRange(DRange3d& range) override;
  int GetOpeningType() override;
  void Transform(const ::Transform& t, const ::Transform& inverse) override;
  void ComputePlacement() override;
  // A copy of the body: openings have nothing taken away.
  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  vnbreplist* CreateBreps() override;
  void CollectSweepBodies(SweepBodyList& bodies) override;

  const CColumnOpeningSection& Current() const { return *m_current; }
  const std::vector<ColumnSection>& ExtraSections() const { return m_extra; }
  bool IsExtended() const { return m_extended; }
  void SetExtended(bool extended) { m_extended = extended; }

 private:
  CColumnOpenings* m_columnOpenings;
  ColumnSection m_current;
  std::vector<ColumnSection> m_extra;
  bool m_extended = true;
};

// The volume a feature cuts out of one layer, where the feature is no straight sweep across it.
class CExpKemColOpeningBrep : public CExpKemVoidElement {
 public:
  CExpKemColOpeningBrep(CColumnOpenings* columnOpenings, CExportAsIfcEntity* writer, vnformrecipe* recipe,
                        vnfeature* feature, double layerLow);

  int GetOpeningType() override;
  void ComputePlacement() override;
  // A copy of the body, which is made in the form list's coordinates and
  // moved with the placement.
  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  vnbreplist* CreateBreps() override;

 private:
  CColumnOpenings* m_columnOpenings;
  vnformrecipe* m_recipe;
};

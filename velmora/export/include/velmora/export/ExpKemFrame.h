#pragma once
// The exporters of host frames (doors, windows) and ADF cells: both cut the
// elements that host them, are placed in their own local coordinates, and
// give a plan footprint and a perforation profile besides their body.

#include <velmora/export/ExpKemElement.h>

struct vnadfcelllist;
struct vnframelist;
class PlxModelRef;

class CExpKemFrame : public CExpKemElement {
 public:
  // Takes the frame list over; the item outlives the exporter.
  CExpKemFrame(vnframelist* frameList, CClassMapping* classMapping, CExportItem* exportItem);
  ~CExpKemFrame() override;

  bool IsPerforator() const override { return true; }
  void Transform(const ::Transform& t, const ::Transform& inverse) override;
  // In the first frame's local coordinates, the frames moved into them.
  void ComputePlacement() override;
  // The bodies of all frames, else the element's own body.
  vnbreplist* CreateBreps() override;
  // The first frame's plan projection along z.
  KCElementDescr* GetFootprint() override;
  // The first frame's perforator polygons as B-reps.
  vnbreplist* GetProfileBreps() override;
  // What the first frame records of its size, else what the body spans (the rule both engines write
  // by), whatever its opening: an imported door's opening is not its size.
  bool GetOverallSize(double& width, double& height) override;

  // Moves into `into` the bodies of the chain's elements that have one
  // (cells entered): each such element leaves the chain, the head moving on
  // when it was the head; the others stay for the caller to free.
  static void ConvertDescriptorLeftovers(vnbreplist*& into, KCElementDescr*& chain, PlxModelRef* model);

 private:
  vnframelist* m_frames;
};

class CExpKemAdfCell : public CExpKemElement {
 public:
  // Takes the cell list over; the item outlives the exporter.
  CExpKemAdfCell(vnadfcelllist* cellList, CClassMapping* classMapping, CExportItem* exportItem);
  ~CExpKemAdfCell() override;

  bool IsPerforator() const override { return true; }
  void Transform(const ::Transform& t, const ::Transform& inverse) override;
  void ComputePlacement() override;
  // The element's own body; a cell without geometry of its own is the volume
  // its perforators cut (each profile swept along its direction by its depth).
  vnbreplist* CreateBreps() override;
  // The cell's projection along the placement's z axis.
  KCElementDescr* GetFootprint() override;
  // The profiles of all its perforators, in order.
  vnbreplist* GetProfileBreps() override;

 private:
  vnadfcelllist* m_cells;
};

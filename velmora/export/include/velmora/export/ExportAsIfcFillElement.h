#pragma once
// The writers of doors and windows: their overall height and width, a type
// key of frame dimensions so that frames of one catalog item but other
// dimensions get their own type objects, and a placement whose origin sits at
// a fixed corner of the opening. Doors also read their operation (swing) from
// the arcs of their plan symbol.

#include <set>
#include <string>
#include <vector>

#include <hsa/geomtypes.h>
#include <ifc4/IfcDoorStyleOperationEnum.h>
#include <velmora/export/ExportAsIfcEntity.h>

struct KCElementDescr;

class CExportAsIfcFillElement : public CExportAsIfcEntity {
 public:
  // The paths outlive the writer.
  CExportAsIfcFillElement(CExpKemEntity* exporter, const std::set<std::wstring>* frameParameters)
      : CExportAsIfcEntity(exporter), m_frameParameters(frameParameters) {}

  // The base sequence, then OverallHeight and OverallWidth as the exporter gives them.
  int Export() override;
  const std::set<std::wstring>* GetTypeKeyPaths() const override { return m_frameParameters; }
  // Each frame parameter's value and ";", "<null>;" where the element has none.
  void AppendTypeKey(std::wstring& key) override;

 protected:
  // The origin moved to the low x and low z of the opening (y kept), or, on
  // the rotated shift, to its high x with the axes turned half about z.
  void ShiftOrigin(bool rotated);

 private:
  const std::set<std::wstring>* m_frameParameters;
};

// One arc of a door's plan symbol: the ends with their y relative to the
// centre's, the centre, both radii and the sweep (radians).
struct DoorSwingArc {
  DPoint3d start, end, centre;
  double primaryRadius = 0, secondaryRadius = 0, sweep = 0;
};

// What a door's plan symbol says: its operation and whether the origin takes
// the rotated shift.
struct DoorSwing {
  ifc4::IfcDoorStyleOperationEnum operation = ifc4::IfcDoorStyleOperationEnum_USERDEFINED;
  bool rotated = false;
};
// From the arcs of the symbol and its count of full ellipses.
DoorSwing DoorSwing_FromArcs(const std::vector<DoorSwingArc>& arcs, int ellipses);
// The arcs (type 16) and ellipses (type 15) of a footprint, cells entered.
DoorSwing DoorSwing_FromFootprint(const KCElementDescr* footprint);

class CExportAsIfcDoor : public CExportAsIfcFillElement {
 public:
  explicit CExportAsIfcDoor(CExpKemEntity* exporter);

  // The operation index ("%d;") before the frame parameters.
  void AppendTypeKey(std::wstring& key) override;
  void InitTypeObject(CExportTypeObject& typeObject) override;
  // The base, then the swing analysis and the origin shift.
  void PreparePlacement(CClassMapping* mapping) override;

  ifc4::IfcDoorStyleOperationEnum GetOperation() const { return m_operation; }

 private:
  ifc4::IfcDoorStyleOperationEnum m_operation = ifc4::IfcDoorStyleOperationEnum_USERDEFINED;
};

class CExportAsIfcWindow : public CExportAsIfcFillElement {
 public:
  explicit CExportAsIfcWindow(CExpKemEntity* exporter);

  void InitTypeObject(CExportTypeObject& typeObject) override;
  // The base, then the standard origin shift.
  void PreparePlacement(CClassMapping* mapping) override;
};

#pragma once
// Doors, windows and other perforating elements are written apart from the
// openings they fill: each written opening is recorded with its range under
// its container, and each perforator written later in that container that
// fills openings (hostdata::FillsOpeningItLiesIn: written as a door or window,
// or cutting by perforators of its own) is matched to the opening it lies in (hostdata::FilledOpening: of the openings
// its range meets, the one whose cut holds the most of it), related to it by
// IfcRelFillsElement and placed in the opening's coordinates. A second filler of one opening
// gathers the fillers under an IfcElementAssembly that takes the first
// filler's place.

#include <map>
#include <memory>
#include <vector>

#include <hsa/geomtypes.h>
#include <velmora/export/RelationshipCollector.h>

struct vnbreplist;

class COpeningFills : public CRelationshipPart {
 public:
  void PerElement(const WrittenObject& written) override;

 private:
  struct Record {
    ifc4::IfcOpeningElement* opening = nullptr;
    DRange3d local;                   // the gross body's range in the opening's coordinates, grown by the tolerance
    std::shared_ptr<vnbreplist> cut;  // the gross body (what the opening cuts), in those coordinates
    DRange3d world;
    ::Transform inverse;  // of the opening's global transform
    ifc4::IfcRelFillsElement* fills = nullptr;
    ifc4::IfcRelAggregates* assembly = nullptr;
  };

  // Whether the perforator written fills the opening it lies in: a railing or a piece of furniture
  // of several bodies is a frame too, but one that cuts nothing.
  static bool FillsOpenings(const WrittenObject& written);
  void AddOpening(const WrittenObject& written);
  void FindOpening(const WrittenObject& written);
  // Relates the filler to the record's opening, placed by `toOpening`.
  void Attach(Record& record, ifc4::IfcProduct* filler, const ::Transform& toOpening);
  bool MakeAssembly(Record& record);

  std::map<RoseObject*, std::vector<Record>> m_records;
};

/*
 * Links filler elements to the openings they stand in as the export writes each element.
 * PerElement records each written IfcOpeningElement under its spatial container, with its grown
 * body range in local and world coordinates, the inverse of its placement and a copy of its body
 * as the cut. A later perforating element that fills openings is matched only against the openings
 * recorded so far, so openings must be written before their fillers. The chosen opening gets an
 * IfcRelFillsElement, and the filler is placed again relative to the opening. A second filler of
 * the same opening turns the fill into an IfcElementAssembly that aggregates all of them.
 */
#include <velmora/export/OpeningFills.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <hostdata/Fillers.h>
#include <hostdata/Openings.h>
#include <hsa/core/owned.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcElementAssembly.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcRelFillsElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/script/ProjectUnits.h>

namespace {

using BrepList = hsa::Owned<hsaVNBrepList_free>;

// Each side moves outward by `by`, so each axis grows by twice that amount.
void Grow(DRange3d& range, double by) {
  range.low = {range.low.x - by, range.low.y - by, range.low.z - by};
  range.high = {range.high.x + by, range.high.y + by, range.high.z + by};
}

// Null when there is no current export, no spatial structure, or no container for the object.
RoseObject* ContainerOf(RoseObject* object) {
  CExportContext* context = CExportContext::GetCurrent();
  CSpatialStructure* spatial = context ? context->Spatial() : nullptr;
  return spatial ? spatial->GetContainer(object) : nullptr;
}

CGlobalIdGenerator* GlobalIds() {
  CExportContext* context = CExportContext::GetCurrent();
  return context ? context->GlobalIds() : nullptr;
}

// The first containment relation holding the product, which no longer holds it.
ifc4::IfcRelContainedInSpatialStructure* TakeOutOfContainment(ifc4::IfcProduct* product) {
  // Scans every containment relation in the product's design until one holds the product.
  RoseCursor cursor(product->Design(), ifc4::IfcRelContainedInSpatialStructure::Domain());
  while (auto* relation = rose_cast<ifc4::IfcRelContainedInSpatialStructure>(cursor.Next())) {
    RoseAggregate* elements = relation->RelatedElements().get();
    if (elements && elements->Contains(product)) {
      elements->RemoveObject(product);
      return relation;
    }
  }
  return nullptr;
}

// A new placement of the transform relative to `parent`.
ifc4::IfcLocalPlacement* PlacementRelativeTo(const ::Transform& transform, ifc4::IfcObjectPlacement* parent) {
  CLocalPlacement placement(transform);
  // The placement is made unparented, then parented to `parent`, which may be null.
  ifc4::IfcLocalPlacement* made = placement.GetIfcLocalPlacement(nullptr, false);
  if (made) made->PlacementRelTo(parent);
  return made;
}

std::string NameOf(const ifc4::IfcRoot* root) { return root && root->isset_Name() ? root->Name() : std::string(); }

// How much of the filler's range the opening's holds: the volume they share, where the filler is
// flat (a pane) its area; 0 where they only touch.
double SharedMeasure(const DRange3d& filler, const DRange3d& opening) {
  // Example: a filler spanning 0..1, 0..2 and 0..3 against an opening spanning 0.5..2, 0..2 and
  // 0..1 shares 0.5, 2 and 1, giving 1.0.
  double measure = 1.0;
  for (double DPoint3d::*axis : {&DPoint3d::x, &DPoint3d::y, &DPoint3d::z}) {
    const double common =
        std::min(filler.high.*axis, opening.high.*axis) - std::max(filler.low.*axis, opening.low.*axis);
    // On an axis where the filler has no thickness, the opening only has to reach it: a pane at x
    // = 0 against an opening from -0.1 to 0.1 gives common 0, and that axis is skipped.
    if (filler.high.*axis - filler.low.*axis <= 0) {
      if (common < 0) return 0.0;
      continue;
    }
    // On a thick axis, ranges that only touch (common 0) or do not meet make the whole measure 0.
    if (common <= 0) return 0.0;
    measure *= common;
  }
  return measure;
}

}  // namespace

void COpeningFills::PerElement(const WrittenObject& written) {
  if (!written.writer || !written.writer->GetExporter()) return;
  // When the options exclude IfcRelFillsElement, neither openings nor fillers are recorded.
  if (!CExportOptions::CurrentlyAllows(ifc4::IfcRelFillsElement::Domain(), true)) return;
  // An opening is only recorded here and is never itself treated as a filler.
  if (rose_cast<ifc4::IfcOpeningElement>(written.object))
    AddOpening(written);
  else if (written.writer->GetExporter()->IsPerforator() && FillsOpenings(written))
    FindOpening(written);
}

bool COpeningFills::FillsOpenings(const WrittenObject& written) {
  // The written entity's own class name followed by its supertypes' names, for the host's rule on
  // which classes fill openings.
  std::vector<std::string_view> classes;
  if (const RoseDomain* domain = written.object->Domain()) {
    classes.push_back(domain->Name());
    for (const RoseDomain* super : domain->Supertypes()) classes.push_back(super->Name());
  }
  // The lambda is passed so that the rule can ask whether the exporter has profile bodies only
  // when it needs to know.
  return hostdata::FillsOpeningItLiesIn(classes, [&] {
    const vnbreplist* own = written.writer->GetExporter()->ProfileBreps();
    return own && hsaVNBrepList_getCount(own) > 0;
  });
}

void COpeningFills::AddOpening(const WrittenObject& written) {
  CExpKemEntity* exporter = written.writer->GetExporter();
  const CLocalPlacement* placement = exporter->GetPlacement();
  Record record;
  record.opening = rose_cast<ifc4::IfcOpeningElement>(written.object);
  // An opening without a placement or with no body range is not recorded, so no filler can find
  // it.
  if (!placement || BrepList_GetRange(exporter->GetGrossBody(), record.local) != HSA_SUCCESS || record.local.IsEmpty())
    return;
  // Growing by the point tolerance lets fillers that only touch the opening's range still meet it.
  Grow(record.local, CExpKemEntity::PointTolerance());
  vnbreplist* cut = nullptr;
  // If duplication fails, the record keeps no cut, and the cut test in FindOpening has no body for
  // this opening.
  if (hsaVNBrepList_duplicate(&cut, exporter->GetGrossBody()) == HSA_SUCCESS)
    record.cut.reset(cut, [](vnbreplist* breps) { hsaVNBrepList_free(&breps); });
  ::Transform global;
  placement->GetGlobalTransform(global);
  placement->GetGlobalInverse(record.inverse);
  record.world = record.local;
  Range_Transform(record.world, global);
  // Records are grouped by spatial container; an opening without one is filed under a null
  // container.
  m_records[ContainerOf(written.object)].push_back(record);
}

void COpeningFills::FindOpening(const WrittenObject& written) {
  auto* filler = rose_cast<ifc4::IfcProduct>(written.object);
  if (!filler || m_records.empty()) return;
  CExpKemEntity* exporter = written.writer->GetExporter();
  const CLocalPlacement* placement = exporter->GetPlacement();
  DRange3d world;
  // Without the host's range of the element, its body's through its placement.
  if (!placement || (!exporter->GetWorldRange(world) && !exporter->CExpKemEntity::GetWorldRange(world))) return;
  Grow(world, CExpKemEntity::PointTolerance());
  ::Transform global;
  placement->GetGlobalTransform(global);
  // The openings the filler's range meets: side by side openings (a door between two windows) touch
  // each other's fillers within the tolerance, where the one sharing the most of its range is taken.
  // Of several sharing some of it, the one whose cut holds the most of the filler is taken: a range
  // box may hold fillers beside the cut (a wedge from the centre of a curved wall out past it).
  struct Candidate {
    Record* record;
    ::Transform toOpening;
    DRange3d local;  // the filler's range in the opening's coordinates
    double measure;  // of that range shared with the opening's range
  };
  std::vector<Candidate> candidates;
  const auto consider = [&](std::vector<Record>& records) {
    for (Record& record : records) {
      if (!record.world.IntersectsWith(world)) continue;
      // Maps the filler's own coordinates into the opening's: first to world by the filler's
      // placement, then back by the opening's inverse.
      const ::Transform toOpening = record.inverse * global;
      BrepList body;
      DRange3d local;
      // A fresh copy of the body is transformed for each record, so the exporter's body is never
      // changed.
      if (hsaVNBrepList_duplicate(body.Out(), exporter->GetBody()) != HSA_SUCCESS || !body ||
          hsaVNBrepList_transform(body, &toOpening) != HSA_SUCCESS || BrepList_GetRange(body, local) != HSA_SUCCESS ||
          !local.IntersectsWith(record.local))
        continue;
      // The pointer into the records vector stays valid because the map is not changed while
      // FindOpening runs.
      candidates.push_back({&record, toOpening, local, SharedMeasure(local, record.local)});
    }
  };
  RoseObject* container = ContainerOf(written.object);
  if (const auto own = m_records.find(container); own != m_records.end()) consider(own->second);
  // A door of the upper storey may stand in a wall of the lower one, which holds its opening.
  if (candidates.empty())
    for (auto& [other, records] : m_records)
      if (other != container) consider(records);
  std::vector<const Candidate*> sharing;
  const Candidate* best = nullptr;
  for (const Candidate& candidate : candidates) {
    // Takes the largest shared measure, and the first candidate on ties; it may be one that only
    // touches, with a measure of 0.
    if (!best || candidate.measure > best->measure) best = &candidate;
    if (candidate.measure > 0) sharing.push_back(&candidate);
  }
  // The host's rule picks among the candidates that share some of the filler's range, by how much
  // of the filler lies within each cut; when it returns an index, that candidate replaces the
  // largest one.
  if (const std::optional<size_t> held = hostdata::FilledOpening(sharing.size(), [&](size_t i) {
        return hostdata::VolumeWithin(sharing[i]->local, sharing[i]->record->cut.get());
      }))
    best = sharing[*held];
  if (best) Attach(*best->record, filler, best->toOpening);
}

void COpeningFills::Attach(Record& record, ifc4::IfcProduct* filler, const ::Transform& toOpening) {
  auto* element = rose_cast<ifc4::IfcElement>(filler);
  // A filler that is not an IfcElement cannot be the related element of a fill.
  if (!element) return;
  ifc4::IfcObjectPlacement* parent = record.opening->ObjectPlacement();
  // The first filler is related to the opening directly, and the relation is named and identified
  // after it.
  if (!record.fills) {
    record.fills = ifc4::IfcRelFillsElement::Create(filler->Design());
    record.fills->RelatingOpeningElement(record.opening);
    record.fills->RelatedBuildingElement(element);
    const std::string name = NameOf(filler);
    if (filler->isset_Name()) record.fills->Name(name);
    if (CGlobalIdGenerator* ids = GlobalIds()) ids->AssignFromName(record.fills, name.c_str(), filler);
  } else {
    // If the first filler cannot be taken out of a containment, no assembly is made and this
    // filler is left as it was.
    if (!record.assembly && !MakeAssembly(record)) return;
    auto* assembly = rose_cast<ifc4::IfcElementAssembly>(record.assembly->RelatingObject());
    // With first filler "Door 1" and this one "Door 2", the assembly and its aggregation become
    // "Door 1, Door 2".
    const std::string name = NameOf(assembly) + ", " + NameOf(filler);
    record.assembly->Name(name);
    assembly->Name(name);
    TakeOutOfContainment(filler);
    record.assembly->init_RelatedObjects().push_back(filler);
    // The assembly's placement equals the opening's, because MakeAssembly places it with an
    // identity transform, so toOpening still applies relative to it.
    parent = assembly->ObjectPlacement();
  }
  // The old placement is deleted before the new one is set, so the filler is left with only the
  // new one.
  if (auto* old = filler->ObjectPlacement<ifc4::IfcLocalPlacement>()) LocalPlacement_Delete(old);
  filler->ObjectPlacement(PlacementRelativeTo(toOpening, parent));
}

// Replaces the first filler, in the fill and in its containment, with an assembly placed at the
// opening, and aggregates the first filler under it. Returns false, changing nothing, when the
// first filler is in no containment.
bool COpeningFills::MakeAssembly(Record& record) {
  auto* first = rose_cast<ifc4::IfcElement>(record.fills->RelatedBuildingElement());
  ifc4::IfcRelContainedInSpatialStructure* containment = first ? TakeOutOfContainment(first) : nullptr;
  if (!containment) return false;
  RoseDesign* design = first->Design();
  const std::string name = NameOf(first);
  auto* assembly = ifc4::IfcElementAssembly::Create(design);
  if (first->isset_Name()) assembly->Name(name);
  if (CGlobalIdGenerator* ids = GlobalIds()) ids->AssignFromName(assembly, name.c_str(), record.opening);
  assembly->ObjectPlacement(PlacementRelativeTo(::Transform::Identity(), record.opening->ObjectPlacement()));
  // From here on the fill relates the opening to the assembly and not to the first filler.
  record.fills->RelatedBuildingElement(assembly);
  containment->init_RelatedElements().push_back(assembly);
  record.assembly = ifc4::IfcRelAggregates::Create(design);
  record.assembly->RelatingObject(assembly);
  if (first->isset_Name()) record.assembly->Name(name);
  if (CGlobalIdGenerator* ids = GlobalIds()) ids->AssignFromName(record.assembly, name.c_str(), record.opening);
  record.assembly->init_RelatedObjects().push_back(first);
  // The first filler was placed relative to the opening. Reparenting it to an identical placement
  // leaves its position unchanged.
  if (auto* placement = first->ObjectPlacement<ifc4::IfcLocalPlacement>())
    placement->PlacementRelTo(assembly->ObjectPlacement());
  return true;
}

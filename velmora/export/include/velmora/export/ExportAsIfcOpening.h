#pragma once
// The writer of an opening: the opening voids its parent element and shares
// its container, and says whether it is an opening or a recess. An opening of
// its own element (no parent made it) voids the element it lies in instead,
// and is not written when it lies in none: an opening voids exactly one
// element.

#include <memory>
#include <optional>

#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/VoidHosts.h>

class CExportAsIfcOpening : public CExportAsIfcEntity {
 public:
  using CExportAsIfcEntity::CExportAsIfcEntity;
  ~CExportAsIfcOpening() override;

  // Without a parent writer, first the element the opening lies in; none:
  // a warning and nothing written.
  int Export() override;
  // Then PredefinedType from the exporter's opening type, with ObjectType
  // "Opening" or "Recess".
  void ExportProperties(CExportTypeObject* typeObject) override;
  // Voids the parent element, or the element it lies in (IfcRelVoidsElement),
  // and is placed relative to it; without either, contained like any element.
  CLocalPlacement* RelateToContainer() override;

 private:
  std::optional<VoidHost> m_host;
  // The host element's written placement, for the opening to be placed in.
  std::unique_ptr<CLocalPlacement> m_hostPlacement;
};

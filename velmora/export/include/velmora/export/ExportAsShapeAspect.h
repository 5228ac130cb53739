#pragma once
// The writer of a part that its parent writes as a shape aspect: no object of
// its own, but a named aspect of the parent product's shape holding the part's
// body, with the part's gross volume and straight sweep length summed into the
// parent's aspect record.

#include <velmora/export/ExportAsIfcEntity.h>

class CExportAsShapeAspect : public CExportAsIfcEntity {
 public:
  using CExportAsIfcEntity::CExportAsIfcEntity;

  // 1 when the part's body went into a new aspect of the parent's product;
  // 0 without parent product or body.
  int Export() override;
  // The part is placed where its parent is.
  void PreparePlacement(CClassMapping* mapping) override;
};

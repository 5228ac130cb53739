#pragma once
// The writer of a site element: it draws the element's shape onto the one
// IfcSite the project set-up made, as a survey point when the shape is small
// enough, else as its footprint or its body; nothing else is written for it.

#include <velmora/export/ExportAsIfcEntity.h>

class CRepresentations;

class CExportAsIfcSite : public CExportAsIfcEntity {
 public:
  using CExportAsIfcEntity::CExportAsIfcEntity;

  // Always 0: the site is not counted as an exported element.
  int Export() override;

  // The site's representations from the exporter's body, relative to the
  // exporter's placement: one point at the centre of a range whose diagonal
  // is below the survey-point limit (host units) when "SurveyPoints" is
  // allowed, else the 2D curves of a wire body as "FootPrint", else what any
  // element collects.
  static void CollectSiteShape(CExpKemEntity* exporter, bool surveyPointsAllowed, double surveyPointLimit,
                               CRepresentations& representations);
};

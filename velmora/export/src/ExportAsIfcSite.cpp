/*
 * Writes shape onto the IfcSite already present in the design rather than creating one, taking the
 * first instance of the mapped class. The site's shape is a single survey point at the body's
 * range centre when survey points are allowed and the body is small enough. Otherwise it is
 * footprint curves for a wire body, or else the ordinary representations. Export returns 0 even
 * after writing.
 */
#include <velmora/export/ExportAsIfcSite.h>

#include <memory>

#include <hsa/geom/brep.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcSite.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>

namespace {

// Brep list type that is treated as a wire body and written as a footprint.
constexpr int kWireList = 3;

}  // namespace

int CExportAsIfcSite::Export() {
  CClassMapping* mapping = m_exporter ? m_exporter->GetClassMapping() : nullptr;
  RoseDomain* cls = mapping ? mapping->IfcClass() : nullptr;
  CExportContext* context = CExportContext::GetCurrent();
  if (!cls || !context || !context->Design()) return 0;
  RoseCursor cursor(context->Design(), cls);
  // Only the first instance is used; a design without one exports nothing.
  auto* site = rose_cast<ifc4::IfcSite>(cursor.Next());
  if (!site) return 0;
  m_object = site;
  // The shape is taken relative to the site, which stands at elevation 0.
  m_exporter->SetPlacement(std::make_unique<CLocalPlacement>(0.0, true));
  const CExportOptions* options = context->Options();
  CRepresentations representations;
  CollectSiteShape(m_exporter, !options || options->IsRepresentationAllowed(L"SurveyPoints"),
                   CExportOptions::GetMaxSurveyPointSign(), representations);
  representations.Write(site, true, nullptr);
  // Returns 0 even after writing, so the site is not counted among exported elements.
  return 0;
}

void CExportAsIfcSite::CollectSiteShape(CExpKemEntity* exporter, bool surveyPointsAllowed, double surveyPointLimit,
                                        CRepresentations& representations) {
  DRange3d range;
  const bool ranged = exporter->GetBodyRange(range) == 0 && !range.IsEmpty();
  CExportContext* context = CExportContext::GetCurrent();
  CGeometryCache* geometry = context ? context->GeometryCache() : nullptr;
  // Example: a range of 0..4 by 0..3 by 0..0 has a diagonal of 5, so with a limit of 10 a point is
  // written at (2, 1.5, 0).
  if (surveyPointsAllowed && ranged && geometry && range.DiagonalDistance() < surveyPointLimit) {
    DPoint3d centre{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2,
                    (range.low.z + range.high.z) / 2};
    // If the point cannot be created, the code falls through to the body shapes.
    if (ifc4::IfcCartesianPoint* point = geometry->CartesianPoint(centre, 3)) {
      representations.ItemsOf("SurveyPoints").push_back(point);
      return;
    }
  }
  vnbreplist* body = exporter->GetBody();
  if (body && hsaVNBrepList_getType(body) == kWireList) {
    BrepList_ToIfcCurves(body, 2, representations.ItemsOf("FootPrint"));
    return;
  }
  representations.Collect(exporter, false);
}

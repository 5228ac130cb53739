/*
 * Holds the state of one IFC export and runs it. The constructor makes the instance current for
 * GetCurrent and the destructor clears it. Export calls BeginExport, which creates the design and
 * its helpers, then collects models and elements. It exports the named groups, runs the spaces,
 * elements and cells-and-frames passes in that order, and writes the grids. FinishExport then
 * completes the relationships, applies the optional shift, runs the script's finish procedure,
 * cuts bounded texts and saves. CleanUp runs before every begin and after every export, releasing
 * the helpers in a fixed order and trashing the design.
 */
#include <velmora/export/ExportContext.h>

#include <hostdata/Texts.h>
#include <hsa/port/text.h>
#include <ifc4/schema.h>
#include <velmora/export/BoundedTexts.h>
#include <velmora/export/ClassificationExport.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/Grids.h>
#include <velmora/export/ModelCollector.h>
#include <velmora/export/OwnerHistory.h>
#include <velmora/export/RelationshipCollector.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/export/TypeObjects.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/RepContexts.h>
#include <velmora/geometry/RepMapCache.h>
#include <velmora/geometry/StyleCache.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

CExportContext* g_current = nullptr;
bool g_toolkitStarted = false;

}  // namespace

bool IfcExp_StartToolkit() {
  // The toolkit starts once per process; if Init fails the flag stays false and the next call
  // tries again.
  if (g_toolkitStarted) return true;
  RoseErrorReporter::SetDetailLevel(3);
  if (!ifc4::Init()) return false;
  g_toolkitStarted = true;
  return true;
}

CExportContext::CExportContext(CGeometryCache* geometryCache)
    : m_collector(std::make_unique<CModelCollector>()), m_geometryCache(geometryCache) {
  // Replaces any previous current context; there is no stack of contexts.
  g_current = this;
}

CExportContext* CExportContext::GetCurrent() { return g_current; }

bool CExportContext::Export(const wchar_t* outputFile, HeaderInfoListModel* header) {
  BeginExport(outputFile, header);
  int exported = 0;
  // Without a design nothing is collected, and FinishExport reports the error.
  if (m_design) {
    m_collector->CollectModels();
    m_collector->CollectElements();
    m_collector->ExportNamedGroups();
    CheckFarFromOrigin();
    // Each pass returns the number of items it wrote; the sum goes into the message.
    for (int pass : {kPassSpaces, kPassElements, kPassCellsAndFrames}) exported += m_collector->ExportPass(pass);
    ExportGrids();
    hostdata::ShowTextsLeftOut(m_collector->TextsLeftOut());
  }
  // Counted before FinishExport and CleanUp, since CleanUp clears the collector.
  const int models = m_collector->Count();
  std::string why;
  const bool saved = FinishExport(&why);
  // A file that was not written is no export: say so, and why, instead of counting.
  if (saved)
    CMessageOut::Show(OutputMessagePriority::Info, 261, exported, models);
  else
    CMessageOut::Show(OutputMessagePriority::Error, pw::FromUtf8(why).c_str(), 161, outputFile ? outputFile : L"");
  // Cleans up whether the file was saved or not.
  CleanUp();
  return saved;
}

void CExportContext::BeginExport(const wchar_t* outputFile, HeaderInfoListModel* header) {
  // Dropping earlier state first lets a reused context start fresh.
  CleanUp();
  m_outputPath = wcs2ifc_Encode(outputFile ? outputFile : L"", CP_UTF8);
  m_design = RoseDesign::Create(m_outputPath, ifc4::kSchemaName, true);
  // Without a design no helpers are made.
  if (!m_design) return;
  // The order matters: the owner history goes to the GlobalIds and takes the
  // options' descriptions; the project needs units and GlobalIds.
  m_globalIds = std::make_unique<CGlobalIdGenerator>();
  m_options = std::make_unique<CExportOptions>();
  m_units = std::make_unique<CProjectUnits>(true);
  m_repContexts = std::make_unique<CRepContexts>();
  m_styles = std::make_unique<CStyleCache>();
  m_typeObjects = std::make_unique<CTypeObjectRegistry>();
  // Loaded before the first element, so that the mapping tables' expressions
  // of the first element can already call its procedures.
  m_script = std::make_unique<CMapScript>();
  m_script->Load();
  m_spatial = std::make_unique<CSpatialStructure>();
  m_repMaps = std::make_unique<CRepMapCache>();
  m_relationships = std::make_unique<CRelationshipCollector>();
  m_classifications = std::make_unique<CClassificationExport>();
  // The owner history and then the project come last, once every helper exists.
  OwnerHistory_Write(header);
  m_spatial->CreateProject();
}

bool CExportContext::FinishExport(std::string* error) {
  if (!m_design) {
    if (error) *error = m_outputPath + ": no IFC design was made";
    return false;
  }
  // Relationships are finished before the shift, the script and the save.
  if (m_relationships) m_relationships->Finish();
  if (CExportOptions::ApplyGlobalOrigin()) ShiftToGlobalOrigin();
  if (CStmtProc* finish = m_script ? m_script->GetFinishExportFileProc() : nullptr) {
    CMapRunContext& run = m_script->RunContext();
    // The finish procedure runs with no current item, and the run context is reset afterwards.
    run.SetCurrentItem(nullptr);
    finish->Execute();
    run.Reset();
  }
  BoundedTexts_Cut(m_design);
  // SaveAs fills error when it fails.
  return m_design->SaveAs(m_outputPath, error);
}

CExportContext::~CExportContext() {
  CleanUp();
  g_current = nullptr;
}

PlxModelRef* CExportContext::GetActiveModelRef() const {
  const CModelRecord* record = m_collector ? m_collector->Current() : nullptr;
  return record ? record->model : nullptr;
}

const DRange3d* CExportContext::GetActiveModelRange() const {
  const CModelRecord* record = m_collector ? m_collector->Current() : nullptr;
  // Points into the collector's record, valid while that record lives.
  return record ? &record->Range() : nullptr;
}

void CExportContext::CleanUp() {
  // The shared maps go before the contexts their representations refer to.
  m_repMaps.reset();
  m_repContexts.reset();
  m_styles.reset();
  m_spatial.reset();
  m_units.reset();
  m_options.reset();
  m_script.reset();
  m_typeObjects.reset();
  m_globalIds.reset();
  // Reports the space boundaries whose element never arrived.
  m_relationships.reset();
  m_classifications.reset();
  // Kept for the next export of this context; the destructor deletes it.
  m_collector->Clear();
  m_centre = {};
  m_relocationOrigin = {};
  // The design is trashed and the trash emptied, then the schema's current design is reset.
  if (m_design) {
    RoseInterface::Trash(m_design);
    RoseInterface::EmptyTrash();
    m_design = nullptr;
    RoseInterface::ResetCurrent(ifc4::kSchemaName);
  }
}

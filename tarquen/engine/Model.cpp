// Model life cycle: construction with the sub-objects, open, save with its
// passes, close, free, and the shift of top-level placements to the host's
// global origin.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/port/text.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/BaseQuantityReaders.h"
#include "engine/ClassificationCache.h"
#include "engine/CrashRecoveryRecord.h"
#include "engine/CurrentModel.h"
#include "engine/ReadNotices.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/Grids.h"
#include "engine/MechanicalConnections.h"
#include "engine/Model.h"
#include "engine/ReadProblems.h"
#include "engine/Paths.h"
#include "engine/PlacementContext.h"
#include "engine/ProjectUnits.h"
#include "engine/RepresentationContexts.h"
#include "engine/Rounding.h"
#include "engine/SavePasses.h"
#include "engine/ScriptMapping.h"
#include "engine/SharedGeometryMap.h"
#include "engine/SpaceAssignment.h"
#include "engine/SiteStoreyQuantities.h"
#include "engine/SpatialStructureData.h"
#include "engine/SystemGroups.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcRoot.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Deletes the object and nulls the caller's pointer, so a second Release on the same field deletes
// null and does nothing.
template <class T>
void Release(T*& object) {
  delete object;
  object = nullptr;
}

// A configuration variable read as an integer (leading digits); nullopt-like
// `defined` false when it is not defined.
int CfgInt(const wchar_t* name, bool* defined) {
  // Any text the variable holds is copied into value; hsaSystem_getCfgVar returns 0 only when the
  // variable is defined.
  std::wstring value;
  *defined = hsaSystem_getCfgVar(value, name) == 0;
  // wcstol reads leading digits in base 10, so "12abc" gives 12 and "abc" gives 0, the same as an
  // undefined variable; callers tell those apart through defined.
  return *defined ? std::wcstol(value.c_str(), nullptr, 10) : 0;
}

}  // namespace

VNTarquenModel* VNTarquenModel_construct(VNTarquenParser* parser) {
  // The message output is initialised again on every construct, before any sub-object can report.
  CMessageOut::Init();
  auto* model = new VNTarquenModel();
  model->parser = parser;
  model->globalIds = GlobalIdTree_create();
  model->sharedGeometry = SharedGeometryMap_construct();
  model->spatialStructure = new SpatialStructureData();
  // These sub-objects take the model pointer, so they must not outlive it; VNTarquenModel_free
  // releases them before deleting the model.
  model->viewDefinition = new ViewDefinitionOptions(model);
  model->scriptMapping = new ScriptMapping(model);
  model->representationContexts = new RepresentationContexts(model);
  model->classificationCache = new ClassificationCache();
  model->placementContext = new PlacementContext();
  model->siteStoreyQuantities = new SiteStoreyQuantities(model, model->spatialStructure);
  model->mechanicalConnections = new MechanicalConnections();
  model->systemGroups = new SystemGroups();
  model->attributeOverrides = new EntityAttributeOverrides(model);
  model->baseQuantityReaders = new BaseQuantityReaders(model);
  return model;
}

int VNTarquenModel_free(VNTarquenModel** handle) {
  // A null handle, or a handle to null, returns 0 like a real free, so freeing twice is harmless.
  if (!handle || !*handle) return 0;
  VNTarquenModel* model = *handle;
  SharedGeometryMap_free(&model->sharedGeometry);
  Release(model->baseQuantityReaders);
  Release(model->placementContext);
  Release(model->siteStoreyQuantities);
  Release(model->mechanicalConnections);
  Release(model->systemGroups);
  Release(model->crashRecovery);
  Release(model->attributeOverrides);
  Release(model->representationContexts);
  Release(model->classificationCache);
  ProjectUnits_Free(model->projectUnits);
  Release(model->scriptMapping);
  Release(model->spatialStructure);
  Release(model->viewDefinition);
  GlobalIdTree_free(&model->globalIds);
  delete model;
  *handle = nullptr;
  return 0;
}

VNTarquenResult VNTarquenModel_open(VNTarquenModel* model, const wchar_t* path, bool forWrite) {
  // The model is made current for the scope of the call, so helpers reached from here find it
  // through the current-model context.
  CurrentModelScope scope(model, nullptr);
  if (!model || !path) return VNTarquen_FAILURE;
  VNTarquenParserClass_installClasses();
  const SplitPath parts = SplitModelPath(path);
  CopyPathText(model->directory, parts.directory);
  CopyPathText(model->fileName, parts.fileName);
  model->forWrite = forWrite;
  model->lastRecordName = 0;
  model->productStoreys.clear();
  // A write model gets a fresh design named after the file, in the model's schema, and written in
  // STEP format.
  if (forWrite) {
    // The toolkit refuses designs while the schema folder's dictionary is
    // damaged: that is reported, not hidden behind an open model without data.
    RoseDesign* design = RoseDesign::Create(wcs2ifc_Encode(model->fileName, CP_UTF8), model->schemaName, true);
    if (!design) return VNTarquen_FAILURE;
    design->SetFormat("step");
    design->MakeCurrent();
    model->design = design;
  } else {
    // Reading first closes whatever the model had open; when nothing is open, close returns
    // failure, which is ignored here.
    VNTarquenModel_close(model, nullptr, false, false, nullptr, false);
    ReadNotices_forget();
    RoseDesign* design = RoseDesign::FindOrRead(wcs2ifc_Encode(path, CP_UTF8));
    if (!design) return VNTarquen_FAILURE;
    ReadProblems_report(design, path);
    design->MakeCurrent();
    model->design = design;
    // Close freed the GlobalId tree, so it is made again before the roots of the read design are
    // registered.
    if (!model->globalIds) model->globalIds = GlobalIdTree_create();
    RoseCursor roots(design, ifc2x3::IfcRoot::Domain());
    // Every IfcRoot of the read design is registered in the tree, each with attempt 0.
    while (RoseObject* object = roots.Next())
      if (auto* root = rose_cast<ifc2x3::IfcRoot>(object)) VNTarquenModel::RegisterRoot(model, root, 0);
  }
  model->placementContext->MakeCurrent();
  model->representationContexts->Clear();
  bool defined = false;
  // A nonzero IFC_EXPORT_NO_PROXIES sets noProxies; nothing here clears it, so it stays set on
  // later opens of the same model.
  if (CfgInt(L"IFC_EXPORT_NO_PROXIES", &defined) != 0 && defined) model->noProxies = true;
  model->open = 1;
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_save(VNTarquenModel* model) {
  CurrentModelScope scope(model, nullptr);
  if (!model || !model->open || !model->design) return VNTarquen_FAILURE;
  // While crash recovery says it is not ready to save, the save fails before any pass changes the
  // design.
  if (model->crashRecovery && !model->crashRecovery->ReadyToSave()) return VNTarquen_FAILURE;
  {
    // The save passes run in this fixed order, all before the owner histories are set and the
    // design is written.
    SpaceAssignment spaces;
    spaces.Run();
    model->systemGroups->SavePass();
    model->mechanicalConnections->SavePass();
    ExportGridSystems();
    AxesOfDrawnGrids();
    SavePass_uniqueNames(model);
    VNTarquenModel::ApplyGlobalOrigin(model);
    // Every root takes the model's owner history. The roots lie apart in the written design and are
    // cold by now: listed first, each has its head fetched some turns ahead and then, from the head,
    // its OwnerHistory slot (IfcRoot's second), so that the misses overlap instead of queueing.
    RoseCursor cursor(model->design, ifc2x3::IfcRoot::Domain());
    std::vector<RoseObject*> roots;
    roots.reserve(cursor.Size());
    while (RoseObject* object = cursor.Next()) roots.push_back(object);
    // Heads are fetched 16 roots ahead and OwnerHistory slots 8 ahead, so each head is loaded
    // before its slot address is read through it.
    constexpr size_t AHEAD = 8;
    for (size_t i = 0; i < roots.size(); ++i) {
      if (i + 2 * AHEAD < roots.size()) __builtin_prefetch(roots[i + 2 * AHEAD], 1);
      if (i + AHEAD < roots.size()) __builtin_prefetch(roots[i + AHEAD]->Slots() + 1, 1);
      auto* root = rose_cast<ifc2x3::IfcRoot>(roots[i]);
      // Cursor members that do not cast to IfcRoot are skipped.
      if (!root) continue;
      // Without an owner history (VNTarquenModel_transactionData never ran), the attribute is
      // unset on every root instead.
      if (model->ownerHistory)
        root->OwnerHistory(model->ownerHistory);
      else
        root->unset_OwnerHistory();
      root->MarkModified();
    }
    // The GlobalId tree is freed once every root has been touched, so the passes after this point
    // do not use it.
    GlobalIdTree_free(&model->globalIds);
    RoseInterface::EmptyTrash();
    SavePass_filterTypes(model);
    SavePass_idNames(model);
    model->scriptMapping->FinishExportFile();
  }
  // The directory is set just before writing, so the file lands in the folder given at open.
  model->design->SetDirectory(wcs2ifc_Encode(model->directory, CP_UTF8));
  std::string why;
  // Save returns false and fills why; that text is shown together with the full path.
  if (!model->design->Save(&why)) {
    // A failed write is the caller's failure too: nothing may publish a file that is not there.
    CMessageOut::Show(Priority::Error, pw::FromUtf8(why).c_str(), MSG_WRITE_FAILED,
                      JoinModelPath(model->directory, model->fileName));
    return VNTarquen_FAILURE;
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_close(VNTarquenModel* model, wchar_t* spreadsheetPath, bool flagA, bool flagB,
                                     bool* flagC, bool flagD) {
  CurrentModelScope scope(model, nullptr);
  if (!model || !model->open) return VNTarquen_FAILURE;
  // Close frees the tree and trashes the design, and emptying the trash makes the drop take effect
  // before design is nulled.
  GlobalIdTree_free(&model->globalIds);
  if (model->forWrite && model->noProxies) CMessageOut::Show(Priority::Info, MSG_NO_PROXIES);
  if (model->design) RoseInterface::Trash(model->design);
  RoseInterface::EmptyTrash();
  model->design = nullptr;
  // The caches bound to the closed design are cleared, so a later open does not see stale
  // pointers.
  model->materialKeys.clear();
  model->productStoreys.clear();
  model->ownerHistory = nullptr;
  model->open = 0;
  model->placementContext->Release();
  model->representationContexts->Clear();
  // Only a write model is published, and only after its design is gone and its state is reset.
  if (model->forWrite) {
    const std::wstring path = JoinModelPath(model->directory, model->fileName);
    Publish_afterExport(path.c_str(), spreadsheetPath, flagA, flagB, flagC, flagD);
  }
  return VNTarquen_SUCCESS;
}

int VNTarquenModel_setAccess(VNTarquenModel* model, bool forWrite) {
  if (model) model->forWrite = forWrite;
  return 0;
}

void VNTarquenModel_showWorkspace(wchar_t* title) {
  // The title is printed first, then one line for each design held in memory.
  if (title) Corvane::CvConsole::WPrintf(L"%ls", title);
  for (const std::string& name : RoseInterface::Designs())
    Corvane::CvConsole::Printf("Design %s is in memory\n", name.c_str());
}

VNTarquenResult VNTarquenModel_setScaleUORsToMeters(VNTarquenModel* model, double scale) {
  if (!model) return VNTarquen_FAILURE;
  model->uorScale = scale;
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_setScaleAngleToRadians(VNTarquenModel* model, double scale) {
  if (!model) return VNTarquen_FAILURE;
  model->angleScale = scale;
  return VNTarquen_SUCCESS;
}

// A null model gives -1.0, which is also uorScale before any scale is set.
double VNTarquenModel_getScaleUORsToMeters(VNTarquenModel* model) { return model ? model->uorScale : -1.0; }

VNTarquenResult VNTarquenModel_transactionData(VNTarquenModel* model, const vnwstring* givenName,
                                               const vnwstring* familyName, const vnwstring* organization,
                                               const vnwstring* identification, const vnwstring* middleNames,
                                               const vnwstring* prefixTitles, const vnwstring* suffixTitles,
                                               const vnwstring** addressTexts, ListModel* header) {
  CurrentModelScope scope(model, nullptr);
  if (!model) return VNTarquen_FAILURE;
  // Once an owner history exists, later calls succeed without changing it; the first call's data
  // wins.
  if (model->ownerHistory) return VNTarquen_SUCCESS;
  // The owner history belongs in the model's own data set; a model that is
  // not open has none to put it in.
  if (!model->design) return VNTarquen_FAILURE;
  // The history is created in the open design, so it goes away with that design at close.
  auto* history = ifc2x3::IfcOwnerHistory::Create(model->design);
  if (!history) return VNTarquen_FAILURE;
  model->ownerHistory = history;
  history->SetFromTransactionData(givenName, familyName, organization, identification, middleNames, prefixTitles,
                                  suffixTitles);
  history->SetFromListModel(header);
  return VNTarquen_SUCCESS;
}

void VNTarquenModel::ApplyGlobalOrigin(VNTarquenModel* model) {
  bool defined = false;
  // An undefined ORLUND_APPLY_GO applies the origin; only a defined value of 0 turns it off.
  const int apply = CfgInt(L"ORLUND_APPLY_GO", &defined);
  if (defined && apply == 0) return;
  DPoint3d g{};
  // When the host cannot give the active model's global origin, nothing moves.
  if (hsaModelRef_getGlobalOrigin(hsaModelRef_getActive(), &g) != 0) return;
  // An origin within 1 of zero on every axis is treated as none.
  if (std::fmax(std::fabs(g.x), std::fmax(std::fabs(g.y), std::fabs(g.z))) < 1.0) return;
  const double s = model->uorScale;
  double offset[3] = {g.x, g.y, g.z};
  // The offset is -g/uorScale; with g.x = 5000 and uorScale 1000 it becomes -5. When the scale is
  // not positive, the offset keeps g unnegated.
  if (s > kSmallestNormalFloat)
    for (double& o : offset) o = -o / s;
  RoseCursor placements(model->design, ifc2x3::IfcLocalPlacement::Domain());
  while (RoseObject* object = placements.Next()) {
    auto* placement = rose_cast<ifc2x3::IfcLocalPlacement>(object);
    // Only top-level placements move, because placements relative to another follow their parent.
    if (placement && !placement->isset_PlacementRelTo()) ApplyGlobalOriginToPlacement(model, placement, offset);
  }
}

void VNTarquenModel::ApplyGlobalOriginToPlacement(VNTarquenModel* model, ifc2x3::IfcLocalPlacement* placement,
                                                  const double offset[3]) {
  auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
  if (!axes || !axes->isset_Location()) return;
  auto* location = axes->Location();
  if (!location) return;
  // The scale is read from the current model context, which may differ from the model's uorScale
  // used for the offset.
  const double s = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  auto coordinates = location->Coordinates();
  double moved[3];
  for (int i = 0; i < 3; ++i) {
    // Missing coordinates count as 0, so a 2D location becomes a 3D point.
    const double c = i < static_cast<int>(coordinates.size()) ? coordinates[i] : 0.0;
    // Location x = 12 with offset -5 and a context scale of 1 gives 7.
    moved[i] = (c + offset[i]) * s;
  }
  // The new point comes from the placement context; if none is returned, the old location stays.
  if (auto* point = model->placementContext->GetCartesianPoint(moved, 3)) {
    axes->Location(point);
    axes->MarkModified();
  }
}

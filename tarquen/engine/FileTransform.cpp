// The rewrite of an IFC2x3 file with every top-level placement moved by a
// host transform, for references attached with a transform.
#include <vector>

#include <hsa/core/cvx.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "ifc2x3/IfcLocalPlacement.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// Reads the design at inPath, moves every top-level IfcLocalPlacement by `transform`, saves the
// design to outPath, then discards it and clears model->design.
void VNTarquenModel_TransfromIFCFile(VNTarquenModel* model, const wchar_t* inPath, const wchar_t* outPath,
                                     const Transform& transform) {
  CurrentModelScope scope(model, nullptr);
  if (!model || !inPath || !outPath) return;
  VNTarquenParserClass_installClasses();
  RoseDesign* design = RoseDesign::FindOrRead(wcs2ifc_Encode(inPath, CP_UTF8));
  if (!design) {
    CMessageOut::Show(Priority::Error, MSG_READ_FAILED, std::wstring(inPath));
    return;
  }
  design->MakeCurrent();
  model->design = design;
  PlacementContext placements;
  placements.MakeCurrent();
  // The model's scale is changed in place and stays changed after the call; GetTransform below
  // reads it.
  model->uorScale *= VNTarquenModel::LengthUnitToMeters(model);

  // Placements are gathered first and changed afterwards, and only those not relative to another;
  // nested placements follow their parent.
  std::vector<ifc2x3::IfcLocalPlacement*> topLevel;
  RoseCursor cursor(design, ifc2x3::IfcLocalPlacement::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* placement = rose_cast<ifc2x3::IfcLocalPlacement>(object);
    if (placement && !placement->isset_PlacementRelTo()) topLevel.push_back(placement);
  }
  for (ifc2x3::IfcLocalPlacement* placement : topLevel) {
    Transform own;
    // A placement whose transform cannot be read is reported and left where it is.
    if (placement->GetTransform(&own, model->uorScale) != VNTarquen_SUCCESS) {
      CMessageOut::Show(Priority::Error, MSG_UNITS_NOT_CONVERTED);
      continue;
    }
    Transform moved;
    // The host transform is applied after the placement's own transform.
    cvxTransform_multiplyTransformTransform(&moved, &transform, &own);
    if (placement->SetFromTransform(&moved) != VNTarquen_SUCCESS)
      CMessageOut::Show(Priority::Error, MSG_UNITS_NOT_CONVERTED);
  }
  placements.Release();

  CMessageOut::Show(Priority::Info, MSG_SAVING_TRANSFORMED, std::wstring(outPath));
  // A file that could not be written is said so, not announced and left out.
  if (!design->SaveAs(wcs2ifc_Encode(outPath, CP_UTF8)))
    CMessageOut::Show(Priority::Error, MSG_WRITE_FAILED, std::wstring(outPath));
  // The design is released and model->design cleared, so the model holds no pointer to the
  // discarded design.
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  RoseInterface::ResetCurrent("Tarquen");
  model->design = nullptr;
}

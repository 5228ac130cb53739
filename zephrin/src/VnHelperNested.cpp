// B-rep lists of element chains, components of cells included.
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/reset.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/roofs.h>
#include <hsa/port/crt.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::IFC::OutputMessagePriority;

constexpr uint16_t kText = 17;
constexpr uint16_t kTextNode = 33;
constexpr uint16_t kExtended = 106;
constexpr uint8_t kLeftOutOfBodies = 0x80;
constexpr double kDisplacedFactor = 10.0;

// Read on first use in a host session.
std::optional<bool> g_ignoreDisplacedElems;
void ForgetSwitches() { g_ignoreDisplacedElems.reset(); }
const hsa::ResetHookRegistration g_forgetSwitches(&ForgetSwitches);

bool IgnoreDisplacedElems() {
  if (!g_ignoreDisplacedElems) {
    std::wstring text;
    g_ignoreDisplacedElems =
        hsaSystem_getCfgVar(text, L"IFC_EXP_IgnoreDisplacedElems") != HSA_SUCCESS || _wtoi(text.c_str()) != 0;
  }
  return *g_ignoreDisplacedElems;
}

// Unlabelled cells and cells of label types 14, 77 and 80 are plain groups:
// their components make their bodies.
bool IsPlainGroup(const KCElementDescr* e) {
  vnlabel* label = nullptr;
  bool plain = true;
  if (hsaVNLabel_getFromElement(&label, e) == HSA_SUCCESS && label) {
    const int type = hsaVNLabel_getType(label);
    plain = type == 14 || type == 77 || type == 80;
    hsaVNLabel_free(&label);
  }
  return plain && !hsaElement_isEmbeddedBRepAttached(&e->el) && !hsaSolid_isModelerElement(e) &&
         !hsaElmdscr_isGroupedHole(e);
}

// The element's own range grown on all sides by ten times its largest extent
// must hold the bodies; otherwise they lie far off (a broken solid).
bool IsDisplaced(const KCElementDescr* e, const vnbreplist* breps) {
  DRange3d own;
  if (hsaElmdscr_computeRange(&own.low, &own.high, e) != HSA_SUCCESS || own.IsEmpty())
    return false;  // nothing to judge by
  const double extent = std::max({own.high.x - own.low.x, own.high.y - own.low.y, own.high.z - own.low.z});
  const double grow = kDisplacedFactor * extent;
  own.low = {own.low.x - grow, own.low.y - grow, own.low.z - grow};
  own.high = {own.high.x + grow, own.high.y + grow, own.high.z + grow};
  DRange3d tight;
  if (hsaVNBrepList_getRangeTighter(breps, &tight) != HSA_SUCCESS) return false;
  return !cvxDRange3d_isContained(&tight, &own);
}

}  // namespace

extern "C" {

int vnhelper_hsaVNBrepList_constructFromElmdscrNested(vnbreplist** out, KCElementDescr* chain, PlxModelRef* model) {
  if (!out) return 0;
  *out = nullptr;
  int status = 0;
  for (KCElementDescr* e = chain; e; e = e->next) {
    if (!(e->el.properties & HSA_PROP_GRAPHIC) || (e->el.elementClass & kLeftOutOfBodies)) continue;
    if (vnhelper_config_IgnoreConstructionElems() && (e->el.elementClass & 0x0f) != 0) {
      CMessageOut::Show(OutputMessagePriority::Info, MSG_CONSTRUCTION_IGNORED, static_cast<int64_t>(e->el.id));
      continue;
    }
    KCElementDescr* const next = e->next;
    e->next = nullptr;
    vnbreplist* breps = nullptr;
    bool roofTest = false;
    switch (e->el.type) {
      case HSA_CELL_HEADER_ELM:
        if (hsaVNElement_isStairType(e)) {
          vnstaircaselist* stairs = nullptr;
          vnstaircase* stair = hsaVNStairCaseList_constructFromElmdscr(&stairs, e) == HSA_SUCCESS
                                   ? hsaVNStairCaseList_getStairCase(stairs, 0)
                                   : nullptr;
          if (stair) {
            // The host computes a stair's bodies from its parameters, so they are always current.
            status = hsaVNStairCase_getBrepList(stair, &breps);
            vnhelper_CopySymbology(e, breps);
          } else {
            roofTest = true;
          }
          hsaVNStairCaseList_free(&stairs);
        } else if (IsPlainGroup(e)) {
          if (const int s = vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps, e->components, model)) status = s;
        } else {
          roofTest = true;
        }
        break;
      case kText:
      case kTextNode:
        break;
      case kExtended:
        if (const int s = hsaVNBrepList_constructFromElmdscrDropped(&breps, e)) status = s;
        break;
      default:
        roofTest = true;
    }
    if (roofTest) {
      if (hsaVNElement_isRoof(e)) {
        // The roof of this element itself: a list built from the whole chain would start
        // with an earlier roof of it.
        vnrooflist* roofs = nullptr;
        status = hsaVNRoofList_constructFromElmdscr(&roofs, e);
        if (status == HSA_SUCCESS) {
          const vnroof* roof = hsaVNRoofList_getRoof(roofs, 0);
          status = roof ? hsaVNRoof_getFaceBrepList(roof, &breps) : HSA_ERROR;
          vnhelper_CopySymbology(e, breps);
        }
        hsaVNRoofList_free(&roofs);
      } else {
        if (const int s = hsaVNBrepList_constructFromElmdscr(&breps, e, model)) status = s;
        if (breps && IgnoreDisplacedElems() && IsDisplaced(e, breps)) {
          CMessageOut::Show(OutputMessagePriority::Warning, MSG_DISPLACED,
                            static_cast<int>(static_cast<uint32_t>(e->el.id)));
          hsaVNBrepList_free(&breps);
        }
      }
    }
    e->next = next;
    vnhelper_BrepList_join(out, &breps);
  }
  return status;
}

}  // extern "C"

/*
 * Makes instances of classes chosen at run time, finds entity classes by name, and fills a number
 * list in one step. A table of rows names real attributes that new doors, windows, their lining
 * and panel properties and mechanical fasteners must leave unset. AttributesToUnset resolves the
 * first row that fits a class into attribute pointers once and caches them, and
 * IfcExp_CreateInstance writes the null real into each after creating the object.
 * IfcExp_FindEntity encodes the wide name to UTF-8 before the lookup and reports, when asked, why
 * a class was refused.
 */
#include <velmora/step/IfcInstances.h>

#include <span>
#include <unordered_map>
#include <vector>

#include <velmora/step/StepCodec.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// Real attributes that a new instance must not write unless they are set:
// the first row whose class the instance is (or derives from) applies.
struct UnsetRow {
  const char* cls;
  std::vector<const char*> attributes;
};

const std::vector<UnsetRow>& UnsetRows() {
  // A function-local static, built on the first call and shared by every later one.
  static const std::vector<UnsetRow> rows = {
      {"IfcDoor", {"OverallHeight", "OverallWidth"}},
      {"IfcWindow", {"OverallHeight", "OverallWidth"}},
      {"IfcDoorLiningProperties",
       {"LiningDepth", "LiningThickness", "ThresholdDepth", "ThresholdThickness", "TransomThickness", "TransomOffset",
        "LiningOffset", "ThresholdOffset", "CasingThickness", "CasingDepth", "LiningToPanelOffsetX",
        "LiningToPanelOffsetY"}},
      {"IfcDoorPanelProperties", {"PanelDepth", "PanelWidth"}},
      {"IfcWindowLiningProperties",
       {"LiningDepth", "LiningThickness", "TransomThickness", "MullionThickness", "FirstTransomOffset",
        "SecondTransomOffset", "FirstMullionOffset", "SecondMullionOffset", "LiningOffset", "LiningToPanelOffsetX",
        "LiningToPanelOffsetY"}},
      {"IfcWindowPanelProperties", {"FrameDepth", "FrameThickness"}},
      {"IfcMechanicalFastenerType", {"NominalDiameter", "NominalLength"}},
      {"IfcMechanicalFastener", {"NominalDiameter", "NominalLength"}},
  };
  return rows;
}

// The attributes to unset for instances of `cls`, worked out once per class
// (instances are made by the hundred thousand). Attributes a schema lacks are
// left out.
const std::vector<const RoseAttribute*>& AttributesToUnset(const RoseDomain* cls) {
  // Keyed by class pointer and never cleared; a class that matches no row caches an empty list, so
  // it too is worked out only once.
  static std::unordered_map<const RoseDomain*, std::vector<const RoseAttribute*>> cache;
  // try_emplace inserts an empty list; made is false when the class was already worked out.
  auto [it, made] = cache.try_emplace(cls);
  if (!made) return it->second;
  for (const UnsetRow& row : UnsetRows()) {
    const RoseDomain* rowClass = RoseDomain::Find(cls->Schema(), row.cls);
    // A row whose class this schema lacks is skipped, and only the first row the class derives
    // from applies (the break below).
    if (!rowClass || !cls->IsSubtypeOf(rowClass)) continue;
    for (const char* name : row.attributes) {
      const RoseAttribute* a = cls->FindAttribute(name);
      // Only real-valued attributes are kept; a missing or non-real one is left alone.
      if (a && a->Kind() == RoseKind::Real) it->second.push_back(a);
    }
    break;
  }
  return it->second;
}

}  // namespace

RoseObject* IfcExp_CreateInstance(RoseDomain* cls) {
  RoseDesign* design = RoseDesign::Current();
  if (!design) {
    RoseErrorReporter::Report(1,
                              std::string("cannot create ") + (cls ? cls->Name() : "(null)") + ": no current design");
    return nullptr;
  }
  RoseObject* object = RoseObject::Create(cls, design);
  if (!object) return nullptr;
  // ROSE_NULL_REAL marks each attribute as unset, so it is written "$".
  for (const RoseAttribute* a : AttributesToUnset(cls)) object->PutDouble(a, ROSE_NULL_REAL);
  return object;
}

RoseDomain* IfcExp_FindEntity(const wchar_t* name, RoseDomain* base, bool report) {
  if (!name || !*name) return nullptr;
  RoseDomain* cls = RoseDomain::Find(wcs2ifc_Encode(name, CP_UTF8));
  // A null base never matches, so the call ends in message 148 with "NULL" as the base name.
  if (cls && cls->IsEntity() && base && cls->IsSubtypeOf(base)) {
    if (!cls->IsAbstract()) return cls;
    // The class is a fitting entity but abstract: message 164 names it, decoded back to wide text.
    if (report) CMessageOut::Show(OutputMessagePriority::Error, 164, wcs2ifc_Decode(cls->Name(), CP_UTF8).c_str());
    return nullptr;
  }
  if (report) {
    const WString baseName = base ? wcs2ifc_Decode(base->Name(), CP_UTF8) : WString(L"NULL");
    CMessageOut::Show(OutputMessagePriority::Error, 148, name, baseName.c_str());
  }
  return nullptr;
}

void IfcExp_PutNumbers(RoseObject* instance, const double* numbers, int count) {
  // RoseObject::Domain() calls the base-class version explicitly; the first attribute's domain
  // gives the aggregate type, filled with count numbers from the pointer.
  const RoseAttribute* list = instance->RoseObject::Domain()->Attributes()[0];
  instance->PutAggregate(
      list, RoseAggregate::Create(list->Domain(), instance->Design(), std::span<const double>(numbers, count)));
}

#pragma once
// Element descriptors, handles, scanning, selection, measurement.
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>
#include <cstddef>
#include <cstdint>

class PlxModelRef;
namespace hsa::core {
struct ElementPayload;  // the type's payload and the element's other data (design-file keys)
}

inline constexpr uint16_t HSA_PROP_GRAPHIC = 0x1000;
inline constexpr uint16_t HSA_PROP_HIDDEN = 0x80;
inline constexpr uint8_t HSA_SYMB_COLOUR_BYLEVEL = 0x01;
inline constexpr uint8_t HSA_SYMB_WEIGHT_BYLEVEL = 0x02;
inline constexpr uint8_t HSA_CLASS_NOT_IN_NESTED_BREP = 0x80;

// Element header; the system reads it by byte offset, so the layout is fixed.
struct KCElement {
  uint16_t type = 0;                             // 0
  uint16_t properties = 0;                       // 2: HSA_PROP_GRAPHIC, HSA_PROP_HIDDEN
  uint32_t reserved0 = 0;                        // 4
  uint64_t id = 0;                               // 8
  uint32_t level = 0;                            // 16
  uint8_t colour = 0;                            // 20
  uint8_t weight = 0;                            // 21
  int8_t style = 0;                              // 22: -1 by level
  uint8_t symbologyFlags = 0;                    // 23: HSA_SYMB_*_BYLEVEL
  uint32_t graphicGroup = 0;                     // 24
  uint8_t reserved1[12] = {};                    // 28
  uint8_t elementClass = 0;                      // 40: low 4 bits 0 primary, 1 construction; 0x80 see above
  uint8_t reserved2[7] = {};                     // 41
  hsa::core::ElementPayload* payload = nullptr;  // 48
};
static_assert(offsetof(KCElement, properties) == 2 && offsetof(KCElement, id) == 8 &&
              offsetof(KCElement, level) == 16 && offsetof(KCElement, colour) == 20 &&
              offsetof(KCElement, style) == 22 && offsetof(KCElement, graphicGroup) == 24 &&
              offsetof(KCElement, elementClass) == 40);

class ElementRefBase;  // stable identity of a stored element

// A chain of element descriptors. The chain owns `next` and `components`.
struct KCElementDescr {
  KCElementDescr* next = nullptr;
  KCElementDescr* components = nullptr;
  PlxModelRef* modelRef = nullptr;
  ElementRefBase* elementRef = nullptr;  // null before writing
  uint32_t filePos = 0;
  KCElement el;
};

using ElementRefP = ElementRefBase*;

HSA_HOST_API StatusInt hsaElmdscr_read(KCElementDescr** out, uint32_t position, PlxModelRef* model, int = 0,
                                       uint32_t* readPos = nullptr);
// The stored element at a position, read-only and not copied, for a look that changes nothing:
// valid until the model changes. Null where a read fails. Its own model, ref and position fields
// are not set for the asker as a read sets them.
HSA_HOST_API const KCElementDescr* hsaElmdscr_peek(uint32_t position, PlxModelRef* model);
HSA_HOST_API StatusInt VNElmdscr_readToMasterGirderlySafe(KCElementDescr** out, uint32_t position, PlxModelRef* model);
HSA_HOST_API StatusInt hsaVNElmdscr_readAndTransformToMaster(KCElementDescr** out, uint32_t position,
                                                             PlxModelRef* model);
HSA_HOST_API StatusInt hsaElmdscr_convertFromReference(KCElementDescr* descr, PlxModelRef* model, bool keepId, int = 1);
HSA_HOST_API void hsaElmdscr_freeAll(KCElementDescr** descr);
HSA_HOST_API StatusInt hsaElmdscr_duplicate(KCElementDescr** out, const KCElementDescr* source);
HSA_HOST_API StatusInt hsaElmdscr_transform(KCElementDescr* descr, const Transform* transform);
HSA_HOST_API StatusInt hsaElmdscr_extractCellTMatrix(Transform* transform, const KCElementDescr* descr);
HSA_HOST_API StatusInt hsaElmdscr_createFromVertices(KCElementDescr** out, const DPoint3d* points, int n, bool closed,
                                                     const KCElementDescr* templ);
using HsaElmdscrOperationFunc = int (*)(KCElement* el, void* data);
// Visits the chain and components depth-first; stops at a callback answer HSA_ERROR and answers it.
HSA_HOST_API StatusInt hsaElmdscr_operation(KCElementDescr* descr, HsaElmdscrOperationFunc callback, void* data,
                                            int = 1);
HSA_HOST_API StatusInt hsaElmdscr_rewriteByModelRef(KCElementDescr* newDescr, KCElementDescr* oldDescr,
                                                    PlxModelRef* model, uint32_t position);
// Writes a chain as a new element (next position; next id, or the header's id when free).
HSA_HOST_API StatusInt hsaElmdscr_add(KCElementDescr* descr, PlxModelRef* model, uint64_t* id = nullptr,
                                      uint32_t* position = nullptr);
HSA_HOST_API bool hsaElmdscr_isGroupedHole(const KCElementDescr* descr);
HSA_HOST_API bool hsaElement_isEmbeddedBRepAttached(const KCElement* el);
HSA_HOST_API bool hsaSolid_isModelerElement(const KCElementDescr* descr);

HSA_HOST_API int hsaElement_getType(const KCElement* el);
HSA_HOST_API bool hsaElement_isGraphic(const KCElement* el);
HSA_HOST_API int hsaElement_getClass(const KCElement* el);
HSA_HOST_API StatusInt hsaElement_getProperties(uint32_t* level, uint32_t* graphicGroup, int* elementClass,
                                                bool* locked, bool* newFlag, bool* modified, bool* viewIndependent,
                                                bool* solidHole, const KCElement* el);
// colour -1 / weight -1 when by level.
HSA_HOST_API StatusInt hsaElement_getSymbology(int* colour, int* weight, int* style, const KCElement* el);

// Vertices of types 3, 4, 6, 11, 13, 21, 22, 36; *n gives the buffer size on entry. More
// vertices: the first n and HSA_ERROR.
HSA_HOST_API StatusInt hsaLinear_extract(DPoint3d* points, int* n, const KCElement* el, PlxModelRef* model);
// Types 15 and 16; HSA_ERROR otherwise.
HSA_HOST_API StatusInt hsaArc_extract(DPoint3d* startEnd, double* start, double* sweep, double* axis1, double* axis2,
                                      RotMatrix* rotation, DPoint3d* centre, DPoint3d* startPoint, DPoint3d* endPoint,
                                      const KCElement* el);
// HSA_ERROR for collinear points.
HSA_HOST_API StatusInt hsaArc_createByPoints(KCElementDescr** out, const DPoint3d* start, const DPoint3d* middle,
                                             const DPoint3d* end, const KCElementDescr* templ);
HSA_HOST_API StatusInt hsaDependency_processAffected();
HSA_HOST_API uint32_t elementRef_getFilePos(ElementRefBase* ref);
HSA_HOST_API uint64_t elementRef_getElementId(ElementRefBase* ref);

// Scanning.
struct HsaScanCriteria;
using ScanCriteriaP = HsaScanCriteria*;
HSA_HOST_API HsaScanCriteria* hsaScanCriteria_create();
HSA_HOST_API void hsaScanCriteria_free(HsaScanCriteria* criteria);
HSA_HOST_API StatusInt hsaScanCriteria_setModel(HsaScanCriteria* criteria, PlxModelRef* model);
HSA_HOST_API StatusInt hsaScanCriteria_setReturnType(HsaScanCriteria* criteria, int returnType, int = 0, int = 1);
HSA_HOST_API StatusInt hsaScanCriteria_setDrawnElements(HsaScanCriteria* criteria);
HSA_HOST_API StatusInt hsaScanCriteria_setStopFilePos(HsaScanCriteria* criteria, uint32_t position);
HSA_HOST_API StatusInt hsaScanCriteria_setModelSections(HsaScanCriteria* criteria, int sections);
// Passes when (properties & mask) == value: (0, 0x80) drops hidden elements.
HSA_HOST_API StatusInt hsaScanCriteria_setPropertiesTest(HsaScanCriteria* criteria, uint32_t value, uint32_t mask);
// Only elements whose type is listed (n types); n 0 clears the filter.
HSA_HOST_API StatusInt hsaScanCriteria_setElementTypeTest(HsaScanCriteria* criteria, const int* types, int n);
// Only cells (type 2) of that name; null clears the filter.
HSA_HOST_API StatusInt hsaScanCriteria_setCellNameTest(HsaScanCriteria* criteria, const wchar_t* name);
// Positions ascending; HSA_SCAN_MORE when the buffer filled and more remain, 0 at the end.
HSA_HOST_API StatusInt hsaScanCriteria_scan(HsaScanCriteria* criteria, uint32_t* buffer, int* sizeInOut, bool resume);

HSA_HOST_API bool hsaSelect_isActive();
HSA_HOST_API bool hsaSelect_isElementSelected(uint32_t position, PlxModelRef* model);

// Computed range of the chain's first element with its components (low, high).
HSA_HOST_API StatusInt hsaElmdscr_computeRange(DPoint3d* low, DPoint3d* high, const KCElementDescr* descr);
// Closest point on the chain's linear and arc curves, and its distance.
HSA_HOST_API StatusInt hsaElmdscr_distanceAtPoint(const KCElementDescr* descr, const DPoint3d* point, double tolerance,
                                                  DPoint3d* closest, double* distance);
// Planar shapes (type 6, complex shapes 14, shapes with holes): area, perimeter, centroid (z =
// elevation of the plane at the centroid).
HSA_HOST_API StatusInt hsaMeasure_areaProperties(const KCElementDescr* descr, double tolerance, double* area,
                                                 double* perimeter, DPoint3d* centroid, void* = nullptr);
HSA_HOST_API StatusInt hsaMeasure_elmDscrArea(const KCElementDescr* descr, double* area, double* perimeter);
// The element an association names: (element id, attachment id) in the active model's tree.
struct HsaAssociation {
  uint64_t elementId = 0;
  uint64_t attachmentId = 0;
};
HSA_HOST_API StatusInt hsaAssoc_getElementDescr(KCElementDescr** out, const HsaAssociation* association,
                                                PlxModelRef* model);

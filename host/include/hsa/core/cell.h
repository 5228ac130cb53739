#pragma once
// Text elements, cells and shared cells.
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>
#include <hsa/port/wstring.h>
#include <cstdint>

class PlxModelRef;
struct KCElementDescr;

struct TextParamWide {
  int font = 0;
  int justification = 0;
  double rotation = 0;  // radians about z
};
struct TextSizeParam {
  double width = 0, height = 0;
};
struct HsaTextBlock;

HSA_HOST_API HsaTextBlock* hsaTextBlock_create(PlxModelRef* model, const TextParamWide* params,
                                               const TextSizeParam* size, const DPoint3d* origin);
// Appends text; a line feed starts a new line.
HSA_HOST_API StatusInt hsaTextBlock_appendText(HsaTextBlock* block, const wchar_t* text);
// One line: a text element (type 17); several lines: a text node (type 7) of texts.
HSA_HOST_API StatusInt hsaTextBlock_toElement(KCElementDescr** out, const HsaTextBlock* block);
HSA_HOST_API void hsaTextBlock_free(HsaTextBlock* block);

// A cell (type 2) of the components (taken over), e.g. "IFCSRF".
HSA_HOST_API StatusInt hsaCell_create(KCElementDescr** out, const wchar_t* name, KCElementDescr* components,
                                      const DPoint3d* origin);
// The name of a cell (type 2, framework cells included); HSA_ERROR for other elements.
HSA_HOST_API StatusInt hsaCell_getName(const KCElementDescr* descr, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaCell_setName(KCElementDescr* descr, const wchar_t* name);
HSA_HOST_API StatusInt hsaVNSharedCell_getNameWString(const KCElementDescr* descr, WString* name);
// An instance (type 35).
HSA_HOST_API StatusInt hsaVNSharedCell_create(KCElementDescr** out, const wchar_t* name, const DPoint3d* origin,
                                              const RotMatrix* rotation, const DPoint3d* scale, PlxModelRef* model);
// The cell's own matrices: translation (its origin) and rotation (its matrix).
HSA_HOST_API StatusInt hsaVNCell_buildMatrices(const KCElementDescr* descr, Transform* translation,
                                               Transform* rotation);
HSA_HOST_API StatusInt hsaVNCell_setDescriptionByWString2(KCElementDescr* descr, const wchar_t* text);
// Element id of the definition of that name, 0 when none.
HSA_HOST_API uint64_t hsaSharedCell_findDefinition(PlxModelRef* model, const wchar_t* name);
// A definition in the model (null: the active model) of the components (taken over); out is a cell
// of them, which the definition does not need written.
HSA_HOST_API StatusInt hsaSharedCell_createDefinition(KCElementDescr** out, const wchar_t* name,
                                                      KCElementDescr* components, const wchar_t* label,
                                                      PlxModelRef* model = nullptr);
// An instance becomes a normal cell holding a transformed copy of its definition (every instance
// among the components too).
HSA_HOST_API StatusInt hsaVNElmdscr_sharedCellToNormalCell(KCElementDescr* descr);
HSA_HOST_API StatusInt hsaVNElmdscr_expandSharedChildren(KCElementDescr* descr);

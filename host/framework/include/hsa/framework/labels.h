#pragma once
// Labels, element kinds, parts and families.
#include <string>

#include <hsa/framework/types.h>

struct StringList;

// The element's label; HSA_ERROR without one. A non-null *label is filled in place.
HSA_HOST_API StatusInt hsaVNLabel_getFromElement(vnlabel** label, const KCElementDescr* descr);
// As above, also looking at a cell's first component.
HSA_HOST_API StatusInt hsaVNLabel_getFromElement2(vnlabel** label, const KCElementDescr* descr);
HSA_HOST_API vnlabel* hsaVNLabelList_construct();  // an empty label
HSA_HOST_API vnlabel* hsaVNLabel_create(const wchar_t* family, const wchar_t* part, int externalType);
HSA_HOST_API void hsaVNLabel_free(vnlabel** label);
HSA_HOST_API int hsaVNLabel_getType(const vnlabel* label);
HSA_HOST_API bool hsaVNLabel_isFormType(const vnlabel* label);
HSA_HOST_API bool hsaVNLabel_isCompoundForm(const vnlabel* label);
HSA_HOST_API bool hsaVNLabel_isFrameType(const vnlabel* label);
HSA_HOST_API bool hsaVNLabel_isAdfCellType(const vnlabel* label);
HSA_HOST_API bool hsaVNLabel_isEBrepType(const vnlabel* label);
HSA_HOST_API bool hsaVNLabel_isStairType(const vnlabel* label);
HSA_HOST_API StatusInt hsaVNLabel_getPartFamilyNameString(const vnlabel* label, vnwstringlist** out);
HSA_HOST_API StatusInt hsaVNLabel_getPartNameString(const vnlabel* label, vnwstringlist** out);
// The family's (or part's) name as the label holds it, what the lists above give first; null
// without a label. Valid while the label is.
HSA_HOST_API const wchar_t* hsaVNLabel_getName(const vnlabel* label, bool family);
// The family's (or part's) name of the element's label, as read by hsaVNLabel_getFromElement,
// without making the label; HSA_ERROR, and an empty name, without one.
HSA_HOST_API StatusInt hsaVNLabel_getNameFromElement(const KCElementDescr* descr, bool family, std::wstring& name);
// Writes the label on the element; the external type becomes 33 for lines, 60 for the rest.
HSA_HOST_API StatusInt hsaVNLabel_setOnElement(vnlabel* label, KCElementDescr* descr);
HSA_HOST_API void hsaVNActiveLabel_getByPart(bool* colour, bool* style, bool* weight, bool* level);
HSA_HOST_API void hsaVNActiveLabel_setByPart(bool colour, bool style, bool weight, bool level);

// Element kinds.
HSA_HOST_API bool hsaVNElement_isRoof(const KCElementDescr* descr);
HSA_HOST_API bool hsaVNElement_isStairType(const KCElementDescr* descr);
HSA_HOST_API bool hsaVNElement_isCompoundFormMember(const KCElementDescr* descr, uint64_t* compoundId);
HSA_HOST_API bool hsaVNElement_hasDGData(const KCElementDescr* descr, const wchar_t* name);
HSA_HOST_API bool hsaVNSpaceElmdscr_isSpace(int, const KCElementDescr* descr);
HSA_HOST_API bool hsaVNSpaceElmdscr_isLabel(const KCElementDescr* descr);
HSA_HOST_API StatusInt hsaVNSpaceElmdscr_getCompentsFromFilePos(KCElementDescr** out, uint32_t position,
                                                                PlxModelRef* model);
HSA_HOST_API bool hsaVNElmdscr_isFeatureSolid(const KCElementDescr* descr);
HSA_HOST_API bool hsaVNElmdscr_isGirderly(const KCElementDescr* descr, int = 1);
HSA_HOST_API bool hsaVNElmdscr_isSmartElement(const KCElementDescr* descr);
HSA_HOST_API bool hsaVNElmdscr_isShapeWithHoles(const KCElementDescr* descr);
// Copy without data groups, label and extra data.
HSA_HOST_API StatusInt hsaVNElmdscr_duplicateNoXattrs2(KCElementDescr** out, const KCElementDescr* descr, int = 1);
// Joins consecutive linear components whose ends coincide into line strings.
HSA_HOST_API StatusInt hsaVNElmdscr_linkLinairElms(KCElementDescr* descr);
HSA_HOST_API StatusInt hsaVNElmdscr_rewrite(KCElementDescr* descr, KCElementDescr* old, PlxModelRef* model,
                                            uint32_t position, int = 0);
// kind 2 compound form, 1 form.
HSA_HOST_API StatusInt hsaVNElementRef_getFormOrCompoundFormParentId(ElementRefBase* ref, int* kind, uint64_t* id);

// Parts.
HSA_HOST_API StatusInt hsaVNElmdscr_getPartRef(const KCElementDescr* descr, vnpartref** out);
HSA_HOST_API StatusInt hsaVNElmdscr_setPart(KCElementDescr* descr, const wchar_t* family, const wchar_t* part);
HSA_HOST_API StatusInt hsaVNPartRef_getPart(const vnpartref* ref, vnpart** out);  // HSA_ERROR when not in `parts`
HSA_HOST_API void hsaVNPartRef_free(vnpartref** ref);
// HSA_ERROR when the reference names no part; cut to the buffer like the other names.
HSA_HOST_API StatusInt hsaVNPartRef_getPartName(const vnpartref* ref, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNPart_getRenderMaterialAndPalette(const vnpart* part, wchar_t* material, int materialSize,
                                                             wchar_t* palette, int paletteSize);
// 1 found, 0 not.
HSA_HOST_API int hsaVNPartMgr_findPart(const wchar_t* family, const wchar_t* part, vnpart** out);
HSA_HOST_API StatusInt hsaVNPart_getSymbology(const vnpart* part, int* colour, int* style, int* weight,
                                              uint32_t* level);
HSA_HOST_API void hsaVNPart_free(vnpart** part);
// Four members per family: id, name, description, kind.
HSA_HOST_API StatusInt hsaVNFamilyMgr_getFamilyStrList(StringList** out, int = 1);
// Part names of a family; family "ifc" lists IFC class names.
HSA_HOST_API StatusInt hsaVNData_getPartNames(const wchar_t* family, StringList** out);

#pragma once
// Named groups of a model; members may lie in attachments.
#include <hsa/core/status.h>
#include <cstdint>

class PlxModelRef;
class ElementRefBase;
struct KCElementDescr;
struct NamedGroup;

inline constexpr uint32_t HSA_NAMEDGROUP_NOT_EXPORTED = 0x20;

class HSA_HOST_API NamedGroupMember {
 public:
  ElementRefBase* GetElementRef() const { return m_ref; }
  PlxModelRef* GetModelRefP() const { return m_model; }
  ElementRefBase* m_ref = nullptr;
  PlxModelRef* m_model = nullptr;
};

using HsaNamedGroupFunc = int (*)(KCElementDescr* groupElement, void* data);
using HsaNamedGroupMemberFunc = int (*)(NamedGroup* group, int memberIndex, void* data);

// Calls back per group element in file order; stops at a callback answer HSA_ERROR and answers it.
HSA_HOST_API StatusInt hsaNamedGroup_traverseGroups(PlxModelRef* model, HsaNamedGroupFunc callback, void* data);
HSA_HOST_API StatusInt hsaNamedGroup_fromElementDescr(NamedGroup** group, const KCElementDescr* groupElement);
HSA_HOST_API void hsaNamedGroup_free(NamedGroup** group);
HSA_HOST_API uint32_t hsaNamedGroup_getFlags(const NamedGroup* group);
HSA_HOST_API StatusInt hsaNamedGroup_getName(const NamedGroup* group, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaNamedGroup_getDescription(const NamedGroup* group, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaNamedGroup_getType(const NamedGroup* group, wchar_t* buffer, int size);
HSA_HOST_API int hsaNamedGroup_getMemberCount(const NamedGroup* group);
HSA_HOST_API StatusInt hsaNamedGroup_traverseMembers(NamedGroup* group, HsaNamedGroupMemberFunc callback, void* data);
// Null out of range; the member's element ref is null when its element (or attachment) is missing.
HSA_HOST_API NamedGroupMember* hsaNamedGroup_getMember(NamedGroup* group, int index);
// Makes a named group of that name and description, without members, in the model: a group
// element that is no graphic, whose id comes back in `groupElementId`.
HSA_HOST_API StatusInt hsaNamedGroup_create(PlxModelRef* model, const wchar_t* name, const wchar_t* description,
                                            uint64_t* groupElementId);
// Adds the element of that id, of the group's model (attachment 0) or of its attachment, to the
// group whose element is `groupElementId`.
HSA_HOST_API StatusInt hsaNamedGroup_addMember(PlxModelRef* model, uint64_t groupElementId, uint64_t memberElementId,
                                               uint64_t attachmentId);

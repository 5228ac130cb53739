/*
 * Reads and edits the named groups kept on a model. A NamedGroup handle points at one group's data
 * in the model's list and carries its members, each resolved when the handle is made to a model
 * reference and, when found, an element reference. Groups are visited as element descriptors read
 * in file order, and are created by storing a group element and then its data.
 */
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/core/namedgroup.h>

#include <algorithm>
#include <vector>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

using namespace hsa::core;

struct NamedGroup {
  const NamedGroupData* data = nullptr;
  std::vector<NamedGroupMember> members;
};

namespace {
// Walks every reference below root with no depth limit; the last one with a matching id is kept,
// and null means none matched or the walk could not start.
PlxModelRef* AttachmentById(PlxModelRef* root, uint64_t id) {
  HsaModelRefIterator* it = nullptr;
  PlxModelRef* found = nullptr;
  if (hsaModelRefIterator_create(&it, root, 2, -1) != HSA_SUCCESS) return nullptr;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
    if (hsaModelRef_getAttachmentID(m) == id) found = m;
  hsaModelRefIterator_free(&it);
  return found;
}
}  // namespace

StatusInt hsaNamedGroup_traverseGroups(PlxModelRef* model, HsaNamedGroupFunc callback, void* data) {
  Model* m = AsModel(model);
  if (!m || !callback) return HSA_ERROR;
  // File order of the group elements.
  std::vector<ElementRefBase*> groups;
  for (const auto& g : m->namedGroups)
    if (ElementRefBase* e = m->FindId(g.elementId)) groups.push_back(e);
  std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->pos < b->pos; });
  for (ElementRefBase* e : groups) {
    KCElementDescr* d = nullptr;
    // A group whose element cannot be read is skipped; each descriptor read is freed after its
    // callback.
    if (hsaElmdscr_read(&d, e->pos, model) != HSA_SUCCESS) continue;
    const int rc = callback(d, data);
    hsaElmdscr_freeAll(&d);
    // Only HSA_ERROR from the callback stops the walk; any other value goes on.
    if (rc == HSA_ERROR) return rc;
  }
  return HSA_SUCCESS;
}

StatusInt hsaNamedGroup_fromElementDescr(NamedGroup** group, const KCElementDescr* element) {
  if (!group || !element) return HSA_ERROR;
  *group = nullptr;
  PlxModelRef* model = element->modelRef;
  Model* m = AsModel(model);
  if (!m) return HSA_ERROR;
  for (const auto& g : m->namedGroups) {
    if (g.elementId != element->el.id) continue;
    auto* ng = new NamedGroup;
    ng->data = &g;
    for (const auto& mem : g.members) {
      NamedGroupMember nm;
      // Attachment id 0 means the member is in the group's own model; otherwise the reference is
      // searched for below that model, and m_ref is not set when it does not resolve.
      nm.m_model = mem.attachmentId ? AttachmentById(model, mem.attachmentId) : model;
      if (Model* target = AsModel(nm.m_model)) nm.m_ref = target->FindId(mem.elementId);
      ng->members.push_back(nm);
    }
    *group = ng;
    return HSA_SUCCESS;
  }
  // An element that is not a group leaves *group null.
  return HSA_ERROR;
}

void hsaNamedGroup_free(NamedGroup** group) {
  if (!group) return;
  delete *group;
  *group = nullptr;
}

// A null handle gives 0 or HSA_ERROR from each accessor.
uint32_t hsaNamedGroup_getFlags(const NamedGroup* g) { return g ? g->data->flags : 0; }
StatusInt hsaNamedGroup_getName(const NamedGroup* g, wchar_t* b, int n) {
  return g ? CopyOut(b, n, g->data->name) : HSA_ERROR;
}
StatusInt hsaNamedGroup_getDescription(const NamedGroup* g, wchar_t* b, int n) {
  return g ? CopyOut(b, n, g->data->description) : HSA_ERROR;
}
StatusInt hsaNamedGroup_getType(const NamedGroup* g, wchar_t* b, int n) {
  return g ? CopyOut(b, n, g->data->type) : HSA_ERROR;
}
int hsaNamedGroup_getMemberCount(const NamedGroup* g) { return g ? static_cast<int>(g->members.size()) : 0; }

StatusInt hsaNamedGroup_traverseMembers(NamedGroup* g, HsaNamedGroupMemberFunc callback, void* data) {
  if (!g || !callback) return HSA_ERROR;
  for (size_t k = 0; k < g->members.size(); ++k) {
    const int rc = callback(g, static_cast<int>(k), data);
    if (rc == HSA_ERROR) return rc;
  }
  return HSA_SUCCESS;
}

NamedGroupMember* hsaNamedGroup_getMember(NamedGroup* g, int index) {
  if (!g || index < 0 || index >= static_cast<int>(g->members.size())) return nullptr;
  return &g->members[static_cast<size_t>(index)];
}

StatusInt hsaNamedGroup_create(PlxModelRef* model, const wchar_t* name, const wchar_t* description,
                               uint64_t* groupElementId) {
  Model* m = AsModel(model);
  if (!m || !name) return HSA_ERROR;
  KCElementDescr* element = NewDescr(HSA_NEVER_EXPORTED_ELM);
  // Properties 0 keeps the group element out of element counts and ranges, which take only graphic
  // elements.
  element->el.properties = 0;
  uint64_t id = 0;
  const StatusInt added = hsaElmdscr_add(element, model, &id);
  hsaElmdscr_freeAll(&element);
  // The group data is added only after its element is stored, so it always carries a stored
  // element's id.
  if (added != HSA_SUCCESS) return added;
  NamedGroupData group;
  group.elementId = id;
  group.name = name;
  group.description = description ? description : L"";
  m->namedGroups.push_back(std::move(group));
  if (m->file) m->file->dirty = true;
  if (groupElementId) *groupElementId = id;
  return HSA_SUCCESS;
}

StatusInt hsaNamedGroup_addMember(PlxModelRef* model, uint64_t groupElementId, uint64_t memberElementId,
                                  uint64_t attachmentId) {
  Model* m = AsModel(model);
  // A member in the model itself must exist; one in a reference is not checked, and the same
  // member may be added twice.
  if (!m || m->readOnly || (attachmentId == 0 && !m->FindId(memberElementId))) return HSA_ERROR;
  for (auto& group : m->namedGroups)
    if (group.elementId == groupElementId) {
      group.members.push_back({memberElementId, attachmentId});
      if (m->file) m->file->dirty = true;
      return HSA_SUCCESS;
    }
  return HSA_ERROR;
}

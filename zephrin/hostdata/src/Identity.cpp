/*
 * Gives elements and their parts their GUIDs. An element keeps its own GUID, read from the first
 * id in its list or else the last. Failing that, it takes a catalogue GUID string, and failing
 * that, one derived from the text of its ids. A part's GUID is stored on its form recipe as extra
 * data holding one line in the 22-character IFC encoding. It is read back only when exactly one
 * line is there and it decodes.
 */
#include <hostdata/Identity.h>

#include <string>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/port/text.h>

namespace hostdata {

namespace {

constexpr int kGlobalIdChars = 22;

std::optional<GUID> GuidOf(const vnid* id) {
  // Room for the 22 characters and a terminator, zero-filled.
  wchar_t text[kGlobalIdChars + 1] = {};
  GUID guid{};
  if (!id || !hsaVNId_hasGuid(id) || hsaVNId_getGuidString(id, text, kGlobalIdChars + 1) != HSA_SUCCESS ||
      !pw::Ifc22ToGuid(text, &guid))
    return std::nullopt;
  return guid;
}

}  // namespace

std::optional<GUID> OwnGuid(const vnidlist* ids) {
  auto* list = const_cast<vnidlist*>(ids);
  if (std::optional<GUID> first = GuidOf(hsaVNIdList_getId(list, 0))) return first;
  // Only a list of more than one id is tried at its end, since for one id the last is the first.
  const int count = hsaVNEntityList_getCount(list);
  return count > 1 ? GuidOf(hsaVNIdList_getId(list, count - 1)) : std::nullopt;
}

GUID NameGuid(const vnidlist* ids) {
  std::wstring text;
  hsaVNIdList_appendString(ids, text);
  return SkyrnUtil_GUIDfromName(pw::ToUtf8(text).c_str());
}

GUID ElementGuid(const vnidlist* ids, std::wstring_view catalogGuid) {
  if (std::optional<GUID> own = OwnGuid(ids)) return *own;
  GUID catalog{};
  if (!catalogGuid.empty() && pw::GuidFromString(catalogGuid, &catalog)) return catalog;
  return NameGuid(ids);
}

bool SetPartGuid(vnformrecipe* recipe, const GUID& guid) {
  StringList* lines = hsaStringList_create(0, 1);
  if (!lines) return false;
  const bool set = hsaStringList_insertMember(lines, pw::GuidToIfc22(guid).c_str(), -1) == HSA_SUCCESS &&
                   hsaVNFormRecipe_setExtraData(recipe, kPartGuidExtraData, lines) == HSA_SUCCESS;
  hsaStringList_destroy(lines);
  return set;
}

std::optional<GUID> PartGuid(const vnformrecipe* recipe) {
  StringList* lines = nullptr;
  if (!recipe || hsaVNFormRecipe_getExtraData(recipe, kPartGuidExtraData, &lines) != HSA_SUCCESS) return std::nullopt;
  GUID guid{};
  const wchar_t* text = hsaStringList_getCount(lines) == 1 ? hsaStringList_getMember(lines, 0) : nullptr;
  const bool read = text && pw::Ifc22ToGuid(text, &guid);
  hsaStringList_destroy(lines);
  return read ? std::optional<GUID>(guid) : std::nullopt;
}

}  // namespace hostdata

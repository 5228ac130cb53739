// Identities, wide-string lists, item lists, streams.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <hsa/atomicfile.h>
#include <hsa/port.h>

#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;
using hsa::core::Utf8;
using hsa::core::Wide;

namespace {
// Copies the text into a block from std::malloc with a trailing zero, so callers release it with
// hsaVNIdClass_freeMem or hsaVNWStringClass_freeMem, which call std::free; it returns null when
// allocation fails.
template <class T>
T* DupText(const std::basic_string<T>& s) {
  T* p = static_cast<T*>(std::malloc((s.size() + 1) * sizeof(T)));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size() * sizeof(T));
  p[s.size()] = 0;
  return p;
}

// Writes each id as its name when it has one, else its decimal value, followed by the GUID text
// when it has a GUID, with '-' between ids. For example, values 12 and 7 without GUIDs give
// "12-7".
void AppendIdText(const vnidlist& l, std::wstring& s) {
  for (size_t i = 0; i < l.ids.size(); ++i) {
    if (i) s += L'-';
    if (l.ids[i].name.empty()) {
      // The digits std::to_wstring gives, without the formatted print it runs (every element's tag asks),
      // widened one by one: an append of a char range builds a temporary text.
      char digits[20];
      // Twenty chars hold any uint64_t in decimal, so to_chars cannot run out of room here.
      const char* end = std::to_chars(digits, digits + sizeof digits, l.ids[i].value).ptr;
      for (const char* d = digits; d != end; ++d) s += static_cast<wchar_t>(*d);
    } else {
      s += l.ids[i].name;
    }
    if (l.ids[i].hasGuid) s += pw::GuidToString(l.ids[i].guid, true);
  }
}

std::wstring IdText(const vnidlist& l) {
  std::wstring s;
  AppendIdText(l, s);
  return s;
}

// Reads decimal values, each optionally followed by a braced GUID, joined by '-'. For example,
// "12-34" gives two ids, 12 and 34. Empty text, a trailing '-', a missing digit or a value past
// UINT64_MAX fails. Out is cleared first, so a failure can leave the ids parsed so far in it.
bool ParseIdText(const std::wstring& s, vnidlist& out) {
  out.ids.clear();
  size_t i = 0;
  if (s.empty()) return false;
  for (;;) {
    if (i >= s.size() || s[i] < L'0' || s[i] > L'9') return false;
    uint64_t v = 0;
    while (i < s.size() && s[i] >= L'0' && s[i] <= L'9') {
      const uint64_t d = static_cast<uint64_t>(s[i] - L'0');
      // Checks for overflow before the multiply. v*10+d stays within UINT64_MAX exactly when v <=
      // (UINT64_MAX-d)/10.
      if (v > (UINT64_MAX - d) / 10) return false;
      v = v * 10 + d;
      ++i;
    }
    vnid id{v, false, {}};
    if (i < s.size() && s[i] == L'{') {
      // The GUID runs from the '{' through the first '}' after it, and that whole span, braces
      // included, goes to GuidFromString.
      const size_t close = s.find(L'}', i);
      if (close == std::wstring::npos || !pw::GuidFromString(std::wstring_view(s).substr(i, close - i + 1), &id.guid))
        return false;
      id.hasGuid = true;
      i = close + 1;
    }
    out.ids.push_back(id);
    if (i == s.size()) return true;
    if (s[i] != L'-') return false;
    ++i;
  }
}

int CompareGuid(const vnid& a, const vnid& b) {
  // An id without a GUID sorts before one with a GUID. Two ids without GUIDs are equal here.
  if (a.hasGuid != b.hasGuid) return a.hasGuid ? 1 : -1;
  if (!a.hasGuid) return 0;
  // The order of the GUIDs' bytes in text order, field by field without serialising both (every
  // GlobalId tree insert compares about a dozen times).
  const GUID &x = a.guid, &y = b.guid;
  if (x.Data1 != y.Data1) return x.Data1 < y.Data1 ? -1 : 1;
  if (x.Data2 != y.Data2) return x.Data2 < y.Data2 ? -1 : 1;
  if (x.Data3 != y.Data3) return x.Data3 < y.Data3 ? -1 : 1;
  for (int i = 0; i < 8; ++i)
    if (x.Data4[i] != y.Data4[i]) return x.Data4[i] < y.Data4[i] ? -1 : 1;
  return 0;
}

// Inlined in both compares: the GlobalId tree compares about a dozen times per insert.
[[gnu::always_inline]] inline int CompareValues(const vnidlist& a, const vnidlist& b) {
  const size_t n = std::min(a.ids.size(), b.ids.size());
  for (size_t i = 0; i < n; ++i)
    if (a.ids[i].value != b.ids[i].value) return a.ids[i].value < b.ids[i].value ? -1 : 1;
  for (size_t i = 0; i < n; ++i) {
    const std::wstring &x = a.ids[i].name, &y = b.ids[i].name;
    if (x.empty() && y.empty()) continue;
    if (const int c = x.compare(y)) return c < 0 ? -1 : 1;
  }
  return 0;
}

// Hands ownership of the new list to the caller, who frees it with hsaVNIdList_free. With a null
// out the list is destroyed with the unique_ptr.
StatusInt SetList(vnidlist** out, std::unique_ptr<vnidlist> l) {
  if (!out) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNIdList_construct(vnidlist** out, uint64_t value) {
  auto l = std::make_unique<vnidlist>();
  l->ids.push_back(vnid{value, false, {}});
  return SetList(out, std::move(l));
}

// The single id gets a new GUID from CoCreateGuid and keeps value 0.
StatusInt hsaVNIdList_constructGloballyUnique(vnidlist** out) {
  vnid id;
  if (!out || CoCreateGuid(&id.guid) != S_OK) return HSA_ERROR;
  id.hasGuid = true;
  auto l = std::make_unique<vnidlist>();
  l->ids.push_back(id);
  return SetList(out, std::move(l));
}

// Accepts only text that Ifc22ToGuid converts to a GUID. The id keeps value 0.
StatusInt hsaVNIdList_constructFromGuidString(vnidlist** out, const wchar_t* text) {
  vnid id;
  if (!out || !text || !pw::Ifc22ToGuid(text, &id.guid)) return HSA_ERROR;
  id.hasGuid = true;
  auto l = std::make_unique<vnidlist>();
  l->ids.push_back(id);
  return SetList(out, std::move(l));
}

StatusInt hsaVNIdList_constructFromString(vnidlist** out, const wchar_t* text) {
  auto l = std::make_unique<vnidlist>();
  if (!out || !text || !ParseIdText(text, *l)) return HSA_ERROR;
  return SetList(out, std::move(l));
}

StatusInt hsaVNIdList_constructFromName(vnidlist** out, const wchar_t* name) {
  if (!out || !name || !*name) return HSA_ERROR;
  auto l = std::make_unique<vnidlist>();
  // A named id has value 0. hsaVNId_getValueAssoc therefore refuses it, and AppendIdText writes
  // the name in its place.
  l->ids.push_back(vnid{0, false, {}, name});
  return SetList(out, std::move(l));
}

StatusInt hsaVNIdList_constructFromElmdscr(vnidlist** out, const KCElementDescr* descr) {
  auto l = std::make_unique<vnidlist>();
  if (!out || !ElementIds(descr, *l)) return HSA_ERROR;
  return SetList(out, std::move(l));
}

StatusInt hsaVNIdList_constructFromElement(vnidlist** out, ElementRefBase* ref, PlxModelRef* model) {
  // A deleted element is refused before any ids are collected.
  if (!ref || ref->deleted || !out) return HSA_ERROR;
  auto l = std::make_unique<vnidlist>();
  if (!ElementIds(ref->descr, *l, model)) return HSA_ERROR;
  return SetList(out, std::move(l));
}

StatusInt hsaVNIdList_duplicate(vnidlist** out, const vnidlist* list) {
  if (!out || !list) return HSA_ERROR;
  auto l = std::make_unique<vnidlist>();
  l->ids = list->ids;
  return SetList(out, std::move(l));
}

void hsaVNIdList_free(vnidlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

StatusInt hsaVNIdList_append(vnidlist* list, const vnidlist* tail) {
  if (!list || !tail) return HSA_ERROR;
  // Copies first, because inserting a vector's own range into itself is not allowed.
  const std::vector<vnid> copy = tail->ids;  // tail may be list itself
  list->ids.insert(list->ids.end(), copy.begin(), copy.end());
  return HSA_SUCCESS;
}

StatusInt hsaVNIdList_reverse(vnidlist* list) {
  if (!list) return HSA_ERROR;
  std::reverse(list->ids.begin(), list->ids.end());
  return HSA_SUCCESS;
}

// The pointer aims into the list's vector, so a later append can invalidate it.
vnid* hsaVNIdList_getId(vnidlist* list, int index) {
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return &list->ids[index];
}

StatusInt hsaVNIdList_getString(const vnidlist* list, wchar_t** text) {
  // An empty list is an error rather than an empty text.
  if (!list || !text || list->ids.empty()) return HSA_ERROR;
  *text = DupText(IdText(*list));
  return *text ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaVNIdList_appendString(const vnidlist* list, std::wstring& text) {
  if (!list || list->ids.empty()) return HSA_ERROR;
  AppendIdText(*list, text);
  return HSA_SUCCESS;
}

StatusInt hsaVNIdList_appendElmdscrString(const KCElementDescr* descr, std::wstring& text) {
  // The list in room kept per thread: every opening's tag asks. ElementIds sets it whole.
  thread_local vnidlist l;
  if (!ElementIds(descr, l) || l.ids.empty()) return HSA_ERROR;
  AppendIdText(l, text);
  return HSA_SUCCESS;
}

void hsaVNIdClass_freeMem(void* memory) { std::free(memory); }

int hsaVNIdList_compare(const vnidlist* a, const vnidlist* b) {
  // Null sorts before any list, and two nulls are equal.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  const size_t n = std::min(a->ids.size(), b->ids.size());
  // The order is values, then names, then GUIDs position by position, then the shorter list first.
  // So [5] < [5{guid}] < [5-1].
  if (const int c = CompareValues(*a, *b)) return c;
  for (size_t i = 0; i < n; ++i)
    if (const int c = CompareGuid(a->ids[i], b->ids[i])) return c;
  return a->ids.size() < b->ids.size() ? -1 : a->ids.size() > b->ids.size() ? 1 : 0;
}

uint64_t hsaVNIdList_hash(const vnidlist* list) {
  // Lists that hsaVNIdList_compare finds equal hash alike, because the same parts are mixed under
  // the same conditions: value always, name when non-empty, GUID when present. The hash is seeded
  // with the id count.
  if (!list) return 0;
  // Every bit of every part reaches the low bits a table indexes by: a multiplication alone carries
  // changes upward only, and a tool numbering its GlobalIds changes the last bytes alone.
  uint64_t h = list->ids.size();
  const auto mix = [&h](uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
  };
  for (const vnid& id : list->ids) {
    mix(id.value);
    if (!id.name.empty()) mix(std::hash<std::wstring>{}(id.name));
    // GUID bytes count only where the id has one, as in CompareGuid.
    if (!id.hasGuid) continue;
    uint64_t tail = 0;
    std::memcpy(&tail, id.guid.Data4, sizeof tail);
    mix((uint64_t(id.guid.Data1) << 32) | (uint64_t(id.guid.Data2) << 16) | id.guid.Data3);
    mix(tail);
  }
  // A final shift-multiply-shift spreads the high bits into the low ones.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

// Ignores GUIDs, so lists that differ only in GUIDs compare equal here.
int hsaVNIdList_compareAssoc(const vnidlist* a, const vnidlist* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  if (const int c = CompareValues(*a, *b)) return c;
  return a->ids.size() < b->ids.size() ? -1 : a->ids.size() > b->ids.size() ? 1 : 0;
}

namespace {
hsa::core::Attachment* FindAttachment(const std::vector<std::unique_ptr<hsa::core::Attachment>>& list, uint64_t id) {
  for (const auto& a : list)
    if (a->attachmentId == id) return a.get();
  return nullptr;
}
}  // namespace

// With a null model the active model is used. Each leading id is looked up among the children of
// the current attachment, or among the attachments of the current model. For example, [5, 9, 42]
// goes from attachment 5 to its child 9, then looks up element 42 in the model reached. A one-id
// list skips the walk.
StatusInt hsaVNIdList_getModelData2(const vnidlist* list, PlxModelRef* model, KCElementDescr** out,
                                    PlxModelRef** elementModel) {
  if (!list || !out || list->ids.empty()) return HSA_ERROR;
  if (!model) model = hsaModelRef_getActive();
  PlxModelRef* current = model;
  // Leading ids naming attachments lead into the referenced models; the last id is the element.
  for (size_t i = 0; i + 1 < list->ids.size(); ++i) {
    hsa::core::Attachment* at = hsa::core::AsAttachment(current);
    hsa::core::Model* m = at ? nullptr : hsa::core::AsModel(current);
    hsa::core::Attachment* next = nullptr;
    if (at)
      next = FindAttachment(at->children, list->ids[i].value);
    else if (m)
      next = FindAttachment(m->attachments, list->ids[i].value);
    if (!next) return HSA_ERROR;
    current = next;
  }
  hsa::core::Model* m = hsa::core::AsModel(current);
  if (!m) return HSA_ERROR;
  // The final location must convert to a model, and the last id must name an element there that is
  // not deleted.
  ElementRefBase* ref = m->FindId(list->ids.back().value);
  if (!ref || ref->deleted) return HSA_ERROR;
  if (hsaElmdscr_read(out, ref->pos, current) != HSA_SUCCESS) return HSA_ERROR;
  // The reached model is reported only on success, so a failed lookup leaves *elementModel
  // untouched.
  if (elementModel) *elementModel = current;
  return HSA_SUCCESS;
}

StatusInt hsaVNElmdscr_constructFromIdList(KCElementDescr** out, const vnidlist* list, PlxModelRef* model) {
  return hsaVNIdList_getModelData2(list, model, out, nullptr);
}

StatusInt hsaVNId_getValueAssoc(const vnid* id, uint64_t* value) {
  // Value 0 is refused; ids made from names or GUIDs carry 0.
  if (!id || !value || id->value == 0) return HSA_ERROR;
  *value = id->value;
  return HSA_SUCCESS;
}

bool hsaVNId_hasGuid(const vnid* id) { return id && id->hasGuid; }

StatusInt hsaVNId_setGuid(vnid* id, const GUID* guid) {
  if (!id || !guid) return HSA_ERROR;
  id->guid = *guid;
  id->hasGuid = true;
  return HSA_SUCCESS;
}

StatusInt hsaVNId_getGuidString(const vnid* id, wchar_t* buffer, int size) {
  // Rejects any buffer shorter than 23 wide characters before formatting.
  if (!id || !id->hasGuid || !buffer || size < 23) return HSA_ERROR;
  return CopyText(buffer, size, pw::GuidToIfc22(id->guid));
}

namespace {
// When data is not an object, or already has "ids", plain assignment replaces or adds the member.
void SetIds(ojson& data, const vnidlist& ids) {
  auto* members = data.is_object() ? data.get_ptr<ojson::object_t*>() : nullptr;
  if (!members || data.contains("ids")) {
    data["ids"] = IdsToJson(ids);
    return;
  }
  // A new last member, as data["ids"] adds it. Members keep their values when the object grows:
  // the object's vector copies members whose names are const, which copied the whole element.
  // The room is exact: an element takes its identifiers once, and the stored copy keeps its room.
  // The names are shared already: taken as they are.
  if (members->size() == members->capacity()) {
    // The new room is exactly one more member. Values are moved and names are rewrapped as
    // SharedName.
    ojson::object_t grown;
    grown.reserve(members->size() + 1);
    for (auto& member : *members) grown.emplace_back(hsa::core::SharedName{member.first}, std::move(member.second));
    members->swap(grown);
  }
  members->emplace_back(hsa::core::SharedName{EKeys().ids}, IdsToJson(ids));
}
}  // namespace

StatusInt hsaVNId_setOnDescr(const vnidlist* ids, KCElementDescr* descr) {
  if (!ids || !descr || ids->ids.empty()) return HSA_ERROR;
  SetIds(hsa::core::Data(descr), *ids);
  return HSA_SUCCESS;
}

// The element at position is read, given the ids and rewritten. Descr gets the ids as well.
StatusInt hsaVNId_storeOnElement(const vnidlist* ids, KCElementDescr* descr, PlxModelRef* model, uint32_t position) {
  if (!ids || !descr || ids->ids.empty()) return HSA_ERROR;
  KCElementDescr* stored = nullptr;
  StatusInt status = hsaElmdscr_read(&stored, position, model);
  if (status == HSA_SUCCESS) {
    // The descriptor read from the element and left unchanged holds the element's data, as the
    // model and the read do: when no one else holds it, the data takes the identifiers once for
    // all three, where each would have taken its own copy. The rewrite cannot fail then.
    const std::shared_ptr<ojson>* data = stored->el.payload ? &stored->el.payload->data : nullptr;
    // The shared_ptr equality is identity: both descriptors hold the same data object. So SetIds
    // on it also gives descr the ids, and the early return needs no separate set on descr.
    if (data && descr->el.payload && descr->el.payload->data == *data && data->use_count() == 3 &&
        !hsaModelRef_isReadOnly(model)) {
      SetIds(**data, *ids);
      status = hsaElmdscr_rewriteByModelRef(stored, descr, model, position);
      hsaElmdscr_freeAll(&stored);
      return status;
    }
    status = hsaVNId_setOnDescr(ids, stored);
    if (status == HSA_SUCCESS) status = hsaElmdscr_rewriteByModelRef(stored, descr, model, position);
  }
  hsaElmdscr_freeAll(&stored);
  // Runs whatever the status, so descr carries the ids even when the read or the rewrite failed.
  hsaVNId_setOnDescr(ids, descr);
  return status;
}

StatusInt hsaVNWString_setVNGUID(GUID* out, const wchar_t* text) {
  if (!out || !text) return HSA_ERROR;
  return pw::GuidFromString(text, out) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaVNCharArray_setVNGUID(GUID* out, const char* text) {
  if (!text) return HSA_ERROR;
  // Converts the narrow text to a wide one, then parses it as the wide form does.
  return hsaVNWString_setVNGUID(out, Wide(text).c_str());
}

// Wide-string lists.
StatusInt hsaVNWStringList_constructFromWideCharString(vnwstringlist** out, const wchar_t* text) {
  if (!out || !text) return HSA_ERROR;
  auto l = std::make_unique<vnwstringlist>();
  l->items.emplace_back(text);
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNWStringList_constructFromCharString(vnwstringlist** out, const char* text) {
  if (!text) return HSA_ERROR;
  return hsaVNWStringList_constructFromWideCharString(out, Wide(text).c_str());
}

StatusInt hsaVNWStringList_append(vnwstringlist* list, const wchar_t* text) {
  if (!list || !text) return HSA_ERROR;
  list->items.emplace_back(text);
  return HSA_SUCCESS;
}

// Takes *other over. Its texts are moved in, and it is freed and nulled. Appending a list to
// itself is refused, since moving out would empty the source. A null *other is a no-op success.
StatusInt hsaVNWStringList_appendList(vnwstringlist* list, vnwstringlist** other) {
  if (!list || !other || *other == list) return HSA_ERROR;
  if (!*other) return HSA_SUCCESS;
  for (std::wstring& text : (*other)->items) list->items.push_back(std::move(text));
  hsaVNWStringList_free(other);
  return HSA_SUCCESS;
}

void hsaVNWStringList_free(vnwstringlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

const wchar_t* hsaVNWStringList_getFirst(const vnwstringlist* list) {
  // The pointer is to text owned by the list, valid until the list changes or is freed.
  return list && !list->items.empty() ? list->items.front().c_str() : nullptr;
}

// A null separator joins items directly. An empty list gives an allocated empty text.
StatusInt hsaVNWStringList_getWideCharString(const vnwstringlist* list, const wchar_t* separator, wchar_t** text) {
  if (!list || !text) return HSA_ERROR;
  std::wstring s;
  for (size_t i = 0; i < list->items.size(); ++i) {
    if (i && separator) s += separator;
    s += list->items[i];
  }
  *text = DupText(s);
  return *text ? HSA_SUCCESS : HSA_ERROR;
}

const wchar_t* hsaVNWStringList_getNodeByWideCharString(const vnwstringlist* list, const wchar_t* text) {
  if (!list || !text) return nullptr;
  // Exact, case-sensitive match. The first equal item wins.
  for (const auto& s : list->items)
    if (s == text) return s.c_str();
  return nullptr;
}

int hsaVNWStringList_compare(const vnwstringlist* a, const vnwstringlist* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  const size_t n = std::min(a->items.size(), b->items.size());
  for (size_t i = 0; i < n; ++i)
    if (const int c = pw::CompareUtf16(a->items[i], b->items[i])) return c < 0 ? -1 : 1;
  return a->items.size() < b->items.size() ? -1 : a->items.size() > b->items.size() ? 1 : 0;
}

StatusInt hsaVNWString_getCharString(const wchar_t* text, char** utf8) {
  if (!text || !utf8) return HSA_ERROR;
  *utf8 = DupText(Utf8(text));
  return *utf8 ? HSA_SUCCESS : HSA_ERROR;
}

void hsaVNWStringClass_freeMem(void* memory) { std::free(memory); }

// A null list counts 0. Any other pointer must point to a ListBase-derived list.
int hsaVNEntityList_getCount(const void* list) { return list ? static_cast<const ListBase*>(list)->Count() : 0; }

// Item lists.
struct vnitemlist : ListBase {
  struct Item {
    void* record;
    VNItemFreeFunc freeFn;
  };
  std::vector<Item> items;
  int Count() const override { return static_cast<int>(items.size()); }
};

vnitemlist* hsaVNItemList_construct() { return new vnitemlist; }

StatusInt hsaVNItemList_append(vnitemlist* list, void* record, VNItemFreeFunc freeFn) {
  if (!list) return HSA_ERROR;
  list->items.push_back({record, freeFn});
  return HSA_SUCCESS;
}

void* hsaVNItemList_getVal(const vnitemlist* list, int index) {
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return list->items[index].record;
}

// A stable sort by the key's value, so records with equal keys keep their insertion order. The two
// int arguments are ignored.
StatusInt hsaVNItemList_sortOnDoubleVal(vnitemlist* list, VNItemKeyFunc key, int, int) {
  if (!list || !key) return HSA_ERROR;
  std::stable_sort(list->items.begin(), list->items.end(), [key](const vnitemlist::Item& a, const vnitemlist::Item& b) {
    return key(a.record) < key(b.record);
  });
  return HSA_SUCCESS;
}

void hsaVNItemList_free(vnitemlist** list) {
  if (!list || !*list) return;
  // Releases each record through its own function before deleting the list.
  for (auto& it : (*list)->items)
    if (it.freeFn) it.freeFn(it.record);
  delete *list;
  *list = nullptr;
}

// Streams.
struct vnstream {
  std::string text;  // UTF-8
  int encoding = 0;
};
struct vnstreamlist : OwningList<vnstream> {};

StatusInt hsaVNStreamList_constructFromCell(vnstreamlist** out, const KCElementDescr* cell) {
  if (!out || !cell) return HSA_ERROR;
  auto l = std::make_unique<vnstreamlist>();
  // Walks the descriptor chain through next and keeps each "stream" record that is text. A chain
  // with none is an error, and nothing is handed out.
  for (const KCElementDescr* d = cell; d; d = d->next) {
    const ojson* s = Record(d, "stream");
    if (s && s->is_string()) l->items.push_back(std::make_unique<vnstream>(vnstream{s->get<std::string>(), 0}));
  }
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

vnstream* hsaVNStreamList_getStream(vnstreamlist* list, int index) { return list ? list->At(index) : nullptr; }

StatusInt hsaVNStream_setEncoding(vnstream* stream, int encoding) {
  if (!stream) return HSA_ERROR;
  stream->encoding = encoding;
  return HSA_SUCCESS;
}

StatusInt hsaVNStream_toFile2(vnstream* stream, const wchar_t* path, const wchar_t* mode) {
  // Only mode "w" is accepted. The text is written as stored, through WriteFileAtomic.
  if (!stream || !path || !*path || !mode || std::wcscmp(mode, L"w") != 0) return HSA_ERROR;
  return hsa::WriteFileAtomic(pw::NativePath(path), stream->text) ? HSA_SUCCESS : HSA_ERROR;
}

void hsaVNStreamList_free(vnstreamlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

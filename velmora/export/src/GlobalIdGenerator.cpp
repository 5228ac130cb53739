/*
 * Gives IfcRoot instances their GlobalIds and records every GUID it issues, so that none is handed
 * out twice in one export. A GUID comes from a GUID string, a catalog identifier, a host element's
 * ids, or a hash of "class.name.owner". When a GUID has already been issued, the Description is
 * retried with added tildes, then a random GUID is taken, and last a counter-based name. Each
 * Assign also sets the shared owner history. The issued GUIDs are held in an open-addressing table
 * with linear probing over two 64-bit words.
 */
#include <velmora/export/GlobalIdGenerator.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include <hostdata/Identity.h>
#include <hsa/datagroups/instance.h>
#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcRoot.h>
#include <velmora/export/ExportContext.h>
#include <velmora/step/StepCodec.h>

namespace {

// The same cap applies to the composed name text and to the Description retries.
constexpr size_t kMaxNameText = 511;

// "<class>.<name>.<owner's GlobalId>" into text, cut at kMaxNameText bytes (its buffer reused: a name
// per GlobalId).
void PutNameText(std::string& text, const ifc4::IfcRoot* root, std::string_view name, std::string_view ownerId) {
  // Before the cut, for example, a 7-character class, the name "A" and a 22-character owner id
  // give 7 + 1 + 22 + 2 = 32 bytes. With long names, the cut can drop the owner id completely.
  const std::string_view cls = root->RoseObject::Domain()->Name();
  text.resize(cls.size() + name.size() + ownerId.size() + 2);
  const auto put = [](char* out, std::string_view part) { return std::copy(part.begin(), part.end(), out); };
  char* out = put(text.data(), cls);
  *out++ = '.';
  out = put(out, name);
  *out++ = '.';
  put(out, ownerId);
  if (text.size() > kMaxNameText) text.resize(kMaxNameText);
}

// Every bit of x spread over the result (a bijection).
uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDull;
  x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

}  // namespace

// Returns true only when the GUID was not yet issued.
bool CGlobalIdGenerator::IssuedGuids::Insert(const GUID& guid) {
  Key key;
  static_assert(sizeof key == sizeof guid);
  std::memcpy(key.data(), &guid, sizeof key);
  if ((key[0] | key[1]) == 0) return !std::exchange(m_nil, true);
  // The table grows before it would pass half full. With 64 slots and 32 keys, the 33rd gives 66 >
  // 64 and the table grows to 128 slots. The first insert creates 64 slots. Keeping it at most
  // half full leaves an empty slot, so the probe loop ends.
  if (2 * (m_guids.size() + 1) > m_slots.size()) Grow();
  const size_t mask = m_slots.size() - 1;
  const uint64_t hash = Hash(key);
  // The tag is the high half of the hash with its low bit set, so it is never 0, which marks an
  // empty slot. A matching tag is checked before the full key is compared.
  const uint32_t tag = static_cast<uint32_t>(hash >> 32) | 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = m_slots[i];
    if (slot.tag == 0) {
      // The slot keeps the key's index in m_guids, which holds the keys in insertion order.
      slot = {tag, static_cast<uint32_t>(m_guids.size())};
      m_guids.push_back(key);
      return true;
    }
    if (slot.tag == tag && m_guids[slot.index] == key) return false;
  }
}

// Catalog GUIDs may differ in a few bytes of either word: every bit of both reaches the slot.
uint64_t CGlobalIdGenerator::IssuedGuids::Hash(const Key& key) { return Mix(key[0] ^ Mix(key[1])); }

// Rebuilds every slot from m_guids at twice the size. The sizes stay powers of two, so the mask
// selects a slot.
void CGlobalIdGenerator::IssuedGuids::Grow() {
  m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), Slot{});
  const size_t mask = m_slots.size() - 1;
  for (uint32_t index = 0; index < m_guids.size(); ++index) {
    const uint64_t hash = Hash(m_guids[index]);
    size_t i = hash & mask;
    while (m_slots[i].tag != 0) i = (i + 1) & mask;
    m_slots[i] = {static_cast<uint32_t>(hash >> 32) | 1, index};
  }
}

std::string CGlobalIdGenerator::Compress(const GUID& guid) { return pw::GuidToIfc22Utf8(guid); }

// The GlobalId is written before it is known to be new. On a duplicate, Assign overwrites it with
// the retry.
bool CGlobalIdGenerator::Register(ifc4::IfcRoot* root, const GUID& guid) {
  const pw::Ifc22Chars text = pw::GuidToIfc22Chars(guid);
  root->GlobalId(std::string_view(text.data(), text.size()));
  return m_issued.Insert(guid);
}

// A missing name becomes kNoName, and an owner without a GlobalId adds an empty part.
void CGlobalIdGenerator::AssignFromName(ifc4::IfcRoot* root, const char* name, ifc4::IfcRoot* owner) {
  if (!root) return;
  static const char kNoName[] = "\xF5";
  const char* ownerId = owner ? owner->GlobalId() : nullptr;  // null while unset
  PutNameText(m_nameText, root, name ? name : kNoName, ownerId ? ownerId : "");
  Assign(root, SkyrnUtil_GUIDfromName(m_nameText.c_str()));
}

// For a GUID already issued, a Description leads to the tilde retries; without one, a new GUID is
// taken.
void CGlobalIdGenerator::Assign(ifc4::IfcRoot* root, const GUID& guid) {
  if (!root) return;
  if (!Register(root, guid)) {
    if (root->isset_Description())
      AssignFromDescription(root, root->Description());
    else
      AssignNew(root);
  }
  // The owner history is set whichever way the GlobalId was found.
  root->OwnerHistory(m_ownerHistory);
}

// The k-th retry derives its GUID from the class, the Description with k - 1
// tildes and no owner, until the GlobalId is new. The Description itself is
// left as it was.
void CGlobalIdGenerator::AssignFromDescription(ifc4::IfcRoot* root, const std::string& description) {
  std::string key;
  PutNameText(key, root, description, "");
  // The tilde count is kept per class and Description, so the next duplicate starts where the last
  // one stopped. If the first retry succeeds with 0 tildes, the count becomes 1, and the next root
  // with the same class and Description tries one tilde first.
  size_t& tildes = m_retries[key];
  for (;; ++tildes) {
    const std::string name = description + std::string(tildes, '~');
    const std::string text = root->RoseObject::Domain()->Name() + ("." + name + ".");
    // Beyond the length limit more tildes change nothing: take a random GUID.
    if (text.size() > kMaxNameText) break;
    if (Register(root, SkyrnUtil_GUIDfromName(text.c_str()))) {
      ++tildes;
      return;
    }
  }
  AssignNew(root);
}

void CGlobalIdGenerator::AssignNew(ifc4::IfcRoot* root) {
  if (!root) return;
  GUID guid{};
  // When creation fails, or the random GUID was already issued, the counter loop takes over.
  if (CoCreateGuid(&guid) == S_OK && Register(root, guid)) return;
  // Without a random source: name-based GUIDs of a counter of this export,
  // skipping any already handed out.
  do {
    const std::string text =
        std::string("AssignNew.") + root->RoseObject::Domain()->Name() + "." + std::to_string(++m_fallbackCount);
    guid = SkyrnUtil_GUIDfromName(text.c_str());
  } while (!Register(root, guid));
}

// Accepts the GUID with or without surrounding braces. Text that does not parse gets a new GUID.
void CGlobalIdGenerator::AssignFromString(ifc4::IfcRoot* root, const wchar_t* text) {
  if (!root) return;
  std::wstring_view guidText = text ? text : L"";
  if (guidText.starts_with(L'{')) guidText.remove_prefix(1);
  if (guidText.ends_with(L'}')) guidText.remove_suffix(1);
  const std::wstring plain(guidText);
  GUID guid{};
  if (UuidFromStringW(plain.c_str(), &guid) == RPC_S_OK)
    Assign(root, guid);
  else
    AssignNew(root);
}

// Uses the catalog identifier when there is one; otherwise a name built from the Description and
// no owner.
void CGlobalIdGenerator::AssignForCatalogItem(ifc4::IfcRoot* root,
                                              Corvane::Building::Elements::BuildingEditElemHandle& element) {
  if (!root) return;
  const WString& guid = element.GetCatalogCollection().GetIdentifier();
  if (!guid.empty())
    AssignFromString(root, guid.c_str());
  else
    AssignFromName(root, root->isset_Description() ? root->Description() : nullptr, nullptr);
}

// The GUID is derived from the host element ids together with the catalog identifier.
void CGlobalIdGenerator::AssignForHostElement(ifc4::IfcRoot* root, const vnidlist* ids,
                                              Corvane::Building::Elements::BuildingEditElemHandle& element) {
  if (!root) return;
  const WString& catalog = element.GetCatalogCollection().GetIdentifier();
  Assign(root, hostdata::ElementGuid(ids, std::wstring_view(catalog.c_str(), catalog.size())));
}

CGlobalIdGenerator* GlobalIds_OfCurrentExport() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->GlobalIds() : nullptr;
}

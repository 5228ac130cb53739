// Framework system queries, entity-class pools, memory hash.
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <hsa/core/units.h>
#include <hsa/journal.h>

#include <hsa/framework/bodycache.h>

#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;

namespace {
// Looks up a member of the active design's session object. It is null when there is no design,
// when the session is not an object, or when the key is missing. The pointer refers into the
// design and is good only while that design stays loaded.
const hsa::core::ojson* SessionKey(const char* key) {
  const auto* f = hsa::core::H().active.get();
  if (!f || !f->session.is_object()) return nullptr;
  auto it = f->session.find(key);
  return it == f->session.end() ? nullptr : &*it;
}

// A number in the design's framework section is returned as stored, without unit scaling; the test
// expects 42 back for asmMateReach. Any other key falls back to mm scaled by uorPerMm. In the test
// design uorPerStorage is 10000 and the result is 10 per millimetre, so the spaceSenseDistance
// default of 300 becomes 3000.
double FrameworkValue(const char* key, double mm) {
  const auto* f = hsa::core::H().active.get();
  if (f && f->framework.is_object()) {
    auto it = f->framework.find(key);
    if (it != f->framework.end() && it->is_number()) return it->get<double>();
  }
  // Defaults are in millimetres; the active model's UOR per millimetre scales them.
  double uorPerMm = 1;
  // Only models[0] is consulted, and only when it has units and a non-zero storage unit. If any of
  // the three lookups fails, uorPerMm stays 1 and the default comes back unchanged.
  if (f && !f->models.empty() && f->models[0]->hasUnits && f->models[0]->storageUnit) {
    UnitDefinition storage, mmUnit;
    double factor = 1;
    // The factor converts from the unit read into mmUnit to the storage unit. Multiplied by
    // uorPerStorage, it gives the resolution units per millimetre.
    if (hsaUnits_getStandard(&storage, f->models[0]->storageUnit) == HSA_SUCCESS &&
        hsaUnits_getStandard(&mmUnit, 2125) == HSA_SUCCESS &&
        storage.GetConversionFactorFrom(factor, mmUnit) == HSA_SUCCESS)
      uorPerMm = factor * f->models[0]->uorPerStorage;
  }
  return mm * uorPerMm;
}

// Appends one framework journal record with the call name and value. The functions below that have
// nothing else to do leave only this trace.
void Journal(const char* what, long long value) {
  hsa::TheJournal().Add(hsa::JournalRecord("framework").Text("call", what).Num("value", value));
}
}  // namespace

StatusInt hsaVNSystem_getVNVersionString(wchar_t* buffer, int size) {
  const auto* v = SessionKey("frameworkVersion");
  // The built-in version text is used when the session has no string frameworkVersion. CopyText
  // does the sizing, and the test shows a size of 0 being refused.
  return CopyText(buffer, size, v && v->is_string() ? hsa::core::Wide(v->get<std::string>()) : L"10.12.00.45");
}

bool hsaVNSystem_getIsVerticalLoaded() {
  const auto* v = SessionKey("frameworkLoaded");
  // Defaults to true, not false, when the session says nothing or holds a non-boolean.
  return v && v->is_boolean() ? v->get<bool>() : true;
}

void hsaVNSystem_setOverrideDependency(int on) { Journal("setOverrideDependency", on); }

int hsaVNSystem_getFormDisplayMode() {
  const auto* v = SessionKey("formDisplayMode");
  // Only an integer formDisplayMode counts; anything else answers 0.
  return v && v->is_number_integer() ? v->get<int>() : 0;
}

// The single application object. reportLeaks is only stored here, and a session reset puts it back
// to 0.
struct vnapplication {
  int reportLeaks = 0;
};

// A function-local static, so every caller gets the same object.
vnapplication* hsaVNApplicationClass_getSingleTon() {
  static vnapplication app;
  return &app;
}

void hsaVNApplication_setReportLeaks(vnapplication* app, int level) {
  if (app) app->reportLeaks = level;
  Journal("setReportLeaks", level);
}

double hsaVNCfg_getSpaceSenseDistance() { return FrameworkValue("spaceSenseDistance", 300); }
double hsaVNCfg_getAsmMateReach() { return FrameworkValue("asmMateReach", 500); }
double hsaVNCfg_getSpaceGapTolerance() { return FrameworkValue("spaceGapTolerance", 10); }

namespace {
// The registered cache clearers. Entries are never removed, and the session reset does not touch
// this list, so a clearer stays registered for the life of the process.
std::vector<void (*)()>& Clearers() {
  static std::vector<void (*)()> v;
  return v;
}
}  // namespace

void hsa::framework::RegisterBodyCacheClearer(void (*clear)()) {
  // Null is ignored; a function registered twice is called twice.
  if (clear) Clearers().push_back(clear);
}

void VNHandlerRegistry_clearHandlerCaches(int) {
  // The argument is ignored. Clearers run in registration order, and the journal entry follows
  // them.
  for (auto* clear : Clearers()) clear();
  Journal("clearHandlerCaches", 0);
}

// Entity classes.
namespace {
// Pool state per class. live holds the records handed out and still in use, and idle the scrap
// yard of records kept for reuse. A record sits in at most one of the two.
struct ClassState {
  std::set<void*> live;
  std::vector<void*> idle;
};
// Classes are keyed by the address of their descriptor, so the caller's vnclassdescr must keep
// that address from registration to unregistration.
std::map<vnclassdescr*, ClassState>& Classes() {
  static std::map<vnclassdescr*, ClassState> m;
  return m;
}
// Every record handed out, with its class, so freeMem knows whose count to lower.
std::map<void*, vnclassdescr*>& Owners() {
  // Idle records are removed from this map. Live records of an unregistered class map to null,
  // which is how freeMem and the reset recognise them.
  static std::map<void*, vnclassdescr*> m;
  return m;
}
}  // namespace

namespace {
// A reset empties the registry: every record goes, as the classes' owners are gone.
void ResetClasses() {
  // Records of registered classes are freed through their own sets. The Owners pass below frees
  // only entries whose class is null, so no record is freed twice.
  for (auto& [cls, state] : Classes()) {
    for (void* r : state.idle) std::free(r);
    for (void* r : state.live) std::free(r);
  }
  for (auto& [record, cls] : Owners())
    if (!cls) std::free(record);  // in use after its class was unregistered
  Classes().clear();
  Owners().clear();
  // A reset also restores the application's leak level.
  hsaVNApplicationClass_getSingleTon()->reportLeaks = 0;
}
const bool kResetRegistered = (hsa::core::RegisterResetHook(&ResetClasses), true);
}  // namespace

StatusInt hsaVNClassRegistry_registerClass(vnclassdescr* cls) {
  // Pool size and record size must be positive, and the scrap-yard size must not be negative. A
  // descriptor that is already registered is refused, because emplace finds its key taken.
  if (!cls || cls->poolSize <= 0 || cls->recordSize <= 0 || cls->emptyCount < 0) return HSA_ERROR;
  return Classes().emplace(cls, ClassState{}).second ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaVNClassRegistry_unRegisterClass(vnclassdescr* cls) {
  auto it = Classes().find(cls);
  if (it == Classes().end()) return HSA_ERROR;
  // Idle records are freed at once, since the yard goes with the class.
  for (void* r : it->second.idle) std::free(r);
  // Records still in use stay valid; freeMem releases them later.
  for (void* r : it->second.live) Owners()[r] = nullptr;
  Classes().erase(it);
  return HSA_SUCCESS;
}

void hsaVNClassRegistry_setPauseLeaks(int on) { Journal("setPauseLeaks", on); }
void hsaVNEntityClass_setReportLeaks(int level) { Journal("entitySetReportLeaks", level); }

void* hsaVNEntityClass_newRecord(vnclassdescr* cls) {
  auto it = Classes().find(cls);
  if (it == Classes().end()) return nullptr;
  ClassState& s = it->second;
  // Only records in use count against poolSize; idle records do not. With poolSize 2, two live
  // records refuse a third.
  if (static_cast<int>(s.live.size()) >= cls->poolSize) return nullptr;
  void* r = nullptr;
  // The record scrapped most recently is reused first.
  if (!s.idle.empty()) {
    r = s.idle.back();
    s.idle.pop_back();
  } else {
    r = std::malloc(static_cast<size_t>(cls->recordSize));
    if (!r) return nullptr;
  }
  // Reused and new records alike are zeroed over recordSize. The test fills a record with 0xAB,
  // scraps it, and gets it back all zero.
  std::memset(r, 0, static_cast<size_t>(cls->recordSize));
  s.live.insert(r);
  Owners()[r] = cls;
  return r;
}

StatusInt hsaVNEntityClass_addToScrapYard(vnclassdescr* cls, void* record) {
  auto it = Classes().find(cls);
  // Only a record live in this very class can be scrapped. Scrapping the same record twice fails,
  // because the first call took it out of live.
  if (it == Classes().end() || !record || !it->second.live.count(record)) return HSA_ERROR;
  ClassState& s = it->second;
  // With emptyCount 1 and one record already idle, the next scrap is refused and the record stays
  // live in the class. An emptyCount of 0 refuses every scrap.
  if (static_cast<int>(s.idle.size()) >= cls->emptyCount) return HSA_ERROR;  // the caller frees it
  s.live.erase(record);
  s.idle.push_back(record);
  // Dropping the owner entry makes freeMem ignore an idle record, so only the registry frees
  // records in the yard.
  Owners().erase(record);
  return HSA_SUCCESS;
}

void hsaVNEntityClass_freeMem(void* record) {
  if (!record) return;
  auto o = Owners().find(record);
  if (o == Owners().end()) return;  // not ours (or idle in a scrap yard): never free foreign memory
  // A null owner means the class was unregistered while the record was live, so there is no set
  // left to update.
  if (o->second) {
    auto it = Classes().find(o->second);
    if (it != Classes().end()) it->second.live.erase(record);
  }
  Owners().erase(o);
  std::free(record);
}

void hsaVNEntityClass_compress(vnclassdescr* cls) {
  auto it = Classes().find(cls);
  if (it == Classes().end()) return;
  // Frees every idle record of the class and leaves the live ones alone.
  for (void* r : it->second.idle) std::free(r);
  it->second.idle.clear();
}

// SHA-256 (FIPS 180-4).
namespace {
// n must be from 1 to 31, since a shift by 32 of a 32-bit value is undefined. Every call here
// passes a constant from 2 to 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// Hashes a whole buffer in one pass. Padding is produced on the fly while each 64-byte block is
// filled, so the input is never copied into a padded buffer.
void Sha256(const uint8_t* data, size_t len, uint8_t out[32]) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // The message length in bits, written big-endian in the last eight bytes of the padded message.
  const uint64_t bits = static_cast<uint64_t>(len) * 8;
  // Rounds len plus the 0x80 byte and the 8-byte length up to whole blocks. 3 bytes need one block
  // of 64; 56 bytes need 56 + 9 = 65 and so two blocks; 1000 bytes need 1024.
  const size_t total = ((len + 9 + 63) / 64) * 64;
  uint8_t block[64];
  for (size_t off = 0; off < total; off += 64) {
    for (size_t i = 0; i < 64; ++i) {
      const size_t p = off + i;
      // Byte p is input data, the single 0x80 marker right after it, part of the length in the
      // last eight bytes, or zero. Since total is at least len + 9, the marker never lands in the
      // length field. p = total - 1 takes the lowest byte of bits, and p = total - 8 the highest.
      if (p < len)
        block[i] = data[p];
      else if (p == len)
        block[i] = 0x80;
      else if (p >= total - 8)
        block[i] = static_cast<uint8_t>(bits >> (8 * (total - 1 - p)));
      else
        block[i] = 0;
    }
    uint32_t w[64];
    // Words are read big-endian from the block.
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) | (uint32_t(block[4 * i + 2]) << 8) |
             block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Each block's result is added into the running state carried to the next block.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
  // The state is written out big-endian, word by word, giving 32 bytes.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
}
}  // namespace

// Null bytes hash the empty input whatever length says, and a null hash makes the call do nothing.
// Only the first 16 of the 32 digest bytes are kept.
void hsaVNMath_hashMem(const void* bytes, size_t length, uint8_t hash[16]) {
  if (!hash) return;
  uint8_t full[32];
  Sha256(static_cast<const uint8_t*>(bytes ? bytes : ""), bytes ? length : 0, full);
  std::memcpy(hash, full, 16);
}

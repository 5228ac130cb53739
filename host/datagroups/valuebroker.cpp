/*
 * Keeps one process-wide map from names to providers it owns: Register adds or replaces an entry,
 * Find lends a pointer, and Describe returns the first description a provider gives for the
 * instances of an element that it claims. A reset hook installed at static initialisation empties
 * the map, releasing rather than destroying providers whose vtable no longer lies in a mapped
 * library.
 */
#include <hsa/datagroups/valuebroker.h>

#include <hsa/datagroups/instance.h>

#include <hsa/core/internal/state.h>

#include <dlfcn.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <map>
#include <memory>
#include <vector>

namespace Corvane::Building::Quillstore {

namespace {

std::map<std::wstring, std::unique_ptr<InstanceValueProvider>>& Registry() {
  static std::map<std::wstring, std::unique_ptr<InstanceValueProvider>> r;
  return r;
}

// The host unloads applications before its modules are reset: a provider whose library is no
// longer mapped cannot be destroyed (its destructor is gone with it), so it is let go instead
// (and a sanitizer build's leak checker is told so).
void LetGo(InstanceValueProvider* provider) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(provider);
#else
  (void)provider;
#endif
}

void Clear() {
  for (auto& [name, provider] : Registry()) {
    Dl_info info;
    // The object's first word is read as its vtable pointer; dladdr answering 0 means no mapped
    // library holds it, so its destructor cannot run.
    const void* vtable = *reinterpret_cast<void* const*>(provider.get());
    if (dladdr(vtable, &info) == 0) LetGo(provider.release());
  }
  Registry().clear();
}

// The comma expression installs Clear during static initialisation; the flag itself is always
// true.
const bool g_resetHook = (hsa::core::RegisterResetHook(&Clear), true);

}  // namespace

InstanceValueProvider::~InstanceValueProvider() = default;

StatusInt Valuebroker::Register(const wchar_t* name, InstanceValueProvider* provider) {
  // Owning before the checks means a rejected provider is still deleted: Register(L"", p) deletes
  // p and returns HSA_ERROR.
  std::unique_ptr<InstanceValueProvider> owned(provider);
  if (!name || !*name || !owned) return HSA_ERROR;
  Registry()[name] = std::move(owned);
  return HSA_SUCCESS;
}

InstanceValueProvider* Valuebroker::Find(const wchar_t* name) {
  if (!name) return nullptr;
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second.get();
}

WString Valuebroker::Describe(const wchar_t* name, const KCElementDescr* element, const wchar_t* xpath) {
  InstanceValueProvider* p = Find(name);
  if (!p || !element || !xpath) return WString();
  CatalogCollection::CCatalogCollection collection(element);
  for (const auto& inst : collection.GetInstances()) {
    if (!p->IsProvided(inst.GetCatalogType().c_str(), inst.GetCatalogItem().c_str(), nullptr, nullptr, xpath)) continue;
    std::vector<wchar_t> buffer(1024, 0);
    if (p->DescribeValue(buffer.data(), buffer.size(), inst.GetCatalogType().c_str(), inst.GetCatalogItem().c_str(),
                         nullptr, nullptr, xpath)) {
      // Forces termination even if the provider filled all 1024 slots, cutting such a text to 1023
      // characters.
      buffer.back() = 0;
      return WString(buffer.data());
    }
  }
  return WString();
}

size_t Valuebroker::Count() { return Registry().size(); }

}  // namespace Corvane::Building::Quillstore

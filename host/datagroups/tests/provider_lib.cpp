// A value provider in a library of its own, loaded and unloaded by the registry test.
#include <hsa/datagroups/valuebroker.h>

namespace {

// Provider built into its own library: it claims every value yet formats and describes none, so
// Describe through it always yields an empty text.
class LibraryProvider : public Corvane::Building::Quillstore::InstanceValueProvider {
 public:
  bool HasValue(const wchar_t*, const wchar_t*, const wchar_t*) override { return true; }
  bool FormatValue(wchar_t*, size_t, const wchar_t*, const wchar_t*, const void*, const void*, const wchar_t*,
                   const wchar_t*) override {
    return false;
  }
  bool DescribeValue(wchar_t*, size_t, const wchar_t*, const wchar_t*, const void*, const void*,
                     const wchar_t*) override {
    return false;
  }
  bool IsProvided(const wchar_t*, const wchar_t*, const void*, const void*, const wchar_t*) override { return true; }
  const wchar_t* GetName() override { return L"LibraryProvider"; }
  void Refresh() override {}
};

}  // namespace

// C linkage and default visibility make it reachable from outside the library under this unmangled
// name.
extern "C" __attribute__((visibility("default"))) int RegisterLibraryProvider() {
  Corvane::Building::Quillstore::Valuebroker broker;
  auto* provider = new LibraryProvider;
  // Register owns the provider even on failure, and its registry is process-wide, so the local
  // broker may end here.
  return broker.Register(provider->GetName(), provider);
}

// A property provider with fixed rows: two complete properties and one without a value (an
// incomplete row the caller must skip but count). Nothing for a null element. Built twice more
// for the failures of a provider library: HSA_PROVIDER_NONE makes "CreateProvider" answer no
// provider, HSA_PROVIDER_NO_ENTRY leaves it out.
#include <hsa/dl/provider.h>

namespace {

struct Row {
  const wchar_t* set;
  const wchar_t* name;
  const wchar_t* type;
  const wchar_t* value;
};

constexpr Row kRows[] = {
    {L"Pset_HsaTestProvider", L"Supplier", L"string", L"HSA Test Supplies"},
    {L"Pset_HsaTestProvider", L"Length", L"bWorkingUnitsType", L"2500"},
    {L"Pset_HsaTestProvider", L"Note", L"string", nullptr},
};
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

class FixedEnumerator final : public PropertiesEnumerator {
 public:
  const wchar_t* GetCatalogType() override { return L"HsaTestType"; }
  const wchar_t* GetCatalogItem() override { return L"Default"; }
  bool MoveNext() override { return ++m_row < kRowCount; }
  const wchar_t* GetPropertySetName() override { return Current() ? Current()->set : nullptr; }
  const wchar_t* GetPropertyName() override { return Current() ? Current()->name : nullptr; }
  const wchar_t* GetValueType() override { return Current() ? Current()->type : nullptr; }
  const wchar_t* GetValue() override { return Current() ? Current()->value : nullptr; }
  void Release() override { delete this; }

 private:
  ~FixedEnumerator() = default;
  const Row* Current() const { return m_row >= 0 && m_row < kRowCount ? &kRows[m_row] : nullptr; }
  int m_row = -1;
};

class FixedProvider final : public PropertiesProvider {
 public:
  PropertiesEnumerator* CreateEnumerator(KCElementDescr* element) override {
    return element ? new FixedEnumerator : nullptr;
  }
};

}  // namespace

#if defined(HSA_PROVIDER_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) PropertiesProvider* CreateNothing() { return nullptr; }
#else
extern "C" __attribute__((visibility("default"))) PropertiesProvider* CreateProvider() {
#if defined(HSA_PROVIDER_NONE)
  return nullptr;
#else
  static FixedProvider provider;
  return &provider;
#endif
}
#endif

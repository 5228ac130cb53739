#pragma once
// A value provider for the host's property views: for a DataGroup catalog type
// and item, which IFC property the mapping tables fill and from which source.
// IFC4 mappings win over IFC2x3 ones; answers are cached for one (type, item).

#include <map>
#include <optional>
#include <string>

#include <hsa/datagroups/valuebroker.h>

namespace Corvane::IFC {

class CIFCMappedValueProvider : public Corvane::Building::Quillstore::InstanceValueProvider {
 public:
  CIFCMappedValueProvider() = default;
  ~CIFCMappedValueProvider() override = default;
  CIFCMappedValueProvider(const CIFCMappedValueProvider&) = delete;
  CIFCMappedValueProvider& operator=(const CIFCMappedValueProvider&) = delete;

  // property: the path "<set>/@<property>". The unnamed arguments are ignored.
  bool HasValue(const wchar_t* type, const wchar_t* item, const wchar_t* property) override;
  // "<label> =<source>", at most size-2 characters.
  bool FormatValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item, const void*, const void*,
                   const wchar_t* property, const wchar_t* label) override;
  // Message 128 with the source, at most size-1 characters.
  bool DescribeValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item, const void*, const void*,
                     const wchar_t* property) override;
  bool IsProvided(const wchar_t* type, const wchar_t* item, const void*, const void*, const wchar_t* property) override;
  const wchar_t* GetName() override { return L"IFCMappedValueProvider"; }
  // Drops the mapping tables and the cached answers.
  void Refresh() override;

 private:
  // The source text for the property, or null; an empty type has none.
  const std::wstring* Answer(const wchar_t* type, const wchar_t* item, const wchar_t* property);
  void Fill(const wchar_t* type, const wchar_t* item);
  void FillFrom(int scheme, const wchar_t* type, const wchar_t* item);

  bool m_cached = false;
  std::wstring m_type;
  std::optional<std::wstring> m_item;
  std::map<std::wstring, std::wstring> m_sources;
};

}  // namespace Corvane::IFC

// Registers one more provider with the host's registry; 0.
extern "C" int IFCMappedValueProviderRegister();

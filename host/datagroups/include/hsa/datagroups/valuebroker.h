#pragma once
// The value-provider registry: providers tell, for a catalog type, item and property path, a
// value or its description that the host's property views show beside the stored values.
#include <hsa/core/element.h>
#include <hsa/core/status.h>
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>

#include <cstddef>

namespace Corvane::Building::Quillstore {

class HSA_HOST_API InstanceValueProvider {
 public:
  virtual ~InstanceValueProvider();
  virtual bool HasValue(const wchar_t* type, const wchar_t* item, const wchar_t* property) = 0;
  virtual bool FormatValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item, const void* a5,
                           const void* a6, const wchar_t* property, const wchar_t* label) = 0;
  virtual bool DescribeValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item, const void* a5,
                             const void* a6, const wchar_t* property) = 0;
  virtual bool IsProvided(const wchar_t* type, const wchar_t* item, const void* a3, const void* a4,
                          const wchar_t* property) = 0;
  virtual const wchar_t* GetName() = 0;
  virtual void Refresh() = 0;
};

// A handle on the process-wide registry (emptied when the session is reset).
class HSA_HOST_API Valuebroker {
 public:
  // Takes the provider over; a second registration under the same name replaces (and deletes)
  // the first. HSA_ERROR (provider deleted) for a null or empty name.
  StatusInt Register(const wchar_t* name, InstanceValueProvider* provider);
  static InstanceValueProvider* Find(const wchar_t* name);
  // The provider's description of the property for the first data group of the element that it
  // provides (as the host's property view would ask); empty when none.
  static WString Describe(const wchar_t* name, const KCElementDescr* element, const wchar_t* xpath);
  static size_t Count();
};

}  // namespace Corvane::Building::Quillstore

#pragma once
// Platform classes of the host: configuration manager, element handles and their handlers.
#include <hsa/core/element.h>
#include <hsa/port/wstring.h>
#include <cstdint>

class PlxModelRef;

namespace Corvane::PlxPlatform {

class HSA_HOST_API ConfigurationManager {
 public:
  // As hsaSystem_getCfgVar; the level is journalled, not a filter.
  static StatusInt GetVariable(WString& value, const wchar_t* name, int level = -1);
};

class ElemDisplayParams {
 public:
  explicit ElemDisplayParams(int elementClass) : m_class(elementClass) {}
  int GetElementClass() const { return m_class; }

 private:
  int m_class;
};

class ElementHandle;

class HSA_HOST_API DisplayHandler {
 public:
  void GetElemDisplayParams(const ElementHandle& element, ElemDisplayParams& params) const;
};

class HSA_HOST_API Handler {
 public:
  virtual ~Handler() = default;
  // Null for non-graphic elements.
  virtual DisplayHandler* GetDisplayHandler() const { return m_display; }
  bool m_extended = false;
  DisplayHandler* m_display = nullptr;
};

// Handler of elements flagged "extended".
class HSA_HOST_API ExtendedElementHandler : public Handler {};

class HSA_HOST_API ElementHandle {
 public:
  ElementHandle() = default;
  ElementHandle(ElementRefBase* ref, PlxModelRef* model);
  // Takes a copy of the descriptor.
  ElementHandle(const KCElementDescr* descr, bool = false, bool = false);
  ~ElementHandle();
  ElementHandle(const ElementHandle& other);
  ElementHandle& operator=(const ElementHandle& other);

  bool IsValid() const { return m_descr != nullptr; }
  const KCElementDescr* GetElementDescrCP() const { return m_descr; }
  uint64_t GetElementId() const;
  ElementRefBase* GetElementRef() const { return m_ref; }
  PlxModelRef* GetModelRef() const { return m_model; }
  // Range rounded outward to integers: low x, y, z, high x, y, z.
  StatusInt GetIndexRange(int64_t range[6]) const;
  Handler& GetHandler() const;

 private:
  KCElementDescr* m_descr = nullptr;
  ElementRefBase* m_ref = nullptr;
  PlxModelRef* m_model = nullptr;
};

class HSA_HOST_API ElementHandlerManager {
 public:
  // Major handler id in the upper 16 bits (109 and 22272 are the framework's own).
  static uint32_t GetHandlerId(const ElementHandle& element);
  // The same for a descriptor, without the handle's copy of it.
  static uint32_t GetHandlerId(const KCElementDescr* descr);
};

}  // namespace Corvane::PlxPlatform

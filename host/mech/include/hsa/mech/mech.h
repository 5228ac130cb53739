#pragma once
// Mechanical components (an element's `mechanical` record): their ends, the connection cursor of
// each end and the element connected there. A connection counts only when both ends name each other.
#include <hsa/geomtypes.h>

#include <cstdint>
#include <vector>

class ElementRefBase;
class PlxModelRef;
struct KCElementDescr;

namespace Corvane::Building::Mechanical {

// Where an end sits: origin and rotation in active-model coordinates (UOR).
struct ConnectionCursor {
  DPoint3d origin;
  RotMatrix rotation;
  const DPoint3d& GetOrigin() const { return origin; }
  const RotMatrix& GetRotation() const { return rotation; }
};

// The element at the other end of a connection, in the same model reference.
struct ConnectedElement {
  ElementRefBase* elementRef = nullptr;
  PlxModelRef* modelRef = nullptr;
  int end = 0;  // the other element's end that meets this one
  ElementRefBase* GetElementRef() const { return elementRef; }
  PlxModelRef* GetModelRef() const { return modelRef; }
  bool IsValid() const { return elementRef && modelRef; }
};

namespace ComponentApi {
class HSA_HOST_API BMComponent {
 public:
  virtual ~BMComponent();
  int GetEndCount(bool = false) const { return static_cast<int>(m_cursors.size()); }

 protected:
  std::vector<ConnectionCursor> m_cursors;
};
}  // namespace ComponentApi

class HSA_HOST_API BMElement : public ComponentApi::BMComponent {
 public:
  // The stored element (elementRef) is read when given, else the descriptor as it stands; a
  // non-mechanical element has no ends.
  BMElement(const KCElementDescr* descr, ElementRefBase* elementRef, uint32_t position, PlxModelRef* model,
            bool = false);
  int GetType() const { return m_type; }  // 0: not mechanical
  // Null for an index out of range or an end without origin. Owned by this object.
  const ConnectionCursor* GetNthConnectionCursor(int index) const;
  // Null when the end is free, the other element is gone or does not name this end back.
  const ConnectedElement* GetNthConnectedElement(int index) const;

 private:
  int m_type = 0;
  std::vector<bool> m_placed;                 // false for an end without origin
  std::vector<ConnectedElement> m_connected;  // invalid entries for free ends
};

}  // namespace Corvane::Building::Mechanical

// The element's mechanical type; 0 when it is not mechanical (or the reference is null or deleted).
HSA_HOST_API int hsaBMechElementRef_getType(ElementRefBase* elementRef);

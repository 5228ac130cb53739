#pragma once
// Which host element became which IfcElement, for the space boundaries that
// name an element before it is written: such a boundary waits under the
// element's id path until the element is registered, and the two second-level
// boundaries of one element between the same two spaces are paired. Owned by
// the relationship collector, whose end reports the elements that never
// arrived (message 259) and leaves out the boundaries left without element.

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <ifc4/fwd.h>

struct vnidlist;

// An owned copy of a host id path (null for none).
class CIdPath {
 public:
  CIdPath() = default;
  explicit CIdPath(const vnidlist* path);
  CIdPath(CIdPath&&) = default;
  CIdPath& operator=(CIdPath&&) = default;
  const vnidlist* Get() const { return m_path.get(); }

 private:
  struct Free {
    void operator()(vnidlist* path) const;
  };
  std::unique_ptr<vnidlist, Free> m_path;
};

// A path names an element when its first id has a value (a virtual id has
// none).
bool IdPath_HasValue(const vnidlist* path);

// The host's order of id paths (values only), as keys.
struct IdPathLess {
  bool operator()(const CIdPath& a, const CIdPath& b) const;
};

class CElementRegistry {
 public:
  CElementRegistry() = default;
  // Message 259 once per element whose boundaries still wait (none after Finish).
  ~CElementRegistry();
  CElementRegistry(const CElementRegistry&) = delete;
  CElementRegistry& operator=(const CElementRegistry&) = delete;

  // The boundaries waiting for the element's id path get it as their bounding
  // element and become PHYSICAL.
  void Register(ifc4::IfcElement* element, const vnidlist* idPath);
  // A boundary without bounding element (no path, or a path without value) is
  // VIRTUAL; any other waits, NOTDEFINED, for its element.
  void AddWaitingBoundary(ifc4::IfcRelSpaceBoundary* boundary, const vnidlist* elementPath);
  // Once every element is written: message 259 once per element whose
  // boundaries still wait, and every boundary without its element (waiting, or
  // VIRTUAL) leaves the data set with its surface. A file's boundary must
  // name the element that bounds its space.
  void Finish();
  // The second boundary of an element between the same two spaces becomes the
  // counterpart of the first and the first of it; a third gives message 123.
  void AddCounterpart(ifc4::IfcRelSpaceBoundary2ndLevel* boundary, const vnidlist* spacePath,
                      const vnidlist* otherSpacePath, const vnidlist* elementPath);

 private:
  struct CounterpartLess {
    bool operator()(const std::tuple<CIdPath, CIdPath, CIdPath>& a,
                    const std::tuple<CIdPath, CIdPath, CIdPath>& b) const;
  };

  std::map<CIdPath, std::vector<ifc4::IfcRelSpaceBoundary*>, IdPathLess> m_waiting;
  std::vector<ifc4::IfcRelSpaceBoundary*> m_virtual;
  // (element, greater space, lesser space) -> the first boundary, or null once paired.
  std::map<std::tuple<CIdPath, CIdPath, CIdPath>, ifc4::IfcRelSpaceBoundary2ndLevel*, CounterpartLess> m_counterparts;
};

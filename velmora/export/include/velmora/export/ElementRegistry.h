#pragma once
// Which host element became which IfcElement, for the space boundaries that
// name an element before it is written: such a boundary waits under the
// element's id path until the element is registered, and each second-level
// boundary of an element between two spaces is paired with the one of the
// other space that faces it across the element. Owned by
// the relationship collector, whose end reports the elements that never
// arrived (message 259) and leaves out the boundaries left without element.

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <hsa/geomtypes.h>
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

// Where a second-level boundary lies: the unit normal of its surface (out of
// its space) and the centroid, in the host's coordinates.
struct BoundaryFace {
  DVec3d normal{0, 0, 0};
  DPoint3d centroid{0, 0, 0};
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
  // name the element that bounds its space. Then message 123 for each boundary
  // left without counterpart where the other space has boundaries of the
  // element: they were all taken by others.
  void Finish();
  // The boundary of an element at a space whose mate is the other space
  // becomes the counterpart of a boundary of that element at the other space
  // whose mate is this one, not yet paired, and that one of it: of those that
  // face it (antiparallel), the one nearest across their planes; without a
  // face on either side, the first. An element that bounds both spaces on
  // several faces (a wall turning a corner between them) pairs face by face.
  void AddCounterpart(ifc4::IfcRelSpaceBoundary2ndLevel* boundary, const vnidlist* spacePath,
                      const vnidlist* otherSpacePath, const vnidlist* elementPath,
                      const std::optional<BoundaryFace>& face = std::nullopt);

 private:
  struct CounterpartLess {
    bool operator()(const std::tuple<CIdPath, CIdPath, CIdPath>& a,
                    const std::tuple<CIdPath, CIdPath, CIdPath>& b) const;
  };

  struct Counterpart {
    ifc4::IfcRelSpaceBoundary2ndLevel* boundary = nullptr;
    std::optional<BoundaryFace> face;
    bool paired = false;
  };
  using CounterpartKey = std::tuple<CIdPath, CIdPath, CIdPath>;

  void ReportUnpaired();

  std::map<CIdPath, std::vector<ifc4::IfcRelSpaceBoundary*>, IdPathLess> m_waiting;
  std::vector<ifc4::IfcRelSpaceBoundary*> m_virtual;
  // (element, space, other space) -> the boundaries of the element at the space
  // whose mate is the other space, in the order they came.
  std::map<CounterpartKey, std::vector<Counterpart>, CounterpartLess> m_counterparts;
};

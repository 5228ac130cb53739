// Products of mechanical elements: a distribution port at each connection end of the element, and
// at save one IfcRelConnectsPorts per connection whose two elements were both exported.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <hsa/geomtypes.h>

class ElementRefBase;
class ListModel;
class PlxModelRef;
struct KCElementDescr;
namespace Corvane::Building::Mechanical {
struct ConnectionCursor;
}
namespace ifc2x3 {
class IfcDistributionPort;
class IfcElement;
class IfcProduct;
}  // namespace ifc2x3

class MechanicalConnections {
 public:
  // A host element at one side of a connection: its id, then its model as the attachment ids from
  // the master model down (empty for the master). Both are the same in every export, so that the
  // connections are written in the same order every time.
  struct End {
    uint64_t elementId = 0;
    std::vector<uint64_t> model;
    auto operator<=>(const End&) const = default;
  };
  // The lesser end first, so that both elements of a connection meet in one record.
  using Key = std::pair<End, End>;
  struct Place {
    ifc2x3::IfcProduct* product = nullptr;
    ifc2x3::IfcDistributionPort* port = nullptr;
  };
  using Record = std::array<Place, 2>;

  MechanicalConnections() = default;
  // For a product made from a host mechanical element: a port at each end the element has a
  // cursor for, and the connection at that end recorded.
  void AddElement(ifc2x3::IfcProduct* product, KCElementDescr* element);
  // Ports whose element left the data set go; then the ports of each record whose two places
  // are filled are connected (completion bar 249).
  void SavePass();
  // A product made before its placement has its ports waiting: once placed, they are placed
  // relative to it, each at the same frame in the world.
  void PlacePorts(const ifc2x3::IfcProduct* product);
  // Ports still waiting are placed as they can be (in world coordinates where their element has
  // no placement), before the data set is copied or saved.
  void PlaceWaitingPorts();
  // The product's ports take the GlobalIds the IFC4 export gives them, from the product's, once it
  // has its own (when it is added to the data set).
  void IdentifyPorts(const ifc2x3::IfcProduct* product);
  // The product's ports take their attributes from its element's data group, once its rows are
  // read (each named "Port <end>" until then); message 269 for a value an attribute refuses.
  void NamePorts(const ifc2x3::IfcProduct* product, ListModel* rows);

  // The records with a filled place, in the crash-recovery state file, and found again in the
  // restored data set: a place filled by a model walked before is final, an empty one may still
  // be filled by an element of a later model.
  void Dump(FILE* stream);
  // False when the table cannot be read back.
  bool Read(FILE* stream);

  static End EndOf(ElementRefBase* element, PlxModelRef* model);
  // "<element id>@<attachment id>.<attachment id>..." in the state file, and back.
  static std::wstring EndText(const End& end);
  static bool ParseEnd(const wchar_t* text, End& end);
  const std::map<Key, Record>& Connections() const { return m_connections; }

 private:
  struct WaitingPort {
    ifc2x3::IfcElement* element = nullptr;
    ifc2x3::IfcDistributionPort* port = nullptr;  // null once placed
    Transform frame;
  };
  // The port of one end, placed at once when its element has a placement (or placements are in
  // world coordinates), else waiting.
  ifc2x3::IfcDistributionPort* MakePort(ifc2x3::IfcElement* element,
                                        const Corvane::Building::Mechanical::ConnectionCursor& cursor);
  static void PlacePort(WaitingPort& waiting);

  std::map<Key, Record> m_connections;
  // In the order the ports were made, so that their placements are made in the same order every time.
  std::vector<WaitingPort> m_waiting;
  std::unordered_map<const ifc2x3::IfcProduct*, std::vector<size_t>> m_waitingOf;
  // The ports of each product not named yet, with the number of their end.
  std::unordered_map<const ifc2x3::IfcProduct*, std::vector<std::pair<int, ifc2x3::IfcDistributionPort*>>> m_unnamedOf;
  // The ports of each product not given their GlobalIds yet, with the number of their end.
  std::unordered_map<const ifc2x3::IfcProduct*, std::vector<std::pair<int, ifc2x3::IfcDistributionPort*>>>
      m_unidentifiedOf;
};

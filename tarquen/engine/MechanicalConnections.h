// Products of mechanical elements and their connections, related at save.
#pragma once

struct KCElementDescr;
namespace ifc2x3 {
class IfcProduct;
}

class MechanicalConnections {
 public:
  MechanicalConnections() = default;
  void AddElement(ifc2x3::IfcProduct* product, KCElementDescr* element);
  void SavePass();
};

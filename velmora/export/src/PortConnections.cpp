/*
 * Writes the ports of mechanical elements and the connections between them. ExportPorts is called
 * as each element is written: it makes one IfcDistributionPort per connection end, nests them
 * under the element, and sets port attributes from the element's property values. It then
 * registers each end that has a valid connected element under a key for the unordered pair of
 * element identities, so both elements of a connection fill the same entry. WriteConnections,
 * called once after all elements, pairs the ports of each entry and writes an IfcRelConnectsPorts
 * for each pair.
 */
#include <velmora/export/PortConnections.h>

#include <cmath>
#include <string>

#include <hostdata/Systems.h>
#include <hsa/core/output.h>
#include <hsa/datagroups/instance.h>
#include <hsa/mech/mech.h>
#include <hsa/port/text.h>
#include <ifc4/IfcDistributionElement.h>
#include <ifc4/IfcDistributionPort.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcRelConnectsPorts.h>
#include <ifc4/IfcRelNests.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportProps.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/SystemGroups.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/script/EntityAttrAccess.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::Building::Elements::BuildingEditElemHandle;
using Corvane::Building::Mechanical::BMElement;
using Corvane::Building::Mechanical::ConnectionCursor;
using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Port names are cut to this many characters.
constexpr size_t kPortNameLength = 79;

double Distance(const DPoint3d& a, const DPoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

void PortConnectionRegistry::ExportPorts(CExportAsIfcEntity* writer) {
  CExpKemEntity* exporter = writer ? writer->GetExporter() : nullptr;
  BuildingEditElemHandle* element = exporter ? exporter->GetExportItem() : nullptr;
  // Only elements the host gives a non-zero mechanical type get ports.
  if (!element || hsaBMechElementRef_getType(element->GetElementRef()) == 0) return;
  ExportElementPorts(writer);
}

void PortConnectionRegistry::ExportElementPorts(CExportAsIfcEntity* writer) {
  auto* object = rose_cast<ifc4::IfcDistributionElement>(writer->GetObject());
  if (!object) return;
  CExpKemEntity* exporter = writer->GetExporter();
  BuildingEditElemHandle* element = exporter->GetExportItem();
  const KCElementDescr* descr = element->GetElementDescrCP();
  ElementRefBase* ref = element->GetElementRef();
  PlxModelRef* model = element->GetModelRef();
  const BMElement mech(descr, ref, descr ? descr->filePos : 0, model, false);

  // One list per port attribute, holding that attribute's property values in end order;
  // values[row][end] is the value for that end.
  std::vector<WString> values[std::size(hostdata::PORT_ATTRIBUTES)];
  if (CExportProps* properties = exporter->GetPropertyExporter())
    for (size_t row = 0; row < std::size(hostdata::PORT_ATTRIBUTES); ++row)
      CExportProps::GetValueList(properties, hostdata::PORT_ATTRIBUTES[row].path, values[row]);

  CExportContext* context = CExportContext::GetCurrent();
  CRelationshipCollector* relationships = context ? context->Relationships() : nullptr;
  CSystemGroups* systems = relationships ? relationships->SystemCollector() : nullptr;
  const Identity own{element->GetElementId(), model};
  // A single nesting relation per element, made by CreatePort for the element's first port.
  ifc4::IfcRelNests* nests = nullptr;
  for (int end = 0; end < mech.GetEndCount(false); ++end) {
    const ConnectionCursor* cursor = mech.GetNthConnectionCursor(end);
    if (!cursor) continue;
    ifc4::IfcDistributionPort* port = CreatePort(writer, object, end, *cursor, nests);
    if (!port) continue;
    CEntityAttrAccess access(port);
    for (size_t row = 0; row < std::size(hostdata::PORT_ATTRIBUTES); ++row) {
      // An end with no value in a list leaves that attribute unset, without a message.
      if (values[row].size() <= static_cast<size_t>(end)) continue;
      RoseAttribute* attribute = access.FindAttribute(hostdata::PORT_ATTRIBUTES[row].attribute);
      // An attribute that is missing or rejects the text is reported with its name and end number,
      // and the port is still kept.
      if (!attribute || !access.SetAttributeText(values[row][end].c_str(), attribute))
        CMessageOut::Show(OutputMessagePriority::Error, MSG_PORT_ATTRIBUTE_FAILED,
                          hostdata::PORT_ATTRIBUTES[row].attribute, end);
    }
    if (systems && port->isset_SystemType()) systems->AddPortSystemType(object, port->SystemType());
    const auto* connected = mech.GetNthConnectedElement(end);
    // Ends without a valid connected element get a port but no connection.
    if (connected && connected->IsValid())
      RegisterConnection(own, object, Port{port, cursor->GetOrigin()},
                         Identity{elementRef_getElementId(connected->GetElementRef()), connected->GetModelRef()});
  }
}

ifc4::IfcDistributionPort* PortConnectionRegistry::CreatePort(CExportAsIfcEntity* writer,
                                                              ifc4::IfcObjectDefinition* object, int end,
                                                              const ConnectionCursor& cursor,
                                                              ifc4::IfcRelNests*& nests) {
  RoseDesign* design = object->Design();
  auto* port = ifc4::IfcDistributionPort::Create(design);
  // The port's global id is derived from its end and the element's GlobalId, or from empty text
  // when the element has none.
  port->Name(hostdata::PortName(end).substr(0, kPortNameLength));
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
    ids->Assign(port, hostdata::PortGuid(end, object->GlobalId() ? object->GlobalId() : ""));

  CLocalPlacement placement(hostdata::PortFrame(cursor));
  CLocalPlacement* parent = writer->GetExporter()->GetPlacement();
  // With no exporter placement, the port's placement is made without a parent.
  port->ObjectPlacement(placement.GetIfcLocalPlacement(parent, parent == nullptr));

  if (!nests) {
    nests = ifc4::IfcRelNests::Create(design);
    nests->Name("Ports");
    if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) ids->AssignFromName(nests, "Ports", object);
    nests->RelatingObject(object);
  }
  nests->init_RelatedObjects().push_back(port);
  return port;
}

int PortConnectionRegistry::OrderKey(const Identity& own, const Identity& other, Key& key) {
  // Example: with A < B, A registers into slot 0 of key {A, B}; B's registration (own B, other A)
  // gives the same key and slot 1. Equal identities both land in slot 0.
  const bool ownFirst = !(other < own);
  key = ownFirst ? Key{own, other} : Key{other, own};
  return ownFirst ? 0 : 1;
}

void PortConnectionRegistry::RegisterConnection(const Identity& own, ifc4::IfcObjectDefinition* object,
                                                const Port& port, const Identity& other) {
  Key key;
  const int end = OrderKey(own, other, key);
  Entry& entry = m_entries[key];
  // Each element of a pair writes only its own slot, so the entry is complete once both have been
  // exported.
  entry.objects[end] = object;
  // Several ends of one element connected to the same neighbour gather in one slot.
  entry.ports[end].push_back(port);
}

// First pass: each port of the first element takes the first unused port of the second within
// tolerance. Example: first ports at (0,0,0) and (5,0,0) and second ports at (9,9,9) and (5,0,0)
// pair the second of each by distance, then pair the first of each in the second pass.
std::vector<std::pair<size_t, size_t>> PortConnectionRegistry::PairPorts(const Entry& entry, double tolerance) {
  const auto& first = entry.ports[0];
  const auto& second = entry.ports[1];
  std::vector<bool> firstUsed(first.size()), secondUsed(second.size());
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < first.size(); ++i)
    for (size_t j = 0; j < second.size(); ++j)
      if (!secondUsed[j] && Distance(first[i].origin, second[j].origin) <= tolerance) {
        pairs.emplace_back(i, j);
        firstUsed[i] = secondUsed[j] = true;
        break;
      }
  // Ends that do not meet are paired in the order they were registered.
  size_t j = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (firstUsed[i]) continue;
    while (j < second.size() && secondUsed[j]) ++j;
    // Once the second element's ports run out, the remaining ports of the first stay unpaired.
    if (j == second.size()) break;
    pairs.emplace_back(i, j);
    secondUsed[j] = true;
  }
  return pairs;
}

void PortConnectionRegistry::WriteConnection(const Entry& entry, double tolerance) {
  // A connection to an element that was never exported has an empty slot, and nothing is written
  // for it.
  if (!entry.objects[0] || !entry.objects[1]) return;
  for (const auto& [i, j] : PairPorts(entry, tolerance)) {
    ifc4::IfcDistributionPort* relating = entry.ports[0][i].port;
    ifc4::IfcDistributionPort* related = entry.ports[1][j].port;
    auto* relation = ifc4::IfcRelConnectsPorts::Create(relating->Design());
    relation->RelatingPort(relating);
    relation->RelatedPort(related);
    if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
      ids->AssignFromName(relation, relating->GlobalId(), related);
  }
}

void PortConnectionRegistry::WriteConnections() {
  CString text;
  CMessageOut::Format(text, MSG_CONNECTIVITY);
  HsaCompletionBar* bar = hsaDialog_completionBarOpen(text);
  const size_t count = m_entries.size();
  const double tolerance = CExpKemEntity::PointTolerance();
  size_t k = 0;
  int shown = -1;
  for (const auto& [key, entry] : m_entries) {
    // Inside the loop count is at least 1, so there is no division by zero; with 3 entries the bar
    // shows 33, 66 and 100.
    const int percent = static_cast<int>(++k * 100 / count);
    // The bar is updated only when the whole percent changes, and the connections are written even
    // when the bar could not be opened.
    if (bar && percent != shown) {
      hsaDialog_completionBarUpdate(bar, nullptr, percent);
      shown = percent;
    }
    WriteConnection(entry, tolerance);
  }
  if (bar) hsaDialog_completionBarClose(bar);
}

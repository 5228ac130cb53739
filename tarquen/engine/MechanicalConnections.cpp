/*
 * Turns the connections of host mechanical elements into IFC2x3 ports and port-to-port relations
 * while exporting. AddElement makes one IfcDistributionPort per connection end that has a cursor,
 * links it to its IfcElement, and files it under a key of both ends (element id @ model attachment
 * path). Whichever of two connected elements comes first, the pair fills the two places of one
 * record. Ports wait for their element's placement (PlacePorts), take GlobalIds from their
 * product's GlobalId (IdentifyPorts) and attribute values from its property rows (NamePorts).
 * SavePass writes an IfcRelConnectsPorts per record with both places live, and Dump and Read carry
 * records across a text stream.
 */
#include "engine/MechanicalConnections.h"

#include <cwchar>
#include <string>
#include <unordered_map>

#include <hostdata/Systems.h>
#include <hsa/core/element.h>
#include <hsa/framework/ids.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/mech/mech.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "ifc2x3/IfcDistributionPort.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcRelConnectsPortToElement.h"
#include "ifc2x3/IfcRelConnectsPorts.h"

using Corvane::CvConsole;
using Corvane::Building::Mechanical::BMElement;
using Corvane::Building::Mechanical::ConnectionCursor;
using Corvane::IFC::CMessageOut;

namespace {

// Read parses the header with "*   %d connections", so the text before the count must stay as it
// is.
constexpr const wchar_t* STATE_COUNT =
    L"*   %d connections (element@model element@model : GlobalIDs of products and ports) *\n";
// Buffer size, terminator included, for each line that Read takes back.
constexpr int LINE_CHARS = 1024;
// Dump writes it for both the product and the port of a place that is not live. Read takes the
// pair "- -" as a place still empty.
constexpr const wchar_t* EMPTY_PLACE = L"-";  // a place no product has taken yet

// Both the product and the port must be set, and neither may be in the trash.
bool Live(const MechanicalConnections::Place& place) {
  return place.product && place.port && !place.product->IsTrashed() && !place.port->IsTrashed();
}

// The ports of products that left the data set, or whose relation to their element went with it.
void DropOrphanedPorts(RoseDesign* design) {
  // Relations whose element is missing or trashed go to the trash.
  RoseCursor relations(design, ifc2x3::IfcRelConnectsPortToElement::Domain());
  while (RoseObject* object = relations.Next()) {
    auto* relation = rose_cast<ifc2x3::IfcRelConnectsPortToElement>(object);
    ifc2x3::IfcElement* element = relation ? relation->RelatedElement() : nullptr;
    if (relation && (!element || element->IsTrashed())) relation->MoveToTrash();
  }
  RoseCursor ports(design, ifc2x3::IfcDistributionPort::Domain());
  while (RoseObject* object = ports.Next()) {
    auto* port = rose_cast<ifc2x3::IfcDistributionPort>(object);
    // A port still named as RelatingPort by any relation is kept.
    if (!port || !port->UsedIn(ifc2x3::IfcRelConnectsPortToElement::Domain(), "RelatingPort").empty()) continue;
    ifc2x3::IfcObjectPlacement* placement = port->ObjectPlacement();
    // The placement is taken before it is unset and is released only after the port is trashed, so
    // the trashed port no longer refers to what is given back.
    port->unset_ObjectPlacement();
    port->MoveToTrash();
    if (PlacementContext* placements = PlacementContext::GetCurrent(); placements && placement)
      placements->ReleasePlacement(placement);
  }
}

// The GlobalId of the GUID, through the ids the entity keeps.
void SetGuid(ifc2x3::IfcRoot* root, const GUID& guid) {
  // A fresh id list carries the GUID to the entity through SetHostIdList, and the local list is
  // freed after. If the list cannot be built, the entity keeps its ids.
  vnidlist* ids = nullptr;
  if (hsaVNIdList_construct(&ids, 0) != 0) return;
  hsaVNId_setGuid(hsaVNIdList_getId(ids, 0), &guid);
  root->SetHostIdList(ids, false);
  hsaVNIdList_free(&ids);
}

std::wstring GlobalIdOf(const ifc2x3::IfcRoot* root) {
  // A missing GlobalId gives empty text.
  return std::wstring(wcs2ifc_Decode(root->GlobalId() ? root->GlobalId() : "", CP_UTF8).c_str());
}

}  // namespace

ifc2x3::IfcDistributionPort* MechanicalConnections::MakePort(ifc2x3::IfcElement* element,
                                                             const ConnectionCursor& cursor) {
  RoseDesign* design = CurrentModelContext_getDesign();
  auto* port = ifc2x3::IfcDistributionPort::Create(design);
  port->InitGlobalIdAndOwner();
  // The port's frame is computed from the cursor now, even if the port has to wait for placement.
  WaitingPort waiting{element, port, hostdata::PortFrame(cursor)};
  const PlacementContext* placements = PlacementContext::GetCurrent();
  // A product is made before it is placed: its ports wait for its placement to be relative to it.
  if (element->ObjectPlacement() || (placements && placements->m_useWcs)) {
    PlacePort(waiting);
  } else {
    // The index is taken before the push, so it is the new entry's position in m_waiting;
    // PlacePorts finds the element's entries through it.
    m_waitingOf[element].push_back(m_waiting.size());
    m_waiting.push_back(waiting);
  }
  // The port-to-element relation is made at once, whether the port was placed or is waiting.
  auto* relation = ifc2x3::IfcRelConnectsPortToElement::Create(design);
  relation->InitGlobalIdAndOwner();
  relation->RelatingPort(port);
  relation->RelatedElement(element);
  return port;
}

void MechanicalConnections::PlacePort(WaitingPort& waiting) {
  ifc2x3::IfcDistributionPort* port = waiting.port;
  // The entry's port is nulled first, so an entry is placed at most once even when both PlacePorts
  // and PlaceWaitingPorts reach it.
  waiting.port = nullptr;
  if (!port || port->IsTrashed() || waiting.element->IsTrashed()) return;
  // Without a placement context, or when it gives no local placement, the port stays unplaced.
  if (PlacementContext* placements = PlacementContext::GetCurrent())
    if (ifc2x3::IfcLocalPlacement* placement = placements->GetLocalPlacement(&waiting.frame, waiting.element, false))
      port->ObjectPlacement(placement);
}

void MechanicalConnections::PlacePorts(const ifc2x3::IfcProduct* product) {
  if (m_waitingOf.empty()) return;
  const auto found = m_waitingOf.find(product);
  if (found == m_waitingOf.end()) return;
  // Only the map entry is erased. m_waiting keeps its entries with their ports nulled, so the
  // indices held for other elements stay valid.
  for (const size_t index : found->second) PlacePort(m_waiting[index]);
  m_waitingOf.erase(found);
}

void MechanicalConnections::PlaceWaitingPorts() {
  // Ports whose element was never placed are tried one last time here, and then both waiting
  // structures are emptied.
  for (WaitingPort& waiting : m_waiting) PlacePort(waiting);
  m_waiting.clear();
  m_waitingOf.clear();
}

std::wstring MechanicalConnections::EndText(const End& end) {
  std::wstring text = std::to_wstring(end.elementId).append(L"@");
  for (size_t i = 0; i < end.model.size(); ++i) text.append(i ? L"." : L"").append(std::to_wstring(end.model[i]));
  return text;
}

bool MechanicalConnections::ParseEnd(const wchar_t* text, End& end) {
  wchar_t* rest = nullptr;
  end.elementId = std::wcstoull(text, &rest, 10);
  if (rest == text || *rest != L'@') return false;
  end.model.clear();
  for (const wchar_t* at = rest + 1; *at;) {
    end.model.push_back(std::wcstoull(at, &rest, 10));
    if (rest == at || (*rest && *rest != L'.')) return false;
    at = *rest ? rest + 1 : rest;
  }
  return true;
}

MechanicalConnections::End MechanicalConnections::EndOf(ElementRefBase* element, PlxModelRef* model) {
  End end;
  end.elementId = elementRef_getElementId(element);
  // Walks up the model references and puts each attachment id in front, so the path runs outermost
  // first. The root model, which has no parent, adds nothing.
  for (PlxModelRef* m = model; m && hsaModelRef_getParent(m); m = hsaModelRef_getParent(m))
    end.model.insert(end.model.begin(), hsaModelRef_getAttachmentID(m));
  return end;
}

void MechanicalConnections::AddElement(ifc2x3::IfcProduct* product, KCElementDescr* element) {
  // Only elements whose mechanical type is not 0 and products that are IfcElement get ports.
  if (!product || !element || hsaBMechElementRef_getType(element->elementRef) == 0) return;
  auto* owner = rose_cast<ifc2x3::IfcElement>(product);
  if (!owner) return;
  const BMElement mechanical(element, element->elementRef, elementRef_getFilePos(element->elementRef),
                             element->modelRef, false);
  const End own = EndOf(element->elementRef, element->modelRef);
  for (int end = 0; end < mechanical.GetEndCount(false); ++end) {
    const ConnectionCursor* cursor = mechanical.GetNthConnectionCursor(end);
    // An end without a cursor gets no port and no record.
    if (!cursor) continue;
    ifc2x3::IfcDistributionPort* port = MakePort(owner, *cursor);
    port->Name(hostdata::PortName(end));
    // Each port is queued for naming and for its GlobalId, keyed by product and paired with its
    // end number.
    m_unnamedOf[product].emplace_back(end, port);
    m_unidentifiedOf[product].emplace_back(end, port);
    const auto* connected = mechanical.GetNthConnectedElement(end);
    // An end that leads nowhere valid still has its port, but it takes part in no record.
    if (!connected || !connected->IsValid()) continue;
    const End other = EndOf(connected->GetElementRef(), connected->GetModelRef());
    // The smaller end goes first in the key. Element 5 meeting 9 files {5, 9} in place 0; when 9
    // comes later it files the same key in place 1, filling the one record.
    const bool ownFirst = !(other < own);
    Record& record = m_connections[ownFirst ? Key{own, other} : Key{other, own}];
    record[ownFirst ? 0 : 1] = Place{product, port};
  }
}

void MechanicalConnections::IdentifyPorts(const ifc2x3::IfcProduct* product) {
  // A product without a GlobalId keeps its entries for a later call.
  if (m_unidentifiedOf.empty() || !product->GlobalId()) return;
  const auto found = m_unidentifiedOf.find(product);
  if (found == m_unidentifiedOf.end()) return;
  for (const auto& [end, port] : found->second)
    if (!port->IsTrashed()) SetGuid(port, hostdata::PortGuid(end, product->GlobalId()));
  m_unidentifiedOf.erase(found);
}

void MechanicalConnections::NamePorts(const ifc2x3::IfcProduct* product, ListModel* rows) {
  const auto found = m_unnamedOf.find(product);
  if (found == m_unnamedOf.end()) return;
  // The entries are moved out and erased first, so a product's ports are named once, even when no
  // rows are given.
  const std::vector<std::pair<int, ifc2x3::IfcDistributionPort*>> ports = std::move(found->second);
  m_unnamedOf.erase(found);
  for (const hostdata::PortAttribute& source : hostdata::PORT_ATTRIBUTES) {
    const wchar_t* value = nullptr;
    // Each attribute the ports can take is read from its path in the product's property rows; a
    // missing value skips it.
    if (!rows || DataGroupListModel_getPropertyByPath(rows, source.path, &value, nullptr, nullptr, nullptr) != 0 ||
        !value)
      continue;
    // The value is split into a list indexed by end number: with three values, end 1 takes
    // values[1] and end 3 takes nothing.
    const std::vector<std::wstring> values = hostdata::ValueList(value);
    for (const auto& [end, port] : ports) {
      // IFC2x3 ports have no SystemType: their system is the group they are assigned to.
      if (static_cast<size_t>(end) >= values.size() || port->IsTrashed() ||
          !port->RoseObject::Domain()->FindAttribute(wcs2ifc_Utf8(source.attribute)))
        continue;
      if (!CEntityAttrAccess(port, 0).SetText(source.attribute, values[end].c_str()))
        CMessageOut::Show(Corvane::IFC::OutputMessagePriority::Error, MSG_PORT_ATTRIBUTE_FAILED,
                          std::wstring(source.attribute), end);
    }
  }
}

void MechanicalConnections::SavePass() {
  RoseDesign* design = CurrentModelContext_getDesign();
  // Waiting ports are placed before orphans are dropped, and only records whose places are still
  // live after both steps are written.
  PlaceWaitingPorts();
  DropOrphanedPorts(design);
  CString title;
  CMessageOut::Format(title, MSG_CONNECTIVITY);
  HsaCompletionBar* bar = hsaDialog_completionBarOpen(title);
  const size_t count = m_connections.size();
  size_t k = 0;
  int shown = -1;
  for (const auto& [key, record] : m_connections) {
    // Percent of records visited: with 3 records, 33, 66 and 100. The bar is updated only when the
    // number changes. With no records the loop does not run, so nothing is divided by zero.
    const int percent = static_cast<int>(++k * 100 / count);
    if (bar && percent != shown) {
      hsaDialog_completionBarUpdate(bar, nullptr, percent);
      shown = percent;
    }
    // A record with an empty or dead place, such as one whose other end was never exported, writes
    // no relation.
    if (!Live(record[0]) || !Live(record[1])) continue;
    auto* connection = ifc2x3::IfcRelConnectsPorts::Create(design);
    connection->InitGlobalIdAndOwner();
    connection->RelatingPort(record[0].port);
    connection->RelatedPort(record[1].port);
  }
  if (bar) hsaDialog_completionBarClose(bar);
}

void MechanicalConnections::Dump(FILE* stream) {
  if (!stream) return;
  // A record of one place waits for an element of a later model: it is kept as it stands.
  int count = 0;
  // Counts records with at least one live place, the same test that chooses the lines below, so
  // the header count matches the lines Read will take.
  for (const auto& [key, record] : m_connections) count += Live(record[0]) || Live(record[1]) ? 1 : 0;
  CvConsole::FWPrintf(stream, STATE_COUNT, count);
  const auto ids = [](const Place& place) {
    return Live(place) ? GlobalIdOf(place.product).append(L" ").append(GlobalIdOf(place.port))
                       : std::wstring(EMPTY_PLACE).append(L" ").append(EMPTY_PLACE);
  };
  for (const auto& [key, record] : m_connections) {
    if (!Live(record[0]) && !Live(record[1])) continue;
    CvConsole::FWPrintf(stream, L"       %ls %ls : %ls %ls\n", EndText(key.first).c_str(), EndText(key.second).c_str(),
                        ids(record[0]).c_str(), ids(record[1]).c_str());
  }
}

bool MechanicalConnections::Read(FILE* stream) {
  m_connections.clear();
  m_waiting.clear();
  m_waitingOf.clear();
  m_unidentifiedOf.clear();
  if (!stream) return false;
  wchar_t line[LINE_CHARS];
  int count = 0;
  // The header must give the count, or nothing is read. The stored records and the waiting and
  // unidentified ports are all emptied even then.
  if (!pw::Fgetws(line, LINE_CHARS, stream) || std::swscanf(line, L"*   %d connections", &count) != 1) return false;
  // Ports are products too: one index of the data set's products by GlobalId.
  std::unordered_map<std::string, ifc2x3::IfcProduct*> products;
  // The GlobalId index is built only when there are records to resolve. try_emplace keeps the
  // first product met for each GlobalId.
  if (count > 0) {
    RoseCursor cursor(CurrentModelContext_getDesign(), ifc2x3::IfcProduct::Domain());
    while (RoseObject* object = cursor.Next())
      if (auto* product = rose_cast<ifc2x3::IfcProduct>(object); product && product->GlobalId())
        products.try_emplace(product->GlobalId(), product);
  }
  const auto find = [&products](const wchar_t* globalId) -> ifc2x3::IfcProduct* {
    const auto found = products.find(wcs2ifc_Utf8(globalId));
    return found != products.end() ? found->second : nullptr;
  };
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    wchar_t ends[2][256] = {}, ids[4][256] = {};
    Key key;
    // A line must give exactly two ends and four ids, each at most 255 characters, and both ends
    // must parse.
    const bool read = pw::Fgetws(line, LINE_CHARS, stream) &&
                      std::swscanf(line, L" %255ls %255ls : %255ls %255ls %255ls %255ls", ends[0], ends[1], ids[0],
                                   ids[1], ids[2], ids[3]) == 6 &&
                      ParseEnd(ends[0], key.first) && ParseEnd(ends[1], key.second);
    Record record;
    bool found = read;
    for (size_t side = 0; found && side < record.size(); ++side) {
      const wchar_t* product = ids[2 * side];
      const wchar_t* port = ids[2 * side + 1];
      // A "- -" place is left empty, so a later AddElement of that end can fill it.
      if (std::wcscmp(product, EMPTY_PLACE) == 0 && std::wcscmp(port, EMPTY_PLACE) == 0) continue;
      record[side] = Place{find(product), rose_cast<ifc2x3::IfcDistributionPort>(find(port))};
      // A place that is named must resolve to a live product and a live port. One that does not
      // drops the whole record.
      found = Live(record[side]);
    }
    // Unreadable lines, places that do not resolve and records with both places empty are dropped,
    // and the answer becomes false.
    if (!found || (!Live(record[0]) && !Live(record[1]))) {
      complete = false;
      continue;
    }
    // The key read from the file matches the one AddElement will build for the other end's
    // element.
    m_connections[key] = record;
  }
  // True only when every counted line gave a record.
  return complete;
}

/*
 * Provides the hsaXMLDom C functions on top of pw::XmlDocument. A dom owns its document and a map
 * from each node's identity to one handle, so the same node always returns the same pointer; node
 * lists only point to those handles. Loading new XML clears the map, and the dom frees all its
 * handles when destroyed. String results go into the caller's WString through Out. Fragment lists
 * are built from an element's "xmlFragments" JSON array, filtered by app id and type.
 */
#include <hsa/xml/dom.h>

#include <hsa/port/text.h>
#include <hsa/xml/xml.h>

#include <hsa/core/internal/elements.h>

#include <memory>
#include <unordered_map>
#include <vector>

struct HsaXmlNode {
  // The owning dom lets node functions find the handle map and lets appends reject a parent that
  // belongs to another dom.
  HsaXmlDom* dom = nullptr;
  pw::XmlNode node;
};

struct HsaXmlDom {
  pw::XmlDocument doc;
  // Owns every handle; loadXml and destroy free them, so earlier node pointers must not be used
  // after either.
  std::unordered_map<const void*, std::unique_ptr<HsaXmlNode>> handles;

  // One handle per node, so handles compare equal when their nodes do.
  HsaXmlNode* Handle(const pw::XmlNode& n) {
    // A null node maps to a null handle, so "not found" becomes nullptr for the caller.
    if (n.IsNull()) return nullptr;
    // operator[] makes an empty slot the first time an identity is seen; the next line fills it
    // once.
    auto& slot = handles[n.Identity()];
    if (!slot) slot.reset(new HsaXmlNode{this, n});
    return slot.get();
  }
};

struct HsaXmlNodeList {
  // Borrowed from the dom's map: freeing the list leaves the nodes alone.
  std::vector<HsaXmlNode*> nodes;
};

struct HsaXmlFragment {
  // Fragments without an appId or type in the data get 0 here too.
  int appId = 0;
  int type = 0;
  std::wstring text;
};

struct HsaXmlFragmentList {
  std::vector<HsaXmlFragment> items;
};

namespace {

// Returns null if dom or xpath is missing or the XPath reports an error; no match gives an empty
// list, not null.
XmlNodeListP MakeList(HsaXmlDom* dom, const pw::XmlNode& context, const wchar_t* xpath) {
  if (!dom || !xpath) return nullptr;
  std::wstring error;
  std::vector<pw::XmlNode> found = context.SelectNodes(xpath, &error);
  if (!error.empty()) return nullptr;
  auto* list = new HsaXmlNodeList;
  for (const auto& n : found) list->nodes.push_back(dom->Handle(n));
  return list;
}

// The text is moved into the caller's string; a null destination is an error.
StatusInt Out(WString* out, std::wstring text) {
  if (!out) return HSA_ERROR;
  *out = std::move(text);
  return HSA_SUCCESS;
}

}  // namespace

// The parameters are ignored; every dom starts empty.
XmlDomP hsaXMLDom_createWithParameters(int, int, int, bool, bool) { return new HsaXmlDom; }

void hsaXMLDom_destroy(XmlDomP dom) { delete dom; }

StatusInt hsaXMLDom_loadXml(XmlDomP dom, const wchar_t* xml, WString* error) {
  if (!dom || !xml) return HSA_ERROR;
  // Handles are cleared before parsing, whether or not the parse succeeds.
  dom->handles.clear();
  const bool ok = dom->doc.LoadText(xml);
  // On success the error string is set to empty, so an old message does not remain.
  if (error) *error = ok ? std::wstring() : dom->doc.ParseError();
  return ok ? HSA_SUCCESS : HSA_ERROR;
}

XmlDomNodeP hsaXMLDom_getDocumentElement(XmlDomP dom) {
  return dom ? dom->Handle(dom->doc.DocumentElement()) : nullptr;
}

XmlDomNodeP hsaXMLDom_appendElement(XmlDomP dom, XmlDomNodeP parent, const wchar_t* name) {
  // A null parent appends under the document node, making a top-level element.
  if (!dom || !name || (parent && parent->dom != dom)) return nullptr;
  const pw::XmlNode at = parent ? parent->node : dom->doc.DocumentNode();
  return dom->Handle(at.AppendElement(name));
}

XmlDomNodeP hsaXMLDom_insertFragment(XmlDomP dom, XmlDomNodeP parent, const wchar_t* xml) {
  if (!dom || !xml || (parent && parent->dom != dom)) return nullptr;
  const pw::XmlNode at = parent ? parent->node : dom->doc.DocumentElement();
  // Without a document element, for example before any load, nothing can be inserted.
  if (!at.IsElement()) return nullptr;
  pw::XmlDocument fragment;
  // The fragment is parsed into its own document, and its root is copied under at.
  if (!fragment.LoadText(xml)) return nullptr;
  return dom->Handle(at.AppendCopy(fragment.DocumentElement()));
}

StatusInt hsaXMLDom_getXml(XmlDomP dom, WString* xml) { return dom ? Out(xml, dom->doc.Xml()) : HSA_ERROR; }

StatusInt hsaXMLDomNode_getXml(XmlDomNodeP node, WString* xml) {
  return node ? Out(xml, node->node.OuterXml()) : HSA_ERROR;
}

XmlDomNodeP hsaXMLDom_selectSingleNode(XmlDomP dom, const wchar_t* xpath) {
  if (!dom || !xpath) return nullptr;
  return dom->Handle(dom->doc.SelectSingleNode(xpath));
}

XmlDomNodeP hsaXMLDom_selectSingleNode(XmlDomNodeP node, const wchar_t* xpath) {
  if (!node || !xpath) return nullptr;
  // The handle's own dom maps the result, so the handle comes from the same map as its node.
  return node->dom->Handle(node->node.SelectSingleNode(xpath));
}

XmlNodeListP hsaXMLDom_selectNodes(XmlDomP dom, const wchar_t* xpath) {
  // The search starts from the document node, so absolute and relative XPaths both start at the
  // top.
  return dom ? MakeList(dom, dom->doc.DocumentNode(), xpath) : nullptr;
}

XmlNodeListP hsaXMLDom_selectNodes(XmlDomNodeP node, const wchar_t* xpath) {
  return node ? MakeList(node->dom, node->node, xpath) : nullptr;
}

int hsaXMLNodeList_getCount(XmlNodeListP list) { return list ? static_cast<int>(list->nodes.size()) : 0; }

XmlDomNodeP hsaXMLNodeList_getNode(XmlNodeListP list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->nodes.size())) return nullptr;
  return list->nodes[static_cast<size_t>(index)];
}

void hsaXMLNodeList_free(XmlNodeListP list) { delete list; }

// A missing attribute is an error. A null value or maxChars <= 0 only checks that it exists;
// otherwise the value is copied and cut to maxChars.
StatusInt hsaXMLDomElement_getAttribute(XmlDomNodeP element, const wchar_t* name, wchar_t* value, int maxChars) {
  if (!element || !name || !element->node.IsElement()) return HSA_ERROR;
  const auto v = element->node.Attribute(name);
  if (!v) return HSA_ERROR;
  if (value && maxChars > 0) pw::CopyTruncUtf16(value, static_cast<size_t>(maxChars), v->c_str());
  return HSA_SUCCESS;
}

StatusInt hsaXMLDomElement_setAttribute(XmlDomNodeP element, const wchar_t* name, const wchar_t* value) {
  if (!element || !name || !value) return HSA_ERROR;
  return element->node.SetAttribute(name, value) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaXMLDomNode_getValue(XmlDomNodeP node, WString* value) {
  // Only attribute and text nodes have a value here; elements use hsaXMLDomElement_getValue.
  if (!node || !(node->node.IsAttribute() || node->node.IsText())) return HSA_ERROR;
  return Out(value, node->node.Text());
}

StatusInt hsaXMLDomElement_getValue(XmlDomNodeP element, WString* value) {
  if (!element || !element->node.IsElement()) return HSA_ERROR;
  return Out(value, element->node.Text());
}

StatusInt hsaXMLDomNode_setValue(XmlDomNodeP node, const wchar_t* value) {
  if (!node || !value) return HSA_ERROR;
  return node->node.SetText(value) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaXMLDomNode_getName(XmlDomNodeP node, WString* name) {
  return node ? Out(name, node->node.Name()) : HSA_ERROR;
}

StatusInt hsaXMLFragmentList_extractFromElementByAppIDAndType(const KCElementDescr* element, int appId, int type,
                                                              XmlFragmentListP* out) {
  if (!out) return HSA_ERROR;
  *out = nullptr;
  if (!element) return HSA_ERROR;
  const hsa::core::ojson* data = hsa::core::Data(element->el);
  // No data or no "xmlFragments" array is success with out still null, the same as no matches.
  if (!data) return HSA_SUCCESS;
  const auto it = data->find("xmlFragments");
  if (it == data->end() || !it->is_array()) return HSA_SUCCESS;
  auto list = std::make_unique<HsaXmlFragmentList>();
  for (const auto& f : *it) {
    // Entries that are not objects or have no string "xml" are skipped.
    if (!f.is_object() || !f.contains("xml") || !f["xml"].is_string()) continue;
    // A missing or non-integer appId counts as 0, so such fragments match only appId 0; type works
    // the same way.
    const int a = f.contains("appId") && f["appId"].is_number_integer() ? f["appId"].get<int>() : 0;
    const int t = f.contains("type") && f["type"].is_number_integer() ? f["type"].get<int>() : 0;
    if (a != appId || t != type) continue;
    list->items.push_back({a, t, pw::FromUtf8(f["xml"].get<std::string>())});
  }
  // With no matches out stays null, and getCount on null gives 0.
  if (!list->items.empty()) *out = list.release();
  return HSA_SUCCESS;
}

int hsaXMLFragmentList_getCount(XmlFragmentListP list) { return list ? static_cast<int>(list->items.size()) : 0; }

XmlFragmentP hsaXMLFragmentList_getFragment(XmlFragmentListP list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->items.size())) return nullptr;
  // The pointer points into the list and is valid until the list is freed.
  return &list->items[static_cast<size_t>(index)];
}

void hsaXMLFragmentList_free(XmlFragmentListP* list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

StatusInt hsaXMLFragment_getText(XmlFragmentP fragment, WString* text) {
  return fragment ? Out(text, fragment->text) : HSA_ERROR;
}

// The stored text is parsed again on every call; text that is not well-formed gives an error.
StatusInt hsaXMLFragment_getRootName(XmlFragmentP fragment, WString* name) {
  if (!fragment) return HSA_ERROR;
  pw::XmlDocument doc;
  if (!doc.LoadText(fragment->text)) return HSA_ERROR;
  return Out(name, doc.DocumentElement().Name());
}

#pragma once
// The host's XML tools: documents built and queried by XPath through opaque handles, and the
// XML fragments stored on elements. Node handles belong to their document and live as long as
// it; lists belong to the caller.
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>

struct KCElementDescr;
struct HsaXmlDom;
struct HsaXmlNode;
struct HsaXmlNodeList;
struct HsaXmlFragment;
struct HsaXmlFragmentList;

using XmlDomP = HsaXmlDom*;
using XmlDomNodeP = HsaXmlNode*;
using XmlNodeListP = HsaXmlNodeList*;
using XmlFragmentP = HsaXmlFragment*;
using XmlFragmentListP = HsaXmlFragmentList*;

// An empty document (the arguments are the host's creation flags; none changes anything here).
HSA_HOST_API XmlDomP hsaXMLDom_createWithParameters(int, int, int, bool, bool);
HSA_HOST_API void hsaXMLDom_destroy(XmlDomP dom);
// Replaces the content with the parsed text (the document's node handles become invalid);
// HSA_ERROR (document emptied) when not well-formed, with the reason in `error` (may be null).
HSA_HOST_API StatusInt hsaXMLDom_loadXml(XmlDomP dom, const wchar_t* xml, WString* error = nullptr);
HSA_HOST_API XmlDomNodeP hsaXMLDom_getDocumentElement(XmlDomP dom);
// A new element, last child of `parent` (null: the document, which takes one root element).
HSA_HOST_API XmlDomNodeP hsaXMLDom_appendElement(XmlDomP dom, XmlDomNodeP parent, const wchar_t* name);
// Parses `xml` (one element) and appends a copy as the last child of `parent` (null: the root
// element); null when the text is not well-formed or there is no parent.
HSA_HOST_API XmlDomNodeP hsaXMLDom_insertFragment(XmlDomP dom, XmlDomNodeP parent, const wchar_t* xml);
// The whole document or one node as XML text.
HSA_HOST_API StatusInt hsaXMLDom_getXml(XmlDomP dom, WString* xml);
HSA_HOST_API StatusInt hsaXMLDomNode_getXml(XmlDomNodeP node, WString* xml);

// XPath 1.0 from the document or from a node; null on no match or a malformed expression.
HSA_HOST_API XmlDomNodeP hsaXMLDom_selectSingleNode(XmlDomP dom, const wchar_t* xpath);
HSA_HOST_API XmlDomNodeP hsaXMLDom_selectSingleNode(XmlDomNodeP node, const wchar_t* xpath);
// A list (possibly empty) in document order; null on a malformed expression.
HSA_HOST_API XmlNodeListP hsaXMLDom_selectNodes(XmlDomP dom, const wchar_t* xpath);
HSA_HOST_API XmlNodeListP hsaXMLDom_selectNodes(XmlDomNodeP node, const wchar_t* xpath);
HSA_HOST_API int hsaXMLNodeList_getCount(XmlNodeListP list);
HSA_HOST_API XmlDomNodeP hsaXMLNodeList_getNode(XmlNodeListP list, int index);
HSA_HOST_API void hsaXMLNodeList_free(XmlNodeListP list);

// Item types of values: 4097 attribute, 16387 element.
inline constexpr int HSA_XML_ITEM_ATTRIBUTE = 4097;
inline constexpr int HSA_XML_ITEM_ELEMENT = 16387;

// Copies the attribute's value (at most maxChars - 1 UTF-16 units); HSA_ERROR when absent.
HSA_HOST_API StatusInt hsaXMLDomElement_getAttribute(XmlDomNodeP element, const wchar_t* name, wchar_t* value,
                                                     int maxChars = 64);
HSA_HOST_API StatusInt hsaXMLDomElement_setAttribute(XmlDomNodeP element, const wchar_t* name, const wchar_t* value);
// An attribute's (or text node's) value; HSA_ERROR for an element.
HSA_HOST_API StatusInt hsaXMLDomNode_getValue(XmlDomNodeP node, WString* value);
// An element's text (all its descendant text); HSA_ERROR for an attribute.
HSA_HOST_API StatusInt hsaXMLDomElement_getValue(XmlDomNodeP element, WString* value);
// Sets an attribute's value or an element's text.
HSA_HOST_API StatusInt hsaXMLDomNode_setValue(XmlDomNodeP node, const wchar_t* value);
HSA_HOST_API StatusInt hsaXMLDomNode_getName(XmlDomNodeP node, WString* name);

// The element's XML fragments (design-file key "xmlFragments") with that application id and
// type, in stored order; *out is null when there are none (status 0 all the same).
HSA_HOST_API StatusInt hsaXMLFragmentList_extractFromElementByAppIDAndType(const KCElementDescr* element, int appId,
                                                                           int type, XmlFragmentListP* out);
HSA_HOST_API int hsaXMLFragmentList_getCount(XmlFragmentListP list);
HSA_HOST_API XmlFragmentP hsaXMLFragmentList_getFragment(XmlFragmentListP list, int index);
HSA_HOST_API void hsaXMLFragmentList_free(XmlFragmentListP* list);
HSA_HOST_API StatusInt hsaXMLFragment_getText(XmlFragmentP fragment, WString* text);
// The name of the fragment's root element; HSA_ERROR when the text is not well-formed.
HSA_HOST_API StatusInt hsaXMLFragment_getRootName(XmlFragmentP fragment, WString* name);

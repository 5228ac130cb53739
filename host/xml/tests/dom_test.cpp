/*
 * Exercises the handle-based XML API from dom.h: building a document from appended elements and
 * parsed fragments, reading and writing attribute and element values through XPath-selected
 * handles, answering errors for null or malformed input, and extracting the XML fragments stored
 * on an element of a design loaded into the test session. DoorDom builds the document that two
 * tests start from. Each test destroys the documents it creates and frees the node and fragment
 * lists it receives, since lists belong to the caller. The fragment test depends on the shared
 * Session, so it resets it before loading and again at the end.
 */
#include <hsa/xml/dom.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The element document of a door with one data group, built the way the data-group bridges do.
XmlDomP DoorDom() {
  // The creation flags change nothing here; the document starts empty, so the null-parent append
  // below creates its single root element and must come before anything is inserted under it.
  XmlDomP dom = hsaXMLDom_createWithParameters(1, 0, 0, false, false);
  XmlDomNodeP root = hsaXMLDom_appendElement(dom, nullptr, L"InternalDOM");
  EXPECT_NE(root, nullptr);
  // The fragment is parsed as one element and a copy becomes root's last child; only the returned
  // handle is checked here, the content is read back later through XPath.
  EXPECT_NE(hsaXMLDom_insertFragment(dom, root,
                                     L"<DataGroupInstances guid=\"{1}\"><DataGroup catalogType=\"Door\" "
                                     L"catalogItem=\"Default\"/></DataGroupInstances>"),
            nullptr);
  // ElementFragments and Fragment are plain elements, so ArchDoor ends up three levels under the
  // root, which is the depth the XPath paths in XPathReadsAndWritesValues spell out.
  XmlDomNodeP fragments = hsaXMLDom_appendElement(dom, root, L"ElementFragments");
  XmlDomNodeP fragment = hsaXMLDom_appendElement(dom, fragments, L"Fragment");
  EXPECT_NE(hsaXMLDom_insertFragment(dom, fragment, L"<ArchDoor><Dimensions width=\"900\"/><Name>D1</Name></ArchDoor>"),
            nullptr);
  // The caller owns the document and must pass it to hsaXMLDom_destroy.
  return dom;
}

TEST(XmlDom, BuildsTheElementDocument) {
  XmlDomP dom = DoorDom();
  WString xml;
  ASSERT_EQ(hsaXMLDom_getXml(dom, &xml), HSA_SUCCESS);
  // The text has no declaration and no added whitespace, and children appear in the order they
  // were appended or inserted.
  EXPECT_EQ(pw::ToUtf8(xml),
            "<InternalDOM><DataGroupInstances guid=\"{1}\"><DataGroup catalogType=\"Door\" catalogItem=\"Default\"/>"
            "</DataGroupInstances><ElementFragments><Fragment><ArchDoor><Dimensions width=\"900\"/><Name>D1</Name>"
            "</ArchDoor></Fragment></ElementFragments></InternalDOM>");
  // A second root element, a malformed fragment and a foreign parent are refused.
  EXPECT_EQ(hsaXMLDom_appendElement(dom, nullptr, L"Second"), nullptr);
  // A null parent means the root element here, so the refusal comes from "<a><b></a>" not being
  // well-formed, not from a missing parent.
  EXPECT_EQ(hsaXMLDom_insertFragment(dom, nullptr, L"<a><b></a>"), nullptr);
  XmlDomP other = hsaXMLDom_createWithParameters(1, 0, 0, false, false);
  // The parent handle belongs to dom, not to other, so the append is refused even though other has
  // no root element yet.
  EXPECT_EQ(hsaXMLDom_appendElement(other, hsaXMLDom_getDocumentElement(dom), L"x"), nullptr);
  hsaXMLDom_destroy(other);
  hsaXMLDom_destroy(dom);
}

TEST(XmlDom, XPathReadsAndWritesValues) {
  XmlDomP dom = DoorDom();
  XmlDomNodeP group = hsaXMLDom_selectSingleNode(dom, L"InternalDOM/DataGroupInstances/DataGroup[@catalogType='Door']");
  ASSERT_NE(group, nullptr);
  wchar_t item[64];
  ASSERT_EQ(hsaXMLDomElement_getAttribute(group, L"catalogItem", item, 64), HSA_SUCCESS);
  EXPECT_STREQ(item, L"Default");
  // With maxChars 4 at most 3 UTF-16 units are copied before the terminator: "Default" becomes
  // "Def".
  ASSERT_EQ(hsaXMLDomElement_getAttribute(group, L"catalogItem", item, 4), HSA_SUCCESS);
  EXPECT_STREQ(item, L"Def");
  EXPECT_EQ(hsaXMLDomElement_getAttribute(group, L"missing", item, 64), HSA_ERROR);
  EXPECT_EQ(hsaXMLDom_selectSingleNode(dom, L"InternalDOM/DataGroupInstances/DataGroup[@catalogType='Window']"),
            nullptr);

  // Values by item type: an attribute (4097) and an element (16387), never crossed.
  XmlDomNodeP width =
      hsaXMLDom_selectSingleNode(dom, L"InternalDOM/ElementFragments/Fragment/ArchDoor/Dimensions/@width");
  XmlDomNodeP name = hsaXMLDom_selectSingleNode(dom, L"InternalDOM/ElementFragments/Fragment/ArchDoor/Name");
  ASSERT_NE(width, nullptr);
  ASSERT_NE(name, nullptr);
  WString value;
  EXPECT_EQ(hsaXMLDomNode_getValue(width, &value), HSA_SUCCESS);
  EXPECT_EQ(pw::ToUtf8(value), "900");
  EXPECT_EQ(hsaXMLDomElement_getValue(name, &value), HSA_SUCCESS);
  EXPECT_EQ(pw::ToUtf8(value), "D1");
  // The element getter refuses an attribute and the node getter refuses an element, so each item
  // type (4097, 16387) needs its matching call.
  EXPECT_EQ(hsaXMLDomElement_getValue(width, &value), HSA_ERROR);
  EXPECT_EQ(hsaXMLDomNode_getValue(name, &value), HSA_ERROR);

  // setValue works on both kinds: it replaces the attribute's value and the element's text.
  EXPECT_EQ(hsaXMLDomNode_setValue(width, L"1000"), HSA_SUCCESS);
  EXPECT_EQ(hsaXMLDomNode_setValue(name, L"D2"), HSA_SUCCESS);
  EXPECT_EQ(hsaXMLDomElement_setAttribute(group, L"catalogItem", L"Custom"), HSA_SUCCESS);
  WString xml;
  // "//ArchDoor" finds the element at any depth; the status is not checked because the next line
  // compares the text.
  hsaXMLDomNode_getXml(hsaXMLDom_selectSingleNode(dom, L"//ArchDoor"), &xml);
  EXPECT_EQ(pw::ToUtf8(xml), "<ArchDoor><Dimensions width=\"1000\"/><Name>D2</Name></ArchDoor>");
  ASSERT_EQ(hsaXMLDomElement_getAttribute(group, L"catalogItem", item, 64), HSA_SUCCESS);
  EXPECT_STREQ(item, L"Custom");

  // Selection from a node is relative to it; the same node always gives the same handle.
  XmlDomNodeP fragment = hsaXMLDom_selectSingleNode(dom, L"InternalDOM/ElementFragments/Fragment");
  // The path is relative to the Fragment element, and the returned pointer equals the earlier one
  // because the same node always yields the same handle.
  EXPECT_EQ(hsaXMLDom_selectSingleNode(fragment, L"ArchDoor/Dimensions/@width"), width);
  XmlNodeListP all = hsaXMLDom_selectNodes(dom, L"//*[@*]");
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(hsaXMLNodeList_getCount(all), 3);
  EXPECT_EQ(hsaXMLNodeList_getNode(all, 1), group);  // document order
  // Index 3 is past the last entry (count 3), so null comes back.
  EXPECT_EQ(hsaXMLNodeList_getNode(all, 3), nullptr);
  hsaXMLNodeList_free(all);
  // A well-formed expression with no match gives an empty list, not null; only a malformed one, as
  // in the next lines, gives null.
  XmlNodeListP none = hsaXMLDom_selectNodes(fragment, L"Nothing");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(hsaXMLNodeList_getCount(none), 0);
  hsaXMLNodeList_free(none);
  EXPECT_EQ(hsaXMLDom_selectNodes(dom, L"InternalDOM/["), nullptr);
  EXPECT_EQ(hsaXMLDom_selectSingleNode(dom, L"InternalDOM/["), nullptr);
  hsaXMLDom_destroy(dom);
}

TEST(XmlDom, NullArgumentsAnswerErrors) {
  WString text;
  wchar_t buffer[8];
  // The casts pick an overload: both overloads take a pointer, so a bare nullptr would not
  // resolve.
  EXPECT_EQ(hsaXMLDom_selectSingleNode(static_cast<XmlDomP>(nullptr), L"a"), nullptr);
  EXPECT_EQ(hsaXMLDom_selectNodes(static_cast<XmlDomNodeP>(nullptr), L"a"), nullptr);
  EXPECT_EQ(hsaXMLDomElement_getAttribute(nullptr, L"a", buffer, 8), HSA_ERROR);
  EXPECT_EQ(hsaXMLDomNode_getValue(nullptr, &text), HSA_ERROR);
  EXPECT_EQ(hsaXMLDomNode_setValue(nullptr, L"x"), HSA_ERROR);
  EXPECT_EQ(hsaXMLNodeList_getCount(nullptr), 0);
  EXPECT_EQ(hsaXMLDom_loadXml(nullptr, L"<a/>"), HSA_ERROR);
  // Destroying a null document has to be harmless.
  hsaXMLDom_destroy(nullptr);
  XmlDomP dom = hsaXMLDom_createWithParameters(1, 0, 0, false, false);
  WString error;
  EXPECT_EQ(hsaXMLDom_loadXml(dom, L"<a>\n<b>", &error), HSA_ERROR);
  EXPECT_EQ(error.rfind(L"line 2", 0), 0u);
  // The same document loads again after a failed load and can be queried normally.
  EXPECT_EQ(hsaXMLDom_loadXml(dom, L"<a><b/></a>", &error), HSA_SUCCESS);
  EXPECT_NE(hsaXMLDom_selectSingleNode(dom, L"a/b"), nullptr);
  hsaXMLDom_destroy(dom);
}

TEST(XmlDom, FragmentsOfAnElementByApplicationAndType) {
  // The Session is a process-wide singleton; Reset clears what earlier tests loaded.
  hsa::Session& s = hsa::Session::Get();
  s.Reset();
  std::string error;
  // Element 10 (pos 1) has four fragments, three of them with appId 0 and type 0, one of which is
  // not well-formed; element 11 (pos 2) has none.
  ASSERT_TRUE(s.LoadDesignText(R"({"format": "hsa-design/1", "models": [{"name": "Default", "elements": [
      {"id": 10, "pos": 1, "type": 37, "xmlFragments": [
         {"appId": 0, "type": 0, "xml": "<DataGroupInstances guid=\"{7}\"/>"},
         {"appId": 22, "type": 1, "xml": "<Other/>"},
         {"appId": 0, "type": 0, "xml": "<ArchDoor><Dimensions width=\"900\"/></ArchDoor>"},
         {"appId": 0, "type": 0, "xml": "<Broken>"}]},
      {"id": 11, "pos": 2, "type": 37}]}]})",
                               "fragments.plx", &error))
      << error;
  KCElementDescr* d = nullptr;
  // Elements are read by their pos value (1 here), not by their id (10).
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  XmlFragmentListP list = nullptr;
  ASSERT_EQ(hsaXMLFragmentList_extractFromElementByAppIDAndType(d, 0, 0, &list), HSA_SUCCESS);
  // The appId 22 fragment is filtered out, and the broken one stays because extraction keeps
  // stored text without parsing it.
  ASSERT_EQ(hsaXMLFragmentList_getCount(list), 3);
  WString text, root;
  EXPECT_EQ(hsaXMLFragment_getRootName(hsaXMLFragmentList_getFragment(list, 0), &root), HSA_SUCCESS);
  EXPECT_EQ(pw::ToUtf8(root), "DataGroupInstances");
  EXPECT_EQ(hsaXMLFragment_getRootName(hsaXMLFragmentList_getFragment(list, 1), &root), HSA_SUCCESS);
  EXPECT_EQ(pw::ToUtf8(root), "ArchDoor");
  EXPECT_EQ(hsaXMLFragment_getText(hsaXMLFragmentList_getFragment(list, 2), &text), HSA_SUCCESS);
  EXPECT_EQ(pw::ToUtf8(text), "<Broken>");
  // Reading the raw text works for the broken fragment; only getRootName parses, so only it fails.
  EXPECT_EQ(hsaXMLFragment_getRootName(hsaXMLFragmentList_getFragment(list, 2), &root), HSA_ERROR);
  EXPECT_EQ(hsaXMLFragmentList_getFragment(list, 3), nullptr);
  // Freeing takes the list's address and sets the caller's pointer to null.
  hsaXMLFragmentList_free(&list);
  EXPECT_EQ(list, nullptr);

  ASSERT_EQ(hsaXMLFragmentList_extractFromElementByAppIDAndType(d, 22, 1, &list), HSA_SUCCESS);
  EXPECT_EQ(hsaXMLFragmentList_getCount(list), 1);
  hsaXMLFragmentList_free(&list);
  hsaElmdscr_freeAll(&d);

  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaXMLFragmentList_extractFromElementByAppIDAndType(d, 0, 0, &list), HSA_SUCCESS);
  // An element without fragments succeeds but leaves the list null.
  EXPECT_EQ(list, nullptr);
  hsaElmdscr_freeAll(&d);
  // A null element is the one case here that answers HSA_ERROR.
  EXPECT_EQ(hsaXMLFragmentList_extractFromElementByAppIDAndType(nullptr, 0, 0, &list), HSA_ERROR);
  s.Reset();
}

}  // namespace

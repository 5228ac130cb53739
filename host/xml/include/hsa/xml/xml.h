#pragma once
// XML documents with XPath 1.0 (pugixml underneath, kept out of this header). No DTD is loaded,
// no entity other than the five predefined ones and character references is expanded, no file
// other than the one named and no network is ever opened.
#include <hsa/core/status.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

class XmlDocument;

// A handle on an element, attribute or text node of a document; valid while the document
// lives. A default-constructed handle is null; every query on it answers empty or null.
class HSA_HOST_API XmlNode {
 public:
  XmlNode() = default;
  bool IsNull() const { return !m_node && !m_attr; }
  explicit operator bool() const { return !IsNull(); }
  bool IsElement() const;
  bool IsAttribute() const { return m_attr != nullptr; }
  bool IsText() const;  // text or CDATA node

  std::wstring Name() const;  // element or attribute name; "" for text
  XmlNode Parent() const;     // an attribute's element
  // Element children in document order (all, or those of that name).
  std::vector<XmlNode> Children() const;
  std::vector<XmlNode> Children(std::wstring_view name) const;
  XmlNode ChildByName(std::wstring_view name) const;      // first element child of that name
  XmlNode LastChildByName(std::wstring_view name) const;  // last one
  // Descendant elements of that name ("*" = all) in document order, this node excluded.
  std::vector<XmlNode> GetElementsByTagName(std::wstring_view name) const;
  std::optional<std::wstring> Attribute(std::wstring_view name) const;  // nullopt when absent
  // An element's text: all its descendant text and CDATA joined, as written; an attribute's or a
  // text node's value.
  std::wstring Text() const;
  std::wstring OuterXml() const;  // the node as XML text (an attribute as name="value")

  // XPath 1.0 from this node; a malformed expression gives null / empty and the reason.
  XmlNode SelectSingleNode(std::wstring_view xpath, std::wstring* error = nullptr) const;
  std::vector<XmlNode> SelectNodes(std::wstring_view xpath, std::wstring* error = nullptr) const;

  // Writes. An element's text replaces its first text child (one is added when it has none); an
  // attribute's or text node's value is replaced.
  bool SetText(std::wstring_view value) const;
  bool SetAttribute(std::wstring_view name, std::wstring_view value) const;
  XmlNode AppendElement(std::wstring_view name) const;
  // Appends a copy of `node` (of any document) as the last child of this element.
  XmlNode AppendCopy(const XmlNode& node) const;

  bool operator==(const XmlNode& o) const { return m_node == o.m_node && m_attr == o.m_attr; }
  // One address per node (for maps of handles).
  const void* Identity() const { return m_attr ? m_attr : m_node; }

 private:
  friend class XmlDocument;
  friend struct XmlAccess;
  void* m_node = nullptr;  // element / text node, or the attribute's element
  void* m_attr = nullptr;
};

class HSA_HOST_API XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Reads a file: UTF-8 (BOM optional), UTF-16 with BOM, or Latin-1 declared in the XML
  // declaration ("ISO-8859-1", "latin1"). On failure the document is empty, false, and
  // ParseError() gives "line L, column C: reason" (or the reason alone). Only a regular file
  // of at most 256 MiB is read: anything else is refused at once, naming the path.
  bool Load(std::wstring_view path);
  // The same from bytes in memory.
  bool LoadBytes(std::string_view bytes);
  bool LoadText(std::wstring_view text);
  const std::wstring& ParseError() const { return m_error; }

  XmlNode DocumentNode() const;     // the document itself (parent of the root element)
  XmlNode DocumentElement() const;  // the root element, null when empty
  std::vector<XmlNode> GetElementsByTagName(std::wstring_view name) const;
  XmlNode SelectSingleNode(std::wstring_view xpath, std::wstring* error = nullptr) const;
  std::vector<XmlNode> SelectNodes(std::wstring_view xpath, std::wstring* error = nullptr) const;
  std::wstring Xml() const;  // the whole document, without declaration
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
  std::wstring m_error;
};

}  // namespace pw

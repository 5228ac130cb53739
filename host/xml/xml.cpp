/*
 * Implements XmlNode and XmlDocument on top of pugixml. A handle holds raw pugixml node and
 * attribute pointers, and XmlAccess converts between the two, so handles are plain values that
 * stay valid only while the document's storage does. Load reads the file's bytes with a size cap
 * and passes them to LoadBytes. LoadBytes converts them to UTF-8 by byte-order mark or declared
 * encoding (ToUtf8Text) and parses. A failed load leaves the document empty and sets ParseError,
 * with a line and column from LineColumn. Text gathering and tag searches use the non-recursive
 * ForEachDescendant. XPath goes through Select, which sorts results into document order and turns
 * errors into text.
 */
#include <hsa/xml/xml.h>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <pugixml.hpp>

#include <cstdint>
#include <iterator>
#include <new>
#include <optional>

namespace pw {

// XML files the host reads (property-set definitions, catalogs) are far smaller.
constexpr std::uint64_t kMaxXmlFileBytes = std::uint64_t{256} << 20;

// The only code that reads or builds a handle's two pointers; for an attribute handle m_node is
// its element, so Node() gives the element.
struct XmlAccess {
  static pugi::xml_node Node(const XmlNode& n) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(n.m_node)); }
  static pugi::xml_attribute Attr(const XmlNode& n) {
    return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(n.m_attr));
  }
  static XmlNode Make(pugi::xml_node node, pugi::xml_attribute attr = {}) {
    XmlNode n;
    n.m_node = node.internal_object();
    n.m_attr = attr.internal_object();
    return n;
  }
  // An XPath attribute result also carries its parent element, which goes into m_node so Parent
  // and Context keep working.
  static XmlNode Make(const pugi::xpath_node& x) {
    return x.attribute() ? Make(x.parent(), x.attribute()) : Make(x.node());
  }
  // An attribute context has to be paired with its element for pugixml to evaluate from it.
  static pugi::xpath_node Context(const XmlNode& n) {
    return n.m_attr ? pugi::xpath_node(Attr(n), Node(n)) : pugi::xpath_node(Node(n));
  }
};

}  // namespace pw

namespace {

using pw::XmlAccess;
using pw::XmlNode;

std::string U8(std::wstring_view w) { return pw::ToUtf8(w); }
// A null pointer is treated as an empty string.
std::wstring Wd(const char* s) { return pw::FromUtf8(s ? s : ""); }

// Gathers pugixml print output in memory for OuterXml.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 0x7F valid arguments to tolower; only ASCII
  // letters change.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The declared encoding of a document without BOM ("" when none).
std::string DeclaredEncoding(std::string_view bytes) {
  // Only a document that starts exactly with "<?xml" has a declaration here; leading whitespace
  // gives "".
  if (bytes.substr(0, 5) != "<?xml") return {};
  const size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  const std::string_view decl = bytes.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  // The value is what lies between the first quote after "encoding" and the next quote of the same
  // kind: encoding='latin1' gives latin1.
  size_t q = decl.find_first_of("\"'", at);
  if (q == std::string_view::npos) return {};
  const size_t close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(q + 1, close - q - 1));
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Bytes are combined in pairs; an odd trailing byte is dropped by the i + 1 bound.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  return pw::ToUtf8(pw::FromU16(units));
}

// Everything becomes UTF-8 before parsing, so parse offsets are offsets in one known text.
bool ToUtf8Text(std::string_view bytes, std::string& out, std::string& why) {
  auto starts = [&](const char* p, size_t n) {
    return bytes.size() >= n && bytes.compare(0, n, std::string_view(p, n)) == 0;
  };
  // A byte-order mark is removed before conversion; the first two checks use it to choose the byte
  // order.
  if (starts("\xFF\xFE", 2)) return out = FromUtf16(bytes.substr(2), false), true;
  if (starts("\xFE\xFF", 2)) return out = FromUtf16(bytes.substr(2), true), true;
  // Without a mark, "<?" spelled in UTF-16 units still reveals the byte order, and the whole
  // buffer is converted, declaration included.
  if (starts("<\0?\0", 4)) return out = FromUtf16(bytes, false), true;
  if (starts("\0<\0?", 4)) return out = FromUtf16(bytes, true), true;
  if (starts("\xEF\xBB\xBF", 3)) return out.assign(bytes.substr(3)), true;
  // Encoding names are compared case-insensitively, but the error message below keeps the declared
  // spelling.
  const std::string declared = DeclaredEncoding(bytes), enc = Lower(declared);
  // A declaration naming UTF-16 with neither a mark nor the UTF-16 "<?" pattern reaches this point
  // and the bytes are taken as UTF-8.
  if (enc.empty() || enc == "utf-8" || enc == "utf8" || enc == "us-ascii" || enc == "ascii" || enc == "utf-16")
    return out.assign(bytes), true;
  if (enc == "iso-8859-1" || enc == "iso_8859-1" || enc == "iso8859-1" || enc == "latin1" || enc == "latin-1" ||
      enc == "l1") {
    std::wstring wide;
    wide.reserve(bytes.size());
    // Each Latin-1 byte is the code point of the same value: 0xE9 becomes U+00E9, which is C3 A9
    // in UTF-8.
    for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    out = pw::ToUtf8(wide);
    return true;
  }
  why = "unsupported encoding \"" + declared + "\"";
  return false;
}

std::string LineColumn(const std::string& text, size_t offset) {
  // Offsets past the end are clamped, so the position never runs past the text.
  if (offset > text.size()) offset = text.size();
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// Returns nullopt and writes the reason to error (when given) on failure; on success it clears
// error and returns the set.
std::optional<pugi::xpath_node_set> Select(const pugi::xpath_node& context, std::wstring_view xpath,
                                           std::wstring* error) {
  auto fail = [&](const std::string& why) -> std::optional<pugi::xpath_node_set> {
    if (error) *error = pw::FromUtf8(why);
    return std::nullopt;
  };
  // A null handle gives a null context and is refused here, so queries on null handles come back
  // empty.
  if (!context) return fail("no context node");
  try {
    // A malformed expression is caught below as xpath_exception, and its offset goes into the
    // message.
    pugi::xpath_query query(U8(xpath).c_str());
    // Expressions of number, string or boolean type, such as count(//b), are refused because only
    // nodes can be returned.
    if (query.return_type() != pugi::xpath_type_node_set)
      return fail("XPath \"" + U8(xpath) + "\" does not select nodes");
    pugi::xpath_node_set set = query.evaluate_node_set(context);
    // Sorting puts the set in document order, which SelectSingleNode's first() and the list order
    // depend on.
    set.sort();
    if (error) error->clear();
    return set;
  } catch (const pugi::xpath_exception& e) {
    return fail("XPath \"" + U8(xpath) + "\", offset " + std::to_string(e.result().offset) + ": " + e.what());
  } catch (const std::bad_alloc&) {
    return fail("XPath \"" + U8(xpath) + "\": out of memory");
  }
}

// Skips children that are not elements, such as a declaration, comments or processing
// instructions, before the root element.
pugi::xml_node FirstElement(pugi::xml_node n) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// Depth-first over the descendants without recursion, so deep documents cannot exhaust the stack.
template <class F>
void ForEachDescendant(pugi::xml_node root, F&& visit) {
  // Pre-order walk starting at the first child, so root itself is never visited: for r with
  // children a (holding b) and c, the order is a, b, c.
  pugi::xml_node cur = root.first_child();
  while (cur) {
    visit(cur);
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur != root && !cur.next_sibling()) cur = cur.parent();
    if (cur == root) break;
    cur = cur.next_sibling();
  }
}

// Appends text and CDATA values in document order, as UTF-8.
void CollectText(pugi::xml_node node, std::string& out) {
  ForEachDescendant(node, [&](pugi::xml_node c) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  });
}

void CollectByName(pugi::xml_node node, const std::string& name, std::vector<XmlNode>& out) {
  ForEachDescendant(node, [&](pugi::xml_node c) {
    // "*" matches every element; since the walk skips root, a node never lists itself.
    if (c.type() == pugi::node_element && (name == "*" || name == c.name())) out.push_back(XmlAccess::Make(c));
  });
}

// Escapes &, < and " for a value written between double quotes; every other byte is copied as it
// is.
std::string EscapeAttribute(const char* v) {
  std::string out;
  for (const char* p = v; *p; ++p) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += *p;
    }
  }
  return out;
}

}  // namespace

namespace pw {

// ---------------------------------------------------------------------------- XmlNode

bool XmlNode::IsElement() const { return !m_attr && XmlAccess::Node(*this).type() == pugi::node_element; }

// A null handle has a null node whose type is neither kind, so it answers false.
bool XmlNode::IsText() const {
  const auto t = XmlAccess::Node(*this).type();
  return !m_attr && (t == pugi::node_pcdata || t == pugi::node_cdata);
}

std::wstring XmlNode::Name() const {
  if (m_attr) return Wd(XmlAccess::Attr(*this).name());
  return Wd(XmlAccess::Node(*this).name());
}

XmlNode XmlNode::Parent() const {
  if (m_attr) return XmlAccess::Make(XmlAccess::Node(*this));
  // The parent of a root element is the document node.
  return XmlAccess::Make(XmlAccess::Node(*this).parent());
}

std::vector<XmlNode> XmlNode::Children() const {
  std::vector<XmlNode> out;
  // Attribute handles have no children.
  if (m_attr) return out;
  for (pugi::xml_node c : XmlAccess::Node(*this).children())
    if (c.type() == pugi::node_element) out.push_back(XmlAccess::Make(c));
  return out;
}

std::vector<XmlNode> XmlNode::Children(std::wstring_view name) const {
  std::vector<XmlNode> out;
  if (m_attr) return out;
  const std::string n = U8(name);
  // The name filter only matches named nodes, so text children never get in.
  for (pugi::xml_node c : XmlAccess::Node(*this).children(n.c_str())) out.push_back(XmlAccess::Make(c));
  return out;
}

XmlNode XmlNode::ChildByName(std::wstring_view name) const {
  if (m_attr) return {};
  return XmlAccess::Make(XmlAccess::Node(*this).child(U8(name).c_str()));
}

XmlNode XmlNode::LastChildByName(std::wstring_view name) const {
  // The full list is built just to take its last entry.
  const auto all = Children(name);
  return all.empty() ? XmlNode() : all.back();
}

std::vector<XmlNode> XmlNode::GetElementsByTagName(std::wstring_view name) const {
  std::vector<XmlNode> out;
  if (!m_attr && m_node) CollectByName(XmlAccess::Node(*this), U8(name), out);
  return out;
}

std::optional<std::wstring> XmlNode::Attribute(std::wstring_view name) const {
  // Attribute handles and null handles have no attributes.
  if (m_attr || !m_node) return std::nullopt;
  pugi::xml_attribute a = XmlAccess::Node(*this).attribute(U8(name).c_str());
  if (!a) return std::nullopt;
  return Wd(a.value());
}

std::wstring XmlNode::Text() const {
  if (m_attr) return Wd(XmlAccess::Attr(*this).value());
  if (!m_node) return {};
  pugi::xml_node n = XmlAccess::Node(*this);
  // A text or CDATA handle returns its own value; an element or document gathers all descendant
  // text.
  if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return Wd(n.value());
  std::string out;
  CollectText(n, out);
  return pw::FromUtf8(out);
}

std::wstring XmlNode::OuterXml() const {
  if (m_attr) {
    pugi::xml_attribute a = XmlAccess::Attr(*this);
    // The attribute is rendered as name="value" with its value escaped.
    return pw::FromUtf8(std::string(a.name()) + "=\"" + EscapeAttribute(a.value()) + "\"");
  }
  if (!m_node) return {};
  StringWriter w;
  // format_raw adds no indentation or newlines; printing the document node gives the whole
  // document without a declaration.
  XmlAccess::Node(*this).print(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return pw::FromUtf8(w.out);
}

XmlNode XmlNode::SelectSingleNode(std::wstring_view xpath, std::wstring* error) const {
  const auto set = Select(XmlAccess::Context(*this), xpath, error);
  if (!set || set->empty()) return {};
  // The first entry is the first in document order because Select sorted the set.
  return XmlAccess::Make(set->first());
}

std::vector<XmlNode> XmlNode::SelectNodes(std::wstring_view xpath, std::wstring* error) const {
  std::vector<XmlNode> out;
  const auto set = Select(XmlAccess::Context(*this), xpath, error);
  if (set)
    for (const pugi::xpath_node& x : *set) out.push_back(XmlAccess::Make(x));
  return out;
}

bool XmlNode::SetText(std::wstring_view value) const {
  const std::string v = U8(value);
  if (m_attr) return XmlAccess::Attr(*this).set_value(v.c_str());
  if (!m_node) return false;
  pugi::xml_node n = XmlAccess::Node(*this);
  if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return n.set_value(v.c_str());
  // Only elements take text here; document and other node kinds are refused.
  if (n.type() != pugi::node_element) return false;
  // pugixml's text().set replaces the first text child or adds one when there is none.
  return n.text().set(v.c_str());
}

bool XmlNode::SetAttribute(std::wstring_view name, std::wstring_view value) const {
  // IsElement rules out attribute, null and document handles.
  if (!IsElement() || name.empty()) return false;
  pugi::xml_node n = XmlAccess::Node(*this);
  const std::string key = U8(name);
  pugi::xml_attribute a = n.attribute(key.c_str());
  // An existing attribute is overwritten, so a name never appears twice on one element.
  if (!a) a = n.append_attribute(key.c_str());
  return a && a.set_value(U8(value).c_str());
}

XmlNode XmlNode::AppendElement(std::wstring_view name) const {
  if (m_attr || !m_node || name.empty()) return {};
  pugi::xml_node n = XmlAccess::Node(*this);
  // The document node accepts a single element child; a second append returns null.
  if (n.type() == pugi::node_document && FirstElement(n)) return {};  // one root element
  if (n.type() != pugi::node_element && n.type() != pugi::node_document) return {};
  return XmlAccess::Make(n.append_child(U8(name).c_str()));
}

XmlNode XmlNode::AppendCopy(const XmlNode& node) const {
  if (m_attr || !m_node || node.IsNull()) return {};
  pugi::xml_node n = XmlAccess::Node(*this);
  if (node.m_attr) {
    if (n.type() != pugi::node_element) return {};
    // The copy goes to the end of the element's attributes, and the handle pairs the element with
    // the new attribute.
    pugi::xml_attribute a = n.append_copy(XmlAccess::Attr(node));
    return XmlAccess::Make(n, a);
  }
  pugi::xml_node source = XmlAccess::Node(node);
  // Copying a whole document copies its root element; a document without one yields null on the
  // next line.
  if (source.type() == pugi::node_document) source = FirstElement(source);
  if (!source) return {};
  // The document node accepts only an element, and only while it has no root element yet.
  if (n.type() == pugi::node_document && (source.type() != pugi::node_element || FirstElement(n))) return {};
  if (n.type() != pugi::node_element && n.type() != pugi::node_document) return {};
  return XmlAccess::Make(n.append_copy(source));
}

// ---------------------------------------------------------------------------- XmlDocument

struct XmlDocument::Impl {
  // Keeps pugixml out of the public header.
  pugi::xml_document doc;
};

// m is always allocated here; only a moved-from document has a null m, which Clear and the node
// getters handle.
XmlDocument::XmlDocument() : m(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

// Resetting frees every node, so all existing handles into this document become invalid.
void XmlDocument::Clear() {
  if (!m) m = std::make_unique<Impl>();
  m->doc.reset();
  m_error.clear();
}

bool XmlDocument::Load(std::wstring_view path) {
  // Clearing first means every failure below leaves an empty document.
  Clear();
  std::string bytes, why;
  // The read enforces the size cap and the regular-file check; its reason may contain raw path
  // bytes, so it is decoded as UTF-8 or else as Latin-1.
  if (!pw::ReadFileBytes(pw::NativePath(path), &bytes, &why, kMaxXmlFileBytes)) {
    m_error = pw::FromUtf8OrLatin1(why);
    return false;
  }
  // Running out of memory during conversion or parsing turns into an ordinary failure that names
  // the path.
  try {
    return LoadBytes(bytes);
  } catch (const std::bad_alloc&) {
    Clear();
    m_error = pw::FromUtf8OrLatin1(pw::NativePath(path) + ": too large for the memory left");
    return false;
  }
}

bool XmlDocument::LoadText(std::wstring_view text) {
  std::string utf8 = U8(text);
  // A UTF-8 byte-order mark makes ToUtf8Text take the bytes as UTF-8, whatever encoding the text
  // declares.
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") != 0) utf8.insert(0, "\xEF\xBB\xBF");  // the text is UTF-8 now
  return LoadBytes(utf8);
}

bool XmlDocument::LoadBytes(std::string_view bytes) {
  Clear();
  std::string text, why;
  if (!ToUtf8Text(bytes, text, why)) {
    m_error = pw::FromUtf8(why);
    return false;
  }
  // parse_default keeps no DOCTYPE node and expands only the predefined entities.
  const pugi::xml_parse_result r =
      m->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    const std::string where = LineColumn(text, static_cast<size_t>(r.offset));
    // A failed parse can leave partial content, so the document is emptied.
    m->doc.reset();
    m_error = pw::FromUtf8(where + r.description());
    return false;
  }
  return true;
}

// A moved-from document answers with null handles.
XmlNode XmlDocument::DocumentNode() const { return m ? XmlAccess::Make(m->doc) : XmlNode(); }
XmlNode XmlDocument::DocumentElement() const { return m ? XmlAccess::Make(m->doc.document_element()) : XmlNode(); }

std::vector<XmlNode> XmlDocument::GetElementsByTagName(std::wstring_view name) const {
  return DocumentNode().GetElementsByTagName(name);
}

XmlNode XmlDocument::SelectSingleNode(std::wstring_view xpath, std::wstring* error) const {
  return DocumentNode().SelectSingleNode(xpath, error);
}

std::vector<XmlNode> XmlDocument::SelectNodes(std::wstring_view xpath, std::wstring* error) const {
  return DocumentNode().SelectNodes(xpath, error);
}

std::wstring XmlDocument::Xml() const { return DocumentNode().OuterXml(); }

}  // namespace pw

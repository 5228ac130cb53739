/*
 * Tests pw::XmlDocument and pw::XmlNode: every accepted input encoding, parse errors that give
 * line and column, refusal of paths that are not regular files, no DTD loading and no entity
 * expansion, navigation in document order, XPath reads and writes, and a very deep document. The
 * Xml fixture gives each test a fresh temporary folder and removes it afterwards. Write stores raw
 * bytes there and returns the path in the wide form Load takes. Utf16 turns text into UTF-16 bytes
 * with a byte-order mark in either byte order.
 */
#include <hsa/xml/xml.h>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class Xml : public ::testing::Test {
 protected:
  // An ASSERT failure in SetUp ends the test before its body runs, so no test works without its
  // folder.
  void SetUp() override {
    std::wstring folder;
    ASSERT_TRUE(pw::CreateTempFolder(L"xmltest", &folder));
    dir = pw::NativePath(folder);
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::wstring Write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes unchanged; the temporary stream is flushed and closed at the
    // end of this statement, before the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return pw::FromUtf8((dir / name).string());
  }
  fs::path dir;
};

std::string Utf16(const std::wstring& text, bool bigEndian) {
  // The byte-order mark goes first; each UTF-16 unit then follows as two bytes in the chosen
  // order.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : pw::ToU16(text)) {
    // For example U+20AC gives hi 0x20 and lo 0xAC, written 20 AC big-endian and AC 20
    // little-endian.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

TEST_F(Xml, LoadsEachAcceptedEncoding) {
  // é and ä take two bytes in UTF-8 and € takes three, so each conversion path is checked past
  // ASCII.
  const std::wstring doc = L"<r a=\"\u00e9t\u00e9\"><n>W\u00e4nd \u20ac</n></r>";
  // The UTF-16LE case also carries a declaration naming UTF-16; the Latin-1 case leaves out €
  // because Latin-1 has no such character, so its expected text is shorter.
  const struct {
    const char* what;
    std::string bytes;
    std::wstring text;  // the € is not Latin-1
  } cases[] = {
      {"UTF-8", pw::ToUtf8(doc), L"W\u00e4nd \u20ac"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + pw::ToUtf8(doc), L"W\u00e4nd \u20ac"},
      {"UTF-16LE with BOM", Utf16(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc, false), L"W\u00e4nd \u20ac"},
      {"UTF-16BE with BOM", Utf16(doc, true), L"W\u00e4nd \u20ac"},
      {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9t\xE9\"><n>W\xE4nd</n></r>",
       L"W\u00e4nd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pw::XmlDocument d;
    // Every case writes the same file name; Load clears the document first, so nothing carries
    // over between cases.
    ASSERT_TRUE(d.Load(Write("enc.xml", c.bytes))) << pw::ToUtf8(d.ParseError());
    EXPECT_EQ(d.DocumentElement().Attribute(L"a").value_or(L"?"), L"\u00e9t\u00e9");
    EXPECT_EQ(d.DocumentElement().ChildByName(L"n").Text(), c.text);
  }
}

TEST_F(Xml, ParseErrorsGiveLineColumnAndReason) {
  pw::XmlDocument d;
  EXPECT_FALSE(d.Load(Write("bad.xml", "<r>\n  <\xC3\xA9l></b>\n</r>")));
  EXPECT_EQ(pw::ToUtf8(d.ParseError()).rfind("line 2, column 9: ", 0), 0u) << pw::ToUtf8(d.ParseError());
  EXPECT_TRUE(d.DocumentElement().IsNull());

  // Shift_JIS is not among the accepted encodings, so the load fails before parsing and the reason
  // quotes the declared name.
  EXPECT_FALSE(d.Load(Write("enc.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r/>")));
  EXPECT_NE(pw::ToUtf8(d.ParseError()).find("Shift_JIS"), std::string::npos);
  EXPECT_FALSE(d.Load(pw::FromUtf8((dir / "missing.xml").string())));
  EXPECT_NE(pw::ToUtf8(d.ParseError()).find("missing.xml"), std::string::npos);
  // Empty text has no root element, so it fails with a reason like any other parse error.
  EXPECT_FALSE(d.LoadText(L""));
  EXPECT_FALSE(d.ParseError().empty());
}

// A FIFO would block the read for ever, a device read without end, and a
// folder made the stream throw: each is refused at once, naming the path.
TEST_F(Xml, WhatIsNoRegularFileIsRefusedAtOnce) {
  // A FIFO is created with the POSIX call; the folder and /dev/zero are the other two non-regular
  // paths.
  ASSERT_EQ(mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.xml");
  for (const std::string& path :
       {(dir / "pipe.xml").string(), (dir / "folder.xml").string(), std::string("/dev/zero")}) {
    pw::XmlDocument d;
    EXPECT_FALSE(d.Load(pw::FromUtf8(path)));
    // The whole message is the path followed by ": not a regular file", nothing else.
    EXPECT_EQ(pw::ToUtf8(d.ParseError()), path + ": not a regular file");
    EXPECT_TRUE(d.DocumentElement().IsNull());
  }
}

TEST_F(Xml, NoDtdIsLoadedAndNoEntityExpanded) {
  // This file's marker text must never show up in the loaded document.
  const std::string secret = (dir / "secret.txt").string();
  std::ofstream(secret) << "TOPSECRET";
  // If this DTD were loaded, r would gain a default fromDtd attribute.
  std::ofstream(dir / "defaults.dtd") << "<!ATTLIST r fromDtd CDATA \"DTDVALUE\">";
  const std::string doc =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE r SYSTEM \"file://" +
      (dir / "defaults.dtd").string() +
      "\" [\n"
      "  <!ENTITY xxe SYSTEM \"file://" +
      secret +
      "\">\n"
      "  <!ENTITY % remote SYSTEM \"file://" +
      secret +
      "\">\n"
      "  %remote;\n"
      "  <!ENTITY lol \"lol\">\n"
      "  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">\n"
      "]>\n"
      "<r a=\"&lol2;\"><x>&xxe;</x><y>&lol2;</y><z>&lt;&#233;&gt;</z></r>";
  pw::XmlDocument d;
  ASSERT_TRUE(d.Load(Write("xxe.xml", doc))) << pw::ToUtf8(d.ParseError());
  const std::string all = pw::ToUtf8(d.Xml());
  EXPECT_EQ(all.find("TOPSECRET"), std::string::npos) << all;
  // "lollol" could only appear if the internal entity lol2 were expanded into four copies of lol.
  EXPECT_EQ(all.find("lollol"), std::string::npos) << all;
  EXPECT_FALSE(d.DocumentElement().Attribute(L"fromDtd"));
  // The external entity reference stays as literal text instead of being replaced by the file's
  // content.
  EXPECT_EQ(d.DocumentElement().ChildByName(L"x").Text(), L"&xxe;");     // left as written
  // Predefined entities and character references are still expanded: &lt; &#233; &gt; become <é>.
  EXPECT_EQ(d.DocumentElement().ChildByName(L"z").Text(), L"<\u00e9>");  // predefined ones only
}

TEST_F(Xml, NavigatesInDocumentOrder) {
  pw::XmlDocument d;
  ASSERT_TRUE(
      d.LoadText(L"<PropertySetDef><ApplicableClasses><ClassName>IfcWall</ClassName></ApplicableClasses>"
                 L"<PropertyDefs><PropertyDef><Name>A</Name><Name>A2</Name><PropertyType><TypePropertySingleValue>"
                 L"<DataType type=\"IfcLabel\"/></TypePropertySingleValue></PropertyType></PropertyDef>"
                 L"<PropertyDef><Name>B</Name><Nested><PropertyDef><Name>C</Name></PropertyDef></Nested></PropertyDef>"
                 L"</PropertyDefs><ApplicableClasses><ClassName>Ifc<![CDATA[Slab]]></ClassName></ApplicableClasses>"
                 L"</PropertySetDef>"));
  std::wstring names;
  // The search includes the PropertyDef nested inside B, in document order, so the result is
  // A,B,C.
  for (const auto& p : d.GetElementsByTagName(L"PropertyDef")) names += p.ChildByName(L"Name").Text() + L",";
  EXPECT_EQ(names, L"A,B,C,");
  std::wstring classes;
  for (const auto& a : d.GetElementsByTagName(L"ApplicableClasses"))
    for (const auto& c : a.Children(L"ClassName")) classes += c.Text() + L",";
  EXPECT_EQ(classes, L"IfcWall,IfcSlab,");

  const pw::XmlNode first = d.GetElementsByTagName(L"PropertyDef").front();
  EXPECT_EQ(first.LastChildByName(L"Name").Text(), L"A2");
  // Children counts only elements: two Name and one PropertyType, so 3.
  EXPECT_EQ(first.Children().size(), 3u);
  const pw::XmlNode type = first.ChildByName(L"PropertyType").ChildByName(L"TypePropertySingleValue");
  EXPECT_EQ(type.ChildByName(L"DataType").Attribute(L"type").value_or(L"?"), L"IfcLabel");
  EXPECT_FALSE(type.ChildByName(L"DataType").Attribute(L"unit").has_value());
  EXPECT_EQ(first.ChildByName(L"PropertyType").OuterXml(),
            L"<PropertyType><TypePropertySingleValue><DataType type=\"IfcLabel\"/></TypePropertySingleValue>"
            L"</PropertyType>");
  // A null handle answers emptily everywhere.
  const pw::XmlNode none = first.ChildByName(L"Missing");
  EXPECT_TRUE(none.IsNull());
  EXPECT_TRUE(none.ChildByName(L"x").IsNull());
  EXPECT_TRUE(none.Children().empty());
  EXPECT_EQ(none.Text(), L"");
  // Writes through a null handle report failure instead of doing anything.
  EXPECT_FALSE(none.SetText(L"x"));
}

TEST_F(Xml, XPathReadsAndWrites) {
  pw::XmlDocument d;
  ASSERT_TRUE(d.LoadText(L"<a><b k=\"1\">one</b><b k=\"2\">two</b><c><b k=\"3\"/></c></a>"));
  EXPECT_EQ(d.SelectNodes(L"//b").size(), 3u);
  EXPECT_EQ(d.SelectSingleNode(L"a/b[@k='2']").Text(), L"two");
  // The attribute result is a handle that points at both the attribute and its element.
  const pw::XmlNode k = d.SelectSingleNode(L"/a/c/b/@k");
  ASSERT_TRUE(k.IsAttribute());
  EXPECT_EQ(k.Text(), L"3");
  // Parent of an attribute handle is the element that carries it.
  EXPECT_EQ(k.Parent().Name(), L"b");
  EXPECT_EQ(d.DocumentElement().ChildByName(L"c").SelectNodes(L"b").size(), 1u);  // relative to the node

  EXPECT_TRUE(k.SetText(L"30"));
  // The value is stored as plain text and escaped only on output, as &amp; &lt; &gt;.
  EXPECT_TRUE(d.SelectSingleNode(L"a/b[1]").SetText(L"ONE & <1>"));
  // This b had no text child, so one is added: <b k="3"/> becomes <b k="30">new</b>.
  EXPECT_TRUE(d.SelectSingleNode(L"a/c/b").SetText(L"new"));
  // A double quote in an attribute value comes out as &quot;.
  EXPECT_TRUE(d.SelectSingleNode(L"a/c").SetAttribute(L"w", L"\"q\""));
  EXPECT_EQ(
      d.Xml(),
      L"<a><b k=\"1\">ONE &amp; &lt;1&gt;</b><b k=\"2\">two</b><c w=\"&quot;q&quot;\"><b k=\"30\">new</b></c></a>");

  std::wstring error;
  EXPECT_TRUE(d.SelectSingleNode(L"a/b[", &error).IsNull());
  EXPECT_NE(pw::ToUtf8(error).find("a/b["), std::string::npos);
  // count() yields a number, not nodes, so the result is empty with an error set.
  EXPECT_TRUE(d.SelectNodes(L"count(//b)", &error).empty());  // a number, not nodes
  EXPECT_FALSE(error.empty());
  // No match clears the error, so an empty error tells "no match" apart from a bad expression.
  EXPECT_TRUE(d.SelectNodes(L"//nothing", &error).empty());
  EXPECT_TRUE(error.empty());
}

TEST_F(Xml, DeepDocumentsAreWalkedWithoutRecursion) {
  // 200000 levels of nesting; the reserve counts 7 bytes per level ("<a>" plus "</a>") and some
  // room for "deep".
  constexpr int kDepth = 200000;
  std::string text;
  text.reserve(kDepth * 7 + 16);
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  text += "deep";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  pw::XmlDocument d;
  ASSERT_TRUE(d.LoadBytes(text)) << pw::ToUtf8(d.ParseError());
  // Text, the tag search and XPath all have to handle the full depth.
  EXPECT_EQ(d.DocumentElement().Text(), L"deep");
  EXPECT_EQ(d.GetElementsByTagName(L"a").size(), static_cast<size_t>(kDepth));
  // Only the innermost a has no a child.
  EXPECT_EQ(d.SelectNodes(L"//a[not(a)]").size(), 1u);
}

}  // namespace

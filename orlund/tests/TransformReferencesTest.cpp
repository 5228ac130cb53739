// The transform-references command over a design with IFC files attached:
// each direct IFC reference is written again beside it by the engine of its
// schema, with the optional key-in per written file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <zephrin/MessageOut.h>

#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::PluginFixture;
namespace fs = std::filesystem;

// A minimal exchange file declaring the IFC2X2_FINAL schema with an empty DATA section; the tests
// expect no output for it and an error message 196 naming it.
constexpr const char* kIfc2x2 =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('old.ifc','',(''),(''),'','','');\n"
    "FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";

class TransformReferences : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    // Every sample is copied from HSA_SAMPLES_DIR, so the whole fixture is skipped rather than
    // failed when the first one is absent.
    if (!fs::exists(Sample("4walls1floorSite.ifc"))) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
    fs::create_directories(Scratch() / "refs");
    // The upper-case extension still counts as IFC, and its output is expected as
    // walls.transformed.ifc with a lower-case extension.
    fs::copy_file(Sample("4walls1floorSite.ifc"), Scratch() / "refs/walls.IFC");
    // A double quote in the name lets the second test check that the file is written but its
    // key-in is refused.
    fs::copy_file(Sample("4walls1floorSite.ifc"), Scratch() / "refs/say\"hi\".ifc");
    fs::copy_file(Sample("IfcOpenHouse_IFC4.ifc"), Scratch() / "refs/house4.ifc");
    // Attached only as a child of attachment 3, so it is never written: the command handles direct
    // references only.
    fs::copy_file(Sample("4walls1floorSite.ifc"), Scratch() / "refs/nested.ifc");
    std::ofstream(Scratch() / "refs/old.ifc") << kIfc2x2;
    // Twelve values given as the transform of attachments 1 and 2; the other references carry
    // none.
    const std::string move = "[1, 0, 0, 50000, 0, 1, 0, -20000, 0, 0, 1, 0]";
    // Starts the plug-in with five direct attachments: two transformed IFC files, the IFC2X2 file
    // carrying a nested IFC child, a non-IFC text file, and the file whose name holds quotes.
    StartNormally("{}", R"(, "references": [
        {"attachmentId": 1, "number": 1, "file": "refs/walls.IFC", "transform": )" +
                            move + R"(},
        {"attachmentId": 2, "number": 2, "file": "refs/house4.ifc", "transform": )" +
                            move + R"(},
        {"attachmentId": 3, "number": 3, "file": "refs/old.ifc", "children": [
          {"attachmentId": 31, "file": "refs/nested.ifc"}]},
        {"attachmentId": 4, "number": 4, "file": "refs/notes.txt"},
        {"attachmentId": 5, "number": 5, "file": "refs/say\"hi\".ifc"}])");
  }
  static fs::path Sample(const char* name) { return fs::path(HSA_SAMPLES_DIR) / name; }
  std::string Ref(const std::string& name) const { return (Scratch() / "refs" / name).string(); }
  // A text of the system's message catalogue, formatted.
  template <class... A>
  static std::string Catalogue(int number, const A&... args) {
    // Formats with the same catalogue the plug-in uses and converts to UTF-8, so texts compare
    // equal to journalled messages.
    CString text;
    Corvane::IFC::CMessageOut::Format(text, number, args...);
    return pw::ToUtf8(static_cast<const wchar_t*>(text));
  }
  static std::vector<std::string> KeyinTexts() {
    std::vector<std::string> texts;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("keyin")) texts.push_back(e.Get("text"));
    return texts;
  }
};

TEST_F(TransformReferences, EachDirectIfcReferenceIsWrittenByTheEngineOfItsSchema) {
  Keyin(L"ifc transform");  // fails: message 196 is an error
  // Expected order: 285, then one 287 per direct reference in attachment order, a 288 after each
  // file written by our own engine (walls and the quoted name), and 286 last.
  std::vector<std::string> expected{Catalogue(285)};
  for (const char* name : {"walls.IFC", "house4.ifc", "old.ifc", "notes.txt", "say\"hi\".ifc"}) {
    expected.push_back(Catalogue(287, pw::FromUtf8(Ref(name))));
    if (std::string(name) == "walls.IFC")
      expected.push_back(Catalogue(288, pw::FromUtf8(Ref("walls.transformed.ifc"))));
    if (std::string(name) == "say\"hi\".ifc")
      expected.push_back(Catalogue(288, pw::FromUtf8(Ref("say\"hi\".transformed.ifc"))));
  }
  expected.push_back(Catalogue(286));
  const std::vector<std::string> shown = Messages(12);
  // The IFC4 engine says what it writes in words of its own; the rest in order.
  std::vector<std::string> ours;
  // Drops only lines naming house4's output without its input, keeping the 287 line for house4.ifc
  // that names both.
  for (const std::string& m : shown)
    if (m.find("house4.transformed") == std::string::npos || m.find("house4.ifc") != std::string::npos)
      ours.push_back(m);
  EXPECT_EQ(ours, expected);
  // The IFC4 engine reports the units of a design without any; 196 is ours.
  const std::vector<std::string> errors = Messages(10);
  // Searched for rather than compared, since the error list also holds the IFC4 engine's unit
  // report.
  EXPECT_NE(std::find(errors.begin(), errors.end(), Catalogue(196, 1.0, pw::FromUtf8(Ref("old.ifc")))), errors.end());

  for (const char* name : {"walls.transformed.ifc", "say\"hi\".transformed.ifc"}) EXPECT_TRUE(fs::exists(Ref(name)));
  hsa::testing::ExpectValidIfcFile(Ref("walls.transformed.ifc"), "IFC2X3", false);
  ASSERT_TRUE(fs::exists(Ref("house4.transformed.ifc")));
  hsa::testing::ExpectValidIfcFile(Ref("house4.transformed.ifc"), "IFC4", false);
  EXPECT_FALSE(fs::exists(Ref("old.transformed.ifc")));
  EXPECT_FALSE(fs::exists(Ref("nested.transformed.ifc")));
  // Without an argument no key-in follows the command's own.
  EXPECT_EQ(KeyinTexts(), std::vector<std::string>{"ifc transform"});
}

TEST_F(TransformReferences, TheKeyinNamesEachFileAndItsOutputUnlessAQuoteWouldBreakIt) {
  // With an argument each written file is followed by a key-in of the argument, the quoted input
  // and the quoted output; here walls and house4 only.
  Keyin(L"ifc transform takeover");
  const std::string walls = Ref("walls.IFC"), house = Ref("house4.ifc");
  EXPECT_EQ(KeyinTexts(),
            (std::vector<std::string>{"ifc transform takeover",
                                      "takeover \"" + walls + "\" \"" + Ref("walls.transformed.ifc") + "\"",
                                      "takeover \"" + house + "\" \"" + Ref("house4.transformed.ifc") + "\""}));
  // Only the quoted-name file gives an error about its key-in, and it must name that file and the
  // double quote.
  std::vector<std::string> refused;
  for (const std::string& m : Messages(10))
    if (m.find("key-in") != std::string::npos) refused.push_back(m);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find(Ref("say\"hi\".ifc")), std::string::npos) << refused[0];
  EXPECT_NE(refused[0].find("double quote"), std::string::npos) << refused[0];
  // The file is written all the same; only the key-in is left out.
  EXPECT_TRUE(fs::exists(Ref("say\"hi\".transformed.ifc")));
}

}  // namespace

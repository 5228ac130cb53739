#pragma once
// A real export context whose mapping script each test writes, and a small
// property source that stands for the element being exported.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/export/ExportProps.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/PropDef.h>

#include "ScriptTestSupport.h"

namespace stest {

// The element's IFC object, its data-group values by path and its catalog
// names; the properties the script adds are kept as "Set.Property:_Type=v1,v2".
class TestItem : public CExportProps {
 public:
  explicit TestItem(RoseObject* object, const wchar_t* type = L"Wall", const wchar_t* item = L"Default")
      : m_type(type), m_item(item) {
    m_object = object;
  }
  bool GetValue(const wchar_t* path, CMapValue& out) override {
    out.SetUndefined();
    const auto found = values.find(path);
    if (found == values.end()) return false;
    out = found->second;
    return true;
  }
  void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) override {
    type = m_type;
    item = m_item;
  }
  const Corvane::PlxPlatform::ElementHandle* GetElement() override { return nullptr; }
  void AddPropertyByDef(const Corvane::IFC::CPropDef& definition, RoseDomain* cls,
                        const CMapValueList& given) override {
    std::string text = U8(definition.PsetName());
    text += '.';
    text += U8(definition.PropName());
    text += ':';
    text += U8(definition.IfcDataType());
    if (cls) {
      text += '@';
      text += cls->Name();
    }
    text += '=';
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (i) text += ',';
      text += U8(given[i].ToString());
    }
    added.push_back(text);
  }

  std::map<std::wstring, CMapValue> values;
  std::vector<std::string> added;

 private:
  const wchar_t* m_type;
  const wchar_t* m_item;
};

// An expression text and the single value it evaluates to: its kind, and
// its number (DOUBLE) or its text where one is given.
struct ValueCase {
  const wchar_t* text;
  CMapValueKind kind;
  double number;
  const wchar_t* string;
};

class ScriptFixture : public vtest::ExportContextFixture {
 protected:
  // A settings folder of the test's own, with the filter file of the view
  // that excludes no class.
  void Configure() override {
    std::filesystem::create_directories(ScratchPath("settings"));
    std::filesystem::copy_file(HSA_SOURCE_DIR "/examples/settings/IFC_DTV4bsFilter.set",
                               ScratchPath("settings/IFC_DTV4bsFilter.set"));
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", ScratchPathW("settings"));
  }

  std::string ScriptPath() const { return ScratchPath("settings/IFC_MappingScript.set"); }
  // The path as the setting-file search gives it, in messages.
  std::string FoundScriptPath() const { return ScratchPath("settings") + "\\IFC_MappingScript.set"; }

  // Begins the export again with this script (none without a text); the
  // messages of the loading are kept.
  CMapScript& Begin(const std::optional<std::string>& text) {
    std::filesystem::remove(ScriptPath());
    if (text) std::ofstream(ScriptPath()) << *text;
    ClearMessages();
    BeginNewExport();
    return *Context().Script();
  }

  CMapScript& Script() { return *Context().Script(); }
  CMapRunContext& Run() { return Script().RunContext(); }

  // Makes the item current (variables start afresh) and runs the procedure,
  // as the export does for an element; the variables stay for the test.
  bool Execute(const wchar_t* procedure, CExportProps* item) {
    Run().SetCurrentItem(item);
    CStmtProc* found = Script().FindProcedure(procedure);
    EXPECT_NE(found, nullptr) << U8(procedure);
    return found && found->Execute();
  }

  // Evaluates an expression text as the mapping tables do.
  bool Evaluate(const wchar_t* text, CMapValueList& out) {
    out.clear();
    return CMapExpression::EvaluateList(Script().CompileExpression(text), out);
  }

  // Each text evaluates to its one value.
  template <std::size_t N>
  void ExpectValues(const ValueCase (&cases)[N]) {
    for (const ValueCase& c : cases) {
      SCOPED_TRACE(U8(c.text));
      CMapValueList values;
      ASSERT_TRUE(Evaluate(c.text, values));
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0].Kind(), c.kind);
      if (c.kind == CMapValueKind::DOUBLE) {
        EXPECT_DOUBLE_EQ(values[0].ToDouble(), c.number);
      }
      if (c.string) {
        EXPECT_STREQ(values[0].ToString(), c.string);
      }
    }
  }

  // The variable's value after a run.
  CMapValue Variable(const wchar_t* name) {
    CMapValue value;
    Run().GetVariables().Get(name, value);
    return value;
  }

  // The messages shown so far as "priority brief", without the setting-file loads.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const Message& m : Messages())
      if (m.brief.rfind("Load setting file", 0) != 0) out.push_back(std::to_string(m.priority) + " " + m.brief);
    return out;
  }
};

}  // namespace stest

#pragma once
// Tests over mapping tables: a scratch folder for setting files, no search
// folders defined, fresh tables and an empty message centre for each test.

#include <zephrin/LogMsg.h>
#include <zephrin/Mapping.h>
#include <zephrin/ScriptParser.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>

#include "../src/MapTables.h"
#include "TestSupport.h"

namespace ztest {

struct RecordedMessage {
  Corvane::PlxPlatform::OutputMessagePriority priority;
  std::wstring text;
  std::wstring details;
};

struct RecordingMessages : Corvane::IFC::IUserMessage {
  void Show(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* text,
            const wchar_t* details) override {
    shown.push_back({priority, text ? text : L"", details ? details : L""});
  }
  std::vector<RecordedMessage> shown;
};

class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMsg_Close(1);
    for (const wchar_t* name :
         {L"IFCDIR_SETTING", L"IFC_EXP_DGMAP", L"IFC_EXP_DGMAP_OVERRIDE", L"IFCDIR_PSD", L"IFCDIR_PSD4"})
      hsaSystem_undefineCfgVar(name);
    Corvane::IFC::CMapping::Refresh();
    hsa::TheJournal().Clear();
  }
  void TearDown() override {
    Corvane::IFC::CMapping::Refresh();
    hsaSystem_undefineCfgVar(L"IFCDIR_SETTING");
  }

  // Writes a UTF-8 file under the scratch folder; returns its path.
  std::wstring Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = m_root.Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return pw::FromUtf8(path.string());  // wstring() throws on non-ASCII names in the "C" locale
  }
  std::wstring Folder(const std::string& name) const { return (m_root.Path() / name).wstring() + L"/"; }
  void UseFolders(const std::vector<std::string>& names) {
    std::wstring value;
    for (const auto& name : names) value += (value.empty() ? L"" : L";") + Folder(name);
    hsaSystem_defineCfgVar(L"IFCDIR_SETTING", value.c_str());
  }

  // A location of that index read from a text.
  std::unique_ptr<Corvane::IFC::CMapTables::CLocation> Read(const std::wstring& text, int index = 1,
                                                            const wchar_t* fileName = L"mem.set") {
    auto location = std::make_unique<Corvane::IFC::CMapTables::CLocation>();
    location->index = static_cast<std::uint8_t>(index);
    location->scheme = Corvane::IFC::CMapping::SchemeIfc4;
    Corvane::IFC::CScriptParser parser;
    parser.SetString(text.c_str(), fileName, 1, 1);
    Corvane::IFC::CMapTables::CLocationContext context{location.get(), &m_messages, {}};
    Corvane::IFC::CMapTables::ParseMappingText(context, parser);
    return location;
  }

  // Message-centre texts at priorities 10 and 11 (errors and warnings).
  static std::vector<std::string> Problems() {
    std::vector<std::string> out;
    for (const auto& m : MessageCentre())
      if (m.Number("priority") == 10 || m.Number("priority") == 11) out.push_back(m.Get("brief"));
    return out;
  }

  ScratchFolder m_root{"mapping"};
  RecordingMessages m_messages;
};

}  // namespace ztest

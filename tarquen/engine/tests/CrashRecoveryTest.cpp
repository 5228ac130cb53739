// A recoverable export walked as the plug-in walks it (one step per model, a
// proxy made in each), with the host clock fixed. A crash is a run left where
// it stood: its recovery files stay and the next export to the file finds them.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/journal.h>
#include <hsa/port/files.h>
#include <hsa/port/system.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "testing/ModelFixture.h"

namespace {

namespace fs = std::filesystem;
using tarquen::testing::ModelFixture;

constexpr int MODELS = 4;
constexpr const char* EXTENSIONS[] = {".crash", ".tmp_ifc", ".state", ".trace"};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file without the two times that follow the real clock: the header's and the owner history's.
std::string Timeless(const std::string& text) {
  static const std::regex header(R"(FILE_NAME\('([^']*)','[^']*')"), history(R"((=IFCOWNERHISTORY\(.*,)\d+\);)");
  return std::regex_replace(std::regex_replace(text, header, "FILE_NAME('$1','T'"), history, "$1D);");
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The numbered messages of the run; the fixture's design has no floor master, which every model
// made after it notes.
std::vector<std::string> Problems() {
  std::vector<std::string> out;
  for (std::string& m : tarquen::testing::Problems())
    if (m.find("KQ_FLOORMASTER_PLX") == std::string::npos) out.push_back(std::move(m));
  return out;
}

std::string ModelName(int index) { return std::string("Model ").append(std::to_string(index)); }
std::string FileName(int index) { return std::string("m").append(std::to_string(index)).append(".plx"); }

class CrashRecovery : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    LoadDesign();
    // The spatial services are read when the model is made: after the design.
    VNTarquenModel_free(&m_model);
    hsa::Session::Get().SetClock(1767225600, 0);
    m_folder = std::make_unique<tarquen::testing::Scratch>("recovery");
    m_output = m_folder->Path() / "house.ifc";
    hsa::Session::Get().DefineCfg(L"IFC_EXPORT_RECOVERY", L"1");
  }

  fs::path Beside(const char* extension) const { return m_output.string() + extension; }
  std::vector<std::string> RecoveryFilesLeft() const {
    std::vector<std::string> left;
    for (const char* extension : EXTENSIONS)
      if (fs::exists(Beside(extension))) left.push_back(extension);
    return left;
  }

  // One export of MODELS models to `output` (the fixture's by default). `crashAt` stops it
  // once that model's proxy is made; `empty` is a model that makes nothing. The models the
  // walk exported; `saved` whether the file was written.
  std::vector<int> Export(int crashAt = 0, int empty = 0, const fs::path& output = {}, int models = MODELS) {
    const fs::path path = output.empty() ? m_output : output;
    if (!m_model) m_model = VNTarquenModel_construct(m_parser);
    VNTarquenModel_setScaleUORsToMeters(m_model, tarquen::testing::UORS_PER_METRE);
    EXPECT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(path.string()).c_str(), true), 0);
    AddOwnerAndDefaults();
    std::vector<int> exported;
    for (int index = 1; index <= models; ++index) {
      const std::wstring file = pw::FromUtf8(FileName(index)), name = pw::FromUtf8(ModelName(index));
      if (!CrashRecover_exportModel(m_model, index, file.c_str(), name.c_str())) continue;
      exported.push_back(index);
      if (index != empty) AddProxy(index);
      if (index == m_dropLastOf) DropAMadeProxy();
      if (index == crashAt) {
        if (m_beforeCrash) m_beforeCrash();
        Crash(path);
        return exported;
      }
      CrashRecover_finishStep(m_model);
    }
    m_saved = VNTarquenModel_save(m_model) == 0;
    VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false);
    VNTarquenModel_free(&m_model);
    return exported;
  }

  void AddProxy(int index) {
    CurrentModelScope scope(m_model, nullptr);
    auto* proxy = ifc2x3::IfcBuildingElementProxy::Create(m_model->design);
    proxy->InitGlobalIdAndOwner();
    proxy->Name(ModelName(index).c_str());
    // Placed alike: a resumed export shares the placement made before the crash.
    EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, proxy, nullptr), 0);
  }

  // A proxy made and dropped again: its instance number and GlobalId are used up.
  void DropAMadeProxy() {
    CurrentModelScope scope(m_model, nullptr);
    auto* proxy = ifc2x3::IfcBuildingElementProxy::Create(m_model->design);
    proxy->InitGlobalIdAndOwner();
    proxy->MoveToTrash();
  }

  // The process ends: nothing is closed or freed, so the recovery files stay as they are.
  void Crash(const fs::path& output) {
    std::vector<std::pair<fs::path, std::string>> kept;
    std::error_code tooLong;  // a recovery name past what a folder holds is no file
    for (const char* extension : EXTENSIONS)
      if (fs::exists(output.string() + extension, tooLong))
        kept.emplace_back(output.string() + extension, ReadFile(output.string() + extension));
    VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false);
    VNTarquenModel_free(&m_model);
    for (const auto& [path, bytes] : kept) std::ofstream(path, std::ios::binary) << bytes;
  }

  // The file of an export that never stopped, and the recovery files cleared.
  std::string Reference(int empty = 0) {
    Export(0, empty);
    EXPECT_TRUE(m_saved);
    const std::string text = Timeless(ReadFile(m_output));
    fs::remove(m_output);
    hsa::TheJournal().Clear();
    return text;
  }

  static std::vector<std::string> Questions() {
    std::vector<std::string> texts;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageBox")) texts.push_back(e.Get("text"));
    return texts;
  }

  std::unique_ptr<tarquen::testing::Scratch> m_folder;
  fs::path m_output;
  bool m_saved = false;
  std::function<void()> m_beforeCrash;
  int m_dropLastOf = 0;  // the model whose last instance made is dropped again
};

const std::string QUESTION_MODEL_3 =
    "The last IFC export aborted at model \"Model 3\" from file m3.plx.\n\nIt is possible to resume from the point "
    "where abort occurred until successful completion.\n\n\xE2\x80\x9CYes\xE2\x80\x9D resumes IFC export from "
    "point where the abort occurred.\n\xE2\x80\x9CNo\xE2\x80\x9D ignores recovery information and starts IFC "
    "export from begin.\n\nResume IFC export?";

// While model 3 is exported the crash file names it; a finished export leaves no recovery file.
TEST_F(CrashRecovery, CrashFileNamesTheModelInProgress) {
  m_beforeCrash = [&] {
    EXPECT_EQ(LinesOf(ReadFile(Beside(".crash"))), (std::vector<std::string>{"MODEL", "1", "3", "Model 3", "m3.plx"}));
    EXPECT_TRUE(fs::exists(Beside(".tmp_ifc")));
    EXPECT_EQ(ReadFile(Beside(".state")).rfind("======== EXPORT STATE FOR CRASH RECOVERING", 0), 0u);
    const std::vector<std::string> trace = LinesOf(ReadFile(Beside(".trace")));
    const std::string time = pw::ToUtf8(pw::FormatTime(L"%c: ", pw::Now()));
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[3], time + "finish the step");
    EXPECT_EQ(trace[4], time + "starting conversion model 3: Model 3, file m3.plx");
  };
  Export(3);
  m_beforeCrash = nullptr;
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({7});
  EXPECT_EQ(Export(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(m_saved);
  EXPECT_EQ(RecoveryFilesLeft(), std::vector<std::string>{});
  EXPECT_EQ(Problems(),
            std::vector<std::string>{"12: Recoverable mode is on, to switch off reset configuration variable "
                                     "IFC_EXPORT_RECOVERY"});
}

// Yes after a crash in model 3: the copy made when model 3 began holds models 1 and 2, model 3
// is exported again, and the file is that of an export that never stopped.
TEST_F(CrashRecovery, ResumeGivesTheFileOfAnUninterruptedExport) {
  const std::string reference = Reference();
  Export(3);
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({6});
  EXPECT_EQ(Export(), (std::vector<int>{3, 4}));
  EXPECT_EQ(Questions(), std::vector<std::string>{QUESTION_MODEL_3});
  ASSERT_TRUE(m_saved);
  EXPECT_EQ(Timeless(ReadFile(m_output)), reference);
  hsa::testing::ExpectValidIfcFile(m_output.string(), "IFC2X3", false);
  EXPECT_EQ(RecoveryFilesLeft(), std::vector<std::string>{});
}

// The instance made last before the crash was dropped again: the resumed export does not give its
// number or its GlobalId to another, as the export that never stopped does not.
TEST_F(CrashRecovery, ResumeAfterADroppedInstanceGivesTheSameFile) {
  m_dropLastOf = 2;
  const std::string reference = Reference();
  Export(3);
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({6});
  EXPECT_EQ(Export(), (std::vector<int>{3, 4}));
  ASSERT_TRUE(m_saved);
  EXPECT_EQ(Timeless(ReadFile(m_output)), reference);
}

// A resumed model that crashes again is skipped on the next Yes; the models after it are exported.
TEST_F(CrashRecovery, SecondCrashInTheModelPreselectsSkip) {
  const std::string reference = Reference(3);
  Export(3);
  hsa::Session::Get().QueueAnswers({6});
  EXPECT_EQ(Export(3), std::vector<int>{3});
  EXPECT_EQ(LinesOf(ReadFile(Beside(".crash"))), (std::vector<std::string>{"MODEL", "2", "3", "Model 3", "m3.plx"}));
  hsa::Session::Get().QueueAnswers({6});
  EXPECT_EQ(Export(), std::vector<int>{4});
  ASSERT_TRUE(m_saved);
  EXPECT_EQ(Timeless(ReadFile(m_output)), reference);
}

// What stands on disk after a crash in model 3 (or its absence) decides whether the user is asked.
struct NoQuestionCase {
  const char* name;
  const wchar_t* recovery;  // IFC_EXPORT_RECOVERY for the re-run, null for undefined
  void (*damage)(const fs::path& output);
};

class CrashRecoveryWithoutQuestion : public CrashRecovery, public ::testing::WithParamInterface<NoQuestionCase> {};

TEST_P(CrashRecoveryWithoutQuestion, StartsFromTheBeginning) {
  const std::string reference = Reference();
  Export(3);
  const NoQuestionCase& c = GetParam();
  if (c.damage) c.damage(m_output);
  if (c.recovery)
    hsa::Session::Get().DefineCfg(L"IFC_EXPORT_RECOVERY", c.recovery);
  else
    hsa::Session::Get().UndefineCfg(L"IFC_EXPORT_RECOVERY");
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({6});
  EXPECT_EQ(Export(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Questions(), std::vector<std::string>{});
  ASSERT_TRUE(m_saved);
  EXPECT_EQ(Timeless(ReadFile(m_output)), reference);
  // Without recovery the crashed run's files are not touched: they are there for a run with it.
  const bool recovery = c.recovery && std::wstring(c.recovery) == L"1";
  const std::vector<std::string> left =
      recovery ? std::vector<std::string>{} : std::vector<std::string>{".crash", ".tmp_ifc", ".state", ".trace"};
  EXPECT_EQ(RecoveryFilesLeft(), left);
}

void Replace(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

INSTANTIATE_TEST_SUITE_P(
    Cases, CrashRecoveryWithoutQuestion,
    ::testing::Values(
        NoQuestionCase{"EmptyFirstLine", L"1",
                       [](const fs::path& o) { Replace(o.string() + ".crash", "\n1\n3\nModel 3\nm3.plx\n"); }},
        NoQuestionCase{"RecoveryZero", L"0", nullptr}, NoQuestionCase{"RecoveryText", L"on", nullptr},
        NoQuestionCase{"RecoveryUndefined", nullptr, nullptr},
        NoQuestionCase{"CopyMissing", L"1", [](const fs::path& o) { fs::remove(o.string() + ".tmp_ifc"); }},
        NoQuestionCase{"CopyDamaged", L"1",
                       [](const fs::path& o) {
                         const std::string copy = ReadFile(o.string() + ".tmp_ifc");
                         Replace(o.string() + ".tmp_ifc", copy.substr(0, copy.size() / 2) + "#9=IFCWALL(,,;\n");
                       }},
        NoQuestionCase{"StateMissing", L"1", [](const fs::path& o) { fs::remove(o.string() + ".state"); }}),
    [](const ::testing::TestParamInfo<NoQuestionCase>& info) { return std::string(info.param.name); });

// No, after a crash: the recovery files are written again from model 1 on.
TEST_F(CrashRecovery, NoStartsFromTheBeginning) {
  const std::string reference = Reference();
  Export(3);
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({7});
  m_beforeCrash = [&] {
    EXPECT_EQ(LinesOf(ReadFile(Beside(".crash"))), (std::vector<std::string>{"MODEL", "1", "2", "Model 2", "m2.plx"}));
  };
  EXPECT_EQ(Export(2), (std::vector<int>{1, 2}));
  EXPECT_EQ(Questions(), std::vector<std::string>{QUESTION_MODEL_3});
  m_beforeCrash = nullptr;
  hsa::Session::Get().QueueAnswers({7});
  EXPECT_EQ(Export(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Timeless(ReadFile(m_output)), reference);
}

// A restore that fails after the question (the state file went meanwhile) fails the export.
TEST_F(CrashRecovery, FailedRestoreFailsTheExport) {
  Export(3);
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({6});
  if (!m_model) m_model = VNTarquenModel_construct(m_parser);
  VNTarquenModel_setScaleUORsToMeters(m_model, tarquen::testing::UORS_PER_METRE);
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(m_output.string()).c_str(), true), 0);
  AddOwnerAndDefaults();
  EXPECT_FALSE(CrashRecover_exportModel(m_model, 1, L"m1.plx", L"Model 1"));
  EXPECT_EQ(Questions().size(), 1u);
  fs::remove(Beside(".state"));
  EXPECT_FALSE(CrashRecover_exportModel(m_model, 2, L"m2.plx", L"Model 2"));
  EXPECT_FALSE(CrashRecover_exportModel(m_model, 3, L"m3.plx", L"Model 3"));
  EXPECT_FALSE(CrashRecover_exportModel(m_model, 4, L"m4.plx", L"Model 4"));
  EXPECT_NE(VNTarquenModel_save(m_model), 0);
  EXPECT_FALSE(fs::exists(m_output));
  EXPECT_EQ(Problems(), std::vector<std::string>{"10: Failure to recover last crash"});
}

// A resume whose model never comes (the walk has only two models now) writes no file without them.
TEST_F(CrashRecovery, ResumeOfAModelThatNeverComesFailsTheExport) {
  Export(3);
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({6});
  EXPECT_EQ(Export(0, 0, {}, 2), std::vector<int>{});
  EXPECT_FALSE(m_saved);
  EXPECT_FALSE(fs::exists(m_output));
  EXPECT_EQ(Problems()[0], "10: Failure to recover last crash");
}

// Files of the recovery files' names beside the output are another's without recovery: none is
// read, emptied, written or removed. With recovery a link in the trace's place is replaced by the
// trace, never written through, and goes at the end with the other files.
TEST_F(CrashRecovery, FilesBesideTheOutputAreTouchedOnlyWithRecoveryAndNeverThroughALink) {
  const fs::path named = m_folder->Path() / "named.txt";
  for (const bool recovery : {false, true}) {
    SCOPED_TRACE(recovery ? "recovery" : "no recovery");
    hsa::Session::Get().DefineCfg(L"IFC_EXPORT_RECOVERY", recovery ? L"1" : L"0");
    std::ofstream(named) << "theirs";
    for (const char* extension : {".crash", ".tmp_ifc", ".state"}) std::ofstream(Beside(extension)) << "kept";
    fs::create_symlink(named, Beside(".trace"));
    m_beforeCrash = [&] {
      EXPECT_EQ(fs::is_symlink(Beside(".trace")), !recovery);
      EXPECT_EQ(ReadFile(named), "theirs");
    };
    EXPECT_EQ(Export(2), (std::vector<int>{1, 2}));
    m_beforeCrash = nullptr;
    Export();
    EXPECT_TRUE(m_saved);
    EXPECT_EQ(ReadFile(named), "theirs");
    if (recovery) {
      EXPECT_EQ(RecoveryFilesLeft(), std::vector<std::string>{});
    } else {
      for (const char* extension : {".crash", ".tmp_ifc", ".state"}) EXPECT_EQ(ReadFile(Beside(extension)), "kept");
      EXPECT_TRUE(fs::is_symlink(Beside(".trace")));
      EXPECT_TRUE(Questions().empty());
      for (const char* extension : EXTENSIONS) fs::remove(Beside(extension));
    }
  }
}

// An output whose recovery paths would pass 254 characters, or whose recovery names would pass the
// 255 bytes a folder's names may have (a name of three-byte characters, legal itself): no
// recovery, a message naming the output.
TEST_F(CrashRecovery, OverLongPathOrNameIsNotRecoverable) {
  std::string euros;
  for (int k = 0; k < 83; ++k) euros += "\u20ac";
  const struct {
    fs::path folder;
    std::string name;
    std::string why;
  } cases[] = {
      {m_folder->Path() / std::string(240 - m_folder->Path().string().size(), 'd'), "house.ifc",
       "paths beside it would be longer than 254 characters"},
      {m_folder->Path() / "e", euros + ".ifc", "names beside it would be longer than 255 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::create_directories(c.folder);
    const fs::path output = c.folder / c.name;
    m_beforeCrash = [&] {
      for (const fs::directory_entry& entry : fs::directory_iterator(c.folder))
        ADD_FAILURE() << "left beside the output: " << entry.path();
    };
    hsa::TheJournal().Clear();
    Export(2, 0, output);
    const std::vector<std::string> messages = Problems();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string("11: The export of ")
                               .append(output.string())
                               .append(" is not recoverable: recovery file ")
                               .append(c.why));
  }
}

}  // namespace

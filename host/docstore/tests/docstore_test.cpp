/*
 * Exercises the document store through the vndvapi_* calls, the document manager's dialogs and
 * TheStore(), each test against its own temporary folder. The DocStore fixture resets the session
 * and the store, creates the folder and turns the workspace variable on. OpenStore writes kState
 * into the folder so that changes are written back to disk. The tests cover check-out rules, path
 * mapping, the workspace switch, stores carried by a design, malformed states, the dialog queue
 * and the session reset.
 */
#include <hsa/docstore/docstore.h>
#include <hsa/core/output.h>

#include <hsa/core/cfg.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using hsa::docstore::TheStore;

namespace {

// Four documents, each with one non-default flag, whose order fixes the document numbers 1 to 4;
// "work" is relative, so the working directory is <temp folder>/work.
const char* const kState = R"({
  "workingDirectory": "work",
  "documents": [
    {"path": "Project/mine.ifc", "checkedOutToMe": true},
    {"path": "Project/theirs.ifc", "checkedOutByOther": true},
    {"path": "Project/stale.ifc", "upToDate": false},
    {"path": "Project/local.ifc", "inStore": false}
  ]
})";

class DocStore : public ::testing::Test {
 protected:
  // Resetting the session and clearing the store first keeps state from an earlier test, held in
  // process-wide singletons, out of this one.
  void SetUp() override {
    hsa::Session::Get().Reset();
    TheStore().Clear();
    std::wstring folder;
    ASSERT_TRUE(pw::CreateTempFolder(L"dstest", &folder));
    dir = pw::NativePath(folder);
    work = (dir / "work").string();
    // Without this variable every vndvapi_* call answers HSA_ERROR.
    hsaSystem_defineCfgVar(L"DV_MANAGEDWORKSPACEENABLED", L"1");
  }
  void TearDown() override {
    TheStore().Clear();
    hsa::Session::Get().Reset();
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing in TearDown.
    fs::remove_all(dir, ec);
  }
  // Opening through a folder, rather than LoadJson, makes each successful change rewrite
  // docstore.json.
  void OpenStore() {
    std::ofstream(dir / "docstore.json") << kState;
    std::string error;
    ASSERT_TRUE(TheStore().OpenFolder(W(dir.string()), &error)) << error;
  }
  static std::wstring W(const std::string& s) { return pw::FromUtf8(s); }
  // A document's working-directory form, e.g. <temp folder>/work/Project/mine.ifc.
  std::wstring Doc(const char* name) const { return W(work + "/Project/" + name); }
  fs::path dir;
  std::string work;
};

// theirs.ifc is held by another user: check-out and check-in are refused, status mirrors the
// result, and the document still reads as not checked out to this user.
TEST_F(DocStore, CheckOutIsRefusedWhileAnotherUserHoldsTheDocument) {
  OpenStore();
  int status = 0;
  EXPECT_EQ(vndvapi_checkoutOrCopyoutFile(&status, 1, Doc("theirs.ifc").c_str()), HSA_ERROR);
  EXPECT_EQ(status, HSA_ERROR);
  bool mine = true;
  ASSERT_EQ(vndvapi_isFileCheckoutToMe(Doc("theirs.ifc").c_str(), &mine), HSA_SUCCESS);
  EXPECT_FALSE(mine);
  // A copy-out (refreshing the local copy) is still allowed.
  EXPECT_EQ(vndvapi_checkoutOrCopyoutFile(&status, 0, Doc("theirs.ifc").c_str()), HSA_SUCCESS);
  EXPECT_EQ(status, HSA_SUCCESS);
  EXPECT_EQ(vndvapi_checkinFile(Doc("theirs.ifc").c_str()), HSA_ERROR);
}

// A check-out makes stale.ifc this user's and up to date; clearing and reopening the folder shows
// that the change reached docstore.json.
TEST_F(DocStore, CheckOutAndCheckInAreKeptInTheStoreFolder) {
  OpenStore();
  bool upToDate = true, mine = true;
  ASSERT_EQ(vndvapi_isDocumentCopyUptoDate(Doc("stale.ifc").c_str(), &upToDate), HSA_SUCCESS);
  EXPECT_FALSE(upToDate);
  int status = 77;
  ASSERT_EQ(vndvapi_checkoutOrCopyoutFile(&status, 1, Doc("stale.ifc").c_str()), HSA_SUCCESS);
  EXPECT_EQ(status, HSA_SUCCESS);
  ASSERT_EQ(vndvapi_isFileCheckoutToMe(Doc("stale.ifc").c_str(), &mine), HSA_SUCCESS);
  EXPECT_TRUE(mine);
  ASSERT_EQ(vndvapi_isDocumentCopyUptoDate(Doc("stale.ifc").c_str(), &upToDate), HSA_SUCCESS);
  EXPECT_TRUE(upToDate);

  // Reopening the folder reads the state back.
  TheStore().Clear();
  std::string error;
  ASSERT_TRUE(TheStore().OpenFolder(W(dir.string()), &error)) << error;
  ASSERT_TRUE(TheStore().Find(L"dv://Project/stale.ifc"));
  EXPECT_TRUE(TheStore().Find(L"dv://Project/stale.ifc")->checkedOutToMe);

  EXPECT_EQ(vndvapi_checkinFile(L"dv:\\Project\\stale.ifc"), HSA_SUCCESS);  // either separator
  EXPECT_FALSE(TheStore().Find(Doc("stale.ifc"))->checkedOutToMe);
  EXPECT_EQ(vndvapi_checkinFile(Doc("stale.ifc").c_str()), HSA_ERROR);  // not checked out any more
  // mine.ifc is already checked out in kState, so it can be checked in directly.
  EXPECT_EQ(vndvapi_checkinFile(Doc("mine.ifc").c_str()), HSA_SUCCESS);

  // New documents: not in the store until added, then added once.
  int id = 0;
  EXPECT_EQ(vndvapi_fileExistsInDV(Doc("local.ifc").c_str(), nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(vndvapi_fileExistsInDV(Doc("unknown.ifc").c_str(), nullptr, nullptr), HSA_ERROR);
  // local.ifc is listed with inStore false, so creating it reuses its entry and a second creation
  // is refused; new.ifc is appended after the four entries of kState, hence id 5.
  EXPECT_EQ(vndvapi_createFileNoAssoc(Doc("local.ifc").c_str(), 0, 1), HSA_SUCCESS);
  EXPECT_EQ(vndvapi_createFileNoAssoc(Doc("local.ifc").c_str(), 0, 1), HSA_ERROR);
  EXPECT_EQ(vndvapi_createFileNoAssoc(Doc("new.ifc").c_str(), 0, 0), HSA_SUCCESS);
  // The non-empty vault path is used instead of the first argument.
  EXPECT_EQ(vndvapi_fileExistsInDV(L"ignored", L"dv://Project/new.ifc", &id), HSA_SUCCESS);
  EXPECT_EQ(id, 5);
  EXPECT_FALSE(TheStore().Find(Doc("new.ifc"))->checkedOutToMe);

  std::wstring saved;
  ASSERT_TRUE(pw::ReadTextFile(W((dir / "docstore.json").string()), &saved));
  EXPECT_NE(saved.find(L"\"Project/new.ifc\""), std::wstring::npos);
  // Four original entries plus new.ifc; local.ifc was reused, not duplicated.
  EXPECT_EQ(TheStore().Documents().size(), 5u);
}

// Each form of a path must map to the same working-directory file under both names of the call,
// also with every slash turned into a backslash.
TEST_F(DocStore, PathsMapToTheWorkingDirectory) {
  OpenStore();
  const struct {
    std::wstring in;
    std::string out;  // "" = refused
  } cases[] = {
      {L"dv://Project/a.ifc", "/Project/a.ifc"},
      {L"dv:\\Project\\a.ifc", "/Project/a.ifc"},
      {L"Project/./x/../a.ifc", "/Project/a.ifc"},
      {W(work) + L"/Project//a.ifc", "/Project/a.ifc"},
      {W(work), ""},  // the working directory itself
      {L"/elsewhere/a.ifc", "!"},
      {L"C:\\Vault\\a.ifc", "!"},
      {L"dv://../a.ifc", "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.in));
    wchar_t out[1024] = L"untouched";
    const StatusInt r = vndvapi_getFileDVPathName(c.in.c_str(), out, 1024);
    // Only "!" expects a refusal; any other out, "" included, is appended to work and compared
    // with the answer, and "" gives the working directory itself.
    if (c.out == "!") {
      EXPECT_EQ(r, HSA_ERROR);
    } else {
      ASSERT_EQ(r, HSA_SUCCESS);
      EXPECT_EQ(pw::ToUtf8(out), work + c.out);
      std::wstring backslashed = c.in;
      for (auto& ch : backslashed)
        if (ch == L'/') ch = L'\\';
      EXPECT_EQ(vndvapi_adjustDVPathToCurrentUsersWorkingDirectory(backslashed.c_str(), out, 1024), HSA_SUCCESS);
      EXPECT_EQ(pw::ToUtf8(out), work + c.out);
    }
  }
  wchar_t vault[64];
  int id = -1;
  ASSERT_EQ(vndvapi_convertPathToVault(Doc("mine.ifc").c_str(), vault, &id, 64), HSA_SUCCESS);
  EXPECT_STREQ(vault, L"dv://Project/mine.ifc");
  EXPECT_EQ(id, 1);
  // A refused path sets the vault id back to 0.
  EXPECT_EQ(vndvapi_convertPathToVault(L"/elsewhere/a.ifc", vault, &id, 64), HSA_ERROR);
  EXPECT_EQ(id, 0);
  wchar_t small[8];
  // Eight units cannot hold the working-directory path, so CopyPath refuses it.
  EXPECT_EQ(vndvapi_getFileDVPathName(L"dv://Project/a.ifc", small, 8), HSA_ERROR);  // does not fit
}

// With neither variable defined the calls refuse and leave their outputs untouched, while
// TheStore() still reads the state and shows the refused check-out changed nothing.
TEST_F(DocStore, OffUnlessTheWorkspaceVariableIsDefined) {
  OpenStore();
  hsaSystem_undefineCfgVar(L"DV_MANAGEDWORKSPACEENABLED");
  bool flag = true;
  int status = 0;
  wchar_t out[256] = L"untouched";
  EXPECT_EQ(vndvapi_fileExistsInDV(Doc("mine.ifc").c_str(), nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(vndvapi_isFileCheckoutToMe(Doc("mine.ifc").c_str(), &flag), HSA_ERROR);
  EXPECT_TRUE(flag);
  EXPECT_EQ(vndvapi_checkoutOrCopyoutFile(&status, 1, Doc("stale.ifc").c_str()), HSA_ERROR);
  EXPECT_EQ(vndvapi_getFileDVPathName(Doc("mine.ifc").c_str(), out, 256), HSA_ERROR);
  EXPECT_STREQ(out, L"untouched");
  EXPECT_FALSE(TheStore().Find(Doc("stale.ifc"))->checkedOutToMe);

  hsaSystem_defineCfgVar(L"_DVEXPLORER", L"");  // defined, even empty, turns it on
  EXPECT_EQ(vndvapi_fileExistsInDV(Doc("mine.ifc").c_str(), nullptr, nullptr), HSA_SUCCESS);
}

// A design's "docStore" section configures the store on first use, against the design's folder;
// since the store has no folder, changes stay in memory.
TEST_F(DocStore, TheActiveDesignCarriesTheStoreInMemory) {
  const std::string design = R"({"format": "hsa-design/1", "models": [{"name": "Default"}],
      "docStore": {"workingDirectory": "ws", "documents": [{"path": "a.ifc", "checkedOutByOther": true},
                                                          {"path": "b.ifc"}]}})";
  const std::string designPath = (dir / "d.plx").string();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, designPath, &error)) << error;
  EXPECT_EQ(pw::ToUtf8(TheStore().WorkingDirectory()), (dir / "ws").string());
  int status = 0;
  EXPECT_EQ(vndvapi_checkoutOrCopyoutFile(&status, 1, L"dv://a.ifc"), HSA_ERROR);
  EXPECT_EQ(vndvapi_checkoutOrCopyoutFile(&status, 1, L"dv://b.ifc"), HSA_SUCCESS);
  EXPECT_TRUE(TheStore().Find(L"b.ifc")->checkedOutToMe);
  EXPECT_FALSE(fs::exists(dir / "docstore.json"));  // nothing written

  // A store switched off, and malformed sections refused with their place.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "Default"}], "docStore": {"enabled": false}})", designPath));
  EXPECT_EQ(vndvapi_fileExistsInDV(L"dv://b.ifc", nullptr, nullptr), HSA_ERROR);
  EXPECT_FALSE(TheStore().Enabled());
  // Each malformed section makes the design load fail with a message naming docStore and the
  // reason; the "/ws" cases are judged by Check because their working directory is absolute.
  const struct {
    const char* section;
    const char* message;
  } bad[] = {
      {R"({"documents": [{"path": "a", "checkedOutToMe": true, "checkedOutByOther": true}]})", "another"},
      {R"({"documents": [{"path": "a"}, {"path": "a"}]})", "duplicate"},
      {R"({"documents": [{"inStore": true}]})", "needs a path"},
      {R"({"vault": 1})", "unknown key"},
      {R"({"enabled": "yes"})", "true or false"},
      {R"({"documents": [{"path": "../outside.ifc"}]})", "not a path of the store"},
      {R"({"documents": [{"path": "C:/x.ifc"}]})", "not a path of the store"},
      {R"({"workingDirectory": "/ws", "documents": [{"path": "/elsewhere/a.ifc"}]})", "not a path of the store"},
      {R"({"documents": [{"path": "a.ifc"}, {"path": "dv:./a.ifc"}]})", "duplicate"},
      {R"({"workingDirectory": "/ws", "documents": [{"path": "/ws/a.ifc"}, {"path": "a.ifc"}]})", "duplicate"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.section);
    std::string e;
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(
        std::string(R"({"format": "hsa-design/1", "models": [{"name": "Default"}], "docStore": )") + b.section + "}",
        designPath, &e));
    EXPECT_NE(e.find(b.message), std::string::npos) << e;
    EXPECT_NE(e.find("docStore"), std::string::npos) << e;
  }
}

// Where the working folder is relative, an absolute document path is judged against the design's
// folder when the store is first used: outside it, the store is off and the user is told why.
TEST_F(DocStore, AStoreThatDoesNotFitTheDesignsFolderIsReported) {
  const std::string design = R"({"format": "hsa-design/1", "models": [{"name": "Default"}],
      "docStore": {"workingDirectory": "ws", "documents": [{"path": "/nowhere/a.ifc"}]}})";
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, (dir / "d.plx").string(), &error)) << error;
  // This first call runs Sync, whose Parse rejects /nowhere/a.ifc against <dir>/ws and posts an
  // error to the message centre.
  EXPECT_EQ(vndvapi_fileExistsInDV(L"dv://a.ifc", nullptr, nullptr), HSA_ERROR);
  const auto messages = hsa::Session::Get().Journal("messageCentre");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().Number("priority"), HSA_MSG_ERROR);
  EXPECT_NE(messages.back().Get("details").find("/nowhere/a.ifc"), std::string::npos) << messages.back().ToJson();
}

// Each malformed state, whether not JSON, nested 10000 deep, outside the store or of the wrong
// type, fails LoadJson with its reason and leaves the store off.
TEST_F(DocStore, AMalformedStoreStateLeavesNoStore) {
  const struct {
    std::string state;
    const char* message;
  } cases[] = {
      {"{\"documents\": [", "not valid JSON"},
      {std::string(10000, '[') + std::string(10000, ']'), "too deeply"},
      {R"({"documents": [{"path": "../outside.ifc"}]})", "not a path of the store"},
      {R"({"documents": [{"path": 7}]})", "documents[0].path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string error;
    EXPECT_FALSE(TheStore().LoadJson(c.state, W(dir.string()), &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(TheStore().Enabled());
    EXPECT_EQ(vndvapi_fileExistsInDV(L"dv://a.ifc", nullptr, nullptr), HSA_ERROR);
  }
  // "enabled" must be a boolean, so opening the folder fails with a message that starts with the
  // file's path.
  std::ofstream(dir / "docstore.json") << "{\"enabled\": 3}";
  std::string error;
  EXPECT_FALSE(TheStore().OpenFolder(W(dir.string()), &error));
  EXPECT_NE(error.find("docstore.json"), std::string::npos) << error;
}

TEST_F(DocStore, DocumentDialogsAnswerFromTheFileChoiceQueue) {
  OpenStore();
  hsa::Session& s = hsa::Session::Get();
  // Two choices are queued: a file for the create dialog, then a cancel for the first open dialog;
  // the second open dialog finds the queue empty.
  s.QueueFileChoice(Doc("created.ifc"));
  s.QueueFileChoice(std::nullopt);
  KCDocumentCreateParams create;
  create.flags = 4144;
  create.filter = L"*.ifc";
  create.title = L"Export";
  create.defaultFile = L"out.ifc";
  const std::wstring workFolder = W(work);
  create.defaultFolder = workFolder.c_str();
  // A sentinel shows whether the dialog wrote status: 0 after a choice, unchanged after a cancel.
  int status = 77842;
  KCDocument* doc = KCDocumentManager::GetManager().CreateNewDocumentDialog(status, 2, create);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(doc->GetFileName(), Doc("created.ifc"));
  // The created document is recorded as checked out to this user, so it can be checked in at once.
  EXPECT_EQ(doc->OnNewFileCreated(), HSA_SUCCESS);
  ASSERT_TRUE(TheStore().Find(Doc("created.ifc")));
  EXPECT_TRUE(TheStore().Find(Doc("created.ifc"))->checkedOutToMe);
  EXPECT_EQ(vndvapi_checkinFile(Doc("created.ifc").c_str()), HSA_SUCCESS);

  status = 77842;
  KCDocumentOpenParams open;
  open.title = L"Import";
  EXPECT_EQ(KCDocumentManager::GetManager().OpenDocumentDialog(status, open, 1, 1), nullptr);  // cancelled
  EXPECT_EQ(status, 77842);
  EXPECT_EQ(KCDocumentManager::GetManager().OpenDocumentDialog(status, open, 1, 1), nullptr);  // empty queue

  const auto entries = s.Journal("fileDialog");
  // Three entries: the create, the cancelled open and the open on an empty queue.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Get("action"), "document");
  EXPECT_EQ(entries[0].Get("dialog"), "create");
  EXPECT_EQ(entries[0].Get("initialName"), "out.ifc");
  EXPECT_EQ(entries[0].Get("answer"), work + "/Project/created.ifc");
  EXPECT_EQ(entries[1].Get("answer"), "cancel");

  // A new document that another user holds is not taken over.
  s.QueueFileChoice(Doc("theirs.ifc"));
  doc = KCDocumentManager::GetManager().CreateNewDocumentDialog(status, 2, create);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->OnNewFileCreated(), HSA_ERROR);
}

}  // namespace

// The session's DocStore is TheStore(), and a session reset runs the reset hook that clears it.
TEST_F(DocStore, TheSessionResetForgetsTheStore) {
  OpenStore();
  EXPECT_EQ(&hsa::Session::Get().DocStore(), &TheStore());
  ASSERT_TRUE(TheStore().Find(Doc("stale.ifc")));
  hsa::Session::Get().Reset();
  EXPECT_FALSE(TheStore().Enabled());
  EXPECT_TRUE(TheStore().Documents().empty());
}

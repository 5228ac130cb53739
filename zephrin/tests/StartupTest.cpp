/*
 * Checks the application object's registration, the language requests made when InitInstance runs
 * on a design naming a session language, and the release of language support in ExitInstance.
 * TearDown calls ExitInstance, so a failing test does not leave language support set for the next
 * one. The last test checks that State::ManagedWorkspace keeps the value read when the library
 * loaded.
 */
#include <zephrin/ZephrinApp.h>

#include <algorithm>

#include <hsa/core/cfg.h>
#include <hsa/testhost.h>

#include "../src/State.h"
#include "TestSupport.h"

using Corvane::IFC::TheZephrinApp;

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { TheZephrinApp().ExitInstance(); }
};

TEST_F(StartupTest, ApplicationObjectIsRegisteredAndSelectsTheHostLanguage) {
  const auto apps = pw::RegisteredApps();
  EXPECT_NE(std::find(apps.begin(), apps.end(), &TheZephrinApp()), apps.end());
  EXPECT_EQ(TheZephrinApp().LanguageSupport(), nullptr);

  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "nextElementId": 1, "session": {"language": "Deutsch"},
            "models": [{"id": 0, "name": "Main"}]})",
      "", &error))
      << error;
  hsa::TheJournal().Clear();
  EXPECT_TRUE(TheZephrinApp().InitInstance());
  ASSERT_NE(TheZephrinApp().LanguageSupport(), nullptr);
  // InitInstance is expected to log exactly two language requests: the session's language, then
  // loadBestLanguage.
  const auto requests = hsa::TheJournal().OfKind("language");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Get("language"), "Deutsch");
  EXPECT_EQ(requests[1].Get("action"), "loadBestLanguage");

  TheZephrinApp().ExitInstance();
  EXPECT_EQ(TheZephrinApp().LanguageSupport(), nullptr);
}

TEST_F(StartupTest, ManagedWorkspaceFlagIsTakenOnceAtLoad) {
  const bool atLoad = Corvane::IFC::State::ManagedWorkspace();
  EXPECT_FALSE(atLoad);  // nothing defines the variable before the library loads in this test
  hsaSystem_defineCfgVar(L"DV_MANAGEDWORKSPACEENABLED", L"1");
  // Defining the variable after load must not change the answer.
  EXPECT_EQ(Corvane::IFC::State::ManagedWorkspace(), atLoad);
}

}  // namespace

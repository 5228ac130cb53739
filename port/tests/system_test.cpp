/*
 * Tests the pw system layer: a settable clock, C-locale time texts, the running-process list with
 * its /proc fallback, process memory, random numbers, the CWinApp registry's init and exit order,
 * and module path lookup. The System fixture pins TZ to UTC, and its TearDown resets the fixed
 * clock and the injected process list before restoring TZ, so no test leaks state into the next.
 */
#include "hsa/port/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "hsa/port/app.h"
#include "hsa/port/text.h"

namespace {

// Local time is the process's; the tests pin it to UTC.
class System : public ::testing::Test {
 protected:
  // tzset() makes the C library reread TZ after setenv; without it, local-time calls could keep
  // the previous zone.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    oldTz_ = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    pw::ResetClock();
    pw::ClearRunningProcesses();
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Kept apart from oldTz_ so that a TZ that was unset is restored as unset, not as an empty
  // value.
  bool hadTz_ = false;
  std::string oldTz_;
};

constexpr std::time_t kSample = 1781260205;  // 2026-06-12 10:30:05 UTC, a Friday

TEST_F(System, FixedClockMakesTimesRepeatable) {
  // Now() follows accumulated ticks in whole seconds: after 1500 ms it reads kSample + 1, and the
  // next 500 ms brings the total to 2000 ms, hence kSample + 2.
  pw::SetClock(kSample, 5000);
  EXPECT_TRUE(pw::ClockIsFixed());
  EXPECT_EQ(pw::Now(), kSample);
  EXPECT_EQ(pw::TickMs(), 5000u);
  pw::AdvanceClock(1500);
  EXPECT_EQ(pw::TickMs(), 6500u);
  EXPECT_EQ(pw::Now(), kSample + 1);
  pw::AdvanceClock(500);
  EXPECT_EQ(pw::Now(), kSample + 2);

  pw::ResetClock();
  EXPECT_FALSE(pw::ClockIsFixed());
  // Once unfixed, Now() stays within a second of the real clock and TickMs() never runs backwards.
  EXPECT_LE(std::llabs(static_cast<long long>(pw::Now() - std::time(nullptr))), 1);
  const auto t0 = pw::TickMs();
  EXPECT_GE(pw::TickMs(), t0);
}

TEST_F(System, TimeTextsUseTheCLocale) {
  EXPECT_EQ(pw::AscTime(kSample), L"Fri Jun 12 10:30:05 2026");
  // Seven days back the day has one digit, padded with a space to keep the fixed width.
  EXPECT_EQ(pw::AscTime(kSample - 7 * 86400), L"Fri Jun  5 10:30:05 2026");
  EXPECT_EQ(pw::FormatTime(L"%c: ", kSample), L"06/12/26 10:30:05: ");
  EXPECT_EQ(pw::FormatTime(L"%Y-%m-%d %H:%M:%S %a %B %j %p %I %x %X %% %Q", kSample),
            L"2026-06-12 10:30:05 Fri June 163 AM 10 06/12/26 10:30:05 % %Q");
}

TEST_F(System, ProcessListAndMemory) {
  pw::SetRunningProcesses({L"bash", L"EXCEL.EXE"});
  EXPECT_TRUE(pw::IsProcessRunning(L"excel.exe"));
  // Names match without case but in full, so a name without its extension does not match.
  EXPECT_FALSE(pw::IsProcessRunning(L"excel"));
  pw::ClearRunningProcesses();
  // this very process is in /proc, under its (at most 15 characters) comm name
  std::ifstream comm("/proc/self/comm");
  std::string self;
  std::getline(comm, self);
  EXPECT_TRUE(pw::IsProcessRunning(pw::FromUtf8(self)));
  EXPECT_FALSE(pw::IsProcessRunning(L"no-such-process-name.exe"));
  EXPECT_FALSE(pw::IsProcessRunning(L""));

  const double mb = pw::ProcessMemoryMB();
  EXPECT_GT(mb, 0.5);
  EXPECT_LT(mb, 100000.0);
}

TEST_F(System, RandomIntsAreNonNegativeAndVary) {
  bool varied = false;
  const int first = pw::RandomInt();
  for (int i = 0; i < 64; ++i) {
    const int v = pw::RandomInt();
    EXPECT_GE(v, 0);
    varied = varied || v != first;
  }
  EXPECT_TRUE(varied);
}

// Points at the test's local log only while Apps tests run, because the TestApp overrides have no
// other way to report.
std::vector<std::string>* g_calls = nullptr;

class TestApp : public CWinApp {
 public:
  TestApp(const char* name, bool ok) : name_(name), ok_(ok) {}
  BOOL InitInstance() override {
    g_calls->push_back(std::string("init ") + name_);
    return ok_ ? TRUE : FALSE;
  }
  int ExitInstance() override {
    g_calls->push_back(std::string("exit ") + name_);
    return 0;
  }

 private:
  const char* name_;
  bool ok_;
};

// Constructing a TestApp registers it, so RegisterApp(&a) is a repeat. InitApps runs apps not yet
// started in registration order, and ExitApps exits them newest first; c, made after the first
// InitApps, is the only one the second call starts and the first to exit.
TEST(Apps, InitInOrderExitInReverse) {
  std::vector<std::string> calls;
  g_calls = &calls;
  {
    TestApp a("a", true);
    TestApp b("b", false);
    pw::RegisterApp(&a);           // again: no second entry
    EXPECT_FALSE(pw::InitApps());  // b answered FALSE, the others still ran
    TestApp c("c", true);          // a library loaded later
    EXPECT_TRUE(pw::InitApps());   // only the new one
    pw::ExitApps();
    pw::ExitApps();  // nothing left to exit
    const std::vector<std::string> want = {"init a", "init b", "init c", "exit c", "exit b", "exit a"};
    EXPECT_EQ(calls, want);
  }
  EXPECT_TRUE(pw::RegisteredApps().empty());  // destructors unregister
  g_calls = nullptr;
}

TEST(Apps, ModuleOfFindsTheLibraryFile) {
  // A function's address names the shared object it was loaded from; ModuleFolder must be a prefix
  // of that path ending in '/'.
  const std::wstring lib = pw::ModuleOf(reinterpret_cast<const void*>(&pw::InitApps));
  EXPECT_NE(lib.find(L"libhsaport.so"), std::wstring::npos) << pw::ToUtf8(lib);
  const std::wstring folder = pw::ModuleFolder(reinterpret_cast<const void*>(&pw::InitApps));
  EXPECT_EQ(lib.rfind(folder, 0), 0u);
  EXPECT_EQ(folder.back(), L'/');
  EXPECT_EQ(pw::ModuleOf(nullptr), L"");
}

}  // namespace

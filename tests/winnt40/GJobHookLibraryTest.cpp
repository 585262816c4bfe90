// The per-job hook binding against a recording stand-in of the hook module.
#include "winnt40/GJobHookLibrary.h"

#include <gtest/gtest.h>

#include "platform/win32/loader.h"
#include "tests/support/FakeJobHook.h"

namespace {

using vel::test::FakeJobHookCalls;
using vel::test::FakeJobHookOptions;

// Resetting the loader fixture after each test drops the registered fake hook and its module, so
// no registration carries over into the next test.
class GJobHookLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { vel::platform::ResetLoaderFixture(); }
};

// Copies the raw bytes of a record; the last check in the first test uses it to pin the record
// size at 32 bytes.
std::vector<std::uint8_t> RecordBytes(const JobHookRecord& record) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&record);
  return std::vector<std::uint8_t>(b, b + sizeof(record));
}

TEST_F(GJobHookLibraryTest, AFullJobReachesTheHookWithItsRecords) {
  vel::test::RegisterFakeJobHook();
  GJobHookLibrary hook;
  JobHookRecord record;
  record.copies = 3;
  record.parameter = 7;
  // A successful BeginJob loads the hook module once and keeps it until EndJob.
  ASSERT_EQ(hook.BeginJob(u"Application", u"Letter", u"Lumavert", u"LPT1:", u"LPT1:", &record), 1);
  HMODULE module = hook.Module();
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 1);
  EXPECT_EQ(hook.EndPage(), 1);
  EXPECT_EQ(hook.EndJob(1), 1);
  // EndJob releases the module: its load count drops back to 0, and Module() no longer returns it.
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 0);
  EXPECT_EQ(hook.Module(), nullptr);

  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].entry, "ksBeginJobEx");
  EXPECT_EQ(calls[0].strings, (std::vector<std::u16string>{u"Application", u"Letter",
                                                           u"Lumavert", u"LPT1:", u"LPT1:"}));
  // This is the record as the hook received it. The 3 copies sit little-endian at bytes 10–11 and
  // the parameter 7 at bytes 12–15; the other bytes are what the record held after construction
  // and BeginJob.
  EXPECT_EQ(calls[0].record, (std::vector<std::uint8_t>{
                                 0, 0, 0, 0,  4, 0, 0, 0,  4, 0, 3, 0,  7, 0, 0, 0,  //
                                 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  5, 0, 1, 0}));
  EXPECT_EQ(calls[1].entry, "ksEndPage");
  // Page end and job end both receive the same job value, the one kept from the start of the job.
  EXPECT_EQ(calls[1].job, 0x5150u);
  EXPECT_EQ(calls[1].record,
            (std::vector<std::uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(calls[2].entry, "ksEndJob");
  EXPECT_EQ(calls[2].job, 0x5150u);
  EXPECT_EQ(calls[2].aborted, 1u);
  EXPECT_EQ(RecordBytes(JobHookRecord{}).size(), 32u);
}

TEST_F(GJobHookLibraryTest, WithoutTheExtendedStartTheShortOneIsUsed) {
  FakeJobHookOptions options;
  // Without the extended start entry, the short one is called and receives only the last three of
  // the five strings.
  options.begin_job_ex = false;
  vel::test::RegisterFakeJobHook(options);
  GJobHookLibrary hook;
  JobHookRecord record;
  ASSERT_EQ(hook.BeginJob(u"Application", u"Letter", u"Lumavert", u"FILE:", u"FILE:", &record), 1);
  EXPECT_EQ(hook.EndJob(0), 1);
  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].entry, "ksBeginJob");
  EXPECT_EQ(calls[0].strings, (std::vector<std::u16string>{u"Letter", u"FILE:", u"FILE:"}));
  EXPECT_EQ(calls[1].aborted, 0u);
}

TEST_F(GJobHookLibraryTest, AnIncompleteOrMissingHookIsNotUsed) {
  struct Case {
    const char* what;
    bool registered;
    FakeJobHookOptions options;
  };
  FakeJobHookOptions no_start;
  no_start.begin_job = no_start.begin_job_ex = false;
  FakeJobHookOptions no_page;
  no_page.end_page = false;
  FakeJobHookOptions no_end;
  no_end.end_job = false;
  FakeJobHookOptions refused;
  refused.job_handle = 0;
  // All cases run in one test, so each one resets the loader and the call log first. Any missing
  // entry, or a job handle of 0, makes BeginJob return 0 with no module kept, and the later calls
  // then return 0 without reaching the hook.
  for (const Case& c : {Case{"missing module", false, {}}, Case{"no job start", true, no_start},
                        Case{"no page end", true, no_page}, Case{"no job end", true, no_end},
                        Case{"job handle 0", true, refused}}) {
    SCOPED_TRACE(c.what);
    vel::platform::ResetLoaderFixture();
    vel::test::ClearFakeJobHookCalls();
    if (c.registered) {
      vel::test::RegisterFakeJobHook(c.options);
    }
    GJobHookLibrary hook;
    JobHookRecord record;
    EXPECT_EQ(hook.BeginJob(u"Application", u"Doc", u"P", u"O", u"O", &record), 0);
    EXPECT_EQ(hook.Module(), nullptr);
    EXPECT_EQ(hook.EndPage(), 0);
    EXPECT_EQ(hook.EndJob(0), 0);
    for (const auto& call : FakeJobHookCalls()) {
      EXPECT_NE(call.entry, "ksEndPage");
      EXPECT_NE(call.entry, "ksEndJob");
    }
  }
}

// A copy compares equal to its source. The default binding's Name() is the lower-case
// "qzkeys32.dll", and a binding built from "QZKEYS32.DLL" compares unequal to it.
TEST_F(GJobHookLibraryTest, BindingsCompareByModuleName) {
  GJobHookLibrary a;
  GJobHookLibrary b(a);
  GJobHookLibrary c(RWWString(u"QZKEYS32.DLL"));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(std::u16string(a.Name().Data()), u"qzkeys32.dll");
}

}  // namespace

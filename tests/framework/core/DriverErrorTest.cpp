// The critical-error routine and the out-of-memory handler, per flavour.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <vector>

#include "framework/core/DriverError.h"
#include "framework/core/GOSServices.h"
#include "framework/core/NewHandler.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/FwTestOSServices.h"
#include "vel_flavour.h"

namespace {

// In the render flavour, severities 1 and 2 and an unrecoverable out-of-memory all return to the
// caller instead of ending the process.
constexpr bool kRender = vel::flavour::kIsRenderFlavour;

// The driver server's steps as a test sees them: counts, and a line on standard error for the
// death tests.
class RecordingSteps : public vel::GDriverServerSteps {
 public:
  // FreeMemory returns `frees` on every call: 0 means nothing was freed and 1 means something was.
  explicit RecordingSteps(std::int32_t frees) : frees_(frees) {}
  void DisableSpares() override {
    ++disabled;
    // This stderr line lets the death tests check the order of steps, for example "report
    // 301\nspares released".
    std::fprintf(stderr, "spares released\n");
  }
  std::int32_t FreeMemory() override {
    ++free_calls;
    return frees_;
  }
  int disabled = 0;
  int free_calls = 0;

 private:
  std::int32_t frees_;
};

// This is a function-local static because the observer is a bare function pointer with no context.
// SetUp clears it.
std::vector<int>& Reports() {
  static std::vector<int> reports;
  return reports;
}

void RecordReport(std::int32_t, std::uint16_t id, const char*) {
  Reports().push_back(id);
  std::fprintf(stderr, "report %d\n", id);
}

class DriverErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style re-runs the test program for each death test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Reports().clear();
    // The previous observer is kept so that TearDown can restore it.
    previous_ = vel::SetDriverErrorObserver(&RecordReport);
    // The test services register as the process's instance, and TearDown's DeleteOSServices frees
    // them.
    services_ = new vel::test::TestOSServices;
  }
  void TearDown() override {
    RemoveNewHandler();
    // Each test's steps object lives on that test's stack, so the pointer is cleared once the test
    // is over.
    vel::SetDriverServerSteps(nullptr);
    vel::SetDriverErrorObserver(previous_);
    vel::DeleteOSServices();
  }

  vel::DriverErrorObserver previous_ = nullptr;
  vel::test::TestOSServices* services_ = nullptr;
};

TEST_F(DriverErrorTest, TheTwoTexts) {
  // Only severity 2 gets the full text. Other severities get the fallback text carrying the id.
  EXPECT_EQ(vel::DriverErrorText(2, 301),
            "There has been a critical error and the printer driver cannot continue.  Save your "
            "work, and exit the current application.  (Error id = 301)");
  EXPECT_EQ(vel::DriverErrorText(1, 501), "Error id = 501  (No error string table, yet...)");
  EXPECT_EQ(vel::DriverErrorText(3, 65535), "Error id = 65535  (No error string table, yet...)");
}

TEST_F(DriverErrorTest, SeverityThreeReturns) {
  RecordingSteps steps(0);
  vel::SetDriverServerSteps(&steps);
  // Severity 3 reports and returns without releasing the spares.
  ReportDriverError(3, 7, "unit", 1, "");
  EXPECT_EQ(Reports(), std::vector<int>{7});
  EXPECT_EQ(steps.disabled, 0);
}

TEST_F(DriverErrorTest, SeveritiesOneAndTwoEndTheUIProcess) {
  RecordingSteps steps(0);
  vel::SetDriverServerSteps(&steps);
  if (kRender) {
    ReportDriverError(1, 501, "drvrsrvr", 1, "");
    ReportDriverError(2, 301, "drvrsrvr", 2, "");
    EXPECT_EQ(Reports(), (std::vector<int>{501, 301}));
    EXPECT_EQ(steps.disabled, 0);
    return;
  }
  EXPECT_DEATH(ReportDriverError(1, 501, "drvrsrvr", 1, ""), "report 501");
  // Outside the render flavour, both severities end the process after reporting, and severity 2
  // then releases the spares.
  EXPECT_DEATH(ReportDriverError(2, 301, "drvrsrvr", 2, ""), "report 301\nspares released");
}

TEST_F(DriverErrorTest, OutOfMemoryWithAReserveRetriesAndMakesAFreshReserve) {
  RecordingSteps steps(1);
  vel::SetDriverServerSteps(&steps);
  InstallNewHandler(1024);
  EXPECT_TRUE(vel::NewHandlerInstalled());
  EXPECT_EQ(vel::NewHandlerReserveSize(), 1024u);
  char* block = nullptr;
  {
    // One allocation is refused. The handler calls FreeMemory, which reports 1, and the retry
    // succeeds. The reserve stays at 1024 and nothing is reported.
    vel::test::FailingAllocation refuse(0, 1);
    block = new (std::nothrow) char[100];
    EXPECT_EQ(refuse.Refused(), 1);
  }
  EXPECT_NE(block, nullptr);
  delete[] block;
  EXPECT_EQ(steps.free_calls, 1);
  EXPECT_EQ(vel::NewHandlerReserveSize(), 1024u);
  EXPECT_TRUE(Reports().empty());
  RemoveNewHandler();
  EXPECT_FALSE(vel::NewHandlerInstalled());
  EXPECT_EQ(vel::NewHandlerReserveSize(), 0u);
}

TEST_F(DriverErrorTest, OutOfMemoryWithNothingFreedEndsTheUIProcessOrFailsTheAllocation) {
  RecordingSteps steps(0);
  vel::SetDriverServerSteps(&steps);
  InstallNewHandler(1024);
  if (!kRender) {
    // With nothing freed, the handler releases the spares and then reports 101 before the process
    // ends.
    EXPECT_DEATH(
        {
          vel::test::FailingAllocation refuse(0, 1);
          char* block = new (std::nothrow) char[100];
          delete[] block;
        },
        "spares released\nreport 101");
    return;
  }
  {
    // In the render flavour the allocation fails instead. The handler reports 101, releases the
    // spares once and stays installed.
    vel::test::FailingAllocation refuse(0, 1);
    char* block = new (std::nothrow) char[100];
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_EQ(Reports(), std::vector<int>{101});
  EXPECT_EQ(steps.disabled, 1);
  EXPECT_TRUE(vel::NewHandlerInstalled());
  // No reserve is left: the next failure reports at once and the allocation fails again.
  {
    vel::test::FailingAllocation refuse(0, 1);
    char* block = new (std::nothrow) char[100];
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_EQ(Reports(), (std::vector<int>{101, 101}));
  // Memory comes back: allocations work.
  char* block = new (std::nothrow) char[100];
  EXPECT_NE(block, nullptr);
  delete[] block;
}

TEST_F(DriverErrorTest, ANewReserveThatCannotBeMadeReports101) {
  RecordingSteps steps(1);
  vel::SetDriverServerSteps(&steps);
  InstallNewHandler(1024);
  if (!kRender) {
    EXPECT_DEATH(
        {
          // The allocation and then the new reserve are refused.
          vel::test::FailingAllocation refuse(0, 2);
          char* block = new (std::nothrow) char[100];
          delete[] block;
        },
        "report 101");
    return;
  }
  char* block = nullptr;
  {
    vel::test::FailingAllocation refuse(0, 2);
    block = new (std::nothrow) char[100];
  }
  // The nested failure found no reserve and gave up; the outer retry then succeeded.
  EXPECT_EQ(Reports(), std::vector<int>{101});
  EXPECT_NE(block, nullptr);
  delete[] block;
  // The reserve that could not be made leaves a size of 0.
  EXPECT_EQ(vel::NewHandlerReserveSize(), 0u);
}

TEST_F(DriverErrorTest, WithoutServicesTheHandlerIsNotInstalled) {
  vel::DeleteOSServices();
  InstallNewHandler(1024);
  EXPECT_FALSE(vel::NewHandlerInstalled());
  // New services are made so that TearDown's DeleteOSServices has an instance to delete.
  services_ = new vel::test::TestOSServices;
}

}  // namespace

// The application's print path over the logging test driver and a stand-in configuration module:
// each call's document events come in the platform's order around the driver's calls, what the
// module draws at a page's end reaches the driver, and the module's refusal or absence.
#include "platform/print/PrintDc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/platform/EngineTestFixture.h"
#include "tests/platform/print/FakeConfigModule.h"
#include "VelTargetPaths.h"

namespace vel::platform::print {
namespace {

class PrintDcTest : public engine::EngineTest {
 protected:
  // Each test gets a fresh logging-driver host and the fake module with default options; TearDown
  // closes the printer handle before it drops the host.
  void SetUp() override {
    EngineTest::SetUp();
    test::RegisterFakeConfigModule();
    test::SetFakeConfigOptions({});
    std::string error;
    host_ = engine::DriverHost::Load(VEL_LOGGING_DRIVER, {}, &error);
    ASSERT_NE(host_, nullptr) << error;
  }
  void TearDown() override {
    if (printer_ != nullptr) {
      spooler::ClosePrinterHandle(printer_);
    }
    host_.reset();
    EngineTest::TearDown();
  }
  // The printer "P" with the configuration module named (empty: none), opened.
  void AddPrinter(const std::u16string& config_file) {
    spooler::PrinterRecord record;
    record.name = u"P";
    record.driver_name = u"Model";
    record.port_name = u"LPT1:";
    record.config_file = config_file;
    ASSERT_TRUE(spooler::PutPrinter(record));
    printer_ = spooler::OpenPrinterHandle(u"P", 8);
  }
  std::unique_ptr<PrintDc> Create(DWORD* error = nullptr) {
    return PrintDc::Create({host_.get(), printer_, u"P", u"LPT1:", {}}, error);
  }
  // The module's events and the driver's calls of the log, each by its name.
  static std::vector<std::string> Calls() {
    // Module lines lose their "ui: " prefix, and driver entry lines are cut to their function
    // name, so "drv: DrvStartDoc(…)" becomes "DrvStartDoc"; indented detail lines are dropped.
    std::vector<std::string> calls;
    for (const std::string& line : CallLogSnapshot()) {
      if (line.rfind("ui: ", 0) == 0) {
        calls.push_back(line.substr(4));
      } else if (line.rfind("drv: Drv", 0) == 0) {
        calls.push_back(line.substr(5, line.find('(') - 5));
      }
    }
    return calls;
  }

  std::unique_ptr<engine::DriverHost> host_;
  HANDLE printer_ = nullptr;
};

TEST_F(PrintDcTest, EventsComeBeforeTheDriversCallsAndThePagesMarkReachesTheDriver) {
  AddPrinter(test::kFakeConfigModule);
  // Cleared after AddPrinter so that only the DC's own calls are compared.
  ClearCallLog();
  {
    // The DC lives in an inner scope so that its destruction, which logs event 10 and
    // DrvDisablePDEV, happens before the log is read.
    std::unique_ptr<PrintDc> dc = Create();
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(dc->HasEvents());
    EXPECT_TRUE(dc->StartDoc(u"Doc", 1));
    EXPECT_TRUE(dc->StartPage());
    EXPECT_TRUE(dc->EndPage());
    EXPECT_TRUE(dc->EndDoc());
  }
  // Event 1 is the create-time event the module can refuse, and it precedes every driver call; the
  // mark drawn at the page's end (event 7) reaches the driver as DrvEscape and DrvTextOut before
  // DrvSendPage, and the escape also comes back to the module as event 11.
  const std::vector<std::string> expected = {
      "event 1",           "DrvEnablePDEV", "DrvCompletePDEV",  "DrvEnableSurface",
      "event 2 dc",        "event 5 dc",    "DrvStartDoc",      "event 13 dc",
      "event 6 dc",        "DrvStartPage",  "event 7 dc",       "event 11 dc",
      "DrvEscape",         "DrvTextOut",    "DrvSendPage",      "event 8 dc",
      "DrvEndDoc",         "event 12 dc",   "event 10 dc",      "DrvDestroyFont",
      "DrvDisableSurface", "DrvDisablePDEV"};
  EXPECT_EQ(Calls(), expected);
  // The mark is drawn in the font the drawing stand-in chose, on its baseline.
  std::string text;
  for (const std::string& line : CallLogSnapshot()) {
    // Keeps DrvTextOut lines and the indented font lines that follow them.
    text += line.rfind("drv: DrvTextOut", 0) == 0 || line.rfind("drv:   font", 0) == 0
                ? line + "\n"
                : "";
  }
  EXPECT_NE(text.find("glyphs 4"), std::string::npos) << text;
  EXPECT_NE(text.find("Liberation Sans"), std::string::npos) << text;
}

TEST_F(PrintDcTest, AnAbortAndAResetReportTheirEvents) {
  AddPrinter(test::kFakeConfigModule);
  // No refusal and no drawing, so no DrvEscape or DrvTextOut appears during the page.
  test::SetFakeConfigOptions({false, false});
  std::unique_ptr<PrintDc> dc = Create();
  ASSERT_NE(dc, nullptr);
  ClearCallLog();
  // The reset logs events 3 and 4 around a new PDEV and surface; the abort logs event 9 and then
  // DrvEndDoc, with no DrvSendPage.
  EXPECT_TRUE(dc->ResetDC({}));
  EXPECT_TRUE(dc->StartDoc(u"Doc", 1));
  EXPECT_TRUE(dc->StartPage());
  EXPECT_TRUE(dc->AbortDoc());
  const std::vector<std::string> expected = {
      "event 3 dc",       "DrvEnablePDEV",  "DrvCompletePDEV", "DrvResetPDEV",
      "DrvDisableSurface", "DrvDisablePDEV", "DrvEnableSurface", "event 4 dc",
      "event 5 dc",       "DrvStartDoc",    "event 13 dc",     "event 6 dc",
      "DrvStartPage",     "event 9 dc",     "DrvEndDoc"};
  EXPECT_EQ(Calls(), expected);
}

TEST_F(PrintDcTest, AModuleThatRefusesOrDoesNotLoadGivesNoDc) {
  AddPrinter(test::kFakeConfigModule);
  test::SetFakeConfigOptions({true, true});
  ClearCallLog();
  EXPECT_EQ(Create(), nullptr);
  // A refusal at event 1 comes before the driver is ever asked.
  EXPECT_EQ(Calls(), std::vector<std::string>{"event 1"});  // the driver is never asked
  // The old handle is closed before AddPrinter stores the new record and opens a new handle.
  spooler::ClosePrinterHandle(printer_);
  AddPrinter(u"C:\\drivers\\missing.dll");
  DWORD error = 0;
  EXPECT_EQ(Create(&error), nullptr);
  // 126 is the loader's module-not-found code, ERROR_MOD_NOT_FOUND, which FilesTest checks by
  // name.
  EXPECT_EQ(error, 126u);
}

TEST_F(PrintDcTest, APrinterWithoutAConfigurationModulePrintsWithoutEvents) {
  AddPrinter(u"");
  ClearCallLog();
  std::unique_ptr<PrintDc> dc = Create();
  ASSERT_NE(dc, nullptr);
  // With no configuration module, the driver is called in the same order but with no event lines
  // between the calls.
  EXPECT_FALSE(dc->HasEvents());
  EXPECT_TRUE(dc->StartDoc(u"Doc", 1));
  EXPECT_TRUE(dc->StartPage());
  EXPECT_TRUE(dc->EndPage());
  EXPECT_TRUE(dc->EndDoc());
  const std::vector<std::string> expected = {"DrvEnablePDEV", "DrvCompletePDEV",
                                             "DrvEnableSurface", "DrvStartDoc", "DrvStartPage",
                                             "DrvSendPage", "DrvEndDoc"};
  EXPECT_EQ(Calls(), expected);
}

}  // namespace
}  // namespace vel::platform::print

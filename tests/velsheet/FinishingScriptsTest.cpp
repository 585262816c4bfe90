// velsheet scripts on a printer whose model has the Finishing and Destination tabs' parts: a job
// retention choice with its name and PIN made in the Job Retention Options dialog, and the
// Finishing tab's options with a Custom quality from Print Quality Details, checked in the record
// printed after OK, with pictures of the tabs and the dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/MPersistentComposite.h"
#include "tests/support/FwConfigureParts.h"
#include "tests/support/FwFinishingParts.h"
#include "tests/velsheet/VelsheetTestSupport.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::ProgramRun;

constexpr char kFinishing[] = "Finishing Laser";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class FinishingScriptsTest : public vel::test::VelsheetProgram {
 protected:
  void SetUp() override {
    VelsheetProgram::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(vel::test::AddConfigureParts(*model));
    ASSERT_TRUE(vel::test::AddFinishingParts(*model));
    const std::string data = root_.File("finishing.dat");
    ASSERT_TRUE(vel::data::WriteDriverData(*model, data));
    const ProgramRun added = Run({"add-printer", kFinishing, "--data", data});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  // Runs the script on the document sheet with pictures into `pictures`: the DEVMODE printed
  // after OK (empty when the run failed).
  std::string RunScript(const std::string& script, const std::string& pictures) {
    const ProgramRun run =
        Run({"document", kFinishing, "--script", Script(script), "--png", pictures});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.out.rfind("result: OK\n", 0), 0U) << run.out;
    const std::size_t start = run.out.find("\ndevmode:");
    return run.status == 0 && start != std::string::npos ? run.out.substr(start) : std::string();
  }
};

TEST_F(FinishingScriptsTest, JobRetentionWithNameAndPin) {
  const std::string pictures = root_.File("pictures");
  const std::string devmode = RunScript("job_retention.vss", pictures);
  ASSERT_FALSE(devmode.empty());
  EXPECT_TRUE(Has(devmode, " 248 = 7\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 287 = 4\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 282 = \"Q3 REPORT\"\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 284 = \"0042\"\n")) << devmode;
  for (const char* file : {"/page-Destination.png", "/dialog-11000.png"}) {
    ASSERT_TRUE(std::filesystem::exists(pictures + file)) << file;
  }
  if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pngcheck is not installed";
  }
  for (const char* file : {"/page-Destination.png", "/dialog-11000.png"}) {
    EXPECT_EQ(std::system(("pngcheck -q '" + pictures + file + "' >/dev/null").c_str()), 0) << file;
  }
}

TEST_F(FinishingScriptsTest, FinishingWithCustomQuality) {
  const std::string pictures = root_.File("pictures");
  const std::string devmode = RunScript("finishing_quality.vss", pictures);
  ASSERT_FALSE(devmode.empty());
  for (const char* line : {" 253 = 1\n", " 266 = 4\n", " 278 = 1\n", " 251 = 0\n", " 327"}) {
    EXPECT_TRUE(Has(devmode, line)) << line << devmode;
  }
  EXPECT_TRUE(std::filesystem::exists(pictures + "/page-Finishing.png"));
  EXPECT_TRUE(std::filesystem::exists(pictures + "/dialog-9000.png"));
}

// A booklet ended by another setting the user changes says so, as a booklet refused for a setting
// does: Staple, four pages per sheet, or two-sided printing unticked ask before the booklet goes;
// OK ends it, Cancel keeps it and undoes the change.
TEST_F(FinishingScriptsTest, ASettingThatEndsABookletSaysSo) {
  const ProgramRun configured =
      Run({"device", vel::test::kSheetPrinter, "-e",
           "page \"Configure\"\ncheck 7023\nselect 7033 \"5-Bin Mailbox with Stapler\"\nok"});
  ASSERT_EQ(configured.status, 0) << configured.err << configured.out;
  struct Case {
    const char* change;
    const char* answer;
    const char* booklet;  // the Booklet Printing entry afterwards
    const char* after;    // a line of the Finishing tab afterwards
  };
  const Case cases[] = {
      {"check 3027", "ok", "\"Off\"",
       "\n3027 Button \"Staple\" enabled visible focus kind=autocheck checked=1"},
      {"check 3027", "cancel", "\"A4 (Left Binding)\"",
       "\n3027 Button \"Staple\" enabled visible focus kind=autocheck checked=0"},
      {"set 3015 \"4\"\nleave 3015", "ok", "\"Off\"", "\n3015 Edit \"4\""},
      {"uncheck 3011", "ok", "\"Off\"", "\n3011 Button \"Print on Both Sides\" enabled visible"},
      {"uncheck 3011", "cancel", "\"A4 (Left Binding)\"", "checked=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.change) + " " + c.answer);
    const ProgramRun run = Run(
        {"document", vel::test::kSheetPrinter, "-e",
         std::string("page \"Paper\"\nselect 2015 \"A4\"\npage \"Finishing\"\n"
                     "select 3025 \"A4 (Left Binding)\"\n"
                     "expect box \"\\\"Booklet Printing\\\" cannot be used with this setting: it "
                     "will be turned off \\n(see \\\"Finishing\\\" tab).\" \"Incompatible Options\" "
                     "0x41 ") +
             c.answer + "\n" + c.change + "\nshow\nok"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, std::string("\n3025 ComboBox ") + c.booklet)) << run.out;
    EXPECT_TRUE(Has(run.out, c.after)) << run.out;
  }
}

}  // namespace

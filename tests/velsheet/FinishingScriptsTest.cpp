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

}  // namespace

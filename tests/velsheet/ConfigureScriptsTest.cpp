// velsheet scripts on a printer whose model has the Configure tab's parts: the paper picture and
// type against the tray rule on the document sheet, the output accessory stored in the printer's
// device part, and the pictures of the Configure page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/MPersistentComposite.h"
#include "tests/support/FwConfigureParts.h"
#include "tests/velsheet/VelsheetTestSupport.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::ProgramRun;

constexpr char kConfigured[] = "Configured Laser";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text from the line that starts with `title` to the end.
std::string From(const std::string& text, const std::string& title) {
  const std::size_t start = text.find("\n" + title);
  return start == std::string::npos ? std::string() : text.substr(start + 1);
}

class ConfigureScriptsTest : public vel::test::VelsheetProgram {
 protected:
  void SetUp() override {
    VelsheetProgram::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(vel::test::AddConfigureParts(*model));
    const std::string data = root_.File("configured.dat");
    ASSERT_TRUE(vel::data::WriteDriverData(*model, data));
    const ProgramRun added = Run({"add-printer", kConfigured, "--data", data});
    ASSERT_EQ(added.status, 0) << added.err;
  }
};

TEST_F(ConfigureScriptsTest, PaperPictureAndTransparencyAnswerTheTrayRule) {
  const ProgramRun run =
      Run({"document", kConfigured, "--script", Script("paper_picture_type.vss")});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out.rfind("result: OK\n", 0), 0U) << run.out;
  const std::string devmode = From(run.out, "devmode:");
  EXPECT_TRUE(Has(devmode, " 258 = 6\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 261 = \"Transparency\"\n")) << devmode;
}

TEST_F(ConfigureScriptsTest, OutputAccessoryIsStoredInTheDevicePart) {
  const std::string pictures = root_.File("pictures");
  const ProgramRun run = Run({"device", kConfigured, "--script", Script("device_stapler.vss"),
                              "--png", pictures});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // The printer's sheet carries the printer's name, as the document sheet does.
  EXPECT_TRUE(Has(run.out, std::string("page \"Configure\" of sheet \"") + kConfigured + "\""))
      << run.out;
  const std::string data = From(run.out, "printer data:");
  const std::string part = From(data, "  \"365\"");
  ASSERT_FALSE(part.empty()) << data;
  EXPECT_TRUE(Has(part, " 316 = \"X5108\"\n")) << part;
  EXPECT_TRUE(Has(part, " 311 = 1\n")) << part;
  ASSERT_TRUE(std::filesystem::exists(pictures + "/page-Configure.png"));
  if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pngcheck is not installed";
  }
  EXPECT_EQ(std::system(("pngcheck -q '" + pictures + "/page-Configure.png' >/dev/null").c_str()),
            0);
}

// A user who may not administer the printer: the Configure tab's controls are disabled, so that
// nothing can be unticked and lost; OK writes nothing into the printer's data.
TEST_F(ConfigureScriptsTest, AUserWithoutRightsFindsTheDeviceSheetDisabled) {
  const ProgramRun run =
      Run({"--user", "device", vel::test::kSheetPrinter, "-e", "page \"Configure\"\nshow\nok"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  for (const char* line : {"\n7023 Button \"Duplexing Unit\" disabled",
                           "\n7022 Button \"Envelope Feeder\" disabled",
                           "\n7037 ComboBox ", "\n7046 Button \"Printer Hard Disk\" disabled"}) {
    EXPECT_TRUE(Has(run.out, line)) << line << "\n" << run.out;
  }
  EXPECT_FALSE(Has(run.out, "\n7037 ComboBox \"(None)\" enabled")) << run.out;
  EXPECT_FALSE(Has(run.out, "SetPrinterDataW")) << run.out;
  // Unticking is refused as a disabled control.
  const ProgramRun untick = Run({"--user", "device", vel::test::kSheetPrinter, "-e",
                                 "page \"Configure\"\nuncheck 7023\nok"});
  EXPECT_EQ(untick.status, 1) << untick.err << untick.out;
}

}  // namespace

// The fixture of the tests that play a job's text through velgr to one of the default models and
// look at the printer's bytes: a fresh platform root with its spool folder (where the booklet
// filter keeps its pages), the engine's debug print off.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "tests/support/ByteMatch.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PclXlInterpreter.h"
#include "tests/support/TempDir.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"

namespace vel::test {

// `Base` is ::testing::Test, or a parameterised test's base.
template <typename Base = ::testing::Test>
class ModelJobTest : public Base {
 protected:
  void SetUp() override {
    vel::platform::engine::SetDebugPrintEcho(false);
    vel::platform::SetPlatformRoot(root_.Path().string());
    std::filesystem::create_directories(root_.Path() / "C" / "WINNT" / "System32" / "Spool" /
                                        "Printers");
  }

  // How a job plays to `model` ("pclxl" or "postscript"): through velgr with the default model's
  // data, its expect lines checked, quietly, into NAME.MODEL.prn of the root. No font folder.
  vel::velprint::PlayOptions Options(const std::string& model, const std::string& name) {
    vel::velprint::PlayOptions options;
    options.driver = VEL_VELGR;
    options.models = VEL_MODELS_DIR;
    options.data = "@" + model;
    options.output = root_.File(name + "." + model + ".prn");
    options.check = true;
    options.quiet = true;
    return options;
  }

  // The printer's bytes of `text` (read as the job file `file`) played with `options`. A job-file
  // error or a play that does not print fails the test, its messages after `what`.
  vel::test::Bytes Play(const std::string& text,
                        const std::string& file,
                        const vel::velprint::PlayOptions& options,
                        const std::string& what = "") {
    std::string error;
    auto job = vel::velprint::ParseJob(text, file, &error);
    EXPECT_TRUE(job) << error;
    if (!job) {
      return {};
    }
    std::ostringstream messages;
    EXPECT_EQ(vel::velprint::PlayJob(*job, options, messages), vel::velprint::kPrinted)
        << what << ": " << messages.str();
    std::ifstream in(options.output, std::ios::binary);
    return vel::test::Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // The pages of a job of `model` as its interpreter prints them at `dpi` (Ghostscript for
  // PostScript, the independent interpreter for PCL XL), in order; a run that is not clean fails
  // the test.
  static std::vector<vel::test::GsPage> Render(const vel::test::Bytes& job,
                                               const std::string& model,
                                               int dpi) {
    if (model == "postscript") {
      vel::test::GsOptions options;
      options.device = "ppmraw";
      options.resolution = dpi;
      const vel::test::GsRun run = vel::test::RunGhostscript(job, options);
      EXPECT_TRUE(run.Succeeded()) << run.output;
      return run.pages;
    }
    vel::test::XlRenderOptions options;
    options.resolution = dpi;
    const vel::test::XlRenderRun run = vel::test::RenderPclXl(job, options);
    EXPECT_TRUE(run.Clean()) << run.Report();
    return run.pages;
  }

  vel::test::TempDir root_;
};

}  // namespace vel::test

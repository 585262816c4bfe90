// velgr on several threads at once: eight DCs of one loaded module print the same job side by
// side, each into its own output, and every output equals the one a single thread prints.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/TempDir.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"
#include "VelTargetPaths.h"

namespace {

using namespace vel::velprint;

// Reads the whole file in binary mode; a path that cannot be opened yields an empty string, so a
// numbered output that was never written fails the comparison below instead of stopping the test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The job prints three pages with a copies escape, a reset to landscape between pages and a
// passthrough escape, so each thread drives the same escape and reset paths as the single run.
constexpr const char* kJob = R"(vjob 1
printer "Threads"
dc paper=1 dpi=600
doc "Side by side"
escape copies 2
page
endpage
reset paper=1 orientation=landscape dpi=600
page
endpage
page
escape passthrough 6160
endpage
enddoc
)";

TEST(VelgrThreadsTest, EightThreadsPrintWhatOneThreadPrints) {
  vel::test::TempDir root;
  vel::platform::SetPlatformRoot(root.Path().string());
  vel::platform::engine::SetDebugPrintEcho(false);
  // For each of the two data files the job is played once on one thread as the reference, then by
  // eight threads at once, and every parallel output is compared with the reference.
  for (const char* model : {"@pclxl", "@postscript"}) {
    std::string error;
    auto job = ParseJob(kJob, root.File("threads.vjob"), &error);
    ASSERT_TRUE(job) << error;
    PlayOptions options;
    options.driver = VEL_VELGR;
    options.models = VEL_MODELS_DIR;
    options.data = model;
    options.check = true;
    options.output = root.File("single.prn");
    std::ostringstream messages;
    ASSERT_EQ(PlayJob(*job, options, messages), kPrinted) << messages.str();
    const std::string single = ReadFile(options.output);
    ASSERT_FALSE(single.empty());
    options.output = root.File("parallel.prn");
    // With parallel set to 8 the outputs are read back as the output path with ".1" to ".8"
    // appended, and each must match the single-thread bytes exactly.
    options.parallel = 8;
    ASSERT_EQ(PlayJob(*job, options, messages), kPrinted) << messages.str();
    for (int k = 1; k <= 8; ++k) {
      EXPECT_EQ(ReadFile(options.output + "." + std::to_string(k)), single) << model << " " << k;
    }
  }
  vel::platform::spooler::ResetStore();
}

}  // namespace

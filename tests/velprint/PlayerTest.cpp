// The player against the logging test driver: each sample's trace equals its golden file, units
// and the physical offset turn into surface coordinates, and the program's exit statuses.
//
// To regenerate the golden traces after an intended change, run the tests with
// VEL_UPDATE_GOLDEN=1 and review the difference of tools/velprint/samples/*.trace.
#include "tools/velprint/Player.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/CallLog.h"
#include "platform/WideText.h"
#include "platform/engine/DrawingSpecs.h"
#include "platform/engine/EngineFonts.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/platform/EngineTestFixture.h"
#include "tests/velprint/SampleJobs.h"
#include "VelTargetPaths.h"

namespace vel::velprint {
namespace {

class PlayerTest : public platform::engine::EngineTest {
 protected:
  int Play(const std::string& text, std::string* messages = nullptr, bool check = true,
           const std::string& file = "") {
    std::string error;
    auto job = ParseJob(text, file.empty() ? root_.File("job.vjob") : file, &error);
    EXPECT_TRUE(job) << error;
    if (!job) {
      return kUsage;
    }
    PlayOptions options;
    options.keep_call_log = true;
    options.fonts = SampleFontFolders();
    options.driver = VEL_LOGGING_DRIVER;
    options.output = root_.File("out.prn");
    options.check = check;
    std::ostringstream out;
    int status = PlayJob(*job, options, out);
    if (messages != nullptr) {
      *messages = out.str();
    }
    return status;
  }

  static std::string Trace() {
    std::string trace;
    for (const std::string& line : platform::CallLogSnapshot()) {
      trace += line + "\n";
    }
    return trace;
  }
};

TEST_F(PlayerTest, EverySamplePlaysAndItsTraceMatchesItsGoldenFile) {
  const char* update = std::getenv("VEL_UPDATE_GOLDEN");
  int samples = 0;
  for (const auto& sample : SampleJobs()) {
    ++samples;
    std::string messages;
    EXPECT_EQ(Play(ReadText(sample), &messages, true, sample.string()), kPrinted)
        << sample << messages;
    std::filesystem::path golden = sample;
    golden.replace_extension(".trace");
    if (update != nullptr && std::string(update) == "1") {
      std::ofstream(golden, std::ios::binary) << Trace();
    }
    EXPECT_EQ(Trace(), ReadText(golden)) << sample << ": regenerate with VEL_UPDATE_GOLDEN=1";
    EXPECT_TRUE(platform::engine::LedgerProblems().empty()) << sample;
  }
  EXPECT_GE(samples, 6);
}

// Played as it is read, each sample makes the same calls as played whole; a job file error stops
// the play after what came before it played, and answers kUsage.
TEST_F(PlayerTest, AJobPlayedAsItIsReadMakesTheSameCalls) {
  PlayOptions options;
  options.keep_call_log = true;
  options.fonts = SampleFontFolders();
  options.driver = VEL_LOGGING_DRIVER;
  options.output = root_.File("out.prn");
  options.check = true;
  for (const auto& sample : SampleJobs()) {
    std::ostringstream messages;
    std::ifstream in(sample, std::ios::binary);
    JobReader reader(in, sample.string());
    EXPECT_EQ(PlayJobStream(reader, options, messages), kPrinted) << sample << messages.str();
    std::filesystem::path golden = sample;
    golden.replace_extension(".trace");
    EXPECT_EQ(Trace(), ReadText(golden)) << sample;
    platform::ClearCallLog();
  }
  std::istringstream bad("vjob 1\ndc\ndoc\npage\nrect 0 0 10 10 fill\nstroke nothing\n");
  JobReader reader(bad, "bad.vjob");
  std::ostringstream messages;
  EXPECT_EQ(PlayJobStream(reader, options, messages), kUsage);
  EXPECT_NE(messages.str().find("bad.vjob:6:8: unknown path 'nothing'"), std::string::npos)
      << messages.str();
  EXPECT_NE(Trace().find("DrvStartPage"), std::string::npos);
}

TEST_F(PlayerTest, UnitsAndThePhysicalOffsetGiveSurfaceCoordinates) {
  // The logging driver's offset is a sixth of an inch across and a twelfth down.
  struct Case {
    std::string dpi;
    std::string rect;
    std::string record;
  } cases[] = {
      {"600", "1in 1in 2in 2in", "500,550 1100,550 1100,1150"},
      {"300", "1in 1in 2in 2in", "250,275 550,275 550,575"},
      {"600", "25.4mm 12.7mm 50.8mm 1in", "500,250 1100,250 1100,550"},
      {"300", "72pt 36pt 144pt 72pt", "250,125 550,125 550,275"},
      {"600x300", "1in 1in 2in 2in", "500,275 1100,275 1100,575"},
      {"0600", "1in 1in 2in 2in", "500,550 1100,550 1100,1150"},  // decimal, not octal
  };
  for (const Case& c : cases) {
    platform::ClearCallLog();
    ASSERT_EQ(Play("vjob 1\ndc dpi=" + c.dpi + "\ndoc\npage\nrect " + c.rect +
                   " fill\nendpage\nenddoc\n"),
              kPrinted);
    EXPECT_NE(Trace().find("path record flags 11: " + c.record), std::string::npos)
        << c.dpi << " " << c.rect << "\n" << Trace();
  }
  std::string messages;
  EXPECT_EQ(Play("vjob 1\ndc dpi=600\ndoc\npage\nrect 0 0 60in 1 fill\n", &messages), kFailed);
  EXPECT_NE(messages.find(":5: error: length out of range after unit conversion"),
            std::string::npos)
      << messages;
}

TEST_F(PlayerTest, FailedCallsAndExpectationsFailTheJob) {
  std::string messages;
  EXPECT_EQ(Play("vjob 1\nfault EngCreateDeviceSurface\ndc\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:3: dc failed"), std::string::npos) << messages;
  EXPECT_EQ(Play("vjob 1\ndc\nescape 8 in=11000000\nexpect value=5\n", &messages), kFailed);
  EXPECT_NE(messages.find(":4: expect failed"), std::string::npos) << messages;
  EXPECT_EQ(Play("vjob 1\ndc\nescape 8 in=11000000\nexpect value=5\n", &messages, false),
            kPrinted);
  EXPECT_EQ(Play("vjob 1\ndc\nescape 8 in=11000000 out=4\nexpect value=4 out=01000000\n",
                 &messages),
            kFailed);
  EXPECT_NE(messages.find(":4: expect failed: wanted out 01000000, the call answered out 00000000"),
            std::string::npos)
      << messages;
  // A job file that ends inside a page or a document: the DC goes with them open.
  EXPECT_EQ(Play("vjob 1\ndc\ndoc\npage\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:4: the job file ends inside the page begun at line 4"),
            std::string::npos)
      << messages;
  EXPECT_EQ(Play("vjob 1\ndc\ndoc\npage\nendpage\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:5: the job file ends inside the document begun at line 3"),
            std::string::npos)
      << messages;
  // One that ends right after its DC prints nothing; one that deletes its DC meant that.
  EXPECT_EQ(Play("vjob 1\ndc\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:2: the job file ends right after the DC, before any document: "
                          "nothing is printed"),
            std::string::npos)
      << messages;
  EXPECT_EQ(Play("vjob 1\ndc\ndeletedc\n", &messages), kPrinted) << messages;
  EXPECT_EQ(Play("vjob 1\nengine version=0x10000\ndc\n", &messages), kNoDriver);
  EXPECT_EQ(Play("vjob 1\nengine version=0x10000\ndc\nexpect false\n", &messages), kPrinted);
}

TEST_F(PlayerTest, ARecordingReplaysToTheSameCallsUnderCheck) {
  for (const auto& sample : SampleJobs()) {
    std::string error;
    auto job = ParseJob(ReadText(sample), sample.string(), &error);
    ASSERT_TRUE(job) << error;
    PlayOptions options;
    options.keep_call_log = true;
    options.fonts = SampleFontFolders();
    options.driver = VEL_LOGGING_DRIVER;
    options.output = root_.File("first.prn");
    options.record = root_.File("recording.vjob");
    std::ostringstream messages;
    ASSERT_EQ(PlayJob(*job, options, messages), kPrinted) << sample << messages.str();
    std::string first = Trace();
    // The recording names its files as the job did, so it is read as if beside it.
    std::string recording = ReadText(options.record);
    auto replay = ParseJob(recording, sample.string(), &error);
    ASSERT_TRUE(replay) << sample << ": " << error << "\n" << recording;
    EXPECT_NE(recording.find("\nexpect "), std::string::npos);
    options.record.clear();
    options.check = true;
    options.output = root_.File("second.prn");
    EXPECT_EQ(PlayJob(*replay, options, messages), kPrinted) << sample << messages.str();
    EXPECT_EQ(Trace(), first) << sample;
    EXPECT_EQ(ReadText(root_.File("second.prn")), ReadText(root_.File("first.prn")));
  }
}

TEST_F(PlayerTest, NamedFilesAreReadWhenTheJobPlays) {
  std::string messages;
  std::ofstream(root_.File("wide.pgm")) << "P2 3 1 255 0 1 2";
  std::string page = "vjob 1\ndc\ndoc\npage\n";
  EXPECT_EQ(Play(page + "bitmap b format=8 size=2,1 file=wide.pgm\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:5: error: the picture 'wide.pgm' is 3 x 1, the bitmap 2 x 1"),
            std::string::npos)
      << messages;
  std::ofstream(root_.File("bad.pgm")) << "P2 3 1 255 0 1";
  EXPECT_EQ(Play(page + "bitmap b format=8 size=3,1 file=bad.pgm\n", &messages), kFailed);
  EXPECT_NE(messages.find("the picture 'bad.pgm': bad sample"),
            std::string::npos)
      << messages;
  EXPECT_EQ(Play(page + "bitmap b format=8 size=3,1 file=none.pgm\n", &messages), kFailed);
  EXPECT_NE(messages.find("cannot read the picture 'none.pgm'"), std::string::npos) << messages;

  // The driver data file: a file beside the job, or a model of the models folder.
  std::filesystem::create_directories(root_.File("models"));
  std::ofstream(root_.File("models/pclxl.dat")) << "model";
  std::string error;
  auto job = ParseJob("vjob 1\nprinter \"P\" data=@pclxl\ndc\ndeletedc\n", root_.File("job.vjob"),
                      &error);
  ASSERT_TRUE(job) << error;
  PlayOptions options;
  options.keep_call_log = true;
  options.fonts = SampleFontFolders();
  options.driver = VEL_LOGGING_DRIVER;
  options.output = root_.File("out.prn");
  options.models = root_.File("models");
  std::ostringstream out;
  EXPECT_EQ(PlayJob(*job, options, out), kPrinted) << out.str();
  auto printer = platform::spooler::GetPrinter(u"P");
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->data_file,
            platform::ToUtf16(std::filesystem::absolute(root_.File("models/pclxl.dat")).string()));
  options.models = root_.File("nowhere");
  EXPECT_EQ(PlayJob(*job, options, out), kFailed);
  EXPECT_NE(out.str().find("no model 'pclxl'"), std::string::npos) << out.str();
  // Only a model file is a model: @NAME does not take a PPD or another file of that name, nor a
  // file outside the folder.
  std::filesystem::create_directories(root_.File("ppds/models"));
  std::ofstream(root_.File("ppds/models/pclxl.ppd")) << "*PPD-Adobe";
  std::ofstream(root_.File("ppds/models/pclxl")) << "notes";
  std::ofstream(root_.File("ppds/outside.dat")) << "model";
  options.models = root_.File("ppds/models");
  for (const char* name : {"@pclxl", "@pclxl.ppd", "@../outside"}) {
    auto other = ParseJob(std::string("vjob 1\nprinter \"P\" data=") + name + "\ndc\n",
                          root_.File("job.vjob"), &error);
    ASSERT_TRUE(other) << error;
    std::ostringstream said;
    EXPECT_EQ(PlayJob(*other, options, said), kFailed) << name;
    EXPECT_NE(said.str().find("no model '"), std::string::npos) << name << ": " << said.str();
  }
  // The spooler's folder, where the render module keeps a booklet's pages, is there once the
  // printer is.
  EXPECT_TRUE(std::filesystem::is_directory(root_.Path() / "C" / "WINNT" / "System32" / "Spool" /
                                            "Printers"));
  // An empty DEVMODE file is no record, and says so.
  std::ofstream(root_.File("empty.dm")).flush();
  EXPECT_EQ(Play("vjob 1\nprinter \"Q\" devmode=empty.dm\ndc\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:2: error: cannot read the DEVMODE file 'empty.dm': it is empty"),
            std::string::npos)
      << messages;
  // A DEVMODE file whose length is not dmSize + dmDriverExtra is refused by the store.
  std::ofstream(root_.File("short.dm")) << "xx";
  EXPECT_EQ(Play("vjob 1\nprinter \"Q\" devmode=short.dm\ndc\n", &messages), kFailed);
  EXPECT_NE(messages.find("job.vjob:3: error: the printer store refuses"), std::string::npos)
      << messages;
}

// A file that never ends is read no further than its use can take, and a file that is no font
// says so: each fails the job with its cause instead of growing memory until the process dies.
TEST_F(PlayerTest, EndlessNamedFilesFailTheJobWithTheirCause) {
  const std::string page = "vjob 1\ndc\ndoc\npage\n";
  struct Case {
    std::string job;
    std::string said;
  } cases[] = {
      // The largest picture a bitmap may take is read no further than the head that shows it is
      // none.
      {page + "bitmap b format=8 size=16000,16000 file=/dev/zero\n",
       "job.vjob:5: error: the picture '/dev/zero': not a PBM, PGM or PPM file"},
      {"vjob 1\nprinter \"Z\" devmode=/dev/zero\ndc\n",
       "job.vjob:2: error: cannot read the DEVMODE file '/dev/zero': larger than 131070 bytes"},
      {"vjob 1\ndc private=/dev/zero\n",
       "job.vjob:2: error: cannot read the private DEVMODE part '/dev/zero': larger than 65535 "
       "bytes"},
      {page + "font f file=/dev/zero size=12pt\ntext f 1in 1in \"A\"\n",
       "job.vjob:6: error: cannot use the font '/dev/zero': not a regular file"},
      // The file is a good font; only the face asked for is not in it.
      {page + "font f file=DejaVuSans.ttf face=99 size=12pt\ntext f 1in 1in \"A\"\n",
       "the file holds 1 face (0 to 0), not face 99"},
  };
  for (const Case& c : cases) {
    std::string messages;
    EXPECT_EQ(Play(c.job, &messages), kFailed) << c.job;
    EXPECT_NE(messages.find(c.said), std::string::npos) << c.job << messages;
  }
}

TEST_F(PlayerTest, TheSpoolerStateFolderKeepsThePrinterAndParallelPlayRefusesWhatItCannotDo) {
  std::string error;
  auto job = ParseJob("vjob 1\nprinter \"Kept\"\ndc\ndeletedc\n", root_.File("job.vjob"), &error);
  ASSERT_TRUE(job) << error;
  PlayOptions options;
  options.keep_call_log = true;
  options.fonts = SampleFontFolders();
  options.driver = VEL_LOGGING_DRIVER;
  options.output = root_.File("out.prn");
  options.state = root_.File("state");
  std::ostringstream messages;
  ASSERT_EQ(PlayJob(*job, options, messages), kPrinted) << messages.str();
  platform::spooler::OpenStore(options.state);
  EXPECT_TRUE(platform::spooler::GetPrinter(u"Kept")) << "saved in the state folder";
  options.state.clear();
  options.parallel = 2;
  options.trace = true;
  EXPECT_EQ(PlayJob(*job, options, messages), kUsage);
  options.trace = false;
  auto faulty = ParseJob("vjob 1\nfault EngWritePrinter\ndc\n", root_.File("job.vjob"), &error);
  ASSERT_TRUE(faulty) << error;
  EXPECT_EQ(PlayJob(*faulty, options, messages), kUsage);
  EXPECT_NE(messages.str().find("job.vjob:2: the engine's failure switches are process-wide"),
            std::string::npos)
      << messages.str();
}

TEST_F(PlayerTest, AJobsEngineSetUpDoesNotLeakIntoTheNext) {
  ASSERT_EQ(Play("vjob 1\nengine emptyglyph=1x1 maxpoints=8 acp=1250\n"), kPrinted);
  ASSERT_EQ(Play("vjob 1\n"), kPrinted);
  EXPECT_FALSE(platform::engine::GetTextSettings().empty_glyph_one_pixel);
  EXPECT_EQ(platform::engine::GetObjectSettings().path_record_points, 64u);
}

int RunVelprint(const std::string& arguments, std::string* output = nullptr) {
  std::string log = std::filesystem::temp_directory_path() /
                    ("velprint_test_" + std::to_string(::getpid()) + ".txt");
  int status = std::system((std::string(VEL_VELPRINT) + " " + arguments + " >" + log + " 2>&1")
                               .c_str());
  if (output != nullptr) {
    *output = ReadText(log);
  }
  std::filesystem::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PlayerTest, TheProgramsHelpAndExitStatuses) {
  std::string output;
  EXPECT_EQ(RunVelprint("--help", &output), 0);
  EXPECT_NE(output.find("usage: velprint"), std::string::npos);
  EXPECT_EQ(RunVelprint("--bogus"), 2);
  EXPECT_EQ(RunVelprint(""), 2);
  std::string bad = root_.File("bad.vjob");
  std::ofstream(bad) << "vjob 1\npage\n";
  EXPECT_EQ(RunVelprint(bad, &output), 2);
  EXPECT_EQ(output, bad + ":2:1: 'page' out of place\n");
  std::string good = std::string(VEL_SAMPLES_DIR) + "/shapes.vjob";
  std::string out = root_.File("shapes.prn");
  EXPECT_EQ(RunVelprint("--driver /nonexistent/velgr.so -o " + out + " " + good), 3);
  EXPECT_EQ(RunVelprint("-q --check --driver " + std::string(VEL_LOGGING_DRIVER) + " -o " + out + " " +
                good),
            0);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(RunVelprint("--canonical " + good, &output), 0);
  EXPECT_EQ(output.rfind("vjob 1\n", 0), 0u);
}

// Each failure names its cause first; what followed from it comes after.
TEST_F(PlayerTest, EndlessAndFailingFilesNameTheirCauseFirst) {
  struct Case {
    std::string arguments;
    int status;
    std::string said;  // the whole of what the program says
  };
  const std::string job = root_.File("page.vjob");
  std::ofstream(job) << "vjob 1\ndc\ndoc\npage\nrect 0 0 1in 1in fill\nendpage\nenddoc\n";
  // A faulty line inside a page: the job stops there, which cancels the page.
  const std::string faulty = root_.File("faulty.vjob");
  std::ofstream(faulty) << "vjob 1\ndc\ndoc\npage\nrect 0 0 1in 1in fill\nbogus\nendpage\n";
  const Case cases[] = {
      {"/dev/zero", 2, "/dev/zero:1:1: line longer than 64 KiB\n"},
      {"--canonical /dev/zero", 2, "/dev/zero:1:1: line longer than 64 KiB\n"},
      {"--data @pclxl -o /dev/full " + job, 1,
       job + ":7: cannot write the output file '/dev/full': No space left on device\n"},
      {"--data @pclxl -o " + root_.File("out.prn") + " --record /dev/full " + job, 1,
       job + ":7: cannot write the recording '/dev/full': No space left on device\n"},
      {"--data /dev/zero -o " + root_.File("out.prn") + " " + job, 1,
       job + ":2: cannot use the driver data file '/dev/zero': not a regular file\n" + job +
           ":2: dc failed\n"},
      {"--data @pclxl -o " + root_.File("out.prn") + " " + faulty, 2,
       faulty + ":6:1: unknown statement 'bogus'\n" + faulty +
           ":5: the job stops inside the page begun at line 4: the DC is deleted with the page "
           "open, which cancels the page\n"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunVelprint(c.arguments, &output), c.status) << c.arguments << "\n" << output;
    EXPECT_EQ(output, c.said) << c.arguments;
  }
}

}  // namespace
}  // namespace vel::velprint

// velprint through the application's print path with the build's velgr and velui: a watermark
// chosen on the document sheet prints under the page's text and fills, and a printer of a sheet host's state
// folder keeps its record when a job names it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Ghostscript.h"
#include "tests/support/TempDir.h"
#include "tests/velprint/SampleJobs.h"
#include "VelTargetPaths.h"

namespace vel::velprint {
namespace {

// Runs a program with the arguments (each quoted); its exit status, its output in `output`.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
        std::string* output = nullptr) {
  std::string command = program;
  for (const std::string& argument : arguments) {
    command += " '" + argument + "'";
  }
  const std::string log = std::filesystem::temp_directory_path() /
                          ("velprint_path_test_" + std::to_string(::getpid()) + ".txt");
  const int status = std::system((command + " >" + log + " 2>&1").c_str());
  if (output != nullptr) {
    *output = ReadText(log);
  }
  std::filesystem::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels of a rendered page: grey ones (the default watermark's colour), black ones (text) and
// blue ones (a filled block).
struct Counts {
  int grey = 0;
  int black = 0;
  int blue = 0;
};

Counts CountPixels(const test::GsPage& page, int top, int bottom) {
  Counts counts;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const std::uint32_t c = page.Pixel(x, y);
      const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF),
                b = static_cast<int>(c & 0xFF);
      if (r == g && g == b && r > 96 && r < 240) {
        ++counts.grey;
      } else if (r < 64 && g < 64 && b < 64) {
        ++counts.black;
      } else if (r < 64 && g < 64 && b > 192) {
        ++counts.blue;
      }
    }
  }
  return counts;
}

class PrintPathTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (dir_.Path() / name).string(); }
  // A state folder with the printer "Vel Laser" of the PostScript model, and the record that
  // its document sheet writes when the user chooses the watermark "Confidential".
  void MakeState() {
    std::string output;
    ASSERT_EQ(RunProgram(VEL_VELSHEET, {"--state", File("state"), "add-printer", "Vel Laser", "--data",
                                 std::string(VEL_MODELS_DIR) + "/postscript.dat"},
                  &output),
              0)
        << output;
    ASSERT_EQ(RunProgram(VEL_VELSHEET, {"--state", File("state"), "document", "Vel Laser", "-e",
                                 "page \"Effects\"", "-e", "select 6011 \"Confidential\"", "-e",
                                 "ok", "--out", File("confidential.dm")},
                  &output),
              0)
        << output;
  }
  // Prints a page of text, a pass-through comment and a blue block across the page's middle, in
  // colour, with the record as the printer's default; `ui` is velprint's --ui.
  test::GsPage PrintPage(const std::string& ui) {
    std::ofstream(File("job.vjob")) << "vjob 1\n"
                                       "printer \"Vel Laser\" devmode=confidential.dm\n"
                                       "dc color=2\n"
                                       "doc \"Watermark\"\n"
                                       "page\n"
                                       "font f file=LiberationSerif-Regular.ttf size=24pt\n"
                                       "text f 1in 1in \"The text of the page\"\n"
                                       "escape passthrough 256F6B0D0A\n"
                                       "brush solid #0000FF\n"
                                       "rect 2in 4.5in 6in 6.5in fill\n"
                                       "endpage\n"
                                       "enddoc\n";
    std::vector<std::string> arguments = {"--state", File("state"), "-o", File("page.ps")};
    for (const std::string& folder : SampleFontFolders()) {
      arguments.insert(arguments.end(), {"--fonts", folder});
    }
    if (!ui.empty()) {
      arguments.insert(arguments.end(), {"--ui", ui});
    }
    arguments.push_back(File("job.vjob"));
    std::string output;
    EXPECT_EQ(RunProgram(VEL_VELPRINT, arguments, &output), 0) << output;
    test::GsOptions options;
    options.device = "ppmraw";
    options.resolution = 36;
    const test::GsRun run = test::RunGhostscript(ReadText(File("page.ps")), options);
    EXPECT_TRUE(run.Succeeded()) << run.output;
    EXPECT_EQ(run.pages.size(), 1u);
    return run.pages.empty() ? test::GsPage{} : run.pages[0];
  }

  test::TempDir dir_;
};

// PostScript paints opaquely: the watermark, which the UI module draws at the page's end, goes to
// the printer before the page's content (it once covered the block).
TEST_F(PrintPathTest, TheWatermarkChosenOnTheSheetPrintsUnderTheTextAndFills) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  ASSERT_NO_FATAL_FAILURE(MakeState());
  const test::GsPage plain = PrintPage("none");
  const test::GsPage marked = PrintPage("");
  ASSERT_GT(marked.height, 0);
  // The text's band (the top inch and a half) keeps its black pixels; the page's middle holds
  // the grey watermark, which the page without document events lacks.
  const int band = 36 * 3 / 2;
  EXPECT_EQ(CountPixels(marked, 0, band).black, CountPixels(plain, 0, band).black);
  EXPECT_GT(CountPixels(plain, 0, band).black, 100);
  EXPECT_EQ(CountPixels(plain, 0, plain.height).grey, 0);
  const Counts middle = CountPixels(marked, marked.height / 3, marked.height * 2 / 3);
  EXPECT_GT(middle.grey, 1000);
  const int blue = CountPixels(plain, 0, plain.height).blue;
  EXPECT_GT(blue, 4000);
  EXPECT_EQ(CountPixels(marked, 0, marked.height).blue, blue);
}

// A `printer` line for a printer of the state folder changes only what it names: the sheet host
// still finds the printer's driver name and modules afterwards.
TEST_F(PrintPathTest, AJobsPrinterLineKeepsTheStoredRecord) {
  ASSERT_NO_FATAL_FAILURE(MakeState());
  std::ofstream(File("port.vjob")) << "vjob 1\nprinter \"Vel Laser\" port=\"FILE:\"\ndc\ndeletedc\n";
  std::string output;
  ASSERT_EQ(RunProgram(VEL_VELPRINT, {"--state", File("state"), "-o", File("port.ps"),
                               File("port.vjob")},
                &output),
            0)
      << output;
  ASSERT_EQ(RunProgram(VEL_VELSHEET, {"--state", File("state"), "printers"}, &output), 0) << output;
  EXPECT_EQ(output, "\"Vel Laser\" driver \"vel-laser\" port \"FILE:\"\n");
  EXPECT_EQ(RunProgram(VEL_VELSHEET, {"--state", File("state"), "caps", "Vel Laser", "copies"}, &output),
            0)
      << output;
}

// A DC's private part (what the sheet wrote after the record's public part) is read by velgr:
// the bin chosen on the Destination tab reaches the job; for another driver version it is not.
TEST_F(PrintPathTest, TheDcsPrivatePartReachesTheJob) {
  ASSERT_NO_FATAL_FAILURE(MakeState());
  std::string output;
  ASSERT_EQ(RunProgram(VEL_VELSHEET, {"--state", File("state"), "document", "Vel Laser", "-e",
                                      "page \"Destination\"", "-e", "click 4011", "-e", "ok",
                                      "--out", File("lower.dm")},
                       &output),
            0)
      << output;
  const std::string record = ReadText(File("lower.dm"));
  ASSERT_GT(record.size(), 220u);
  std::ofstream(File("lower.private"), std::ios::binary) << record.substr(220);
  struct Case {
    std::string options;
    std::string bin;
  } cases[] = {{"private=lower.private", "LOWER"},
               {"private=lower.private driverversion=0", "UPPER"},
               {"", "UPPER"}};
  for (const Case& c : cases) {
    std::ofstream(File("bin.vjob")) << "vjob 1\ndc " << c.options
                                    << "\ndoc\npage\nrect 1in 1in 2in 2in fill\nendpage\nenddoc\n";
    ASSERT_EQ(RunProgram(VEL_VELPRINT, {"--ui", "none", "--data", "@pclxl", "-o", File("bin.prn"),
                                        File("bin.vjob")},
                         &output),
              0)
        << output;
    EXPECT_NE(ReadText(File("bin.prn")).find("@PJL SET OUTBIN=" + c.bin + "\r\n"),
              std::string::npos)
        << c.options;
  }
}

}  // namespace
}  // namespace vel::velprint

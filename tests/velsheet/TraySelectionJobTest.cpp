// A paper and a tray chosen on the sheets, printed through velgr by velprint: the Configure tab
// installs the Envelope Feeder and an input accessory, the Paper tab picks the size and the
// source, and the job that the printer's DEVMODE drives must name the tray's media source and
// the paper's size in each printer language (PJL PAPER, PCL XL MediaSource and MediaSize,
// PostScript MediaPosition and PageSize).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "tests/support/Ghostscript.h"
#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::ProgramRun;
using vel::test::ReadWholeFile;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct TrayCase {
  const char* tray;        // the Paper tab's source
  const char* paper;       // the Paper tab's size
  int media_source;        // PCL XL MediaSource and PostScript MediaPosition of the tray
  const char* size_name;   // the PJL PAPER and PCL XL MediaSize name of the paper
  int width_points;        // the PostScript page
  int height_points;
};

constexpr TrayCase kCases[] = {
    {"Tray 2", "A4", 4, "A4", 595, 842},
    {"Envelope Feeder", "Envelope #10", 6, "COM10", 297, 684},
    {"Tray 3", "Letter", 5, "LETTER", 612, 792},
    {"Tray 1", "Legal", 3, "LEGAL", 612, 1008},
};

class TraySelectionJobTest : public vel::test::VelsheetProgram {
 protected:
  void SetUp() override {
    VelsheetProgram::SetUp();
    const ProgramRun configured = Run({"device", vel::test::kSheetPrinter, "-e",
                                       "page \"Configure\"\n"
                                       "check 7022\n"
                                       "select 7037 \"2x500-Sheet Input Tray\"\n"
                                       "ok"});
    ASSERT_EQ(configured.status, 0) << configured.err << configured.out;
  }

  // The document sheet's DEVMODE with the case's paper and tray, in a file.
  std::string ChooseOnPaperTab(const TrayCase& c, int index) {
    const std::string devmode = root_.File("chosen" + std::to_string(index) + ".dm");
    const ProgramRun run = Run({"document", vel::test::kSheetPrinter, "--out", devmode, "-e",
                                std::string("page \"Paper\"\nselect 2015 \"") + c.paper +
                                    "\"\nselect 2020 \"" + c.tray + "\"\nok"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    return devmode;
  }

  // One page through velgr with `devmode` as the printer's default DEVMODE; the printer's bytes.
  std::string Print(const std::string& devmode, const std::string& model) {
    const std::string job = root_.File("tray.vjob");
    std::ofstream(job, std::ios::binary)
        << "vjob 1\n"
        << "printer \"" << vel::test::kSheetPrinter << "\" devmode=" << devmode << "\n"
        << "dc\ndoc \"Tray\"\npage\nrect 1in 1in 2in 2in fill\nendpage\nenddoc\n";
    const std::string out = root_.File("tray." + model + ".prn");
    const std::string command = std::string(VEL_VELPRINT) + " -q --state '" + state_ +
                                "' --root '" + root_.File("root") + "' --data @" + model +
                                " -o '" + out + "' '" + job + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return ReadWholeFile(out);
  }

  // xlcheck's listing of a PCL XL job; empty when it found a fault.
  std::string XlDump(const std::string& model_file) {
    const std::string dump = root_.File("xlcheck.txt");
    const int status = std::system(
        (std::string(VEL_XLCHECK) + " --dump '" + model_file + "' > '" + dump + "' 2>&1")
            .c_str());
    const std::string text = ReadWholeFile(dump);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    return text;
  }
};

TEST_F(TraySelectionJobTest, EveryLanguageNamesTheTrayAndThePaperChosen) {
  // Every choice first: velprint puts the printer in the store anew, without the configuration
  // module that the sheets load.
  std::vector<std::string> devmodes;
  for (const TrayCase& c : kCases) {
    devmodes.push_back(ChooseOnPaperTab(c, static_cast<int>(devmodes.size())));
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const TrayCase& c = kCases[i];
    SCOPED_TRACE(c.tray);
    const std::string& devmode = devmodes[i];
    const std::string paper_line = std::string("@PJL SET PAPER=") + c.size_name + "\r\n";

    const std::string xl = Print(devmode, "pclxl");
    EXPECT_TRUE(Has(xl, paper_line)) << xl.substr(0, 400);
    const std::string dump = XlDump(root_.File("tray.pclxl.prn"));
    EXPECT_TRUE(Has(dump, "BeginPage          Orientation=ubyte:0 MediaSource=ubyte:" +
                              std::to_string(c.media_source) + " MediaSize=ubyte_array:\"" +
                              c.size_name + "\"\n"))
        << dump;
    EXPECT_FALSE(Has(dump, "CustomMediaSize")) << dump;

    const std::string ps = Print(devmode, "postscript");
    EXPECT_TRUE(Has(ps, paper_line));
    EXPECT_TRUE(Has(ps, "<</PageSize [" + std::to_string(c.width_points) + " " +
                            std::to_string(c.height_points) +
                            "] /ImagingBBox null /MediaType null /ManualFeed false "
                            "/MediaPosition " +
                            std::to_string(c.media_source) + ">> setpagedevice"))
        << ps;
    if (!vel::test::GhostscriptAvailable()) {
      continue;
    }
    // Ghostscript draws the page at its size, with the square an inch in from the corner.
    vel::test::GsOptions options;
    options.device = "ppmraw";
    options.resolution = 72;
    const vel::test::GsRun run = vel::test::RunGhostscript(ps, options);
    ASSERT_TRUE(run.Succeeded()) << run.output;
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(run.pages[0].width, c.width_points);
    EXPECT_EQ(run.pages[0].height, c.height_points);
    EXPECT_EQ(run.pages[0].Pixel(108, 108), 0x000000u);
    EXPECT_EQ(run.pages[0].Pixel(36, 36), 0xFFFFFFu);
  }
}

}  // namespace

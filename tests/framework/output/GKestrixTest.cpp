// The PCL XL back end: the job through the real printer head, page and document starts, the
// statuses of failed writes and of the XL stream, job aborts, pass-through and transforms, the
// printer's replacement of it, the driver data file's chain and the stored form.
#include "framework/output/GKestrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GMedia.h"
#include "framework/core/GPrinter.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/output/GDeviceFontList.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "framework/output/GPJL.h"
#include "framework/output/fonts/GFontDownloader.h"
#include "framework/output/fonts/GGlyphCodeMap.h"
#include "framework/output/fonts/GXLDownloadedFont.h"
#include "framework/output/pclxl/XLStream.h"
#include "framework/pipeline/GCommandRef.h"
#include "framework/pipeline/GDitherMatrix.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GJobAbort.h"
#include "framework/pipeline/GPageCommand.h"
#include "framework/pipeline/GPassThroughCommand.h"
#include "framework/pipeline/GTransformAttribute.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/PclXlChecker.h"
#include "tests/support/TempDir.h"
#include "tools/veldata/DriverData.h"
#include "VelTargetPaths.h"

namespace vel::test {
namespace {

// Two stored samples of the back end: one as constructed and one with its key, name, text mode and
// in-document flag all changed, so that values differing from the defaults are among those the
// samples carry through a store and restore.
FW_PERSIST_SAMPLES(vel::classid::kGKestrix,
                   {{"kestrix default", [] { return new GKestrix; }},
                    {"kestrix values", [] {
                       auto* kestrix = new GKestrix;
                       kestrix->SetKey(vel::key::kLanguagePeripheral);
                       kestrix->SetName("PCLXL");
                       kestrix->SetTextMode(3);
                       kestrix->SetInDocumentFlag(1);
                       return kestrix;
                     }}});

// A job of one letter page through the real printer head: two copies and short-edge duplex for
// the job; the page landscape, from tray 2, on plain paper, two copies.
const Bytes& OnePageGolden() {
  // Built on the first call and kept for the process; the text after each # annotates the bytes
  // before it. Any change to the PJL envelope, the stream header or the page attributes of the job
  // set up below makes the comparison against these bytes fail.
  static const Bytes golden = HexBytes(R"(
    # PJL job header, one write
    1b 25 2d 31 32 33 34 35 58                     # UEL
    40 50 4a 4c 20 4a 4f 42 20 4e 41 4d 45 3d 22   # @PJL JOB NAME="
    4c 65 74 74 65 72 22 0d 0a                     # Letter" CR LF
    40 50 4a 4c 20 53 45 54 20 51 54 59 3d 32 0d 0a            # @PJL SET QTY=2
    40 50 4a 4c 20 53 45 54 20 44 55 50 4c 45 58 3d 4f 4e 0d 0a  # @PJL SET DUPLEX=ON
    40 50 4a 4c 20 53 45 54 20                                 # @PJL SET
    42 49 4e 44 49 4e 47 3d 53 48 4f 52 54 45 44 47 45 0d 0a   #   BINDING=SHORTEDGE
    40 50 4a 4c 20 53 45 54 20 52 45 53 4f 4c 55 54 49 4f 4e 3d 36 30 30 0d 0a  # RESOLUTION=600
    40 50 4a 4c 20 53 45 54 20                                 # @PJL SET
    42 49 54 53 50 45 52 50 49 58 45 4c 3d 31 0d 0a            #   BITSPERPIXEL=1
    40 50 4a 4c 20 45 4e 54 45 52 20 4c 41 4e 47 55 41 47 45 3d  # @PJL ENTER LANGUAGE=
    50 43 4c 58 4c 0d 0a                                       # PCLXL CR LF
    # PCL XL stream header
    29 20 51 5a 2d 50 43 4c 20 58 4c 3b 32 3b 30 3b            # ) QZ-PCL XL;2;0;
    43 6f 6d 6d 65 6e 74 20 43 6f 70 79 72 69 67 68 74 20      # Comment Copyright
    51 5a 20 31 39 39 36 2d 31 39 39 38 2e 20                  # QZ 1996-1998.
    56 65 72 73 69 6f 6e 20 34 2e 31 2e 31 2e 35 0a            # Version 4.1.1.5 LF
    d1 58 02 58 02  f8 89    # UnitsPerMeasure uint16_xy 600 600
    c0 00  f8 86             # Measure ubyte 0 (inch)
    c0 03  f8 8f             # ErrorReport ubyte 3
    41                       # BeginSession
    c0 00  f8 88             # SourceType ubyte 0
    c0 01  f8 82             # DataOrg ubyte 1 (binary, low byte first)
    48                       # OpenDataSource
    c0 01  f8 28             # Orientation ubyte 1 (landscape)
    c0 04  f8 26             # MediaSource ubyte 4 (tray 2 in list 85)
    c8 c1 05 00 50 6c 61 69 6e  f8 27      # MediaType ubyte_array "Plain"
    c8 c1 06 00 4c 45 54 54 45 52  f8 25   # MediaSize ubyte_array "LETTER"
    43                       # BeginPage
    c0 00  f8 54             # ClipMode ubyte 0
    7f                       # SetClipMode
    c1 02 00  f8 31          # PageCopies uint16 2
    44                       # EndPage
    49                       # CloseDataSource
    42                       # EndSession
    # PJL trailer, one write
    1b 25 2d 31 32 33 34 35 58                     # UEL
    40 50 4a 4c 20 45 4f 4a 20 4e 41 4d 45 3d 22   # @PJL EOJ NAME="
    4c 65 74 74 65 72 22 0d 0a                     # Letter" CR LF
    1b 25 2d 31 32 33 34 35 58                     # UEL
  )");
  // A reference to the kept bytes, so each test compares against the same buffer without
  // rebuilding it.
  return golden;
}

// The golden header's QTY=2, DUPLEX=ON and BINDING lines come from these two job values; a job run
// without this call cannot match the golden bytes.
void SetUpOnePageJob(JobHarness& harness) {
  harness.SetJobValue(vel::key::kDocumentCopies, 2);
  harness.SetJobValue(vel::key::kDuplex, 1);
}

// Orientation 90 gives Orientation 1 (landscape), tray 1 gives MediaSource 4, the page asks for
// two copies (PageCopies 2 on EndPage) and the media is letter named Plain; each of these shows in
// the golden bytes.
const PageSettings kLetterPage{90, 1, 2, MakeTestMedia(1, 5100, 6600, "Plain")};

// The exit code of the xlcheck tool on a .prn file holding `bytes`.
int XlCheckExitCode(const Bytes& bytes) {
  // The .prn file lives in this directory, so the tool must run before the function returns.
  TempDir dir;
  const std::string path = dir.File("job.prn");
  // The stream is a temporary: it is closed, and its bytes flushed, at the end of this statement,
  // before the tool reads the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The tool's printed report is thrown away; only its exit code is read.
  const std::string command = std::string(VEL_XLCHECK) + " " + path + " >/dev/null 2>&1";
  // On POSIX std::system answers a wait status, not the exit code itself, hence the macros on the
  // next line.
  const int status = std::system(command.c_str());
  // A tool ended by a signal gives -1, so a crash can never pass as exit code 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GKestrixJobTest, AOnePageJobIsByteExactAndPassesTheChecks) {
  JobHarness harness;
  SetUpOnePageJob(harness);
  // The document name "Letter" is the name that appears in the golden JOB NAME and EOJ NAME lines.
  ASSERT_EQ(harness.RunJob({kLetterPage}, u"Letter"), 0);
  const JobOutput job = harness.LastJob();
  EXPECT_TRUE(BytesEqual(OnePageGolden(), job.bytes));
  EXPECT_TRUE(PassesPclXlCheck(job.bytes));
  // Besides the in-process checker, the separate xlcheck tool must accept the same bytes.
  EXPECT_EQ(XlCheckExitCode(job.bytes), 0);
  // The header, the page's flush, the document end's flush, the trailer.
  ASSERT_EQ(job.writes.size(), 4u);
  // Exactly one job start, one job end and one deletion for one job; a second job start or end in
  // the tally would mean the envelope was written twice.
  EXPECT_EQ(job.tally.job_starts, 1);
  EXPECT_EQ(job.tally.job_ends, 1);
  EXPECT_EQ(job.tally.deletions, 1);
}

TEST(GKestrixJobTest, TheDriverDataFilesChainPrintsTheSameBytesAfterARestore) {
  // The default model is stored to driver-data bytes and restored from them, so the printer chain
  // used below is the one the data file rebuilds, not one made in code.
  std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel(vel::data::kDefaultModel));
  const std::string bytes = vel::data::DriverDataBytes(*model);
  ASSERT_FALSE(bytes.empty());
  std::unique_ptr<GBaseObject> restored(vel::data::DriverDataFromBytes(bytes));
  ASSERT_NE(restored, nullptr);
  // RemoveByKey hands the member out of its composite (elsewhere in these tests the caller deletes
  // what it returns), so the head lives on after `restored` is deleted; the cast gives null when
  // the member is not a peripheral composite, which the next check catches.
  auto* head = dynamic_cast<GPeripheralComposite*>(
      static_cast<MPersistentComposite*>(restored.get())->RemoveByKey(vel::key::kHeadPeripheral));
  ASSERT_NE(head, nullptr);
  // The restored chain must have a PJL stage, a back end and the back end's XL stream before it
  // can print.
  JobHarness harness(JobHarness::OverChain{head});
  ASSERT_NE(harness.PJL(), nullptr);
  ASSERT_NE(harness.Kestrix(), nullptr);
  ASSERT_NE(harness.Kestrix()->Stream(), nullptr);
  SetUpOnePageJob(harness);
  ASSERT_EQ(harness.RunJob({kLetterPage}, u"Letter"), 0);
  // The same golden bytes as a chain built in code: a store and restore of the driver data changes
  // no byte of the job.
  EXPECT_TRUE(BytesEqual(OnePageGolden(), harness.LastJob().bytes));
}

TEST(GKestrixJobTest, ThePrinterReplacesItsBackEndByACopyOfOneAccepted) {
  JobHarness harness;
  GKestrix* before = harness.Kestrix();
  GKestrix accepted;
  accepted.SetName("PCLXL");
  accepted.SetTextMode(4);
  // Accepting the printer puts a back end made from `accepted` into it, so the harness then finds
  // a different object.
  EXPECT_EQ(accepted.Accept(harness.Printer()), 0);
  // Neither the old back end nor `accepted` itself: the printer holds a copy that keeps the text
  // mode 4 and has the language peripheral key.
  GKestrix* after = harness.Kestrix();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_NE(after, &accepted);
  EXPECT_EQ(after->GetTextMode(), 4);
  EXPECT_EQ(after->GetKey(), vel::key::kLanguagePeripheral);
  // The swap leaves the printer with two members.
  EXPECT_EQ(harness.Printer().Count(), 2u);
  // The copy prints the job (its configuration is shared with the accepted one: none here).
  after->SetConfiguration(&harness.Configuration());
  SetUpOnePageJob(harness);
  ASSERT_EQ(harness.RunJob({kLetterPage}, u"Letter"), 0);
  // The copy prints the same golden bytes as the back end it replaced.
  EXPECT_TRUE(BytesEqual(OnePageGolden(), harness.LastJob().bytes));
}

// --- Page starts ---------------------------------------------------------------------------------

// The attributes of an operation, "name=value" each, in the order sent.
std::string Describe(const XlOperation& operation) {
  // One "name=value" per attribute, separated by single spaces, so a whole BeginPage compares as
  // one string.
  std::string text;
  for (const XlAttribute& a : operation.attributes) {
    if (!text.empty()) {
      text += " ";
    }
    // Ids named in the cases below get names; any other becomes "attribute" and its decimal id, so
    // an unexpected attribute shows plainly in a failed comparison.
    switch (a.id) {
      case 0x28:
        text += "Orientation=" + std::to_string(static_cast<int>(a.values[0]));
        break;
      case 0x26:
        text += "MediaSource=" + std::to_string(static_cast<int>(a.values[0]));
        break;
      case 0x27:
        // The media type and size are byte arrays, read back as text.
        text += "MediaType=" + a.Text();
        break;
      case 0x25:
        text += "MediaSize=" + a.Text();
        break;
      case 0x2F:
        // Two values, width then height, written as WxH.
        text += "CustomMediaSize=" + std::to_string(static_cast<int>(a.values[0])) + "x" +
                std::to_string(static_cast<int>(a.values[1]));
        break;
      case 0x30:
        text += "CustomMediaSizeUnits=" + std::to_string(static_cast<int>(a.values[0]));
        break;
      case 0x31:
        text += "PageCopies=" + std::to_string(static_cast<int>(a.values[0]));
        break;
      default:
        text += "attribute" + std::to_string(a.id);
        break;
    }
  }
  return text;
}

XlJob CheckedJob(const Bytes& bytes) {
  // Checker errors fail the test with the checker's report, yet the job is still handed back so
  // the later assertions also report.
  const XlCheckResult result = PclXlChecker().Check(bytes);
  EXPECT_EQ(result.ErrorCount(), 0u) << result.Report();
  return result.job;
}

struct PageStartCase {
  const char* name;
  // Each inner vector is one job; all jobs run on the same harness in turn, so what a back end
  // keeps from one job to the next is tested too.
  std::vector<std::vector<PageSettings>> jobs;
  // One Describe string per page, across all jobs of the case.
  std::vector<std::string> begin_pages;  // every page of every job, in order
  // When set, the test removes the paper-to-name list before the first job.
  bool without_paper_names = false;      // list 192 taken out of the configuration
};

// Paper id 1 at 5100 x 6600 dots: 8.5 x 11 inches at 600 dpi.
std::shared_ptr<const GMedia> Letter(const char* type = nullptr) {
  return MakeTestMedia(1, 5100, 6600, type);
}

const std::vector<PageStartCase>& PageStartCases() {
  // Worked custom size: 5100 dots at 600 dpi is 8.5 inches, 215.9 mm, so 2159 tenths, and 6600
  // dots give 2794; the second page's 2550 x 3300 at 300 dpi is the same paper, so the same
  // numbers. Orientations 0, 90, 180 and 270 give 0 to 3, while 45 and an absent angle give 0.
  // Trays 6, 6, 1, 1, 6 write a source on the first page and on each change, and the next job
  // writes it again on its first page.
  static const std::vector<PageStartCase> cases = {
      {"orientations",
       {{{0}, {90}, {180}, {270}, {45}, {}}},
       {"Orientation=0", "Orientation=1", "Orientation=2", "Orientation=3", "Orientation=0",
        "Orientation=0"}},
      {"media source on the first page of each job and on changes",
       {{{0, 6}, {0, 6}, {0, 1}, {0, 1}, {0, 6}}, {{0, 6}, {0, 6}}},
       {"Orientation=0 MediaSource=3", "Orientation=0", "Orientation=0 MediaSource=4",
        "Orientation=0", "Orientation=0 MediaSource=3", "Orientation=0 MediaSource=3",
        "Orientation=0"}},
      {"a tray without a media source is source 0", {{{0, 9}}}, {"Orientation=0 MediaSource=0"}},
      {"media type once while it stays, again when it changes",
       {{{0, {}, {}, Letter("Plain")},
         {0, {}, {}, Letter("Plain")},
         {0, {}, {}, Letter()},
         {0, {}, {}, Letter("Bond")}}},
       {"Orientation=0 MediaType=Plain MediaSize=LETTER", "Orientation=0 MediaSize=LETTER",
        "Orientation=0 MediaSize=LETTER", "Orientation=0 MediaType=Bond MediaSize=LETTER"}},
      {"a paper id outside list 192 is a custom size in tenths of a millimetre",
       {{{0, {}, {}, MakeTestMedia(99, 5100, 6600)},
         {0, {}, {}, MakeTestMedia(99, 2550, 3300, nullptr, 300)}}},
       {"Orientation=0 CustomMediaSize=2159x2794 CustomMediaSizeUnits=2",
        "Orientation=0 CustomMediaSize=2159x2794 CustomMediaSizeUnits=2"}},
      {"a media resolution of 0 counts as 600 dpi",
       {{{0, {}, {}, MakeTestMedia(99, 5100, 6600, nullptr, 0)}}},
       {"Orientation=0 CustomMediaSize=2159x2794 CustomMediaSizeUnits=2"}},
      {"no media attribute without list 192",
       {{{0, {}, {}, Letter("Plain")}}},
       {"Orientation=0"},
       true},
  };
  // The cases are built once, on the first call, and live for the process.
  return cases;
}

class GKestrixPageStartTest : public ::testing::TestWithParam<PageStartCase> {};

TEST_P(GKestrixPageStartTest, WritesTheMediaAttributesOfBeginPage) {
  const PageStartCase& c = GetParam();
  JobHarness harness;
  // The list is removed and the printer updated before any job, so the first BeginPage already
  // goes without a media size.
  if (c.without_paper_names) {
    delete harness.Configuration().RemoveByKey(vel::key::kPaperToName);
    harness.Printer().Update(&harness.Printer());
  }
  std::vector<std::string> seen;
  for (const std::vector<PageSettings>& pages : c.jobs) {
    ASSERT_EQ(harness.RunJob(pages), 0);
    const XlJob job = CheckedJob(harness.LastJob().bytes);
    // The checker must find as many pages as were sent for this job.
    ASSERT_EQ(job.pages.size(), pages.size());
    for (const XlPage& page : job.pages) {
      ASSERT_FALSE(page.operations.empty());
      // Attributes precede their operator, so the media attributes belong to BeginPage, the page's
      // first operation.
      seen.push_back(Describe(page.operations.front()));
    }
  }
  EXPECT_EQ(seen, c.begin_pages);
}

// Case names hold spaces, which gtest does not accept in parameter names, so each case is named by
// its index.
INSTANTIATE_TEST_SUITE_P(Pages, GKestrixPageStartTest, ::testing::ValuesIn(PageStartCases()),
                         [](const ::testing::TestParamInfo<PageStartCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(GKestrixPageTest, AMediaThatIsNoGMediaWritesNoMediaAttribute) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(), 0);
  auto* bundle = new GState(vel::key::kPageGroup);
  // The selected media is a plain value, not a GMedia, so the page has no current media.
  bundle->Add(new GValueAttribute(2, vel::key::kSelectedMedia));
  ASSERT_EQ(harness.Send(new GPageStart(bundle, vel::key::kPageGroup)), 0);
  EXPECT_EQ(harness.Kestrix()->CurrentMedia(), nullptr);
  ASSERT_EQ(harness.EndPage(), 0);
  ASSERT_EQ(harness.EndDocument(), 0);
  const XlJob job = CheckedJob(harness.LastJob().bytes);
  ASSERT_EQ(job.pages.size(), 1u);
  // Only the orientation: without a GMedia no source, type or size is written.
  EXPECT_EQ(Describe(job.pages[0].operations.front()), "Orientation=0");
}

// A configuration changed inside a document reaches the next page: the media look-ups kept for
// the job are made again from the configuration as it now is.
TEST(GKestrixPageTest, AConfigurationChangedInsideADocumentServesTheNextPage) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(), 0);
  // Tray 6 and letter media with both lists present: MediaSource 3 and MediaSize LETTER, as the
  // first expectation below shows.
  ASSERT_EQ(harness.StartPage({0, 6, {}, Letter()}), 0);
  ASSERT_EQ(harness.EndPage(), 0);
  // Both look-up lists leave the configuration between pages of one document.
  delete harness.Configuration().RemoveByKey(vel::key::kPaperToName);
  delete harness.Configuration().RemoveByKey(vel::key::kTrayToMediaSource);
  // The configuration is handed to the back end again, so the lists it kept are made again from
  // the configuration as it now is.
  harness.BackEnd()->SetConfiguration(&harness.Configuration());
  // Tray 1 would give MediaSource 4 with the tray list; without it the source is 0, and without
  // the paper-name list no MediaSize is written.
  ASSERT_EQ(harness.StartPage({0, 1, {}, Letter()}), 0);
  ASSERT_EQ(harness.EndPage(), 0);
  ASSERT_EQ(harness.EndDocument(), 0);
  const XlJob job = CheckedJob(harness.LastJob().bytes);
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_EQ(Describe(job.pages[0].operations.front()),
            "Orientation=0 MediaSource=3 MediaSize=LETTER");
  EXPECT_EQ(Describe(job.pages[1].operations.front()), "Orientation=0 MediaSource=0");
}

TEST(GKestrixPageTest, PageCopiesDefaultToOneAndTheCurrentMediaLastsThePage) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(), 0);
  ASSERT_EQ(harness.StartPage({0, {}, {}, Letter()}), 0);
  ASSERT_NE(harness.Kestrix()->CurrentMedia(), nullptr);
  // Paper id 1, the letter media given to the page, while the page is open.
  EXPECT_EQ(harness.Kestrix()->CurrentMedia()->GetPaperId(), 1);
  ASSERT_EQ(harness.EndPage(), 0);
  // Cleared at the page end, so no media reaches a later page that brings none.
  EXPECT_EQ(harness.Kestrix()->CurrentMedia(), nullptr);
  // A page with three copies and no media.
  ASSERT_EQ(harness.StartPage({0, {}, 3}), 0);
  ASSERT_EQ(harness.EndPage(), 0);
  ASSERT_EQ(harness.EndDocument(), 0);
  const XlJob job = CheckedJob(harness.LastJob().bytes);
  ASSERT_EQ(job.pages.size(), 2u);
  // PageCopies is the attribute of EndPage, the page's last operation: 1 when the page asks for
  // none, 3 for the second page.
  EXPECT_EQ(Describe(job.pages[0].operations.back()), "PageCopies=1");
  EXPECT_EQ(Describe(job.pages[1].operations.back()), "PageCopies=3");
}

// --- Document starts -----------------------------------------------------------------------------

struct DocumentStartCase {
  const char* name;
  // Keys and values set as job values, except the key compared with kFontDimm, which replaces that
  // attribute in the configuration.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> settings;
  // Members of the page-start group; an empty list means the group is not set.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> resolution;  // members of group 249
  // Expected UnitsPerMeasure, which the back end also answers as its resolution.
  std::uint16_t units;  // UnitsPerMeasure, both axes unless units_y is set
  std::uint16_t units_y;
  std::int32_t color_mode;
  std::int32_t scale_patterns;
  std::int32_t halftone;
  std::int16_t compression;
  // Expected id of the chosen dither matrix, which in these cases equals the resolution; -1 when
  // no matrix is expected.
  int dither_id;  // the matrix chosen, -1 none
};

const std::vector<DocumentStartCase>& DocumentStartCases() {
  // Worked cases: a resolution group with only an x of 300 falls back to 600 x 600 on both axes,
  // not to 300 x 600; 400 x 400 is used as the units but has no matrix, so none is kept; scale
  // patterns 2 reads as off, the same as 0; bits per pixel 2 sets the halftone flag and 1 does
  // not.
  static const std::vector<DocumentStartCase> cases = {
      {"defaults", {}, {}, 600, 600, 0, 1, 0, 3, 600},
      {"colour output 0 selects RGB", {{296, 0}}, {}, 600, 600, 1, 1, 0, 3, 600},
      {"colour output 1 selects gray", {{296, 1}}, {}, 600, 600, 0, 1, 0, 3, 600},
      {"resolution group with x and y", {}, {{322, 1200}, {323, 600}}, 1200, 600, 0, 1, 0, 3, 1200},
      {"resolution group without y is 600 x 600", {}, {{322, 300}}, 600, 600, 0, 1, 0, 3, 600},
      {"resolution 300 picks its matrix", {}, {{322, 300}, {323, 300}}, 300, 300, 0, 1, 0, 3, 300},
      {"a resolution without a matrix keeps none", {}, {{322, 400}, {323, 400}}, 400, 400, 0, 1, 0,
       3, -1},
      {"scale patterns 1", {{277, 1}}, {}, 600, 600, 0, 1, 0, 3, 600},
      {"scale patterns 0", {{277, 0}}, {}, 600, 600, 0, 0, 0, 3, 600},
      {"scale patterns 2 is off", {{277, 2}}, {}, 600, 600, 0, 0, 0, 3, 600},
      {"bits per pixel 2 sets the halftone flag", {}, {{322, 600}, {323, 600}, {324, 2}}, 600, 600,
       0, 1, 1, 3, 600},
      {"bits per pixel 1 leaves it", {}, {{322, 600}, {323, 600}, {324, 1}}, 600, 600, 0, 1, 0, 3,
       600},
      {"compression", {{297, 2}}, {}, 600, 600, 0, 1, 0, 2, 600},
      {"font memory module installed", {{317, 1}}, {}, 600, 600, 0, 1, 0, 3, 600},
  };
  return cases;
}

class GKestrixDocumentStartTest : public ::testing::TestWithParam<DocumentStartCase> {};

TEST_P(GKestrixDocumentStartTest, ReadsTheJobSettings) {
  const DocumentStartCase& c = GetParam();
  JobHarness harness;
  for (const auto& [key, value] : c.settings) {
    // The font key lives in the configuration, not in the job settings, so its old attribute is
    // removed and replaced.
    if (key == vel::key::kFontDimm) {
      delete harness.Configuration().RemoveByKey(key);
      harness.Configuration().Add(new GValueAttribute(value, key));
    } else {
      harness.SetJobValue(key, value);
    }
  }
  // The group is sent only when the case lists members, so the defaults case runs without one.
  if (!c.resolution.empty()) {
    auto* group = new GState(vel::key::kPageStartGroup);
    for (const auto& [key, value] : c.resolution) {
      group->Add(new GValueAttribute(value, key));
    }
    harness.SetJobSetting(group);
  }
  // One page with default settings; the document start read while it runs is what the getters
  // below report.
  ASSERT_EQ(harness.RunJob({{}}), 0);
  const GKestrix& kestrix = *harness.Kestrix();
  EXPECT_EQ(kestrix.GetColorMode(), c.color_mode);
  EXPECT_EQ(kestrix.GetScalePatterns(), c.scale_patterns);
  EXPECT_EQ(kestrix.GetHalftoneFlag(), c.halftone);
  EXPECT_EQ(kestrix.GetCompression(), c.compression);
  EXPECT_EQ(kestrix.GetResolutionX(), c.units);
  EXPECT_EQ(kestrix.GetResolutionY(), c.units_y);
  if (c.dither_id < 0) {
    EXPECT_EQ(kestrix.GetDitherMatrix(), nullptr);
  } else {
    ASSERT_NE(kestrix.GetDitherMatrix(), nullptr);
    EXPECT_EQ(kestrix.GetDitherMatrix()->GetId(), c.dither_id);
  }
  const XlJob job = CheckedJob(harness.LastJob().bytes);
  ASSERT_FALSE(job.operations.empty());
  // The session's first operation carries UnitsPerMeasure (the f8 89 attribute in the golden
  // bytes), with x then y.
  const XlAttribute* units = job.operations[0].Find(0x89);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->values, (std::vector<double>{double(c.units), double(c.units_y)}));
  // The font memory module's list stays in the configuration whatever 317 says.
  auto* lists = dynamic_cast<GDeviceFontListComposite*>(
      harness.Configuration().FindByKey(vel::key::kDeviceFontLists));
  ASSERT_NE(lists, nullptr);
  // Whatever the case sets, the font memory module's list stays among the device font lists.
  EXPECT_NE(lists->Find(vel::key::kDIMMFonts1), nullptr);
  // Only the case with this exact name expects the module; the test compares names, so renaming
  // that case changes the expectation.
  EXPECT_EQ(kestrix.HasFontModule(), c.name == std::string("font memory module installed"));
}

INSTANTIATE_TEST_SUITE_P(Documents, GKestrixDocumentStartTest,
                         ::testing::ValuesIn(DocumentStartCases()),
                         [](const ::testing::TestParamInfo<DocumentStartCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(GKestrixDocumentTest, SettingsMissingAtTheNextJobKeepTheirValues) {
  JobHarness harness;
  // As in the document-start cases, 296 at 0 gives colour mode 1; 297 at 1 gives compression 1.
  harness.SetJobValue(296, 0);
  harness.SetJobValue(297, 1);
  ASSERT_EQ(harness.RunJob({}), 0);
  // Both settings leave the job settings before the second job starts.
  delete harness.JobSettings().RemoveByKey(296);
  delete harness.JobSettings().RemoveByKey(297);
  // The job state keeps what the last document start merged, so the values come back from it;
  // the back end's own values stay as they were either way.
  ASSERT_EQ(harness.RunJob({}), 0);
  // The same values as after the first job, although the second job's settings no longer hold
  // them.
  EXPECT_EQ(harness.Kestrix()->GetColorMode(), 1);
  EXPECT_EQ(harness.Kestrix()->GetCompression(), 1);
}

// --- Statuses ------------------------------------------------------------------------------------

// Each page gives every page setting: the job state keeps the page group's attributes from one
// page to the next, also into the next job.
std::vector<PageSettings> ThreePages() {
  // Trays 6, 1, 1: a media source goes on the first page and on the change at the second, and none
  // on the third.
  return {{0, 6, 1, Letter("Plain")}, {90, 1, 1, Letter()}, {0, 1, 2, Letter()}};
}

TEST(GKestrixStatusTest, AFailedWriteIsReportedOnceAndTheNextJobPrintsCompletely) {
  JobHarness clean;
  // A job without failures gives the reference bytes and write lengths that each failing run is
  // measured against.
  ASSERT_EQ(clean.RunJob(ThreePages()), 0);
  const JobOutput reference = clean.LastJob();
  // Header, three page flushes, the document end's flush, the trailer.
  ASSERT_EQ(reference.writes.size(), 6u);
  // The byte offset where write `failing` begins: 0 for the header, then the sum of the reference
  // lengths of all earlier writes.
  std::size_t offset = 0;
  for (std::size_t failing = 0; failing < reference.writes.size(); ++failing) {
    SCOPED_TRACE("the write that fails: " + std::to_string(failing));
    JobHarness harness;
    // The write that begins at `offset` fails, so exactly `offset` bytes reach the port.
    harness.FailNextJobFromByte(offset);
    EXPECT_NE(harness.RunJob(ThreePages()), 0);
    // One status 5 is handed out for the whole job, whichever write failed.
    ASSERT_EQ(harness.Statuses().size(), 1u);
    EXPECT_EQ(harness.Statuses()[0], 5);
    const JobOutput failed = harness.LastJob();
    EXPECT_EQ(failed.bytes.size(), offset);
    // No write was tried after the one that failed (the abort's end of job included).
    ASSERT_EQ(failed.writes.size(), failing + 1);
    EXPECT_EQ(failed.writes.back().status, 5);
    // The next job on the same back end.
    ASSERT_EQ(harness.RunJob(ThreePages()), 0);
    EXPECT_TRUE(BytesEqual(reference.bytes, harness.LastJob().bytes));
    // Moves the offset past this write, ready for the next iteration's failure.
    offset += reference.writes[failing].length;
  }
}

TEST(GKestrixStatusTest, AStickyStreamErrorIsStatus5OnceAndTheNextJobIsClean) {
  JobHarness reference;
  ASSERT_EQ(reference.RunJob({{}}), 0);

  // The stream error is set once before the page end and once between page end and document end.
  for (const bool at_page_end : {true, false}) {
    SCOPED_TRACE(at_page_end ? "at the page end" : "at the document end");
    JobHarness harness;
    ASSERT_EQ(harness.StartDocument(), 0);
    ASSERT_EQ(harness.StartPage(), 0);
    if (at_page_end) {
      // A stream error already set when the page ends makes the page end answer 5 and the document
      // end 0.
      harness.Kestrix()->Stream()->error = kXLOperatorUndefined;
    }
    const std::uint16_t page_end = harness.EndPage();
    if (!at_page_end) {
      // Set after a clean page end, the error is reported by the document end instead.
      harness.Kestrix()->Stream()->error = kXLOperatorUndefined;
    }
    const std::uint16_t document_end = harness.EndDocument();
    EXPECT_EQ(page_end, at_page_end ? 5 : 0);
    EXPECT_EQ(document_end, at_page_end ? 0 : 5);
    // Either way the harness sees status 5 once.
    EXPECT_EQ(harness.Statuses(), std::vector<std::uint16_t>{5});
    ASSERT_EQ(harness.RunJob({{}}), 0);
    // The next job starts with the stream's error cleared and prints the reference bytes.
    EXPECT_EQ(harness.Kestrix()->Stream()->error, kXLNoError);
    EXPECT_TRUE(BytesEqual(reference.LastJob().bytes, harness.LastJob().bytes));
  }
}

TEST(GKestrixStatusTest, WithoutAStreamTheDocumentStartIs5AndNothingIsWritten) {
  GKestrix kestrix;
  // This stream's error does not matter: the next document start replaces the stream.
  kestrix.Stream()->error = kXLOperatorUndefined;  // the next document start replaces it
  MemoryOutputPort port;
  GDocumentStart start(RWWString(u"J"), RWWString(u"P"), nullptr, 0);
  start.SetOutputChannel(&port);
  {
    // Allocations are refused inside this block, so the document start cannot make its stream and
    // answers 5; afterwards Stream() is null.
    FailingAllocation no_memory(0, -1);
    EXPECT_EQ(kestrix.HandleDocumentStart(start), 5);
  }
  EXPECT_EQ(kestrix.Stream(), nullptr);
  GPageStart page;
  GPageEnd page_end;
  GDocumentEnd end;
  GJobAbort abort;
  // Without a stream every page and document handler answers 5, while the abort answers 0.
  EXPECT_EQ(kestrix.HandlePageStart(page), 5);
  EXPECT_EQ(kestrix.HandlePageEnd(page_end), 5);
  EXPECT_EQ(kestrix.HandleDocumentEnd(end), 5);
  EXPECT_EQ(kestrix.HandleJobAbort(abort), 0);
  // None of these handlers wrote to the port.
  EXPECT_TRUE(port.writes().empty());
  // Memory back: the next document start makes a stream.
  GDocumentStart again(RWWString(u"J"), RWWString(u"P"), nullptr, 0);
  again.SetOutputChannel(&port);
  // Outside the block allocations succeed again, and the next document start makes a stream.
  EXPECT_EQ(kestrix.HandleDocumentStart(again), 0);
  EXPECT_NE(kestrix.Stream(), nullptr);
}

TEST(GKestrixStatusTest, AFailedWriteIsHandedOutOnceThenNothingMoreIsWritten) {
  GKestrix kestrix;
  MemoryOutputPort port;
  GDocumentStart start(RWWString(u"J"), RWWString(u"P"), nullptr, 0);
  start.SetOutputChannel(&port);
  ASSERT_EQ(kestrix.HandleDocumentStart(start), 0);
  // From here on every write to the port fails.
  port.FailEveryWrite();
  GPageStart page;
  GPageEnd page_end;
  EXPECT_EQ(kestrix.HandlePageStart(page), 0);
  // The page end's write fails: 5 is handed out and output is disabled.
  EXPECT_EQ(kestrix.HandlePageEnd(page_end), 5);
  EXPECT_EQ(kestrix.IsOutputEnabled(), 0);
  // The second page answers 0 at start and end: the failure was reported once and nothing more is
  // written.
  EXPECT_EQ(kestrix.HandlePageStart(page), 0);
  EXPECT_EQ(kestrix.HandlePageEnd(page_end), 0);
  // One write in all reached the port.
  EXPECT_EQ(port.writes().size(), 1u);
  // The channel is still polled.
  EXPECT_GE(port.closed_polls(), 2);
}

TEST(GKestrixStatusTest, TheChannelIsPolledOncePer100000BytesOnceThatManyWereWritten) {
  GKestrix kestrix;
  MemoryOutputPort port;
  GDocumentStart start(RWWString(u"J"), RWWString(u"P"), nullptr, 0);
  start.SetOutputChannel(&port);
  ASSERT_EQ(kestrix.HandleDocumentStart(start), 0);
  const std::uint8_t byte = 0;
  const int before = port.closed_polls();
  // A flush of no bytes polls the channel not at all.
  EXPECT_EQ(kestrix.Flush(kestrix.Stream(), 0, &byte, 0), 0);
  EXPECT_EQ(port.closed_polls(), before);  // nothing for no bytes
  (void)kestrix.Flush(kestrix.Stream(), 0, &byte, 1);
  EXPECT_EQ(port.closed_polls(), before + 1);
  // With the port's count past 100,000 the next one-byte flush polls again.
  port.SetCount(250000);
  (void)kestrix.Flush(kestrix.Stream(), 0, &byte, 1);
  EXPECT_EQ(port.closed_polls(), before + 2);
}

TEST(GKestrixStatusTest, WithoutAChannelBytesAreDroppedAndTheJobFails) {
  GKestrix kestrix;
  static const std::uint8_t kRaw[] = {1, 2, 3};
  GPassThroughCommand raw(kRaw, std::uint16_t{3}, vel::classid::kGKestrix, 0);
  // With no output channel the pass-through answers 601.
  EXPECT_EQ(kestrix.HandlePassThroughCommand(raw), 601);
  // The flush answers 0 but keeps 601 as a pending status.
  EXPECT_EQ(kestrix.Flush(kestrix.Stream(), 0, kRaw, 3), 0);
  // The pending status is handed out once; a second take answers 0.
  EXPECT_EQ(kestrix.TakeStatus(), 601);
  EXPECT_EQ(kestrix.TakeStatus(), 0);
  // The bytes are dropped: the whole buffer is free again.
  EXPECT_EQ(kestrix.Stream()->free_bytes, kestrix.Stream()->size);
}

// --- Job aborts ----------------------------------------------------------------------------------

TEST(GKestrixAbortTest, AnAbortInAPageClosesTheJobAndTheNextJobStartsAfresh) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(u"first"), 0);
  ASSERT_EQ(harness.StartPage({0, 1}), 0);
  // The abort answers 0 and puts the back end out of the document, idle, with no output channel.
  EXPECT_EQ(harness.AbortJob(), 0);
  const GKestrix& kestrix = *harness.Kestrix();
  EXPECT_EQ(kestrix.GetInDocument(), 0);
  EXPECT_EQ(kestrix.GetState(), GPeripheral::kIdle);
  EXPECT_EQ(kestrix.GetOutputChannel(), nullptr);
  ASSERT_EQ(harness.RunJob({{0, 1}}, u"second"), 0);
  const std::vector<JobOutput> jobs = harness.Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].tally.aborts, 1);
  // The aborted job counts one abort and one deletion.
  EXPECT_EQ(jobs[0].tally.deletions, 1);
  // The open page is taken back (nothing of it had left the buffer) and the aborted job's
  // session is closed: CloseDataSource and EndSession, then the envelope's end of job and UEL.
  const std::string first = jobs[0].Text();
  // 0x49 and 0x42 are CloseDataSource and EndSession, as in the golden bytes, then the end-of-job
  // line between two UELs.
  const std::string trailer = "\x49\x42\x1b%-12345X@PJL EOJ NAME=\"first\"\r\n\x1b%-12345X";
  ASSERT_GE(first.size(), trailer.size());
  EXPECT_EQ(first.substr(first.size() - trailer.size()), trailer);
  // 0x43 is BeginPage and 0xC0 the ubyte tag of the ClipMode that follows it in the golden bytes:
  // that pair never appears, so the taken-back page's start never left.
  EXPECT_EQ(first.find("\x43\xC0"), std::string::npos) << "a ClipMode after a BeginPage";
  const std::string second = jobs[1].Text();
  // rfind at position 0 checks that the second job starts with its own JOB line.
  EXPECT_EQ(second.rfind("\x1b%-12345X@PJL JOB NAME=\"second\"\r\n", 0), 0u);
  EXPECT_TRUE(PassesPclXlCheck(jobs[1].bytes));
}

// A page whose start has already gone out cannot be called back: no XL follows its last bytes,
// and the envelope's UEL ends the session on the printer, so the page is never ended.
TEST(GKestrixAbortTest, AnAbortAfterThePageStartWentOutWritesNoMoreXl) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(u"first"), 0);
  ASSERT_EQ(harness.StartPage({0, 1}), 0);
  static const std::uint8_t kRaw[] = {'R', 'A', 'W'};
  // The pass-through first writes the buffered page start, then RAW, so the page has left before
  // the abort.
  ASSERT_EQ(
      harness.Send(new GPassThroughCommand(kRaw, std::uint16_t{3}, vel::classid::kGKestrix, 0)),
      0);
  EXPECT_EQ(harness.AbortJob(), 0);
  const std::string first = harness.Jobs().at(0).Text();
  // RAW is followed straight by the UEL: no EndPage, CloseDataSource or EndSession after it.
  const std::string end = "RAW\x1b%-12345X@PJL EOJ NAME=\"first\"\r\n\x1b%-12345X";
  ASSERT_GE(first.size(), end.size());
  EXPECT_EQ(first.substr(first.size() - end.size()), end);
}

// An aborted job asks nothing of its fonts: a font sent in a page taken back never reached the
// printer, and the session's end (or the envelope's) drops the others. When the page's start had
// left, nothing written for the abort may reach the next job either: it starts with its own
// envelope, clean.
TEST(GKestrixAbortTest, AnAbortWritesNoRemoveFontAndTheNextJobStartsClean) {
  for (const bool page_left : {false, true}) {
    SCOPED_TRACE(page_left ? "the page's start had left" : "the page is taken back");
    JobHarness harness;
    ASSERT_EQ(harness.StartDocument(u"first"), 0);
    ASSERT_EQ(harness.StartPage({0, 1}), 0);
    GKestrix& kestrix = *harness.Kestrix();
    // A font in state 3 named F1, charged 100 bytes, listed with the back end's downloader during
    // the open page.
    auto* listed = new GXLDownloadedFont(&kestrix);
    listed->SetState(3);
    listed->SetName(RWCString("F1"));
    listed->AddBytes(100);
    ASSERT_EQ(kestrix.FontDownloader()->Add(GFontFaceRecord{}, GFontInstanceRecord{}, listed), 1);
    // Only in this case does a pass-through push the page's start out before the abort.
    if (page_left) {
      static const std::uint8_t kRaw[] = {'R', 'A', 'W'};
      ASSERT_EQ(harness.Send(new GPassThroughCommand(kRaw, std::uint16_t{3},
                                                     vel::classid::kGKestrix, 0)),
                0);
    }
    EXPECT_EQ(harness.AbortJob(), 0);
    ASSERT_EQ(harness.RunJob({{0, 1}}, u"second"), 0);
    const std::vector<JobOutput> jobs = harness.Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    const std::string first = jobs[0].Text();
    // The font's name appears nowhere in the aborted job, so no RemoveFont naming it was written.
    EXPECT_EQ(first.find("F1"), std::string::npos) << "a RemoveFont of the aborted job's font";
    const std::string second = jobs[1].Text();
    EXPECT_EQ(second.rfind("\x1b%-12345X@PJL JOB NAME=\"second\"\r\n", 0), 0u);
    // Nor in the next job, which must start with its own envelope.
    EXPECT_EQ(second.find("F1"), std::string::npos) << "the first job's font in the second";
    EXPECT_TRUE(PassesPclXlCheck(jobs[1].bytes));
  }
}

TEST(GKestrixAbortTest, AnAbortOutsideAJobWritesNothing) {
  JobHarness harness;
  // With no document started the abort answers 0 and records no job.
  EXPECT_EQ(harness.AbortJob(), 0);
  EXPECT_TRUE(harness.Jobs().empty());
}

// --- Pass-through and transforms -----------------------------------------------------------------

TEST(GKestrixCommandTest, PassThroughBytesForThisClassFollowTheBufferedBytes) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(), 0);
  ASSERT_EQ(harness.StartPage(), 0);
  static const std::uint8_t kRaw[] = {0xAA, 0xBB, 0xCC};
  // The port's byte count before the pass-through.
  const std::size_t before = harness.LivePort()->bytes().size();
  EXPECT_EQ(harness.Send(new GPassThroughCommand(kRaw, std::uint16_t{3}, vel::classid::kGKestrix, 0)), 0);
  const Bytes& bytes = harness.LivePort()->bytes();
  // More than three bytes arrive: the buffered page start goes out first, then the three raw bytes
  // last.
  ASSERT_GT(bytes.size(), before + 3);  // the page start's bytes first
  EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), (Bytes{0xAA, 0xBB, 0xCC}));
  const std::size_t after = bytes.size();
  // A pass-through for another class is ignored: the port receives nothing.
  EXPECT_EQ(harness.Send(new GPassThroughCommand(kRaw, std::uint16_t{3}, vel::classid::kGPostScript, 0)), 0);
  EXPECT_EQ(harness.LivePort()->bytes().size(), after);
}

TEST(GKestrixCommandTest, ATransformIsWrittenInAPageOnlyAndThenDisabled) {
  GKestrix kestrix;
  MemoryOutputPort port;
  GDocumentStart start(RWWString(u"J"), RWWString(u"P"), nullptr, 0);
  start.SetOutputChannel(&port);
  ASSERT_EQ(kestrix.HandleDocumentStart(start), 0);
  // Rotation 90, origin (-10, 20), scale 0.5 by 2: each appears in the expected bytes below.
  GTransformAttribute transform(90, GPoint{-10, 20}, GScale{0.5f, 2.0f});
  transform.SetEnabled(1);
  const std::int32_t before = kestrix.Stream()->total_bytes;
  // Outside a page nothing is written, and the transform stays enabled.
  EXPECT_EQ(kestrix.HandleTransformAttribute(transform), 0);
  EXPECT_EQ(kestrix.Stream()->total_bytes, before);
  EXPECT_EQ(transform.GetEnabled(), 1);
  GPageStart page;
  ASSERT_EQ(kestrix.HandlePageStart(page), 0);
  const std::int32_t in_page = kestrix.Stream()->total_bytes;
  // Inside a page it is written and then disabled.
  EXPECT_EQ(kestrix.HandleTransformAttribute(transform), 0);
  EXPECT_EQ(transform.GetEnabled(), 0);
  const XLStream& stream = *kestrix.Stream();
  // The bytes written since the page start: the used part of the buffer ends at size minus
  // free_bytes, and the slice reaches back by the stream's total count since `in_page`. With 100
  // bytes used and 25 counted since, it is bytes 75 to 100; this holds only while nothing was
  // flushed in between.
  const Bytes written(stream.buffer + (stream.size - stream.free_bytes) -
                          (stream.total_bytes - in_page),
                      stream.buffer + (stream.size - stream.free_bytes));
  EXPECT_TRUE(BytesEqual(HexBytes(R"(
      74                                    # SetPageDefaultCTM
      d3 f6 ff 14 00  f8 2a  75             # PageOrigin sint16_xy -10 20, SetPageOrigin
      c3 5a 00  f8 29  76                   # PageAngle sint16 90, SetPageRotation
      d5 00 00 00 3f 00 00 00 40  f8 2b  77 # PageScale real32_xy 0.5 2, SetPageScale
  )"), written));
}

TEST(GKestrixCommandTest, APageStartsGraphicStateTemplateAndTransformReachTheGraphicsGroup) {
  JobHarness harness;
  ASSERT_EQ(harness.StartDocument(), 0);
  auto* bundle = new GState(vel::key::kPageGroup);
  // A page-group transform of 180 degrees with origin (5, 6).
  bundle->Add(new GTransformAttribute(180, GPoint{5, 6}, GScale{}));
  ASSERT_EQ(harness.Send(new GPageStart(bundle, vel::key::kPageGroup)), 0);
  GKestrix& kestrix = *harness.Kestrix();
  const auto* transform = dynamic_cast<const GTransformAttribute*>(
      kestrix.InitStates(vel::key::kGraphicsGroup)->FindByClassId(vel::classid::kGTransformAttribute));
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->GetRotation(), 180);
  // The job state's size after the first page, to compare with after three more.
  const std::size_t job_state_size = kestrix.JobState()->Count();
  // Each page replaces the last page's copies rather than piling them up.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(harness.EndPage(), 0);
    auto* next = new GState(vel::key::kPageGroup);
    next->Add(new GTransformAttribute(180, GPoint{5, 6}, GScale{}));
    ASSERT_EQ(harness.Send(new GPageStart(next, vel::key::kPageGroup)), 0);
  }
  // Neither the job state nor the graphics group grows: each page start replaces the copies of the
  // last.
  EXPECT_EQ(harness.Kestrix()->JobState()->Count(), job_state_size);
  EXPECT_EQ(harness.Kestrix()->InitStates(vel::key::kGraphicsGroup)->Count(), 1u);
}

// --- Object --------------------------------------------------------------------------------------

TEST(GKestrixObjectTest, ACopyTakesTheSettingsWithANewStreamAndNoMedia) {
  JobHarness harness;
  // 296 at 0 gives colour mode 1, which the copy must keep.
  harness.SetJobValue(296, 0);
  ASSERT_EQ(harness.RunJob({{}}), 0);
  GKestrix copy(*harness.Kestrix());
  EXPECT_EQ(copy.GetColorMode(), 1);
  EXPECT_EQ(copy.GetResolutionX(), 600);
  // The copy makes its own stream, not the original's, and keeps no media and no output channel.
  EXPECT_NE(copy.Stream(), nullptr);
  EXPECT_NE(copy.Stream(), harness.Kestrix()->Stream());
  EXPECT_EQ(copy.CurrentMedia(), nullptr);
  EXPECT_EQ(copy.GetOutputChannel(), nullptr);
}

TEST(GKestrixObjectTest, ARestoreRecreatesTheStream) {
  GKestrix original;
  original.SetTextMode(2);
  // A binary store and restore; the text mode comes back, while the stream is made afresh.
  const Bytes bytes = SaveGraph(Carrier::kBinary, &original);
  Restored restored = RestoreGraph(Carrier::kBinary, bytes);
  auto* kestrix = dynamic_cast<GKestrix*>(restored.object);
  ASSERT_NE(kestrix, nullptr);
  EXPECT_EQ(kestrix->GetTextMode(), 2);
  ASSERT_NE(kestrix->Stream(), nullptr);
  EXPECT_EQ(kestrix->Stream()->error, kXLNoError);
  // A fresh stream: no error and no bytes counted.
  EXPECT_EQ(kestrix->Stream()->total_bytes, 0);
  // The restored graph is released through the harness's own call.
  DeleteRestored(restored.object);
}

// --- Font objects --------------------------------------------------------------------------------

// A TrueType font downloaded in the job, listed in the back end's downloaded-font list; the
// answer is a second handle, as the font that asked for it keeps one.
GDownloadedFont* ListDownloadedFont(GKestrix& kestrix, std::uint32_t bytes) {
  auto* listed = new GXLDownloadedFont(&kestrix);
  // State 3, the same state the abort test gives its listed font.
  listed->SetState(3);
  listed->AddBytes(bytes);
  // The clone is taken before Add hands `listed` to the downloader; the caller owns the clone.
  GDownloadedFont* held = listed->Clone();
  // Add answers 1 when the font is listed.
  EXPECT_EQ(kestrix.FontDownloader()->Add(GFontFaceRecord{}, GFontInstanceRecord{}, listed), 1);
  return held;
}

// Each way a back end comes about or starts over gives it an empty PCL XL downloaded-font list
// and a PCL XL glyph-code map whose codes start again at 256.
TEST(GKestrixFontTest, EveryNewOrResetBackEndHasItsOwnEmptyPclXlFontObjects) {
  // A glyph not mapped before: a fresh map gives it the first code.
  std::uint16_t next_glyph = 0x1000;
  // Uses a back end: lists 100 bytes of font and maps two glyphs it was never asked before.
  auto used = [&next_glyph](GKestrix& kestrix) {
    std::unique_ptr<GDownloadedFont> held(ListDownloadedFont(kestrix, 100));
    EXPECT_EQ(kestrix.FontDownloader()->TotalSize(), 100u);
    ASSERT_NE(kestrix.GlyphCodeMap(), nullptr);
    // Each call takes a new glyph, so a map that kept earlier codes could not answer 256 for it in
    // `fresh`.
    EXPECT_NE(kestrix.GlyphCodeMap()->MapGlyph(next_glyph++), 0);
    EXPECT_NE(kestrix.GlyphCodeMap()->MapGlyph(next_glyph++), 0);
  };
  // A fresh back end has the PCL XL downloader and glyph-code map, no bytes listed, and gives an
  // unseen glyph the first code, 256.
  auto fresh = [&next_glyph](const GKestrix& kestrix, const char* how) {
    SCOPED_TRACE(how);
    ASSERT_NE(dynamic_cast<GXLFontDownloader*>(kestrix.FontDownloader()), nullptr);
    ASSERT_NE(dynamic_cast<GXLGlyphCodeMap*>(kestrix.GlyphCodeMap()), nullptr);
    EXPECT_EQ(kestrix.FontDownloader()->TotalSize(), 0u);
    EXPECT_EQ(kestrix.GlyphCodeMap()->MapGlyph(next_glyph++), 256);
  };
  GKestrix original;
  fresh(original, "constructed");
  used(original);

  // A copy of a used back end starts empty, not with the original's font or codes.
  GKestrix copy(original);
  fresh(copy, "copied");
  used(copy);
  // Assignment from the used original also leaves the target empty.
  copy = original;
  fresh(copy, "assigned");
  // Reset empties a used back end.
  copy.Reset();
  fresh(copy, "reset");
  used(copy);
  // A store and restore of the used copy also gives empty font objects.
  Restored restored = RestoreGraph(Carrier::kBinary, SaveGraph(Carrier::kBinary, &copy));
  auto* kestrix = dynamic_cast<GKestrix*>(restored.object);
  ASSERT_NE(kestrix, nullptr);
  fresh(*kestrix, "restored");
  DeleteRestored(restored.object);
  // Resetting the original, used earlier, empties it too.
  original.Reset();
  fresh(original, "original reset");
}

// The fonts of a job are released when it ends, whether by its document end or by an abort: no
// printer memory stays charged, and a font still held elsewhere (by its GFont) keeps its handle.
TEST(GKestrixFontTest, AJobsDownloadedFontsAreReleasedAtItsEndAndAtAnAbort) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "document end");
    JobHarness harness;
    ASSERT_EQ(harness.StartDocument(), 0);
    ASSERT_EQ(harness.StartPage(), 0);
    GKestrix& kestrix = *harness.Kestrix();
    // Two fonts of 3000 and 500 bytes charge 3500 bytes to the budget.
    std::unique_ptr<GDownloadedFont> first(ListDownloadedFont(kestrix, 3000));
    std::unique_ptr<GDownloadedFont> second(ListDownloadedFont(kestrix, 500));
    ASSERT_EQ(kestrix.Budget().Used(), 3500u);
    if (abort) {
      // The abort must release the fonts just as the document end does.
      EXPECT_EQ(harness.AbortJob(), 0);
    } else {
      ASSERT_EQ(harness.EndPage(), 0);
      EXPECT_EQ(harness.EndDocument(), 0);
      EXPECT_TRUE(PassesPclXlCheck(harness.Jobs().back().bytes));
    }
    // Each held handle has no bytes left charged after the job ends.
    EXPECT_EQ(first->GetByteCount(), 0u);
    EXPECT_EQ(second->GetByteCount(), 0u);
    // Still valid: the held handle outlives the job's release of the font.
    EXPECT_EQ(first->IsValid(), 1u);
    EXPECT_EQ(kestrix.FontDownloader()->TotalSize(), 0u);
    // Neither the downloader nor the budget keeps any bytes after the job.
    EXPECT_EQ(kestrix.Budget().Used(), 0u);
  }
}

}  // namespace
}  // namespace vel::test

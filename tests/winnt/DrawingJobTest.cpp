// Drawing end to end: jobs played through the render module velgr to both default models. The
// PostScript output of jobs/drawing.vjob is rendered by Ghostscript and its pixels probed where
// the job's comments say; the PCL XL output passes the checker, decodes to the golden operator
// sequence golden/drawing.xlsig (regenerate with VEL_UPDATE_GOLDEN=1) and each image carries
// exactly the rows its BeginImage declares. The shared samples shapes, images and demo pass the
// same checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "winnt/GDeviceNT40.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PSCodedBodies.h"
#include "tests/support/PclXlChecker.h"
#include "tests/support/PclXlDecoder.h"
#include "tests/support/TempDir.h"
#include "tests/velprint/SampleJobs.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"
#include "tests/winnt/ModelJobTest.h"
#include "tests/winnt/WinntTestFixture.h"
#include "VelTargetPaths.h"

namespace {

using vel::velprint::ReadText;

class DrawingJobTest : public vel::test::ModelJobTest<> {
 protected:
  // The printer's bytes of the job played to the model ("pclxl" or "postscript").
  vel::test::Bytes Play(const std::filesystem::path& job_file, const std::string& model,
                        const std::string& replace_line = "", const std::string& with = "") {
    std::string text = ReadText(job_file);
    if (!replace_line.empty()) {
      const std::size_t at = text.find(replace_line);
      EXPECT_NE(at, std::string::npos) << replace_line;
      if (at != std::string::npos) {
        text.replace(at, replace_line.size(), with);
      }
    }
    vel::velprint::PlayOptions options = Options(model, job_file.stem().string());
    options.fonts = vel::velprint::SampleFontFolders();
    return ModelJobTest::Play(text, job_file.string(), options,
                              job_file.string() + " " + model);
  }

  // The checker finds no error, and each image and pattern holds as many rows as it declares,
  // each of the declared length.
  static vel::test::XlCheckResult CheckPclXl(const vel::test::Bytes& bytes,
                                             const std::string& name) {
    vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(bytes);
    EXPECT_EQ(result.ErrorCount(), 0u) << name << "\n" << result.Report();
    for (const vel::test::XlRaster& raster : result.job.rasters) {
      const std::size_t declared =
          ((static_cast<std::size_t>(raster.width) * raster.bits * raster.components + 31) / 32) *
          4;
      EXPECT_EQ(raster.row_bytes, declared) << name;
      EXPECT_EQ(raster.rows.size(), static_cast<std::size_t>(raster.height)) << name;
      for (const vel::test::Bytes& row : raster.rows) {
        EXPECT_EQ(row.size(), raster.row_bytes) << name;
      }
    }
    return result;
  }
};

struct Rgb {
  int r;
  int g;
  int b;
};

bool Close(const std::uint8_t* pixel, const Rgb& c, int tolerance) {
  return std::abs(pixel[0] - c.r) <= tolerance && std::abs(pixel[1] - c.g) <= tolerance &&
         std::abs(pixel[2] - c.b) <= tolerance;
}

class Page {
 public:
  explicit Page(const vel::test::GsPage& page) : page_(page) {}
  // The pixel at (x, y) inches, at 100 dots per inch.
  Rgb At(double x, double y) const {
    const int px = static_cast<int>(x * 100);
    const int py = static_cast<int>(y * 100);
    const std::size_t at = (static_cast<std::size_t>(py) * page_.width + px) * 3;
    return Rgb{page_.rgb[at], page_.rgb[at + 1], page_.rgb[at + 2]};
  }
  bool Near(double x, double y, const Rgb& expected, int tolerance = 40) const {
    const Rgb got = At(x, y);
    return std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
           std::abs(got.b - expected.b) <= tolerance;
  }
  std::string Text(double x, double y) const {
    const Rgb c = At(x, y);
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") = " + std::to_string(c.r) +
           " " + std::to_string(c.g) + " " + std::to_string(c.b);
  }

 private:
  const vel::test::GsPage& page_;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};

const std::filesystem::path kDrawingJob = std::filesystem::path(VEL_WINNT_JOBS_DIR) / "drawing.vjob";

TEST_F(DrawingJobTest, PostScriptPixelsAreWhereTheJobDrewThem) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const vel::test::Bytes out = Play(kDrawingJob, "postscript");
  vel::test::GsOptions options;
  options.device = "ppmraw";
  options.resolution = 100;
  const vel::test::GsRun run = vel::test::RunGhostscript(out, options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  ASSERT_EQ(run.pages.size(), 1u);
  const Page page(run.pages[0]);

  // The red square with paper around it, and the stroked rectangle's edge and inside.
  EXPECT_TRUE(page.Near(1.5, 1.5, kRed)) << page.Text(1.5, 1.5);
  for (const auto& [x, y] : {std::pair{0.8, 1.5}, {1.5, 0.8}, {2.2, 1.5}, {1.5, 2.2}}) {
    EXPECT_TRUE(page.Near(x, y, kWhite)) << page.Text(x, y);
  }
  EXPECT_TRUE(page.Near(2.5, 1.5, kBlack, 60)) << page.Text(2.5, 1.5);
  EXPECT_TRUE(page.Near(3.0, 1.5, kWhite)) << page.Text(3.0, 1.5);

  // Both colours of the hatch (the job asks for colour: images and patterns print in colour).
  // Its lines are one printer pixel wide, so the square (4, 1)-(5, 2) is rendered on its own at
  // the printer's 600 dots per inch.
  vel::test::GsOptions square = options;
  square.resolution = 600;
  square.extra_args = {"-dFIXEDMEDIA", "-g600x600", "-c",
                       "<</PageOffset [-288 648]>> setpagedevice", "-f"};
  const vel::test::GsRun hatch = vel::test::RunGhostscript(out, square);
  ASSERT_TRUE(hatch.Succeeded()) << hatch.output;
  ASSERT_EQ(hatch.pages.size(), 1u);
  std::size_t hatch_lines = 0;
  std::size_t hatch_background = 0;
  const std::vector<std::uint8_t>& pixels = hatch.pages[0].rgb;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    hatch_lines += Close(&pixels[i], kBlue, 10) ? 1 : 0;
    hatch_background += Close(&pixels[i], kYellow, 10) ? 1 : 0;
  }
  EXPECT_GT(hatch_lines, pixels.size() / 3 / 4);
  EXPECT_GT(hatch_background, pixels.size() / 3 / 4);
  EXPECT_EQ(hatch_lines + hatch_background, pixels.size() / 3) << "the square is hatched whole";

  // Gaps in the dashed line: it turns from black to paper and back along its length.
  int changes = 0;
  bool last_black = page.Near(1.05, 2.75, kBlack, 60);
  EXPECT_TRUE(last_black) << page.Text(1.05, 2.75);
  for (double x = 1.05; x < 6.95; x += 0.01) {
    const bool black = page.Near(x, 2.75, kBlack, 60);
    if (black != last_black) {
      EXPECT_TRUE(black || page.Near(x, 2.75, kWhite, 60)) << page.Text(x, 2.75);
      ++changes;
      last_black = black;
    }
  }
  EXPECT_GE(changes, 20);

  // The Bezier shape, the clip rectangles and the clip path.
  EXPECT_TRUE(page.Near(2.0, 4.3, kGreen)) << page.Text(2.0, 4.3);
  EXPECT_TRUE(page.Near(4.25, 4.0, kBlue)) << page.Text(4.25, 4.0);
  EXPECT_TRUE(page.Near(5.25, 4.0, kBlue)) << page.Text(5.25, 4.0);
  EXPECT_TRUE(page.Near(3.9, 4.0, kWhite)) << page.Text(3.9, 4.0);
  EXPECT_TRUE(page.Near(4.75, 4.0, kWhite)) << page.Text(4.75, 4.0);
  EXPECT_TRUE(page.Near(5.7, 4.0, kWhite)) << page.Text(5.7, 4.0);
  EXPECT_TRUE(page.Near(6.7, 4.0, kMagenta)) << page.Text(6.7, 4.0);
  EXPECT_TRUE(page.Near(7.4, 3.6, kWhite)) << page.Text(7.4, 3.6);
  EXPECT_TRUE(page.Near(6.2, 4.0, kWhite)) << page.Text(6.2, 4.0);

  // Each image upright with its corners: top left, top right, bottom left, bottom right.
  struct Image {
    double left;
    Rgb corners[4];
  };
  const Image images[] = {
      {1.0, {kBlue, kRed, kRed, kBlue}},            // 1 bit
      {2.0, {kRed, kGreen, kBlue, kYellow}},        // 4 bits
      {3.0, {kRed, kGreen, kBlue, kYellow}},        // 8 bits
      {4.0, {kRed, kGreen, kBlue, kYellow}},        // 24 bits
      {5.0, {kRed, kGreen, kBlue, kYellow}},        // RLE8
      {6.0, {kBlue, kYellow, kRed, kGreen}},        // mirrored
  };
  for (const Image& image : images) {
    const double xs[] = {image.left + 0.2, image.left + 0.6, image.left + 0.2, image.left + 0.6};
    const double ys[] = {5.2, 5.2, 5.6, 5.6};
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_TRUE(page.Near(xs[corner], ys[corner], image.corners[corner]))
          << "image at " << image.left << ", corner " << corner << ": "
          << page.Text(xs[corner], ys[corner]);
    }
  }

  // No segment of the poly-line is lost, its first one included.
  for (const auto& [x, y] : {std::pair{3.2, 6.5}, {3.5, 6.5}, {4.0, 7.0}, {4.5, 7.5}}) {
    EXPECT_TRUE(page.Near(x, y, kBlack, 60)) << page.Text(x, y);
  }
  EXPECT_TRUE(page.Near(3.5, 6.7, kWhite)) << page.Text(3.5, 6.7);
}

TEST_F(DrawingJobTest, PclXlPassesTheCheckerAndDecodesToItsGoldenSequence) {
  const vel::test::Bytes out = Play(kDrawingJob, "pclxl");
  const vel::test::XlCheckResult result = CheckPclXl(out, "drawing");
  EXPECT_GE(result.job.rasters.size(), 8u);
  const vel::test::Bytes stream = vel::test::XlStreamOf(out);
  ASSERT_FALSE(stream.empty());
  const vel::test::XlDecoded decoded = vel::test::DecodePclXl(stream);
  ASSERT_TRUE(decoded.error.empty()) << decoded.error << " at " << decoded.error_offset;
  std::string signature;
  for (const vel::test::XlItem& item : decoded.items) {
    // One operator with its attributes a line.
    signature += vel::test::XlSignature({item});
    signature += item.kind == vel::test::XlItemKind::kOperator ||
                         item.kind == vel::test::XlItemKind::kData
                     ? "\n"
                     : " ";
  }
  const std::string golden = std::string(VEL_WINNT_GOLDEN_DIR) + "/drawing.xlsig";
  if (std::getenv("VEL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << signature;
  }
  EXPECT_EQ(signature, ReadText(golden)) << "regenerate with VEL_UPDATE_GOLDEN=1";
}

// The driver's whole DEVMODE record whose document settings hold `part` (the document bundle
// settings), made by the render module's own settings over the PCL XL model.
std::string DevmodeRecord(GAttributeComposite* part, const vel::test::TempDir& root) {
  std::string blob;
  vel::test::ModelDevice model(root.Path());
  GDeviceNT40* device = model.device;
  GDocumentSettings* settings = device != nullptr ? device->GetDocumentSettings() : nullptr;
  std::unique_ptr<GAttributeComposite> defaults(
      device != nullptr ? device->CreateDefaultAttributes() : nullptr);
  auto* document = defaults != nullptr ? dynamic_cast<GAttributeComposite*>(defaults->FindByKey(
                                             vel::key::kDocumentBundleSettings))
                                       : nullptr;
  if (settings != nullptr && document != nullptr) {
    // The part's settings take the place of the defaults of the same keys.
    while (part->Count() > 0) {
      GBaseObject* setting = part->RemoveObject(part->ChildAt(0));
      delete document->RemoveByKey(setting->GetKey());
      document->Add(setting);
    }
    // The record is the printer's default: the printer has the duplex unit, which booklets and
    // two-sided printing need (without it the record's two sides are dropped at print time).
    if (auto* unit = dynamic_cast<GValueAttribute*>(
            vel::FindSetting(defaults.get(), vel::key::kDuplexUnitInstalled))) {
      unit->SetValue(1);
    }
    EXPECT_EQ(settings->StoreSettings(defaults.get()), 1);
    const auto* bytes = reinterpret_cast<const char*>(settings->GetRecord());
    blob.assign(bytes, bytes + settings->RecordSize());
  }
  defaults.reset();
  delete part;
  return blob;
}

// Engine memory is not read after the call that handed it out: with poison on (every call's
// memory overwritten before it is freed) the job prints the same bytes as with poison off, also
// where a page filter keeps the pages (booklet printing, 2-up).
TEST_F(DrawingJobTest, PoisonedEngineMemoryChangesNothingUnderThePageFilters) {
  namespace key = vel::key;
  auto* booklet = new GAttributeComposite(key::kDocumentBundleSettings);
  booklet->Add(new GValueAttribute(1, key::kBookletMode));
  booklet->Add(new GValueAttribute(1, key::kThirdMediaPaperId));
  auto* two_up = new GAttributeComposite(key::kDocumentBundleSettings);
  auto* nup = new GAttributeComposite(key::kNupGroup);
  nup->Add(new GValueAttribute(2, key::kPagesPerSheet));
  nup->Add(new GValueAttribute(0, key::kPageOrder));
  nup->Add(new GValueAttribute(1, key::kNupFrames));
  two_up->Add(nup);
  std::vector<vel::test::Bytes> plain;
  for (const char* model : {"pclxl", "postscript"}) {
    plain.push_back(Play(kDrawingJob, model));
  }
  int filter = 0;
  for (GAttributeComposite* part : {booklet, two_up}) {
    const std::string record = DevmodeRecord(part, root_);
    ASSERT_FALSE(record.empty());
    const std::string file = root_.File("settings" + std::to_string(filter++) + ".dm");
    std::ofstream(file, std::ios::binary) << record;
    // The record is the printer's default DEVMODE; the DC's public fields merge into it.
    const std::string printer = "printer \"Drawing\"";
    const std::string with_record = printer + " devmode=\"" + file + "\"";
    int model_index = 0;
    for (const char* model : {"pclxl", "postscript"}) {
      const vel::test::Bytes clean = Play(kDrawingJob, model, printer, with_record);
      const vel::test::Bytes poisoned =
          Play(kDrawingJob, model, printer, "engine poison=on\n" + with_record);
      EXPECT_FALSE(clean.empty());
      EXPECT_EQ(clean, poisoned) << model << " with filter " << filter;
      EXPECT_NE(clean, plain[model_index++]) << model << ": the settings changed the output";
      // And the output stays sound.
      if (std::string(model) == "pclxl") {
        CheckPclXl(clean, "drawing under a page filter");
      } else if (vel::test::GhostscriptAvailable()) {
        const vel::test::GsRun run = vel::test::RunGhostscript(clean);
        EXPECT_TRUE(run.Succeeded()) << run.output;
      }
    }
  }
}

// How often `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// TrueType text (sent as a Type 42 font to the PostScript model) and a picture drawn on every page
// (kept in the printer's memory) go once a job, also where a page filter keeps the pages (booklet
// printing, 2-up) and in the job after an aborted one, and Ghostscript prints the job.
TEST_F(DrawingJobTest, Type42FontsAndKeptPicturesSurviveThePageFiltersAndAnAbort) {
  namespace key = vel::key;
  std::string text =
      "vjob 1\nprinter \"Drawing\"\ndc paper=1 dpi=600\n"
      "bitmap photo format=24 size=320,240 fill=gradient\n"
      "font sans file=DejaVuSans.ttf size=10pt\n"
      "doc \"Aborted\"\npage\ntext sans 1in 1in \"An aborted page\"\n"
      "stretchblt photo 1in 2in 4in 4in\nenddoc abort\n"
      "doc \"Kept\"\n";
  for (int page = 1; page <= 4; ++page) {
    text += "page\ntext sans 1in 1in \"Page " + std::to_string(page) + ": outlines\"\n"
            "stretchblt photo 1in 2in " + std::to_string(2 + page) + "in 4in\nendpage\n";
  }
  text += "enddoc\n";
  const std::string job = root_.File("kept.vjob");
  std::ofstream(job, std::ios::binary) << text;

  auto* booklet = new GAttributeComposite(key::kDocumentBundleSettings);
  booklet->Add(new GValueAttribute(1, key::kBookletMode));
  booklet->Add(new GValueAttribute(1, key::kThirdMediaPaperId));
  auto* two_up = new GAttributeComposite(key::kDocumentBundleSettings);
  auto* nup = new GAttributeComposite(key::kNupGroup);
  nup->Add(new GValueAttribute(2, key::kPagesPerSheet));
  nup->Add(new GValueAttribute(0, key::kPageOrder));
  nup->Add(new GValueAttribute(1, key::kNupFrames));
  two_up->Add(nup);
  int filter = 0;
  for (GAttributeComposite* part : {static_cast<GAttributeComposite*>(nullptr), booklet, two_up}) {
    SCOPED_TRACE(filter);
    std::string with_record = "printer \"Drawing\"";
    if (part != nullptr) {
      const std::string record = DevmodeRecord(part, root_);
      ASSERT_FALSE(record.empty());
      const std::string file = root_.File("kept" + std::to_string(filter) + ".dm");
      std::ofstream(file, std::ios::binary) << record;
      with_record += " devmode=\"" + file + "\"";
    }
    ++filter;
    const vel::test::Bytes bytes = Play(job, "postscript", "printer \"Drawing\"", with_record);
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t last = all.rfind("%!PS-Adobe");
    ASSERT_NE(last, std::string::npos);
    // Whatever the aborted job sent, the next one defines the font again, once, and sends each
    // outline once; the picture goes once, kept. (Its pages' drawing read decoded.)
    const std::string job = all.substr(last);
    const std::string kept = vel::test::DecodedPageBodies(job);
    EXPECT_EQ(Occurrences(kept, "/FontType 42 def"), 1u);
    std::vector<std::string> added;
    for (std::size_t at = kept.find("/GlyphDirectory get "); at != std::string::npos;
         at = kept.find("/GlyphDirectory get ", at + 1)) {
      added.push_back(kept.substr(at + 20, kept.find(' ', at + 20) - at - 20));
    }
    std::sort(added.begin(), added.end());
    EXPECT_GT(added.size(), 10u);
    EXPECT_EQ(std::adjacent_find(added.begin(), added.end()), added.end());
    EXPECT_EQ(Occurrences(kept, " currentfile /ASCII85Decode filter { ["), 1u);
    EXPECT_EQ(Occurrences(kept, "/DataSource currentfile"), 0u);
    if (vel::test::GhostscriptAvailable()) {
      const vel::test::GsRun run = vel::test::RunGhostscript(job);
      EXPECT_TRUE(run.Succeeded()) << run.output;
    }
  }
}

// A rectangle of a rendered sheet, in inches from its top-left corner.
struct Area {
  double left;
  double top;
  double right;
  double bottom;
};

// Pixels of the area within `tolerance` of the colour, at `dpi` dots per inch.
int CountNear(const vel::test::GsPage& page, int dpi, const Area& area, const Rgb& colour,
              int tolerance) {
  int count = 0;
  for (int y = static_cast<int>(area.top * dpi); y < std::min<int>(page.height, area.bottom * dpi);
       ++y) {
    for (int x = static_cast<int>(area.left * dpi);
         x < std::min<int>(page.width, area.right * dpi); ++x) {
      count += Close(&page.rgb[(static_cast<std::size_t>(y) * page.width + x) * 3], colour,
                     tolerance)
                   ? 1
                   : 0;
    }
  }
  return count;
}

// The demo document (four pages, the second with a yellow star near (4.25, 2.6) inches, the
// fourth landscape after a reset) printed with the page choices of the document settings, through
// both models: the sheets, their shape, where the star lands and the duplex the job asks for.
TEST_F(DrawingJobTest, PageChoicesPlaceTheDemoPagesOnTheirSheets) {
  namespace key = vel::key;
  using Settings = std::vector<std::pair<std::uint32_t, std::int32_t>>;
  struct Case {
    const char* name;
    Settings settings;
    std::vector<std::int32_t> nup;  // pages per sheet, page order, frames; empty: no n-up group
    const char* orientation;
    std::size_t sheets;
    double width;  // of the star's sheet, inches
    double height;
    std::size_t star_sheet;
    Area star;     // where the star is
    Area no_star;  // where it is not (an empty area: not probed)
    bool frames;   // the cells' frames run down the middle of the sheet
    Area clean;    // where nothing black is (an empty area: not probed)
    const char* duplex;  // the PJL lines the job carries
  };
  const Area kNowhere{0, 0, 0, 0};
  const Case cases[] = {
      {"plain", {}, {}, "portrait", 4, 8.5, 11, 1, {3, 1.5, 5.5, 3.5}, kNowhere, false, kNowhere,
       "@PJL SET DUPLEX=OFF"},
      {"2 pages per sheet", {}, {2, 0, 0}, "portrait", 2, 11, 8.5, 0, {5.5, 0, 11, 8.5},
       {0, 0, 5.5, 8.5}, false, kNowhere, "@PJL SET DUPLEX=OFF"},
      {"4 pages per sheet, down then right, frames", {}, {4, 1, 1}, "portrait", 1, 8.5, 11, 0,
       {0, 5.5, 4.25, 11}, {4.25, 0, 8.5, 5.5}, true, kNowhere, "@PJL SET DUPLEX=OFF"},
      // The second page is laid out for portrait paper: what falls below its edge is cut off and
      // does not reach the fourth page's cell.
      {"landscape, 4 pages per sheet", {}, {4, 0, 0}, "landscape", 1, 11, 8.5, 0,
       {5.5, 0, 11, 4.25}, {0, 4.25, 5.5, 8.5}, false, {8.95, 4.3, 9.3, 4.8},
       "@PJL SET DUPLEX=OFF"},
      {"booklet on letter, left binding",
       {{key::kBookletMode, 1}, {key::kThirdMediaPaperId, 1}, {key::kDuplex, 1}}, {}, "portrait",
       2, 11, 8.5, 1, {0, 0, 5.5, 8.5}, {5.5, 0, 11, 8.5}, false, kNowhere,
       "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE"},
      {"50 % of normal size", {{key::kScalePercentage, 50}}, {}, "portrait", 4, 8.5, 11, 1,
       {1, 0.5, 3, 2}, {3.5, 2, 5.5, 3.5}, false, kNowhere, "@PJL SET DUPLEX=OFF"},
      {"on A4, scaled to fit",
       {{key::kSecondMediaRequest, 1}, {key::kScaleToFit, 1}, {key::kSecondMediaPaperId, 23}}, {},
       "portrait", 4, 8.27, 11.69, 1, {3, 1.5, 5.5, 3.8}, kNowhere, false, kNowhere,
       "@PJL SET DUPLEX=OFF"},
      {"both sides, long edge", {{key::kDuplex, 2}}, {}, "portrait", 4, 8.5, 11, 1,
       {3, 1.5, 5.5, 3.5}, kNowhere, false, kNowhere,
       "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE"},
  };
  constexpr int kDpi = 30;
  constexpr Rgb kStar{0xF2, 0xC1, 0x2E};
  const std::filesystem::path demo = std::filesystem::path(VEL_SAMPLES_DIR) / "demo.vjob";
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* part = new GAttributeComposite(key::kDocumentBundleSettings);
    for (const auto& [setting, value] : c.settings) {
      part->Add(new GValueAttribute(value, setting));
    }
    if (!c.nup.empty()) {
      auto* nup = new GAttributeComposite(key::kNupGroup);
      nup->Add(new GValueAttribute(c.nup[0], key::kPagesPerSheet));
      nup->Add(new GValueAttribute(c.nup[1], key::kPageOrder));
      nup->Add(new GValueAttribute(c.nup[2], key::kNupFrames));
      part->Add(nup);
    }
    const std::string record = DevmodeRecord(part, root_);
    ASSERT_FALSE(record.empty());
    const std::string file = root_.File("choices" + std::to_string(index++) + ".dm");
    std::ofstream(file, std::ios::binary) << record;
    const std::string head = "printer \"Demo\" port=\"LPT1:\"\ndc paper=1 orientation=portrait";
    const std::string with = "printer \"Demo\" port=\"LPT1:\" devmode=\"" + file +
                             "\"\ndc paper=1 orientation=" + c.orientation;
    for (const char* model : {"pclxl", "postscript"}) {
      SCOPED_TRACE(model);
      const vel::test::Bytes out = Play(demo, model, head, with);
      const std::string bytes(out.begin(), out.end());
      EXPECT_NE(bytes.find(c.duplex), std::string::npos);
      if (std::string(model) == "pclxl") {
        const vel::test::XlCheckResult result = CheckPclXl(out, c.name);
        ASSERT_EQ(result.job.pages.size(), c.sheets);
        // Orientation (attribute 40) of the first sheet: landscape for a sheet wider than tall.
        const vel::test::XlAttribute* orientation =
            result.job.pages[0].operations[0].Find(40);
        ASSERT_NE(orientation, nullptr);
        EXPECT_EQ(orientation->values.at(0), c.width > c.height ? 1 : 0);
        continue;
      }
      if (!vel::test::GhostscriptAvailable()) {
        continue;
      }
      vel::test::GsOptions options;
      options.device = "ppmraw";
      options.resolution = kDpi;
      const vel::test::GsRun run = vel::test::RunGhostscript(out, options);
      ASSERT_TRUE(run.Succeeded()) << run.output;
      ASSERT_EQ(run.pages.size(), c.sheets);
      // The sheet with the star (the last page of the demo is landscape without a page choice).
      const vel::test::GsPage& sheet = run.pages[c.star_sheet];
      EXPECT_NEAR(sheet.width, c.width * kDpi, 1.5);
      EXPECT_NEAR(sheet.height, c.height * kDpi, 1.5);
      EXPECT_GT(CountNear(sheet, kDpi, c.star, kStar, 40), 20);
      EXPECT_EQ(CountNear(sheet, kDpi, c.no_star, kStar, 40), 0);
      EXPECT_EQ(CountNear(sheet, kDpi, c.clean, kBlack, 60), 0);
      if (c.frames) {
        // The frames' lines down the middle of the sheet, between the cells.
        EXPECT_GT(CountNear(sheet, kDpi, {4.1, 0.5, 4.4, 5}, kBlack, 60), 3 * kDpi);
      }
    }
  }
}

// The shared samples with shapes and images, and the demo document, through both models.
TEST_F(DrawingJobTest, TheSharedSamplesPrintThroughBothModels) {
  for (const char* name : {"shapes", "images", "demo"}) {
    const std::filesystem::path job = std::filesystem::path(VEL_SAMPLES_DIR) / (std::string(name) + ".vjob");
    CheckPclXl(Play(job, "pclxl"), name);
    if (vel::test::GhostscriptAvailable()) {
      const vel::test::GsRun run = vel::test::RunGhostscript(Play(job, "postscript"));
      EXPECT_TRUE(run.Succeeded()) << name << ": " << run.output;
    }
  }
}

}  // namespace

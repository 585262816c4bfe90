// The PDF reader's drawing: Type 3 faces as glyph bitmaps drawn on request, regions without a
// print call drawn into bitmaps that keep the page's drawing order, and strokes joined; the pages
// of a long document found as its parsed objects are let go.
#include "tools/velpdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/velpdf/OnePagePdf.h"
#include "tools/velpdf/MuPdfCalls.h"
#include "tools/velpdf/RegionDrawing.h"

namespace vel::pdfin {
namespace {

// What the reader hands a print path, in order.
struct RecordingSink : PageSink {
  struct Call {
    char kind;  // 'F'ill, 'S'troke, 'T'ext, 'I'mage
    Rgb color;
    GlyphRun run;
    Picture picture;
    std::optional<Box> clip_box;  // of a fill: the clip's box
  };
  std::vector<Call> calls;
  void Fill(const Path&, FillRule, Rgb color, const Clip& clip) override {
    calls.push_back({'F', color, {}, {}, clip.box});
  }
  void Stroke(const Path&, const Pen&, Rgb color, const Clip&) override {
    calls.push_back({'S', color, {}, {}});
  }
  bool Text(const GlyphRun& run, const Clip&) override {
    calls.push_back({'T', run.color, run, {}});
    return true;
  }
  void Image(const Picture& picture, const Clip&) override {
    calls.push_back({'I', {}, {}, picture});
  }
  std::string Kinds() const {
    std::string kinds;
    for (const Call& call : calls) kinds += call.kind;
    return kinds;
  }
};

struct Drawn {
  RecordingSink sink;
  PageReport report;
};

// Draws the page at `dpi` (72: one pixel a point).
Drawn Draw(const std::vector<std::uint8_t>& pdf, double dpi = 72) {
  OpenStatus status{};
  std::string reason;
  auto document = PdfDocument::Open(pdf, "", &status, &reason);
  EXPECT_NE(document, nullptr) << reason;
  Drawn drawn;
  if (!document) return drawn;
  Placement placement;
  placement.page_x1 = placement.page_y1 = 200;
  placement.surface_width = placement.surface_height = 200;
  placement.dpi_x = placement.dpi_y = dpi;
  drawn.report = document->DrawPage(0, PageToDevice(placement), drawn.sink);
  EXPECT_TRUE(drawn.report.drawn) << drawn.report.problem;
  // The painters are asked while the document is open, as a print path asks them.
  for (RecordingSink::Call& call : drawn.sink.calls) {
    if (call.run.painter) {
      GlyphBitmap bitmap;
      EXPECT_TRUE(call.run.painter->Draw(call.run.glyphs.front(), &bitmap));
      call.picture.width = bitmap.width;
      call.picture.height = bitmap.height;
      call.picture.rgb = bitmap.rows;
    }
  }
  return drawn;
}

// The pixel of a picture at a page point (72 dpi), as r, g, b.
Rgb PixelAt(const Picture& picture, double x, double y) {
  const int col = static_cast<int>((x - picture.target.left) * picture.width /
                                   (picture.target.right - picture.target.left));
  const int row = static_cast<int>((y - picture.target.top) * picture.height /
                                   (picture.target.bottom - picture.target.top));
  const std::uint8_t* p = picture.Row(row) + static_cast<std::size_t>(col) * 3;
  return Rgb{p[0], p[1], p[2]};
}

// A Type 3 face: a square drawn with d1 (one colour: a glyph bitmap) and one that sets its own
// colours with d0 (a region).
const std::vector<std::string> kType3 = {
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /sq 6 0 R /co 7 0 R >> /Encoding << /Differences [65 /sq /co] >> "
    "/FirstChar 65 /LastChar 66 /Widths [1000 1000] >>",
    "<< /Length 42 >>\nstream\n1000 0 0 0 800 800 d1 100 100 600 600 re f\nendstream",
    "<< /Length 36 >>\nstream\n1000 0 d0 1 0 0 rg 100 100 600 600 re f\nendstream"};

// A PDF of `pages` pages under a page tree of two levels (the pages in branches of `per_branch`),
// page i with a box 100 + i points wide, filled in the colour (i, 0, 0); the boxes' height is
// inherited from the branches.
std::vector<std::uint8_t> MakeLongPdf(int pages, int per_branch = 7) {
  const int branches = (pages + per_branch - 1) / per_branch;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int b = 0; b < branches; ++b) {
    const int node = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(node) + " 0 R ";
    objects.push_back("");
    std::string leaves;
    int count = 0;
    for (int i = b * per_branch; i < std::min(pages, (b + 1) * per_branch); ++i, ++count) {
      const std::string content = std::to_string(i / 255.0) + " 0 0 rg 0 0 50 50 re f";
      objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                        "\nendstream");
      leaves += std::to_string(objects.size() + 1) + " 0 R ";
      objects.push_back("<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents " +
                        std::to_string(objects.size()) + " 0 R /CropBox [0 0 " +
                        std::to_string(100 + i) + " 200] >>");
    }
    objects[static_cast<std::size_t>(node) - 1] =
        "<< /Type /Pages /Parent 2 0 R /MediaBox [0 0 400 200] /Kids [" + leaves +
        "] /Count " + std::to_string(count) + " >>";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return PdfFromObjects(objects);
}

// The reader lets go of the objects it parsed as pages are read and finds pages by a map of the
// page tree: each page, read in order, out of order and again, is still the page asked for, with
// what it inherits from its branch, whether the branches are small or one branch names every
// page (held without its kids), and whether the document is read from its bytes or where its
// file lies (and opened again from there).
TEST(PdfDocumentTest, APageOfALongDocumentIsThePageAskedForAsItsObjectsAreLetGo) {
  constexpr int kPages = 100;
  test::TempDir folder;
  const struct {
    int per_branch;
    bool from_file;
  } cases[] = {{7, false}, {kPages, false}, {kPages, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.per_branch) + " pages a branch" +
                 (c.from_file ? ", a file" : ""));
    const std::vector<std::uint8_t> pdf = MakeLongPdf(kPages, c.per_branch);
    OpenStatus status{};
    std::string reason;
    std::unique_ptr<PdfDocument> document;
    if (c.from_file) {
      const std::string path = folder.File("long.pdf");
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(pdf.data()),
                 static_cast<std::streamsize>(pdf.size()));
      auto first = PdfDocument::OpenFile(path, "", &status, &reason);
      ASSERT_NE(first, nullptr) << reason;
      document = first->OpenAgain("", &status, &reason);
    } else {
      document = PdfDocument::Open(pdf, "", &status, &reason);
    }
    ASSERT_NE(document, nullptr) << reason;
    ASSERT_EQ(document->PageCount(), kPages);
    std::vector<int> order;
    for (int i = 0; i < kPages; ++i) order.push_back(i);
    for (int i : {3, 99, 0, 17, 17, 42, 1, 70}) order.push_back(i);
    for (int i = kPages - 1; i >= 0; --i) order.push_back(i);
    Placement placement;
    placement.page_x1 = 400;
    placement.page_y1 = placement.surface_width = placement.surface_height = 200;
    placement.dpi_x = placement.dpi_y = 72;
    for (int i : order) {
      std::string problem;
      const std::optional<Box> box = document->PageBox(i, &problem);
      ASSERT_TRUE(box) << "page " << i << ": " << problem;
      EXPECT_EQ(box->right - box->left, 100 + i) << "page " << i;
      EXPECT_EQ(box->bottom - box->top, 200) << "page " << i;
      RecordingSink sink;
      const PageReport report = document->DrawPage(i, PageToDevice(placement), sink);
      ASSERT_TRUE(report.drawn) << "page " << i << ": " << report.problem;
      ASSERT_EQ(sink.Kinds(), "F") << "page " << i;
      EXPECT_EQ(sink.calls[0].color.r, i) << "page " << i;
    }
  }
}

// A file that cannot be read as a PDF is refused as bytes that cannot be.
TEST(PdfDocumentTest, AFileIsJudgedAsItsBytesAre) {
  test::TempDir folder;
  std::ofstream(folder.File("empty.pdf"));
  std::ofstream(folder.File("text.pdf")) << "plain text\n";
  const struct {
    std::string path;
    OpenStatus status;
    std::string reason;
  } cases[] = {
      {folder.File("empty.pdf"), OpenStatus::kEmpty, "the file is empty"},
      {folder.File("text.pdf"), OpenStatus::kNotPdf, "the file is not a PDF (no %PDF- header)"},
      {folder.File("absent.pdf"), OpenStatus::kUnreadable, "the file cannot be read"},
  };
  for (const auto& c : cases) {
    OpenStatus status{};
    std::string reason;
    EXPECT_EQ(PdfDocument::OpenFile(c.path, "", &status, &reason), nullptr) << c.path;
    EXPECT_EQ(status, c.status) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
}

// A page's box is read from its page object as MuPDF bounds the loaded page: the media box cut by
// the crop box, turned by the page's own or inherited rotation, in its user unit; links whose
// destinations are missing do not make it unreadable.
TEST(PdfDocumentTest, APageBoxFollowsTheBoxesRotationAndUserUnit) {
  struct Case {
    const char* parent;  // entries of the page tree's root
    const char* page;    // entries of the page
    double width;
    double height;
  };
  const Case cases[] = {
      {"", "/MediaBox [0 0 300 200]", 300, 200},
      {"", "/MediaBox [50 50 350 250]", 300, 200},
      {"", "/MediaBox [0 0 300 200] /Rotate 90", 200, 300},
      {"/Rotate 270 /MediaBox [0 0 300 200]", "", 200, 300},
      {"", "/MediaBox [0 0 300 200] /CropBox [10 20 110 220]", 100, 180},
      {"", "/MediaBox [0 0 300 200] /UserUnit 2", 600, 400},
      {"", "/MediaBox [0 0 300 200] /Annots [<< /Subtype /Link /Rect [0 0 9 9] /Dest (absent) >> "
           "<< /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo /D 99 0 R >> >>]",
       300, 200},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + c.parent + " >>",
        std::string("<< /Type /Page /Parent 2 0 R ") + c.page + " >>"};
    OpenStatus status{};
    std::string reason;
    auto document = PdfDocument::Open(PdfFromObjects(objects), "", &status, &reason);
    ASSERT_NE(document, nullptr) << c.page << ": " << reason;
    std::string problem;
    const std::optional<Box> box = document->PageBox(0, &problem);
    ASSERT_TRUE(box) << c.parent << c.page << ": " << problem;
    EXPECT_NEAR(box->right - box->left, c.width, 0.01) << c.parent << c.page;
    EXPECT_NEAR(box->bottom - box->top, c.height, 0.01) << c.parent << c.page;
  }
}

// A page written inside its parent's Kids (not an object of its own) is found as before: such a
// tree gets no page map.
TEST(PdfDocumentTest, APageThatIsNotAnObjectOfItsOwnIsFound) {
  const std::string content = "<< /Length 21 >>\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R << /Type /Page /Parent 2 0 R /MediaBox [0 0 150 200] "
      "/Contents 3 0 R >> 5 0 R] /Count 3 >>",
      content, page, page};
  OpenStatus status{};
  std::string reason;
  auto document = PdfDocument::Open(PdfFromObjects(objects), "", &status, &reason);
  ASSERT_NE(document, nullptr) << reason;
  ASSERT_EQ(document->PageCount(), 3);
  for (int i : {0, 1, 2, 1}) {
    std::string problem;
    const std::optional<Box> box = document->PageBox(i, &problem);
    ASSERT_TRUE(box) << "page " << i << ": " << problem;
    EXPECT_EQ(box->right - box->left, i == 1 ? 150 : 200) << "page " << i;
  }
}

// A picture that borrows the reader's rows (two pixels a row, two bytes between rows) is copied
// into pictures that own them: what a sink keeps outlives the reader's pixmap.
TEST(PdfDocumentTest, APictureKeptPastTheCallOwnsItsRows) {
  std::vector<std::uint8_t> pixmap = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  Picture borrowed;
  borrowed.width = 2;
  borrowed.height = 2;
  borrowed.rows = pixmap.data();
  borrowed.stride = 8;
  const std::vector<std::uint8_t> packed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Picture copied(borrowed);
  Picture assigned;
  assigned = borrowed;
  // A copy moved on keeps owning its rows.
  Picture owned(borrowed);
  Picture moved(std::move(owned));
  std::fill(pixmap.begin(), pixmap.end(), 0xEE);
  for (const Picture* kept : {&copied, &assigned, &moved}) {
    EXPECT_EQ(kept->rows, nullptr);
    EXPECT_EQ(kept->rgb, packed);
    EXPECT_EQ(kept->Row(1)[0], 7);
  }
}

// A picture whose rows the reader hands over (a region's) is shared by its copies, not copied:
// a page drawn ahead holds its regions once, and the rows live as long as a copy does.
TEST(PdfDocumentTest, APictureOfSharedRowsIsSharedByItsCopies) {
  std::shared_ptr<std::uint8_t> rows(new std::uint8_t[6]{1, 2, 3, 4, 5, 6},
                                     std::default_delete<std::uint8_t[]>());
  std::optional<Picture> handed(Picture{});
  handed->width = 1;
  handed->height = 2;
  handed->rows = rows.get();
  handed->stride = 3;
  handed->shared = rows;
  rows.reset();
  const Picture kept(*handed);
  handed.reset();
  EXPECT_TRUE(kept.rgb.empty());
  EXPECT_EQ(kept.shared.use_count(), 1);
  EXPECT_EQ(kept.Row(1)[0], 4);
}

// A region taller than a band is drawn band by band into one picture: every row is the page's
// at that row (blue stripes 5 points high every 10 points under a translucent red page).
TEST(PdfDocumentTest, ARegionDrawnInBandsIsThePageInEveryRow) {
  std::string stripes = "0 0 1 rg";
  for (int k = 0; k < 20; ++k) stripes += " 0 " + std::to_string(10 * k) + " 200 5 re f";
  Drawn drawn = Draw(MakePdf(stripes + " /H gs 1 0 0 rg 0 0 200 200 re f",
                             "<< /ExtGState << /H << /ca 0.5 >> >> >>"),
                     600);
  ASSERT_EQ(drawn.sink.Kinds(), std::string(20, 'F') + "I");
  const Picture& region = drawn.sink.calls.back().picture;
  ASSERT_GT(region.height, 3 * BandRows(region.width)) << "the region spans several bands";
  for (int y = 0; y < region.height; ++y) {
    // The point from the page's foot at the middle of the row; rows at a stripe's edge are left.
    const double from_foot = 200 - (y + 0.5) * 72 / 600.0;
    const double in_ten = from_foot - 10 * std::floor(from_foot / 10);
    if (std::abs(in_ten) < 0.2 || std::abs(in_ten - 5) < 0.2 || std::abs(in_ten - 10) < 0.2) {
      continue;
    }
    const std::uint8_t* pixel = region.Row(y) + region.width / 2 * 3;
    const bool stripe = in_ten < 5;
    ASSERT_NEAR(pixel[0], stripe ? 128 : 255, 2) << "row " << y;
    ASSERT_NEAR(pixel[1], stripe ? 0 : 128, 2) << "row " << y;
    ASSERT_NEAR(pixel[2], 128, 2) << "row " << y;
  }
}

TEST(PdfDocumentTest, Type3GlyphsOfOneColourAreBitmapsAndColouredOnesARegion) {
  // Drawing a Type 3 glyph's bitmap once read through a null clip rectangle (a crash).
  Drawn one = Draw(MakePdf("0 0 1 rg BT /T 50 Tf 20 100 Td (AA) Tj ET", "<< /Font << /T 5 0 R >> >>",
                           kType3),
                   144);
  ASSERT_EQ(one.sink.Kinds(), "T");
  const RecordingSink::Call& text = one.sink.calls[0];
  ASSERT_NE(text.run.painter, nullptr);
  EXPECT_EQ(text.run.glyphs, (std::vector<std::uint16_t>{65, 65}));
  EXPECT_EQ(text.color.b, 255);
  // 50 pt at 144 dpi: a 100-pixel em, the square 60 pixels a side with ink in the middle.
  EXPECT_NEAR(text.picture.width, 60, 1);
  EXPECT_NEAR(text.picture.height, 60, 1);
  EXPECT_EQ(text.picture.rgb[30 * ((text.picture.width + 7) / 8) + 3], 0xFF);

  Drawn coloured = Draw(MakePdf("BT /T 50 Tf 20 100 Td (B) Tj ET", "<< /Font << /T 5 0 R >> >>",
                                kType3));
  ASSERT_EQ(coloured.sink.Kinds(), "I");
  const Rgb red = PixelAt(coloured.sink.calls[0].picture, 45, 75);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_TRUE(coloured.report.left_out.empty());
}

TEST(PdfDocumentTest, ARegionHoldsWhatIsBelowItAndPrintsBeforeWhatIsAbove) {
  // Red below, a translucent blue square, a green square above: the region is the blend of blue
  // over red, printed between the two fills.
  Drawn drawn = Draw(MakePdf("1 0 0 rg 0 0 200 200 re f /H gs 0 0 1 rg 50 50 100 100 re f "
                             "/N gs 0 1 0 rg 90 90 20 20 re f",
                             "<< /ExtGState << /H << /ca 0.5 >> /N << /ca 1 >> >> >>"));
  ASSERT_EQ(drawn.sink.Kinds(), "FIF");
  const Picture& region = drawn.sink.calls[1].picture;
  EXPECT_NEAR(region.target.left, 50, 1);
  EXPECT_NEAR(region.target.right, 150, 1);
  const Rgb blend = PixelAt(region, 60, 60);
  EXPECT_NEAR(blend.r, 128, 2);
  EXPECT_NEAR(blend.b, 128, 2);
  // The square above is drawn by the print path, not in the region.
  const Rgb under_green = PixelAt(region, 100, 100);
  EXPECT_NEAR(under_green.b, 128, 2);
  EXPECT_EQ(drawn.sink.calls[2].color.g, 255);
}

TEST(PdfDocumentTest, APageThatTurnsToItsDisplayListMidwayPrintsEachCallOnceWhereTheListPutsIt) {
  // Text, a translucent fill (a region: from there on the page comes from its display list),
  // text again. The same page inside a clip comes from its list throughout; the two print alike.
  const std::string resources =
      "<< /Font << /T 5 0 R >> /ExtGState << /H << /ca 0.5 >> /N << /ca 1 >> >> >>";
  const std::vector<std::string> helvetica = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const std::string page = "0 0 1 rg BT /T 20 Tf 20.3 150.7 Td (Ab) Tj ET "
                           "/H gs 1 0 0 rg 0 0 200 100 re f /N gs "
                           "BT /T 20 Tf 30.6 40.2 Td (Ab) Tj ET";
  Drawn midway = Draw(MakePdf(page, resources, helvetica), 300);
  Drawn listed =
      Draw(MakePdf("q -10 -10 220 220 re W n " + page + " Q", resources, helvetica), 300);
  ASSERT_EQ(midway.sink.Kinds(), "TIT");
  ASSERT_EQ(listed.sink.Kinds(), "TIT");
  for (int i : {0, 2}) {
    const GlyphRun& run = midway.sink.calls[i].run;
    const GlyphRun& same = listed.sink.calls[i].run;
    EXPECT_EQ(run.glyphs, same.glyphs);
    ASSERT_EQ(run.positions.size(), same.positions.size());
    for (std::size_t k = 0; k < run.positions.size(); ++k) {
      EXPECT_EQ(run.positions[k].x, same.positions[k].x) << "call " << i << " glyph " << k;
      EXPECT_EQ(run.positions[k].y, same.positions[k].y) << "call " << i << " glyph " << k;
    }
  }
  // The region is the same picture, where the fill is (the lower half of the page).
  const Picture& region = midway.sink.calls[1].picture;
  const Picture& same = listed.sink.calls[1].picture;
  ASSERT_EQ(region.width, same.width);
  ASSERT_EQ(region.height, same.height);
  for (int y = 0; y < region.height; ++y) {
    ASSERT_TRUE(std::equal(region.Row(y), region.Row(y) + region.width * 3, same.Row(y))) << y;
  }
  EXPECT_NEAR(region.target.top, 100 * 300 / 72.0, 1);
}

TEST(PdfDocumentTest, EachRegionKindPrintsAndNothingIsLeftOut) {
  const std::string shade =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
  } cases[] = {
      {"shading", "q 20 20 100 50 re W n /A sh Q", "<< /Shading << /A " + shade + " >> >>", {}},
      {"turned image", "q 70 40 -40 70 100 20 cm /I Do Q", "<< /XObject << /I 5 0 R >> >>",
       {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 6 >>\nstream\n\xff\x00\x00\x00\x00\xff\nendstream"}},
      {"image mask", "q 80 0 0 80 20 20 cm /M Do Q", "<< /XObject << /M 5 0 R >> >>",
       {"<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true "
        "/BitsPerComponent 1 /Length 1 >>\nstream\n\x55\nendstream"}},
      {"soft mask", "/S gs 1 0 0 rg 20 20 60 60 re f", "<< /ExtGState << /S 5 0 R >> >>",
       {"<< /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency "
        "/CS /DeviceGray >> /Resources << /Shading << /A " + shade + " >> >> /Length 5 >>\n"
        "stream\n/A sh\nendstream"}},
      {"blend mode", "/M gs 0 0 1 rg 20 20 60 60 re f", "<< /ExtGState << /M << /BM /Multiply >> >> >>",
       {}},
      {"text clip", "BT /F 40 Tf 7 Tr 20 100 Td (Clip) Tj ET 0 0 1 rg 0 0 200 200 re f",
       "<< /Font << /F 5 0 R >> >>", {helvetica}},
      {"stroked text", "BT /F 40 Tf 1 Tr 20 100 Td (Line) Tj ET", "<< /Font << /F 5 0 R >> >>",
       {helvetica}},
  };
  for (const Case& c : cases) {
    Drawn drawn = Draw(MakePdf(c.content, c.resources, c.extra));
    EXPECT_EQ(drawn.sink.Kinds(), "I") << c.name;
    EXPECT_TRUE(drawn.report.left_out.empty()) << c.name;
    if (drawn.sink.Kinds() == "I") {
      const Box& box = drawn.sink.calls[0].picture.target;
      EXPECT_GE(box.left, 10) << c.name;
      EXPECT_LE(box.right, 185) << c.name << ": the region is where it draws, not the page";
    }
  }
}

TEST(PdfDocumentTest, SolidStrokesOfOnePenAndColourPrintAsOnePath) {
  // Three lines of one pen, a line of another colour, two dashed lines, a clip, one more line.
  Drawn drawn = Draw(MakePdf("2 w 10 10 m 190 10 l S 10 20 m 190 20 l S 10 30 m 190 30 l S "
                             "1 0 0 RG 10 40 m 190 40 l S [4 2] 0 d 10 50 m 190 50 l S "
                             "10 60 m 190 60 l S [] 0 d 0 0 100 200 re W n 10 70 m 190 70 l S",
                             "<< >>"));
  EXPECT_EQ(drawn.sink.Kinds(), "SSSSS");
}

// A page prints as a print path runs it: annotations with the Print flag (NoView ones too), not
// those without it; optional content by its print state, whatever it is on screen. Each mark a
// fill of its own red level.
TEST(PdfDocumentTest, APagePrintsWhatIsMadeForPaper) {
  // Annotation 7 + k draws appearance 11 + k, a fill of red level reds[k].
  const int reds[] = {0x60, 0x80, 0xa0, 0xc0};
  const std::string extras[] = {"/F 4", "/F 36", "/F 0", "/F 4 /OC 6 0 R"};
  const std::string page_content =
      "/OC /P BDC 0.2 0 0 rg 0 0 10 10 re f EMC /OC /S BDC 0.4 0 0 rg 0 0 10 10 re f EMC";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] "
      ">> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
      "/Properties << /P 5 0 R /S 6 0 R >> >> /Annots [7 0 R 8 0 R 9 0 R 10 0 R] >>",
      "<< /Length " + std::to_string(page_content.size()) + " >>\nstream\n" + page_content +
          "\nendstream",
      "<< /Type /OCG /Name (P) /Usage << /Print << /PrintState /ON >> >> >>",
      "<< /Type /OCG /Name (S) /Usage << /Print << /PrintState /OFF >> >> >>"};
  for (int k = 0; k < 4; ++k) {
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] " + extras[k] +
                      " /AP << /N " + std::to_string(11 + k) + " 0 R >> >>");
  }
  for (int red : reds) {
    const std::string content = std::to_string(red / 255.0) + " 0 0 rg 0 0 10 10 re f";
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " +
                      std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  Drawn drawn = Draw(PdfFromObjects(objects));
  std::vector<int> printed;
  for (const auto& call : drawn.sink.calls) printed.push_back(call.color.r);
  EXPECT_EQ(printed, (std::vector<int>{0x33, 0x60, 0x80}));
}

// Nothing prints past the page's box: every call is clipped to it, where the box lies on the
// device (here its crop box, 50 points in from each edge of its media box).
TEST(PdfDocumentTest, EveryCallIsClippedToThePagesBox) {
  auto pdf = PdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [50 50 150 150] "
       "/Contents 4 0 R >>",
       "<< /Length 24 >>\nstream\n-500 -500 1000 1000 re f\nendstream"});
  OpenStatus status{};
  std::string reason;
  auto document = PdfDocument::Open(pdf, "", &status, &reason);
  ASSERT_NE(document, nullptr) << reason;
  Placement placement;
  placement.page_x1 = placement.page_y1 = 100;
  placement.surface_width = placement.surface_height = 300;
  placement.dpi_x = placement.dpi_y = 72;
  RecordingSink sink;
  ASSERT_TRUE(document->DrawPage(0, PageToDevice(placement), sink).drawn);
  ASSERT_EQ(sink.Kinds(), "F");
  ASSERT_TRUE(sink.calls[0].clip_box.has_value());
  const Box& box = *sink.calls[0].clip_box;
  EXPECT_NEAR(box.right - box.left, 100, 0.5);
  EXPECT_NEAR(box.bottom - box.top, 100, 0.5);
  EXPECT_NEAR(box.left, 100, 0.5);  // centred on the 300-point surface
  EXPECT_NEAR(box.top, 100, 0.5);
}

TEST(PdfDocumentTest, ARegionOverTheCapPrintsAtALowerResolutionAndSaysSo) {
  const std::string shade =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  // The whole page at 1600 dpi: 4444 pixels a side, over 4 megapixels.
  Drawn drawn = Draw(MakePdf("/A sh", "<< /Shading << /A " + shade + " >> >>"), 1600);
  ASSERT_EQ(drawn.sink.Kinds(), "I");
  const Picture& region = drawn.sink.calls[0].picture;
  EXPECT_NEAR(region.target.right - region.target.left, 4444, 2);
  EXPECT_LE(static_cast<std::int64_t>(region.width) * region.height, std::int64_t{4} << 20);
  ASSERT_EQ(drawn.report.notes.size(), 1u);
  EXPECT_NE(drawn.report.notes[0].find("4 megapixels"), std::string::npos);
}

// A sink that runs out of memory when it is handed a stroke.
struct StrokeFailingSink : RecordingSink {
  void Stroke(const Path&, const Pen&, Rgb, const Clip&) override { throw std::bad_alloc(); }
};

// A failure inside a device callback goes no further than the callback (MuPDF's C frames cannot
// carry an exception): the page draws on and names what it left out. Each call here first sends
// the stroke waiting to be joined, which fails; a fill follows.
TEST(PdfDocumentTest, AFailureInADrawingCallIsThePagesNoteNotAnEscape) {
  const std::string stroke = "2 w 10 10 m 190 10 l S ";
  const std::string shade =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  struct Case {
    const char* left_out;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
  } cases[] = {
      {"a clip (out of memory)", stroke + "0 0 100 200 re W n", "<< >>", {}},
      {"a clip (out of memory)", "q 0 0 100 200 re W n " + stroke + "Q", "<< >>", {}},
      {"a shading (out of memory)", stroke + "/A sh", "<< /Shading << /A " + shade + " >> >>", {}},
      {"text (out of memory)", stroke + "BT /F 40 Tf 1 Tr 20 100 Td (Line) Tj ET",
       "<< /Font << /F 5 0 R >> >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
      {"an image mask (out of memory)", stroke + "q 80 0 0 80 20 20 cm /M Do Q",
       "<< /XObject << /M 5 0 R >> >>",
       {"<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true "
        "/BitsPerComponent 1 /Length 1 >>\nstream\n\x55\nendstream"}},
  };
  for (const Case& c : cases) {
    OpenStatus status{};
    std::string reason;
    auto document = PdfDocument::Open(
        MakePdf(c.content + " 0 0 1 rg 0 0 50 50 re f", c.resources, c.extra), "", &status,
        &reason);
    ASSERT_NE(document, nullptr) << reason;
    Placement placement;
    placement.page_x1 = placement.page_y1 = 200;
    placement.surface_width = placement.surface_height = 200;
    placement.dpi_x = placement.dpi_y = 72;
    StrokeFailingSink sink;
    const PageReport report = document->DrawPage(0, PageToDevice(placement), sink);
    EXPECT_TRUE(report.drawn) << c.content;
    EXPECT_NE(std::find(report.left_out.begin(), report.left_out.end(), c.left_out),
              report.left_out.end())
        << c.content;
    // The page went on after the failure: the fill that follows it printed.
    const std::string kinds = sink.Kinds();
    EXPECT_TRUE(!kinds.empty() && kinds.back() == 'F') << c.content << ": " << kinds;
  }
}

// A page the reader cannot follow is told in the user's words, what happened and why, and the
// reader's own words are kept apart: forms 300 deep overflow its stack of errors, stitching
// functions 300 deep it misreads, a missing object it cannot load.
TEST(PdfDocumentTest, APageTheReaderCannotFollowIsToldInTheUsersWords) {
  constexpr int kDepth = 300;
  // Objects from 5 on: form k (k = 5 .. 5 + kDepth - 1) draws form k - 1; the first a square.
  std::vector<std::string> forms;
  std::vector<std::string> functions = {
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"};
  for (int k = 0; k < kDepth; ++k) {
    forms.push_back(k == 0 ? "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length 23 "
                             ">>\nstream\n0 0 1 rg 0 0 50 50 re f\nendstream"
                           : "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources "
                             "<< /XObject << /X " + std::to_string(4 + k) +
                                 " 0 R >> >> /Length 5 >>\nstream\n/X Do\nendstream");
    if (k > 0) {
      functions.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" +
                          std::to_string(4 + k) + " 0 R] /Bounds [] /Encode [0 1] >>");
    }
  }
  const std::string last = std::to_string(4 + kDepth) + " 0 R";
  const struct {
    const char* what;
    std::string content, resources;
    std::vector<std::string> extra;
    bool drawn;
    std::string problem;
  } cases[] = {
      // What MuPDF draws of the page prints (the forms past its depth left out), named.
      {"forms 300 deep", "/X Do", "<< /XObject << /X " + last + " >> >>", forms, true,
       "its forms nest 300 deep, deeper than the reader follows"},
      {"functions 300 deep", "/S sh",
       "<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] "
       "/Function " + last + " >> >> >>",
       functions, true, "its colour functions nest 300 deep, deeper than the reader follows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenStatus status{};
    std::string reason;
    auto document = PdfDocument::Open(MakePdf(c.content, c.resources, c.extra), "", &status,
                                      &reason);
    ASSERT_NE(document, nullptr) << reason;
    Placement placement;
    placement.page_x1 = placement.page_y1 = 200;
    placement.surface_width = placement.surface_height = 200;
    placement.dpi_x = placement.dpi_y = 72;
    RecordingSink sink;
    const PageReport report = document->DrawPage(0, PageToDevice(placement), sink);
    EXPECT_EQ(report.drawn, c.drawn);
    EXPECT_TRUE(!report.drawn || report.damaged);
    EXPECT_EQ(report.problem, c.problem);
    EXPECT_FALSE(report.reader_words.empty());
    EXPECT_EQ(report.problem.find(report.reader_words), std::string::npos);
  }
}

// C++ code that allocates inside MuPDF's fz_try (the page tree's walk grows its lists there): a
// std::bad_alloc becomes MuPDF's out-of-memory error, which the fz_catch around it takes, and
// MuPDF's error stack is whole afterwards: an error thrown later is caught by its own fz_catch.
TEST(PdfDocumentTest, AnAllocationFailureInsideMuPdfsTryIsMuPdfsOwnError) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  // Not changed between fz_try's jump point and the jump (the vector lives behind it).
  const auto grown = std::make_unique<std::vector<int>>();
  std::vector<int>* list = grown.get();
  int caught = 0;
  int code = 0;
  fz_try(ctx) {
    GrowInsideTry(ctx, [list] { list->push_back(1); });
    GrowInsideTry(ctx, [] { throw std::bad_alloc(); });
    GrowInsideTry(ctx, [list] { list->push_back(2); });
  }
  fz_catch(ctx) {
    caught = 1;
    code = fz_caught(ctx);
  }
  EXPECT_EQ(caught, 1);
  EXPECT_EQ(code, FZ_ERROR_MEMORY);
  EXPECT_EQ(*grown, std::vector<int>{1});
  int later = 0;
  fz_try(ctx) { fz_throw(ctx, FZ_ERROR_GENERIC, "a later error"); }
  fz_catch(ctx) { later = 1; }
  EXPECT_EQ(later, 1);
  fz_drop_context(ctx);
}

}  // namespace
}  // namespace vel::pdfin

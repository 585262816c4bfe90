// The page preview picture: its geometry and painters asserted on the drawing journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/GdiFixture.h"
#include "tests/platform/win32/gdi/GdiTestSupport.h"
#include "tests/support/PngCheck.h"
#include "tests/support/TempDir.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "ui/pages/PagePreview.h"

namespace vel::test {
namespace {

using pages::PreviewPicture;

}  // namespace
class PagePreviewTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    // The reset sits inside the session's lifetime, after its setup here and before its teardown
    // below, so every test starts and ends with the platform's GDI journal and object state
    // cleared.
    platform::ResetGdi();
  }
  void TearDown() override {
    platform::ResetGdi();
    UiSessionTest::TearDown();
  }
  // Letter at 600 units per inch in the picture's orientation.
  static PreviewPicture Letter(std::int32_t orientation) {
    PreviewPicture picture;
    picture.orientation = orientation;
    picture.width = orientation == 0 ? 5100 : 6600;
    picture.height = orientation == 0 ? 6600 : 5100;
    // The reference extent is always built from the portrait sides, whatever the orientation.
    picture.reference_extent = pages::ReferenceExtent(5100, 6600);
    picture.dimension_text = u"8.5 by 11 inches";
    return picture;
  }
  // Each call paints the picture once into a fresh square canvas filling the whole button
  // rectangle, and returns only the journal lines of that paint; areas_ receives the areas the
  // painter reports, so checks on it refer to the latest call.
  std::vector<std::string> Draw(const PreviewPicture& picture, int size = 200) {
    // The old canvas is destroyed before the new one is made, so its objects no longer count when
    // live_before_ is taken below.
    canvas_.reset();
    canvas_ = std::make_unique<Canvas>(size, size, false);
    // The baseline is taken after the new canvas exists, so the no-leak check compares against a
    // count that already includes the canvas.
    live_before_ = platform::LiveGdiObjects();
    // Clearing after the canvas is made keeps the canvas's own calls out of the returned journal.
    platform::ClearGdiJournal();
    const RECT button{0, 0, size, size};
    pages::DrawPagePreview(canvas_->dc(), button, picture, &areas_);
    return platform::GdiJournal();
  }
  std::unique_ptr<Canvas> canvas_;
  pages::PreviewAreas areas_;
  int live_before_ = 0;  // objects alive when the last picture started
};
namespace {

// The four numbers after `marker` in a journal line ("(l, t, r, b)"), or false.
bool Numbers(const std::string& line, const std::string& marker, int out[4]) {
  // Only the first occurrence of the marker is used, and the four numbers must follow it directly;
  // for example " -> (10, 20, 110, 150)" with marker " -> " gives 10, 20, 110, 150, while a
  // missing marker or fewer than four numbers gives false.
  const std::size_t at = line.find(marker);
  return at != std::string::npos &&
         std::sscanf(line.c_str() + at + marker.size(), "(%d, %d, %d, %d)", &out[0], &out[1],
                     &out[2], &out[3]) == 4;
}

struct Box {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Device rectangles of the calls of a kind: "Rectangle(" or the clip regions.
std::vector<Box> Boxes(const std::vector<std::string>& journal, const std::string& call,
                       const std::string& marker) {
  std::vector<Box> boxes;
  for (const auto& line : journal) {
    int n[4];
    // The prefix check at position 0 keeps only lines that start with the call name; the boxes
    // keep journal order.
    if (line.rfind(call, 0) == 0 && Numbers(line, marker, n)) {
      boxes.push_back(Box{n[0], n[1], n[2], n[3]});
    }
  }
  return boxes;
}
// The tests take the first Rectangle call as the sheet.
std::vector<Box> Sheets(const std::vector<std::string>& journal) {
  return Boxes(journal, "Rectangle(", " -> ");
}
// Only clip calls with four device numbers are kept, so resets drop out: two page images give two
// clips from four SelectClipRgn calls.
std::vector<Box> Clips(const std::vector<std::string>& journal) {
  std::vector<Box> clips;
  for (const Box& box : Boxes(journal, "SelectClipRgn(", " device ")) {
    clips.push_back(box);
  }
  return clips;
}

// Text drawn in a colour: (text, device x, device y).
struct Text {
  std::string text;
  int x, y;
};
// The colour must appear as "color <colour>" in the line, and the results keep journal order,
// which the tests read as the order the texts were drawn in.
std::vector<Text> Texts(const std::vector<std::string>& journal, const std::string& colour) {
  std::vector<Text> texts;
  for (const auto& line : journal) {
    if (line.rfind("ExtTextOutW(", 0) != 0 || line.find("color " + colour) == std::string::npos) {
      continue;
    }
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    const std::size_t arrow = line.find(" -> (");
    int x = 0;
    int y = 0;
    // arrow + 4 skips " -> " and lands on the parenthesis the format expects; lines with no quote
    // or no readable point are skipped.
    if (open == std::string::npos || arrow == std::string::npos ||
        std::sscanf(line.c_str() + arrow + 4, "(%d, %d)", &x, &y) != 2) {
      continue;
    }
    texts.push_back(Text{line.substr(open + 1, close - open - 1), x, y});
  }
  return texts;
}

// The device end points of a LineTo line: "... -> (x0, y0) to (x1, y1)".
bool Segment(const std::string& line, int out[4]) {
  // Uses the same " -> " parsing as Texts, but requires the LineTo prefix and both end points.
  const std::size_t arrow = line.find(" -> (");
  return line.rfind("LineTo(", 0) == 0 && arrow != std::string::npos &&
         std::sscanf(line.c_str() + arrow + 4, "(%d, %d) to (%d, %d)", &out[0], &out[1], &out[2],
                     &out[3]) == 4;
}

// Counts lines whose start matches the prefix, so a call name never matches inside a longer line.
int Count(const std::vector<std::string>& journal, const std::string& prefix) {
  int n = 0;
  for (const auto& line : journal) {
    n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  }
  return n;
}

// Unlike Count, the part may appear anywhere in any line.
bool Has(const std::vector<std::string>& journal, const std::string& part) {
  for (const auto& line : journal) {
    if (line.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST_F(PagePreviewTest, TwoPagesPerSheetTurnTheSheet) {
  PreviewPicture portrait = Letter(0);
  portrait.pages_per_sheet = 2;
  auto journal = Draw(portrait);
  // With two pages a portrait Letter sheet turns landscape and holds two upright page images side
  // by side; a landscape one turns portrait and stacks them.
  Box sheet = Sheets(journal).at(0);
  EXPECT_GT(sheet.Width(), sheet.Height());  // a landscape sheet
  auto cells = Clips(journal);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].top, cells[1].top);  // side by side
  // A strict comparison, so there is a gap between the two images.
  EXPECT_LT(cells[0].right, cells[1].left);
  EXPECT_GT(cells[0].Height(), cells[0].Width());  // upright pages

  PreviewPicture landscape = Letter(90);
  landscape.pages_per_sheet = 2;
  journal = Draw(landscape);
  sheet = Sheets(journal).at(0);
  EXPECT_GT(sheet.Height(), sheet.Width());
  cells = Clips(journal);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].left, cells[1].left);  // stacked
  EXPECT_LT(cells[0].bottom, cells[1].top);
  // areas_ comes from the last Draw, so the paper area it reports matches the landscape picture's
  // sheet edges.
  EXPECT_EQ(areas_.paper.left, sheet.left);
  EXPECT_EQ(areas_.paper.bottom, sheet.bottom);
}

TEST_F(PagePreviewTest, PageOrdersWalkTheGrid) {
  for (std::int32_t order = 0; order < 4; ++order) {
    PreviewPicture picture = Letter(0);
    picture.pages_per_sheet = 16;
    picture.page_order = order;
    // The red texts are the page numbers; with 16 pages they are expected in page order, 1 to 16,
    // for every order.
    const auto numbers = Texts(Draw(picture), "#FF0000");
    ASSERT_EQ(numbers.size(), 16u) << order;
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(numbers[i].text, std::to_string(i + 1)) << order;
    }
    // "1" to "5" have one width, so their places compare directly.
    const Text& one = numbers[0];
    const Text& two = numbers[1];
    // Sixteen pages form a four-by-four grid, so page 5 starts the second row or the second
    // column.
    const Text& five = numbers[4];
    switch (order) {
      case 0:  // right, then down
        EXPECT_TRUE(two.y == one.y && two.x > one.x && five.y > one.y && five.x == one.x);
        break;
      case 1:  // down, then right
        EXPECT_TRUE(two.x == one.x && two.y > one.y && five.x > one.x && five.y == one.y);
        break;
      case 2:  // left, then down
        EXPECT_TRUE(two.y == one.y && two.x < one.x && five.y > one.y && five.x == one.x);
        break;
      default:  // down the rightmost column first, then the next column to the left
        EXPECT_TRUE(two.x == one.x && two.y > one.y && five.x < one.x && five.y == one.y);
        for (const Text& other : numbers) {
          // Every number lies no further right than "1", with 4 pixels of slack, so "1" sits in
          // the rightmost column.
          EXPECT_LE(other.x, one.x + 4) << other.text;
        }
        break;
    }
  }
}

TEST_F(PagePreviewTest, BookletsOnLargePapersHaveNoGapAndAFoldLine) {
  struct Case {
    std::int32_t paper;
    std::int32_t width;
    std::int32_t height;
    bool gap;
  };
  // In the first case the booklet paper's long side is exactly two Letter widths (2 × 5100 =
  // 10200); in the gap cases pages are expected to be set apart.
  const Case cases[] = {
      {21, 6600, 10200, false}, {22, 7014, 9920, false}, {1, 5100, 6600, true}, {23, 4960, 7014, true}};
  for (const Case& c : cases) {
    PreviewPicture picture = Letter(0);
    picture.booklet_paper = c.paper;
    picture.booklet_width = c.width;
    picture.booklet_height = c.height;
    picture.two_sided = 1;
    const auto journal = Draw(picture);
    const auto cells = Clips(journal);
    ASSERT_EQ(cells.size(), 2u) << c.paper;
    EXPECT_EQ(cells[0].top, cells[1].top) << c.paper;
    // The clip is one pixel in at the left and two at the right.
    const int between = cells[1].left - cells[0].right - 3;
    if (c.gap) {
      EXPECT_GT(between, 2) << c.paper;
    } else {
      EXPECT_LE(between, 1) << c.paper;
      EXPECT_GE(between, -1) << c.paper;
    }
    // The fold line is drawn with a dotted grey pen.
    EXPECT_TRUE(Has(journal, "CreatePen(PS_DOT, 1, #808080)")) << c.paper;
    // No page numbers on a booklet; the emblem on page 2 (the right half with left binding).
    EXPECT_TRUE(Texts(journal, "#FF0000").empty()) << c.paper;
  }
}

TEST_F(PagePreviewTest, EnvelopesDrawAddressLinesOnly) {
  PreviewPicture picture = Letter(90);
  picture.envelope = true;
  picture.width = 5700;  // a No. 10 envelope, landscape
  picture.height = 2475;
  const auto journal = Draw(picture);
  EXPECT_EQ(Count(journal, "Polygon("), 0);
  EXPECT_EQ(Count(journal, "LineTo("), 7);  // three return lines, four address lines
  // An envelope keeps a single page image.
  EXPECT_EQ(Clips(journal).size(), 1u);
}

TEST_F(PagePreviewTest, GreyPicturesPaintEmblemAndBarsGrey) {
  struct Case {
    bool grey;
    std::vector<std::string> brushes;
  };
  const Case cases[] = {
      {false, {"#FF0000", "#0000FF", "#00FFFF", "#00FF00", "#FF0000"}},
      {true, {"#404040", "#757575", "#F3F3F3", "#CCCCCC", "#404040"}},
  };
  for (const Case& c : cases) {
    PreviewPicture picture = Letter(0);
    picture.grey = c.grey;
    const auto journal = Draw(picture);
    std::vector<std::string> brushes;
    for (const auto& line : journal) {
      // Brushes in the grey #C0C0C0 are left out; "CreateSolidBrush(" is 17 characters, so the
      // substring is the seven-character "#RRGGBB" that follows, and the list must match in both
      // count and order.
      if (line.rfind("CreateSolidBrush(", 0) == 0 && line.find("#C0C0C0") == std::string::npos) {
        brushes.push_back(line.substr(17, 7));
      }
    }
    EXPECT_EQ(brushes, c.brushes) << c.grey;
  }
}

TEST_F(PagePreviewTest, FirstPageOnlyWatermarkFallsOnTheFirstPrintedPage) {
  struct Case {
    const char* name;
    std::int32_t booklet_paper;
    bool first_page_only;
    int marks;
    bool on_right_half;
  };
  const Case cases[] = {
      {"two pages, every page", 0, false, 2, false},
      {"two pages, first only", 0, true, 1, false},
      {"booklet, first only", 1, true, 1, true},
  };
  for (const Case& c : cases) {
    PreviewPicture picture = Letter(0);
    picture.pages_per_sheet = 2;
    picture.booklet_paper = c.booklet_paper;
    picture.booklet_width = 5100;
    picture.booklet_height = 6600;
    picture.first_page_only = c.first_page_only;
    picture.watermark.selected = true;
    picture.watermark.text = u"DRAFT";
    picture.watermark.face = u"Arial";
    picture.watermark.size = 80;
    picture.watermark.shading = 11067;  // Gray
    const auto journal = Draw(picture);
    // #BEBEBE is the text colour of the Gray shading, as the style test's unknown-shading case
    // also shows.
    const auto marks = Texts(journal, "#BEBEBE");
    ASSERT_EQ(static_cast<int>(marks.size()), c.marks) << c.name;
    // 100 is half of Draw's default 200-pixel canvas, so the first mark's x says which half of the
    // sheet it lies on.
    EXPECT_EQ(marks[0].x > 100, c.on_right_half) << c.name;
  }
}

TEST_F(PagePreviewTest, WatermarkStyleShadingAndAngle) {
  struct Case {
    std::uint16_t style;
    std::uint16_t shading;
    bool horizontal;
    const char* font;
    const char* colour;
  };
  const Case cases[] = {
      {11062, 11065, true, "weight 700", "#F1F1F1"},
      {11063, 11070, true, "italic", "#000000"},
      {11061, 11071, true, "weight 400", "#BEBEBE"},  // an unknown shading is Gray
      {11061, 11069, false, "escapement 520", "#6E6E6E"},  // atan(6600 / 5100)
  };
  for (const Case& c : cases) {
    PreviewPicture picture = Letter(0);
    // The braces fill the watermark in the order its members are declared.
    picture.watermark = {true, u"W", u"Arial", DEFAULT_CHARSET, 60, c.style, c.shading, c.horizontal};
    const auto journal = Draw(picture);
    int marks = 0;
    for (const Text& text : Texts(journal, c.colour)) {
      marks += text.text == "W" ? 1 : 0;
    }
    // Exactly one "W" must be drawn in the case's colour, and the font line must carry the case's
    // weight, style or angle.
    EXPECT_EQ(marks, 1) << c.style << " " << c.shading;
    EXPECT_TRUE(Has(journal, c.font)) << c.font;
  }
}

TEST_F(PagePreviewTest, PercentOfNormalSizeScalesTheOnePage) {
  PreviewPicture picture = Letter(0);
  const Box full = Clips(Draw(picture)).at(0);
  // One page draws one clip and one reset, so two SelectClipRgn calls.
  EXPECT_TRUE(Count(Draw(picture), "SelectClipRgn(") == 2);
  picture.percent = 50;
  // Each Draw starts over, so the sheet, the clip and the lines below come from separate but
  // identical paints.
  const Box half = Sheets(Draw(picture)).at(0);  // the sheet keeps its size
  const auto journal = Draw(picture);
  const Box page = Clips(journal).at(0);  // the clip is the page
  EXPECT_EQ(page.Width(), full.Width());
  // The text lines end at half the page.
  int right = 0;
  for (const auto& line : journal) {
    int n[4];
    if (Segment(line, n)) {
      right = std::max(right, n[2]);
    }
  }
  // The text lines must end between a quarter and a half of the sheet's width from its left edge,
  // with two pixels of slack at the top end.
  EXPECT_LT(right, half.left + half.Width() / 2 + 2);
  EXPECT_GT(right, half.left + half.Width() / 4);
}

TEST_F(PagePreviewTest, BindingMarksAndStapleFollowTheOrientation) {
  PreviewPicture picture = Letter(0);
  picture.two_sided = 2;
  auto journal = Draw(picture);
  Box sheet = Sheets(journal).at(0);
  // Marks above the top edge.
  int above = 0;
  int beside = 0;
  for (const auto& line : journal) {
    int n[4];
    if (Segment(line, n)) {
      // Binding marks above the sheet are vertical strokes that start above its top edge; a
      // horizontal stroke starting left of the sheet would mean binding on the side.
      above += n[1] < sheet.top && n[0] == n[2] ? 1 : 0;
      beside += n[0] < sheet.left && n[1] == n[3] ? 1 : 0;
    }
  }
  EXPECT_GT(above, 10);
  EXPECT_EQ(beside, 0);
  EXPECT_TRUE(Has(journal, "LoadBitmapW") || Has(journal, "BitBlt"));

  struct Staple {
    std::int32_t orientation;
    std::int32_t pages;
    bool vertical;
    bool left_half;  // where the stroke starts
  };
  const Staple staples[] = {{0, 1, false, true},  {90, 1, true, false}, {270, 1, true, true},
                            {0, 2, true, false},  {90, 2, false, true}, {270, 2, false, false}};
  for (const Staple& c : staples) {
    PreviewPicture stapled = Letter(c.orientation);
    stapled.staple = true;
    stapled.pages_per_sheet = c.pages;
    journal = Draw(stapled);
    std::string stroke;
    bool pen = false;
    for (const auto& line : journal) {
      // pen becomes true at the first solid black pen wider than 1 and stays true, so stroke ends
      // up as the last LineTo drawn after it.
      if (line.rfind("CreatePen(PS_SOLID, ", 0) == 0 && line.find(", #000000)") != std::string::npos &&
          line.find("PS_SOLID, 1,") == std::string::npos) {
        pen = true;
      } else if (pen && line.rfind("LineTo(", 0) == 0) {
        stroke = line;
      }
    }
    int n[4];
    ASSERT_TRUE(Segment(stroke, n)) << c.orientation << " " << c.pages;
    EXPECT_EQ(n[0] == n[2], c.vertical) << c.orientation << " " << c.pages;
    EXPECT_EQ(n[1] == n[3], !c.vertical) << c.orientation << " " << c.pages;
    // Near the sheet's top-left corner, or the corner the orientation turns it to.
    const Box sheet_box = Sheets(journal).at(0);
    // Compares the stroke's start with the sheet's horizontal middle.
    EXPECT_EQ(n[0] < sheet_box.left + sheet_box.Width() / 2, c.left_half)
        << c.orientation << " " << c.pages;
  }
}

TEST_F(PagePreviewTest, PaintersLeaveNoObjectsAndResetTheClip) {
  std::vector<PreviewPicture> pictures;
  for (std::int32_t pages : {1, 2, 4, 6, 9, 16}) {
    // The set covers every pages-per-sheet count with both two-sided values, a landscape picture,
    // a stapled one, a disabled one and a watermark on each.
    PreviewPicture picture = Letter(pages == 4 ? 90 : 0);
    picture.pages_per_sheet = pages;
    picture.page_borders = true;
    picture.two_sided = pages % 2 == 0 ? 1 : 2;
    picture.staple = pages == 9;
    picture.disabled = pages == 6;
    picture.watermark = {true, u"TOP", u"Arial", 0, 40, 11064, 11066, false};
    pictures.push_back(picture);
  }
  PreviewPicture print_on = Letter(0);
  print_on.print_on = true;
  print_on.scale_to_fit = true;
  print_on.target_width = 4960;
  print_on.target_height = 7014;
  pictures.push_back(print_on);
  PreviewPicture envelope = Letter(90);
  envelope.envelope = true;
  envelope.pages_per_sheet = 4;
  pictures.push_back(envelope);
  for (const PreviewPicture& picture : pictures) {
    const auto journal = Draw(picture);
    // live_before_ was taken inside Draw, so any object the painter created and did not delete
    // shows up here.
    EXPECT_EQ(platform::LiveGdiObjects(), live_before_) << picture.pages_per_sheet;
    EXPECT_TRUE(platform::GdiFaults().empty()) << picture.pages_per_sheet;
    // Every clip is reset before the next page image and at the end.
    int open = 0;
    for (const auto& line : journal) {
      if (line.rfind("SelectClipRgn(", 0) == 0) {
        // Clips must alternate: a set only while none is open and a reset only while one is; for
        // example set, reset, set, reset passes, while two sets in a row fail at the second.
        const bool reset = line.find(", null)") != std::string::npos;
        EXPECT_EQ(open, reset ? 1 : 0) << line;
        open = reset ? 0 : 1;
      }
    }
    // The last clip must also be reset.
    EXPECT_EQ(open, 0);
  }
}

TEST_F(PagePreviewTest, SmallButtonOrMissingPaperDrawsTheFaceOnly) {
  struct Case {
    const char* name;
    int size;
    std::int32_t width;
    bool print_on;
  };
  const Case cases[] = {
      {"15 pixels", 15, 5100, false},
      {"10 pixels", 10, 5100, false},
      {"missing paper", 200, 0, false},
      {"missing target", 200, 5100, true},
  };
  for (const Case& c : cases) {
    PreviewPicture picture = Letter(0);
    picture.width = c.width;
    picture.print_on = c.print_on;
    const auto journal = Draw(picture, c.size);
    // Only the button face is filled: no mapping mode, no black text, and an empty paper area.
    EXPECT_EQ(Count(journal, "FillRect("), 1) << c.name;
    EXPECT_EQ(Count(journal, "SetMapMode("), 0) << c.name;
    EXPECT_TRUE(Texts(journal, "#000000").empty()) << c.name;
    EXPECT_EQ(areas_.paper.right, 0) << c.name;
  }
  PreviewPicture booklet = Letter(0);
  booklet.booklet_paper = 21;  // booklet paper missing from the pool
  EXPECT_FALSE(Has(Draw(booklet), "MM_ISOTROPIC"));
  // A 16-pixel button does switch to the isotropic mapping, while 15 pixels draws the face only.
  EXPECT_TRUE(Has(Draw(Letter(0), 16), "MM_ISOTROPIC"));
}

TEST_F(PagePreviewTest, DisabledPictureWashesItsColours) {
  struct Case {
    COLORREF in;
    COLORREF out;
  };
  const Case cases[] = {{RGB(0, 0, 0), RGB(128, 128, 128)},
                        {RGB(255, 255, 255), RGB(255, 255, 255)},
                        {RGB(128, 0, 255), RGB(192, 128, 255)},
                        {RGB(1, 2, 3), RGB(128, 129, 129)}};
  for (const Case& c : cases) {
    // The cases fit moving each channel halfway to 255 and rounding up, (c + 256) / 2: 0 gives
    // 128, 128 gives 192, and 3 gives 129.
    EXPECT_EQ(pages::WashColour(c.in), c.out) << std::hex << c.in;
  }
  PreviewPicture picture = Letter(0);
  picture.disabled = true;
  const auto journal = Draw(picture);
  EXPECT_TRUE(Has(journal, "CreateSolidBrush(#FF8080)"));  // the emblem's blue, washed
  EXPECT_TRUE(Has(journal, "CreatePen(PS_SOLID, 1, #C0C0C0)"));  // the text lines' grey
}

// Pictures for people: written as PNG files that pngcheck accepts, checked by probes at the
// sheet's corners and at the page images' centres (the text comes from the machine's fonts, so
// the pictures are not compared whole).
TEST_F(PagePreviewTest, PicturesForPeople) {
  struct Case {
    const char* name;
    PreviewPicture picture;
  };
  std::vector<Case> cases;
  {
    PreviewPicture two = Letter(0);
    two.pages_per_sheet = 2;
    two.page_borders = true;
    cases.push_back({"two-per-sheet", two});
    PreviewPicture sixteen = Letter(0);
    sixteen.pages_per_sheet = 16;
    sixteen.page_order = 3;
    cases.push_back({"sixteen-per-sheet", sixteen});
    PreviewPicture booklet = Letter(0);
    booklet.booklet_paper = 21;
    booklet.booklet_width = 6600;
    booklet.booklet_height = 10200;
    booklet.two_sided = 1;
    cases.push_back({"booklet", booklet});
    PreviewPicture envelope = Letter(90);
    envelope.envelope = true;
    envelope.width = 5700;
    envelope.height = 2475;
    cases.push_back({"envelope", envelope});
    PreviewPicture watermark = Letter(0);
    watermark.watermark = {true, u"SAMPLE", u"Arial", DEFAULT_CHARSET, 72, 11062, 11069, false};
    cases.push_back({"watermark", watermark});
  }
  TempDir root;
  std::vector<std::string> files;
  // Pixels outside the sheet are expected to keep the system button-face colour.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF white = RGB(255, 255, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto journal = Draw(c.picture, 240);
    const platform::Image image = canvas_->Pixels();
    const Box sheet = Sheets(journal).at(0);
    // Just inside each corner the white sheet, just outside the face.
    const POINT inside[] = {{sheet.left + 2, sheet.top + 2},
                            {sheet.right - 3, sheet.top + 2},
                            {sheet.left + 2, sheet.bottom - 3},
                            {sheet.right - 3, sheet.bottom - 3}};
    for (const POINT& p : inside) {
      EXPECT_EQ(image.At(p.x, p.y), white) << p.x << "," << p.y;
    }
    EXPECT_EQ(image.At(sheet.left - 2, sheet.top - 2), face);
    EXPECT_EQ(image.At(sheet.right + 1, sheet.bottom + 1), face);
    // Each page image's centre lies on the sheet.
    for (const Box& cell : Clips(journal)) {
      // Every clip is a page image, so its centre must not show the face colour.
      EXPECT_NE(image.At((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), face);
    }
    if (c.picture.watermark.selected) {
      // The watermark's dark grey crosses the page's middle.
      const Box cell = Clips(journal).at(0);
      int grey = 0;
      for (int y = cell.top; y < cell.bottom; ++y) {
        for (int x = cell.left; x < cell.right; ++x) {
          const COLORREF colour = image.At(x, y);
          // Shading 11069 drew #6E6E6E in the style test, which is RGB(110, 110, 110).
          grey += colour == RGB(110, 110, 110) ? 1 : 0;
        }
      }
      EXPECT_GT(grey, 20);
    }
    const std::string file = root.File(std::string("preview-") + c.name + ".png");
    EXPECT_TRUE(platform::WritePng(image, file));
    // The optional copy lets someone look at the pictures; its result is not checked.
    if (const char* keep = std::getenv("VEL_PREVIEW_PNG_DIR")) {
      platform::WritePng(image, std::string(keep) + "/preview-" + c.name + ".png");
    }
    files.push_back(file);
  }
  // Every file written to the temporary directory must pass pngcheck.
  ExpectPngcheckAccepts(files);
}

}  // namespace
}  // namespace vel::test

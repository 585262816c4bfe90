// The printer picture: the configuration mask, the overlays in the drawing journal, the hot areas
// of both painters, clicks and the pointer, the marks, and the composed pictures of three
// configurations against golden PNGs (regenerate with VEL_UPDATE_GOLDEN=1 and review the
// pictures under tests/ui/golden/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "VelTargetPaths.h"
#include "framework/core/FrameworkIds.h"
#include "platform/CallLog.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/resources.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/GPrinterPicturePainter.h"
#include "ui/pages/GPrinterPictureWrapper.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
namespace pic = vel::picture;

constexpr GItemEntry kPictureItems[] = {{IDC_PRINTER_PICTURE, 0}, {0, 0}};
// Fill colour of a source's or bin's mark; the mark tests compare pixels against it.
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Accessory names as written to the settings, and the envelope feeder value.
struct Configuration {
  std::string input;
  std::string output;
  std::uint16_t envelope_feeder = 0;
};

class PrinterPictureTest : public PageControlsTest {
 protected:
  // The GDI fixture is reset after the base set-up and again after the base tear-down, so a test,
  // or a case that re-runs set-up, starts with fresh GDI fixture state.
  void SetUp() override {
    PageControlsTest::SetUp();
    platform::ResetGdi();
  }
  void TearDown() override {
    PageControlsTest::TearDown();
    platform::ResetGdi();
  }
  // Writes all three accessory keys, so a case without a fresh set-up still replaces the previous
  // case's configuration; tests call it before building a painter or opening a page.
  void Install(const Configuration& c) {
    PutString(k::kInputAccessory, c.input);
    PutString(k::kOutputAccessory, c.output);
    Put(k::kEnvelopeFeeder, c.envelope_feeder);
  }
  // The hot style opens the paper page and any other style the configure page; both use the
  // configuration painter, handed to the new wrapper.
  GPrinterPictureWrapper* OpenPaper(std::int32_t style = GPrinterPictureWrapper::kHotStyle) {
    auto* picture =
        new GPrinterPictureWrapper(kPictureItems, new GConfigPicturePainter(session_.get()), style);
    AddControl(picture);
    Open(style == GPrinterPictureWrapper::kHotStyle ? IDD_PAPER : IDD_CONFIGURE);
    return picture;
  }
  // Like OpenPaper, with the output-bin painter on the destination page, always in the hot style.
  GPrinterPictureWrapper* OpenDestination() {
    auto* picture = new GPrinterPictureWrapper(
        kPictureItems, new GOutputBinPicturePainter(session_.get()),
        GPrinterPictureWrapper::kHotStyle);
    AddControl(picture);
    Open(IDD_DESTINATION);
    return picture;
  }
  // A point of the picture in the item's client coordinates.
  static POINT InItem(const GPrinterPictureWrapper* picture, POINT p) {
    // Painter coordinates are relative to the picture, which sits at Origin() inside the item:
    // with an origin of (10, 4), picture point (100, 85) becomes (110, 89).
    return POINT{p.x + picture->Origin().x, p.y + picture->Origin().y};
  }
};

TEST_F(PrinterPictureTest, ConfigurationMaskByAccessories) {
  struct Case {
    std::uint16_t input, output, feeder;
    std::uint16_t mask;
  };
  // Some inputs add nothing: input 3 alone gives 0, and with output 2 the same 0x0140 as output 2
  // alone; feeder value 2 leaves clear the 0x0001 bit that value 1 sets.
  const Case cases[] = {
      {0, 0, 0, 0x0000}, {0, 0, 1, 0x0001}, {2, 0, 0, 0x0102}, {1, 0, 0, 0x0104},
      {0, 3, 0, 0x0108}, {0, 1, 0, 0x0120}, {0, 2, 0, 0x0140}, {1, 2, 0, 0x0184},
      {3, 2, 0, 0x0140}, {4, 0, 0, 0x0300}, {5, 1, 0, 0x0520}, {3, 0, 0, 0x0000},
      {6, 4, 1, 0x0901}, {0, 5, 0, 0x1100}, {2, 5, 0, 0x2102}, {0, 6, 0, 0x4100},
      {0, 7, 0, 0x8100}, {0, 9, 2, 0x0100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pic::ConfigurationMask(c.input, c.output, c.feeder), c.mask)
        << c.input << " " << c.output << " " << c.feeder;
  }
  // The expected mask is the table's {5, 1, 0} value 0x0520 plus the 0x0001 that feeder value 1
  // sets in the {0, 0, 1} row.
  Install({"FEEDSPIRE 6-BIN", "X5108", 1});
  GConfigPicturePainter painter(session_.get());
  EXPECT_EQ(painter.GetConfigurationMask(), 0x0521);
  // The marks' UI-state keys exist.
  for (std::uint32_t key = k::kPictureMarkFirst; key <= k::kPictureMarkLast; ++key) {
    EXPECT_TRUE(session_->GetUIState().Has(key)) << key;
  }
}

// The bitmaps loaded for the last composition in the drawing journal (one starts with the base
// bitmap), and the rows at which each was drawn.
struct Drawn {
  std::vector<int> bitmaps;
  std::vector<std::string> shifted;  // overlays' blits 15 pixels up
};

// Scans the whole journal: each load of IDB_PRINTER starts the record afresh, so only the last
// composition survives. A blit counts as shifted when it carries the 0, -15 offsets and SRCINVERT,
// and is credited to the bitmap loaded most recently.
Drawn LastComposition() {
  Drawn drawn;
  for (const std::string& line : platform::GdiJournal()) {
    if (line.rfind("LoadBitmapW(", 0) == 0) {
      // 12 is the length of "LoadBitmapW(", so atoi reads the id that follows and stops at the
      // first non-digit.
      const int bitmap = std::atoi(line.c_str() + 12);
      if (bitmap == IDB_PRINTER) {
        drawn = Drawn{};
      }
      drawn.bitmaps.push_back(bitmap);
    } else if (line.rfind("BitBlt(", 0) == 0 && line.find(", 0, -15, ") != std::string::npos &&
               line.find("SRCINVERT") != std::string::npos) {
      drawn.shifted.push_back(std::to_string(drawn.bitmaps.back()));
    }
  }
  return drawn;
}

TEST_F(PrinterPictureTest, OverlaysInTheirOrder) {
  struct Case {
    Configuration configuration;
    std::vector<int> bitmaps;
    std::vector<std::string> shifted;
  };
  // Each list starts with the base bitmap; in the FEEDSPIRE 6-BIN cases each shifted overlay
  // appears twice, once per matching blit, with or without X5108.
  const Case cases[] = {
      {{"", "", 0}, {2100}, {}},
      {{"", "X5105", 0}, {2100, 2109, 2107}, {}},
      {{"X5101", "X5105", 0}, {2100, 2109, 2103, 2108}, {}},
      {{"X5102", "", 1}, {2100, 2101, 2109, 2102}, {}},
      {{"FEEDSPIRE 4-BIN", "STACKMOUNT 3000", 0}, {2100, 2109, 2110, 2117}, {}},
      {{"FEEDSPIRE 6-BIN", "X5108", 0}, {2100, 2109, 2106, 2111, 2112}, {"2111", "2111", "2112", "2112"}},
      {{"FEEDSPIRE 6-BIN", "", 0}, {2100, 2109, 2111}, {"2111", "2111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.input + "/" + c.configuration.output);
    // Each case re-runs tear-down and set-up so it opens its page on a fresh session.
    TearDown();
    SetUp();
    Install(c.configuration);
    // Cleared before opening, so the journal holds only this page's drawing.
    platform::ClearGdiJournal();
    (void)OpenPaper();
    const Drawn drawn = LastComposition();
    EXPECT_EQ(drawn.bitmaps, c.bitmaps);
    EXPECT_EQ(drawn.shifted, c.shifted);
  }
}

// The overlays are drawn through a mask keyed on RGB(128, 128, 0): a pixel of that colour in an
// overlay would vanish from the picture.
TEST_F(PrinterPictureTest, OverlaysKeepTheMaskColourFree) {
  // Every overlay id the composition cases load after the base bitmap lies in 2101..2117.
  for (int id = 2101; id <= 2117; ++id) {
    HBITMAP bitmap = LoadBitmapW(vel::GetResourceModule(), MAKEINTRESOURCEW(static_cast<WORD>(id)));
    ASSERT_NE(bitmap, nullptr) << id;
    const platform::Image image = platform::BitmapImage(bitmap);
    DeleteObject(bitmap);
    // An image with no pixels would count zero olive pixels and pass, so emptiness fails first.
    ASSERT_GT(image.pixels.size(), 0U) << id;
    int olive = 0;
    for (const COLORREF pixel : image.pixels) {
      olive += pixel == RGB(128, 128, 0) ? 1 : 0;
    }
    EXPECT_EQ(olive, 0) << id;
  }
}

TEST_F(PrinterPictureTest, PaperSourceAreas) {
  struct Case {
    Configuration configuration;
    POINT point;
    std::int32_t source;
  };
  // HitTest answers a source number, or -1 outside every area. The feeder moves areas: (170, 40)
  // is source 6 without it and 5 with it. X5102 adds 13 and 20 at rows 120 and 135; the 3-bin
  // tower answers nothing where the 4-bin one answers 13.
  const Case cases[] = {
      {{"", "", 0}, {170, 40}, 6},          {{"", "", 0}, {180, 55}, -1},
      {{"", "", 1}, {180, 55}, 6},          {{"", "", 1}, {170, 40}, 5},
      {{"", "", 0}, {100, 85}, 1},          {{"", "", 0}, {100, 100}, 3},
      {{"", "", 0}, {100, 120}, -1},        {{"X5101", "", 0}, {100, 150}, 13},
      {{"X5102", "", 0}, {100, 120}, 13},   {{"X5102", "", 0}, {100, 135}, 20},
      {{"X5102", "", 0}, {100, 150}, -1},   {{"FEEDSPIRE 4-BIN", "", 0}, {168, 112}, 13},
      {{"FEEDSPIRE 4-BIN", "", 0}, {155, 150}, 22}, {{"FEEDSPIRE 4-BIN", "", 0}, {168, 160}, -1},
      {{"FEEDSPIRE 6-BIN", "", 0}, {168, 141}, 23}, {{"FEEDSPIRE 6-BIN", "", 0}, {168, 152}, 24},
      {{"FEEDSPIRE 6-BIN", "", 0}, {168, 97}, 13},  {{"FEEDSPIRE 6-BIN", "", 0}, {100, 85}, 1},
      {{"FEEDSPIRE 3-BIN", "", 0}, {168, 112}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.input + " " + std::to_string(c.point.x) + "," +
                 std::to_string(c.point.y));
    // No fresh set-up per case: Install overwrites every accessory key, and the painter is built
    // afterwards from the current session.
    Install(c.configuration);
    GConfigPicturePainter painter(session_.get());
    EXPECT_EQ(painter.HitTest(c.point, painter.GetConfigurationMask()), c.source);
  }
}

TEST_F(PrinterPictureTest, DestinationBinAreas) {
  struct Case {
    std::string output;
    std::uint16_t mode;
    std::uint16_t staple_state;
    std::uint16_t destination_state;
    POINT point;
    std::int32_t bin;
  };
  // Tip states can silence an area: staple state 1 turns the stapler area (40, 80) from 3 to -1,
  // destination state 2 silences (131, 21), and destination state 1 the spot (30, 90). Operation
  // mode 2 makes (131, 21) answer 4 instead of 9.
  const Case cases[] = {
      {"", 0, 0, 0, {120, 30}, 1},        {"", 0, 0, 0, {60, 50}, 2},
      {"", 0, 0, 0, {40, 80}, -1},        {"X5108", 0, 0, 0, {40, 80}, 3},
      {"X5108", 0, 1, 0, {40, 80}, -1},   {"X5108", 0, 0, 0, {131, 6}, 5},
      {"X5108", 0, 0, 0, {131, 21}, 9},   {"X5108", 2, 0, 0, {131, 21}, 4},
      {"X5108", 0, 0, 2, {131, 21}, -1},  {"X5106", 0, 0, 0, {131, 2}, 5},
      {"X5106", 0, 0, 0, {131, 23}, 12},  {"X5105", 0, 0, 0, {131, 5}, 5},
      {"X5105", 0, 0, 0, {131, 24}, 11},  {"KBM-20", 0, 0, 0, {30, 90}, 4},
      {"KBM-20", 0, 0, 1, {30, 90}, -1},  {"2500SHEET OUTPUT TRAY", 0, 0, 0, {30, 90}, -1},
      {"STACKMOUNT 2000", 0, 0, 0, {131, 20}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    Install({"", c.output, 0});
    Put(k::kOutputOperationMode, c.mode);
    // The tip states are UI state, not settings, so they are written to the UI state directly.
    ASSERT_EQ(session_->GetUIState().SetValue(k::kStapleTipState, c.staple_state), 1);
    ASSERT_EQ(session_->GetUIState().SetValue(k::kDestinationBinTipState, c.destination_state),
              1);
    GOutputBinPicturePainter painter(session_.get());
    EXPECT_EQ(painter.HitTest(c.point, painter.GetConfigurationMask()), c.bin);
  }
}

// Only the tall tower is drawn 15 pixels up: the bins on the printer keep their places with it.
TEST_F(PrinterPictureTest, TallTowerMovesNoBin) {
  Install({"FEEDSPIRE 6-BIN", "X5108", 0});
  GOutputBinPicturePainter painter(session_.get());
  const std::uint16_t mask = painter.GetConfigurationMask();
  // Without the tower's bit in the mask, the answers below would not involve the tall tower at
  // all.
  ASSERT_NE(mask & pic::kTower6Bit, 0);
  EXPECT_EQ(painter.HitTest({120, 30}, mask), 1);
  EXPECT_EQ(painter.HitTest({60, 50}, mask), 2);
  EXPECT_EQ(painter.HitTest({40, 80}, mask), 3);
  EXPECT_EQ(painter.HitTest({120, 15}, mask), 7);  // a mailbox bin, not the top bin
}

TEST_F(PrinterPictureTest, TrayClickWritesTheSourcesOfTheEditedPages) {
  struct Case {
    std::uint16_t page_set;
    std::uint16_t different;
    std::uint16_t first;
    std::uint16_t other;
  };
  // (100, 85) is source 1's area. Page set 0 writes the first-page tray, and the later-pages tray
  // too when kUseLaterPagesTray is 0; page set 1 writes only the later-pages tray. A key the click
  // leaves alone reads 6.
  const Case cases[] = {{0, 0, 1, 1}, {0, 1, 1, 6}, {1, 1, 6, 1}, {1, 0, 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page_set) + " " + std::to_string(c.different));
    TearDown();
    SetUp();
    Put(k::kUseLaterPagesTray, c.different);
    ASSERT_EQ(session_->GetUIState().SetValue(k::kPaperTabPageSet, c.page_set), 1);
    GPrinterPictureWrapper* picture = OpenPaper();
    ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {100, 85})));
    EXPECT_EQ(Value(k::kTraySelection), c.first);
    EXPECT_EQ(Value(k::kLaterPagesTraySelection), c.other);
  }
}

TEST_F(PrinterPictureTest, PointerIsTheHandOverAreas) {
  GPrinterPictureWrapper* picture = OpenPaper();
  // The cursor the user sees: the last one set while the pointer moved.
  const auto last_cursor = [] {
    std::string last;
    for (const std::string& line : platform::CallLogSnapshot()) {
      if (line.rfind("SetCursor(", 0) == 0) {
        last = line;
      }
    }
    return last;
  };
  // The log is cleared before each move so last_cursor sees only the cursors set for that move.
  platform::ClearCallLog();
  ASSERT_TRUE(user_.MouseMove(IDC_PRINTER_PICTURE, InItem(picture, {100, 85})));
  const std::string over_tray = last_cursor();
  platform::ClearCallLog();
  ASSERT_TRUE(user_.MouseMove(IDC_PRINTER_PICTURE, InItem(picture, {5, 5})));
  const std::string elsewhere = last_cursor();
  EXPECT_NE(over_tray.find(std::to_string(IDCUR_HAND)), std::string::npos) << over_tray;
  EXPECT_NE(elsewhere.find("32512"), std::string::npos) << elsewhere;
  // Clicking where there is nothing changes nothing.
  ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {5, 5})));
  // 6 is the selection these tests find before any click; the empty spot (5, 5) leaves it.
  EXPECT_EQ(Value(k::kTraySelection), 6);
}

TEST_F(PrinterPictureTest, ConfigurePictureIsNotHot) {
  // The plain style opens the configure page, where a click on source 1's area writes nothing.
  GPrinterPictureWrapper* picture = OpenPaper(GPrinterPictureWrapper::kPlainStyle);
  ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {100, 85})));
  EXPECT_EQ(Value(k::kTraySelection), 6);
  // It follows the configuration.
  session_->BeginUpdate(dialog_);
  ASSERT_EQ(session_->GetSettings().SetString(k::kInputAccessory, "X5101"), 1);
  // The refresh runs between BeginUpdate and EndUpdate, as in the other refreshing tests; 0x0104
  // is the mask the table gives input 1 alone.
  picture->Refresh(0);
  (void)session_->EndUpdate();
  EXPECT_EQ(picture->Mask(), 0x0104);
}

// The picture's pixels.
platform::Image PictureImage(const GPrinterPictureWrapper* picture) {
  return platform::BitmapImage(picture->Picture());
}

// The region of `point`'s colour (4-connected) painted green.
platform::Image Filled(platform::Image image, POINT point) {
  // Breadth-first flood fill: a pixel is marked seen when queued, so each is queued at most once,
  // and compared with the start colour read before any painting. `point` must lie inside the
  // image, as nothing checks it.
  const COLORREF target = image.At(point.x, point.y);
  std::vector<bool> seen(image.pixels.size());
  std::deque<POINT> queue{point};
  seen[static_cast<std::size_t>(point.y) * image.width + point.x] = true;
  while (!queue.empty()) {
    const POINT p = queue.front();
    queue.pop_front();
    image.pixels[static_cast<std::size_t>(p.y) * image.width + p.x] = kGreen;
    for (const POINT n : {POINT{p.x + 1, p.y}, POINT{p.x - 1, p.y}, POINT{p.x, p.y + 1},
                          POINT{p.x, p.y - 1}}) {
      // Neighbours outside the image are skipped before indexing.
      if (n.x < 0 || n.y < 0 || n.x >= image.width || n.y >= image.height) {
        continue;
      }
      const std::size_t i = static_cast<std::size_t>(n.y) * image.width + n.x;
      if (!seen[i] && image.pixels[i] == target) {
        seen[i] = true;
        queue.push_back(n);
      }
    }
  }
  return image;
}

TEST_F(PrinterPictureTest, MarkFillsTheSourcesTray) {
  struct Case {
    Configuration configuration;
    std::uint16_t source;
    POINT point;  // the mark, in picture pixels
  };
  // Each point lies inside its source's tray; the expected picture is the unmarked one with that
  // point's colour region painted green, plus a tick beside it.
  const Case cases[] = {
      {{"", "", 0}, 1, {96, 90}},          {{"", "", 0}, 3, {96, 105}},
      {{"", "", 1}, 5, {170, 40}},         {{"", "", 0}, 6, {168, 60}},
      {{"", "", 1}, 18, {168, 60}},        {{"X5101", "", 0}, 13, {96, 120}},
      {{"X5102", "", 0}, 13, {96, 120}},   {{"X5102", "", 0}, 20, {96, 135}},
      {{"FEEDSPIRE 4-BIN", "", 0}, 13, {168, 112}}, {{"FEEDSPIRE 4-BIN", "", 0}, 20, {168, 123}},
      {{"FEEDSPIRE 4-BIN", "", 0}, 21, {168, 134}}, {{"FEEDSPIRE 4-BIN", "", 0}, 22, {168, 145}},
      {{"FEEDSPIRE 6-BIN", "X5108", 0}, 13, {168, 97}},
      {{"FEEDSPIRE 6-BIN", "X5108", 0}, 22, {168, 130}},
      {{"FEEDSPIRE 6-BIN", "X5108", 0}, 23, {168, 141}},
      {{"FEEDSPIRE 6-BIN", "X5108", 0}, 24, {168, 152}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.input + " " + std::to_string(c.source));
    TearDown();
    SetUp();
    Install(c.configuration);
    Put(k::kTraySelection, 99);  // no mark
    GPrinterPictureWrapper* picture = OpenPaper();
    const platform::Image plain = PictureImage(picture);
    // A point already green before marking would leave the fill comparison proving nothing.
    ASSERT_NE(plain.At(c.point.x, c.point.y), kGreen);
    session_->BeginUpdate(dialog_);
    ASSERT_EQ(session_->GetSettings().SetValue(k::kTraySelection, c.source), 1);
    picture->Refresh(0);
    (void)session_->EndUpdate();
    const platform::Image marked = PictureImage(picture);
    const platform::Image expected = Filled(plain, c.point);
    // Every pixel is the filled picture's, but for the tick to the right of the point.
    int green = 0;
    for (int y = 0; y < marked.height; ++y) {
      for (int x = 0; x < marked.width; ++x) {
        // The tick spans five columns, point.x + 2 to point.x + 6, and four rows, point.y - 3 to
        // point.y: for (96, 90) that is x 98..102, y 87..90.
        const bool tick = x >= c.point.x + 2 && x <= c.point.x + 6 && y >= c.point.y - 3 &&
                          y <= c.point.y;
        if (!tick) {
          // ASSERT stops at the first differing pixel instead of reporting thousands.
          ASSERT_EQ(marked.At(x, y), expected.At(x, y)) << x << "," << y;
        }
        green += marked.At(x, y) == kGreen ? 1 : 0;
      }
    }
    // A tray, not the background.
    EXPECT_GT(green, 20);
    EXPECT_LT(green, 4000);
  }
}

TEST_F(PrinterPictureTest, SourcesWithoutTheirTrayHaveNoMark) {
  Put(k::kTraySelection, 99);
  GPrinterPictureWrapper* picture = OpenPaper();
  const platform::Image plain = PictureImage(picture);
  // No accessory is installed here, and sources 5, 13, 20, 21 and 23 are marked in the cases above
  // only with one; after each, the picture must equal the unmarked one.
  for (const std::uint16_t source : {5, 13, 20, 21, 23, 2}) {
    session_->BeginUpdate(dialog_);
    ASSERT_EQ(session_->GetSettings().SetValue(k::kTraySelection, source), 1);
    picture->Refresh(0);
    (void)session_->EndUpdate();
    EXPECT_TRUE(PictureImage(picture).pixels == plain.pixels) << source;
  }
}

TEST_F(PrinterPictureTest, DestinationClickChoosesTheBin) {
  GPrinterPictureWrapper* picture = OpenDestination();
  // (120, 30) is bin 1's area; its mark at (129, 33) turns green while bin 2's spot (65, 55) stays
  // unmarked until the second click.
  ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {120, 30})));
  EXPECT_EQ(Value(k::kOutputBin), 1);
  EXPECT_EQ(PictureImage(picture).At(129, 33), kGreen);
  EXPECT_NE(PictureImage(picture).At(65, 55), kGreen);
  ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {60, 50})));
  EXPECT_EQ(Value(k::kOutputBin), 2);
  EXPECT_EQ(PictureImage(picture).At(65, 55), kGreen);
}

TEST_F(PrinterPictureTest, StaplerAnswersNothingWhileTheStapleRuleObjects) {
  Install({"", "X5108", 0});
  ASSERT_EQ(session_->GetUIState().SetValue(k::kStapleTipState, 1), 1);
  GPrinterPictureWrapper* picture = OpenDestination();
  // With staple state 1 the stapler area answers nothing and the bin keeps 2; once the state is 0
  // the same click chooses bin 3.
  ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {40, 80})));
  EXPECT_EQ(Value(k::kOutputBin), 2);
  ASSERT_EQ(session_->GetUIState().SetValue(k::kStapleTipState, 0), 1);
  ASSERT_TRUE(user_.MouseClick(IDC_PRINTER_PICTURE, InItem(picture, {40, 80})));
  EXPECT_EQ(Value(k::kOutputBin), 3);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  // Reads the whole file; a missing golden gives an empty vector, so the comparison fails with the
  // regenerate hint.
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST_F(PrinterPictureTest, ComposedPicturesMatchTheirGoldens) {
  struct Case {
    const char* name;
    Configuration configuration;
    std::uint16_t source;
  };
  const Case cases[] = {
      {"printer_picture_plain", {"", "", 0}, 1},
      {"printer_picture_x5101_x5105_feeder", {"X5101", "X5105", 1}, 13},
      {"printer_picture_feedspire6_x5108", {"FEEDSPIRE 6-BIN", "X5108", 0}, 23},
  };
  // Only the exact value "1" updates the goldens.
  const bool update = std::getenv("VEL_UPDATE_GOLDEN") != nullptr &&
                      std::string(std::getenv("VEL_UPDATE_GOLDEN")) == "1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Install(c.configuration);
    Put(k::kTraySelection, c.source);
    GPrinterPictureWrapper* picture = OpenPaper();
    const std::vector<std::uint8_t> png = platform::EncodePng(PictureImage(picture));
    const std::string path = std::string(GOLDEN_DIR) + "/" + c.name + ".png";
    // In an update run the fresh PNG is written first, so the comparison below passes and the new
    // pictures need a human look.
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    EXPECT_EQ(png, ReadBytes(path)) << "regenerate with VEL_UPDATE_GOLDEN=1 and review " << path;
  }
}

// A page refreshes its controls on every activation; the picture's bitmaps are decoded again only
// when the picture changes (another tray chosen), not on each refresh.
TEST_F(PrinterPictureTest, PictureRecomposedOnlyWhenItChanges) {
  Install({"X5102", "", 0});
  Put(k::kTraySelection, 1);
  GPrinterPictureWrapper* picture = OpenPaper();
  const platform::Image opened = PictureImage(picture);
  const auto loads = [] {
    int count = 0;
    for (const std::string& line : platform::GdiJournal()) {
      count += line.rfind("LoadBitmapW(", 0) == 0 ? 1 : 0;
    }
    return count;
  };
  platform::ClearGdiJournal();
  // Display(1) redraws an unchanged picture: no bitmap is loaded and the pixels stay those
  // composed on opening.
  picture->Display(1);
  EXPECT_EQ(loads(), 0);
  EXPECT_TRUE(PictureImage(picture).pixels == opened.pixels);
  session_->BeginUpdate(dialog_);
  ASSERT_EQ(session_->GetSettings().SetValue(k::kTraySelection, 3), 1);
  picture->Refresh(0);
  (void)session_->EndUpdate();
  // The new tray selection recomposes once, loading the base bitmap, 2109 and 2102.
  EXPECT_EQ(LastComposition().bitmaps, (std::vector<int>{2100, 2109, 2102}));
  EXPECT_FALSE(PictureImage(picture).pixels == opened.pixels);
}

TEST_F(PrinterPictureTest, ItemShowsThePicture) {
  Install({"X5102", "", 0});
  GPrinterPictureWrapper* picture = OpenPaper();
  const platform::Image page = platform::PaintWindowTree(dialog_);
  RECT item{};
  GetWindowRect(Item(IDC_PRINTER_PICTURE), &item);
  RECT page_rect{};
  GetWindowRect(dialog_, &page_rect);
  const platform::Image composed = PictureImage(picture);
  // The source's mark and a drawer of the two-tray overlay, where the item shows them.
  for (const POINT p : {POINT{168, 60}, POINT{100, 120}, POINT{100, 135}}) {
    // Page coordinates of picture point p: the item's offset from the dialog's window corner, plus
    // the picture's origin in the item, plus p.
    const int x = item.left - page_rect.left + picture->Origin().x + p.x;
    const int y = item.top - page_rect.top + picture->Origin().y + p.y;
    // Points the painted page does not cover are skipped.
    if (x >= 0 && y >= 0 && x < page.width && y < page.height) {
      EXPECT_EQ(page.At(x, y), composed.At(p.x, p.y)) << p.x << "," << p.y;
    }
  }
  // (168, 60) is where source 6's mark sits, and 6 is the selection left in place here.
  EXPECT_EQ(composed.At(168, 60), kGreen);
}

}  // namespace
}  // namespace vel::test

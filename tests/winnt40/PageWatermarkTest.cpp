// The page watermark: choosing it from the derived settings group, its font and position, and the
// drawing on a printer DC of the drawing stand-in, bracketed by the raster-operation escape.
#include "winnt40/PageWatermark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/gdi/GdiFixture.h"

namespace {

using vel::platform::EscapeCalls;
using vel::platform::GdiJournal;
using vel::platform::LiveGdiObjects;

// The fields feed one entry of the derived group built by DerivedGroup, so each test changes one
// field and keeps the rest. With the defaults, pages 0 and named 0 give a watermark on every page,
// the chosen name matches the entry's name, angle mode 1 is the rising diagonal, and style 1 gives
// weight 700.
struct WatermarkSpec {
  const char* name = "Draft";
  const char* text = "DRAFT";
  const char* face = "Arial";
  int pages = 0;  // 382
  int named = 0;  // 381
  const char* chosen = "Draft";
  int angle_mode = 1;
  int custom_angle = 0;
  int size = 48;
  int style = 1;
};

// The raw pointer is handed to Add of its parent and not deleted here; everything hangs under the
// root that DerivedGroup returns in a unique_ptr.
GAttributeComposite* Group(std::uint32_t key) { return new GAttributeComposite(key); }

// The derived settings group with kJobOptions (the choice) and kFurtherSettings (the list, an
// unrelated entry first).
std::unique_ptr<GAttributeComposite> DerivedGroup(const WatermarkSpec& spec) {
  auto root = std::make_unique<GAttributeComposite>(0);
  GAttributeComposite* options = Group(vel::key::kJobOptions);
  GAttributeComposite* chosen = Group(vel::key::kWatermarkGroup);
  chosen->Add(new GValueAttribute(static_cast<std::uint16_t>(spec.pages),
                                  vel::key::kWatermarkPages));
  chosen->Add(new GValueAttribute(static_cast<std::uint16_t>(spec.named),
                                  vel::key::kWatermarkNamed));
  // A null chosen name leaves the attribute out entirely. This differs from an empty string, and
  // both cases are tested.
  if (spec.chosen != nullptr) {
    chosen->Add(new GStringAttribute(spec.chosen, vel::key::kJobOptionsName));
  }
  options->Add(chosen);
  root->Add(options);

  GAttributeComposite* further = Group(vel::key::kFurtherSettings);
  GAttributeComposite* list = Group(vel::key::kNamedJobOptions);
  // An entry whose name also starts with "Draft" and whose text is "WRONG" comes first. A lookup
  // that took the first entry, or matched on a prefix, would show "WRONG" instead of "DRAFT".
  GAttributeComposite* other = Group(0);
  other->Add(new GStringAttribute("Draft copy", vel::key::kJobOptionsEntryName));
  other->Add(new GStringAttribute("WRONG", vel::key::kWatermarkText));
  list->Add(other);
  GAttributeComposite* entry = Group(0);
  entry->Add(new GStringAttribute(spec.name, vel::key::kJobOptionsEntryName));
  entry->Add(new GStringAttribute(spec.text, vel::key::kWatermarkText));
  entry->Add(new GStringAttribute(spec.face, vel::key::kWatermarkFontName));
  entry->Add(new GValueAttribute(0, vel::key::kWatermarkCharSet));
  entry->Add(new GValueAttribute(static_cast<std::uint16_t>(spec.style),
                                 vel::key::kWatermarkStyle));
  entry->Add(new GValueAttribute(static_cast<std::uint16_t>(spec.size), vel::key::kWatermarkSize));
  entry->Add(
      new GValueAttribute(static_cast<std::uint16_t>(spec.angle_mode), vel::key::kWatermarkAngle));
  entry->Add(new GValueAttribute(static_cast<std::uint16_t>(spec.custom_angle),
                                 vel::key::kWatermarkCustomAngle));
  // The red, green and blue bytes 0x12, 0x34, 0x56 are packed into the record's colour as
  // 0x563412: red in the low byte and blue in the third, as a COLORREF holds them.
  entry->Add(new GValueAttribute(0x12, vel::key::kWatermarkRed));
  entry->Add(new GValueAttribute(0x34, vel::key::kWatermarkGreen));
  entry->Add(new GValueAttribute(0x56, vel::key::kWatermarkBlue));
  list->Add(entry);
  further->Add(list);
  root->Add(further);
  return root;
}

class PageWatermarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::platform::ResetGdi();
    vel::platform::PrinterDevice device;  // 4858 x 6400 at 600 dpi: portrait
    // The answer the device gives to the escape. It appears again as the fifth input byte of the
    // second escape call.
    device.escape_answer = 0;
    vel::platform::RegisterPrinterDevice(u"Lumavert", device);
    dc_ = CreateDCW(nullptr, u"Lumavert", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    DeleteDC(dc_);
    vel::platform::ResetGdi();
  }

  HDC dc_ = nullptr;
};

TEST_F(PageWatermarkTest, ChoosesTheNamedEntryAndDescribesItsFont) {
  PageWatermark watermark;
  const auto group = DerivedGroup(WatermarkSpec{});
  // Prepare returns 1 both when it finds a watermark and when it turns the watermark off, as the
  // next test shows. Only mode and record tell the two apart.
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  EXPECT_EQ(watermark.mode, kWatermarkEveryPage);
  ASSERT_NE(watermark.record, nullptr);
  const WatermarkTextRecord& r = *watermark.record;
  EXPECT_EQ(std::u16string(r.text.Data(), r.text.Length()), u"DRAFT");
  EXPECT_EQ(r.length, 5);
  EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Arial");
  // Style 1 becomes weight 700 (FW_BOLD), and output precision 4 is OUT_TT_PRECIS.
  EXPECT_EQ(r.font.lfWeight, 700);
  EXPECT_EQ(r.font.lfOutPrecision, 4);
  EXPECT_EQ(r.colour, 0x563412u);
  // The value 168 (0xA8) is the fifth input byte of the first escape in the drawing test.
  EXPECT_EQ(r.escape_value, 168u);
  EXPECT_EQ(r.point_size, 48);
}

TEST_F(PageWatermarkTest, MissingOrInconsistentDataTurnsItOff) {
  struct Case {
    const char* what;
    WatermarkSpec spec;
    bool group = true;
  };
  WatermarkSpec no_pages;
  no_pages.pages = 2;
  WatermarkSpec not_named;
  not_named.named = 1;
  WatermarkSpec no_choice;
  no_choice.chosen = nullptr;
  WatermarkSpec empty_choice;
  empty_choice.chosen = "";
  WatermarkSpec no_match;
  no_match.chosen = "Draf";  // a prefix is no match
  for (const Case& c : {Case{"no group", {}, false}, Case{"pages 2", no_pages},
                        Case{"not drawn by the UI", not_named}, Case{"no name", no_choice},
                        Case{"empty name", empty_choice}, Case{"no entry of that name", no_match}}) {
    SCOPED_TRACE(c.what);
    PageWatermark watermark;
    // mode is set to every-page first, so each case shows that Prepare actively turns the
    // watermark off rather than leaving it at its initial value.
    watermark.mode = kWatermarkEveryPage;
    const auto group = DerivedGroup(c.spec);
    EXPECT_EQ(watermark.Prepare(c.group ? group.get() : nullptr), 1);
    EXPECT_EQ(watermark.mode, kWatermarkNone);
  }
}

TEST_F(PageWatermarkTest, OneEndOfPageDrawsInsideTheEscapeBracket) {
  PageWatermark watermark;
  const auto group = DerivedGroup(WatermarkSpec{});
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  const int live = LiveGdiObjects();
  vel::platform::ClearGdiJournal();
  // DrawPage computes the start point and the font's angle while drawing, so record->x, record->y
  // and the escapement are only checked after it runs.
  EXPECT_EQ(watermark.DrawPage(dc_, 1), 1);
  const auto journal = GdiJournal();
  // The position: the text's centre on the page's centre, turned by 52 degrees.
  SIZE extent{};
  {
    LOGFONTW font = watermark.record->font;
    HFONT probe = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc_, probe);
    GetTextExtentPoint32W(dc_, u"DRAFT", 5, &extent);
    SelectObject(dc_, old);
    DeleteObject(probe);
  }
  const double w = extent.cx / 2.0;
  const double h = extent.cy / 2.0;
  const double a = M_PI - std::atan2(h, w) + 52 * M_PI / 180;
  const int x = static_cast<int>(4858 / 2.0 + std::hypot(w, h) * std::cos(a));
  const int y = static_cast<int>(6400 / 2.0 - std::hypot(w, h) * std::sin(a));
  EXPECT_EQ(watermark.record->x, x);
  EXPECT_EQ(watermark.record->y, y);

  std::vector<std::string> calls;
  for (const auto& line : journal) {
    calls.push_back(line.substr(0, line.find('(')));
  }
  // Each change is paired with a restore. SetTextColor and SetTextCharacterExtra are called again
  // after the text, and the font is deselected and deleted. The escape brackets the single
  // ExtTextOutW, all inside SaveDC/RestoreDC.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "SaveDC", "CreateFontIndirectW", "SelectObject", "SetTextColor",
                       "SetBkMode", "SetTextCharacterExtra", "ExtEscape", "ExtTextOutW",
                       "SelectObject", "DeleteObject", "SetTextColor", "SetTextCharacterExtra",
                       "ExtEscape", "RestoreDC"}));
  ASSERT_EQ(journal.size(), calls.size());
  // Height -400 is 48 points at 600 dpi (48 * 600 / 72), negative so that it gives the character
  // height. Escapement 520 is 52 degrees in tenths of a degree.
  EXPECT_NE(journal[1].find("\"Arial\" height -400 weight 700 escapement 520"), std::string::npos)
      << journal[1];
  EXPECT_NE(journal[7].find("ExtTextOutW(printer \"Lumavert\", " + std::to_string(x) + ", " +
                            std::to_string(y) + ", \"DRAFT\")"),
            std::string::npos)
      << journal[7];
  // The font that DrawPage creates is deleted, so the count of live GDI objects returns to its
  // value before the call.
  EXPECT_EQ(LiveGdiObjects(), live);
  const auto escapes = EscapeCalls();
  ASSERT_EQ(escapes.size(), 2u);
  EXPECT_EQ(escapes[0].escape, 0x303EB8ED);
  // The two escape inputs differ only in the fifth byte. It is 0xA8 going in, and the device's
  // answer (0 on this device) coming back.
  EXPECT_EQ(escapes[0].input,
            (std::vector<std::uint8_t>{0x12, 0x47, 0xC1, 0xCF, 0xA8, 0x00, 0x00, 0x00}));
  EXPECT_EQ(escapes[1].input,
            (std::vector<std::uint8_t>{0x12, 0x47, 0xC1, 0xCF, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(PageWatermarkTest, TheEscapePutsBackWhatItAnswered) {
  vel::platform::PrinterDevice device;
  // A non-zero answer shows that the closing escape carries what the device returned, not a fixed
  // byte.
  device.escape_answer = 77;
  vel::platform::RegisterPrinterDevice(u"Other", device);
  HDC dc = CreateDCW(nullptr, u"Other", nullptr, nullptr);
  PageWatermark watermark;
  const auto group = DerivedGroup(WatermarkSpec{});
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  EXPECT_EQ(watermark.DrawPage(dc, 1), 1);
  const auto escapes = EscapeCalls();
  ASSERT_EQ(escapes.size(), 2u);
  EXPECT_EQ(escapes[1].input,
            (std::vector<std::uint8_t>{0x12, 0x47, 0xC1, 0xCF, 77, 0x00, 0x00, 0x00}));
  DeleteDC(dc);
}

TEST_F(PageWatermarkTest, FirstPageOnlyDrawsOnce) {
  WatermarkSpec spec;
  spec.pages = 1;
  PageWatermark watermark;
  const auto group = DerivedGroup(spec);
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  // pages 1 selects first-page-only mode.
  EXPECT_EQ(watermark.mode, kWatermarkFirstPage);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(watermark.DrawPage(dc_, page), 1);
  }
  // Three pages drew once: a single escape pair.
  EXPECT_EQ(EscapeCalls().size(), 2u);
}

TEST(WatermarkAngleTest, ByMode) {
  // Portrait 4858 x 6400: the diagonal is 52.8 degrees.
  EXPECT_EQ(WatermarkAngle(kWatermarkDiagonalRising, 0, 4858, 6400), 52);
  EXPECT_EQ(WatermarkAngle(kWatermarkDiagonalFalling, 0, 4858, 6400), 360 - 52 - 1);  // 307.2
  EXPECT_EQ(WatermarkAngle(kWatermarkVertical, 0, 4858, 6400), 90);
  EXPECT_EQ(WatermarkAngle(kWatermarkCustomAngle, 33, 4858, 6400), 33);
  EXPECT_EQ(WatermarkAngle(kWatermarkHorizontal, 33, 4858, 6400), 0);
  // An unknown mode falls back to horizontal, and the custom angle is ignored.
  EXPECT_EQ(WatermarkAngle(9, 33, 4858, 6400), 0);
}

TEST_F(PageWatermarkTest, FallingDiagonalStoresTheTurnedAngle) {
  WatermarkSpec spec;
  spec.angle_mode = kWatermarkDiagonalFalling;
  PageWatermark watermark;
  const auto group = DerivedGroup(spec);
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  EXPECT_EQ(watermark.DrawPage(dc_, 1), 1);
  // The falling diagonal's 307 degrees goes into both escapement and orientation as tenths.
  EXPECT_EQ(watermark.record->font.lfEscapement, 3070);
  EXPECT_EQ(watermark.record->font.lfOrientation, 3070);
}

TEST_F(PageWatermarkTest, EmptyTextDrawsNothing) {
  WatermarkSpec spec;
  spec.text = "";
  PageWatermark watermark;
  const auto group = DerivedGroup(spec);
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  vel::platform::ClearGdiJournal();
  EXPECT_EQ(watermark.DrawPage(dc_, 1), 1);
  // With empty text, DrawPage still saves and restores the DC and returns 1, but it makes no
  // escape and no other GDI call.
  EXPECT_TRUE(EscapeCalls().empty());
  for (const auto& line : GdiJournal()) {
    EXPECT_TRUE(line.rfind("SaveDC", 0) == 0 || line.rfind("RestoreDC", 0) == 0) << line;
  }
}

// A text longer than the page's diagonal is drawn smaller, whole on the line across the page:
// its start point stays on the page, where the device's coordinates reach.
TEST_F(PageWatermarkTest, ATextLongerThanThePageIsMadeToFitIt) {
  // One hundred W's at 48 points are far wider than the page's diagonal, hypot(4858, 6400) ≈ 8035.
  // At 300 points the font must shrink even more.
  const std::string long_text(100, 'W');
  for (const int size : {48, 300}) {
    SCOPED_TRACE(size);
    WatermarkSpec spec;
    spec.text = long_text.c_str();
    spec.size = size;
    PageWatermark watermark;
    const auto group = DerivedGroup(spec);
    ASSERT_EQ(watermark.Prepare(group.get()), 1);
    EXPECT_EQ(watermark.DrawPage(dc_, 1), 1);
    LOGFONTW font = watermark.record->font;
    HFONT probe = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc_, probe);
    SIZE extent{};
    const std::u16string text(long_text.begin(), long_text.end());
    GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &extent);
    SelectObject(dc_, old);
    DeleteObject(probe);
    EXPECT_LE(extent.cx, std::hypot(4858.0, 6400.0));
    // The fitted width must land within the top tenth below the diagonal. The text is scaled to
    // fit, not merely cut down.
    EXPECT_GT(extent.cx, std::hypot(4858.0, 6400.0) * 0.9);
    // The start point is a corner of the text's box, on the page within the text's height.
    EXPECT_GE(watermark.record->x, -extent.cy);
    EXPECT_LE(watermark.record->x, 4858 + extent.cy);
    EXPECT_GE(watermark.record->y, -extent.cy);
    EXPECT_LE(watermark.record->y, 6400 + extent.cy);
  }
}

TEST_F(PageWatermarkTest, LongFaceNamesAreCutToTheFaceField) {
  WatermarkSpec spec;
  spec.face = "An Exceedingly Long Typeface Name Of Forty Characters";
  PageWatermark watermark;
  const auto group = DerivedGroup(spec);
  ASSERT_EQ(watermark.Prepare(group.get()), 1);
  const LOGFONTW& font = watermark.record->font;
  // The 31 characters kept plus the terminator fill the 32-character lfFaceName.
  EXPECT_EQ(std::u16string(font.lfFaceName), u"An Exceedingly Long Typeface Na");
  EXPECT_EQ(font.lfFaceName[31], 0);
}

TEST_F(PageWatermarkTest, WithoutARecordNothingIsDrawn) {
  PageWatermark watermark;
  watermark.mode = kWatermarkEveryPage;
  // When Prepare never ran there is no record, so DrawPage returns 0 and makes no escape, even
  // though the mode says every page.
  EXPECT_EQ(watermark.DrawPage(dc_, 1), 0);
  EXPECT_TRUE(EscapeCalls().empty());
}

}  // namespace

// The Basics tab on velui's real document sheet, driven by the scripted user: copies typed and
// stepped, the orientation buttons with duplex following, the page preview clicked, its cursor
// and right click, About and the banner opening the About dialog; the record after OK, and the
// caller's record after Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GValueAttribute.h"
#include "platform/CallLog.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/resources.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tests/support/FwFinishingParts.h"
#include "tests/support/PngCheck.h"
#include "tests/winnt40/VeluiFixture.h"
#include "ui/pages/BasicsControls.h"
#include "ui/pages/PreviewControl.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;



// The preview's sheet in a painted page: its width and height through the middle of the square
// the picture is drawn in (the sheet is centred there), from the middle out to the face colour.
struct Extent {
  int width = 0;
  int height = 0;
};
Extent SheetExtent(const platform::Image& picture, const RECT& preview) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const int side = std::min(preview.right - preview.left, preview.bottom - preview.top);
  const int cx = preview.left + side / 2;
  const int cy = preview.top + side / 2;
  int left = cx;
  while (left > preview.left && picture.At(left - 1, cy) != face) {
    --left;
  }
  int right = cx;
  while (right < preview.right - 1 && picture.At(right + 1, cy) != face) {
    ++right;
  }
  int top = cy;
  while (top > preview.top && picture.At(cx, top - 1) != face) {
    --top;
  }
  int bottom = cy;
  while (bottom < preview.bottom - 1 && picture.At(cx, bottom + 1) != face) {
    ++bottom;
  }
  return Extent{right - left, bottom - top};
}

class VeluiBasicsTest : public VeluiSheetFixture {
 protected:
  // The printer has the duplex unit: two-sided printing follows the orientation.
  void AdjustModel(MPersistentComposite& model) override {
    ASSERT_TRUE(SetFinishingHardware(model, 1, 0));
  }
  static std::uint16_t Value(GPropertyPage& page, std::uint32_t key) {
    return page.Session()->GetSettings().ValueOr(key, 0xffff);
  }
  // A check of the About dialog: centred over the page's sheet, ended with OK.
  void ExpectAbout(const std::string& file) {
    user_.OnDialog(IDD_ABOUT, [this, file](ScriptedUser& user) {
      HWND dialog = user.Target();
      HWND parent = GetParent(dialog);
      RECT outer{};
      RECT own{};
      GetWindowRect(parent, &outer);
      GetWindowRect(dialog, &own);
      EXPECT_LE(std::abs((outer.left + outer.right) - (own.left + own.right)), 1);
      EXPECT_LE(std::abs((outer.top + outer.bottom) - (own.top + own.bottom)), 1);
      ++about_shown_;
      if (!file.empty()) {
        EXPECT_TRUE(platform::WritePng(platform::PaintWindowTree(dialog), file));
        files_.push_back(file);
      }
      EXPECT_TRUE(user.Ok());
      return true;
    });
  }

  std::vector<std::string> files_;
  int about_shown_ = 0;
};

TEST_F(VeluiBasicsTest, CopiesOrientationPreviewAndAbout) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size());
  Extent landscape_sheet;
  Extent portrait_sheet;
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Basics"));
    HWND window = user.Target();
    GPropertyPage* page = PageOf(window);
    ASSERT_NE(page, nullptr);
    std::int16_t maximum = 0;
    ASSERT_EQ(page->Session()->GetConfiguration().GetRangeMaximum(vel::key::kCopiesLimit, &maximum),
              1);
    ASSERT_GT(maximum, 2);

    // Typed numbers: too large is refused with the range and the count stays; the largest is
    // taken and the arrows stop there; 1 and 2 switch the labels.
    const std::string largest = std::to_string(maximum);
    const std::u16string largest_text(largest.begin(), largest.end());
    user.ExpectMessageBox(u"The number of copies is a whole number from 1 to " + largest_text +
                              u".  Please type a number in that range, in digits only.",
                          u"Number Out of Range", 0x10, IDOK);
    EXPECT_TRUE(user.Set(IDC_COPIES_EDIT, u"99999"));
    EXPECT_TRUE(user.Leave(IDC_COPIES_EDIT));
    EXPECT_EQ(user.PendingMessageBoxes(), 0U);
    EXPECT_EQ(Value(*page, vel::key::kRequestedCopies), 1);
    EXPECT_TRUE(user.Set(IDC_COPIES_EDIT, largest_text));
    EXPECT_TRUE(user.Leave(IDC_COPIES_EDIT));
    EXPECT_EQ(Value(*page, vel::key::kRequestedCopies), maximum);
    EXPECT_TRUE(user.Step(IDC_COPIES_UPDOWN, 1));
    EXPECT_EQ(Value(*page, vel::key::kRequestedCopies), maximum);  // clamped, no wrap
    EXPECT_TRUE(user.Set(IDC_COPIES_EDIT, u"1"));
    EXPECT_TRUE(user.Leave(IDC_COPIES_EDIT));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_COPIES_SINGULAR)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_COPIES_PLURAL)));
    EXPECT_TRUE(user.Step(IDC_COPIES_UPDOWN, -1));
    EXPECT_EQ(Value(*page, vel::key::kRequestedCopies), 1);
    EXPECT_TRUE(user.Step(IDC_COPIES_UPDOWN, 1));
    EXPECT_EQ(Value(*page, vel::key::kRequestedCopies), 2);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_COPIES_SINGULAR)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_COPIES_PLURAL)));
    EXPECT_TRUE(user.Set(IDC_COPIES_EDIT, u"3"));
    EXPECT_TRUE(user.Leave(IDC_COPIES_EDIT));
    EXPECT_EQ(Value(*page, vel::key::kRequestedCopies), 3);

    // Portrait to landscape swaps duplex 1 to 2; "Rotated" chooses 270, unticking it 90.
    EXPECT_EQ(Value(*page, vel::key::kOrientation), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_ROTATED)));
    ASSERT_EQ(page->Session()->GetSettings().SetValue(vel::key::kDuplex, 1), 1);
    EXPECT_TRUE(user.Click(IDC_LANDSCAPE));
    EXPECT_EQ(Value(*page, vel::key::kOrientation), 90);
    EXPECT_EQ(Value(*page, vel::key::kDuplex), 2);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_ROTATED)));
    EXPECT_TRUE(user.Check(IDC_ROTATED, true));
    EXPECT_EQ(Value(*page, vel::key::kOrientation), 270);
    EXPECT_EQ(Value(*page, vel::key::kDuplex), 2);  // landscape to landscape
    EXPECT_TRUE(user.Check(IDC_ROTATED, false));
    EXPECT_EQ(Value(*page, vel::key::kOrientation), 90);
    ASSERT_EQ(page->Session()->GetSettings().SetValue(vel::key::kDuplex, 0), 1);

    // The preview shows a landscape sheet; a click on the paper turns it upright.
    const RECT preview = ItemInPicture(window, IDC_PAGE_PREVIEW);
    platform::Image picture = platform::PaintWindowTree(window);
    landscape_sheet = SheetExtent(picture, preview);
    EXPECT_TRUE(platform::WritePng(picture, root_.File("basics-landscape.png")));
    files_.push_back(root_.File("basics-landscape.png"));
    HWND button = GetDlgItem(window, IDC_PAGE_PREVIEW);
    RECT client{};
    GetClientRect(button, &client);
    const int side = std::min(client.right, client.bottom);
    const POINT middle{side / 2, side / 2};
    platform::ClearCallLog();
    EXPECT_TRUE(user.MouseMove(IDC_PAGE_PREVIEW, middle));
    EXPECT_EQ(LastCursorSet(), "SetCursor(cursor " + std::to_string(IDCUR_HAND) + ")");
    EXPECT_EQ(GetClassLongPtrW(button, GCLP_HCURSOR),
              reinterpret_cast<ULONG_PTR>(
                  LoadCursorW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDCUR_HAND))));
    EXPECT_TRUE(user.MouseMove(IDC_PAGE_PREVIEW, POINT{1, 1}));
    EXPECT_EQ(GetClassLongPtrW(button, GCLP_HCURSOR), 0U);
    EXPECT_TRUE(user.MouseClick(IDC_PAGE_PREVIEW, middle));
    EXPECT_EQ(Value(*page, vel::key::kOrientation), 0);
    picture = platform::PaintWindowTree(window);
    portrait_sheet = SheetExtent(picture, preview);
    EXPECT_TRUE(platform::WritePng(picture, root_.File("basics-portrait.png")));
    files_.push_back(root_.File("basics-portrait.png"));

    // A right click is swallowed; a click outside both areas changes nothing.
    EXPECT_TRUE(user.RightClick(IDC_PAGE_PREVIEW, middle));
    EXPECT_EQ(page->Session()->GetUIState().ValueOr(pages::kPreviewContextKey, 9), 0);
    EXPECT_TRUE(user.MouseClick(IDC_PAGE_PREVIEW, POINT{1, 1}));
    EXPECT_EQ(Value(*page, vel::key::kOrientation), 0);

    // About and the banner open the About dialog centred over the sheet.
    ExpectAbout(root_.File("about.png"));
    EXPECT_TRUE(user.Click(IDC_ABOUT));
    ExpectAbout("");
    EXPECT_TRUE(user.Click(IDC_BANNER));
    EXPECT_EQ(about_shown_, 2);
    // Every document tab carries the banner: painted from the bitmap, a click opens About.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const char16_t* title : {u"Finishing", u"Effects", u"Paper", u"Destination", u"Basics"}) {
      ASSERT_TRUE(user.ActivatePage(title));
      HWND tab = user.Target();
      int banners = 0;
      for (const auto& wrapper : PageOf(tab)->Wrappers()) {
        banners += dynamic_cast<pages::GBannerWrapper*>(wrapper.get()) != nullptr ? 1 : 0;
      }
      EXPECT_EQ(banners, 1);
      const RECT banner = ItemInPicture(tab, IDC_BANNER);
      const platform::Image painted = platform::PaintWindowTree(tab);
      int coloured = 0;
      for (int x = banner.left; x < banner.right; ++x) {
        coloured += painted.At(x, (banner.top + banner.bottom) / 2) != face ? 1 : 0;
      }
      EXPECT_GT(coloured, (banner.right - banner.left) / 2);
      ExpectAbout("");
      EXPECT_TRUE(user.Click(IDC_BANNER));
    }
    EXPECT_EQ(about_shown_, 7);
    EXPECT_TRUE(user.Ok());
  });
  std::u16string name = Name();
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_GT(landscape_sheet.height, 20);
  EXPECT_GT(landscape_sheet.width, landscape_sheet.height);
  EXPECT_GT(portrait_sheet.height, portrait_sheet.width);
  EXPECT_EQ(AsRecord(out)->dmCopies, 3);
  EXPECT_EQ(AsRecord(out)->dmOrientation, 1);
  GDocumentSettingsBase reader(nullptr);
  const std::unique_ptr<GAttributeComposite> saved(
      reader.RestoreObject(out.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
  ASSERT_NE(saved, nullptr);
  const auto* orientation =
      dynamic_cast<const GValueAttribute*>(saved->FindByKey(vel::key::kOrientation));
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(orientation->GetValue(), 0);

  // Cancel after the same changes leaves the caller's record as it was, and the Quick Sets pool,
  // which the sheet did not change, is not written again.
  platform::ClearCallLog();
  std::vector<std::uint8_t> kept(out.size(), 0x5a);
  std::vector<std::uint8_t> untouched = kept;
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Basics"));
    EXPECT_TRUE(user.Set(IDC_COPIES_EDIT, u"7"));
    EXPECT_TRUE(user.Leave(IDC_COPIES_EDIT));
    EXPECT_TRUE(user.Click(IDC_LANDSCAPE));
    EXPECT_TRUE(user.Cancel());
  });
  EXPECT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(kept),
                                AsRecord(out), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDCANCEL);
  EXPECT_EQ(kept, untouched);
  const std::vector<std::string> log = platform::CallLogSnapshot();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.rfind("SetPrinterDataW(", 0) == 0 &&
                                   line.find(", QuicksetPool,") != std::string::npos;
                          }),
            0);

  ASSERT_EQ(files_.size(), 3U);
  ExpectPngcheckAccepts(files_);
}

}  // namespace
}  // namespace vel::test

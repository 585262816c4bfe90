// The Paper and Effects tabs through velui's real document sheet on the default model's printer:
// the size, source and type chosen, a different paper for the first page, printing on another
// paper with scale to fit and the scale by the scroll bar reach the record written out after OK;
// Cancel after the same choices leaves the record and the printer's store as they were; the
// painted pages and the Custom Paper Size dialog make valid pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/profile.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/winnt40/VeluiFixture.h"

namespace vel::test {
namespace {

namespace k = vel::key;
using platform::ScriptedUser;

// The pixels of an item in the painted window that differ from the colour at its corner.
int MarkedPixels(const platform::Image& image, HWND window, int item) {
  const RECT rect = ItemInPicture(window, item);
  const COLORREF corner = image.At(rect.left, rect.top);
  int marked = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      marked += image.At(x, y) != corner ? 1 : 0;
    }
  }
  return marked;
}

class PaperEffectsSheetTest : public VeluiSheetFixture {
 protected:
  void SetUp() override {
    VeluiSheetFixture::SetUp();
    platform::SetProfileString(u"intl", u"iMeasure", u"1");
  }
  // The Paper tab: Legal from Manual Feed on the chosen type, then a different paper for the
  // first page with Middle Tray for the other pages (the strip's second tab, by the right key).
  void PaperScript(ScriptedUser& user, std::vector<platform::Image>* pictures) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    HWND page = user.Target();
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"Legal"));
    EXPECT_EQ(ItemText(page, IDC_SIZE_TEXT), u"8.5 by 14 inches");
    ASSERT_TRUE(user.SelectText(IDC_SOURCE_COMBO, u"Manual Feed"));
    ASSERT_TRUE(user.SelectText(IDC_TYPE_COMBO, u"Bond"));
    TickAndProbe(user, IDC_FIRST_PAGE_CHECK, true, pictures);
    ASSERT_TRUE(user.Key(IDC_PAGE_TABS, VK_RIGHT));
    ASSERT_TRUE(user.SelectText(IDC_SOURCE_COMBO, u"Middle Tray"));
    const platform::Image paper = platform::PaintWindowTree(page);
    // The strip shows its two tabs.
    EXPECT_GT(MarkedPixels(paper, page, IDC_PAGE_TABS), 0);
    pictures->push_back(paper);
  }

  // The Effects tab: the document printed on A4 with Scale to Fit (which shows `fitted`), then
  // printed on its own paper (`own`) again at 80 % of its size, set by two page steps of the
  // scroll bar.
  void EffectsScript(ScriptedUser& user, std::u16string_view fitted, std::u16string_view own,
                     std::vector<platform::Image>* pictures) {
    ASSERT_TRUE(user.ActivatePage(u"Effects"));
    HWND page = user.Target();
    EXPECT_EQ(ItemText(page, IDC_PRINT_DOCUMENT_ON), u"Print Document On:");
    EXPECT_EQ(ItemText(page, IDC_SCALE_EDIT), u"100");
    TickAndProbe(user, IDC_PRINT_DOCUMENT_ON, true, pictures);
    ASSERT_TRUE(user.SelectText(IDC_PRINT_ON_COMBO, u"A4"));
    TickAndProbe(user, IDC_SCALE_TO_FIT, true, pictures);
    EXPECT_EQ(ItemText(page, IDC_SCALE_EDIT), fitted);
    // The picture shows its strip.
    EXPECT_GT(MarkedPixels(pictures->back(), page, IDC_EFFECTS_PICTURE), 0);
    TickAndProbe(user, IDC_PRINT_DOCUMENT_ON, false, pictures);
    EXPECT_EQ(ItemText(page, IDC_SCALE_EDIT), u"100");
    EXPECT_EQ(ItemText(page, IDC_PRINT_ON_COMBO), own);
    ASSERT_TRUE(user.Scroll(IDC_SCALE_BAR, SB_PAGELEFT));
    ASSERT_TRUE(user.Scroll(IDC_SCALE_BAR, SB_PAGELEFT));
    EXPECT_EQ(ItemText(page, IDC_SCALE_EDIT), u"80");
    pictures->push_back(platform::PaintWindowTree(page));
  }
};

TEST_F(PaperEffectsSheetTest, PaperChoicesReachTheRecord) {
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& user) {
    HWND dialog = user.Target();
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"8.50");
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_EDIT), u"14.00");
    pictures.push_back(platform::PaintWindowTree(dialog));
    ASSERT_TRUE(user.Click(8));
  });
  user_.OnSheet([&](ScriptedUser& user) {
    PaperScript(user, &pictures);
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  EXPECT_EQ(AsRecord(out)->dmPaperSize, 5) << "Legal";
  EXPECT_EQ(AsRecord(out)->dmDefaultSource, 262) << "Manual Feed";
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kTraySelection), 18);
  EXPECT_EQ(ValueIn(*saved, k::kLaterPagesTraySelection), 3);
  EXPECT_EQ(ValueIn(*saved, k::kUseLaterPagesTray), 1);
  EXPECT_EQ(StringIn(*saved, k::kFirstPageMediaType), "Bond");
  WritePictures(pictures, root_.File("paper"));
}

// Automatic selection is a source the user can choose: the record written out names the
// automatic bin (7), and the sheet opened over that record shows it chosen again.
TEST_F(PaperEffectsSheetTest, AutomaticSelectionRoundTripsThroughTheRecord) {
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    ASSERT_TRUE(user.SelectText(IDC_SOURCE_COMBO, u"Auto Select"));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  EXPECT_EQ(AsRecord(out)->dmDefaultSource, 7);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kTraySelection), 19);
  EXPECT_EQ(ValueIn(*saved, k::kLaterPagesTraySelection), 19);

  std::u16string shown;
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    shown = ItemText(user.Target(), IDC_SOURCE_COMBO);
    EXPECT_TRUE(user.Cancel());
  });
  (void)RunDocumentSheet(IDCANCEL, out);
  EXPECT_EQ(shown, u"Auto Select");
}

TEST_F(PaperEffectsSheetTest, PrintingOnAnotherPaperAndTheScaleReachTheRecord) {
  std::vector<platform::Image> pictures;
  user_.OnSheet([&](ScriptedUser& user) {
    // Letter, 5100 x 6600 pixels, on A4's 4960 x 7016 at 600 dpi.
    EffectsScript(user, u"97", u"Letter", &pictures);
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kSecondMediaRequest), 0);
  EXPECT_EQ(ValueIn(*saved, k::kScaleToFit), 1);
  EXPECT_EQ(ValueIn(*saved, k::kSecondMediaPaperId), 23);
  EXPECT_EQ(ValueIn(*saved, k::kScalePercentage), 80);
  WritePictures(pictures, root_.File("effects"));
}

// Deleting the custom paper that the document is printed on falls back to Letter.
TEST_F(PaperEffectsSheetTest, DeletingThePaperPrintedOnFallsBackToLetter) {
  int opened = 0;
  user_.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& user) {
    if (++opened == 1) {
      ASSERT_TRUE(user.Set(IDC_PAPER_NAME_COMBO, u"Fit"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    } else {
      ASSERT_TRUE(user.SelectText(IDC_PAPER_NAME_COMBO, u"Fit"));
      ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    }
    ASSERT_TRUE(user.Click(8));
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"Letter"));
    ASSERT_TRUE(user.ActivatePage(u"Effects"));
    ASSERT_TRUE(user.Check(IDC_PRINT_DOCUMENT_ON, true));
    ASSERT_TRUE(user.SelectText(IDC_PRINT_ON_COMBO, u"Fit"));
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    ASSERT_TRUE(user.ActivatePage(u"Effects"));
    EXPECT_EQ(ItemText(user.Target(), IDC_PRINT_ON_COMBO), u"Letter");
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(UserForms(OpenPrinter()).empty());
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kSecondMediaRequest), 1);
  EXPECT_EQ(ValueIn(*saved, k::kSecondMediaPaperId), 1);
}

// Custom papers are the spooler's forms: the one saved stays after Cancel, everything else is
// as it was.
TEST_F(PaperEffectsSheetTest, CancelLeavesTheRecordAndTheStore) {
  KeepStore();
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& user) {
    ASSERT_TRUE(user.Click(IDC_PAPER_NAME_ACTION));
    ASSERT_TRUE(user.Click(8));
  });
  user_.OnSheet([&](ScriptedUser& user) {
    PaperScript(user, &pictures);
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    // The paper saved from Legal (5100 x 8400 pixels) has become the document's paper.
    EffectsScript(user, u"83", u"Untitled", &pictures);
    EXPECT_TRUE(user.Cancel());
  });
  const std::vector<std::uint8_t> in = DefaultRecord();
  EXPECT_EQ(RunDocumentSheet(IDCANCEL, in), in);
  ExpectStoreKept();
  // Legal, as the dialog opened with it.
  EXPECT_EQ(UserForms(OpenPrinter()), (std::vector<Form>{{u"Untitled", 215900, 355600}}));
}

}  // namespace
}  // namespace vel::test

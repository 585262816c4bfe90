// The Paper tab, the Custom Paper Size dialog and the Effects tab's picture through velui's real
// document sheet on a printer whose model has the paper keys: the size and source chosen reach
// the record written out after OK, and the painted pages and dialog make valid pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/MPersistentComposite.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/profile.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/support/FwConfigureParts.h"
#include "tests/winnt40/VeluiFixture.h"
#include "tools/veldata/DriverData.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

std::u16string ItemText(HWND dialog, int id) {
  char16_t text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

// Writes the picture and has pngcheck read it (when installed).
void CheckPicture(const platform::Image& image, const std::string& name) {
  const std::string path = ::testing::TempDir() + name;
  ASSERT_TRUE(platform::WritePng(image, path));
  if (std::system("command -v pngcheck > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0) << path;
  }
}

// The pixels of an item in the painted window that differ from the colour at its corner.
int MarkedPixels(const platform::Image& image, HWND window, int item) {
  RECT window_rect{};
  RECT item_rect{};
  GetWindowRect(window, &window_rect);
  GetWindowRect(GetDlgItem(window, item), &item_rect);
  const int left = item_rect.left - window_rect.left;
  const int top = item_rect.top - window_rect.top;
  const COLORREF corner = image.At(left, top);
  int marked = 0;
  for (int y = top; y < item_rect.bottom - window_rect.top; ++y) {
    for (int x = left; x < item_rect.right - window_rect.left; ++x) {
      marked += image.At(x, y) != corner ? 1 : 0;
    }
  }
  return marked;
}

class PaperEffectsSheetTest : public VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_TRUE(AddConfigureParts(*model));
    ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
    platform::ResetWindowing();
    platform::ResetGdi();
    platform::SetProfileString(u"intl", u"iMeasure", u"1");
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    platform::ResetWindowing();
    platform::ResetGdi();
    VeluiFixture::TearDown();
  }
  ScriptedUser user_;
  std::vector<std::string> errors_;
};

TEST_F(PaperEffectsSheetTest, SizeAndSourceReachTheRecord) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size());
  user_.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& user) {
    HWND dialog = user.Target();
    EXPECT_EQ(ItemText(dialog, IDC_WIDTH_EDIT), u"8.50");
    EXPECT_EQ(ItemText(dialog, IDC_HEIGHT_EDIT), u"14.00");
    CheckPicture(platform::PaintWindowTree(dialog), "custom_paper.png");
    ASSERT_TRUE(user.Click(8));
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    HWND page = user.Target();
    ASSERT_TRUE(user.SelectText(IDC_SIZE_COMBO, u"Legal"));
    EXPECT_EQ(ItemText(page, IDC_SIZE_TEXT), u"8.5 by 14 inches");
    ASSERT_TRUE(user.SelectText(IDC_SOURCE_COMBO, u"Manual Feed"));
    ASSERT_TRUE(user.Click(IDC_CUSTOM_BUTTON));
    const platform::Image paper = platform::PaintWindowTree(page);
    CheckPicture(paper, "paper_tab.png");
    // The tab strip shows its one tab.
    EXPECT_GT(MarkedPixels(paper, page, IDC_PAGE_TABS), 0);

    ASSERT_TRUE(user.ActivatePage(u"Effects"));
    const platform::Image effects = platform::PaintWindowTree(user.Target());
    CheckPicture(effects, "effects_tab.png");
    EXPECT_GT(MarkedPixels(effects, user.Target(), IDC_EFFECTS_PICTURE), 0);
    EXPECT_EQ(ItemText(user.Target(), IDC_PRINT_DOCUMENT_ON), u"Print Document On:");
    EXPECT_TRUE(user.Ok());
  });
  std::u16string name = Name();
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(AsRecord(out)->dmPaperSize, 5) << "Legal";
  EXPECT_NE(AsRecord(out)->dmDefaultSource, AsRecord(in)->dmDefaultSource);
}

}  // namespace
}  // namespace vel::test

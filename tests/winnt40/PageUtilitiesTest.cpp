// The page utilities: the name prompt on velres's dialog, the resource module's users, and the
// transparent bitmap drawing.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GGetStringDialog.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

// Each test resets the windowing and GDI state and collects every error the scripted user reports;
// TearDown fails the test if any was collected.
class PageUtilitiesTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    platform::ResetWindowing();
    platform::ResetGdi();
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    platform::ResetWindowing();
    platform::ResetGdi();
    // gtest builds the message only when the expectation fails, so front() is read only when there
    // is an error.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    UiSessionTest::TearDown();
  }

  // Reads the OK button of the dialog the script is driving.
  bool OkEnabled(ScriptedUser& user) {
    return IsWindowEnabled(GetDlgItem(user.Target(), IDC_OK)) != FALSE;
  }

  ScriptedUser user_;
  std::vector<std::string> errors_;
};

TEST_F(PageUtilitiesTest, NamePromptAcceptsOnlyANameWithText) {
  // Whitespace alone and an empty name keep OK disabled; a name with text enables it, and the
  // surrounding spaces are kept in the result.
  user_.OnDialog(IDD_QUICK_SET_NAME, [this](ScriptedUser& user) {
    char16_t prompt[256] = {};
    GetDlgItemTextW(user.Target(), IDC_NAME_PROMPT, prompt, 256);
    EXPECT_EQ(std::u16string(prompt), LoadResourceString(IDS_QUICK_SET_PROMPT));
    EXPECT_FALSE(OkEnabled(user));
    ASSERT_TRUE(user.Set(IDC_NAME_EDIT, u"   "));
    EXPECT_FALSE(OkEnabled(user));
    ASSERT_TRUE(user.Set(IDC_NAME_EDIT, u"  My Set "));
    EXPECT_TRUE(OkEnabled(user));
    ASSERT_TRUE(user.Set(IDC_NAME_EDIT, u""));
    EXPECT_FALSE(OkEnabled(user));
    ASSERT_TRUE(user.Set(IDC_NAME_EDIT, u"  My Set "));
    EXPECT_TRUE(user.Click(IDC_OK));
  });
  // The handler is registered first so it is in place when Run shows the dialog.
  GGetStringDialog dialog(nullptr, IDS_QUICK_SET_PROMPT);
  EXPECT_EQ(dialog.Run(), IDC_OK);
  EXPECT_EQ(dialog.Text(), u"  My Set ");

  user_.OnDialog(IDD_QUICK_SET_NAME, [](ScriptedUser& user) {
    ASSERT_TRUE(user.Set(IDC_NAME_EDIT, u"Dropped"));
    EXPECT_TRUE(user.Click(IDC_CANCEL));
  });
  GGetStringDialog cancelled(nullptr, IDS_QUICK_SET_PROMPT);
  EXPECT_EQ(cancelled.Run(), IDC_CANCEL);
  // Cancel still leaves the typed text in the dialog.
  EXPECT_EQ(cancelled.Text(), u"Dropped");
}

TEST_F(PageUtilitiesTest, ResourceModuleStaysWhileItHasUsers) {
  // Each LoadResourceModule adds a user and returns the same handle without a further module load;
  // each FreeResourceModule removes one. Starting from u users, two loads give u + 2, then one
  // free gives u + 1 and another gives u again.
  const std::uint16_t users = ResourceModuleUsers();
  ASSERT_GE(users, 1);  // the fixture's load
  HMODULE module = GetResourceModule();
  const int loads = platform::ModuleLoadCount(module);
  EXPECT_EQ(LoadResourceModule(u"velres.dll"), module);
  EXPECT_EQ(LoadResourceModule(u"velres.dll"), module);
  FreeResourceModule();
  EXPECT_EQ(ResourceModuleUsers(), users + 1);
  EXPECT_EQ(GetResourceModule(), module);
  EXPECT_EQ(platform::ModuleLoadCount(module), loads);  // loaded once for all its users
  EXPECT_FALSE(LoadResourceString(IDS_FEATURE_TIP).empty());
  FreeResourceModule();
  EXPECT_EQ(ResourceModuleUsers(), users);
  EXPECT_EQ(platform::ModuleLoadCount(module), loads);
}

TEST_F(PageUtilitiesTest, MissingBitmapHasNoSize) {
  // Resource 1 has no bitmap, so its size is empty.
  const RECT missing = GetResourceBitmapSize(1);
  EXPECT_EQ(missing.right - missing.left, 0);
  const RECT tip = GetResourceBitmapSize(IDB_TIP_UP);
  EXPECT_GT(tip.right, 0);
  EXPECT_GT(tip.bottom, 0);
  // Both 8 and 16 are inside the range; 17 is outside it.
  EXPECT_TRUE(IsPaperCodeBetween8And16(8));
  EXPECT_TRUE(IsPaperCodeBetween8And16(16));
  EXPECT_FALSE(IsPaperCodeBetween8And16(17));
}

// The bitmap over the background: the area of its corner colour that touches the corner (4-way)
// is the background's; every other pixel is the bitmap's.
platform::Image Transparent(const platform::Image& bitmap, COLORREF background) {
  platform::Image out = bitmap;
  const COLORREF corner = bitmap.At(0, 0);
  std::vector<bool> seen(bitmap.pixels.size(), false);
  std::deque<std::pair<int, int>> queue{{0, 0}};
  seen[0] = true;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    out.pixels[static_cast<std::size_t>(y) * bitmap.width + x] = background;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      const int nx = x + step[0];
      const int ny = y + step[1];
      if (nx < 0 || ny < 0 || nx >= bitmap.width || ny >= bitmap.height) {
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(ny) * bitmap.width + nx;
      if (!seen[at] && bitmap.pixels[at] == corner) {
        seen[at] = true;
        queue.emplace_back(nx, ny);
      }
    }
  }
  return out;
}

TEST_F(PageUtilitiesTest, TransparentBitmapKeepsTheBackgroundAroundIt) {
  DialogTemplateBuilder page(WS_POPUP | WS_VISIBLE, u"Picture", 0, 0, 60, 40);
  HWND window = CreateDialogIndirectParamW(
      nullptr, static_cast<LPCDLGTEMPLATEW>(page.Template()), nullptr,
      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  constexpr COLORREF kBackground = RGB(200, 30, 40);
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(kBackground);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
  // The count is taken after the background brush is deleted, so the final check covers only the
  // bitmap drawing.
  const int objects = platform::LiveGdiObjects();

  DrawResourceBitmap(window, IDB_TIP_UP, 0, BitmapAlignment::kCentre, BitmapMode::kTransparent);

  // The bitmap is loaded again only to build the expected picture, and is deleted before the
  // object count is compared.
  HBITMAP source = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(IDB_TIP_UP));
  const platform::Image bitmap = platform::BitmapImage(source);
  DeleteObject(source);
  ASSERT_GT(bitmap.width, 0);
  const platform::Image expected = Transparent(bitmap, kBackground);
  // The test expects centring at the integer half of the spare room; for example a 90-pixel-wide
  // client and a 32-pixel bitmap put the left edge at 29.
  POINT origin{(client.right - bitmap.width) / 2, (client.bottom - bitmap.height) / 2};
  // PageImage is given screen coordinates, so the client origin is converted.
  ClientToScreen(window, &origin);
  const platform::Image drawn = platform::PageImage(
      RECT{origin.x, origin.y, origin.x + bitmap.width, origin.y + bitmap.height});
  ASSERT_EQ(drawn.width, bitmap.width);
  ASSERT_EQ(drawn.height, bitmap.height);
  int differences = 0;
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
    differences += drawn.pixels[i] != expected.pixels[i] ? 1 : 0;
  }
  EXPECT_EQ(differences, 0);
  // Some pixels of each kind, so that the comparison means something.
  EXPECT_NE(std::count(expected.pixels.begin(), expected.pixels.end(), kBackground), 0);
  EXPECT_NE(std::count(expected.pixels.begin(), expected.pixels.end(), kBackground),
            static_cast<std::ptrdiff_t>(expected.pixels.size()));
  // Just outside the bitmap the background is untouched.
  const platform::Image left =
      platform::PageImage(RECT{origin.x - 1, origin.y, origin.x, origin.y + 1});
  EXPECT_EQ(left.At(0, 0), kBackground);
  EXPECT_EQ(platform::LiveGdiObjects(), objects);
  for (const std::string& fault : platform::GdiFaults()) {
    ADD_FAILURE() << fault;
  }
}

}  // namespace
}  // namespace vel::test

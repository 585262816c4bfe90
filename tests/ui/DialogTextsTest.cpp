// Every text of the resource module's pages and dialogs, as the platform shows it: a label, check
// box or radio button holds its whole text (after the box), and no other item covers the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/gdi/wingdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/support/ResourceDecoder.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

constexpr std::uint16_t kButtonClass = 0x80;
constexpr std::uint16_t kStaticClass = 0x82;
// A check box's or radio button's square and the gap before its text, in pixels.
constexpr LONG kBoxAndGap = 17;

INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

RECT ItemRect(HWND dialog, HWND item) {
  RECT rect{};
  GetWindowRect(item, &rect);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  return {rect.left - frame.left, rect.top - frame.top, rect.right - frame.left,
          rect.bottom - frame.top};
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

class DialogTextsTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    platform::ResetWindowing();
  }
  void TearDown() override {
    platform::ResetWindowing();
    UiSessionTest::TearDown();
  }
};

TEST_F(DialogTextsTest, NoTextIsCutOrCovered) {
  HMODULE module = vel::GetResourceModule();
  ASSERT_NE(module, nullptr);
  // A page is a child dialog: a plain frame stands for the sheet.
  DialogTemplateBuilder sheet(WS_POPUP | WS_VISIBLE, u"Sheet", 0, 0, 340, 240);
  HWND frame = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(sheet.Template()),
                                          nullptr, PlainProc, 0);
  ASSERT_NE(frame, nullptr);
  for (const int id : {IDD_BASICS, IDD_PAPER, IDD_FINISHING, IDD_DESTINATION, IDD_WATERMARK_DETAILS,
                       IDD_EFFECTS, IDD_CONFIGURE, IDD_CUSTOM_PAPER, IDD_QUALITY_DETAILS, IDD_DEBUG,
                       IDD_JOB_RETENTION, IDD_QUICK_SET_NAME, IDD_ABOUT}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    DecodedDialog decoded;
    std::string error;
    ASSERT_TRUE(DecodeDialogTemplate(bytes, SizeofResource(module, found), decoded, error))
        << error;
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), frame, PlainProc, 0);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::pair<int, RECT>> covering;  // shown items that are no group boxes
    for (const DecodedDialogItem& item : decoded.items) {
      HWND window = GetDlgItem(dialog, item.id);
      const bool group = item.class_atom == kButtonClass && (item.style & 0xF) == BS_GROUPBOX;
      if (window != nullptr && (item.style & WS_VISIBLE) != 0 && !group) {
        covering.emplace_back(item.id, ItemRect(dialog, window));
      }
    }
    for (const DecodedDialogItem& item : decoded.items) {
      const DWORD kind = item.style & 0xF;
      const bool boxed =
          item.class_atom == kButtonClass && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX ||
                                              kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
      const bool label = item.class_atom == kStaticClass && (item.style & 0x1F) <= 2;
      // A label of more than one line wraps its text; one line is 8 dialog units.
      if ((!boxed && !label) || item.title.empty() || (label && item.cy > 12)) {
        continue;
      }
      SCOPED_TRACE("item " + std::to_string(item.id) + " \"" + Narrow(item.title) + "\"");
      HWND window = GetDlgItem(dialog, item.id);
      ASSERT_NE(window, nullptr);
      HDC dc = GetDC(window);
      SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
      SIZE extent{};
      ASSERT_TRUE(GetTextExtentPoint32W(dc, item.title.c_str(), static_cast<int>(item.title.size()),
                                        &extent));
      ReleaseDC(window, dc);
      const RECT rect = ItemRect(dialog, window);
      const LONG start = rect.left + (boxed ? kBoxAndGap : 0);
      EXPECT_LE(extent.cx, rect.right - start);
      // Labels aligned right or centred start elsewhere; left-aligned text is checked for cover.
      if ((item.style & 0x1F) != 0 && label) {
        continue;
      }
      const RECT text{start, rect.top, start + extent.cx, rect.bottom};
      for (const auto& [other, area] : covering) {
        if (other != item.id && (item.style & WS_VISIBLE) != 0) {
          EXPECT_FALSE(Overlap(text, area)) << "covered by " << other;
        }
      }
    }
    DestroyWindow(dialog);
  }
  DestroyWindow(frame);
}

// The Effects tab's picture button is the size of its picture (11203, 229 x 22 pixels), so the
// strip fills it with no empty band below.
TEST_F(DialogTextsTest, TheEffectsPictureFitsItsStrip) {
  DialogTemplateBuilder sheet(WS_POPUP | WS_VISIBLE, u"Sheet", 0, 0, 340, 240);
  HWND frame = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(sheet.Template()),
                                          nullptr, PlainProc, 0);
  ASSERT_NE(frame, nullptr);
  HWND dialog = CreateDialogParamW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDD_EFFECTS), frame,
                                   PlainProc, 0);
  ASSERT_NE(dialog, nullptr);
  const RECT picture = ItemRect(dialog, GetDlgItem(dialog, IDC_EFFECTS_PICTURE));
  EXPECT_EQ(picture.right - picture.left, 229);
  EXPECT_EQ(picture.bottom - picture.top, 22);
  DestroyWindow(dialog);
  DestroyWindow(frame);
}

}  // namespace
}  // namespace vel::test

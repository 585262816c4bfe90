// The Feature Tip: visibility from the UI state, the message box of a click, the bitmaps it draws
// and its cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/compstui.h"
#include "platform/win32/user/winuser.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GFeatureTipBinding.h"
#include "winnt40/GFeatureTipWrapper.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

// The tip's state and message are read from the session's UI state under these two keys. SetTip
// writes them, and the binding is built on them.
constexpr std::uint32_t kStateKey = 0x4000001C;
constexpr std::uint32_t kMessageKey = 0x4000001D;
constexpr int kTip = 1070;
// A zero-terminated item list holding the one tip control id.
constexpr GItemEntry kTipItems[] = {{kTip, 0}, {0, 0}};

class GFeatureTipTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    platform::ResetWindowing();
    platform::ResetGdi();
  }
  void TearDown() override {
    platform::ResetWindowing();
    platform::ResetGdi();
    UiSessionTest::TearDown();
  }
  // The ASSERTs stop only this helper, not the calling test, if SetValue does not return 1.
  void SetTip(std::uint16_t state, std::uint16_t message) {
    GSettingsRef ui_state = session_->GetUIState();
    ASSERT_EQ(ui_state.SetValue(kStateKey, state), 1);
    ASSERT_EQ(ui_state.SetValue(kMessageKey, message), 1);
  }
};

TEST_F(GFeatureTipTest, VisibilityFollowsStateAndMessage) {
  struct Case {
    const char* name;
    std::uint16_t state;
    std::uint16_t message;
    std::uint32_t permissions;
    std::int32_t expected;
  };
  // Expected 2 is the value under which the sheet tests below see the button hidden (state 2), and
  // 0 the value under which it shows. Permissions bit 1 forces 2 for a conflict that otherwise
  // shows, while bit 2 alone does not.
  const Case cases[] = {
      {"not installed", 2, 0, 0, 2},
      {"not installed with a message", 2, 5111, 0, 2},
      {"note with a conflict", 1, 5301, 0, 0},
      {"note without a conflict", 0, 5302, 0, 0},
      {"conflict", 1, 5101, 0, 0},
      {"marker without text", 1, 11902, 0, 2},
      {"message without a conflict", 0, 5136, 0, 2},
      {"nothing", 0, 0, 0, 2},
      {"locked settings", 1, 5101, 1, 2},
      {"second access bit only", 1, 5101, 2, 0},
  };
  // One binding is reused for all cases; each case overwrites both keys and the permissions, so no
  // case depends on the one before it.
  GFeatureTipBinding binding(session_.get(), kStateKey, kMessageKey);
  EXPECT_EQ(binding.GetState(), 2);  // both keys absent
  for (const Case& c : cases) {
    SetTip(c.state, c.message);
    data_.permissions = c.permissions;
    EXPECT_EQ(binding.GetState(), c.expected) << c.name;
    EXPECT_EQ(binding.GetMessageId(), c.message) << c.name;
  }
}

// A page with one Feature Tip button in a stand-in sheet.
struct TipSheet {
  PROPSHEETPAGEW record{};
  GPageRecord page_record;
  DialogTemplateBuilder page_template{WS_CHILD | DS_CONTROL, u"Tips", 0, 0, 200, 100};
  GPropertyPage* page = nullptr;
  GFeatureTipWrapper* tip = nullptr;
};
// TipSheetCallback is a plain function reached through CommonPropertySheetUIW, so it finds the
// sheet through this pointer. SetUp sets it, and TearDown clears it.
TipSheet* tip_sheet = nullptr;

// On init it adds the single page record, and on the header request it gives the title. Every
// reason returns 1.
LONG CALLBACK TipSheetCallback(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                          reinterpret_cast<LPARAM>(&tip_sheet->record), 0);
  } else if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
    header->pTitle = const_cast<LPWSTR>(u"Test Printer");
  }
  return 1;
}

class GFeatureTipSheetTest : public GFeatureTipTest {
 protected:
  void SetUp() override {
    GFeatureTipTest::SetUp();
    // An owner-draw button with an empty caption, so what the test sees is drawn by the tip
    // wrapper.
    sheet_.page_template.Item(kTip, DialogTemplateBuilder::kButton, u"",
                              WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 10, 12, 12);
    sheet_.page =
        new GPropertyPage(&sheet_.record, &sheet_.page_record, 6000, session_.get(), 0, 500);
    // The page record is filled after the page is built, pointing it at the in-memory template
    // instead of a resource.
    sheet_.record.dwFlags |= PSP_DLGINDIRECT;
    sheet_.record.pResource = static_cast<LPCDLGTEMPLATEW>(sheet_.page_template.Template());
    sheet_.tip = new GFeatureTipWrapper(
        kTipItems, new GFeatureTipBinding(session_.get(), kStateKey, kMessageKey), 0);
    sheet_.page->AddControl(sheet_.tip);
    tip_sheet = &sheet_;
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    delete sheet_.page;
    tip_sheet = nullptr;
    // The streamed message is evaluated only when the check fails, so front() is never reached on
    // an empty vector.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    GFeatureTipTest::TearDown();
  }
  // actions is captured by reference; this is valid because CommonPropertySheetUIW runs the whole
  // sheet, and the handler with it, before Run returns. OK is pressed after the actions.
  void Run(std::function<void(ScriptedUser&)> actions) {
    user_.OnSheet([&](ScriptedUser& user) {
      actions(user);
      user.Ok();
    });
    DWORD result = 0;
    CommonPropertySheetUIW(nullptr, TipSheetCallback, 0, &result);
  }
  // Looked up on each call, since the page window exists only while the sheet is open.
  HWND Button() const { return GetDlgItem(sheet_.page->GetWindow(), kTip); }

  TipSheet sheet_;
  ScriptedUser user_;
  std::vector<std::string> errors_;
};

TEST_F(GFeatureTipSheetTest, ClickShowsTheMessage) {
  SetTip(1, 5101);
  // Registered before the sheet opens. The count checked after Run shows that the click actually
  // raised this box.
  user_.ExpectMessageBox(LoadResourceString(5101), u"Feature Tip", 0x40, 1);
  Run([&](ScriptedUser& user) {
    EXPECT_TRUE(IsWindowVisible(Button()));
    EXPECT_TRUE(user.Click(kTip));
    EXPECT_EQ(GetCursor(), sheet_.tip->HotCursor());
  });
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
}

TEST_F(GFeatureTipSheetTest, HiddenTipAndCursors) {
  SetTip(2, 0);
  // The log is cleared before Run, so the snapshot taken at the start of the actions holds only
  // the calls made while opening the sheet.
  platform::ClearCallLog();
  bool class_cursor_cleared = false;
  Run([&](ScriptedUser& user) {
    const std::vector<std::string> opened = platform::CallLogSnapshot();
    class_cursor_cleared = std::any_of(opened.begin(), opened.end(), [](const std::string& line) {
      return line.rfind("SetClassLongPtrW(", 0) == 0 &&
             line.find("GCLP_HCURSOR") != std::string::npos;
    });
    EXPECT_FALSE(IsWindowVisible(Button()));
    EXPECT_NE(sheet_.tip->HotCursor(), nullptr);
    // The class cursor is cleared, so the pointer over the button gets its cursor from the
    // WM_SETCURSOR handling checked below.
    EXPECT_EQ(GetClassLongPtrW(Button(), GCLP_HCURSOR), 0U);
    // A rule's state reaches the button with the next refresh.
    SetTip(0, 5302);
    // Changing the UI state alone does not show the button; the page refresh is what brings the
    // new state to it.
    sheet_.page->RefreshAll(1);
    EXPECT_TRUE(IsWindowVisible(Button()));
    // The pointer over the button: the page hands WM_SETCURSOR to the tip, which sets the hand,
    // and the hand is the last cursor set (the sheet does not put its arrow back).
    platform::ClearCallLog();
    EXPECT_TRUE(user.MouseMove(kTip));
    std::string last_cursor;
    for (const std::string& line : platform::CallLogSnapshot()) {
      if (line.rfind("SetCursor(", 0) == 0) {
        last_cursor = line;
      }
    }
    EXPECT_EQ(last_cursor, "SetCursor(cursor 11220)");
  });
  EXPECT_TRUE(class_cursor_cleared) << "no SetClassLongPtrW in the call log";
}

TEST_F(GFeatureTipSheetTest, DrawsTheBitmapOfItsStyleAndState) {
  SetTip(1, 5101);
  // The paint step is installed before the sheet opens so that user.Paint can drive WM_DRAWITEM
  // through the page.
  platform::InstallPaintStep();
  Run([&](ScriptedUser& user) {
    platform::ClearGdiJournal();
    // Focus is given to the button so the paint includes the focus rectangle. Bitmap 11230 is the
    // unpressed bitmap of style 0, the style given in SetUp.
    SetFocus(Button());
    InvalidateRect(Button(), nullptr, TRUE);
    EXPECT_TRUE(user.Paint());
    const std::vector<std::string> journal = platform::GdiJournal();
    const auto has = [&](const std::string& prefix) {
      return std::any_of(journal.begin(), journal.end(),
                         [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("LoadBitmapW(11230)"));
    EXPECT_TRUE(has("DrawFocusRect("));

    // Pressed and the note style, drawn straight through the wrapper.
    struct Case {
      std::uint16_t style;
      UINT state;
      const char* bitmap;
    };
    // Together with the paint above, these cases cover all four combinations: style 0 or 1,
    // pressed or not, each with its own bitmap.
    const Case cases[] = {{0, ODS_SELECTED, "LoadBitmapW(11231)"},
                          {1, 0, "LoadBitmapW(11232)"},
                          {1, ODS_SELECTED, "LoadBitmapW(11233)"}};
    for (const Case& c : cases) {
      // A wrapper with no binding, called directly. The DRAWITEMSTRUCT has no ODS_FOCUS, so no
      // focus rectangle may appear.
      GFeatureTipWrapper wrapper(kTipItems, nullptr, c.style);
      HDC dc = GetDC(Button());
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_BUTTON;
      item.CtlID = kTip;
      item.itemState = c.state;
      item.hwndItem = Button();
      item.hDC = dc;
      item.rcItem = RECT{0, 0, 18, 18};
      platform::ClearGdiJournal();
      EXPECT_EQ(wrapper.HandleMessage(WM_DRAWITEM, kTip, reinterpret_cast<LPARAM>(&item)), 0);
      ReleaseDC(Button(), dc);
      const std::vector<std::string> lines = platform::GdiJournal();
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(c.bitmap, 0) == 0;
      })) << c.bitmap;
      EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("DrawFocusRect", 0) == 0;
      }));
    }
  });
  // GDI faults are checked after the sheet has closed, so anything leaked or misused during the
  // draws above shows here.
  EXPECT_TRUE(platform::GdiFaults().empty());
}

}  // namespace
}  // namespace vel::test

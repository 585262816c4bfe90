// The modal sub-dialog of the tabs on velui's real document sheet: the button that closed it, the
// controls read back before it ends, and the edit scope that keeps or undoes their changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/winnt40/VeluiFixture.h"
#include "ui/pages/GModalDialog.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/GWrapper.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

// Writes the copies (291) when it is read back, and counts what reaches it.
class ScaleWriter : public GWrapper {
 public:
  ScaleWriter(const GItemEntry* table, GUISession* session, std::uint16_t value)
      : GWrapper(table, nullptr), session_(session), value_(value) {}
  std::int32_t HandleMessage(UINT message, WPARAM, LPARAM) override {
    commands_ += message == WM_COMMAND ? 1 : 0;
    return 0;
  }
  void Display(std::int32_t) override {}
  void Read() override {
    ++reads_;
    (void)session_->GetSettings().SetValue(vel::key::kRequestedCopies, value_);
  }
  void UpdateState() override {}
  int reads_ = 0;
  int commands_ = 0;

 private:
  GUISession* session_;
  std::uint16_t value_;
};

class GModalDialogTest : public VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    platform::ResetWindowing();
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    platform::ResetWindowing();
    VeluiFixture::TearDown();
  }
  // Runs `body` on the Paper page of the document sheet, then cancels the sheet.
  void OnPaperPage(const std::function<void(ScriptedUser&, HWND, GUISession&)>& body) {
    std::vector<std::uint8_t> in = DefaultRecord();
    std::vector<std::uint8_t> out(in.size());
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.ActivatePage(u"Paper"));
      HWND window = user.Target();
      GPropertyPage* page = PageOf(window);
      ASSERT_NE(page, nullptr);
      body(user, window, *page->Session());
      EXPECT_TRUE(user.Cancel());
    });
    std::u16string name = Name();
    (void)DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out), AsRecord(in),
                              DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  }
  ScriptedUser user_;
  std::vector<std::string> errors_;
};

TEST_F(GModalDialogTest, EditScopeKeepsOrUndoesTheChangesByTheClosingButton) {
  struct Case {
    std::int32_t scope;
    int button;
    std::uint16_t expected;  // 291 after the dialog; 1 is the value before it
  };
  const Case cases[] = {
      {1, 2, 1},                           // Cancel undoes
      {1, GModalDialog::kCloseButton, 5},  // Close keeps
      {1, 1, 5},                           // OK keeps
      {0, 2, 5},                           // without the scope nothing is undone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scope) + " " + std::to_string(c.button));
    OnPaperPage([&](ScriptedUser& user, HWND window, GUISession& session) {
      ASSERT_EQ(session.GetSettings().SetValue(vel::key::kRequestedCopies, 1), 1);
      const std::uint16_t depth = session.UpdateDepth();
      GModalDialog dialog(IDD_CUSTOM_PAPER, &session, window, 219);
      const GItemEntry table[] = {{IDC_PAPER_NAME_COMBO, 0}, {0, 0}};
      auto* writer = new ScaleWriter(table, &session, 5);
      dialog.AddControl(writer);
      user.OnDialog(IDD_CUSTOM_PAPER, [&](ScriptedUser& inner) {
        EXPECT_EQ(GetWindowLongPtrW(inner.Target(), DWLP_USER),
                  reinterpret_cast<LONG_PTR>(&dialog));
        EXPECT_EQ(session.UpdateDepth(), depth + 1);
        SendMessageW(inner.Target(), WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
      });
      EXPECT_EQ(dialog.DoModal(window, c.scope), c.button);
      EXPECT_EQ(writer->reads_, 1);
      EXPECT_EQ(session.UpdateDepth(), depth);
      EXPECT_EQ(session.GetSettings().ValueOr(vel::key::kRequestedCopies, 0), c.expected);
    });
  }
}

}  // namespace
}  // namespace vel::test

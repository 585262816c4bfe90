// The option-conflict rules on velui's real document sheet: registered in their order when the
// sheet opens, run when the first page shows, the Finishing tab laid out by the pages-per-sheet
// rule, and their Feature Tip states read by the tabs.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/winnt40/VeluiFixture.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

GPropertyPage* PageOf(HWND window) {
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  const auto* record = page != nullptr ? reinterpret_cast<GPageRecord*>(page->lParam) : nullptr;
  return record != nullptr ? record->page : nullptr;
}

int ItemTop(HWND page, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(page, id), &rect);
  POINT corner{rect.left, rect.top};
  ScreenToClient(page, &corner);
  return corner.y;
}

class VeluiRulesTest : public VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    platform::ResetWindowing();
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
    platform::ResetWindowing();
    VeluiFixture::TearDown();
  }
  ScriptedUser user_;
  std::vector<std::string> errors_;
};

TEST_F(VeluiRulesTest, DocumentSheetRunsTheRulesInTheirOrder) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size());
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    HWND window = user.Target();
    GPropertyPage* page = PageOf(window);
    ASSERT_NE(page, nullptr);
    GUISession* session = page->Session();
    const auto& rules = session->Listeners();
    ASSERT_EQ(rules.size(), 13U);
    const GRule& last = *rules.back();
    EXPECT_EQ(typeid(last), typeid(GPagesPerSheetRule));

    // The fixture printer has no stored device part: no duplex unit (308) and no stapler (311).
    const GSettingsRef settings = session->GetSettings();
    EXPECT_FALSE(settings.Has(vel::key::kDuplexUnitInstalled));
    EXPECT_FALSE(settings.Has(vel::key::kStaplerInstalled));

    // The pages-per-sheet group sits 12 dialog units under the Staple box without the stapler
    // (y * 13 / 8 pixels), its Feature Tip beside the edit.
    EXPECT_EQ(ItemTop(window, IDC_PAGES_PER_SHEET_EDIT), ItemTop(window, IDC_STAPLE) + 12 * 13 / 8);
    EXPECT_EQ(ItemTop(window, IDC_PAGES_PER_SHEET_TIP), ItemTop(window, IDC_PAGES_PER_SHEET_EDIT));

    // The first show ran every rule: duplex, booklet and staple report their accessories as not
    // installed, and the offered sources are in the UI state.
    const GSettingsRef ui_state = session->GetUIState();
    EXPECT_EQ(ui_state.ValueOr(vel::key::kDuplexTipState, 9), 2);
    EXPECT_EQ(ui_state.ValueOr(vel::key::kBookletTipState, 9), 2);
    EXPECT_EQ(ui_state.ValueOr(vel::key::kStapleTipState, 9), 2);
    EXPECT_TRUE(ui_state.Has(vel::key::kOfferedSources));
    EXPECT_TRUE(user.Cancel());
  });
  std::u16string name = Name();
  EXPECT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDCANCEL);
}

}  // namespace
}  // namespace vel::test

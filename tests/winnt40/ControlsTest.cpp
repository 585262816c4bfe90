// The control framework: wrapper enabling and showing, the settings handle's writes and reads,
// range bindings, the list controls and the value-to-string-id maps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/text.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GAttributeBinding.h"
#include "winnt40/GComboBox.h"
#include "winnt40/GListBox.h"
#include "winnt40/GRangeBinding.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GWrapper.h"
#include "winnt40/PageUtilities.h"
#include "winnt40/SettingStringIds.h"

namespace vel::test {
namespace {

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A wrapper of two items over a value binding that shows the binding's state.
class TwoItemWrapper : public GWrapper {
 public:
  TwoItemWrapper(const GItemEntry* table, GBinding* binding) : GWrapper(table, binding) {}
  void Display(std::int32_t force) override { displays.push_back(force); }
  void Read() override { ++reads; }
  void UpdateState() override { SetState(Binding()->GetState()); }
  std::vector<std::int32_t> displays;
  int reads = 0;
};

constexpr GItemEntry kTwoItems[] = {{101, 1101}, {102, 0}, {0, 0}};

class ControlsTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    platform::ResetWindowing();
    DialogTemplateBuilder page(WS_POPUP | WS_VISIBLE, u"Controls", 0, 0, 200, 150);
    page.Item(101, DialogTemplateBuilder::kButton, u"Check", WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 60,
              10)
        .Item(102, DialogTemplateBuilder::kEdit, u"", WS_VISIBLE | WS_TABSTOP, 5, 20, 60, 12)
        .Item(103, DialogTemplateBuilder::kComboBox, u"", WS_VISIBLE | CBS_DROPDOWNLIST, 5, 40, 60,
              50)
        .Item(104, DialogTemplateBuilder::kListBox, u"", WS_VISIBLE | LBS_NOTIFY, 80, 40, 60, 50);
    dialog_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(page.Template()),
                                         nullptr, QuietProc, 0);
    ASSERT_NE(dialog_, nullptr);
    platform::ResetUserCounters();
  }
  void TearDown() override {
    platform::ResetWindowing();
    UiSessionTest::TearDown();
  }

  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
  bool Visible(int id) const { return IsWindowVisible(GetDlgItem(dialog_, id)) != FALSE; }

  HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, EnablingTheSameAgainSendsNothing) {
  TwoItemWrapper wrapper(kTwoItems, new GAttributeBinding(session_.get(), 253));
  wrapper.Attach(dialog_);
  wrapper.Enable(1);
  wrapper.Enable(1);
  EXPECT_EQ(platform::GetUserCounters().enable_window, 2);  // once per item
  wrapper.Enable(0);
  EXPECT_EQ(platform::GetUserCounters().enable_window, 4);
  EXPECT_FALSE(Enabled(101));
  // An item is not enabled on its own while the whole group is disabled.
  wrapper.EnableItem(0, 1);
  EXPECT_FALSE(Enabled(101));
  // Attach forgets what was set.
  wrapper.Attach(dialog_);
  wrapper.Enable(1);
  EXPECT_TRUE(Enabled(101));
  EXPECT_TRUE(Enabled(102));
}

TEST_F(ControlsTest, LockedSettingsKeepEveryItemDisabled) {
  data_.permissions = 1;
  TwoItemWrapper wrapper(kTwoItems, new GAttributeBinding(session_.get(), 253));
  wrapper.Attach(dialog_);
  for (const std::int32_t flag : {0, 1}) {
    wrapper.Enable(flag);
    EXPECT_FALSE(Enabled(101)) << flag;
    EXPECT_FALSE(Enabled(102)) << flag;
  }
  wrapper.Refresh(1);
  EXPECT_FALSE(Enabled(101));
  EXPECT_TRUE(Visible(101));
}

TEST_F(ControlsTest, ShowingFollowsTheSameRules) {
  TwoItemWrapper wrapper(kTwoItems, new GAttributeBinding(session_.get(), 253));
  wrapper.Attach(dialog_);
  wrapper.Show(0);
  wrapper.Show(0);
  EXPECT_EQ(platform::GetUserCounters().show_window, 2);
  EXPECT_FALSE(Visible(101));
  wrapper.ShowItem(1, 1);  // not while the group is hidden
  EXPECT_FALSE(Visible(102));
  wrapper.SetState(1);
  EXPECT_TRUE(Visible(101));
  EXPECT_FALSE(Enabled(101));
  wrapper.SetState(2);
  EXPECT_FALSE(Visible(102));
}

TEST_F(ControlsTest, WrapperFindsItsItemsAndReadsOnCommands) {
  TwoItemWrapper wrapper(kTwoItems, new GAttributeBinding(session_.get(), 253));
  EXPECT_FALSE(wrapper.OwnsWindow(GetDlgItem(dialog_, 101)));  // not attached yet
  wrapper.Attach(dialog_);
  EXPECT_TRUE(wrapper.OwnsWindow(GetDlgItem(dialog_, 102)));
  EXPECT_FALSE(wrapper.OwnsWindow(GetDlgItem(dialog_, 103)));
  EXPECT_TRUE(wrapper.HasItemId(101));
  EXPECT_FALSE(wrapper.HasItemId(0));
  EXPECT_EQ(wrapper.GetItemId(1), 102U);
  EXPECT_EQ(wrapper.GetItemId(2), 0U);
  EXPECT_TRUE(wrapper.HasHelp());
  EXPECT_EQ(wrapper.GetItemTable()[2].item, 0U);
  EXPECT_EQ(wrapper.HandleMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0), 1);
  EXPECT_EQ(wrapper.HandleMessage(WM_SETCURSOR, 0, 0), 0);
  EXPECT_EQ(wrapper.reads, 1);
  wrapper.Refresh(1);
  EXPECT_EQ(wrapper.displays, std::vector<std::int32_t>{1});
}

TEST_F(ControlsTest, SettingsHandleWrites) {
  enum class Target { kSettings, kUIState, kConfiguration };
  enum class Kind { kValue, kString, kWide };
  struct Case {
    const char* name;
    Target target;
    Kind kind;
    std::uint32_t key;
    std::uint16_t value;
    std::u16string text;
    std::int32_t result;
    bool announced;
  };
  const Case cases[] = {
      {"value", Target::kSettings, Kind::kValue, 260, 23, u"", 1, true},
      {"equal value", Target::kSettings, Kind::kValue, 260, 1, u"", 1, false},
      {"missing setting", Target::kSettings, Kind::kValue, 999, 5, u"", 0, false},
      {"range value", Target::kSettings, Kind::kValue, 265, 90, u"", 1, true},
      {"string", Target::kSettings, Kind::kString, 261, 0, u"Labels", 1, true},
      {"equal string", Target::kSettings, Kind::kString, 261, 0, u"Plain", 1, false},
      {"string case counts", Target::kSettings, Kind::kString, 261, 0, u"plain", 1, true},
      {"missing string", Target::kSettings, Kind::kString, 282, 0, u"Job", 0, false},
      {"string on a value", Target::kSettings, Kind::kString, 260, 0, u"23", 0, false},
      {"wide string", Target::kSettings, Kind::kWide, 261, 0, u"Caf\u00e9", 1, true},
      {"missing state is made", Target::kUIState, Kind::kValue, 0x4000001C, 2, u"", 1, false},
      {"missing state string", Target::kUIState, Kind::kWide, 0x40000018, 0, u"Mine", 1, false},
      {"read-only value", Target::kConfiguration, Kind::kValue, 199, 3, u"", 0, false},
      {"read-only string", Target::kConfiguration, Kind::kString, 374, 0, u"x", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSession();
    GSettingsRef handle = c.target == Target::kSettings  ? session_->GetSettings()
                          : c.target == Target::kUIState ? session_->GetUIState()
                                                         : session_->GetConfiguration();
    session_->BeginUpdate(nullptr);
    std::int32_t result = 0;
    if (c.kind == Kind::kValue) {
      result = handle.SetValue(c.key, c.value);
    } else if (c.kind == Kind::kString) {
      result = handle.SetString(c.key, platform::NarrowAnsi(c.text));
    } else {
      result = handle.SetWideString(c.key, c.text);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(session_->Changes().size(), c.announced ? 1U : 0U);
    EXPECT_EQ(handle.HasChanged(c.key), c.announced);
    if (c.result == 1 && c.target != Target::kConfiguration) {
      if (c.kind == Kind::kValue) {
        EXPECT_EQ(handle.ValueOr(c.key, 0), c.value);
      } else {
        EXPECT_EQ(handle.GetWideString(c.key), c.text);
      }
    }
    (void)session_->EndUpdate();
    if (c.announced) {
      session_->RevertChanges();
    }
  }
  // The wide text is kept narrow in code page 1252.
  ASSERT_EQ(session_->GetSettings().SetWideString(261, u"Caf\u00e9"), 1);
  EXPECT_EQ(session_->GetSettings().GetString(261), RWCString("Caf\xe9"));
}

TEST_F(ControlsTest, SettingsHandleReads) {
  GSettingsRef settings = session_->GetSettings();
  std::uint16_t value = 7;
  EXPECT_EQ(settings.GetValue(999, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(settings.GetValue(265, &value), 1);  // a range reads as its current value
  EXPECT_EQ(value, 0);
  EXPECT_EQ(settings.GetString(999), RWCString());
  EXPECT_EQ(settings.GetWideString(999), u"");
  EXPECT_TRUE(settings.Has(253));
  EXPECT_EQ(settings.AddValue(253, 5), 0);
  EXPECT_EQ(settings.AddValue(500, 5), 1);
  EXPECT_EQ(settings.ValueOr(500, 0), 5);
  EXPECT_EQ(settings.AddGroup(249, {322, 323}), 1);
  GSettingsRef group = settings;
  EXPECT_EQ(group.Descend(999), 0);
  EXPECT_EQ(group.Composite(), settings.Composite());
  EXPECT_EQ(group.Descend(249), 1);
  EXPECT_EQ(group.ValueOr(322, 9), 0);
  EXPECT_EQ(group.Composite()->Count(), 2U);
  EXPECT_EQ(settings.FindUIStateGroup().Composite(), session_->GetUIState().Composite());
}

TEST_F(ControlsTest, RangeBindingLimitsComeFromTheConfiguration) {
  GRangeBinding missing(session_.get(), 291, 777);
  EXPECT_EQ(missing.GetMaximum(), 32767);
  EXPECT_EQ(missing.GetMinimum(), 0);
  EXPECT_EQ(missing.GetStep(), 0);
  EXPECT_EQ(missing.GetDefault(), 0);
  GRangeBinding copies(session_.get(), 291, 199);
  EXPECT_EQ(copies.GetMaximum(), 999);
  EXPECT_EQ(copies.GetMinimum(), 1);
  EXPECT_EQ(copies.GetStep(), 1);
  EXPECT_EQ(copies.GetDefault(), 1);
  // The binding's own key: absent reads 0, writes fail.
  EXPECT_EQ(copies.GetValue(), 0);
  EXPECT_EQ(copies.SetValue(2), 0);
  GAttributeBinding duplex(session_.get(), 253);
  EXPECT_EQ(duplex.SetValue(1), 1);
  EXPECT_EQ(duplex.GetValue(), 1);
  EXPECT_TRUE(duplex.HasChanged());
  EXPECT_EQ(duplex.GetValue(258), 6);
  EXPECT_EQ(duplex.GetState(), 0);
}

template <typename Control>
void ExerciseList(HWND dialog, std::uint16_t id) {
  Control list(dialog, id);
  EXPECT_EQ(list.GetSelectedData(), 65535U);
  EXPECT_EQ(list.GetCurSel(), 65535);
  EXPECT_EQ(list.GetSelectedText(), u"");
  EXPECT_EQ(list.AddItem(u"Letter", 1), 0);
  EXPECT_EQ(list.AddItem(u"A4", 23), 1);
  EXPECT_EQ(list.AddItem(u"Legal", 6), 2);
  EXPECT_EQ(list.GetCount(), 3);
  list.SelectByData(23);
  EXPECT_EQ(list.GetSelectedData(), 23U);
  EXPECT_EQ(list.GetSelectedText(), u"A4");
  list.SelectByData(99);  // none: the selection stays
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_FALSE(list.SelectByText(u"legal"));
  EXPECT_TRUE(list.SelectByText(u"Legal"));
  EXPECT_EQ(list.GetSelectedData(), 6U);
  list.SetItemData(0, 77);
  EXPECT_EQ(list.GetItemData(0), 77U);
  list.DeleteItem(0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetText(0), u"A4");
  list.SetCurSel(65535);
  EXPECT_EQ(list.GetSelectedData(), 65535U);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ControlsTest, ComboBoxAndListBoxAgainstTheControls) {
  {
    SCOPED_TRACE("combo box");
    ExerciseList<GComboBox>(dialog_, 103);
  }
  {
    SCOPED_TRACE("list box");
    ExerciseList<GListBox>(dialog_, 104);
  }
}

TEST_F(ControlsTest, ValueMapsNameVelresTexts) {
  struct Case {
    std::function<std::int32_t(std::uint16_t)> map;
    std::uint16_t value;
    std::int32_t id;
    std::u16string text;
  };
  const Case cases[] = {
      {OutputAccessoryStringId, 0, 11150, u"(None)"},
      {OutputAccessoryStringId, 4, 11183, u"Brenna KBM-20 Booklet Maker"},
      {OutputAccessoryStringId, 7, 11187, u"3000-Sheet Stackmount"},
      {OutputAccessoryStringId, 8, -1, u""},
      {MailboxModeStringId, 0, 11155, u"Mailbox"},
      {MailboxModeStringId, 1, -1, u""},
      {MailboxModeStringId, 4, 11159, u"Job Separator"},
      {InputAccessoryStringId, 2, 11161, u"2x500-Sheet Input Tray"},
      {InputAccessoryStringId, 6, 11182, u"7x500-Sheet Feedspire 77"},
      {InputAccessoryStringId, 7, -1, u""},
      {BookletStringId, 0, 11032, u"Off"},
      {BookletStringId, 8, 11040, u"A3 (Right Binding)"},
      {BookletStringId, 9, -1, u""},
      {PageOrderStringId, 1, 11048, u"Down, then Right"},
      {PageOrderStringId, 4, -1, u""},
      {OffOnStringId, 0, 11301, u"Off"},
      {OffOnStringId, 1, 11302, u"On"},
      {OffOnStringId, 2, -1, u""},
      {NoYesStringId, 0, 11351, u"No"},
      {NoYesStringId, 1, 11352, u"Yes"},
  };
  for (const Case& c : cases) {
    const std::int32_t id = c.map(c.value);
    EXPECT_EQ(id, c.id) << c.value;
    if (id > 0) {
      EXPECT_EQ(LoadResourceString(static_cast<UINT>(id)), c.text) << id;
    }
  }
}

}  // namespace
}  // namespace vel::test

// The control framework: wrapper enabling and showing, the settings handle's writes and reads,
// range bindings, the list controls and the value-to-string-id maps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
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

// Returning TRUE only for WM_INITDIALOG lets the dialog manager give the first control focus;
// every other message falls to the default dialog handling, so the page itself does nothing the
// tests must allow for.
INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A wrapper of two items over a value binding that shows the binding's state.
class TwoItemWrapper : public GWrapper {
 public:
  TwoItemWrapper(const GItemEntry* table, GBinding* binding) : GWrapper(table, binding) {}
  // Each call records its force flag, so a test can see which Refresh calls reached Display and
  // with what.
  void Display(std::int32_t force) override { displays.push_back(force); }
  void Read() override { ++reads; }
  // The wrapper's state is copied from the binding's state, so the binding's GetState decides what
  // SetState applies.
  void UpdateState() override { SetState(Binding()->GetState()); }
  std::vector<std::int32_t> displays;
  int reads = 0;
};

// The {0, 0} entry ends the table: GetItemId(2) reads 0 and GetItemTable()[2].item is 0 because of
// it. Only the first entry has a nonzero second field.
constexpr GItemEntry kTwoItems[] = {{101, 1101}, {102, 0}, {0, 0}};

// Builds a modeless page of four controls, 101 to 104: an auto check box, an edit, a
// drop-down-list combo and a notifying list box. Wrappers and list classes are attached to these.
class ControlsTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    // Windows left by an earlier test are cleared before this page is made.
    platform::ResetWindowing();
    DialogTemplateBuilder page(WS_POPUP | WS_VISIBLE, u"Controls", 0, 0, 200, 150);
    page.Item(101, DialogTemplateBuilder::kButton, u"Check", WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 60,
              10)
        .Item(102, DialogTemplateBuilder::kEdit, u"", WS_VISIBLE | WS_TABSTOP, 5, 20, 60, 12)
        .Item(103, DialogTemplateBuilder::kComboBox, u"", WS_VISIBLE | CBS_DROPDOWNLIST, 5, 40, 60,
              50)
        .Item(104, DialogTemplateBuilder::kListBox, u"", WS_VISIBLE | LBS_NOTIFY, 80, 40, 60, 50);
    // The template comes from the builder, with no instance and no owner.
    dialog_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(page.Template()),
                                         nullptr, QuietProc, 0);
    ASSERT_NE(dialog_, nullptr);
    // The counters are reset after the dialog is made, so its own creation calls do not count; the
    // tests compare exact counts such as 2 and 4.
    platform::ResetUserCounters();
  }
  void TearDown() override {
    platform::ResetWindowing();
    UiSessionTest::TearDown();
  }

  // Win32 returns a BOOL, so the result is compared with FALSE instead of being cast.
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
  bool Visible(int id) const { return IsWindowVisible(GetDlgItem(dialog_, id)) != FALSE; }

  HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, EnablingTheSameAgainSendsNothing) {
  TwoItemWrapper wrapper(kTwoItems, new GAttributeBinding(session_.get(), 253));
  wrapper.Attach(dialog_);
  // The first Enable(1) sends one EnableWindow per item; the second matches what is already set
  // and sends none, so the count stays at 2.
  wrapper.Enable(1);
  wrapper.Enable(1);
  EXPECT_EQ(platform::GetUserCounters().enable_window, 2);  // once per item
  // Enable(0) differs from the remembered state, so both items are sent again: 2 + 2 = 4.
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

// With permissions set to 1 in the fixture printer's data, neither Enable(0) nor Enable(1) enables
// an item. Refresh leaves the item visible but still disabled.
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
  // As with enabling, the repeated Show(0) sends nothing, so there are two ShowWindow calls, one
  // per item.
  wrapper.Show(0);
  wrapper.Show(0);
  EXPECT_EQ(platform::GetUserCounters().show_window, 2);
  EXPECT_FALSE(Visible(101));
  wrapper.ShowItem(1, 1);  // not while the group is hidden
  EXPECT_FALSE(Visible(102));
  // State 1 shows the group again but leaves it disabled; state 2 then hides it.
  wrapper.SetState(1);
  EXPECT_TRUE(Visible(101));
  EXPECT_FALSE(Enabled(101));
  wrapper.SetState(2);
  EXPECT_FALSE(Visible(102));
}

TEST_F(ControlsTest, WrapperFindsItsItemsAndReadsOnCommands) {
  TwoItemWrapper wrapper(kTwoItems, new GAttributeBinding(session_.get(), 253));
  // Before Attach the wrapper has no windows to match, so even an item id in its table is not
  // owned.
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
  // A click on an item is handled (1) and reads the control once; WM_SETCURSOR is not handled (0)
  // and reads nothing, so reads ends at 1.
  EXPECT_EQ(wrapper.HandleMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0), 1);
  EXPECT_EQ(wrapper.HandleMessage(WM_SETCURSOR, 0, 0), 0);
  EXPECT_EQ(wrapper.reads, 1);
  wrapper.Refresh(1);
  EXPECT_EQ(wrapper.displays, std::vector<std::int32_t>{1});
}

// Each case writes one key through a handle on the settings, the UI state or the configuration.
// result is the expected return; announced says whether the session records the change in Changes
// and HasChanged. Writing a value equal to the stored one returns 1 without announcing; string
// comparison is case sensitive ("plain" against "Plain" is announced). A string write to a value
// key fails. Missing UI-state keys are created silently, and the configuration refuses every
// write.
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
    // A fresh session per case keeps one case's changes from showing in the next.
    MakeSession();
    GSettingsRef handle = c.target == Target::kSettings  ? session_->GetSettings()
                          : c.target == Target::kUIState ? session_->GetUIState()
                                                         : session_->GetConfiguration();
    // Changes are recorded only within an update, so it is opened before the write.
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
    // Values are read back only where the write succeeded on a writable target.
    if (c.result == 1 && c.target != Target::kConfiguration) {
      if (c.kind == Kind::kValue) {
        EXPECT_EQ(handle.ValueOr(c.key, 0), c.value);
      } else {
        EXPECT_EQ(handle.GetWideString(c.key), c.text);
      }
    }
    (void)session_->EndUpdate();
    // Only announced changes are reverted, after the update has been closed.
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
  // A missing key returns 0 and also zeroes the output, so the 7 is overwritten.
  EXPECT_EQ(settings.GetValue(999, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(settings.GetValue(265, &value), 1);  // a range reads as its current value
  EXPECT_EQ(value, 0);
  EXPECT_EQ(settings.GetString(999), RWCString());
  EXPECT_EQ(settings.GetWideString(999), u"");
  EXPECT_TRUE(settings.Has(253));
  // AddValue refuses a key that is already present (0) and adds a new one (1), here 500 with 5.
  EXPECT_EQ(settings.AddValue(253, 5), 0);
  EXPECT_EQ(settings.AddValue(500, 5), 1);
  EXPECT_EQ(settings.ValueOr(500, 0), 5);
  // The group 249 gets members 322 and 323, both reading 0, so its composite counts 2.
  EXPECT_EQ(settings.AddGroup(249, {322, 323}), 1);
  GSettingsRef group = settings;
  // A failed Descend leaves the handle on the composite it was on.
  EXPECT_EQ(group.Descend(999), 0);
  EXPECT_EQ(group.Composite(), settings.Composite());
  EXPECT_EQ(group.Descend(249), 1);
  EXPECT_EQ(group.ValueOr(322, 9), 0);
  EXPECT_EQ(group.Composite()->Count(), 2U);
  EXPECT_EQ(settings.FindUIStateGroup().Composite(), session_->GetUIState().Composite());
}

// An enumeration of value attributes whose values are the ids.
GEnumAttribute* IdList(std::uint32_t key, std::initializer_list<std::uint16_t> ids) {
  // Each member's key is 600 + id and its value is the id: id 20 has key 620, which is why a later
  // test removes key 600 + 20.
  auto* list = new GEnumAttribute(key);
  for (const std::uint16_t id : ids) {
    list->Add(new GValueAttribute(id, 600U + id));
  }
  return list;
}

GMedia* Medium(std::int16_t paper_id, std::int32_t orientation, std::uint16_t dpi) {
  // A page of 8 by 11 inches in dots: 300 dpi gives 2400 by 3300, 600 dpi gives 4800 by 6600. Both
  // fit in int16.
  const std::int16_t size[2] = {static_cast<std::int16_t>(dpi * 8),
                                static_cast<std::int16_t>(dpi * 11)};
  const std::int16_t origin[2] = {0, 0};
  return new GMedia("Paper", size, size, origin, orientation, paper_id, dpi, dpi, vel::key::kMedia,
                    0, "Paper", "Plain");
}

// Paper 7 at 300 dpi, then paper 1 three times: 300 dpi at 0°, 600 dpi at 90°, 600 dpi at 0°. The
// selection tests depend on this order.
GMediaPool* Pool() {
  auto* pool = new GMediaPool(vel::key::kMediaPool);
  pool->Add(Medium(7, 0, 300));
  pool->Add(Medium(1, 0, 300));
  pool->Add(Medium(1, 90, 600));
  pool->Add(Medium(1, 0, 600));
  return pool;
}

// Returns 0 when the object is not an enumeration or its current choice is not a value attribute.
std::uint16_t CurrentId(const GBaseObject* list) {
  const auto* choices = dynamic_cast<const GEnumAttribute*>(list);
  const auto* current =
      choices != nullptr ? dynamic_cast<const GValueAttribute*>(choices->GetCurrent()) : nullptr;
  return current != nullptr ? current->GetValue() : 0;
}

TEST_F(ControlsTest, EnumerationSelectionIsAnnouncedAndReverted) {
  settings_->Add(IdList(500, {3, 5, 7}));
  MakeSession();
  GSettingsRef settings = session_->GetSettings();
  // This selection is made outside any update, so it is not announced and is what RevertChanges
  // returns to.
  ASSERT_EQ(settings.SetEnumSelection(500, 7), 1);
  session_->BeginUpdate(nullptr);
  EXPECT_EQ(settings.SetEnumSelection(500, 5), 1);
  EXPECT_EQ(CurrentId(settings.Find(500)), 5);
  // Choosing the current choice again succeeds but adds no second entry to Changes, which stays at
  // 1.
  EXPECT_EQ(settings.SetEnumSelection(500, 5), 1);  // the current choice again
  EXPECT_EQ(settings.SetEnumSelection(500, 9), 0);  // no such choice
  EXPECT_EQ(settings.SetEnumSelection(260, 1), 0);  // not an enumeration
  EXPECT_EQ(session_->Changes().size(), 1U);
  EXPECT_TRUE(settings.HasChanged(500));
  session_->RevertChanges();
  EXPECT_EQ(CurrentId(settings.Find(500)), 7);
  (void)session_->EndUpdate();

  configuration_->Add(IdList(501, {1, 2}));
  // The configuration is read only: the call fails and the current choice stays the first member,
  // 1.
  EXPECT_EQ(session_->GetConfiguration().SetEnumSelection(501, 2), 0);  // read only
  EXPECT_EQ(CurrentId(configuration_->FindByKey(501)), 1);
  GAttributeList ids;
  EXPECT_EQ(session_->GetConfiguration().GetEnumIds(501, &ids), 1);
  // The failing call leaves ids as the previous call filled it, so it still holds {1, 2}.
  EXPECT_EQ(settings.GetEnumIds(260, &ids), 0);
  EXPECT_EQ(ids, (GAttributeList{1, 2}));
}

TEST_F(ControlsTest, MediaAreChosenByPaperIdAtTheSettingsGeometry) {
  settings_->Add(Pool());
  MakeSession();
  GSettingsRef settings = session_->GetSettings();
  const auto current = [&] {
    const auto* pool = dynamic_cast<const GEnumAttribute*>(settings.Find(vel::key::kMediaPool));
    return dynamic_cast<const GMedia*>(pool->GetCurrent());
  };
  // Without a resolution group the first medium of the paper.
  ASSERT_EQ(settings.SetEnumSelection(vel::key::kMediaPool, 1), 1);
  // Without a resolution group the first paper-1 medium in pool order is taken, the 300 dpi one.
  EXPECT_EQ(current()->GetResolutionX(), 300);
  ASSERT_EQ(settings.AddGroup(vel::key::kPageStartGroup,
                              {vel::key::kResolutionX, vel::key::kResolutionY}),
            1);
  GSettingsRef group = settings;
  ASSERT_EQ(group.Descend(vel::key::kPageStartGroup), 1);
  ASSERT_EQ(group.SetValue(vel::key::kResolutionX, 600), 1);
  ASSERT_EQ(group.SetValue(vel::key::kResolutionY, 600), 1);
  ASSERT_EQ(settings.SetValue(vel::key::kOrientation, 90), 1);
  // Now the orientation, 90, and the group's resolution, 600 by 600, pick the second paper-1
  // medium over the first and third.
  ASSERT_EQ(settings.SetEnumSelection(vel::key::kMediaPool, 1), 1);
  EXPECT_EQ(current()->GetOrientation(), 90);
  EXPECT_EQ(current()->GetResolutionX(), 600);
  // No medium has paper 2, so the selection fails.
  EXPECT_EQ(settings.SetEnumSelection(vel::key::kMediaPool, 2), 0);
  GAttributeList ids;
  ASSERT_EQ(settings.GetEnumIds(vel::key::kMediaPool, &ids), 1);
  // The ids are the pool's paper ids in order, duplicates kept.
  EXPECT_EQ(ids, (GAttributeList{7, 1, 1, 1}));

  // A media item is a copy of the pool's medium, found the same way.
  const std::unique_ptr<GAttribute> item = settings.GetMediaItem(1);
  const auto* medium = dynamic_cast<const GMedia*>(item.get());
  ASSERT_NE(medium, nullptr);
  // The item is a separate object from the pool's current medium, yet it matches on paper 1 and
  // orientation 90.
  EXPECT_NE(static_cast<const GBaseObject*>(medium), static_cast<const GBaseObject*>(current()));
  EXPECT_EQ(medium->GetPaperId(), 1);
  EXPECT_EQ(medium->GetOrientation(), 90);
  EXPECT_EQ(settings.GetMediaItem(2), nullptr);
  // Spooler forms need the driver object's form mapping, which this printer lacks.
  EXPECT_EQ(settings.GetMediaItem(16384), nullptr);
}

TEST_F(ControlsTest, MediaItemsComeFromTheConfigurationsPool) {
  configuration_->Add(Pool());
  MakeSession();
  // The pool exists only in the configuration, and the settings handle still finds paper 7 there.
  const std::unique_ptr<GAttribute> item = session_->GetSettings().GetMediaItem(7);
  const auto* medium = dynamic_cast<const GMedia*>(item.get());
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetPaperId(), 7);
}

TEST_F(ControlsTest, PaperSourcesAreCopiedIntoTheUIState) {
  configuration_->Add(IdList(vel::key::kPaperSources, {6, 19, 13, 20}));
  MakeSession();
  session_->BeginUpdate(nullptr);
  // Selecting on the configuration within an update succeeds by placing a copy in the UI state,
  // with 13 as its current choice.
  EXPECT_EQ(session_->GetConfiguration().SetEnumSelection(vel::key::kPaperSources, 13), 1);
  const GBaseObject* copy = session_->FindUIStateItem(vel::key::kPaperSources);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CurrentId(copy), 13);
  GAttributeList ids;
  ASSERT_EQ(session_->GetUIState().GetEnumIds(vel::key::kPaperSources, &ids), 1);
  EXPECT_EQ(ids, (GAttributeList{6, 19, 13, 20}));
  // The configuration's own list keeps its choice, and narrowing the copy leaves it whole.
  const GBaseObject* offered = configuration_->FindByKey(vel::key::kPaperSources);
  // The configuration's own list keeps its first member, 6, as current.
  EXPECT_EQ(CurrentId(offered), 6);
  auto* narrowed = const_cast<GBaseObject*>(copy);
  // Removing key 620 (source 20) from the copy leaves the configuration's four members untouched.
  delete narrowed->RemoveByKey(600 + 20);
  EXPECT_EQ(offered->Count(), 4U);

  // A source the printer does not offer: a fresh copy all the same, in place of the first.
  EXPECT_EQ(session_->GetSettings().SetEnumSelection(vel::key::kPaperSources, 99), 0);
  copy = session_->FindUIStateItem(vel::key::kPaperSources);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Count(), 4U);
  EXPECT_EQ(CurrentId(copy), 6);
  EXPECT_EQ(session_->UIState()->Count(), 1U);
  EXPECT_TRUE(session_->Changes().empty());
  (void)session_->EndUpdate();
}

TEST_F(ControlsTest, RangeBindingLimitsComeFromTheConfiguration) {
  // Key 777 has no range, so the limits read 32767, 0, 0 and 0. With 199 the configuration's range
  // gives 999, 1, 1 and 1.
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
  // A binding can read other keys too: key 258 reads 6.
  EXPECT_EQ(duplex.GetValue(258), 6);
  EXPECT_EQ(duplex.GetState(), 0);
}

// Runs the same sequence on a combo box and a list box. 65535 means no selection, for the data and
// the index alike. Neither control has a sort style, so AddItem returns indexes in the order
// added.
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
  // No item holds data 99, so index 1 (A4) stays selected.
  list.SelectByData(99);  // none: the selection stays
  EXPECT_EQ(list.GetCurSel(), 1);
  // Text matching is case sensitive: "legal" fails and "Legal" succeeds.
  EXPECT_FALSE(list.SelectByText(u"legal"));
  EXPECT_TRUE(list.SelectByText(u"Legal"));
  EXPECT_EQ(list.GetSelectedData(), 6U);
  list.SetItemData(0, 77);
  EXPECT_EQ(list.GetItemData(0), 77U);
  // Deleting item 0 moves A4 to index 0, leaving two items.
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
  // Values outside a map, including gaps such as mailbox mode 1, give -1. Only positive ids are
  // loaded and compared with the resource text.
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

TEST_F(ControlsTest, OfferedAccessoriesMapThroughTheConfigurationsEnumeration) {
  configuration_->Add(IdList(vel::key::kOfferedOutputAccessories, {0, 1, 4, 9}));
  const GSettingsRef configuration = session_->GetConfiguration();
  struct Case {
    std::uint16_t value;
    std::int32_t id;
  };
  // A value is named only when the configuration offers it and the output map knows it: 2 is not
  // offered and 9 is unmapped, so both give -1.
  for (const Case& c : {Case{0, 11150}, Case{4, 11183}, Case{2, -1}, Case{9, -1}}) {
    EXPECT_EQ(OfferedOutputAccessoryStringId(configuration, c.value), c.id) << c.value;
  }
  // No enumeration of input accessories.
  EXPECT_EQ(OfferedInputAccessoryStringId(configuration, 0), 65535);
  configuration_->Add(IdList(vel::key::kOfferedInputAccessories, {0, 2}));
  EXPECT_EQ(OfferedInputAccessoryStringId(configuration, 2), 11161);
  EXPECT_EQ(OfferedInputAccessoryStringId(configuration, 1), -1);
}

}  // namespace
}  // namespace vel::test

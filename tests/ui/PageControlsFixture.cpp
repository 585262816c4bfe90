// The controls tests' fixture.
#include "tests/ui/PageControlsFixture.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/CallLog.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {

namespace {

// The frame's dialog procedure handles nothing itself: TRUE for WM_INITDIALOG lets the dialog
// manager set the default focus, and FALSE for every other message leaves it to default dialog
// handling.
INT_PTR CALLBACK FrameProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

void PageControlsTest::SetUp() {
  // The base SetUp runs first so that settings_ and configuration_ exist before any entry is added
  // to them.
  UiSessionTest::SetUp();
  platform::ResetWindowing();
  // Errors the scripted user reports are collected rather than failing at once; TearDown expects
  // the list to be empty.
  user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  namespace k = vel::key;
  // Each pair is a key and its starting value, and each becomes one numeric setting. Examples: the
  // later-pages tray is 6, kOutputBin is 2, and kDriverWorkSpace is 414, which equals the last
  // number of the kDeviceMemory range below.
  for (const auto& [key, value] :
       std::vector<std::pair<std::uint32_t, std::uint16_t>>{{k::kLaterPagesTraySelection, 6},
                                                            {k::kUseLaterPagesTray, 0},
                                                            {k::kTrueTypeAsBitmaps, 0},
                                                            {k::kScalePatterns, 0},
                                                            {k::kEnvelopeFeeder, 0},
                                                            {k::kDeviceMakesCopies, 0},
                                                            {k::kCollate, 0},
                                                            {k::kDuplexUnitInstalled, 0},
                                                            {k::kPrinterHardDisk, 0},
                                                            {k::kDriverWorkSpace, 414},
                                                            {k::kFontDimm, 0},
                                                            {k::kStatusAgentAvailable, 1},
                                                            {k::kOutputOperationMode, 0},
                                                            {k::kStaplerInstalled, 0},
                                                            {k::kStapling, 0},
                                                            {k::kOutputBin, 2},
                                                            {k::kImageCompression, 0}}) {
    // The attribute is allocated here and handed to settings_; the fixture never deletes it.
    settings_->Add(new GValueAttribute(value, key));
  }
  settings_->Add(new GStringAttribute("Plain", k::kLaterPagesMediaType));
  settings_->Add(new GStringAttribute("", k::kInputAccessory));
  settings_->Add(new GStringAttribute("", k::kOutputAccessory));
  // Optimize-for-speed sits inside the banding group rather than at the top level, and starts at
  // 1.
  auto* banding = new GAttributeComposite(k::kBandingGroup);
  banding->Add(new GValueAttribute(1, k::kOptimizeForSpeed));
  settings_->Add(banding);
  // Both user media names carry key 0, so only their order tells them apart. The paper-type tests
  // expect them after the fixed entries, including a second "Plain".
  auto* names = new GAttributeComposite(k::kMediaNames);
  names->Add(new GStringAttribute("Glossy", 0));
  names->Add(new GStringAttribute("Plain", 0));
  settings_->Add(names);

  // The four numbers go to the range attribute as given.
  configuration_->Add(new GRangeAttribute(100, 2000, 25, 414, k::kDeviceMemory));
  configuration_->Add(new GValueAttribute(1, k::kFontDimmSlot));
  Offer(k::kOfferedOutputAccessories, {0, 1, 2, 3, 4, 5, 6, 7});
  Offer(k::kOfferedOperationModes, {0, 2, 3, 4});
  Offer(k::kOfferedInputAccessories, {0, 1, 2, 3, 4, 5, 6});
  // MakeSession comes last, after every setting and configuration entry is in place; derived
  // fixtures add more entries and call it again.
  MakeSession();
}

void PageControlsTest::TearDown() {
  // Windowing is reset before the page is destroyed. Wrappers still listed were added but never
  // handed to a page by Open, so they are deleted here.
  platform::ResetWindowing();
  page_.reset();
  for (GWrapper* wrapper : wrappers_) {
    delete wrapper;
  }
  wrappers_.clear();
  // gtest evaluates the streamed message only when the check fails, so front() is read only from a
  // non-empty list.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  UiSessionTest::TearDown();
}

void PageControlsTest::Open(std::uint16_t dialog_id) {
  // The page is built before the dialog because PropertyPageProc receives &record_ through the
  // lParam of CreateDialogParamW.
  page_ = std::make_unique<GPropertyPage>(&record_, &page_record_, dialog_id, session_.get(), 0,
                                          0);
  // The data pointer is set before the dialog exists, so it is in place when WM_INITDIALOG
  // arrives.
  page_record_.data = &data_;
  for (GWrapper* wrapper : wrappers_) {
    page_->AddControl(wrapper);
  }
  // The page now holds the wrappers; clearing the list keeps TearDown from deleting them a second
  // time.
  wrappers_.clear();
  // A page is a child dialog: a plain frame stands for the sheet.
  DialogTemplateBuilder frame(WS_POPUP | WS_VISIBLE, u"Sheet", 0, 0, 340, 240);
  frame_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(frame.Template()),
                                      nullptr, FrameProc, 0);
  // ASSERT_NE returns from Open on failure, so no page dialog is made without its parent frame.
  ASSERT_NE(frame_, nullptr);
  dialog_ = CreateDialogParamW(vel::GetResourceModule(), MAKEINTRESOURCEW(dialog_id), frame_,
                               PropertyPageProc, reinterpret_cast<LPARAM>(&record_));
  // When creation fails, each line of the call log is reported as its own failure before the
  // assertion below stops the test.
  if (dialog_ == nullptr) {
    for (const std::string& line : platform::CallLogSnapshot()) {
      ADD_FAILURE() << line;
    }
  }
  ASSERT_NE(dialog_, nullptr);
  ShowWindow(dialog_, SW_SHOW);
  // From here on, the scripted user's checks, selections and keys go to this dialog.
  user_.PushTarget(dialog_);
}

// For an id that is not on the template, this returns null, and Enabled and Visible then read
// false.
HWND PageControlsTest::Item(int id) const {
  return GetDlgItem(dialog_, id);
}

bool PageControlsTest::Checked(int id) const {
  // An indeterminate box also reads as unchecked.
  return IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

bool PageControlsTest::Enabled(int id) const {
  return IsWindowEnabled(Item(id)) != FALSE;
}

bool PageControlsTest::Visible(int id) const {
  return IsWindowVisible(Item(id)) != FALSE;
}

std::u16string PageControlsTest::Text(int id) const {
  // The zeroed buffer makes the result empty if the call fails; longer texts are cut to 255
  // characters.
  char16_t buffer[256] = {};
  GetDlgItemTextW(dialog_, id, buffer, 256);
  return buffer;
}

std::vector<std::u16string> PageControlsTest::Entries(int id) const {
  std::vector<std::u16string> entries;
  // CB_GETCOUNT yields CB_ERR (-1) on error, and the loop then runs zero times.
  const auto count = SendDlgItemMessageW(dialog_, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char16_t buffer[256] = {};
    SendDlgItemMessageW(dialog_, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(buffer));
    entries.emplace_back(buffer);
  }
  return entries;
}

std::u16string PageControlsTest::Selected(int id) const {
  const auto index = SendDlgItemMessageW(dialog_, id, CB_GETCURSEL, 0, 0);
  if (index < 0) {
    return u"<none>";
  }
  char16_t buffer[256] = {};
  SendDlgItemMessageW(dialog_, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

std::uint16_t PageControlsTest::Value(std::uint32_t key) {
  // 0xFFFF is the fallback handed to ValueOr, a value the fixture never stores, so a test can tell
  // an absent key from 0.
  return session_->GetSettings().ValueOr(key, 0xFFFF);
}

std::string PageControlsTest::String(std::uint32_t key) {
  const RWCString text = session_->GetSettings().GetString(key);
  // The explicit length keeps the text exactly as stored, without relying on a terminator.
  return std::string(text.Data(), text.Length());
}

void PageControlsTest::Put(std::uint32_t key, std::uint16_t value) {
  // The write must report 1, or the test stops with the key in the message. An empty update round
  // follows, with a null window, and EndUpdate's result is dropped.
  ASSERT_EQ(session_->GetSettings().SetValue(key, value), 1) << key;
  session_->BeginUpdate(nullptr);
  (void)session_->EndUpdate();
}

void PageControlsTest::PutString(std::uint32_t key, const std::string& text) {
  ASSERT_EQ(session_->GetSettings().SetString(key, text), 1) << key;
  session_->BeginUpdate(nullptr);
  (void)session_->EndUpdate();
}

void PageControlsTest::Offer(std::uint32_t key, const std::vector<std::uint16_t>& values) {
  // The previous entry for the key is deleted; if RemoveByKey yields null, the delete does
  // nothing.
  delete configuration_->RemoveByKey(key);
  auto* list = new GEnumAttribute(key);
  for (const std::uint16_t value : values) {
    // Each offered value becomes an attribute keyed by that same value. For example,
    // Offer(kOfferedOperationModes, {0, 2, 3, 4}) gives four entries keyed 0, 2, 3 and 4.
    list->Add(new GValueAttribute(value, value));
  }
  configuration_->Add(list);
}

void PageControlsTest::PutConfiguration(std::uint32_t key, std::uint16_t value) {
  // The same replace-then-add pattern as Offer, with one plain value.
  delete configuration_->RemoveByKey(key);
  configuration_->Add(new GValueAttribute(value, key));
}

}  // namespace vel::test

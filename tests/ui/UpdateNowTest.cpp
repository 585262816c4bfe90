// Update Now on the fixture printer's driver object, against the stand-in status agent: the
// session's update from the printer, what was detected taken into the device settings, and the
// work space set from the disk; a printer that does not answer leaves the settings as they were.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/support/FakeStatusAgent.h"
#include "tests/winnt40/HostFixture.h"
#include "ui/pages/GConfigureWrappers.h"
#include "ui/pages/NoteRules.h"
#include "winnt40/GOSBProvider.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
// The same name registers provider_ in SetUp and unregisters it in TearDown.
constexpr char kAgentName[] = "ORBAG 1.0";
// The Update Now control's entry followed by an all-zero entry, handed to the button's wrapper in
// OpenPage.
constexpr GItemEntry kUpdateItems[] = {{IDC_UPDATE_NOW, 0}, {0, 0}};

// The frame only has to exist as the page dialog's parent; TRUE for WM_INITDIALOG lets the default
// focus be set, and every other message gets default handling.
INT_PTR CALLBACK FrameProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

class UpdateNowTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    platform::ResetWindowing();
    // Loaded first because OpenPage creates the Configure dialog from this module; TearDown frees
    // it.
    ASSERT_NE(vel::LoadResourceModule(u"velres.dll"), nullptr);
    object_ = &MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
    // The device group starts as the tests' baseline: status agent 1, no disk, work space 414, no
    // duplex unit, no device copies and empty accessory texts; the tests compare their results
    // with these values.
    auto* device = new GAttributeComposite(k::kDetectedConfiguration);
    for (const auto& [key, value] : std::vector<std::pair<std::uint32_t, std::uint16_t>>{
             {k::kStatusAgentAvailable, 1},
             {k::kPrinterHardDisk, 0},
             {k::kDriverWorkSpace, 414},
             {k::kDuplexUnitInstalled, 0},
             {k::kDeviceMakesCopies, 0}}) {
      device->Add(new GValueAttribute(value, key));
    }
    device->Add(new GStringAttribute("", k::kInputAccessory));
    device->Add(new GStringAttribute("", k::kOutputAccessory));
    sheet_.settings = new GAttributeComposite(0);
    sheet_.settings->Add(device);
    // Settings, configuration, printer and sheet all reach the session through data_, so the
    // session is made only after data_ is filled.
    sheet_.configuration = object_->GetPrinterConfiguration();
    data_.printer = object_;
    data_.settings = sheet_.settings;
    data_.configuration = sheet_.configuration;
    data_.sheet = &sheet_;
    session_ = std::make_unique<GUISession>(&data_);
    ASSERT_EQ(GProviderRegistry::Instance().Register(&provider_, kAgentName), 0);
    // The scripted user's errors are collected rather than failing at once, and TearDown checks
    // them.
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    // gtest evaluates the streamed message only when the check fails, so front() is read only when
    // there is an error.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    (void)GProviderRegistry::Instance().Unregister(kAgentName);
    StopFakeStatusAgent();
    platform::ResetWindowing();
    page_.reset();
    session_.reset();
    delete sheet_.settings;
    vel::FreeResourceModule();
    HostFixture::TearDown();
  }
  // The Configure template with the Update Now button on a page of the session.
  void OpenPage() {
    // The page's record gets its data before the Configure dialog is created with PropertyPageProc
    // and &record_.
    page_ = std::make_unique<GPropertyPage>(&record_, &page_record_, IDD_CONFIGURE, session_.get(),
                                            0, 0);
    page_record_.data = &data_;
    page_->AddControl(new GUpdateNowWrapper(kUpdateItems, new GUpdateNowBinding(session_.get())));
    // An in-memory 340 x 240 popup is created as the page dialog's parent.
    DialogTemplateBuilder frame(WS_POPUP | WS_VISIBLE, u"Sheet", 0, 0, 340, 240);
    frame_ = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(frame.Template()),
                                        nullptr, FrameProc, 0);
    dialog_ = CreateDialogParamW(vel::GetResourceModule(), MAKEINTRESOURCEW(IDD_CONFIGURE),
                                 frame_, PropertyPageProc, reinterpret_cast<LPARAM>(&record_));
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
    user_.PushTarget(dialog_);
  }
  // The stand-in agent answering for the fixture printer, and the page with the automatic
  // configuration rule listening.
  void OpenWithAgent(std::vector<FakeAgentAnswer> answers) {
    FakeAgentOptions agent;
    agent.printer = u"Vel Laser";
    agent.answers = std::move(answers);
    StartFakeStatusAgent(agent);
    OpenPage();
    session_->AddListener(new GAutoConfigRule(session_.get()));
  }
  // A missing setting reads as 0xFFFF, a missing UI key as 0.
  std::uint16_t Value(std::uint32_t key) { return session_->GetSettings().ValueOr(key, 0xFFFF); }
  std::uint16_t UIValue(std::uint32_t key) { return session_->GetUIState().ValueOr(key, 0); }
  // The update's result that the status agent left in the printer's device group.
  std::uint16_t Detected() {
    // Read from the printer's own configuration, not the session's settings; a missing group, a
    // missing key or a status that is not a value attribute gives 0xFFFF.
    const GBaseObject* group = object_->GetPrinterConfiguration()->FindByKey(k::kDeviceGroup);
    const GBaseObject* status =
        group != nullptr ? group->FindByKey(k::kStatusAgentAvailable) : nullptr;
    const auto* value = dynamic_cast<const GValueAttribute*>(status);
    return value != nullptr ? value->GetValue() : 0xFFFF;
  }

  GUIDriverObject* object_ = nullptr;
  GOSBProvider provider_;
  GSheetRecord sheet_;
  GUIData data_;
  std::unique_ptr<GUISession> session_;
  std::unique_ptr<GPropertyPage> page_;
  PROPSHEETPAGEW record_{};
  GPageRecord page_record_;
  HWND frame_ = nullptr;
  HWND dialog_ = nullptr;
  platform::ScriptedUser user_;
  std::vector<std::string> errors_;
};

// One click sends requests 6 then 1 and moves the detected status from 0 to 2; the settings follow
// with status 2, disk and duplex unit installed, and the work space raised from 414 to 1157.
TEST_F(UpdateNowTest, DetectedDiskSetsTheWorkSpace) {
  OpenWithAgent({AnswerText(u"MODEL_NAME", u"QZ Lumavert 6400"),
                 AnswerNumber(u"hrDiskStorageMedia1", 3), AnswerNumber(u"prtMediaPathType2", 1)});
  EXPECT_EQ(Detected(), 0);
  ASSERT_TRUE(user_.Click(IDC_UPDATE_NOW));
  EXPECT_EQ(FakeAgentRequests(), (std::vector<LPARAM>{6, 1}));
  EXPECT_EQ(Detected(), 2);
  EXPECT_EQ(Value(k::kStatusAgentAvailable), 2);
  EXPECT_EQ(Value(k::kPrinterHardDisk), 1);
  EXPECT_EQ(Value(k::kDuplexUnitInstalled), 1);
  EXPECT_EQ(Value(k::kDriverWorkSpace), 1157);
}

// The status the agent leaves reaches the settings and the automatic-configuration rule: set
// automatically for a model the driver takes; for another model no update (1), a failed Update
// Now, and the rule's pairs left reset.
TEST_F(UpdateNowTest, TheRuleSeesTheUpdatesResult) {
  OpenWithAgent({AnswerText(u"MODEL_NAME", u"QZ Lumavert 6400")});
  ASSERT_TRUE(user_.Click(IDC_UPDATE_NOW));
  // A forced evaluation, so the listening rule sees what the click left.
  session_->Notify(1);
  EXPECT_EQ(Detected(), 2);
  EXPECT_EQ(UIValue(k::kPaperHandlingTipMessage), IDS_SET_AUTOMATICALLY);
  EXPECT_EQ(UIValue(k::kAutoConfigTipState), 0);
}

TEST_F(UpdateNowTest, AnotherModelLeavesNoUpdate) {
  OpenWithAgent({AnswerText(u"MODEL_NAME", u"Other Printer 9")});
  // The update fails with the communication-error box, answered OK; the printer's group still ends
  // with status 1, the setting keeps its starting 1, and the rule sets no message.
  user_.ExpectMessageBox(
      u"The command could not be completed because a printer communication error occurred.",
      u"For Your Information", MB_ICONHAND, IDOK);
  ASSERT_TRUE(user_.Click(IDC_UPDATE_NOW));
  session_->Notify(1);
  EXPECT_EQ(Detected(), 1);
  EXPECT_EQ(Value(k::kStatusAgentAvailable), 1);
  EXPECT_EQ(UIValue(k::kPaperHandlingTipMessage), 0);
  EXPECT_EQ(UIValue(k::kAutoConfigTipState), 0);
}

TEST_F(UpdateNowTest, SilentPrinterChangesNothing) {
  FakeAgentOptions agent;
  agent.printer = u"Vel Laser";
  agent.refuse = 1;  // the update request fails
  StartFakeStatusAgent(agent);
  OpenPage();
  user_.ExpectMessageBox(
      u"The command could not be completed because a printer communication error occurred.",
      u"For Your Information", MB_ICONHAND, IDOK);
  ASSERT_TRUE(user_.Click(IDC_UPDATE_NOW));
  // The error box was shown, and the settings keep their starting values with no change recorded
  // in the session.
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
  EXPECT_EQ(Value(k::kStatusAgentAvailable), 1);
  EXPECT_EQ(Value(k::kPrinterHardDisk), 0);
  EXPECT_EQ(Value(k::kDriverWorkSpace), 414);
  EXPECT_TRUE(session_->Changes().empty());
}

}  // namespace
}  // namespace vel::test

// The rule tests' session, configuration and table runner.
#include "tests/ui/RuleTestSupport.h"

#include <ostream>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "resources/ResourceIds.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

// The settings every row starts from: Letter from Tray 1, plain paper, one side, top bin, no
// layout feature, everything installed but the accessories, the status agent present.
const Settings& BaseSettings() {
  using namespace vel::key;
  // Built once and shared by every row; an entry with a text, even an empty one, counts as a text
  // setting, so the three accessory keys become string attributes.
  static const Settings kBase = {
      {kOutputBin, 1},
      {kPrinterHardDisk, 1},
      {kLaterPagesMediaType, 0, "Plain"},
      {kLaterPagesTraySelection, 6},
      {kUseLaterPagesTray, 0},
      {kPagesPerSheet, 1},
      {kScalePercentage, 100},
      {kSecondMediaRequest, 0},
      {kSecondMediaPaperId, 1},
      {kEnvelopeFeeder, 1},
      {kStapling, 0},
      {kBookletMode, 0},
      {kJobRetention, 0},
      {kBookletMakerInUse, 0},
      {kDuplexUnitInstalled, 1},
      {kStaplerInstalled, 1},
      {kStatusAgentAvailable, 1},
      {kInputAccessory, 0, ""},
      {kOutputAccessory, 0, ""},
      {kOutBinProcess, 0, ""},
  };
  return kBase;
}

// Adds the keys the base list lacks (paper, duplex, tray, first-page media type, an empty
// custom-sizes group and a 600 x 600 resolution group), then one attribute per base entry;
// ResetSettings later deletes the composite through sheet_.settings.
GAttributeComposite* NewSettings() {
  using namespace vel::key;
  auto* settings = new GAttributeComposite(0);
  settings->Add(new GValueAttribute(1, kPaperId));
  settings->Add(new GValueAttribute(0, kDuplex));
  settings->Add(new GValueAttribute(6, kTraySelection));
  settings->Add(new GStringAttribute("Plain", kFirstPageMediaType));
  settings->Add(new GAttributeComposite(kCustomMediaSizes));
  auto* resolution = new GAttributeComposite(kPageStartGroup);
  resolution->Add(new GValueAttribute(600, kResolutionX));
  resolution->Add(new GValueAttribute(600, kResolutionY));
  settings->Add(resolution);
  for (const Setting& setting : BaseSettings()) {
    if (setting.text != nullptr) {
      settings->Add(new GStringAttribute(setting.text, setting.key));
    } else {
      settings->Add(new GValueAttribute(setting.value, setting.key));
    }
  }
  return settings;
}

// Sizes are in 600-dpi units, so 3000 x 4500 is 5.0 x 7.5 inches; one size fills both size
// arguments with a zero origin, and the id is narrowed to signed 16 bits, which 101 to 104 fit.
GMedia* Paper(std::uint16_t id, std::int16_t width, std::int16_t height) {
  const std::int16_t size[2] = {width, height};
  const std::int16_t origin[2] = {0, 0};
  return new GMedia("Test paper", size, size, origin, 0, static_cast<std::int16_t>(id), 600, 600,
                    vel::key::kMedia, 0, "Test paper", "Plain");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const RuleRow& row) {
  return out << row.name;
}

void RuleTest::SetUp() {
  UiSessionTest::SetUp();
  // The printer's paper sources: the trays, the Envelope Feeder (5), automatic selection (19) and
  // the optional trays 13 and 20 to 26.
  auto* sources = new GEnumAttribute(vel::key::kPaperSources);
  for (const std::uint16_t source : {1, 3, 5, 6, 13, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
    sources->Add(new GValueAttribute(source, source));
  }
  configuration_->Add(sources);
  auto* pool = new GMediaPool(vel::key::kMediaPool);
  pool->Add(Paper(kPaper5x75, 3000, 4500));
  pool->Add(Paper(kPaper49x8, 2940, 4800));
  pool->Add(Paper(kPaperBig, 4800, 6000));
  pool->Add(Paper(kPaperClass1, 4800, 6000));
  configuration_->Add(pool);
  driver_.media_classes = {
      {kPaper5x75, 2}, {kPaper49x8, 2}, {kPaperBig, 2}, {kPaperClass1, 1}, {30, 2}};
  // Runs last so that the first session is made with the sources and pool already in the
  // configuration.
  ResetSettings();
}

void RuleTest::ResetSettings() {
  // The old session goes before the settings are deleted; then the sheet and the data both point
  // at the new composite before MakeSession.
  session_.reset();
  delete sheet_.settings;
  settings_ = NewSettings();
  sheet_.settings = settings_;
  data_.settings = settings_;
  MakeSession();
}

void RuleTest::Apply(const Settings& settings) {
  GSettingsRef ref = session_->GetSettings();
  for (const Setting& setting : settings) {
    const std::int32_t done = setting.text != nullptr ? ref.SetString(setting.key, setting.text)
                                                      : ref.SetValue(setting.key, setting.value);
    // ASSERT_EQ returns from Apply only, so a key the settings lack stops the rest of this list
    // while the caller goes on.
    ASSERT_EQ(done, 1) << "no setting " << setting.key;
  }
}

std::uint16_t RuleTest::UIValue(std::uint32_t key) {
  // A key the UI state lacks reads as 0xFFFF, so it does not pass for an expected 0.
  return session_->GetUIState().ValueOr(key, 0xFFFF);
}

void RuleTest::ExpectSettings(const Settings& expected) {
  GSettingsRef ref = session_->GetSettings();
  for (const Setting& setting : expected) {
    if (setting.text != nullptr) {
      // The text is rebuilt from its data and length, so exactly the stored bytes are compared.
      EXPECT_EQ(std::string(ref.GetString(setting.key).Data(), ref.GetString(setting.key).Length()),
                setting.text)
          << "key " << setting.key;
    } else {
      EXPECT_EQ(ref.ValueOr(setting.key, 0xFFFF), setting.value) << "key " << setting.key;
    }
  }
}

void RuleTest::RunRow(const RuleRow& row,
                      const RuleMaker& make,
                      std::uint32_t state_key,
                      std::uint32_t message_key,
                      int answer,
                      const Outcome& expected) {
  // The trace tells a row's two runs apart: answer 2 is marked Cancel, any other answer OK.
  SCOPED_TRACE(std::string(row.name) + (answer == 2 ? " (Cancel)" : " (OK)"));
  // Each run starts from the base settings and a new session, then the row's starting settings,
  // and only then are the rules added.
  ResetSettings();
  Apply(row.before);
  make(*session_);
  platform::ScriptedUser user;
  // Only a row with a box scripts one, titled with the incompatible-options string and answered
  // with `answer`.
  if (row.box) {
    user.ExpectMessageBox(LoadResourceString(row.box->text_id),
                          LoadResourceString(IDS_INCOMPATIBLE_OPTIONS), row.box->flags, answer);
  }
  // Cleared after setup so that the count checked below holds only what the update shows.
  platform::ResetUserCounters();
  session_->BeginUpdate(kUpdateWindow);
  Apply(row.change);
  // An empty change is a forced evaluation, notified with 1; a user's change is notified with 0.
  session_->Notify(row.change.empty() ? 1 : 0);
  (void)session_->EndUpdate();
  // Every scripted box must have been shown: exactly one for a row with a box, none otherwise,
  // owned by the window that began the update.
  EXPECT_EQ(user.PendingMessageBoxes(), 0U);
  EXPECT_TRUE(user.errors().empty()) << (user.errors().empty() ? "" : user.errors().front());
  EXPECT_EQ(platform::GetUserCounters().message_box, row.box ? 1 : 0);
  if (row.box) {
    EXPECT_EQ(platform::LastMessageBoxOwner(), kUpdateWindow);
  }
  ExpectSettings(expected.settings);
  EXPECT_EQ(UIValue(state_key), expected.state) << "state";
  if (message_key != 0) {
    EXPECT_EQ(UIValue(message_key), expected.message) << "message";
  }
}

void RuleTest::RunTable(const std::vector<RuleRow>& rows,
                        const RuleMaker& make,
                        std::uint32_t state_key,
                        std::uint32_t message_key) {
  for (const RuleRow& row : rows) {
    RunRow(row, make, state_key, message_key, 1, row.after_ok);
    // A forced evaluation has no change to undo: it is run with OK only.
    if (row.box && row.box->flags == 0x41 && !row.change.empty()) {
      ASSERT_TRUE(row.after_cancel.has_value()) << row.name << " needs its Cancel outcome";
      RunRow(row, make, state_key, message_key, 2, *row.after_cancel);
    }
  }
}

}  // namespace vel::test

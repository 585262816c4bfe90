// The render device's call order and status table, and the start-up of the render module with
// each of its steps failing in turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GMedia.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/NewHandler.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/TempDir.h"
#include "winnt/DdiEntries.h"
#include "winnt/GDeviceNT40.h"
#include "winnt/GPrinterHandleRecord.h"
#include "tests/winnt/WinntTestFixture.h"
#include "VelTargetPaths.h"

namespace {

using vel::CallOrderStatus;
using vel::CallState;

constexpr std::int32_t kClosed = GDeviceNT40::kClosed;
constexpr std::int32_t kKept = GDeviceNT40::kKeptForReset;
constexpr std::int32_t kEnabled = GDeviceNT40::kEnabled;
constexpr std::int32_t kError = GDeviceNT40::kError;
constexpr std::int32_t kInDocument = GDeviceNT40::kInDocument;
constexpr std::int32_t kP0 = GDeviceNT40::kPdevEnabled;
constexpr std::int32_t kP1 = GDeviceNT40::kPdevCompleted;
constexpr std::int32_t kP2 = GDeviceNT40::kSurfaceEnabled;

struct OrderCase {
  CallState state;
  std::uint32_t code;
  std::uint16_t expected;
};

CallState State(std::int32_t s,
                std::int32_t p,
                bool in_page = false,
                bool between = false,
                bool banding = false,
                bool pending = false) {
  return CallState{s, p, in_page, between, banding, pending};
}

TEST(CallOrderTest, EachCodeIsAllowedOnlyInItsStates) {
  const OrderCase cases[] = {
      // The codes no operation uses, EnablePDEV and RealizeBrush: always, outside the error state.
      {State(kClosed, kP0), 1, 0},
      {State(kClosed, kP0), 3, 0},
      {State(kInDocument, kP2, true), 18, 0},
      // CompletePDEV, DisablePDEV, the reset's two sides.
      {State(kEnabled, kP0), 5, 0},
      {State(kEnabled, kP1), 5, 401},
      {State(kEnabled, kP1), 6, 0},
      {State(kEnabled, kP2), 6, 401},
      {State(kEnabled, kP1), 7, 0},
      {State(kEnabled, kP0), 7, 401},
      {State(kEnabled, kP1), 8, 0},
      {State(kEnabled, kP2), 8, 0},
      {State(kInDocument, kP2, false, true), 8, 0},
      {State(kInDocument, kP2, false, true, true), 8, 401},
      {State(kInDocument, kP2, true), 8, 401},
      // The surface.
      {State(kEnabled, kP1), 9, 0},
      {State(kInDocument, kP1), 9, 0},
      {State(kEnabled, kP2), 9, 401},
      {State(kEnabled, kP2), 10, 0},
      {State(kKept, kP2), 10, 0},
      {State(kInDocument, kP2), 10, 401},
      // The document.
      {State(kEnabled, kP2), 11, 0},
      {State(kEnabled, kP1), 11, 401},
      {State(kInDocument, kP2), 11, 0},
      {State(kInDocument, kP2, false, true), 11, 401},
      {State(kInDocument, kP2, true), 11, 401},
      {State(kInDocument, kP2, false, true), 12, 0},
      {State(kInDocument, kP2, false, false, false, true), 12, 0},
      {State(kInDocument, kP2, true), 12, 401},
      {State(kEnabled, kP2), 12, 401},
      // Pages and bands.
      {State(kInDocument, kP2, false, true), 13, 0},
      {State(kEnabled, kP2), 13, 401},
      {State(kInDocument, kP2, true), 14, 0},
      {State(kInDocument, kP2, true, false, true), 14, 401},
      {State(kInDocument, kP2, true), 15, 0},
      {State(kInDocument, kP2, false, true), 15, 0},
      {State(kInDocument, kP2, true, false, true), 15, 401},
      {State(kInDocument, kP2, true, false, true), 16, 0},
      {State(kInDocument, kP2, true), 16, 401},
      // Escapes: in a document, or after CompletePDEV outside one.
      {State(kInDocument, kP2), 17, 0},
      {State(kEnabled, kP1), 17, 0},
      {State(kEnabled, kP2), 17, 0},
      {State(kEnabled, kP0), 17, 401},
      // Drawing needs a page.
      {State(kInDocument, kP2, true), 19, 0},
      {State(kInDocument, kP2, false, true), 19, 401},
      // Outside the codes.
      {State(kEnabled, kP2), 0, 401},
      {State(kEnabled, kP2), 20, 401},
      // The error state lets only the disabling calls, EndDoc and SendPage through.
      {State(kError, kP2), 6, 0},
      {State(kError, kP2), 10, 0},
      {State(kError, kP2), 12, 0},
      {State(kError, kP2), 14, 0},
      {State(kError, kP2), 13, 403},
      {State(kError, kP2), 19, 403},
      {State(kError, kP2), 3, 403},
      {State(kError, kP2), 42, 403},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(CallOrderStatus(c.state, c.code), c.expected)
        << "state " << c.state.state << " phase " << c.state.phase << " in page " << c.state.in_page
        << " between " << c.state.between_pages << " banding " << c.state.banding << " pending "
        << c.state.document_pending << " code " << c.code;
  }
}

TEST(CallOrderTest, StatusesBecomeTheirLastErrors) {
  const std::pair<std::uint16_t, ULONG> table[] = {
      {0, 0},      {1, 31}, {2, 112},  {3, 8},    {4, 1223},   {5, 1223},
      {6, 31},     {7, 87}, {8, 55},   {101, 14}, {102, 1001}, {103, 1450},
      {403, 1906}, {9, 31}, {401, 31}, {601, 31}, {0xFFFF, 31}};
  for (const auto& [status, error] : table) {
    EXPECT_EQ(vel::Win32ErrorOfStatus(status), error) << status;
  }
}

// --- Start-up ------------------------------------------------------------------------------------

class EnableDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::platform::ClearFailures();
    vel::platform::engine::SetDebugPrintEcho(false);
  }
  void TearDown() override { vel::velgr::SetFailingStartupStep(vel::velgr::StartupStep::kNone); }

  static void ExpectNothingLeft() {
    EXPECT_EQ(GetOSServices(), nullptr);
    EXPECT_EQ(GetDriverServer(), nullptr);
    EXPECT_EQ(GTTFontPool::Instance(), nullptr);
    EXPECT_FALSE(vel::NewHandlerInstalled());
    EXPECT_EQ(GProviderRegistry::Instance().FindByName(RWCString("Basic Spooler")), nullptr);
  }
};

// Each step that fails undoes what was made before it; the next enable succeeds.
TEST_F(EnableDriverTest, AFailingStepLeavesNothingBehind) {
  using vel::velgr::StartupStep;
  for (const StartupStep step :
       {StartupStep::kServices, StartupStep::kNewHandler, StartupStep::kDriverServer,
        StartupStep::kFontPool, StartupStep::kProvider}) {
    vel::velgr::SetFailingStartupStep(step);
    DRVENABLEDATA data{};
    EXPECT_FALSE(vel::velgr::EnableDriver(0x20000, sizeof data, &data)) << static_cast<int>(step);
    ExpectNothingLeft();
    vel::velgr::SetFailingStartupStep(StartupStep::kNone);
    ASSERT_TRUE(vel::velgr::EnableDriver(0x20000, sizeof data, &data)) << static_cast<int>(step);
    EXPECT_NE(GetOSServices(), nullptr);
    EXPECT_NE(GetDriverServer(), nullptr);
    EXPECT_NE(GTTFontPool::Instance(), nullptr);
    EXPECT_NE(GProviderRegistry::Instance().FindByName(RWCString("Basic Spooler")), nullptr);
    vel::velgr::DisableDriver();
    ExpectNothingLeft();
  }
}

// A device of the started module over the printer "Office" of the PCL XL model.
class PrinterDeviceTest : public EnableDriverTest {
 protected:
  void SetUp() override {
    EnableDriverTest::SetUp();
    model_ = std::make_unique<vel::test::ModelDevice>(root_.Path());
    device_ = model_->device;
    ASSERT_NE(device_, nullptr);
    cookie_ = model_->cookie;
    printer_ = model_->printer;
  }
  void TearDown() override {
    model_.reset();
    EnableDriverTest::TearDown();
  }
  HDEV Hdev() { return model_->Hdev(); }

  vel::test::TempDir root_;
  std::unique_ptr<vel::test::ModelDevice> model_;
  HANDLE printer_ = nullptr;
  std::uint32_t cookie_ = 0;
  GDeviceNT40* device_ = nullptr;
};

// Media ids of spooler forms come back as the one custom-paper id 16384.
TEST_F(PrinterDeviceTest, AFormsMediaComesBackAsTheCustomPaperId) {
  std::vector<BYTE> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
  dm->dmPrintQuality = 600;
  dm->dmYResolution = 600;
  vel::PdevBlock block;
  block.words[1] = cookie_;
  std::u16string port = u"LPT1:";
  ASSERT_EQ(device_->EnablePDEV(&block, dm, port.data(), 0, nullptr, 0, nullptr, 0, nullptr, Hdev(),
                                nullptr, printer_),
            1);
  const std::unique_ptr<GMedia> form(device_->SelectMedia(16390));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetPaperId(), 16384);
  const std::unique_ptr<GMedia> letter(device_->SelectMedia(1));
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->GetPaperId(), 1);
  EXPECT_EQ(device_->SelectMedia(17383 + 200), nullptr);
  device_->DisablePDEV();
}

// Making the settings looks the forms up at several steps; each lookup enumerated the spooler's
// forms again (an RPC to a print server, for every DC an application makes).
TEST_F(PrinterDeviceTest, EnablingReadsTheFormsOnce) {
  std::vector<BYTE> record = vel::test::Devmode(9, 600, 2);  // A4, landscape
  vel::PdevBlock block;
  block.words[1] = cookie_;
  std::u16string port = u"LPT1:";
  const std::uint32_t before = device_->FormEnumerations();
  ASSERT_EQ(device_->EnablePDEV(&block, reinterpret_cast<DEVMODEW*>(record.data()), port.data(), 0,
                                nullptr, 0, nullptr, 0, nullptr, Hdev(), nullptr, printer_),
            1);
  EXPECT_EQ(device_->FormEnumerations(), before + 1);
  device_->DisablePDEV();
}

// SETCOPYCOUNT answers the count held before; a result of 0 is a failure, and the count granted
// is written only with a non-zero result. A job holding 0 copies fails the first call.
TEST_F(PrinterDeviceTest, SetCopyCountLeavesTheOutputAloneWhenItFails) {
  std::vector<BYTE> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  vel::PdevBlock block;
  block.words[1] = cookie_;
  std::u16string port = u"LPT1:";
  ASSERT_EQ(device_->EnablePDEV(&block, dm, port.data(), 0, nullptr, 0, nullptr, 0, nullptr, Hdev(),
                                nullptr, printer_),
            1);
  device_->CompletePDEV(Hdev());
  auto* options = dynamic_cast<GAttributeComposite*>(
      vel::FindSetting(device_->EnsureJobAttributeGroup(), vel::key::kJobOptions));
  ASSERT_NE(options, nullptr);
  auto* held = dynamic_cast<GValueAttribute*>(vel::FindSetting(options, vel::key::kRequestedCopies));
  if (held == nullptr) {
    held = new GValueAttribute(0, vel::key::kRequestedCopies);
    options->Add(held);
  }
  held->SetValue(0);
  std::int32_t asked = 3;
  std::int32_t out = 0x55AA55AA;
  EXPECT_EQ(device_->Escape(17, 4, &asked, 4, &out), 0u);
  EXPECT_EQ(out, 0x55AA55AA);
  // The count was taken all the same: the next call answers it and writes what it grants.
  asked = 4;
  EXPECT_EQ(device_->Escape(17, 4, &asked, 4, &out), 3u);
  EXPECT_EQ(out, 4);
  device_->DisablePDEV();
}

}  // namespace

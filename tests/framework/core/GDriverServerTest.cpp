// The driver server over the test services and stand-in printers whose driver data file is the
// model fixture: reading the file once per driver, two objects per printer, spares and their
// rebinding, cookies, closing, the out-of-memory step, and the printer handle of a document start.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "framework/core/DriverError.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GIterator.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GRenderDevice.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/core/NewHandler.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/output/GPJL.h"
#include "framework/output/fonts/GFontDatabase.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/ByteMatch.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwOutputSinks.h"
#include "tests/support/FwTestOSServices.h"
#include "tests/support/FwTestProviders.h"
#include "tests/support/FwTestObjects.h"
#include "tests/support/FwTestRenderDevice.h"
#include "tests/support/TempDir.h"
#include "tools/veldata/DriverData.h"
#include "vel_flavour.h"

namespace vel::test {
namespace {

// Chooses between the two outcomes the report tests check: in the render flavour a report is
// recorded and the test carries on, otherwise the test expects the process to die with the
// report's text on stderr.
constexpr bool kRender = vel::flavour::kIsRenderFlavour;
namespace key = vel::key;

// A function-local static, so the list exists before the first observer call; SetUp clears it so
// each test sees only its own reports, in the order they were raised.
std::vector<int>& Reports() {
  static std::vector<int> reports;
  return reports;
}

// Installed as the driver error observer in SetUp. Besides keeping the id, it prints "report <id>"
// to stderr, which is the text the death tests match, since a dying child's vector is never seen
// by the parent.
void RecordReport(std::int32_t, std::uint16_t id, const char*) {
  Reports().push_back(id);
  std::fprintf(stderr, "report %d\n", id);
}

// Counts calls to CountHookRun, which a test installs as the render-table-empty hook; SetUp resets
// it to zero.
int g_hook_runs = 0;
void CountHookRun() {
  ++g_hook_runs;
}

// Each test gets a fresh temporary root and printer store, three printers over two driver data
// files, test services that make both kinds of object, and a new server.
class DriverServerTest : public ::testing::Test {
 protected:
  // The observer is set first so anything reported during setup is recorded; the platform root and
  // store must exist before printers are added. One model is written to two files, so both drivers
  // carry the same content under different paths and read counts can be told apart per driver.
  void SetUp() override {
    // The threadsafe style re-runs the test binary for each death test rather than forking the
    // live process, so the child builds its own fixture through SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RegisterFrameworkTestClasses();
    Reports().clear();
    g_hook_runs = 0;
    previous_observer_ = vel::SetDriverErrorObserver(&RecordReport);
    vel::platform::SetPlatformRoot(root_.Path().string());
    vel::platform::spooler::OpenStore((root_.Path() / "state").string());
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    laser_file_ = root_.File("laser.dat");
    jet_file_ = root_.File("jet.dat");
    ASSERT_TRUE(vel::data::WriteDriverData(*model, laser_file_));
    ASSERT_TRUE(vel::data::WriteDriverData(*model, jet_file_));
    // Both Laser printers share one driver and one file, while Jet 1 is the other driver; the
    // spare tests rely on this pairing.
    AddPrinter(u"Laser 1", u"vel-laser", laser_file_);
    AddPrinter(u"Laser 2", u"vel-laser", laser_file_);
    AddPrinter(u"Jet 1", u"vel-jet", jet_file_);

    services_ = new BothKindsServices;
    // Every open asks this factory for a new TestRenderDevice; a test can clear it to make opening
    // fail.
    services_->make_render_device = [](const GPrinterKey& k) -> GDeviceSession* {
      return new TestRenderDevice(k);
    };
    // Captures `this` so each new UI object copies ui_close_ when it is made: a test must set
    // ui_close_ before it opens the UI driver.
    services_->make_ui_driver = [this](const GPrinterKey& k) -> GDeviceSession* {
      auto* object = new TestUIObject(k);
      object->on_close = ui_close_;
      return object;
    };
    server_ = new GDriverServer;
    ASSERT_NE(server_, nullptr);
  }
  // The new handler is removed before the server goes, since the out-of-memory tests show that the
  // handler frees the server's spares; the previous observer is restored last.
  void TearDown() override {
    RemoveNewHandler();
    vel::DeleteDriverServer();
    vel::DeleteOSServices();
    vel::platform::spooler::ResetStore();
    vel::SetDriverErrorObserver(previous_observer_);
  }

  // An ASSERT inside a void helper only returns from the helper, so a failed add does not stop the
  // calling SetUp.
  void AddPrinter(const std::u16string& name, const std::u16string& driver,
                  const std::string& file) {
    ASSERT_TRUE(PutTestPrinter(name, driver, file));
  }
  // Looks up the services' count of readers made for this path, widening each byte of the path to
  // a char16_t.
  int Reads(const std::string& file) {
    return services_->FileReaderCount(std::u16string(file.begin(), file.end()));
  }
  // Hands the server a newly allocated key for the printer and driver; the cookie comes back
  // through the out-parameter.
  GRenderDevice* OpenRender(const std::u16string& printer, const std::u16string& driver,
                            std::uint32_t* cookie) {
    return server_->OpenRenderDriver(new TestPrinterKey(printer, driver), cookie);
  }
  // Narrows each UTF-16 unit to a char, which is enough for the ASCII printer names and paths
  // these tests compare.
  static std::string Name(const RWWString& text) { return std::string(text.Data(), text.Data() + text.Length()); }

  TempDir root_;
  std::string laser_file_;
  std::string jet_file_;
  BothKindsServices* services_ = nullptr;
  GDriverServer* server_ = nullptr;
  // Empty by default; only the deadlock test sets it.
  std::function<void()> ui_close_;
  vel::DriverErrorObserver previous_observer_ = nullptr;
};

// The first open of a driver reads its file once and files the device under a nonzero cookie that
// the device also reports.
TEST_F(DriverServerTest, EachDriverDataFileIsReadOnce) {
  std::uint32_t first_cookie = 0;
  GRenderDevice* first = OpenRender(u"Laser 1", u"vel-laser", &first_cookie);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first_cookie, 0u);
  EXPECT_EQ(first->GetCookie(), first_cookie);
  EXPECT_NE(first->GetConfiguration(), nullptr);
  EXPECT_NE(first->GetMediaMappingList(), nullptr);
  EXPECT_NE(first->GetTrayMappingList(), nullptr);
  EXPECT_EQ(Reads(laser_file_), 1);

  // Closed: kept as the spare; another printer of the same driver takes it and reads no file.
  server_->CloseRenderDriver(first_cookie);
  EXPECT_TRUE(server_->HasRenderSpare());
  std::uint32_t second_cookie = 0;
  GRenderDevice* second = OpenRender(u"Laser 2", u"vel-laser", &second_cookie);
  EXPECT_EQ(second, first);
  EXPECT_FALSE(server_->HasRenderSpare());
  EXPECT_EQ(Name(second->GetPrinterName()), "Laser 2");
  // Still one read: rebinding the spare to a second printer uses what was already loaded, not the
  // file.
  EXPECT_EQ(Reads(laser_file_), 1);

  // Closed again; a printer of another driver gets a new object from its own file, the spare stays.
  server_->CloseRenderDriver(second_cookie);
  std::uint32_t jet_cookie = 0;
  GRenderDevice* jet = OpenRender(u"Jet 1", u"vel-jet", &jet_cookie);
  ASSERT_NE(jet, nullptr);
  // Jet is another driver, so the Laser spare cannot serve it and a new object is built from the
  // jet file.
  EXPECT_NE(jet, first);
  EXPECT_EQ(Reads(jet_file_), 1);
  EXPECT_TRUE(server_->HasRenderSpare());
  EXPECT_NE(jet->GetConfiguration(), nullptr);
}

// Two opens for the same printer must not share a device, a cookie or a configuration, yet the
// file is still read only once, so the second object is built from the cached data.
TEST_F(DriverServerTest, TwoOpensForOnePrinterGiveTwoObjects) {
  std::uint32_t a_cookie = 0;
  std::uint32_t b_cookie = 0;
  GRenderDevice* a = OpenRender(u"Laser 1", u"vel-laser", &a_cookie);
  GRenderDevice* b = OpenRender(u"Laser 1", u"vel-laser", &b_cookie);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a_cookie, b_cookie);
  EXPECT_NE(a->GetConfiguration(), b->GetConfiguration());
  EXPECT_EQ(server_->FindRenderDriver(a_cookie), a);
  EXPECT_EQ(server_->FindRenderDriver(b_cookie), b);
  std::uint32_t found = 0;
  // The lookup returns 1 when it finds the device and 0 when it does not; b is filed only in the
  // render table.
  EXPECT_EQ(server_->FindRenderCookie(b, &found), 1);
  EXPECT_EQ(found, b_cookie);
  EXPECT_EQ(server_->FindUICookie(b, &found), 0);
  EXPECT_EQ(server_->RenderCount(), 2u);
  EXPECT_EQ(Reads(laser_file_), 1);
}

TEST_F(DriverServerTest, AReusedSpareForgetsThePreviousPrinter) {
  std::uint32_t cookie = 0;
  GRenderDevice* device = OpenRender(u"Laser 1", u"vel-laser", &cookie);
  ASSERT_NE(device, nullptr);
  // Under the first printer: a detected option changes its configuration, its job changes the
  // copies.
  auto* limit = dynamic_cast<GRangeAttribute*>(
      device->GetPrinterConfiguration()->FindByKey(key::kCopiesLimit));
  ASSERT_NE(limit, nullptr);
  limit->SetMax(5);
  std::int16_t granted = 0;
  device->SetCopyCount(4, &granted);
  device->SetJobNames(u"Old job", u"Laser 1");
  // What the device kept for its printer: the printer's installed fonts.
  device->SetOwnedObject("AddedFonts", new FwTestLeaf(1, 1));
  GFontDatabase* old_table = device->GetDownloadedFontTable();
  ASSERT_NE(old_table, nullptr);
  server_->CloseRenderDriver(cookie);
  // Closing drops the downloaded font table before the device waits as the spare.
  EXPECT_EQ(device->GetDownloadedFontTable(), nullptr);

  GRenderDevice* reused = OpenRender(u"Laser 2", u"vel-laser", &cookie);
  ASSERT_EQ(reused, device);
  EXPECT_EQ(Name(reused->GetPrinterName()), "Laser 2");
  EXPECT_EQ(reused->GetJobName().Length(), 0u);
  const auto* fresh_limit = dynamic_cast<GRangeAttribute*>(
      reused->GetPrinterConfiguration()->FindByKey(key::kCopiesLimit));
  ASSERT_NE(fresh_limit, nullptr);
  // The limit is back to the fresh configuration's value, not the 5 set under the first printer.
  EXPECT_EQ(fresh_limit->GetMax(), 999);
  EXPECT_EQ(reused->SetCopyCount(3, &granted), 3);  // the fixture's copies, not the old job's 4
  EXPECT_EQ(reused->FindOwnedObject("AddedFonts"), nullptr);
  // The table is rebuilt for the new printer and starts empty.
  ASSERT_NE(reused->GetDownloadedFontTable(), nullptr);
  EXPECT_EQ(reused->GetDownloadedFontTable()->Count(), 0u);
  // The services now answer for the new printer.
  RWWString file;
  // Both Laser printers use the same file, so this checks that the services answer for the rebound
  // device with its driver's file.
  services_->GetDriverDataFileName(file, reused);
  EXPECT_EQ(Name(file), laser_file_);
}

// Every framework object reachable from `object`: the children of each composite, every option
// of a paper-handling device, and of each stage its job state, page state and configuration, a
// composite stage's own three, a back end's current device font list and the PJL envelope's media
// state.
void Reach(const GBaseObject* object, std::set<const GBaseObject*>& reached) {
  // insert() returns false for an object already seen, which ends cycles and repeats; null stages
  // and options are skipped here too.
  if (object == nullptr || !reached.insert(object).second) {
    return;
  }
  // These checks are independent ifs rather than else-ifs, because one object can be several of
  // these kinds and each kind adds its own reachable objects.
  if (const auto* stage = dynamic_cast<const GPeripheral*>(object)) {
    Reach(stage->JobState(), reached);
    Reach(stage->PageState(), reached);
    Reach(stage->Configuration(), reached);
  }
  if (const auto* composite = dynamic_cast<const GPeripheralComposite*>(object)) {
    Reach(composite->OwnJobState(), reached);
    Reach(composite->OwnPageState(), reached);
    Reach(composite->OwnConfiguration(), reached);
  }
  if (const auto* language = dynamic_cast<const GLanguagePeripheral*>(object)) {
    Reach(language->CurrentFontList(), reached);
  }
  if (const auto* pjl = dynamic_cast<const GPJL*>(object)) {
    Reach(&pjl->MediaState(), reached);
  }
  if (const auto* device = dynamic_cast<const GPaperHandlingDevice*>(object)) {
    device->ForEachOption(
        [&reached](std::uint16_t /*id*/, const GBaseObject* option) { Reach(option, reached); });
  }
  // A leaf may give no iterator; each Advance that returns nonzero makes Current the next child.
  const std::unique_ptr<GIterator> children(object->CreateIterator());
  while (children != nullptr && children->Advance() != 0) {
    Reach(children->Current(), reached);
  }
}

// What a device's chain and mapping lists reach.
std::set<const GBaseObject*> ReachedFrom(const GDeviceSession& device) {
  std::set<const GBaseObject*> reached;
  Reach(device.GetConfiguration(), reached);
  Reach(device.GetMediaMappingList(), reached);
  Reach(device.GetTrayMappingList(), reached);
  return reached;
}

// The objects in both sets, as "class id/key" (empty when they share none).
std::vector<std::string> Shared(const std::set<const GBaseObject*>& a,
                                const std::set<const GBaseObject*>& b) {
  // Walks `a` in pointer order and labels each shared object by class id and key, so a failing
  // EXPECT_EQ prints which objects were shared, not just a count.
  std::vector<std::string> shared;
  for (const GBaseObject* object : a) {
    if (b.count(object) != 0) {
      shared.push_back(std::to_string(object->IsA()) + "/" + std::to_string(*object->Key()));
    }
  }
  return shared;
}

TEST_F(DriverServerTest, DevicesShareNoStateOrAttributeWithEachOtherOrTheDriverData) {
  // A second driver built with the PostScript language, so the sharing checks cover a different
  // back end as well as the laser one.
  const std::string script_file = root_.File("script.dat");
  {
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel, vel::data::Language::kPostScript));
    ASSERT_TRUE(vel::data::WriteDriverData(*model, script_file));
  }
  AddPrinter(u"Script 1", u"vel-script", script_file);
  AddPrinter(u"Script 2", u"vel-script", script_file);
  struct Case {
    std::u16string printer;
    std::u16string other_printer;  // of the same driver
    std::u16string driver;
  };
  const Case cases[] = {{u"Laser 1", u"Laser 2", u"vel-laser"},
                        {u"Script 1", u"Script 2", u"vel-script"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver.begin(), c.driver.end()));
    std::uint32_t a_cookie = 0;
    std::uint32_t b_cookie = 0;
    GRenderDevice* a = OpenRender(c.printer, c.driver, &a_cookie);
    GRenderDevice* b = OpenRender(c.printer, c.driver, &b_cookie);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RWWString file;
    services_->GetDriverDataFileName(file, a);
    // The cached data is looked up by a's file, and everything it reaches is collected, along with
    // a byte snapshot, to show later that no device ever points into it or changes it.
    const GBaseObject* data = server_->CachedDriverData(file);
    ASSERT_NE(data, nullptr);
    std::set<const GBaseObject*> kept;
    Reach(data, kept);
    const std::string kept_bytes = vel::data::DriverDataBytes(*data);

    auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      const std::set<const GBaseObject*> from_a = ReachedFrom(*a);
      const std::set<const GBaseObject*> from_b = ReachedFrom(*b);
      // The walk sees whole chains: the head, the printer, both back ends, their states.
      EXPECT_GT(from_a.size(), 100u);
      EXPECT_EQ(Shared(from_a, from_b), std::vector<std::string>{});
      EXPECT_EQ(Shared(from_a, kept), std::vector<std::string>{});
      EXPECT_EQ(Shared(from_b, kept), std::vector<std::string>{});
    };
    check("opened");
    // A chain that printed is reset before its next document: every stage rebuilds its states.
    a->GetConfiguration()->Reset();
    b->GetConfiguration()->Reset();
    check("reset");
    // A spare is filled again when it is reused.
    server_->CloseRenderDriver(b_cookie);
    // The other printer of the same driver must get b back as the spare, rebound and refilled.
    ASSERT_EQ(OpenRender(c.other_printer, c.driver, &b_cookie), b);
    check("spare reused");
    // Reset and rebinding must leave the cached driver data byte-for-byte as it was.
    EXPECT_EQ(vel::data::DriverDataBytes(*data), kept_bytes);
    // Both are closed so the next driver's case starts with no device of this one filed.
    server_->CloseRenderDriver(a_cookie);
    server_->CloseRenderDriver(b_cookie);
  }
}

// The cookie a fold answers for every object.
std::uint32_t g_fold = 0;
// Ignores the device and returns the cookie the test put in g_fold, so cookies become predictable.
std::uint32_t FixedFold(const GDeviceSession*) {
  return g_fold;
}

TEST_F(DriverServerTest, CookiesStartAtTheFoldAndStepPastThoseInUse) {
  server_->SetCookieFold(&FixedFold);
  struct FoldCase {
    std::uint32_t fold;
    std::vector<std::uint32_t> cookies;  // of successive opens
  };
  // Zero is never handed out: a fold of 0 starts at 1. Each later open steps by one past the
  // cookies in use, and from 0xFFFFFFFF the next step wraps past 0 to 1.
  const FoldCase cases[] = {
      {0, {1, 2}},
      {0x1234, {0x1234, 0x1235, 0x1236}},
      {0xFFFFFFFFu, {0xFFFFFFFFu, 1, 2}},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.fold);
    g_fold = c.fold;
    std::vector<std::uint32_t> cookies;
    for (std::size_t i = 0; i < c.cookies.size(); ++i) {
      std::uint32_t cookie = 0;
      ASSERT_NE(OpenRender(u"Laser 1", u"vel-laser", &cookie), nullptr);
      cookies.push_back(cookie);
    }
    EXPECT_EQ(cookies, c.cookies);
    // Empties the table so the next case starts with no cookies in use.
    server_->RemoveAll();
  }
}

// A thread keeps the device it looked up last: a close, and a new device filed under the same
// cookie (the fold gives every open the same first cookie), answer anew. The first device lives on
// as the spare, so the second is another object at another address.
TEST_F(DriverServerTest, ALookedUpDeviceIsForgottenWhenItsCookieCloses) {
  server_->SetCookieFold(&FixedFold);
  g_fold = 0x4321;
  std::uint32_t cookie = 0;
  GRenderDevice* first = OpenRender(u"Laser 1", u"vel-laser", &cookie);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(cookie, 0x4321u);
  EXPECT_EQ(server_->FindRenderDriver(cookie), first);
  // The repeat lookup is the one answered from the device the thread remembered from the line
  // before.
  EXPECT_EQ(server_->FindRenderDriver(cookie), first);
  server_->CloseRenderDriver(cookie);
  EXPECT_TRUE(server_->HasRenderSpare());
  // The device still lives as the spare, but its cookie no longer finds it.
  EXPECT_EQ(server_->FindRenderDriver(cookie), nullptr);
  // Jet is another driver, so the Laser spare is not reused and a new object is made; it gets
  // 0x4321 again because that cookie is free once the first device has closed.
  GRenderDevice* second = OpenRender(u"Jet 1", u"vel-jet", &cookie);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  ASSERT_EQ(cookie, 0x4321u);
  EXPECT_EQ(server_->FindRenderDriver(cookie), second);
  server_->RemoveAll();
  EXPECT_EQ(server_->FindRenderDriver(cookie), nullptr);
}

TEST_F(DriverServerTest, ClosingWithSparesOffDeletesAndTheLastRenderCloseRunsTheHookOnce) {
  server_->SetRenderTableEmptyHook(&CountHookRun);
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  OpenRender(u"Laser 1", u"vel-laser", &a);
  OpenRender(u"Laser 1", u"vel-laser", &b);
  // Taken after both opens, so each later step is measured against two live devices.
  const int live = TestRenderDevice::live.load();
  server_->DisableSpares();
  EXPECT_TRUE(server_->SparesOff());
  server_->CloseRenderDriver(a);
  // With spares off, a close deletes the device instead of keeping it.
  EXPECT_EQ(TestRenderDevice::live.load(), live - 1);
  EXPECT_EQ(g_hook_runs, 0);
  EXPECT_TRUE(server_->SparesOff());
  server_->CloseRenderDriver(b);
  EXPECT_EQ(TestRenderDevice::live.load(), live - 2);
  // Only the close that empties the table runs the hook, and it runs once; that same close turns
  // spares back on.
  EXPECT_EQ(g_hook_runs, 1);
  EXPECT_FALSE(server_->SparesOff());
  EXPECT_FALSE(server_->HasRenderSpare());

  // With spares on, the closed device waits as the spare; the table is empty again.
  OpenRender(u"Laser 1", u"vel-laser", &a);
  server_->CloseRenderDriver(a);
  EXPECT_EQ(g_hook_runs, 2);
  EXPECT_TRUE(server_->HasRenderSpare());
  // Spares are on again: the reopened device survives its close as the spare, so one device is
  // back above the earlier count.
  EXPECT_EQ(TestRenderDevice::live.load(), live - 1);
  EXPECT_EQ(server_->FindRenderDriver(a), nullptr);
  // Zero is never filed as a cookie, in either table.
  EXPECT_EQ(server_->FindRenderDriver(0), nullptr);
  EXPECT_EQ(server_->FindUIDriver(0), nullptr);
}

// With spares off, closing an unknown cookie is silent in both tables. Once spares are back on,
// the render flavour records an unknown-cookie report and continues, while the other flavour's UI
// close ends the process with report 501.
TEST_F(DriverServerTest, ClosingAnUnknownCookieReportsWhileSparesAreOn) {
  server_->DisableSpares();
  server_->CloseRenderDriver(0x77);
  server_->CloseUIDriver(0x77);
  EXPECT_TRUE(Reports().empty());
  server_->ReleaseSpares();
  std::uint32_t cookie = 0;
  OpenRender(u"Laser 1", u"vel-laser", &cookie);
  // After ReleaseSpares this open and close is the last one in the table, which turns spares back
  // on.
  server_->CloseRenderDriver(cookie);  // the last: spares on again
  ASSERT_FALSE(server_->SparesOff());
  if (kRender) {
    server_->CloseRenderDriver(0x77);
    EXPECT_EQ(Reports(), std::vector<int>{GDriverServer::kUnknownCookie});
    return;
  }
  EXPECT_DEATH(server_->CloseUIDriver(0x77), "report 501");
}

TEST_F(DriverServerTest, ServicesThatMakeNoObjectLeaveTheTableAlone) {
  services_->make_render_device = nullptr;
  services_->make_ui_driver = nullptr;
  // Set to 99 so the check shows that a failed open clears the cookie to 0.
  std::uint32_t cookie = 99;
  EXPECT_EQ(OpenRender(u"Laser 1", u"vel-laser", &cookie), nullptr);
  EXPECT_EQ(cookie, 0u);
  cookie = 99;
  EXPECT_EQ(server_->OpenUIDriver(new TestPrinterKey(u"Laser 1", u"vel-laser"), &cookie), nullptr);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(server_->RenderCount(), 0u);
  EXPECT_EQ(server_->UICount(), 0u);
  // No read at all: with no object made, the driver data file is never opened.
  EXPECT_EQ(Reads(laser_file_), 0);
}

TEST_F(DriverServerTest, UIObjectsAreFiledAndRebound) {
  std::uint32_t cookie = 0;
  server_->OpenUIDriver(new TestPrinterKey(u"Laser 1", u"vel-laser"), &cookie);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(server_->UICount(), 1u);
  server_->CloseUIDriver(cookie);
  EXPECT_TRUE(server_->HasUISpare());
  server_->OpenUIDriver(new TestPrinterKey(u"Laser 2", u"vel-laser"), &cookie);
  EXPECT_FALSE(server_->HasUISpare());
  // UI objects share the same per-file cache as render devices, so rebinding to Laser 2 reads
  // nothing new.
  EXPECT_EQ(Reads(laser_file_), 1);
  // Returns false here, where neither table is left with a spare.
  EXPECT_TRUE(server_->ReleaseSpares() == false);
  server_->RemoveAll();
  EXPECT_EQ(server_->UICount(), 0u);
}

// --- The out-of-memory step ----------------------------------------------------------------------

TEST_F(DriverServerTest, OutOfMemoryFreesTheSpareAndTheAllocationSucceeds) {
  // The allocation below is refused once; the new handler then frees the render spare and the
  // retry succeeds, so the caller gets its block with no report and with spares still on.
  InstallNewHandler(1024);
  std::uint32_t cookie = 0;
  OpenRender(u"Laser 1", u"vel-laser", &cookie);
  server_->CloseRenderDriver(cookie);
  ASSERT_TRUE(server_->HasRenderSpare());
  char* block = nullptr;
  {
    // The guard refuses one allocation while it is in scope; Refused() counts how many it turned
    // down.
    FailingAllocation refuse(0, 1);
    block = new (std::nothrow) char[64];
    EXPECT_EQ(refuse.Refused(), 1);
  }
  EXPECT_NE(block, nullptr);
  delete[] block;
  EXPECT_FALSE(server_->HasRenderSpare());
  EXPECT_FALSE(server_->SparesOff());
  EXPECT_TRUE(Reports().empty());
}

// With no spare to free, the handler turns spares off and raises report 101. The render flavour
// records it and the nothrow new yields null; the other flavour dies with that report's text.
TEST_F(DriverServerTest, OutOfMemoryWithNothingToFreeTurnsSparesOffAndReports) {
  InstallNewHandler(1024);
  if (!kRender) {
    EXPECT_DEATH(
        {
          FailingAllocation refuse(0, 1);
          char* block = new (std::nothrow) char[64];
          delete[] block;
        },
        "report 101");
    return;
  }
  {
    FailingAllocation refuse(0, 1);
    char* block = new (std::nothrow) char[64];
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_TRUE(server_->SparesOff());
  EXPECT_EQ(Reports(), std::vector<int>{101});
}

TEST_F(DriverServerTest, AFailingAllocationInsideATableCompletesWithoutDeadlock) {
  InstallNewHandler(1024);
  // A UI object's Close runs under the UI lock; an allocation there fails once. The handler's
  // FreeMemory must not wait for the lock this thread holds. Spare render devices are freed.
  std::uint32_t render_cookie = 0;
  OpenRender(u"Laser 1", u"vel-laser", &render_cookie);
  // Leaves a render spare, which is what the handler can free while the UI lock is held.
  server_->CloseRenderDriver(render_cookie);
  char* block = nullptr;
  int refused = 0;
  // Set before the UI open below, so the object copies this closure and runs it during its Close.
  ui_close_ = [&] {
    FailingAllocation refuse(0, 1);
    block = new (std::nothrow) char[64];
    refused = refuse.Refused();
  };
  std::uint32_t cookie = 0;
  server_->OpenUIDriver(new TestPrinterKey(u"Laser 1", u"vel-laser"), &cookie);
  server_->CloseUIDriver(cookie);
  EXPECT_EQ(refused, 1);
  EXPECT_NE(block, nullptr);
  delete[] block;
  // The render spare is what the handler freed; the closed UI object still ends up filed as the UI
  // spare.
  EXPECT_FALSE(server_->HasRenderSpare());
  EXPECT_TRUE(server_->HasUISpare());
}

// --- End to end --------------------------------------------------------------------------------

TEST_F(DriverServerTest, AJobThroughAFiledDeviceReachesTheSpoolerChannel) {
  TestProvider provider(3);
  // The printer deletes its channel at the document end: the port keeps its bytes here.
  class KeptPort : public MemoryOutputPort {
   public:
    explicit KeptPort(Bytes* kept) : kept_(kept) {}
    ~KeptPort() override { *kept_ = bytes(); }

   private:
    Bytes* kept_;
  };
  Bytes kept;
  int ports = 0;
  provider.MakeOutput([&](const TestProvider::Request&) -> GOutputPort* {
    ++ports;
    return new KeptPort(&kept);
  });
  // Registers the provider under the spooler name; 0 is the success result checked next.
  ScopedRegistration registration(&provider, "Basic Spooler");
  ASSERT_EQ(registration.Result(), 0);

  std::uint32_t cookie = 0;
  GRenderDevice* device = OpenRender(u"Laser 1", u"vel-laser", &cookie);
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetPrinterPeripheral(), nullptr);
  ASSERT_NE(device->GetMediaPool(), nullptr);
  // The document is started lazily: each page marks itself pending, EnsureDocumentStarted starts
  // the document only on the first page, and then the pending page start is sent before the page
  // end.
  device->ResetJob();
  device->SetJobNames(u"Quarterly", u"Laser 1");
  device->SetDocumentPending(1);
  for (int page = 0; page < 2; ++page) {
    device->SetPagePending(1);
    ASSERT_EQ(device->EnsureDocumentStarted(), 0);
    ASSERT_EQ(device->SendPendingPageStart(), 0);
    ASSERT_EQ(device->SendCommand(device->MakePageEnd()), 0);
  }
  ASSERT_EQ(device->SendCommand(device->MakeDocumentEnd()), 0);
  EXPECT_EQ(device->GetState(), 0);
  // Exactly one port for two pages shows that the document was started once, and the port request
  // names the device as its owner.
  ASSERT_EQ(ports, 1);
  ASSERT_EQ(provider.OutputRequests().size(), 1u);
  EXPECT_EQ(provider.OutputRequests()[0].owner, static_cast<GDeviceSession*>(device));
  const std::string text(kept.begin(), kept.end());
  // The captured stream carries both the PJL envelope and the PCL XL body.
  EXPECT_NE(text.find("@PJL"), std::string::npos);
  EXPECT_NE(text.find("PCL XL"), std::string::npos);
  EXPECT_GT(kept.size(), 200u);

  // Closed: the device waits as the spare; another printer of the driver reuses it.
  server_->CloseRenderDriver(cookie);
  EXPECT_TRUE(server_->HasRenderSpare());
  GRenderDevice* reused = OpenRender(u"Laser 2", u"vel-laser", &cookie);
  EXPECT_EQ(reused, device);
  EXPECT_EQ(Name(reused->GetPrinterName()), "Laser 2");
  EXPECT_EQ(Reads(laser_file_), 1);
}

// --- Persistence samples: a document start whose handle is a device filed in the server -------

// A device filed in the current server, made once per server (a world of its own when the test
// binary has none: services that make render devices and a server).
GDeviceSession* FiledSampleDevice() {
  static GDriverServer* filed_in = nullptr;
  static std::uint32_t cookie = 0;
  static GRenderDevice* device = nullptr;
  GDriverServer* server = GetDriverServer();
  if (server != nullptr && server == filed_in && server->FindRenderDriver(cookie) == device) {
    return device;
  }
  // Keeps the current services when they are of the test kind; otherwise a new test-services
  // object is made.
  auto* services = dynamic_cast<BothKindsServices*>(GetOSServices());
  if (services == nullptr) {
    services = new BothKindsServices;
  }
  // A factory already installed is left in place.
  if (!services->make_render_device) {
    services->make_render_device = [](const GPrinterKey& k) -> GDeviceSession* {
      return new TestRenderDevice(k);
    };
  }
  if (server == nullptr) {
    server = CreateDriverServer();
  }
  device = server->OpenRenderDriver(new TestPrinterKey(u"Sample", u"vel-laser"), &cookie);
  filed_in = server;
  return device;
}

FW_PERSIST_SAMPLES(vel::classid::kGDocumentStart,
                   {{"document start with a filed handle", [] {
                       // The bundle carries a copies value, so the sample saves a non-empty
                       // graphic bundle alongside the filed handle.
                       auto* bundle = new GState(key::kDocumentGroup);
                       bundle->Add(new GValueAttribute(3, key::kDocumentCopies));
                       return new GDocumentStart(RWWString(u"Job"), RWWString(u"Laser"),
                                                 FiledSampleDevice(), bundle, 5);
                     }}});

// --- The printer handle of a document start -----------------------------------------------------

TEST_F(DriverServerTest, ADocumentStartRestoresToTheSessionFiledUnderItsCookie) {
  std::uint32_t cookie = 0;
  GRenderDevice* device = OpenRender(u"Laser 1", u"vel-laser", &cookie);
  ASSERT_NE(device, nullptr);
  // A start made by the device carries the device itself as its printer handle.
  const std::unique_ptr<GCommand> made(device->MakeDocumentStart(u"J", u"P"));
  const auto* start = dynamic_cast<const GDocumentStart*>(made.get());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetPrinterHandle(), static_cast<GDeviceSession*>(device));
  for (Carrier carrier : kAllCarriers) {
    SCOPED_TRACE(CarrierName(carrier));
    // The handle is saved as the device's cookie, and on restore it is looked up in the server
    // again, so every carrier must come back with the same device.
    Restored restored = RestoreGraph(carrier, SaveGraph(carrier, start));
    const auto* read = dynamic_cast<const GDocumentStart*>(restored.object);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetPrinterHandle(), static_cast<GDeviceSession*>(device));
    DeleteRestored(restored.object);
  }
  // Once the device is closed its cookie is unknown: the handle restores null.
  const Bytes saved = SaveGraph(Carrier::kBinary, start);
  server_->CloseRenderDriver(cookie);
  Restored unknown = RestoreGraph(Carrier::kBinary, saved);
  const auto* lost = dynamic_cast<const GDocumentStart*>(unknown.object);
  ASSERT_NE(lost, nullptr);
  // An unknown cookie does not fail the restore; the handle simply comes back null.
  EXPECT_FALSE(unknown.failed);
  EXPECT_EQ(lost->GetPrinterHandle(), nullptr);
  DeleteRestored(unknown.object);
}

// A fixed cookie, so the saved bytes below do not depend on the cookie sequence.
std::uint32_t GoldenFold(const GDeviceSession*) {
  return 0x1234ABCD;
}

TEST_F(DriverServerTest, GoldenDocumentStartWithAHandle) {
  server_->SetCookieFold(&GoldenFold);
  std::uint32_t cookie = 0;
  GRenderDevice* device = OpenRender(u"Laser 1", u"vel-laser", &cookie);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(cookie, 0x1234ABCDu);
  GDocumentStart command(RWWString(u"J"), RWWString(u"P"), device, 0);
  // Both serial numbers are fixed so that the saved bytes are the same on every run.
  command.SetSerialNumber(0x11223344);
  command.GetGraphicBundle()->SetSerialNumber(0x11223344);
  // Object record header, command part, the group 246, the document command part (names "J" and
  // "P"), then the document start: version, flag 1 and the cookie.
  const Bytes golden = HexBytes(
      "88 88 00 00  C1 02  01 00 00 00  00 00 00 00  44 33 22 11  01 00 00 00  "
      "F6 02  01 00 00 00  F6 00 00 00  44 33 22 11  01 00 00 00  01 00 00 00  "
      "01 00 00 00  00 00 00 00  01 00 00 00  "
      "01 00 00 00  01 00 00 00 4A 00  01 00 00 00 50 00  "
      "01 00 00 00  01 00 00 00  CD AB 34 12");
  // Checks the hex literal itself before it is compared with what the save produces.
  ASSERT_EQ(golden.size(), 84u);
  EXPECT_TRUE(BytesEqual(golden, SaveGraph(Carrier::kFile, &command)));
  // The size the command reports must match the number of bytes it writes.
  EXPECT_EQ(command.TotalStoredSize(), 84u);
  // Restoring the golden bytes finds the device again, because the cookie in them is still filed.
  Restored restored = RestoreGraph(Carrier::kFile, golden);
  const auto* read = dynamic_cast<const GDocumentStart*>(restored.object);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetPrinterHandle(), static_cast<GDeviceSession*>(device));
  DeleteRestored(restored.object);
}

}  // namespace
}  // namespace vel::test

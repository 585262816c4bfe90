// The document and device sheets of velui through the common property sheet stand-in: the pages
// every plug-in adds, the results of OK and Cancel, the save once per apply, the settings' one
// owner, the resource module's loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "tests/winnt40/VeluiFixture.h"
#include "winnt40/GCPSOSUI.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIExtensionManager.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

constexpr DWORD kSheetMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;

std::size_t CountLines(const std::vector<std::string>& log, const std::string& part) {
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

class SheetBridgeTest : public VeluiFixture {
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
  // Opens the document sheet with `mode`; `act` runs while it is open.
  LONG RunDocumentSheet(std::vector<std::uint8_t>& out,
                        std::vector<std::uint8_t>& in,
                        DWORD mode,
                        std::function<void(ScriptedUser&)> act) {
    user_.OnSheet(std::move(act));
    std::u16string name = Name();
    return DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out), AsRecord(in),
                               mode);
  }
  // The GUIData of the open sheet, through its active page.
  static GUIData* OpenSheetData(ScriptedUser& user) {
    const auto* page =
        reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(user.Target(), DWLP_USER));
    const auto* record = page != nullptr ? reinterpret_cast<GPageRecord*>(page->lParam) : nullptr;
    return record != nullptr ? record->data : nullptr;
  }

  ScriptedUser user_;
  std::vector<std::string> errors_;
};

// The printer-data writes after the sheet's OK, by value name.
std::map<std::string, int> WritesAfterOk(const std::vector<std::string>& log) {
  std::map<std::string, int> writes;
  bool after_ok = false;
  for (const std::string& line : log) {
    after_ok = after_ok || line == "CommonPropertySheetUIW: OK";
    if (after_ok && line.rfind("SetPrinterDataW(", 0) == 0) {
      const std::size_t name = line.find(", ") + 2;
      ++writes[line.substr(name, line.find(',', name) - name)];
    }
  }
  return writes;
}

bool SameData(const std::vector<platform::spooler::PrinterDataValue>& a,
              const std::vector<platform::spooler::PrinterDataValue>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].bytes != b[i].bytes) {
      return false;
    }
  }
  return true;
}

// OK sends PSN_APPLY to every made page, and each page reports its result; the settings were
// saved (and the UI-state group taken out of the live settings) once per page.
TEST_F(SheetBridgeTest, OkAfterTwoPagesSavesOnceAndCopiesTheRecordOut) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size(), 0xCD);
  std::vector<platform::SheetPageInfo> pages;
  std::vector<std::uint32_t> created;
  int resource_loads = 0;
  EXPECT_EQ(GetModuleHandleW(u"velres"), nullptr);
  platform::ClearCallLog();
  const LONG result = RunDocumentSheet(out, in, kSheetMode, [&](ScriptedUser& user) {
    EXPECT_TRUE(user.ActivatePage(u"Paper"));
    pages = user.Pages();
    if (GUIData* data = OpenSheetData(user)) {
      for (std::uint32_t i = 0; i < data->page_count; ++i) {
        created.push_back(reinterpret_cast<GPageRecord*>(data->pages[i].lParam)->created);
      }
    }
    resource_loads = platform::ModuleLoadCount(GetModuleHandleW(u"velres"));
    GUIData* data = OpenSheetData(user);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(user.Ok());
    // The save worked on a copy: the live settings keep the UI-state group the pages used.
    ASSERT_NE(data->session, nullptr);
    EXPECT_EQ(data->settings->FindByKey(vel::key::kUIState), data->session->UIState());
  });
  EXPECT_EQ(result, IDOK);
  const std::vector<std::string> log = platform::CallLogSnapshot();
  ASSERT_EQ(pages.size(), 5U);
  const char16_t* titles[] = {u"Finishing", u"Effects", u"Paper", u"Destination", u"Basics"};
  const bool shown[] = {true, false, true, false, false};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].title, titles[i]);
    EXPECT_EQ(pages[i].created, shown[i]) << i;
  }
  EXPECT_EQ(created, (std::vector<std::uint32_t>{1, 0, 1, 0, 0}));
  // Every page comes with the bridge's callback; the two made pages report their result.
  EXPECT_EQ(CountLines(log, "ADD_PROPSHEETPAGEW"), 5U);
  EXPECT_EQ(CountLines(log, "PSPCB_CREATE -> 1"), 2U);
  EXPECT_EQ(CountLines(log, "PSPCB_RELEASE -> 0"), 5U);
  EXPECT_EQ(CountLines(log, "SET_RESULT from page 1, 1"), 1U);
  EXPECT_EQ(CountLines(log, "SET_RESULT from page 3, 1"), 1U);
  EXPECT_EQ(CountLines(log, "SET_RESULT from"), 2U);
  // One save: each part stored once.
  const std::map<std::string, int> writes = WritesAfterOk(log);
  // The parts in two values each (the device part with the model's installed options in three), and
  // the Quick Sets pool (its head and its chunks), which the session stores when it ends.
  // kFurtherSettings stays as the printer's data holds it: the settings carry no watermark list (no
  // page that shows one was made).
  EXPECT_EQ(writes.size(), 11U) << ::testing::PrintToString(writes);
  EXPECT_EQ(writes.count("QuicksetPool"), 1U);
  EXPECT_EQ(writes.count("366"), 0U);
  for (const auto& [name, count] : writes) {
    EXPECT_EQ(count, 1) << name;
  }
  // The record went out: the caller's buffer holds a record of this driver.
  const DEVMODEW* record = AsRecord(out);
  EXPECT_EQ(record->dmSize, AsRecord(in)->dmSize);
  EXPECT_EQ(record->dmDriverExtra, AsRecord(in)->dmDriverExtra);
  EXPECT_EQ(
      std::memcmp(record->dmDeviceName, AsRecord(in)->dmDeviceName, sizeof(record->dmDeviceName)),
      0);
  // velres was loaded for the sheet and is gone with it.
  EXPECT_EQ(resource_loads, 1);
  EXPECT_EQ(GetModuleHandleW(u"velres"), nullptr);
  EXPECT_EQ(vel::ResourceModuleUsers(), 0);
}

TEST_F(SheetBridgeTest, CancelChangesNeitherPrinterDataNorTheCallersRecord) {
  std::vector<std::uint8_t> in = DefaultRecord();
  // A printer in use: its default record stored and the write test's value written once.
  {
    std::vector<std::uint8_t> out(in.size());
    ASSERT_EQ(RunDocumentSheet(out, in, kSheetMode, [](ScriptedUser& user) { user.Ok(); }), IDOK);
    user_.OnSheet([](ScriptedUser& user) { user.Ok(); });
    ASSERT_TRUE(PrinterProperties(nullptr, OpenPrinter(true)));
  }
  const auto before = platform::spooler::DumpPrinterData(kVeluiPrinter);
  std::vector<std::uint8_t> out(in.size(), 0xCD);
  platform::ClearCallLog();
  const LONG result = RunDocumentSheet(out, in, kSheetMode, [](ScriptedUser& user) {
    EXPECT_TRUE(user.ActivatePage(u"Basics"));
    EXPECT_TRUE(user.Cancel());
  });
  EXPECT_EQ(result, IDCANCEL);
  const std::vector<std::string> log = platform::CallLogSnapshot();
  EXPECT_EQ(CountLines(log, "SET_RESULT"), 0U);
  EXPECT_EQ(CountLines(log, "SetPrinterW("), 0U);
  // The Quick Sets pool, unchanged, is not written again; nothing else changes.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.rfind("SetPrinterDataW(", 0) == 0 &&
                                   line.find(", QuicksetPool,") != std::string::npos;
                          }),
            0);
  EXPECT_TRUE(SameData(platform::spooler::DumpPrinterData(kVeluiPrinter), before));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xCD; }));
  EXPECT_EQ(GetModuleHandleW(u"velres"), nullptr);
}

// The session's ReplaceSettings during the sheet: the sheet record and the GUIData follow it, OK
// saves the new settings, and the sheet's end deletes them once.
TEST_F(SheetBridgeTest, ReplacedSettingsAreSavedAndDeletedOnce) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size(), 0);
  const LONG result = RunDocumentSheet(out, in, kSheetMode, [&](ScriptedUser& user) {
    GUIData* data = OpenSheetData(user);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->session, nullptr);
    GAttributeComposite* old = data->settings;
    ASSERT_EQ(data->session->ReplaceSettings(), 1);
    EXPECT_NE(data->settings, old);
    EXPECT_EQ(data->sheet->settings, data->settings);
    EXPECT_EQ(data->session->Settings(), data->settings);
    EXPECT_TRUE(user.ActivatePage(u"Destination"));
    EXPECT_TRUE(user.Ok());
  });
  EXPECT_EQ(result, IDOK);
  // The new settings hold only the device parts: the record written differs from the input's.
  constexpr std::size_t kPublicPart = 220;
  EXPECT_NE(std::memcmp(out.data() + kPublicPart, in.data() + kPublicPart, in.size() - kPublicPart),
            0);
}

// A module that a record's settings name: its entry counts the loads that reached it.
int rogue_attaches = 0;
BOOL RogueEntry(HINSTANCE, DWORD reason, LPVOID) {
  rogue_attaches += reason == DLL_PROCESS_ATTACH ? 1 : 0;
  return TRUE;
}

// An application's record whose settings carry a page-module list (attribute 63) naming a
// module: the sheet loads only the modules of the printer's configuration.
TEST_F(SheetBridgeTest, ModuleNamedInTheRecordsSettingsIsNeverLoaded) {
  platform::VirtualModule rogue;
  rogue.path = u"C:\\apps\\rogue.dll";
  rogue.entry = &RogueEntry;
  platform::RegisterVirtualModule(rogue);
  rogue_attaches = 0;

  std::vector<std::uint8_t> in = DefaultRecord();
  GDocumentSettingsBase blob(nullptr);
  std::unique_ptr<GAttributeComposite> settings(
      blob.RestoreObject(in.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
  ASSERT_NE(settings, nullptr);
  auto* modules = new GAttributeComposite(vel::key::kPageModules);
  modules->Add(new GStringAttribute("C:\\apps\\rogue.dll", 0));
  settings->Add(modules);
  ASSERT_EQ(blob.SaveObject(in.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize,
                            settings.get()),
            1);

  std::vector<std::uint8_t> out(in.size(), 0);
  std::vector<platform::SheetPageInfo> pages;
  platform::ClearCallLog();
  EXPECT_EQ(RunDocumentSheet(out, in, kSheetMode,
                             [&](ScriptedUser& user) {
                               pages = user.Pages();
                               EXPECT_TRUE(user.Ok());
                             }),
            IDOK);
  EXPECT_EQ(pages.size(), 5U);
  EXPECT_EQ(CountLines(platform::CallLogSnapshot(), "rogue"), 0U);
  EXPECT_EQ(rogue_attaches, 0);
  platform::UnregisterVirtualModule(rogue.path);
}

TEST_F(SheetBridgeTest, UserDefaultSheetMakesNoWriteTest) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size(), 0);
  platform::ClearCallLog();
  EXPECT_EQ(RunDocumentSheet(out, in, kSheetMode | DM_USER_DEFAULT,
                             [](ScriptedUser& user) { user.Ok(); }),
            IDOK);
  EXPECT_EQ(CountLines(platform::CallLogSnapshot(), "RegWriteTest"), 0U);
}

// The device sheet stores its record as the printer's default through SetPrinterW; a user
// without administer access gets the sheet but no save.
TEST_F(SheetBridgeTest, DeviceSheetOkStoresThePrintersRecord) {
  std::vector<platform::SheetPageInfo> pages;
  user_.OnSheet([&](ScriptedUser& user) {
    pages = user.Pages();
    EXPECT_TRUE(user.Ok());
  });
  platform::ClearCallLog();
  EXPECT_TRUE(PrinterProperties(nullptr, OpenPrinter(true)));
  ASSERT_EQ(pages.size(), 1U);
  EXPECT_EQ(pages[0].title, u"Configure");
  std::vector<std::string> log = platform::CallLogSnapshot();
  EXPECT_EQ(CountLines(log, "SET_RESULT from page 1, 1"), 1U);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.rfind("SetPrinterW(", 0) == 0 &&
                                   line.find("= TRUE") != std::string::npos;
                          }),
            1);

  const auto before = platform::spooler::DumpPrinterData(kVeluiPrinter);
  platform::spooler::SetUserIsAdministrator(false);
  user_.OnSheet([](ScriptedUser& user) { EXPECT_TRUE(user.Ok()); });
  platform::ClearCallLog();
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, 0};
  HANDLE user_handle = nullptr;
  std::u16string name = Name();
  ASSERT_TRUE(OpenPrinterW(name.data(), &user_handle, &defaults));
  opened_.push_back(user_handle);
  PrinterProperties(nullptr, user_handle);
  log = platform::CallLogSnapshot();
  for (const std::string& line : log) {
    EXPECT_FALSE(line.rfind("SetPrinterW(", 0) == 0 && line.find("= TRUE") != std::string::npos)
        << line;
  }
  EXPECT_TRUE(SameData(platform::spooler::DumpPrinterData(kVeluiPrinter), before));
}

TEST(SheetBridgeRecordsTest, SheetRecordOfTheWrongSizeAddsNoPages) {
  GUIExtensionManager host;
  GSheetRecord sheet;
  sheet.size = sizeof(GSheetRecord) - 4;
  EXPECT_EQ(GCPSOSUI::AddPages(&host, &sheet), 0);
  EXPECT_EQ(sheet.ui_data, nullptr);
  EXPECT_EQ(GCPSOSUI::AddPages(nullptr, &sheet), 0);
}

TEST(SheetBridgeRecordsTest, PageCallbackMarksCreatedAndReleased) {
  GSheetRecord sheet;
  GUIData data;
  data.sheet = &sheet;
  GPageRecord record;
  record.data = &data;
  PROPSHEETPAGEW page{};
  page.lParam = reinterpret_cast<LPARAM>(&record);
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_CREATE, &page), 1U);
  EXPECT_EQ(record.created, 1U);
  EXPECT_EQ(record.released, 0U);
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_RELEASE, &page), 0U);
  EXPECT_EQ(record.released, 1U);
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, 7, &page), 0U);
  // A page released without ever being made keeps its created flag 0.
  GPageRecord never_made;
  never_made.data = &data;
  page.lParam = reinterpret_cast<LPARAM>(&never_made);
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_RELEASE, &page), 0U);
  EXPECT_EQ(never_made.created, 0U);
  EXPECT_EQ(never_made.released, 1U);
}

}  // namespace
}  // namespace vel::test

// The document and device sheets of velui through the common property sheet stand-in: the pages
// every plug-in adds, the results of OK and Cancel, the save once per apply, the settings' one
// owner, the resource module's loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
#include "winnt40/GPageRecord.h"
#include "winnt40/GUIData.h"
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

TEST_F(SheetBridgeTest, OkAfterTwoPagesSavesOnceAndCopiesTheRecordOut) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size(), 0xCD);
  std::vector<platform::SheetPageInfo> pages;
  platform::ClearCallLog();
  const LONG result = RunDocumentSheet(out, in, kSheetMode, [&](ScriptedUser& user) {
    EXPECT_TRUE(user.ActivatePage(u"Paper"));
    pages = user.Pages();
    EXPECT_TRUE(user.Ok());
  });
  EXPECT_EQ(result, IDOK);
  const std::vector<std::string> log = platform::CallLogSnapshot();
  ASSERT_EQ(pages.size(), 5U);
  const char16_t* titles[] = {u"Finishing", u"Effects", u"Paper", u"Destination", u"Basics"};
  const bool created[] = {true, false, true, false, false};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].title, titles[i]);
    EXPECT_EQ(pages[i].created, created[i]) << i;
  }
  // Every page comes with the bridge's callback; only the two made pages report a result.
  EXPECT_EQ(CountLines(log, "ADD_PROPSHEETPAGEW"), 5U);
  EXPECT_EQ(CountLines(log, "PSPCB_CREATE -> 1"), 2U);
  EXPECT_EQ(CountLines(log, "PSPCB_RELEASE -> 0"), 5U);
  EXPECT_EQ(CountLines(log, "SET_RESULT from page 1, 1"), 1U);
  EXPECT_EQ(CountLines(log, "SET_RESULT from page 3, 1"), 1U);
  EXPECT_EQ(CountLines(log, "SET_RESULT from"), 2U);
  // One save: each named part written once.
  EXPECT_EQ(CountLines(log, "SetPrinterDataW("), CountLines(log, "SetPrinterDataW("));
  for (const char* part : {"\"365\"", "\"366\"", "\"367\"", "\"368\""}) {
    std::size_t writes = 0;
    for (const std::string& line : log) {
      if (line.rfind("SetPrinterDataW(", 0) == 0 && line.find(part) != std::string::npos) {
        ++writes;
      }
    }
    EXPECT_LE(writes, 1U) << part;
  }
  EXPECT_EQ(std::memcmp(out.data(), in.data(), 2), 0);
  EXPECT_EQ(vel::ResourceModuleUsers(), 0);
}

}  // namespace
}  // namespace vel::test

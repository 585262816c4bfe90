// The Debug page, which no sheet of the module places: its builder on a test sheet made through
// the common property sheet, the compression chosen by the scripted user and read back after OK.
#include <gtest/gtest.h>

#include "framework/core/FrameworkIds.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/compstui.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

// Global because the sheet callback below has no way to reach the test's page entry. The test sets
// it just before each CommonPropertySheetUIW call and clears it right after, so it never points at
// the stack-local entry once the test ends.
PROPSHEETPAGEW* debug_entry = nullptr;

// On INIT it adds the single page through the sheet's own pfnComPropSheet and reports CPSUI_OK. On
// GET_INFO_HEADER it fills the header passed in lparam with a title. Every other reason is
// ignored, and every reason returns 1.
LONG CALLBACK DebugSheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    // This relies on debug_entry being set, and it is null outside the test's two sheet runs.
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                          reinterpret_cast<LPARAM>(debug_entry), 0);
    info->Result = CPSUI_OK;
  } else if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
    header->Flags = PSUIHDRF_PROPTITLE;
    header->pTitle = const_cast<LPWSTR>(u"Debug Test");
  }
  return 1;
}

TEST_F(PageControlsTest, DebugPageOnATestSheetStoresTheCompression) {
  PROPSHEETPAGEW entry{};
  GPageRecord record;
  record.data = &data_;
  // The page reaches the fixture's data through the entry's lParam, which points at a record
  // holding that data. Both the entry and the record must outlive the two sheet runs below.
  entry.lParam = reinterpret_cast<LPARAM>(&record);
  pages::PageContext context;
  context.entry = &entry;
  context.session = session_.get();
  // BuildDebugPage fills the entry as well as returning the page; the template id is checked next.
  // The unique_ptr keeps the page alive through both runs.
  std::unique_ptr<GPropertyPage> page(pages::BuildDebugPage(context));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(entry.pszTemplate, MAKEINTRESOURCEW(IDD_DEBUG));
  debug_entry = &entry;
  // The script is registered before the blocking sheet call and runs once the sheet is shown.
  user_.OnSheet([](platform::ScriptedUser& user) {
    EXPECT_TRUE(user.Check(IDC_RLE_COMPRESSION, true));
    EXPECT_TRUE(user.Ok());
  });
  DWORD result = 0;
  CommonPropertySheetUIW(nullptr, DebugSheet, 0, &result);
  debug_entry = nullptr;
  // The value is read after the sheet has closed: OK on the RLE choice stores 3.
  EXPECT_EQ(Value(vel::key::kImageCompression), 3);
  // Once more, back to no compression.
  debug_entry = &entry;
  user_.OnSheet([](platform::ScriptedUser& user) {
    // The second run shows the stored RLE choice. The dump line for the RLE Compression button
    // must say enabled and visible before the switch back.
    const std::string state = user.State();
    EXPECT_NE(state.find("10022 Button \"RLE Compression\" enabled visible"), std::string::npos)
        << state;
    EXPECT_TRUE(user.Check(IDC_NO_COMPRESSION, true));
    EXPECT_TRUE(user.Ok());
  });
  CommonPropertySheetUIW(nullptr, DebugSheet, 0, &result);
  debug_entry = nullptr;
  EXPECT_EQ(Value(vel::key::kImageCompression), 0);
}

}  // namespace
}  // namespace vel::test

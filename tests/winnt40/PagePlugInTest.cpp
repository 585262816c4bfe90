// velui's page plug-in entries over a sheet's GUIData: the pages it counts and builds for each
// sheet kind, what UI_DESTROY releases, and the array it must not pass.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/prsht.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "ui/pages/GRuleRegistrar.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/PageUtilities.h"
#include "winnt40/UIPlugIn.h"

namespace vel::test {
namespace {

class PagePlugInTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    // UI_INITIALIZE makes the sheet's session itself.
    session_.reset();
    data_.session = nullptr;
  }
  void TearDown() override {
    // A session that UI_INITIALIZE made (not the fixture's own).
    if (data_.session != nullptr && session_ == nullptr) {
      UI_DESTROY(&data_);
    }
    UiSessionTest::TearDown();
  }
  // The page array as the host prepares it.
  void MakeArray(std::size_t count) {
    pages_.assign(count, PROPSHEETPAGEW{});
    records_.assign(count, GPageRecord{});
    for (std::size_t i = 0; i < count; ++i) {
      pages_[i].dwSize = sizeof(PROPSHEETPAGEW);
      pages_[i].lParam = reinterpret_cast<LPARAM>(&records_[i]);
      records_[i].data = &data_;
    }
    data_.pages = pages_.data();
    data_.page_count = static_cast<std::uint32_t>(count);
  }

  std::vector<PROPSHEETPAGEW> pages_;
  std::vector<GPageRecord> records_;
};

TEST_F(PagePlugInTest, CountsAndBuildsTheTabsOfEachSheetKind) {
  struct Case {
    std::uint32_t kind;
    std::vector<std::uint16_t> dialogs;
    std::vector<std::uint16_t> help_ids;
  };
  const Case cases[] = {
      {3, {3000, 6000, 2000, 4000, 1000}, {300, 500, 200, 400, 100}},
      {1, {3000, 6000, 2000, 4000, 1000}, {300, 500, 200, 400, 100}},
      {4, {7000}, {600}},
      {7, {3000, 6000, 2000, 4000, 1000, 7000}, {300, 500, 200, 400, 100, 600}},
      {0, {}, {}},
  };
  HMODULE resources = vel::GetResourceModule();
  const int loads = platform::ModuleLoadCount(resources);
  const std::uint16_t users = vel::ResourceModuleUsers();
  EXPECT_EQ(UI_INTERFACEVERSION(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    data_.sheet_kind = c.kind;
    data_.pages = nullptr;
    const auto count = static_cast<WORD>(c.dialogs.size());
    EXPECT_EQ(UI_INITIALIZE(&data_, 0), count);  // counting
    EXPECT_EQ(data_.session, nullptr);
    // Filled from index 1 of an array with one entry in front.
    MakeArray(count + 1U);
    EXPECT_EQ(UI_INITIALIZE(&data_, 1), count);
    EXPECT_EQ(pages_[0].pszTemplate, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
      const PROPSHEETPAGEW& page = pages_[i + 1];
      EXPECT_EQ(page.hInstance, resources);
      EXPECT_EQ(page.pszTemplate, MAKEINTRESOURCEW(c.dialogs[i]));
      EXPECT_EQ(page.pfnDlgProc, &PropertyPageProc);
      EXPECT_EQ(page.dwFlags, PSP_HASHELP);
      ASSERT_NE(records_[i + 1].page, nullptr);
      EXPECT_EQ(records_[i + 1].page->DialogId(), c.dialogs[i]);
      EXPECT_EQ(records_[i + 1].page->HelpId(), c.help_ids[i]);
    }
    if (count > 0) {
      EXPECT_NE(data_.session, nullptr);
      EXPECT_EQ(vel::ResourceModuleUsers(), users + 1);
    }
    EXPECT_EQ(UI_DESTROY(&data_), 0);
    EXPECT_EQ(data_.session, nullptr);
    for (const GPageRecord& record : records_) {
      EXPECT_EQ(record.page, nullptr);
    }
    EXPECT_EQ(vel::ResourceModuleUsers(), users);
    EXPECT_EQ(platform::ModuleLoadCount(resources), loads);
  }
}

// The entries were filled without a look at the array: a module asked to fill from an index too
// near the end wrote past it.
TEST_F(PagePlugInTest, PageArrayOverrunIsRefused) {
  const std::uint16_t users = vel::ResourceModuleUsers();
  data_.sheet_kind = 3;
  MakeArray(5);
  EXPECT_EQ(UI_INITIALIZE(&data_, 1), 0);
  for (const PROPSHEETPAGEW& page : pages_) {
    EXPECT_EQ(page.pszTemplate, nullptr);
  }
  EXPECT_EQ(data_.session, nullptr);
  EXPECT_EQ(vel::ResourceModuleUsers(), users);
  // UI_DESTROY of a GUIData that velui did not fill drops no load.
  EXPECT_EQ(UI_DESTROY(&data_), 0);
  EXPECT_EQ(vel::ResourceModuleUsers(), users);
  EXPECT_EQ(UI_INITIALIZE(&data_, 0), 5);
  EXPECT_EQ(UI_SETTINGSTOCONFIG(&data_), 0);
}

// Rules that pages make wait until the sheet's rules are registered and follow them in the order
// they were made; the registrar deletes those it never handed over.
TEST_F(PagePlugInTest, RegistrarHandsDeferredRulesOverInOrder) {
  MakeSession();
  std::vector<int> order;
  {
    GRuleRegistrar rules(session_.get());
    for (int i = 0; i < 2; ++i) {
      auto* rule = new ScriptedRule(session_.get());
      rule->on_evaluate = [&order, i](ScriptedRule&, const GAttributeList&) { order.push_back(i); };
      rules.Defer(rule);
    }
    rules.Defer(nullptr);
    rules.RegisterAll();
  }
  session_->Notify(1);
  // In every pass (the sheet's rules may correct settings and so cause more passes) the deferred
  // rules run after the sheet's, in the order they were made.
  ASSERT_FALSE(order.empty());
  ASSERT_EQ(order.size() % 2, 0U);
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i], static_cast<int>(i % 2)) << i;
  }
  GRuleRegistrar unused(session_.get());
  unused.Defer(new ScriptedRule(session_.get()));
}

// The Debug page is built like the tabs but without help; no sheet places it.
TEST_F(PagePlugInTest, DebugPageHasNoHelp) {
  MakeSession();
  MakeArray(1);
  vel::pages::PageContext context;
  context.entry = &pages_[0];
  context.session = session_.get();
  const std::unique_ptr<GPropertyPage> page(vel::pages::BuildDebugPage(context));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(records_[0].page, page.get());
  EXPECT_EQ(pages_[0].pszTemplate, MAKEINTRESOURCEW(10000));
  EXPECT_EQ(pages_[0].dwFlags, 0U);
  EXPECT_EQ(page->HelpId(), 65535);
}

}  // namespace
}  // namespace vel::test

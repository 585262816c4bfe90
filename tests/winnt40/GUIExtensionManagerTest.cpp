// The page plug-in host over fake plug-in modules: which modules it keeps, the page array it
// allocates, the start index each module gets, and what it releases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "platform/CallLog.h"
#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/prsht.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUIExtensionManager.h"
#include "winnt40/UIPlugIn.h"

namespace vel::test {
namespace {

// What a fake module counts, fills and saw.
struct Fake {
  // Host side of page plug-ins, tested with fake modules that the fake loader registers under
  // C:\plugins. Each fake reports its interface version, answers a counting pass when no page
  // array exists yet and fills its stretch in a filling pass. It also counts how many times it is
  // destroyed. Template parameters tie each exported function to one element of the shared fakes
  // array. That array is reset in SetUp, before a test changes any field. The manager reads the
  // module names from the configuration and never from the settings, and the tests check which
  // modules stay loaded, where each stretch starts and what is released.
  WORD version = 1;
  // The counting pass returns this; it is the pass in which data->pages is still null.
  WORD count = 0;
  WORD fills = 0;  // the answer of the filling pass
  // The first index of each filling pass, in call order.
  std::vector<WORD> starts;
  // Counts calls of the destroy entry, so a test can see that a module was released exactly once.
  int destroys = 0;
};
// The fakes are plain functions without context, so their state lives at namespace scope and is
// indexed by N.
Fake fakes[3];

template <int N>
WORD FakeVersion() {
  return fakes[N].version;
}
template <int N>
WORD FakeInitialize(GUIData* data, WORD first) {
  Fake& fake = fakes[N];
  // A null array marks the counting pass, so only the count is returned and no start is recorded.
  if (data->pages == nullptr) {
    return fake.count;
  }
  fake.starts.push_back(first);
  // The loop also stops at page_count, so a fake that fills more than it counted never writes past
  // the array.
  for (WORD i = 0; i < fake.fills && first + i < data->page_count; ++i) {
    // The template id encodes module and page: for N = 0 and first = 0 it writes 100 to 104, and
    // for N = 1 and first = 5 it writes 200.
    data->pages[first + i].pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(100 * (N + 1) + i));
  }
  return fake.fills;
}
template <int N>
WORD FakeDestroy(GUIData*) {
  ++fakes[N].destroys;
  return 0;
}
WORD FakeNothing(GUIData*) {
  return 0;
}

std::u16string FakeName(int n) {
  // Appends 'a' + n, so fakes 0, 1 and 2 are fakea.dll, fakeb.dll and fakec.dll.
  return u"fake" + std::u16string(1, static_cast<char16_t>(u'a' + n)) + u".dll";
}

template <int N>
void RegisterFake(bool with_all_entries = true) {
  platform::VirtualModule module;
  module.path = u"C:\\plugins\\" + FakeName(N);
  module.Export(kUIInterfaceVersionName, &FakeVersion<N>);
  module.Export(kUIInitializeName, &FakeInitialize<N>);
  module.Export(kUIDestroyName, &FakeDestroy<N>);
  module.Export(kUIConfigToSettingsName, &FakeNothing);
  // Leaving out the settings-to-config entry yields a module that the manager must refuse.
  if (with_all_entries) {
    module.Export(kUISettingsToConfigName, &FakeNothing);
  }
  platform::RegisterVirtualModule(module);
}

class GUIExtensionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Fake& fake : fakes) {
      fake = Fake{};
    }
    RegisterFake<0>();
    RegisterFake<1>();
    RegisterFake<2>();
    // The manager finds the module list in this configuration.
    data_.configuration = &configuration_;
  }
  void TearDown() override {
    // The manager is destroyed first, so it releases what it holds before the fake loader is
    // reset.
    manager_.reset();
    platform::ResetLoaderFixture();
  }
  // Attribute 63 naming the modules in order.
  void NameModules(std::initializer_list<int> modules) {
    auto* list = new GAttributeComposite(vel::key::kPageModules);
    for (int n : modules) {
      const std::u16string wide = FakeName(n);
      list->Add(new GStringAttribute(std::string(wide.begin(), wide.end()).c_str(), 0));
    }
    configuration_.Add(list);
  }
  // A module counts as loaded while the loader still returns a handle for its name.
  static bool Loaded(int n) { return GetModuleHandleW(FakeName(n).c_str()) != nullptr; }

  GAttributeComposite configuration_{0};
  GUIData data_;
  std::unique_ptr<GUIExtensionManager> manager_ = std::make_unique<GUIExtensionManager>();
};

TEST_F(GUIExtensionManagerTest, ModulesFillTheirStretchesOfOneArray) {
  fakes[0].count = fakes[0].fills = 5;
  fakes[1].count = fakes[1].fills = 1;
  NameModules({0, 1});
  // The two counts, 5 + 1, size one array of 6 pages.
  EXPECT_EQ(manager_->CollectPages(&data_), 6);
  ASSERT_EQ(manager_->ModuleCount(), 2U);
  ASSERT_NE(data_.pages, nullptr);
  EXPECT_EQ(data_.page_count, 6U);
  EXPECT_EQ(fakes[0].starts, std::vector<WORD>{0});
  EXPECT_EQ(fakes[1].starts, std::vector<WORD>{5});
  const WORD templates[] = {100, 101, 102, 103, 104, 200};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(data_.pages[i].dwSize, sizeof(PROPSHEETPAGEW));
    EXPECT_EQ(data_.pages[i].pszTemplate, MAKEINTRESOURCEW(templates[i]));
    const auto* record = reinterpret_cast<const GPageRecord*>(data_.pages[i].lParam);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, sizeof(GPageRecord));
    EXPECT_EQ(record->data, &data_);
    EXPECT_EQ(record->page_handle, nullptr);
    // Owner maps a page to the module that filled it: pages 0 to 4 belong to module 0 and page 5
    // to module 1.
    EXPECT_EQ(manager_->Owner(i), &manager_->Module(i < 5 ? 0 : 1));
  }
  HMODULE first = GetModuleHandleW(FakeName(0).c_str());
  // The counting and filling passes share one load, so the count is 1.
  EXPECT_EQ(platform::ModuleLoadCount(first), 1);

  // The release destroys each module once, frees the array and unloads the modules, which brings
  // the load count to 0.
  manager_->ReleasePages(&data_);
  EXPECT_EQ(fakes[0].destroys, 1);
  EXPECT_EQ(fakes[1].destroys, 1);
  EXPECT_EQ(data_.pages, nullptr);
  EXPECT_EQ(data_.page_count, 0U);
  EXPECT_EQ(manager_->ModuleCount(), 0U);
  EXPECT_EQ(platform::ModuleLoadCount(first), 0);
}

TEST_F(GUIExtensionManagerTest, ModulesOfAnotherVersionOrWithoutAnEntryAreLeftOut) {
  // Version 2 does not match the interface version the manager expects, so fakea is refused.
  fakes[0].version = 2;
  fakes[0].count = fakes[0].fills = 1;
  // This registers fakeb again without its settings-to-config entry.
  RegisterFake<1>(/*with_all_entries=*/false);
  fakes[1].count = fakes[1].fills = 1;
  fakes[2].count = fakes[2].fills = 2;
  NameModules({0, 1, 2});
  // LoadModules returns the number of modules kept; the two refused modules are unloaded at once.
  EXPECT_EQ(manager_->LoadModules(&data_), 1);
  ASSERT_EQ(manager_->ModuleCount(), 1U);
  EXPECT_EQ(manager_->Module(0).Name(), FakeName(2));
  EXPECT_FALSE(Loaded(0));
  EXPECT_FALSE(Loaded(1));
  EXPECT_TRUE(Loaded(2));
  EXPECT_EQ(manager_->CollectPages(&data_), 2);
  EXPECT_EQ(fakes[2].starts, std::vector<WORD>{0});
  manager_->ReleasePages(&data_);
  EXPECT_FALSE(Loaded(2));
}

// A plug-in that fills more pages than it counted is released at once and its pages dropped;
// the next module gets the stretch.
TEST_F(GUIExtensionManagerTest, ModuleFillingMoreThanItCountedIsReleased) {
  fakes[0].count = 1;
  fakes[0].fills = 2;
  // The array is sized from the counts, 1 + 1, before fakea overfills its single slot.
  fakes[1].count = fakes[1].fills = 1;
  NameModules({0, 1});
  // Only fakeb's page is counted, and it moves to index 0; slot 1 stays in the array with no
  // template but keeps its record.
  EXPECT_EQ(manager_->CollectPages(&data_), 1);
  EXPECT_EQ(data_.page_count, 2U);
  EXPECT_EQ(fakes[0].destroys, 1);
  EXPECT_FALSE(Loaded(0));
  EXPECT_EQ(fakes[1].starts, std::vector<WORD>{0});
  EXPECT_EQ(data_.pages[0].pszTemplate, MAKEINTRESOURCEW(200));
  EXPECT_EQ(data_.pages[1].pszTemplate, nullptr);
  EXPECT_EQ(reinterpret_cast<const GPageRecord*>(data_.pages[1].lParam)->data, &data_);
  ASSERT_EQ(manager_->ModuleCount(), 1U);
  manager_->ReleasePages(&data_);
  // The released module is not destroyed a second time by ReleasePages.
  EXPECT_EQ(fakes[0].destroys, 1);
  EXPECT_EQ(fakes[1].destroys, 1);
}

TEST_F(GUIExtensionManagerTest, NoModuleListMeansNoPages) {
  // Runs once with no list attribute at all and once with a list that names nothing.
  for (const bool empty_list : {false, true}) {
    SCOPED_TRACE(empty_list);
    if (empty_list) {
      NameModules({});
    }
    EXPECT_EQ(manager_->CollectPages(&data_), 0);
    EXPECT_EQ(manager_->ModuleCount(), 0U);
    EXPECT_EQ(data_.pages, nullptr);
    EXPECT_EQ(data_.page_count, 0U);
  }
  // Modules that count nothing: no array either.
  configuration_.Clear();
  // SetUp left every count at 0, so fakea is loaded but contributes no pages.
  NameModules({0});
  EXPECT_EQ(manager_->CollectPages(&data_), 0);
  EXPECT_EQ(data_.pages, nullptr);
}

// The settings being edited come from an application's DEVMODE: a module list in them is never
// loaded, whether or not the configuration has one.
TEST_F(GUIExtensionManagerTest, SettingsNeverNameAModule) {
  GAttributeComposite settings(0);
  auto* list = new GAttributeComposite(vel::key::kPageModules);
  list->Add(new GStringAttribute("fakeb.dll", 0));
  settings.Add(list);
  data_.settings = &settings;
  fakes[0].count = fakes[0].fills = 1;
  fakes[1].count = fakes[1].fills = 1;
  for (const bool configured : {true, false}) {
    SCOPED_TRACE(configured ? "configuration names fakea" : "configuration names none");
    configuration_.Clear();
    if (configured) {
      NameModules({0});
    }
    platform::ClearCallLog();
    // Only the configuration's module can add a page; fakeb, named in the settings, never appears
    // in the call log or the loader.
    EXPECT_EQ(manager_->CollectPages(&data_), configured ? 1 : 0);
    ASSERT_EQ(manager_->ModuleCount(), configured ? 1U : 0U);
    for (const std::string& line : platform::CallLogSnapshot()) {
      EXPECT_EQ(line.find("fakeb"), std::string::npos) << line;
    }
    EXPECT_FALSE(Loaded(1));
    EXPECT_TRUE(fakes[1].starts.empty());
    manager_->ReleasePages(&data_);
  }
}

}  // namespace
}  // namespace vel::test

// Add-ons: the dynamic library and its shared module, the add-on proxy in its three modes over a
// real add-on module of the stand-in loader, the installation of proxies at a document start and
// their removal at the end, and the stored forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GDynamicLibrary.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GPeripheralProxy.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/pipeline/GCommandRef.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GJobAbort.h"
#include "framework/pipeline/GPageCommand.h"
#include "platform/CallLog.h"
#include "platform/win32/loader.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwTestObjects.h"
#include "tests/support/FwTestPeripheral.h"
#include "vel_flavour.h"
#include "VelTargetPaths.h"

namespace {

namespace classid = vel::classid;
using Lines = std::vector<std::string>;

// Library name of the add-on module every loading test uses; ChildNames compares each proxy's
// library file name against it to print "proxy addon".
constexpr char16_t kAddOn[] = u"vel_test_addon.dll";
// A library name the loader cannot find, so a load of it is logged as "load" but makes no add-on
// and is never followed by "free".
constexpr char16_t kMissing[] = u"no_such_addon.dll";
// Key of the job state's list of library names; ChainWithAddOns gives the same number to the
// composite as its add-on list key and to the list state it adds, so the composite can find that
// list.
constexpr std::uint32_t kAddOnList = 380;

// Answers the persistence samples for one class id. kGDynamicLibrary gets the library samples, and
// any other id gets the proxy samples. The render flavour answers none, so neither registrar adds
// samples there.
std::vector<vel::test::FwSample> AddOnSamples(RWClassID id) {
  if (vel::flavour::kIsRenderFlavour) {
    return {};  // the render module knows neither class
  }
  if (id == classid::kGDynamicLibrary) {
    return {{"dynamic library unnamed", [] { return new GDynamicLibrary; }},
            {"dynamic library named", [] { return new GDynamicLibrary(RWWString(kAddOn)); }}};
  }
  return {{"peripheral proxy default", [] { return new GPeripheralProxy; }},
          {"peripheral proxy holding a stage",
           [] { return new GPeripheralProxy(new FwTestPeripheral("held", 3)); }},
          {"peripheral proxy of a missing library, loaded once",
           [] {
             return new GPeripheralProxy(RWWString(kMissing), GPeripheral::kAddOnPJL,
                                         GPeripheral::kLoadOnce);
           }}};
}

// These registrars run during static initialisation, so the samples are registered before any test
// runs.
const vel::test::FwSampleRegistrar kLibrarySamples(classid::kGDynamicLibrary,
                                                   AddOnSamples(classid::kGDynamicLibrary));
const vel::test::FwSampleRegistrar kProxySamples(classid::kGPeripheralProxy,
                                                 AddOnSamples(classid::kGPeripheralProxy));

// The call log lines of loads, unloads and the add-on's entries, each cut after its first word
// (and, for the add-on's lines, its kind): "load", "free", "create generic", "destroy generic".
Lines AddOnEvents() {
  Lines events;
  for (const std::string& line : vel::platform::CallLogSnapshot()) {
    // rfind with position 0 only matches at the start, so this is a starts-with test.
    if (line.rfind("LoadLibraryW(", 0) == 0) {
      events.push_back("load");
    } else if (line.rfind("FreeLibrary(", 0) == 0) {
      events.push_back("free");
    } else if (line.rfind("add-on ", 0) == 0) {
      // The 7 skips the "add-on " prefix. The inner find locates the space after the entry word
      // and the outer find the space after the kind. For a line such as "add-on create generic 0 0
      // -> 0x1", that gives 21, so substr(7, 14) is "create generic". If the kind ends the line,
      // npos keeps the rest.
      const std::size_t kind_end = line.find(' ', line.find(' ', 7) + 1);
      events.push_back(line.substr(7, kind_end - 7));
    }
  }
  return events;
}

// The words of the add-on's log lines: for a create, its two argument words and the address it
// answered; for a destroy, its argument word.
std::vector<Lines> AddOnWords() {
  std::vector<Lines> calls;
  for (const std::string& line : vel::platform::CallLogSnapshot()) {
    if (line.rfind("add-on ", 0) != 0) {
      continue;
    }
    Lines words;
    // Starts at the space that ends the kind. Each pass takes the text up to the next space, or to
    // the end once find gives npos. A line with nothing after its kind therefore gives an empty
    // word list.
    std::size_t start = line.find(' ', line.find(' ', 7) + 1);
    while (start != std::string::npos) {
      const std::size_t end = line.find(' ', start + 1);
      const std::string word = line.substr(start + 1, end - start - 1);
      // Dropping "->" puts a create's answered address right after its argument words, at index 2.
      if (word != "->") {
        words.push_back(word);
      }
      start = end;
    }
    calls.push_back(words);
  }
  return calls;
}

// Formats a pointer with "%#llx" so it can be compared as text with the addresses in the add-on's
// log lines. With the # flag, a null pointer prints "0" with no prefix.
std::string Address(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%#llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object)));
  return text;
}

class GPeripheralProxyTest : public ::testing::Test {
 protected:
  // Registers the framework classes and points the loader's module folder at the test add-on
  // directory. It then clears the call log so each test's AddOnEvents sees only its own loads and
  // calls.
  void SetUp() override {
    RegisterFrameworkTestClasses();
    vel::platform::SetModuleFolder(VEL_TEST_ADDON_DIR, u"C:\\addons");
    vel::platform::ClearCallLog();
  }
  // Resets the loader between tests so module load counts and the log from one test cannot leak
  // into the next.
  void TearDown() override { vel::platform::ResetLoaderFixture(); }

  // Sends a command through `stage` the way the device session does and answers the result's
  // class id.
  static RWClassID Send(GPeripheral& stage, GCommand* command) {
    // `sent` holds the command for the whole call, as the device session does. The answer may be
    // the same command or a replacement such as an error command. A null answer gives class id 0.
    const GCommandRef sent(command);
    const GCommandRef answer(stage.ProcessCommand(command));
    return answer ? answer->IsA() : 0;
  }
};

// A chain that installs add-ons from its job state's list with `mode`, with two stages of its own.
std::unique_ptr<GPeripheralComposite> ChainWithAddOns(std::int32_t mode,
                                                      const std::vector<const char*>& libraries) {
  // The composite is told to take library names from the state keyed kAddOnList, to make generic
  // add-ons, and to load them in `mode`.
  auto chain = std::make_unique<GPeripheralComposite>(
      "chain", nullptr, nullptr, 0, kAddOnList, GPeripheral::kAddOnGeneric, mode);
  auto* list = new GState(kAddOnList);
  std::uint32_t key = 0;
  for (const char* library : libraries) {
    list->Add(new GStringAttribute(library, ++key));  // a state holds one attribute per key
  }
  chain->JobState()->Add(list);
  chain->Add(new FwTestPeripheral("first", 1));
  chain->Add(new FwTestPeripheral("second", 2));
  return chain;
}

// Lists the chain's children in order. Proxies are named by whether their library is kAddOn, and
// other stages by their own name, so a test can check where the proxies stand.
Lines ChildNames(const GPeripheralComposite& chain) {
  Lines names;
  for (std::uint32_t i = 0; i < chain.Count(); ++i) {
    const GPeripheral* child = chain.ChildAt(i);
    names.push_back(child->IsA() == classid::kGPeripheralProxy
                        ? "proxy " + std::string(static_cast<const GPeripheralProxy*>(child)
                                                     ->Library()
                                                     .GetFileName() == RWWString(kAddOn)
                                                     ? "addon"
                                                     : "other")
                        : std::string(child->GetName().Data()));
  }
  return names;
}

TEST_F(GPeripheralProxyTest, ModeZeroMakesAndDestroysTheAddOnForEveryCommand) {
  if (vel::flavour::kIsRenderFlavour) {
    GTEST_SKIP() << "the render module loads no add-ons";
  }
  GPeripheralProxy proxy{RWWString(kAddOn), GPeripheral::kAddOnGeneric,
                         GPeripheral::kLoadPerCommand};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Send(proxy, new GPageStart), classid::kGPageStart);
  }
  // Mode 0 loads, creates, destroys and frees once per command, so three commands repeat this
  // sequence three times.
  const Lines once = {"load", "create generic", "destroy generic", "free"};
  Lines expected;
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(), once.begin(), once.end());
  }
  EXPECT_EQ(AddOnEvents(), expected);
  // Two zero words in, the address made back in the destroy entry.
  const std::vector<Lines> words = AddOnWords();
  // Six add-on entries: three creates and three destroys, alternating.
  ASSERT_EQ(words.size(), 6u);
  // Only the first two words are really checked. The third must merely exist, since it is compared
  // with itself, and it is the address the create answered.
  EXPECT_EQ(words[0], (Lines{"0", "0", words[0][2]}));
  // The first destroy receives exactly the address the first create made.
  EXPECT_EQ(words[1], Lines{words[0][2]});
  EXPECT_EQ(proxy.AddOn(), nullptr);
  EXPECT_FALSE(proxy.Library().IsLoaded());
}

TEST_F(GPeripheralProxyTest, ModeOneForwardsToOneAddOnUntilTheProxyGoes) {
  if (vel::flavour::kIsRenderFlavour) {
    GTEST_SKIP() << "the render module loads no add-ons";
  }
  auto proxy = std::make_unique<GPeripheralProxy>(RWWString(kAddOn), GPeripheral::kAddOnPJL,
                                                  GPeripheral::kLoadOnce);
  // The add-on already exists after construction in mode 1, before any command is sent. The cast
  // works because the test add-on module makes FwTestPeripheral stages.
  auto* add_on = dynamic_cast<FwTestPeripheral*>(proxy->AddOn());
  ASSERT_NE(add_on, nullptr);
  // A non-zero status from HandlePageEnd makes the proxy answer the page end with an error
  // command, as the next sends show.
  add_on->SetStatus("HandlePageEnd", 4);
  EXPECT_EQ(Send(*proxy, new GPageStart), classid::kGPageStart);
  EXPECT_EQ(Send(*proxy, new GPageEnd), classid::kGErrorCommand);
  EXPECT_EQ(add_on->Names(), (Lines{"HandlePageStart", "HandlePageEnd"}));
  void* module = proxy->Library().Module();
  // One load for the whole life of the proxy, however many commands pass through it.
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 1);
  // Taken as a GPeripheral pointer, which is how the proxy holds its add-on and what its destroy
  // entry logs.
  const std::string made = Address(static_cast<GPeripheral*>(add_on));
  // Destroying the proxy destroys its add-on and frees the library, which the log and load count
  // below confirm.
  proxy.reset();
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "create pjl", "destroy pjl", "free"}));
  EXPECT_EQ(AddOnWords().back(), Lines{made});
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 0);
}

TEST_F(GPeripheralProxyTest, WithoutAnAddOnCommandsPassThrough) {
  struct Case {
    const char* what;
    const char16_t* library;
    std::int32_t kind;
    std::int32_t mode;
    Lines events;
  };
  // Each case expects only loads once frees are erased. A mode 1 proxy tries its library once at
  // construction, and a mode 0 proxy once per command, so two commands give two loads. A kind with
  // no entry still loads the library but makes nothing. Mode 2 never loads.
  const Case cases[] = {
      {"a missing library in mode 1 is tried once", kMissing, GPeripheral::kAddOnGeneric,
       GPeripheral::kLoadOnce, {"load"}},
      {"a missing library in mode 0", kMissing, GPeripheral::kAddOnGeneric,
       GPeripheral::kLoadPerCommand, {"load", "load"}},
      {"kind 5 names no entry", kAddOn, GPeripheral::kAddOnNone, GPeripheral::kLoadOnce,
       {"load"}},
      {"mode 2 loads nothing", kAddOn, GPeripheral::kAddOnGeneric, GPeripheral::kNoAddOns, {}},
  };
  for (const Case& c : cases) {
    // The render flavour loads nothing, so only cases that expect no loads run there.
    if (vel::flavour::kIsRenderFlavour && !c.events.empty()) {
      continue;
    }
    vel::platform::ClearCallLog();
    {
      // The inner scope destroys the proxy before the log is read, so any free from its
      // destruction is already logged.
      GPeripheralProxy proxy{RWWString(c.library), c.kind, c.mode};
      EXPECT_EQ(proxy.AddOn(), nullptr) << c.what;
      EXPECT_EQ(Send(proxy, new GPageStart), classid::kGPageStart) << c.what;
      EXPECT_EQ(Send(proxy, new GPageEnd), classid::kGPageEnd) << c.what;
    }
    Lines events = AddOnEvents();
    // A module that loaded is freed again.
    std::erase(events, "free");
    EXPECT_EQ(events, c.events) << c.what;
  }
}

TEST_F(GPeripheralProxyTest, ACopiedLibraryIsUnloadedOnceAfterItsLastHolder) {
  if (vel::flavour::kIsRenderFlavour) {
    GTEST_SKIP() << "the render module loads no add-ons";
  }
  auto library = std::make_unique<GDynamicLibrary>(RWWString(kAddOn));
  library->Load();
  void* module = library->Module();
  ASSERT_NE(module, nullptr);
  // The copy and the assignment share the original's loaded module instead of loading it again, as
  // the single "load" below shows.
  GDynamicLibrary copy(*library);
  GDynamicLibrary assigned;
  assigned = copy;
  library.reset();
  copy.Unload();
  // The original is gone and the copy unloaded, yet the assigned holder still keeps the module
  // loaded once.
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 1);
  // HasEntry looks up an exported entry name in the loaded module.
  EXPECT_TRUE(assigned.HasEntry("_C_GENERIC_ADDON"));
  EXPECT_FALSE(assigned.HasEntry("_C_PS_ADDON"));
  assigned.Unload();
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 0);
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "free"}));
  // A failed load counts as a load: no second attempt until Unload.
  GDynamicLibrary missing{RWWString(kMissing)};
  // Calling an entry of a library that failed to load answers 0.
  EXPECT_EQ(missing.Call("_C_GENERIC_ADDON", 0, 0), 0u);
  EXPECT_EQ(missing.Call("_C_GENERIC_ADDON", 0, 0), 0u);
  EXPECT_TRUE(missing.IsLoaded());
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "free", "load"}));
}

TEST_F(GPeripheralProxyTest, ADocumentStartPutsTheProxiesInFrontAndItsEndTakesThemOut) {
  auto chain = ChainWithAddOns(GPeripheral::kLoadOnce, {"vel_test_addon.dll", "other.dll"});
  // The document start installs one proxy per listed library, in list order, before it reaches the
  // chain's own stages.
  EXPECT_EQ(Send(*chain, new GDocumentStart), classid::kGDocumentStart);
  if (vel::flavour::kIsRenderFlavour) {
    EXPECT_EQ(ChildNames(*chain), (Lines{"first", "second"}));
    return;
  }
  EXPECT_EQ(ChildNames(*chain), (Lines{"proxy addon", "proxy other", "first", "second"}));
  const auto* proxy = static_cast<const GPeripheralProxy*>(chain->ChildAt(0));
  auto* add_on = dynamic_cast<FwTestPeripheral*>(proxy->AddOn());
  ASSERT_NE(add_on, nullptr);
  EXPECT_EQ(Send(*chain, new GPageStart), classid::kGPageStart);
  // The add-on saw the document start too: it stands in front of the chain's own stages.
  EXPECT_EQ(add_on->Names(), (Lines{"HandleDocumentStart", "HandlePageStart"}));
  // The chain's first own stage now sits at index 2, behind the two proxies, and still lists only
  // the chain as its listener.
  EXPECT_EQ(chain->ChildAt(2)->Listeners(), std::vector<GPeripheral*>{chain.get()});

  EXPECT_EQ(Send(*chain, new GDocumentEnd), classid::kGDocumentEnd);
  EXPECT_EQ(ChildNames(*chain), (Lines{"first", "second"}));
  // The missing library was tried once and, never loaded, is not freed.
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "create generic", "load", "destroy generic", "free"}));

  // A job abort takes them out as well; with mode 2 none are installed.
  EXPECT_EQ(Send(*chain, new GDocumentStart), classid::kGDocumentStart);
  // A second document start installs the two proxies again in front of the two stages.
  EXPECT_EQ(chain->Count(), 4u);
  EXPECT_EQ(Send(*chain, new GJobAbort), classid::kGJobAbort);
  EXPECT_EQ(ChildNames(*chain), (Lines{"first", "second"}));
  // With mode 2, the same list installs no proxies at a document start.
  auto plain = ChainWithAddOns(GPeripheral::kNoAddOns, {"vel_test_addon.dll"});
  EXPECT_EQ(Send(*plain, new GDocumentStart), classid::kGDocumentStart);
  EXPECT_EQ(ChildNames(*plain), (Lines{"first", "second"}));
}

TEST_F(GPeripheralProxyTest, RemovingASharedProxyLeavesTheAddOnToItsOtherHolder) {
  if (vel::flavour::kIsRenderFlavour) {
    GTEST_SKIP() << "the render module loads no add-ons";
  }
  auto chain = ChainWithAddOns(GPeripheral::kLoadOnce, {"vel_test_addon.dll"});
  EXPECT_EQ(Send(*chain, new GDocumentStart), classid::kGDocumentStart);
  // The copy shares the installed proxy object with the original chain, so each chain holds the
  // same proxy.
  auto sharing = std::make_unique<GPeripheralComposite>(*chain);
  auto* proxy = static_cast<GPeripheralProxy*>(sharing->ChildAt(0));
  GPeripheral* add_on = proxy->AddOn();
  const std::string made = Address(add_on);

  EXPECT_EQ(Send(*chain, new GDocumentEnd), classid::kGDocumentEnd);
  EXPECT_EQ(chain->Count(), 2u);
  // Removing the proxy from the original chain leaves it and its add-on alive while the copy still
  // holds it.
  EXPECT_EQ(proxy->AddOn(), add_on);
  // Sending through the proxy after its removal checks that the add-on is still alive to handle
  // commands.
  EXPECT_EQ(Send(*proxy, new GPageStart), classid::kGPageStart);  // still alive (sanitizer)
  // No destroy and no free yet, because the sharing chain still holds the proxy.
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "create generic"}));

  // Dropping the last holder destroys the add-on it made and frees the library.
  sharing.reset();
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "create generic", "destroy generic", "free"}));
  EXPECT_EQ(AddOnWords().back(), Lines{made});
}

TEST_F(GPeripheralProxyTest, ARestoreMakesAnAddOnOnlyInModeOneAndKeepsItOverTheStoredOne) {
  if (vel::flavour::kIsRenderFlavour) {
    GTEST_SKIP() << "the render module knows no proxies";
  }
  const vel::test::Carrier carrier = vel::test::Carrier::kBinary;
  // Mode 2 with a stored stage: the stage comes back, no library is touched.
  GPeripheralProxy holding{new FwTestPeripheral("stored", 5)};
  // Round trip through the binary carrier; the restored object is owned by `back` below.
  vel::test::Restored restored =
      vel::test::RestoreGraph(carrier, vel::test::SaveGraph(carrier, &holding));
  ASSERT_FALSE(restored.failed);
  std::unique_ptr<GPeripheralProxy> back(dynamic_cast<GPeripheralProxy*>(restored.object));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->AddOn(), nullptr);
  EXPECT_EQ(back->AddOn()->GetName(), "stored");
  back.reset();
  // A mode 2 proxy stores and restores its held stage without touching any library.
  EXPECT_TRUE(AddOnEvents().empty());

  // Mode 1: the library's stage is made during the restore; the stored one is dropped.
  GPeripheralProxy loaded{RWWString(kAddOn), GPeripheral::kAddOnGeneric, GPeripheral::kLoadOnce};
  // Saved before the log is cleared, so the log afterwards holds only what the restore itself
  // does. `loaded` made its own add-on before that.
  const vel::test::Bytes bytes = vel::test::SaveGraph(carrier, &loaded);
  vel::platform::ClearCallLog();
  restored = vel::test::RestoreGraph(carrier, bytes);
  ASSERT_FALSE(restored.failed);
  back.reset(dynamic_cast<GPeripheralProxy*>(restored.object));
  ASSERT_NE(back, nullptr);
  // Exactly one add-on entry, the create made while restoring.
  ASSERT_EQ(AddOnWords().size(), 1u);
  const std::string made = AddOnWords()[0][2];
  // The restored proxy holds the add-on the restore made, not the stage that was stored.
  EXPECT_EQ(Address(back->AddOn()), made);
  back.reset();
  EXPECT_EQ(AddOnEvents(), (Lines{"load", "create generic", "destroy generic", "free"}));
  EXPECT_EQ(AddOnWords().back(), Lines{made});
}

}  // namespace

// Every tab of velui's real sheets, loaded through the printer's configuration module and driven
// by the scripted user: the Feature Tip buttons of each tab and their pairs, what a forced state
// shows (in the controls' state and in a painted picture of the page), the items the resource
// script hides, the record after OK, and the option-conflict rules that run when the document
// sheet shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tests/support/PngCheck.h"
#include "tests/winnt40/VeluiFixture.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "winnt40/GFeatureTipBinding.h"
#include "winnt40/GFeatureTipWrapper.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

// One Feature Tip of a tab: its item, the state key of its pair and its style.
struct Tip {
  int item;
  std::uint32_t state;
  std::uint16_t style;
};
struct Tab {
  const char16_t* title;
  std::vector<Tip> tips;
};

constexpr std::uint32_t kSystemSettings = 0x4000003D;
const Tab kDocumentTabs[] = {
    {u"Finishing",
     {{IDC_BOTH_SIDES_TIP, 0x4000001C, 0},
      {IDC_PAGES_PER_SHEET_TIP, 0x4000001F, 0},
      {IDC_BOOKLET_TIP, 0x40000025, 0},
      {IDC_STAPLE_TIP, 0x4000002E, 0},
      {IDC_QUICK_SETS_TIP, kSystemSettings, 1}}},
    {u"Effects",
     {{IDC_SCALE_TIP, 0x40000022, 0},
      {IDC_FIT_TIP, 0x40000028, 0},
      {IDC_WATERMARK_TIP, kSystemSettings, 0},
      {IDC_FEATURE_TIP, 0x4000004E, 0},
      {IDC_QUICK_SETS_TIP, kSystemSettings, 1}}},
    {u"Paper",
     {{IDC_SIZE_TIP, 0x4000003A, 0},
      {IDC_SOURCE_TIP, kSystemSettings, 1},
      {IDC_QUICK_SETS_TIP, kSystemSettings, 1}}},
    {u"Destination",
     {{IDC_BIN_TIP, 0x40000037, 0},
      {IDC_STAPLER_TIP, 0x4000002E, 0},
      {IDC_QUICK_SETS_TIP, kSystemSettings, 1}}},
    {u"Basics", {{IDC_QUICK_SETS_TIP, kSystemSettings, 1}}},
};
const Tab kDeviceTab = {
    u"Configure",
    {{IDC_PAPER_HANDLING_TIP, 0x40000031, 0}, {IDC_AUTO_CONFIG_TIP, 0x40000034, 0}}};

// Every pair of the map, for clearing.
std::set<std::uint32_t> AllPairs() {
  std::set<std::uint32_t> pairs;
  for (const Tab& tab : kDocumentTabs) {
    for (const Tip& tip : tab.tips) {
      pairs.insert(tip.state);
    }
  }
  for (const Tip& tip : kDeviceTab.tips) {
    pairs.insert(tip.state);
  }
  return pairs;
}


// The line of the state text that describes item `id`.
std::string StateLine(const std::string& state, int id) {
  std::istringstream lines(state);
  const std::string prefix = std::to_string(id) + " ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) {
      return line;
    }
  }
  return {};
}

bool ListedVisible(const std::string& state, int id) {
  return StateLine(state, id).find(" visible") != std::string::npos;
}

// The item's rectangle in the page's client coordinates.
RECT ItemRect(HWND page, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(page, id), &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  for (POINT& corner : corners) {
    ScreenToClient(page, &corner);
  }
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

class VeluiTabsTest : public VeluiSheetFixture {
 protected:
  // Sets a pair of the UI state on the page's session and refreshes the page.
  static void SetPair(GPropertyPage& page,
                      std::uint32_t state,
                      std::uint16_t value,
                      std::uint16_t message) {
    GSettingsRef ui_state = page.Session()->GetUIState();
    EXPECT_EQ(ui_state.SetValue(state, value), 1);
    EXPECT_EQ(ui_state.SetValue(state + 1, message), 1);
  }
  static void ClearPairs(GPropertyPage& page) {
    for (const std::uint32_t pair : AllPairs()) {
      SetPair(page, pair, 0, 0);
    }
    page.RefreshAll(1);
  }

  // The checks of one tab: its tips and their pairs, and for each pair forced to a conflict
  // exactly its items shown.
  void CheckTab(ScriptedUser& user, const Tab& tab) {
    SCOPED_TRACE(std::string(tab.title, tab.title + std::char_traits<char16_t>::length(tab.title)));
    ASSERT_TRUE(user.ActivatePage(tab.title));
    HWND window = user.Target();
    GPropertyPage* page = PageOf(window);
    ASSERT_NE(page, nullptr);
    std::multiset<std::pair<DWORD, std::uint32_t>> attached;
    for (const auto& wrapper : page->Wrappers()) {
      if (auto* tip = dynamic_cast<GFeatureTipWrapper*>(wrapper.get())) {
        auto* binding = static_cast<GFeatureTipBinding*>(tip->Binding());
        EXPECT_EQ(binding->MessageKey(), binding->StateKey() + 1);
        attached.emplace(tip->GetItemId(0), binding->StateKey());
      }
    }
    std::multiset<std::pair<DWORD, std::uint32_t>> expected;
    for (const Tip& tip : tab.tips) {
      expected.emplace(static_cast<DWORD>(tip.item), tip.state);
    }
    EXPECT_EQ(attached, expected);

    ClearPairs(*page);
    std::string state = user.State();
    for (const Tip& tip : tab.tips) {
      const std::string line = StateLine(state, tip.item);
      EXPECT_NE(line.find(" Button "), std::string::npos) << line;
      EXPECT_NE(line.find("kind=ownerdraw"), std::string::npos) << line;
      EXPECT_FALSE(ListedVisible(state, tip.item)) << line;
    }
    std::set<std::uint32_t> pairs;
    for (const Tip& tip : tab.tips) {
      pairs.insert(tip.state);
    }
    for (const std::uint32_t pair : pairs) {
      SetPair(*page, pair, 1, 5101);
      page->RefreshAll(1);
      state = user.State();
      for (const Tip& tip : tab.tips) {
        EXPECT_EQ(ListedVisible(state, tip.item), tip.state == pair)
            << std::hex << pair << " " << std::dec << StateLine(state, tip.item);
      }
      SetPair(*page, pair, 0, 0);
      page->RefreshAll(1);
    }
    // A click on a shown tip shows its message in the Feature Tip box.
    const Tip& first = tab.tips.front();
    SetPair(*page, first.state, 1, 5101);
    page->RefreshAll(1);
    user.ExpectMessageBox(vel::LoadResourceString(5101), vel::LoadResourceString(IDS_FEATURE_TIP),
                          MB_OK | MB_ICONINFORMATION, IDOK);
    EXPECT_TRUE(user.Click(first.item));
    ClearPairs(*page);
  }
};

TEST_F(VeluiTabsTest, FeatureTipsOfEveryTabFollowTheirPairs) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size());
  user_.OnSheet([&](ScriptedUser& user) {
    for (const Tab& tab : kDocumentTabs) {
      CheckTab(user, tab);
    }
    // The items the resource script hides, and the page preview's place on Basics.
    for (const char16_t* title : {u"Paper", u"Finishing", u"Destination"}) {
      ASSERT_TRUE(user.ActivatePage(title));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(user.Target(), IDC_FEATURE_TIP)));
    }
    ASSERT_TRUE(user.ActivatePage(u"Basics"));
    const RECT preview = ItemRect(user.Target(), IDC_PAGE_PREVIEW);
    const RECT tip = ItemRect(user.Target(), IDC_QUICK_SETS_TIP);
    EXPECT_GT(preview.right - preview.left, 5 * (tip.right - tip.left));
    EXPECT_GT(preview.bottom - preview.top, 5 * (tip.bottom - tip.top));
    EXPECT_TRUE(user.Cancel());
  });
  std::u16string name = Name();
  EXPECT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDCANCEL);

  user_.OnSheet([&](ScriptedUser& user) {
    CheckTab(user, kDeviceTab);
    EXPECT_TRUE(user.Cancel());
  });
  PrinterProperties(nullptr, OpenPrinter(true));

  // The watermark details keep their item 1070 hidden.
  HMODULE resources = LoadLibraryW(u"velres");
  ASSERT_NE(resources, nullptr);
  HWND details =
      CreateDialogParamW(resources, MAKEINTRESOURCEW(IDD_WATERMARK_DETAILS), nullptr, nullptr, 0);
  ASSERT_NE(details, nullptr);
  const auto style = [&](int id) { return GetWindowLongPtrW(GetDlgItem(details, id), GWL_STYLE); };
  EXPECT_EQ(style(IDC_FEATURE_TIP) & WS_VISIBLE, 0);
  EXPECT_NE(style(IDC_WATERMARK_PREVIEW) & WS_VISIBLE, 0);
  DestroyWindow(details);
  FreeLibrary(resources);
}

// A settings composite as text: class, key and value of every attribute, groups indented.
std::string Describe(const GBaseObject& object, int depth = 0) {
  std::ostringstream text;
  text << std::string(static_cast<std::size_t>(depth) * 2, ' ') << object.IsA() << " "
       << object.GetKey();
  if (const auto* value = dynamic_cast<const GValueAttribute*>(&object)) {
    text << " = " << value->GetValue();
  } else if (const auto* range = dynamic_cast<const GRangeAttribute*>(&object)) {
    text << " = " << range->GetValue() << " in " << range->GetMin() << ".." << range->GetMax();
  } else if (const auto* string = dynamic_cast<const GStringAttribute*>(&object)) {
    text << " = \"" << std::string(string->GetValue().Data(), string->GetValue().Length()) << "\"";
  }
  text << "\n";
  vel::ForEachChild(&object, [&](GBaseObject* child) {
    text << Describe(*child, depth + 1);
    return true;
  });
  return text.str();
}


// Every tab painted with one forced Feature Tip: the page face, each hidden tip showing the face,
// the forced one its bitmap; the pictures are sound PNG files. OK without a change gives the
// printer's default record back, and the printer data stays as it was on Cancel.
TEST_F(VeluiTabsTest, EveryTabPaintedWithItsForcedTip) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::vector<std::string> files;
  auto paint_tab = [&](ScriptedUser& user, const Tab& tab) {
    SCOPED_TRACE(std::string(tab.title, tab.title + std::char_traits<char16_t>::length(tab.title)));
    ASSERT_TRUE(user.ActivatePage(tab.title));
    HWND window = user.Target();
    GPropertyPage* page = PageOf(window);
    ASSERT_NE(page, nullptr);
    ClearPairs(*page);
    const Tip& forced = tab.tips.front();
    SetPair(*page, forced.state, 1, 5101);
    page->RefreshAll(1);
    const platform::Image picture = platform::PaintWindowTree(window);
    ASSERT_GT(picture.width, 2);
    ASSERT_GT(picture.height, 2);
    EXPECT_EQ(picture.At(1, 1), face);
    EXPECT_EQ(picture.At(picture.width - 2, picture.height - 2), face);
    for (const Tip& tip : tab.tips) {
      const RECT rect = ItemInPicture(window, tip.item);
      if (tip.state != forced.state) {
        EXPECT_EQ(picture.At((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), face)
            << tip.item;
      }
    }
    HBITMAP bitmap = LoadBitmapW(vel::GetResourceModule(),
                                 MAKEINTRESOURCEW(forced.style == 0 ? IDB_TIP_UP : IDB_NOTE_UP));
    const platform::Image expected = platform::BitmapImage(bitmap);
    DeleteObject(bitmap);
    ASSERT_GT(expected.width, 0);
    const RECT rect = ItemInPicture(window, forced.item);
    int differing = 0;
    bool any_other_than_face = false;
    for (int y = 0; y < expected.height && rect.top + y < rect.bottom; ++y) {
      for (int x = 0; x < expected.width && rect.left + x < rect.right; ++x) {
        const COLORREF shown = picture.At(rect.left + x, rect.top + y);
        // The item's edge carries the focus rectangle when the tip has the focus.
        if (x > 0 && y > 0) {
          differing += shown != expected.At(x, y) ? 1 : 0;
        }
        any_other_than_face = any_other_than_face || shown != face;
      }
    }
    EXPECT_EQ(differing, 0) << forced.item;
    EXPECT_TRUE(any_other_than_face) << forced.item;
    std::string file(tab.title, tab.title + std::char_traits<char16_t>::length(tab.title));
    file = root_.File(file + ".png");
    EXPECT_TRUE(platform::WritePng(picture, file));
    files.push_back(file);
    ClearPairs(*page);
  };

  // The printer's default record as an application gets it.
  std::u16string name = Name();
  std::vector<std::uint8_t> in(2884, 0);
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(in), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  std::vector<std::uint8_t> out(in.size(), 0);
  user_.OnSheet([&](ScriptedUser& user) {
    for (const Tab& tab : kDocumentTabs) {
      paint_tab(user, tab);
    }
    EXPECT_TRUE(user.Ok());
  });
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  // Nothing changed: the record's settings (the blob and its size word) are the printer
  // default's.
  GDocumentSettingsBase reader(nullptr);
  const std::unique_ptr<GAttributeComposite> saved(
      reader.RestoreObject(out.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
  const std::unique_ptr<GAttributeComposite> printer_default(
      reader.RestoreObject(in.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(printer_default, nullptr);
  // Showing the sheet names the current Quick Set (376) and builds the default watermark list
  // (378 in 366, which the record has no room for: its home is the printer's part 366); the rest
  // stays.
  const std::unique_ptr<GAttributeComposite> further = PrinterPart(vel::key::kFurtherSettings);
  ASSERT_NE(further, nullptr);
  EXPECT_NE(further->FindByKey(vel::key::kNamedJobOptions), nullptr);
  for (GAttributeComposite* settings : {saved.get(), printer_default.get()}) {
    delete settings->RemoveByKey(vel::key::kQuickSetName);
    delete settings->RemoveByKey(vel::key::kFurtherSettings);
  }
  const std::string described = Describe(*saved);
  EXPECT_EQ(described, Describe(*printer_default));
  EXPECT_GT(std::count(described.begin(), described.end(), '\n'), 20);

  // The device sheet of a printer whose default record is stored: Cancel writes nothing.
  user_.OnSheet([](ScriptedUser& user) { EXPECT_TRUE(user.Ok()); });
  ASSERT_TRUE(PrinterProperties(nullptr, OpenPrinter(true)));
  user_.OnSheet([&](ScriptedUser& user) {
    paint_tab(user, kDeviceTab);
    EXPECT_TRUE(user.Cancel());
  });
  const auto before = platform::spooler::DumpPrinterData(kVeluiPrinter);
  PrinterProperties(nullptr, OpenPrinter(true));
  const auto after = platform::spooler::DumpPrinterData(kVeluiPrinter);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_TRUE(after[i].name == before[i].name && after[i].bytes == before[i].bytes);
  }

  ASSERT_EQ(files.size(), 6U);
  ExpectPngcheckAccepts(files);
}

// The option-conflict rules on the document sheet: registered in their order when the sheet opens
// (the pages-per-sheet rule last), run when the first page shows, the Finishing tab laid out.
TEST_F(VeluiTabsTest, RulesRunInTheirOrderWhenTheDocumentSheetShows) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size());
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    HWND window = user.Target();
    GPropertyPage* page = PageOf(window);
    ASSERT_NE(page, nullptr);
    GUISession* session = page->Session();
    const auto& rules = session->Listeners();
    ASSERT_EQ(rules.size(), 13U);
    const GRule& last = *rules.back();
    EXPECT_EQ(typeid(last), typeid(GPagesPerSheetRule));

    // The fixture printer's device part has its defaults: no duplex unit (308), no stapler (311).
    const GSettingsRef settings = session->GetSettings();
    EXPECT_EQ(settings.ValueOr(vel::key::kDuplexUnitInstalled, 1), 0);
    EXPECT_EQ(settings.ValueOr(vel::key::kStaplerInstalled, 1), 0);

    // The pages-per-sheet group sits 12 dialog units under the Staple box without the stapler
    // (y * 13 / 8 pixels), its Feature Tip beside the edit.
    EXPECT_EQ(ItemRect(window, IDC_PAGES_PER_SHEET_EDIT).top,
              ItemRect(window, IDC_STAPLE).top + 12 * 13 / 8);
    EXPECT_EQ(ItemRect(window, IDC_PAGES_PER_SHEET_TIP).top,
              ItemRect(window, IDC_PAGES_PER_SHEET_EDIT).top);

    // The first show ran every rule: duplex, booklet and staple report their accessories as not
    // installed, and the offered sources are in the UI state.
    const GSettingsRef ui_state = session->GetUIState();
    EXPECT_EQ(ui_state.ValueOr(vel::key::kDuplexTipState, 9), 2);
    EXPECT_EQ(ui_state.ValueOr(vel::key::kBookletTipState, 9), 2);
    EXPECT_EQ(ui_state.ValueOr(vel::key::kStapleTipState, 9), 2);
    EXPECT_TRUE(ui_state.Has(vel::key::kOfferedSources));
    EXPECT_TRUE(user.Cancel());
  });
  std::u16string name = Name();
  EXPECT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDCANCEL);
}

}  // namespace
}  // namespace vel::test

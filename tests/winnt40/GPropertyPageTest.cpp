// The page class: every message row of the page procedure in a stand-in property sheet driven by
// the scripted user, the update bracket around dispatched messages, the sheet's hook, a page
// without its object, and one case as a script with its golden state text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/UserScript.h"
#include "platform/win32/user/commctrl.h"
#include "platform/win32/user/compstui.h"
#include "platform/win32/user/winuser.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/winnt40/UiTestPrinter.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GWrapper.h"
#include "winnt40/PageUtilities.h"
#include "VelTargetPaths.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

// The page's help id; page help must reach WinHelp as HELP_CONTEXT with this value as its data.
constexpr std::uint16_t kPageHelp = 123;
// Control ids shared by the page template and the item tables below.
constexpr int kCheck = 1001;
constexpr int kEdit = 1002;
constexpr int kUpDown = 1003;
constexpr int kScroll = 1004;
constexpr int kPlain = 1005;
constexpr int kLabel = 1006;

// Global so that free functions such as the hook can record as well as the wrappers. Outside a
// test it is null and `Event` drops the text.
std::vector<std::string>* events = nullptr;

void Event(const std::string& text) {
  if (events != nullptr) {
    events->push_back(text);
  }
}

// Turns a message into the event text the rows compare. For WM_NOTIFY, `lparam` must point to an
// NMHDR.
std::string MessageName(UINT message, LPARAM lparam) {
  switch (message) {
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<const NMHDR*>(lparam)->code;
      return code == PSN_KILLACTIVE  ? "PSN_KILLACTIVE"
             : code == UDN_DELTAPOS  ? "UDN_DELTAPOS"
             : code == PSN_SETACTIVE ? "PSN_SETACTIVE"
                                     : "WM_NOTIFY " + std::to_string(code);
    }
    case WM_COMMAND:
      return "WM_COMMAND";
    case WM_HSCROLL:
      return "WM_HSCROLL";
    case WM_VSCROLL:
      return "WM_VSCROLL";
    case WM_SETCURSOR:
      return "WM_SETCURSOR";
    case WM_CONTEXTMENU:
      return "WM_CONTEXTMENU";
    default:
      // The mouse range 0x200 to 0x206 prints as "mouse" plus its number, so a mouse move over a
      // control appears as "mouse 512".
      return message >= 0x200 && message <= 0x206 ? "mouse " + std::to_string(message)
                                                  : std::to_string(message);
  }
}

// A wrapper that records what reaches it and answers as the test says.
class RecordingWrapper : public GWrapper {
 public:
  RecordingWrapper(std::string name, const GItemEntry* table)
      : GWrapper(table, nullptr), name_(std::move(name)) {}
  // When set, `on_message` supplies the answer; UpdateBracketNotifiesWhatTheWrappersAsk returns 1
  // to report a change.
  std::int32_t HandleMessage(UINT message, WPARAM, LPARAM lparam) override {
    Event(name_ + " " + MessageName(message, lparam));
    if (on_message) {
      return on_message(message);
    }
    return 0;
  }
  void InitControls() override { Event(name_ + " attach"); }
  void Display(std::int32_t force) override { Event(name_ + " display " + std::to_string(force)); }
  void Read() override {}
  void UpdateState() override { SetState(0); }
  std::function<std::int32_t(UINT)> on_message;

 private:
  std::string name_;
};

// Each table pairs a control id with its help id and ends at {0, 0}. The 5001 and 5002 pairs here
// are what the item-help rows expect WinHelp to receive.
constexpr GItemEntry kFirstItems[] = {{kCheck, 5001}, {kEdit, 5002}, {0, 0}};
constexpr GItemEntry kSpinItems[] = {{kUpDown, 0}, {kScroll, 0}, {0, 0}};
// With this entry, a right-click on kPlain reaches wrapper C as WM_CONTEXTMENU, whereas a
// right-click on kCheck goes to WinHelp.
constexpr GItemEntry kPlainItems[] = {{kPlain, 0xFFFFFFFF}, {kLabel, 0}, {0, 0}};

DialogTemplateBuilder PageTemplate() {
  using B = DialogTemplateBuilder;
  DialogTemplateBuilder page(WS_CHILD | DS_CONTROL, u"Test Page", 0, 0, 240, 160);
  // Item 9 is the page's help button: clicking it must show the page help and reach no wrapper.
  page.Item(9, B::kButton, u"Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 180, 140, 50, 14)
      .Item(kCheck, B::kButton, u"Check", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 5, 80, 10)
      .Item(kEdit, B::kEdit, u"", WS_VISIBLE | WS_TABSTOP, 5, 20, 60, 12)
      .Item(kUpDown, u"msctls_updown32", u"", WS_VISIBLE, 70, 20, 10, 12)
      .Item(kScroll, B::kScrollBar, u"", WS_VISIBLE | SBS_HORZ, 5, 40, 100, 10)
      .Item(kPlain, B::kButton, u"Plain", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 60, 50, 14)
      .Item(kLabel, B::kStatic, u"Label", WS_VISIBLE | SS_LEFT, 5, 80, 50, 10);
  return page;
}

DialogTemplateBuilder OtherTemplate() {
  DialogTemplateBuilder page(WS_CHILD | DS_CONTROL, u"Other Page", 0, 0, 240, 160);
  // The second page has no page object; activating it sends PSN_KILLACTIVE to the first page's
  // wrappers.
  page.Item(10, DialogTemplateBuilder::kEdit, u"", WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 12);
  return page;
}

// The sheet of these tests: the page under test first, then a page without a page object.
struct SheetSetup {
  GPropertyPage* page = nullptr;
  PROPSHEETPAGEW record{};
  GPageRecord page_record;
  DialogTemplateBuilder page_template = PageTemplate();
  PROPSHEETPAGEW other{};
  GPageRecord other_record;
  DialogTemplateBuilder other_template = OtherTemplate();
};

// The sheet callback has no pointer of its own to reach the test, since its lparam carries the
// header; SetUp sets this before any sheet runs.
SheetSetup* sheet_setup = nullptr;

LONG CALLBACK SheetCallback(PPROPSHEETUI_INFO info, LPARAM lparam) {
  // At INIT both pages are added in order, the page under test first, so it is the page open when
  // the sheet starts.
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    for (PROPSHEETPAGEW* page : {&sheet_setup->record, &sheet_setup->other}) {
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                            reinterpret_cast<LPARAM>(page), 0);
    }
    info->Result = CPSUI_CANCEL;
  } else if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
    // For the info header, `lparam` points to the header; the callback only sets the title.
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
    header->Flags = PSUIHDRF_PROPTITLE;
    header->pTitle = const_cast<LPWSTR>(u"Test Printer");
  }
  return 1;
}

std::uint16_t CALLBACK RecordingHook(HWND dialog, UINT message, WPARAM, LPARAM, GUIData*) {
  // Records whether DWLP_USER already holds a value when the hook runs; the tests expect "set",
  // meaning the procedure filled the slot before calling the hook.
  if (message == WM_INITDIALOG) {
    Event(std::string("hook WM_INITDIALOG slot ") +
          (GetWindowLongPtrW(dialog, DWLP_USER) != 0 ? "set" : "empty"));
  }
  return 0;
}

class GPropertyPageTest : public UiSessionTest {
 protected:
  void SetUp() override {
    UiSessionTest::SetUp();
    platform::ResetWindowing();
    // The globals are set before anything that can send messages, so the events of the first
    // WM_INITDIALOG are kept.
    events = &events_;
    sheet_setup = &setup_;
    // The rule listens on the session and records the notified keys, the refresh force values and
    // the resets that the tests check.
    rule_ = new ScriptedRule(session_.get());
    session_->AddListener(rule_);
    data_.dialog_hook = RecordingHook;
    setup_.page_record.data = &data_;
    setup_.page =
        new GPropertyPage(&setup_.record, &setup_.page_record, 7777, session_.get(), 1, kPageHelp);
    setup_.record.dwFlags |= PSP_DLGINDIRECT;
    setup_.record.pResource = static_cast<LPCDLGTEMPLATEW>(setup_.page_template.Template());
    first_ = new RecordingWrapper("A", kFirstItems);
    spin_ = new RecordingWrapper("B", kSpinItems);
    plain_ = new RecordingWrapper("C", kPlainItems);
    for (GWrapper* wrapper : {static_cast<GWrapper*>(first_), static_cast<GWrapper*>(spin_),
                              static_cast<GWrapper*>(plain_)}) {
      // Wrappers are added in the order A, B, C, which is the order the PSN_KILLACTIVE row
      // expects.
      setup_.page->AddControl(wrapper);
    }
    // The second page shares the procedure but has no page object.
    setup_.other.dwSize = sizeof(PROPSHEETPAGEW);
    setup_.other.dwFlags = PSP_DLGINDIRECT;
    setup_.other.pResource = static_cast<LPCDLGTEMPLATEW>(setup_.other_template.Template());
    // Uses the same procedure as the tested page, but `other_record` holds no page object.
    setup_.other.pfnDlgProc = PropertyPageProc;
    setup_.other.lParam = reinterpret_cast<LPARAM>(&setup_.other_record);
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    // Frees the page SetUp created, then drops the globals so that later callbacks record nothing.
    delete setup_.page;
    platform::ResetWindowing();
    events = nullptr;
    sheet_setup = nullptr;
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    UiSessionTest::TearDown();
  }

  void RunSheet(std::function<void(ScriptedUser&)> actions) {
    // The scripted actions run inside the open sheet; OK then closes it, so
    // `CommonPropertySheetUIW` returns.
    user_.OnSheet([&](ScriptedUser& user) {
      actions(user);
      user.Ok();
    });
    DWORD result = 0;
    CommonPropertySheetUIW(nullptr, SheetCallback, 0, &result);
  }

  bool Saw(const std::string& event) const {
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  // Returns the events so far and clears them, so each row compares only what its own action
  // caused.
  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  SheetSetup setup_;
  ScriptedUser user_;
  std::vector<std::string> errors_;
  std::vector<std::string> events_;
  ScriptedRule* rule_ = nullptr;
  RecordingWrapper* first_ = nullptr;
  RecordingWrapper* spin_ = nullptr;
  RecordingWrapper* plain_ = nullptr;
};

TEST_F(GPropertyPageTest, EveryMessageRowOfThePage) {
  struct Row {
    const char* name;
    std::function<void(ScriptedUser&)> act;
    std::vector<std::string> events;  // what the wrappers saw, in order
    std::function<void(const std::vector<platform::WinHelpCall>&)> help;
  };
  const auto no_help = [](const std::vector<platform::WinHelpCall>& calls) {
    EXPECT_TRUE(calls.empty());
  };
  const auto page_help = [](const std::vector<platform::WinHelpCall>& calls) {
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, kPageHelp);
    EXPECT_EQ(calls[0].file, "C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velhelp.hlp");
  };
  const auto item_help = [](UINT command) {
    return [command](const std::vector<platform::WinHelpCall>& calls) {
      ASSERT_EQ(calls.size(), 1U);
      EXPECT_EQ(calls[0].command, command);
      const std::vector<std::pair<DWORD, DWORD>> pairs = {{kCheck, 5001}, {kEdit, 5002}};
      EXPECT_EQ(calls[0].pairs, pairs);
    };
  };
  // The rows run in order on one sheet: the PSN_KILLACTIVE row leaves the other page active, and
  // the next row activates the test page again before the remaining rows use its controls.
  const std::vector<Row> rows = {
      {"WM_COMMAND of item 9 shows the page's help",
       [](ScriptedUser& u) { u.Click(9); },
       {},
       page_help},
      {"WM_COMMAND of an item goes to its wrapper",
       [](ScriptedUser& u) { u.Click(kCheck); },
       {"A WM_COMMAND"},
       no_help},
      {"PSN_KILLACTIVE goes to every wrapper",
       [](ScriptedUser& u) { u.ActivatePage(u"Other Page"); },
       {"A PSN_KILLACTIVE", "B PSN_KILLACTIVE", "C PSN_KILLACTIVE"},
       no_help},
      {"PSN_SETACTIVE notifies and refreshes everything",
       [](ScriptedUser& u) { u.ActivatePage(u"Test Page"); },
       {"A display 1", "B display 1", "C display 1"},
       no_help},
      {"PSN_HELP shows the page's help", [](ScriptedUser& u) { u.HelpButton(); }, {}, page_help},
      {"UDN_DELTAPOS goes to the up-down's wrapper, then its scroll message",
       [](ScriptedUser& u) { u.Step(kUpDown, 1); },
       {"B UDN_DELTAPOS", "B WM_VSCROLL"},
       no_help},
      {"scroll messages go to the scroll bar's wrapper",
       [](ScriptedUser& u) { u.Scroll(kScroll, SB_LINERIGHT); },
       {"B WM_HSCROLL"},
       no_help},
      {"mouse messages go to the wrapper of the child under the point",
       [](ScriptedUser& u) { u.MouseMove(kLabel); },
       {"C mouse 512"},
       no_help},
      {"WM_SETCURSOR goes to the wrapper of the window",
       [](ScriptedUser& u) { u.MouseMove(kPlain); },
       {"C WM_SETCURSOR"},
       no_help},
      {"WM_HELP shows the item table",
       [](ScriptedUser& u) { u.Help(kEdit); },
       {},
       item_help(HELP_WM_HELP)},
      {"WM_CONTEXTMENU on an item with help shows the item table",
       [](ScriptedUser& u) { u.RightClick(kCheck); },
       {"A WM_SETCURSOR"},
       item_help(HELP_CONTEXTMENU)},
      {"WM_CONTEXTMENU on an item without help reaches its wrapper",
       [](ScriptedUser& u) { u.RightClick(kPlain); },
       {"C WM_SETCURSOR", "C WM_CONTEXTMENU"},
       no_help},
  };
  RunSheet([&](ScriptedUser& user) {
    // WM_INITDIALOG: the hook first (with the slot set), then attach, notify and refresh.
    const std::vector<std::string> opened = TakeEvents();
    // At least the hook, the attach and a refresh, as the checks below require.
    ASSERT_GE(opened.size(), 4U);
    EXPECT_EQ(opened[0], "hook WM_INITDIALOG slot set");
    EXPECT_EQ(opened[1], "A attach");
    EXPECT_TRUE(std::find(opened.begin(), opened.end(), "C display 1") != opened.end());
    EXPECT_GE(rule_->resets, 1);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // WinHelp calls add up across rows, so each row checks only the calls made after this count.
      const std::size_t help_before = platform::WinHelpCalls().size();
      const int resets = rule_->resets;
      row.act(user);
      std::vector<std::string> seen = TakeEvents();
      // Refreshes after a dispatched message are not what this table looks at.
      if (std::string(row.name).rfind("PSN_SETACTIVE", 0) != 0) {
        seen.erase(std::remove_if(seen.begin(), seen.end(),
                                  [](const std::string& e) {
                                    return e.find(" display ") != std::string::npos;
                                  }),
                   seen.end());
      } else {
        EXPECT_EQ(rule_->resets, resets + 1);
      }
      EXPECT_EQ(seen, row.events);
      const std::vector<platform::WinHelpCall> help = platform::WinHelpCalls();
      row.help(std::vector<platform::WinHelpCall>(
          help.begin() + static_cast<std::ptrdiff_t>(help_before), help.end()));
    }
  });
}

TEST_F(GPropertyPageTest, UpdateBracketNotifiesWhatTheWrappersAsk) {
  RunSheet([&](ScriptedUser& user) {
    // "Changed" with a settings change: Notify(0) sees the key, RefreshAll(0).
    first_->on_message = [this](UINT message) {
      if (message != WM_COMMAND) {
        return 0;
      }
      EXPECT_EQ(session_->UpdateDepth(), 1);
      EXPECT_EQ(session_->GetUpdateWindow(), setup_.page->GetWindow());
      (void)session_->GetSettings().SetValue(253, 1);
      return 1;
    };
    rule_->seen.clear();
    (void)TakeEvents();
    user.Click(kCheck);
    ASSERT_EQ(rule_->seen.size(), 1U);
    EXPECT_EQ(rule_->seen[0], GAttributeList{253});
    EXPECT_EQ(rule_->forces[rule_->forces.size() - 1], 0);
    EXPECT_TRUE(Saw("A display 0"));
    // The bracket closes once dispatch ends.
    EXPECT_EQ(session_->UpdateDepth(), 0);

    // A pending value of 1 forces both, changed or not; it goes back to 0.
    first_->on_message = [this](UINT message) {
      if (message == WM_COMMAND) {
        // Setting pending to 1 forces a notify and a refresh with force 1 even when the answer is
        // 0; pending must read 0 afterwards.
        session_->SetPending(1);
      }
      return 0;
    };
    rule_->seen.clear();
    (void)TakeEvents();
    user.Click(kCheck);
    ASSERT_EQ(rule_->seen.size(), 1U);
    EXPECT_EQ(rule_->forces.back(), 1);
    EXPECT_TRUE(Saw("B display 1"));
    EXPECT_EQ(session_->GetPending(), 0);

    // Neither: nothing runs.
    first_->on_message = nullptr;
    rule_->seen.clear();
    (void)TakeEvents();
    user.Click(kCheck);
    EXPECT_TRUE(rule_->seen.empty());
    EXPECT_FALSE(Saw("A display 0"));
  });
}

TEST_F(GPropertyPageTest, PageWithoutItsObjectAnswersZero) {
  // A plain dialog made outside any sheet, so the procedure is called directly with a record whose
  // page record has data but no page.
  DialogTemplateBuilder other(WS_POPUP, u"Loose Page", 0, 0, 100, 50);
  other.Item(10, DialogTemplateBuilder::kEdit, u"", WS_VISIBLE, 5, 5, 60, 12);
  HWND dialog = CreateDialogIndirectParamW(
      nullptr, static_cast<LPCDLGTEMPLATEW>(other.Template()), nullptr,
      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  PROPSHEETPAGEW record{};
  GPageRecord page_record;
  page_record.data = &data_;
  record.lParam = reinterpret_cast<LPARAM>(&page_record);
  // WM_INITDIALOG answers 0, stores the record in DWLP_USER, and still runs the hook with the slot
  // already set.
  EXPECT_EQ(PropertyPageProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 0);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), reinterpret_cast<LONG_PTR>(&record));
  EXPECT_TRUE(Saw("hook WM_INITDIALOG slot set"));
  for (const UINT message : {WM_COMMAND, WM_NOTIFY, WM_SETCURSOR, WM_HELP, WM_CONTEXTMENU}) {
    EXPECT_EQ(PropertyPageProc(dialog, message, 0, 0), 0) << message;
  }
  // WM_DESTROY clears the slot; after it the dialog has no record.
  EXPECT_EQ(PropertyPageProc(dialog, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0);
  // Without any record at all.
  EXPECT_EQ(PropertyPageProc(dialog, WM_COMMAND, 9, 0), 0);
  // Not even id 9, the help button's id, makes a WinHelp call once the record is gone.
  EXPECT_TRUE(platform::WinHelpCalls().empty());
}

TEST_F(GPropertyPageTest, PageRecordAndInitialAnswer) {
  // Help flag 1 at construction adds PSP_HASHELP and makes PropertyPageProc the record's
  // procedure.
  EXPECT_EQ(setup_.record.dwFlags & PSP_HASHELP, PSP_HASHELP);
  EXPECT_EQ(setup_.record.pfnDlgProc, &PropertyPageProc);
  EXPECT_EQ(setup_.page_record.page, setup_.page);
  EXPECT_EQ(setup_.page->HelpId(), kPageHelp);
  // Without help flag.
  PROPSHEETPAGEW record{};
  GPageRecord page_record;
  {
    // With help flag 0, dwFlags stays 0, hInstance is the resource module, and the template id
    // 7000 is carried in `pszTemplate` as an integer resource.
    GPropertyPage page(&record, &page_record, 7000, session_.get(), 0, 600);
    EXPECT_EQ(record.dwFlags, 0U);
    EXPECT_EQ(record.hInstance, GetResourceModule());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.pszTemplate), 7000U);
    EXPECT_EQ(page.DialogProc(WM_INITDIALOG, 0, 0), 1);
  }
  // Destroying the page clears its pointer in the page record.
  EXPECT_EQ(page_record.page, nullptr);
}

std::string ReadFile(const std::string& path) {
  // A missing file yields an empty string, so the golden comparison fails rather than throwing.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(GPropertyPageTest, ScriptedPageMatchesItsGolden) {
  // The golden is the state text after the script; VEL_UPDATE_GOLDEN=1 writes it anew.
  const std::string golden = std::string(GOLDEN_DIR) + "/page_script.txt";
  platform::Script script;
  std::string error;
  ASSERT_TRUE(platform::ParseUserScript(R"(on sheet
  page "Test Page"
  click 1001
  help 1002
  click 9
  show
  ok
end
)",
                                        script, error))
      << error;
  // The script is only queued on the user here; it runs when the sheet below opens.
  ASSERT_TRUE(platform::RunUserScript(script, user_));
  DWORD result = 0;
  CommonPropertySheetUIW(nullptr, SheetCallback, 0, &result);
  const std::string output = user_.TakeOutput();
  EXPECT_TRUE(Saw("A WM_COMMAND"));
  // Two calls: WM_HELP for item 1002, then the page help from clicking 9.
  ASSERT_EQ(platform::WinHelpCalls().size(), 2U);
  if (std::getenv("VEL_UPDATE_GOLDEN") != nullptr) {
    // Written before the comparison, so an update run compares the output with itself and passes.
    std::ofstream(golden, std::ios::binary) << output;
  }
  EXPECT_EQ(output, ReadFile(golden));
}

}  // namespace
}  // namespace vel::test

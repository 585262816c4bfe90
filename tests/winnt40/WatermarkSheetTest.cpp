// The watermarks of velui's real document sheet: the model that the Effects tab and the Watermark
// Details dialog share (naming, selection states, the full list, the default list), the values
// behind the controls, and the controls driven by the scripted user with the settings read back
// from the record written out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/winnt40/VeluiFixture.h"
#include "ui/pages/GWatermarkListBinding.h"
#include "ui/pages/GWatermarkWrappers.h"
#include "ui/pages/WatermarkValues.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
using platform::ScriptedUser;
using Model = GWatermarkListBinding;

std::unique_ptr<GAttributeComposite> BlobOf(std::vector<std::uint8_t>& record) {
  GDocumentSettingsBase reader(nullptr);
  return std::unique_ptr<GAttributeComposite>(
      reader.RestoreObject(record.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
}

std::uint16_t ValueIn(const GBaseObject* in, std::uint32_t key) {
  const auto* found = in != nullptr ? dynamic_cast<const GValueAttribute*>(in->FindByKey(key))
                                    : nullptr;
  return found != nullptr ? found->GetValue() : 0xFFFF;
}

std::string StringIn(const GBaseObject* in, std::uint32_t key) {
  const auto* found = in != nullptr ? dynamic_cast<const GStringAttribute*>(in->FindByKey(key))
                                    : nullptr;
  return found != nullptr ? std::string(found->GetValue().Data(), found->GetValue().Length())
                          : std::string("<none>");
}

// The list entry of that name (384) in a settings composite.
const GBaseObject* EntryNamed(const GBaseObject* settings, const std::string& name) {
  const GBaseObject* list = settings != nullptr ? settings->FindByKey(k::kNamedJobOptions) : nullptr;
  const GBaseObject* match = nullptr;
  vel::ForEachChild(list, [&](GBaseObject* entry) {
    if (StringIn(entry, k::kJobOptionsEntryName) == name) {
      match = entry;
      return false;
    }
    return true;
  });
  return match;
}

TEST(WatermarkValuesTest, ShadingStyleAndCharacterSetTables) {
  EXPECT_EQ(vel::ShadingLevel(IDS_SHADING_BASE), 241);
  EXPECT_EQ(vel::ShadingLevel(IDS_SHADING_BASE + 3), 150);
  EXPECT_EQ(vel::ShadingLevel(IDS_SHADING_BASE + 5), 0);
  for (const std::uint32_t outside : {0U, IDS_SHADING_BASE - 1U, IDS_SHADING_BASE + 6U}) {
    EXPECT_EQ(vel::ShadingLevel(outside), 190) << outside;
  }
  EXPECT_EQ(vel::StyleValue(IDS_STYLE_BASE + 3), 3);
  EXPECT_EQ(vel::StyleValue(IDS_STYLE_BASE + 4), 0);
  const std::pair<std::uint16_t, std::uint8_t> sets[] = {
      {874, 222}, {932, 128}, {936, 134}, {949, 129}, {950, 136}, {1250, 238}, {1251, 204},
      {1252, 0},  {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1361, 130},
      {1200, 0},  {437, 0},
  };
  for (const auto& [code_page, char_set] : sets) {
    EXPECT_EQ(vel::WatermarkCharSet(code_page), char_set) << code_page;
    // The default list is made in that font: the far-east code pages' fixed face is "Arial" too.
    const vel::WatermarkFont font = vel::DefaultWatermarkFont(code_page);
    EXPECT_EQ(font.char_set, char_set) << code_page;
    const std::unique_ptr<GAttributeComposite> list =
        GWatermarkListBinding::BuildDefaultList(font, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 4U);
    // Structured bindings are captured by name (C++20; older compilers need the copies).
    vel::ForEachChild(list.get(), [&, code_page = code_page,
                                   char_set = char_set](GBaseObject* record) {
      const auto* face =
          dynamic_cast<const GStringAttribute*>(record->FindByKey(vel::key::kWatermarkFontName));
      const auto* set =
          dynamic_cast<const GValueAttribute*>(record->FindByKey(vel::key::kWatermarkCharSet));
      EXPECT_TRUE(face != nullptr && face->GetValue() == RWCString("Arial")) << code_page;
      EXPECT_TRUE(set != nullptr && set->GetValue() == char_set) << code_page;
      return true;
    });
  }
}

TEST(WatermarkValuesTest, SizeIsParsedWideBeforeTheRangeTest) {
  struct Case {
    std::u16string text;
    bool taken;
    std::uint16_t value;
  };
  const Case cases[] = {
      {u"200", true, 200},   {u"  42pt", true, 42},  {u"10", true, 10},
      {u"500", true, 500},   {u"501", false, 7},     {u"70000", false, 7},  // 70000 wraps to 4464
      {u"4464", false, 7},   {u"-5", false, 7},      {u"", false, 7},
      {u"abc", false, 7},    {u"99999999999999999999", false, 7},
      {u"0000000000000000120", false, 7},  // the 17th character onwards is not read: 0
  };
  for (const Case& c : cases) {
    std::uint16_t value = 7;
    EXPECT_EQ(vel::ParseWatermarkSize(c.text, 10, 500, &value), c.taken)
        << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(value, c.value);
  }
}

class WatermarkSheetTest : public VeluiSheetFixture {
 protected:
  // Runs `body` on the Effects page of the document sheet opened on `in` (the printer's default
  // record when empty); the sheet ends with OK when `ok`. The record written out is answered.
  std::vector<std::uint8_t> OnEffects(const std::function<void(ScriptedUser&, GUISession&)>& body,
                                      bool ok = false,
                                      std::vector<std::uint8_t> in = {},
                                      DWORD mode = 0) {
    if (in.empty()) {
      in = DefaultRecord();
    }
    std::vector<std::uint8_t> out(in.size(), 0);
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.ActivatePage(u"Effects"));
      GPropertyPage* page = PageOf(user.Target());
      ASSERT_NE(page, nullptr);
      body(user, *page->Session());
      EXPECT_TRUE(ok ? user.Ok() : user.Cancel());
    });
    std::u16string name = Name();
    (void)DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out), AsRecord(in),
                              DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | mode);
    return out;
  }
  // The settings of a record written out with the watermark list where it is kept: in the record,
  // or, when the record could not hold it, in the printer's part "366".
  std::unique_ptr<GAttributeComposite> SavedSettings(std::vector<std::uint8_t>& record) {
    std::unique_ptr<GAttributeComposite> saved = BlobOf(record);
    GUIDriverObject reader(OpenPrinter(), RWWString(kVeluiPrinter), RWWString(u"vel-laser"),
                           RWWString(u"LPT1:"));
    reader.RestoreWatermarkList(saved.get());
    return saved;
  }
  std::string png_;
};

TEST_F(WatermarkSheetTest, DefaultListAndSharedRecordInTheSessionSlot) {
  OnEffects([&](ScriptedUser&, GUISession& session) {
    // The Effects tab's bindings made the record; the slot's first key holds a token only.
    EXPECT_NE(session.GetSharedRecord(k::kWatermarkRecordSlot), nullptr);
    EXPECT_NE(session.GetUIState().ValueOr(k::kWatermarkRecordSlot, 0), 0);
    EXPECT_EQ(session.GetUIState().ValueOr(k::kWatermarkRecordSlotHigh, 1), 0);
    const GBaseObject* list = session.GetAttribute378();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 4U);
    // The sizes are the strings 11077 to 11080 read as numbers.
    struct Row {
      std::string name;
      std::uint16_t size;
      UINT size_string;
    };
    for (const Row& row : {Row{"", 150, 11077}, Row{"Confidential", 145, 11078},
                           Row{"SAMPLE", 200, 11079}, Row{"Draft", 275, 11080}}) {
      const GBaseObject* entry = EntryNamed(session.Settings(), row.name);
      ASSERT_NE(entry, nullptr) << row.name;
      EXPECT_EQ(ValueIn(entry, k::kWatermarkSize), row.size) << row.name;
      const std::string digits = std::to_string(row.size);
      EXPECT_EQ(vel::LoadResourceString(row.size_string),
                std::u16string(digits.begin(), digits.end()));
      EXPECT_EQ(StringIn(entry, k::kWatermarkFontName), "Arial");
      // velui's own translation is 0x0409/0x04B0 (code page 1200): the 1252 row.
      EXPECT_EQ(ValueIn(entry, k::kWatermarkCharSet), 0);
      EXPECT_EQ(StringIn(entry, k::kWatermarkText), row.name);
    }
    // Every model of the sheet edits the one record.
    Model a(&session);
    a.Refresh();
    Model b(&session);
    EXPECT_EQ(a.Edited(), b.Edited());
    EXPECT_NE(session.GetSharedRecord(k::kWatermarkRecordSlot), nullptr);
  });
}

TEST_F(WatermarkSheetTest, NamingSelectionAndStates) {
  OnEffects([&](ScriptedUser&, GUISession& session) {
    Model model(&session);
    model.Refresh();
    ASSERT_EQ(model.GetSelectionState(), Model::kNone);
    // Two new watermarks typed SAMPLE while SAMPLE exists.
    model.New();
    EXPECT_EQ(model.GetSelectionState(), Model::kNewUnchanged);
    EXPECT_EQ(model.Name(), u"Untitled");
    model.SetText(u"SAMPLE");
    EXPECT_EQ(model.GetSelectionState(), Model::kNewChanged);
    EXPECT_EQ(model.Name(), u"SAMPLE #2");
    model.New();  // commits SAMPLE #2 first
    EXPECT_TRUE(model.Exists(u"SAMPLE #2"));
    model.SetText(u"SAMPLE");
    EXPECT_EQ(model.Name(), u"SAMPLE #3");
    model.Commit();
    EXPECT_EQ(model.GetSelectionState(), Model::kSaved);
    EXPECT_EQ(model.SelectedName(), u"SAMPLE #3");
    // A change of a saved watermark: 3 -> 4; its commit replaces it under its name.
    model.SetShading(vel::ShadingLevel(IDS_SHADING_BASE + 4));
    EXPECT_EQ(model.GetSelectionState(), Model::kSavedChanged);
    model.Commit();
    EXPECT_EQ(model.GetSelectionState(), Model::kSaved);
    EXPECT_EQ(ValueIn(model.FindRecord(u"SAMPLE #3"), k::kWatermarkGreen), 110);
    std::size_t named = 0;
    for (const std::u16string& name : model.Names()) {
      named += name == u"SAMPLE #3" ? 1 : 0;
    }
    EXPECT_EQ(named, 1U);
    // " (none)" then a watermark: First Page Only back to unchecked.
    GSettingsRef settings = session.GetSettings();
    ASSERT_EQ(settings.SetValue(k::kWatermarkPages, 1), 1);
    model.SelectByName(model.NoneText());
    EXPECT_EQ(settings.ValueOr(k::kWatermarkPages, 9), 2);
    EXPECT_EQ(settings.GetWideString(k::kJobOptionsName), u"");
    model.SelectByName(u"Draft");
    EXPECT_EQ(settings.ValueOr(k::kWatermarkPages, 9), 0);
    // Delete: the selected watermark goes, state 0.
    model.Refresh();
    EXPECT_EQ(model.GetSelectionState(), Model::kSaved);
    model.Remove();
    EXPECT_FALSE(model.Exists(u"Draft"));
    EXPECT_EQ(model.GetSelectionState(), Model::kNone);
    EXPECT_EQ(settings.ValueOr(k::kWatermarkPages, 9), 2);
  });
}

// The details dialog's list as shown: its entries in order, the selected one marked '*'.
std::string ListShown(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_WATERMARK_LIST);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  std::string shown;
  for (LRESULT i = 0; i < count; ++i) {
    char16_t text[300] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    shown += (i == 0 ? "" : "|") + std::string(i == selected ? "*" : "");
    for (const char16_t* c = text; *c != 0; ++c) {
      shown.push_back(static_cast<char>(*c));
    }
  }
  return shown;
}

// One event of the details dialog and what follows it: the selection state, the list shown, the
// chosen name (383) and whether "Delete" and the message edit are enabled.
struct StateStep {
  const char* event;
  std::function<bool(ScriptedUser&)> act;
  std::uint16_t state;
  const char* list;
  const char* chosen;
  bool editing;
};

void RunSteps(ScriptedUser& dialog, GUISession& session, const std::vector<StateStep>& steps) {
  for (const StateStep& step : steps) {
    SCOPED_TRACE(step.event);
    ASSERT_TRUE(step.act(dialog));
    EXPECT_EQ(Model(&session).GetSelectionState(), step.state);
    EXPECT_EQ(ListShown(dialog.Target()), step.list);
    EXPECT_EQ(StringIn(session.Settings(), k::kJobOptionsName), step.chosen);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog.Target(), IDC_WATERMARK_DELETE)) != 0,
              step.editing);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog.Target(), IDC_MESSAGE_EDIT)) != 0, step.editing);
  }
}

TEST_F(WatermarkSheetTest, SelectionStatesThroughTheDetailsDialog) {
  const auto none = [](ScriptedUser&) { return true; };
  const auto click = [](int id) { return [id](ScriptedUser& u) { return u.Click(id); }; };
  const auto type = [](std::u16string text) {
    return [text](ScriptedUser& u) { return u.Set(IDC_MESSAGE_EDIT, text); };
  };
  const auto pick = [](int id, std::u16string text) {
    return [id, text](ScriptedUser& u) { return u.SelectText(id, text); };
  };
  // States 0 to 4; a commit by selecting another watermark; a saved watermark changed by its
  // font and then by its text (the record is stored again under the name of its new text).
  const std::vector<StateStep> first = {
      {"open", none, Model::kNone, "Confidential|SAMPLE|Draft", "", false},
      {"New", click(IDC_WATERMARK_NEW), Model::kNewUnchanged,
       "Confidential|SAMPLE|Draft|*Untitled", "", true},
      {"text in 1", type(u"Stamp"), Model::kNewChanged, "Confidential|SAMPLE|Draft|*Stamp", "",
       true},
      {"font in 2", pick(IDC_FONT_NAME_COMBO, u"Courier New"), Model::kNewChanged,
       "Confidential|SAMPLE|Draft|*Stamp", "", true},
      {"select commits 2", pick(IDC_WATERMARK_LIST, u"SAMPLE"), Model::kSaved,
       "Confidential|*SAMPLE|Draft|Stamp", "SAMPLE", true},
      {"font in 3", pick(IDC_FONT_NAME_COMBO, u"Times New Roman"), Model::kSavedChanged,
       "Confidential|SAMPLE|Draft|Stamp|*SAMPLE", "SAMPLE", true},
      {"select commits 4", pick(IDC_WATERMARK_LIST, u"Draft"), Model::kSaved,
       "Confidential|*Draft|Stamp|SAMPLE", "Draft", true},
      {"text in 3", type(u"Final"), Model::kSavedChanged, "Confidential|Draft|Stamp|SAMPLE|*Final",
       "Draft", true},
      {"font in 4", pick(IDC_FONT_NAME_COMBO, u"Arial"), Model::kSavedChanged,
       "Confidential|Draft|Stamp|SAMPLE|*Final", "Draft", true},
  };
  // After the commit by OK: Delete of a saved watermark, and of a new one (nothing removed).
  const std::vector<StateStep> second = {
      {"open after commit", none, Model::kSaved, "Confidential|Draft|Stamp|SAMPLE|*Final",
       "Final", true},
      {"Delete in 3", click(IDC_WATERMARK_DELETE), Model::kNone, "Confidential|Draft|Stamp|SAMPLE",
       "", false},
      {"New again", click(IDC_WATERMARK_NEW), Model::kNewUnchanged,
       "Confidential|Draft|Stamp|SAMPLE|*Untitled", "", true},
      {"Delete in 1", click(IDC_WATERMARK_DELETE), Model::kNone, "Confidential|Draft|Stamp|SAMPLE",
       "", false},
  };
  OnEffects([&](ScriptedUser& user, GUISession& session) {
    user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
      RunSteps(dialog, session, first);
      EXPECT_TRUE(dialog.Ok());
    });
    ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
    const GBaseObject* committed = Model(&session).FindRecord(u"Final");
    EXPECT_EQ(StringIn(committed, k::kWatermarkFontName), "Arial");
    EXPECT_EQ(StringIn(Model(&session).FindRecord(u"SAMPLE"), k::kWatermarkFontName),
              "Times New Roman");
    EXPECT_EQ(StringIn(Model(&session).FindRecord(u"Stamp"), k::kWatermarkFontName),
              "Courier New");
    user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
      RunSteps(dialog, session, second);
      EXPECT_TRUE(dialog.Cancel());
    });
    ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
  });
}

TEST_F(WatermarkSheetTest, FullListDisablesNewAndShowsTheTip) {
  OnEffects([&](ScriptedUser& user, GUISession& session) {
    Model model(&session);
    model.Refresh();
    // 4 records of the default list + 27 = 31, the capacity.
    for (int i = 0; i < 27; ++i) {
      model.New();
      model.SetText(u"W" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
      model.Commit();
    }
    EXPECT_FALSE(model.HasRoom());
    EXPECT_EQ(session.GetUIState().ValueOr(k::kWatermarkListTipState, 0), 1);
    EXPECT_EQ(session.GetUIState().ValueOr(k::kWatermarkListTipState + 1, 0),
              IDS_WATERMARK_LIST_FULL);
    user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.Target(), IDC_WATERMARK_NEW)));
      EXPECT_TRUE(dialog.Cancel());
    });
    ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(user.Target(), IDC_FEATURE_TIP)));
    model.Remove();  // Wz was selected by its commit
    EXPECT_TRUE(model.HasRoom());
    EXPECT_EQ(session.GetUIState().ValueOr(k::kWatermarkListTipState, 0), 2);
  });
}

TEST_F(WatermarkSheetTest, DetailsDialogCreatesAWatermarkChosenForTheFirstPage) {
  std::vector<std::uint8_t> out = OnEffects(
      [&](ScriptedUser& user, GUISession& session) {
        user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
          HWND window = dialog.Target();
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_WATERMARK_DELETE)));
          // One of the defaults goes first; the list read back lacks it.
          ASSERT_TRUE(dialog.SelectText(IDC_WATERMARK_LIST, u"Confidential"));
          ASSERT_TRUE(dialog.Click(IDC_WATERMARK_DELETE));
          ASSERT_TRUE(dialog.Click(IDC_WATERMARK_NEW));
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_MESSAGE_EDIT)));
          ASSERT_TRUE(dialog.Set(IDC_MESSAGE_EDIT, u"Stamp"));
          ASSERT_TRUE(dialog.SelectText(IDC_FONT_NAME_COMBO, u"Times New Roman"));
          ASSERT_TRUE(dialog.SelectText(IDC_SHADING_COMBO, vel::LoadResourceString(11069)));
          ASSERT_TRUE(dialog.SelectText(IDC_STYLE_COMBO, vel::LoadResourceString(11062)));
          // A size typed above the range (10 to 500) is refused with the range and stays typed
          // while the old one is kept; a step up from the top stays at the top.
          struct SizeStep {
            std::function<bool()> act;
            std::uint16_t size;
            std::u16string shown;
          };
          const auto refused = [&] {
            dialog.ExpectMessageBox(u"The watermark size is a whole number from 10 to 500.  "
                                    u"Please type a number in that range, in digits only.",
                                    u"Number Out of Range", 0x10, IDOK);
            return dialog.Leave(IDC_POINT_SIZE_EDIT);
          };
          const SizeStep sizes[] = {
              {[&] { return dialog.Set(IDC_POINT_SIZE_EDIT, u"501"); }, 150, u"501"},
              {refused, 150, u"501"},
              {[&] { return dialog.Set(IDC_POINT_SIZE_EDIT, u"70000"); }, 150, u"70000"},
              {refused, 150, u"70000"},
              {[&] { return dialog.Set(IDC_POINT_SIZE_EDIT, u"499"); }, 150, u"499"},
              {[&] { return dialog.Leave(IDC_POINT_SIZE_EDIT); }, 499, u"499"},
              {[&] { return dialog.Step(IDC_POINT_SIZE_UPDOWN, 1); }, 500, u"500"},
              {[&] { return dialog.Step(IDC_POINT_SIZE_UPDOWN, 1); }, 500, u"500"},
          };
          for (const SizeStep& step : sizes) {
            ASSERT_TRUE(step.act());
            EXPECT_EQ(Model(&session).Size(), step.size);
            EXPECT_EQ(ItemText(window, IDC_POINT_SIZE_EDIT), step.shown);
          }
          ASSERT_TRUE(dialog.Click(IDC_HORIZONTAL));
          const std::string state = dialog.State();
          EXPECT_NE(state.find("\"500\""), std::string::npos) << state;
          EXPECT_NE(state.find("\"Stamp\""), std::string::npos) << state;
          // The preview shows the edited watermark in its grey (Dark Gray, 110).
          const platform::Image image = platform::PaintWindowTree(window);
          RECT outer{};
          RECT item{};
          GetWindowRect(window, &outer);
          GetWindowRect(GetDlgItem(window, IDC_WATERMARK_PREVIEW), &item);
          int grey = 0;
          for (int y = item.top - outer.top; y < item.bottom - outer.top && y < image.height; ++y) {
            for (int x = item.left - outer.left; x < item.right - outer.left && x < image.width;
                 ++x) {
              grey += image.At(x, y) == RGB(110, 110, 110) ? 1 : 0;
            }
          }
          EXPECT_GT(grey, 10);
          png_ = root_.File("watermark-details.png");
          EXPECT_TRUE(platform::WritePng(image, png_));
          EXPECT_TRUE(dialog.Ok());
        });
        ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
        ASSERT_TRUE(user.SelectText(IDC_WATERMARK_COMBO, u"Stamp"));
        ASSERT_TRUE(user.Check(IDC_FIRST_PAGE_ONLY, true));
        EXPECT_EQ(session.GetSettings().GetWideString(k::kJobOptionsName), u"Stamp");
        EXPECT_EQ(session.GetSettings().ValueOr(k::kWatermarkPages, 9), 1);
      },
      true);
  const std::unique_ptr<GAttributeComposite> saved = SavedSettings(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(saved.get(), k::kWatermarkPages), 1);
  EXPECT_EQ(StringIn(saved.get(), k::kJobOptionsName), "Stamp");
  const GBaseObject* entry = EntryNamed(saved.get(), "Stamp");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(StringIn(entry, k::kWatermarkText), "Stamp");
  EXPECT_EQ(StringIn(entry, k::kWatermarkFontName), "Times New Roman");
  EXPECT_EQ(ValueIn(entry, k::kWatermarkRed), 110);
  EXPECT_EQ(ValueIn(entry, k::kWatermarkStyle), 1);
  EXPECT_EQ(ValueIn(entry, k::kWatermarkSize), 500);
  EXPECT_EQ(ValueIn(entry, k::kWatermarkAngle), 0);
  EXPECT_EQ(EntryNamed(saved.get(), "Confidential"), nullptr);
  if (std::system("command -v pngcheck > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q '" + png_ + "' > /dev/null").c_str()), 0);
  }
}

TEST_F(WatermarkSheetTest, AFifthWatermarkIsKeptInThePrintersDataAndReadBackByTheNextSheet) {
  std::vector<std::uint8_t> out = OnEffects(
      [&](ScriptedUser& user, GUISession& session) {
        user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
          ASSERT_TRUE(dialog.Click(IDC_WATERMARK_NEW));
          ASSERT_TRUE(dialog.Set(IDC_MESSAGE_EDIT, u"Stamp"));
          EXPECT_TRUE(dialog.Ok());
        });
        ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
        ASSERT_TRUE(user.SelectText(IDC_WATERMARK_COMBO, u"Stamp"));
        ASSERT_TRUE(user.Check(IDC_FIRST_PAGE_ONLY, true));
        EXPECT_EQ(session.GetAttribute378()->Count(), 5U);
      },
      true);
  // The record keeps the choice and every other setting; the five watermarks do not fit it.
  const std::unique_ptr<GAttributeComposite> blob = BlobOf(out);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(StringIn(blob.get(), k::kJobOptionsName), "Stamp");
  EXPECT_EQ(ValueIn(blob.get(), k::kWatermarkPages), 1);
  EXPECT_EQ(blob->FindByKey(k::kNamedJobOptions), nullptr);
  const std::unique_ptr<GAttributeComposite> saved = SavedSettings(out);
  EXPECT_NE(EntryNamed(saved.get(), "Stamp"), nullptr);
  EXPECT_NE(EntryNamed(saved.get(), "Confidential"), nullptr);

  // The next sheet on that record shows the five and the choice.
  OnEffects(
      [&](ScriptedUser& user, GUISession& session) {
        const GBaseObject* list = session.GetAttribute378();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 5U);
        EXPECT_EQ(session.GetSettings().GetWideString(k::kJobOptionsName), u"Stamp");
        const std::string state = user.State();
        EXPECT_NE(state.find("6011 ComboBox \"Stamp\""), std::string::npos) << state;
        EXPECT_NE(state.find("\"First Page Only\" enabled visible kind=autocheck checked=1"),
                  std::string::npos)
            << state;
      },
      false, out);
}

// A sheet that may not store the printer's parts (opened with DM_ADVANCED) writes the list only
// into the record, which cannot hold it: the list counts as full there (nothing made in it could
// be kept), and a chosen watermark stays chosen only when the printer's stored list holds it.
TEST_F(WatermarkSheetTest, WithoutThePrintersPartsNothingIsMadeThatCannotBeKept) {
  const auto choose_draft = [&](ScriptedUser& user, GUISession& session, bool advanced) {
    ASSERT_EQ(session.GetAccessBits(), advanced ? 2U : 0U);
    EXPECT_EQ(session.GetUIState().ValueOr(k::kWatermarkListTipState, 0), advanced ? 1 : 2);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(user.Target(), IDC_FEATURE_TIP)) != 0, advanced);
    user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog.Target(), IDC_WATERMARK_NEW)) != 0, !advanced);
      EXPECT_TRUE(dialog.Cancel());
    });
    ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
    ASSERT_TRUE(user.SelectText(IDC_WATERMARK_COMBO, u"Draft"));
    ASSERT_TRUE(user.Check(IDC_FIRST_PAGE_ONLY, true));
  };
  struct Case {
    const char* sheet;
    bool advanced;
    const char* chosen;
    std::uint16_t pages;
  };
  // The printer's part holds no list until a sheet that may store it ends with OK.
  const Case cases[] = {
      {"advanced, no stored list", true, "", 2},
      {"ordinary: stores the list", false, "Draft", 1},
      {"advanced, the stored list", true, "Draft", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    std::vector<std::uint8_t> out = OnEffects(
        [&](ScriptedUser& user, GUISession& session) { choose_draft(user, session, c.advanced); },
        true, {}, c.advanced ? DM_ADVANCED : 0);
    const std::unique_ptr<GAttributeComposite> saved = SavedSettings(out);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(StringIn(saved.get(), k::kJobOptionsName), c.chosen);
    EXPECT_EQ(ValueIn(saved.get(), k::kWatermarkPages), c.pages);
    // A chosen watermark is one that the record's readers find.
    if (c.chosen[0] != 0) {
      EXPECT_NE(EntryNamed(saved.get(), c.chosen), nullptr);
    }
  }
}

// " (none)" on the Effects combo, then a watermark: "First Page Only" comes back unticked.
TEST_F(WatermarkSheetTest, NoneThenAWatermarkLeavesFirstPageOnlyUnticked) {
  OnEffects([&](ScriptedUser& user, GUISession& session) {
    HWND box = GetDlgItem(user.Target(), IDC_FIRST_PAGE_ONLY);
    struct Step {
      const char16_t* pick;
      bool tick;
      std::uint16_t pages;
      bool enabled;
    };
    const Step steps[] = {
        {u"SAMPLE", true, 1, true},
        {u" (none)", false, 2, false},
        {u"Draft", false, 0, true},
    };
    for (const Step& step : steps) {
      ASSERT_TRUE(user.SelectText(IDC_WATERMARK_COMBO, step.pick));
      if (step.tick) {
        ASSERT_TRUE(user.Check(IDC_FIRST_PAGE_ONLY, true));
      }
      EXPECT_EQ(session.GetSettings().ValueOr(k::kWatermarkPages, 9), step.pages);
      EXPECT_EQ(IsWindowEnabled(box) != 0, step.enabled);
      EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_FIRST_PAGE_ONLY), step.tick ? 1U : 0U);
    }
  });
}

TEST_F(WatermarkSheetTest, EditWithCancelSelectsTheRememberedWatermarkAgain) {
  OnEffects([&](ScriptedUser& user, GUISession& session) {
    ASSERT_TRUE(user.SelectText(IDC_WATERMARK_COMBO, u"Draft"));
    user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
      ASSERT_TRUE(dialog.SelectText(IDC_WATERMARK_LIST, u"Confidential"));
      EXPECT_EQ(session.GetSettings().GetWideString(k::kJobOptionsName), u"Confidential");
      EXPECT_TRUE(dialog.Cancel());
    });
    ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
    EXPECT_EQ(session.GetSettings().GetWideString(k::kJobOptionsName), u"Draft");
    Model model(&session);
    EXPECT_EQ(model.GetSelectionState(), Model::kSaved);
  });
}

TEST_F(WatermarkSheetTest, FontComboListsTheTrueTypeFacesWithTheirCharacterSets) {
  OnEffects([&](ScriptedUser& user, GUISession& session) {
    user.OnDialog(IDD_WATERMARK_DETAILS, [&](ScriptedUser& dialog) {
      HWND combo = GetDlgItem(dialog.Target(), IDC_FONT_NAME_COMBO);
      const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      std::vector<std::u16string> faces;
      for (LRESULT i = 0; i < count; ++i) {
        char16_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        faces.emplace_back(text);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), 0);
      }
      EXPECT_EQ(faces, (std::vector<std::u16string>{u"Arial", u"Courier New", u"MS Sans Serif",
                                                    u"Times New Roman"}));
      // The callback takes TrueType faces only (a raster face is type 1, a device face 0), with
      // their character set, and always goes on.
      const GItemEntry items[] = {
          {IDC_FONT_NAME_COMBO, 0}, {IDC_SHADING_COMBO, 0}, {IDC_STYLE_COMBO, 0}, {0, 0}};
      GWMFontWrapper wrapper(items, new GWatermarkListBinding(&session));
      wrapper.Attach(dialog.Target());
      struct Face {
        const char16_t* name;
        DWORD type;
        BYTE char_set;
      };
      for (const Face& face : {Face{u"Raster", 1, 0}, Face{u"Device", 0, 0},
                               Face{u"Greek", TRUETYPE_FONTTYPE, 161}}) {
        LOGFONTW font{};
        std::u16string(face.name).copy(reinterpret_cast<char16_t*>(font.lfFaceName), 31);
        font.lfCharSet = face.char_set;
        EXPECT_EQ(GWMFontWrapper::EnumMethodWrapper(&font, nullptr, face.type,
                                                    reinterpret_cast<LPARAM>(&wrapper)),
                  1);
      }
      EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
      const LRESULT greek = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(u"Greek"));
      ASSERT_GE(greek, 0);
      EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(greek), 0), 161);
      EXPECT_TRUE(dialog.Cancel());
    });
    ASSERT_TRUE(user.Click(IDC_WATERMARK_EDIT));
  });
}

}  // namespace
}  // namespace vel::test

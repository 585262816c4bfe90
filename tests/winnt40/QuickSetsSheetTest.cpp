// The Quick Sets group of velui's real document sheet, driven by the scripted user: saving with
// its prompts and refusals, the pool's limit, picking, renaming and deleting sets, the mode and
// caption that every tab shares, the pool stored when the sheet ends and read back by the next,
// and damaged pools used as far as they are sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winddiui.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tests/support/FwFinishingParts.h"
#include "tests/support/PngCheck.h"
#include "tests/winnt40/VeluiFixture.h"
#include "ui/pages/GCustomPaper.h"
#include "ui/pages/GQuickSets.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
using platform::ScriptedUser;

GQuickSetsWrapper* GroupOf(HWND window) {
  GPropertyPage* page = PageOf(window);
  if (page == nullptr) {
    return nullptr;
  }
  for (const auto& wrapper : page->Wrappers()) {
    if (auto* group = dynamic_cast<GQuickSetsWrapper*>(wrapper.get())) {
      return group;
    }
  }
  return nullptr;
}

std::unique_ptr<GAttributeComposite> BlobOf(std::vector<std::uint8_t>& record) {
  GDocumentSettingsBase reader(nullptr);
  return std::unique_ptr<GAttributeComposite>(
      reader.RestoreObject(record.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
}

std::u16string ItemText(HWND window, int id) {
  char16_t text[128] = {};
  GetDlgItemTextW(window, id, text, 128);
  return text;
}

const std::u16string kFactory = u" Factory Defaults";

// The printer data values of the stored pool: the chunk count "QuicksetPool" and its chunks.
std::vector<platform::spooler::PrinterDataValue> PoolValues() {
  std::vector<platform::spooler::PrinterDataValue> values =
      platform::spooler::DumpPrinterData(kVeluiPrinter);
  std::erase_if(values, [](const platform::spooler::PrinterDataValue& value) {
    return value.name != u"QuicksetPool" && value.name.rfind(u"QuicksetPool:", 0) != 0;
  });
  return values;
}

// The pool stored in the printer's data, its chunks reassembled and the record restored (null
// when there is none).
std::unique_ptr<GAttributeComposite> StoredPool() {
  std::map<std::u16string, std::vector<BYTE>> values;
  for (const auto& value : PoolValues()) {
    values[value.name] = value.bytes;
  }
  const std::vector<BYTE>& count = values[u"QuicksetPool"];
  if (count.size() != 4) {
    return nullptr;
  }
  const std::uint32_t chunks = count[0] | count[1] << 8 | count[2] << 16 | count[3] << 24;
  std::vector<std::uint8_t> record;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    std::u16string name = u"QuicksetPool:";
    for (const char digit : std::to_string(i)) {
      name.push_back(static_cast<char16_t>(digit));
    }
    const auto chunk = values.find(name);
    if (chunk == values.end()) {
      return nullptr;
    }
    record.insert(record.end(), chunk->second.begin(), chunk->second.end());
  }
  GDocumentSettingsBase reader(nullptr);
  return std::unique_ptr<GAttributeComposite>(
      reader.RestoreObject(record.data(), static_cast<std::uint32_t>(record.size())));
}

// The set of that name in a pool, or null.
const GBaseObject* SetNamed(const GAttributeComposite& pool, const std::string& name) {
  const GBaseObject* found = nullptr;
  ForEachChild(&pool, [&](GBaseObject* set) {
    const auto* text = dynamic_cast<const GStringAttribute*>(set->FindByKey(k::kQuickSetName));
    if (text != nullptr && text->GetValue() == RWCString(name.c_str())) {
      found = set;
      return false;
    }
    return true;
  });
  return found;
}

std::int32_t ValueIn(const GBaseObject* set, std::uint32_t key) {
  const auto* value =
      set != nullptr ? dynamic_cast<const GValueAttribute*>(set->FindByKey(key)) : nullptr;
  return value != nullptr ? value->GetValue() : -1;
}

// Pixels inside the item's border in a painted page that are near black: a caption drawn in the
// text colour has some, a greyed one none.
int DarkPixels(const platform::Image& picture, HWND page, int id) {
  constexpr int kBorder = 3;
  const RECT item = ItemInPicture(page, id);
  int dark = 0;
  for (int y = item.top + kBorder; y < item.bottom - kBorder; ++y) {
    for (int x = item.left + kBorder; x < item.right - kBorder; ++x) {
      const COLORREF colour = picture.At(x, y);
      dark += GetRValue(colour) < 64 && GetGValue(colour) < 64 && GetBValue(colour) < 64 ? 1 : 0;
    }
  }
  return dark;
}

class QuickSetsSheetTest : public VeluiSheetFixture {
 protected:
  // The printer has the duplex unit: the sets below carry two-sided printing.
  void AdjustModel(MPersistentComposite& model) override {
    ASSERT_TRUE(SetFinishingHardware(model, 1, 0));
  }
  // Runs `body` on the first tab of a document sheet on `in`; OK or Cancel ends it. The record
  // written out is answered.
  std::vector<std::uint8_t> Sheet(std::vector<std::uint8_t> in,
                                  const std::function<void(ScriptedUser&, GUISession&)>& body,
                                  bool ok,
                                  DWORD mode = 0) {
    std::vector<std::uint8_t> out(in.size(), 0);
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.ActivatePage(u"Finishing"));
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
  // Types a name and saves it with the push button.
  static void SaveAs(ScriptedUser& user, const std::u16string& name) {
    ASSERT_TRUE(user.Set(IDC_QUICK_SETS_COMBO, name));
    ASSERT_TRUE(user.Click(IDC_QUICK_SETS_BUTTON));
  }
  static std::size_t PoolCount(GUISession& session) {
    GQuickSetsBinding model(&session);
    return model.Names().size();
  }
};

// Pictures of the group for people (pngcheck accepts them): the button's caption greyed in mode 0,
// drawn in the text colour once a set is saved; the name shown on the Paper tab.
TEST_F(QuickSetsSheetTest, SavedOnFinishingShownOnPaperStoredAndPickedByTheNextSheet) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::string> files;
  const auto picture = [&](HWND page, const std::string& name) {
    const platform::Image image = platform::PaintWindowTree(page);
    const std::string file = root_.File("quicksets-" + name + ".png");
    EXPECT_TRUE(platform::WritePng(image, file));
    if (const char* keep = std::getenv("VEL_SHEET_PNG_DIR")) {
      platform::WritePng(image, std::string(keep) + "/quicksets-" + name + ".png");
    }
    files.push_back(file);
    return image;
  };
  Sheet(in,
        [&](ScriptedUser& user, GUISession& session) {
          HWND finishing = user.Target();
          GQuickSetsWrapper* group = GroupOf(finishing);
          ASSERT_NE(group, nullptr);
          // A new pool: the predefined set named from 432 and the factory defaults, mode 0.
          EXPECT_EQ(GQuickSetsBinding(&session).Names(),
                    (std::vector<std::u16string>{u"Draft", kFactory}));
          EXPECT_EQ(group->Mode(), 0);
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(finishing, IDC_QUICK_SETS_BUTTON)));
          EXPECT_EQ(DarkPixels(picture(finishing, "factory"), finishing, IDC_QUICK_SETS_BUTTON), 0);
          // Two-sided printing (portrait: 2, flipped on the long edge): the settings differ, mode 2
          // at the next display.
          ASSERT_TRUE(user.Check(IDC_BOTH_SIDES, true));
          EXPECT_EQ(session.GetSettings().ValueOr(k::kDuplex, 9), 2);
          ASSERT_TRUE(user.ActivatePage(u"Paper"));
          ASSERT_TRUE(user.ActivatePage(u"Finishing"));
          EXPECT_EQ(group->Mode(), 2);
          EXPECT_EQ(ItemText(finishing, IDC_QUICK_SETS_COMBO), u"Untitled");
          EXPECT_EQ(ItemText(finishing, IDC_QUICK_SETS_BUTTON), u"Save");
          SaveAs(user, u"Both Sides");
          EXPECT_EQ(group->Mode(), 1);
          EXPECT_EQ(ItemText(finishing, IDC_QUICK_SETS_BUTTON), u"Delete");
          EXPECT_GT(DarkPixels(picture(finishing, "saved"), finishing, IDC_QUICK_SETS_BUTTON), 0);
          // The Paper tab shows the same set, mode and caption.
          ASSERT_TRUE(user.ActivatePage(u"Paper"));
          HWND paper = user.Target();
          EXPECT_EQ(GroupOf(paper)->Mode(), 1);
          EXPECT_EQ(ItemText(paper, IDC_QUICK_SETS_COMBO), u"Both Sides");
          EXPECT_EQ(ItemText(paper, IDC_QUICK_SETS_BUTTON), u"Delete");
          EXPECT_GT(DarkPixels(picture(paper, "paper"), paper, IDC_QUICK_SETS_COMBO), 0);
        },
        true);
  // The pool in the printer's data (its chunks reassembled) holds the set.
  const std::unique_ptr<GAttributeComposite> stored = StoredPool();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetKey(), k::kQuicksetPool);
  EXPECT_EQ(ValueIn(SetNamed(*stored, "Both Sides"), k::kDuplex), 2);
  EXPECT_NE(SetNamed(*stored, "Draft"), nullptr);
  // A second sheet reads it back equal, set by set, the rebuilt factory defaults still last; after
  // its Cancel the printer's data still holds the same bytes.
  for (int sheet = 2; sheet <= 3; ++sheet) {
    const auto values = PoolValues();
    Sheet(
        in,
        [&](ScriptedUser&, GUISession& session) {
          GQuickSetsBinding model(&session);
          EXPECT_EQ(model.Names(),
                    (std::vector<std::u16string>{u"Draft", u"Both Sides", kFactory}));
          for (const std::u16string name : {u"Draft", u"Both Sides"}) {
            const GBaseObject* read = SetNamed(*stored, std::string(name.begin(), name.end()));
            ASSERT_NE(model.FindSet(name), nullptr);
            EXPECT_TRUE(read != nullptr && model.FindSet(name)->IsSameKey(read));
          }
        },
        false);
    if (sheet == 3) {
      const auto again = PoolValues();
      ASSERT_EQ(again.size(), values.size());
      for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_TRUE(again[i].name == values[i].name && again[i].bytes == values[i].bytes) << i;
      }
    }
  }
  // A fourth sheet picks it on Basics; the record written out holds its settings.
  std::vector<std::uint8_t> out = Sheet(
      in,
      [&](ScriptedUser& user, GUISession& session) {
        EXPECT_EQ(session.GetSettings().ValueOr(k::kDuplex, 9), 0);
        ASSERT_TRUE(user.ActivatePage(u"Basics"));
        ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Both Sides"));
        EXPECT_EQ(GroupOf(user.Target())->Mode(), 1);
        EXPECT_EQ(session.GetSettings().ValueOr(k::kDuplex, 9), 2);
      },
      true);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(saved.get(), k::kDuplex), 2);
  EXPECT_NE(AsRecord(out)->dmDuplex, 1);  // not simplex
  const auto* name = dynamic_cast<const GStringAttribute*>(saved->FindByKey(k::kQuickSetName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetValue(), RWCString("Both Sides"));
  ExpectPngcheckAccepts(files);
}

// Cancel does not take back what the Quick Sets did: the pool is stored when the sheet ends, so a
// set saved and a set deleted before Cancel stay so for the next sheet.
TEST_F(QuickSetsSheetTest, CancelKeepsSavedAndDeletedSets) {
  std::vector<std::uint8_t> in = DefaultRecord();
  Sheet(
      in,
      [&](ScriptedUser& user, GUISession& session) {
        ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
        ASSERT_TRUE(user.Click(IDC_QUICK_SETS_BUTTON));  // mode 1: Delete
        ASSERT_EQ(session.GetSettings().SetValue(k::kRequestedCopies, 5), 1);
        SaveAs(user, u"Five");
      },
      false);
  Sheet(
      in,
      [&](ScriptedUser&, GUISession& session) {
        GQuickSetsBinding model(&session);
        EXPECT_EQ(model.Names(), (std::vector<std::u16string>{u"Five", kFactory}));
        EXPECT_EQ(ValueIn(model.FindSet(u"Five"), k::kRequestedCopies), 5);
        // The record of the cancelled sheet was not taken: the settings are the default's.
        EXPECT_EQ(session.GetSettings().ValueOr(k::kRequestedCopies, 0), 1);
      },
      false);
}

TEST_F(QuickSetsSheetTest, PromptsRefusalsAndTheLimit) {
  std::vector<std::uint8_t> in = DefaultRecord();
  Sheet(in,
        [&](ScriptedUser& user, GUISession& session) {
          HWND page = user.Target();
          GQuickSetsWrapper* group = GroupOf(page);
          ASSERT_NE(group, nullptr);
          ASSERT_EQ(session.GetSettings().SetValue(k::kRequestedCopies, 4), 1);
          const std::size_t before = PoolCount(session);
          // Empty, blank or "Untitled": the prompt; Cancel there stores nothing.
          for (const std::u16string name : {u"", u"   ", u"Untitled"}) {
            int prompts = 0;
            user.OnDialog(IDD_QUICK_SET_NAME, [&](ScriptedUser& dialog) {
              ++prompts;
              EXPECT_TRUE(dialog.Cancel());
            });
            SaveAs(user, name);
            EXPECT_EQ(prompts, 1) << std::string(name.begin(), name.end());
            EXPECT_EQ(PoolCount(session), before);
          }
          // The factory defaults cannot be replaced.
          user.ExpectMessageBox(vel::LoadResourceString(IDS_QUICK_SET_PROTECTED),
                                vel::LoadResourceString(IDS_QUICK_SETS), MB_ICONHAND, IDOK);
          SaveAs(user, kFactory);
          // No to the replacement keeps the old set.
          user.ExpectMessageBox(vel::LoadResourceString(IDS_QUICK_SET_EXISTS),
                                vel::LoadResourceString(IDS_QUICK_SETS),
                                MB_YESNO | MB_ICONQUESTION, IDNO);
          SaveAs(user, u"Draft");
          GQuickSetsBinding model(&session);
          const auto* copies = dynamic_cast<const GValueAttribute*>(
              model.FindSet(u"Draft")->FindByKey(k::kRequestedCopies));
          ASSERT_NE(copies, nullptr);
          EXPECT_EQ(copies->GetValue(), 1);
          // The prompt's answer is the name.
          user.OnDialog(IDD_QUICK_SET_NAME, [&](ScriptedUser& dialog) {
            ASSERT_TRUE(dialog.Set(IDC_NAME_EDIT, u"Four"));
            EXPECT_TRUE(dialog.Ok());
          });
          SaveAs(user, u"Untitled");
          EXPECT_NE(model.FindSet(u"Four"), nullptr);
          // 3 sets now; up to 10 a new one is taken, the eleventh too, then nothing.
          for (int i = static_cast<int>(PoolCount(session)); i < 10; ++i) {
            ASSERT_EQ(model.StoreQuickSet(u"Set " + std::u16string(1, char16_t(u'a' + i))), 1);
          }
          ASSERT_EQ(PoolCount(session), 10U);
          // From the factory defaults a typed name is a new set (mode 4).
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          SaveAs(user, u"Eleventh");
          EXPECT_EQ(PoolCount(session), 11U);
          user.ExpectMessageBox(vel::LoadResourceString(IDS_TOO_MANY_QUICK_SETS),
                                vel::LoadResourceString(IDS_QUICK_SETS), MB_ICONHAND, IDOK);
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          SaveAs(user, u"Twelfth");
          EXPECT_EQ(PoolCount(session), 11U);
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          user.ExpectMessageBox(vel::LoadResourceString(IDS_QUICK_SET_EXISTS),
                                vel::LoadResourceString(IDS_QUICK_SETS),
                                MB_YESNO | MB_ICONQUESTION, IDYES);
          user.ExpectMessageBox(vel::LoadResourceString(IDS_TOO_MANY_QUICK_SETS),
                                vel::LoadResourceString(IDS_QUICK_SETS), MB_ICONHAND, IDOK);
          SaveAs(user, u"Four");
          EXPECT_EQ(PoolCount(session), 11U);
        },
        false);
}

TEST_F(QuickSetsSheetTest, ModesOfPickingTypingDeletingAndTheLockedPool) {
  Sheet(DefaultRecord(),
        [&](ScriptedUser& user, GUISession& session) {
          HWND page = user.Target();
          GQuickSetsWrapper* group = GroupOf(page);
          ASSERT_NE(group, nullptr);
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
          EXPECT_EQ(group->Mode(), 1);
          EXPECT_EQ(session.GetSettings().GetWideString(k::kJobOptionsName), u"Draft");
          ASSERT_TRUE(user.Type(IDC_QUICK_SETS_COMBO, u"x"));
          EXPECT_EQ(group->Mode(), 3);
          EXPECT_EQ(ItemText(page, IDC_QUICK_SETS_BUTTON), u"Rename");
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          EXPECT_EQ(group->Mode(), 0);
          ASSERT_TRUE(user.Type(IDC_QUICK_SETS_COMBO, u"x"));
          EXPECT_EQ(group->Mode(), 4);
          EXPECT_EQ(ItemText(page, IDC_QUICK_SETS_BUTTON), u"Save");
          // A picked set whose setting changes: mode 2 at the next display.
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
          ASSERT_EQ(session.GetSettings().SetValue(k::kRequestedCopies, 7), 1);
          ASSERT_TRUE(user.ActivatePage(u"Effects"));
          EXPECT_EQ(GroupOf(user.Target())->Mode(), 2);
          ASSERT_TRUE(user.ActivatePage(u"Finishing"));
          // Delete: mode 2 with "Untitled" and "Save".
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
          ASSERT_TRUE(user.Click(IDC_QUICK_SETS_BUTTON));
          EXPECT_EQ(GQuickSetsBinding(&session).FindSet(u"Draft"), nullptr);
          EXPECT_EQ(group->Mode(), 2);
          EXPECT_EQ(ItemText(page, IDC_QUICK_SETS_COMBO), u"Untitled");
          EXPECT_EQ(ItemText(page, IDC_QUICK_SETS_BUTTON), u"Save");
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QUICK_SETS_BUTTON)));
          // While the system-settings rule forbids changes the button is disabled.
          ASSERT_EQ(session.GetUIState().SetValue(k::kSystemSettingsTipState, 1), 1);
          group->UpdateState();
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_QUICK_SETS_BUTTON)));
          ASSERT_EQ(session.GetUIState().SetValue(k::kSystemSettingsTipState, 0), 1);
        },
        false);
}

// The first object of that key, depth first.
GBaseObject* FindDeep(GBaseObject* in, std::uint32_t key) {
  GBaseObject* found = nullptr;
  ForEachChild(in, [&](GBaseObject* child) {
    found = child->GetKey() == key ? child : FindDeep(child, key);
    return found == nullptr;
  });
  return found;
}

// A printer whose predefined sets (431) give the pool's names from 432, not from their own 376:
// "Draft" (its 376 "Stale"), "Own" (no 432: its 376), and entries that make no set (a copy of the
// template, key 375; a value; a composite without a name).
class PredefinedQuickSetsTest : public QuickSetsSheetTest {
 protected:
  void AdjustModel(MPersistentComposite& model) override {
    QuickSetsSheetTest::AdjustModel(model);
    auto* printer = dynamic_cast<GPeripheral*>(FindDeep(&model, k::kPrinterPeripheral));
    ASSERT_TRUE(printer != nullptr && printer->Configuration() != nullptr);
    GBaseObject* list = printer->Configuration()->FindByKey(k::kPredefinedQuickSets);
    ASSERT_NE(list, nullptr);
    const GStringAttribute stale("Stale", k::kQuickSetName);
    ASSERT_EQ(list->Count(), 1U);
    ASSERT_NE(list->FindByKey(k::kQuickSetNameId), nullptr);
    ForEachChild(list, [&](GBaseObject* draft) {
      EXPECT_NE(draft->ReplaceByKey(k::kQuickSetName, &stale), 0);
      return true;
    });
    auto* own = new GAttributeComposite(0);
    own->Add(new GValueAttribute(2, k::kRequestedCopies));
    own->Add(new GValueAttribute(1, k::kPaperId));
    own->Add(new GStringAttribute("Own", k::kQuickSetName));
    list->Add(own);
    auto* template_copy = new GAttributeComposite(k::kQuickSetTemplate);
    template_copy->Add(new GStringAttribute("Template", k::kQuickSetName));
    list->Add(template_copy);
    list->Add(new GValueAttribute(3, 0));
    auto* nameless = new GAttributeComposite(0);
    nameless->Add(new GValueAttribute(4, k::kRequestedCopies));
    list->Add(nameless);
  }
};

TEST_F(PredefinedQuickSetsTest, ANewPoolIsFilledWithTheSetsNamedFrom432) {
  Sheet(
      DefaultRecord(),
      [&](ScriptedUser&, GUISession& session) {
        GQuickSetsBinding model(&session);
        EXPECT_EQ(model.Names(), (std::vector<std::u16string>{u"Draft", u"Own", kFactory}));
        // Their paper is the printer's default paper.
        const std::int32_t paper = ValueIn(model.FindSet(kFactory), k::kPaperId);
        EXPECT_GT(paper, 0);
        EXPECT_EQ(ValueIn(model.FindSet(u"Draft"), k::kPaperId), paper);
        EXPECT_EQ(ValueIn(model.FindSet(u"Own"), k::kPaperId), paper);
        EXPECT_EQ(ValueIn(model.FindSet(u"Own"), k::kRequestedCopies), 2);
      },
      false);
}

// A set keeps the name of its custom paper. Picked while the custom-paper list holds that name
// with the set's media id, it is applied as it is; once the paper was deleted, or another paper's
// deletion moved it to another id, the paper becomes Letter (media 1) and the set is rewritten so.
TEST_F(QuickSetsSheetTest, ASetWhoseCustomPaperWentIsRewrittenWithLetter) {
  HANDLE forms = OpenPrinter(true);
  AddForm(forms, u"A");
  AddForm(forms, u"B");
  AddForm(forms, u"C");
  Sheet(
      DefaultRecord(),
      [&](ScriptedUser& user, GUISession& session) {
        GPaperSizeBinding papers(&session);
        std::map<std::u16string, std::uint16_t> ids;
        for (const auto& [name, id] : papers.Papers()) {
          ids[std::u16string(name.begin(), name.end())] = id;
        }
        ASSERT_EQ(ids.size(), 3U);
        // Sets saved on B and on C, each from the factory defaults.
        for (const char16_t* name : {u"B", u"C"}) {
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          ASSERT_EQ(session.GetSettings().SetValue(k::kPaperId, ids[name]), 1);
          SaveAs(user, std::u16string(u"On ") + name);
        }
        GQuickSetsBinding model(&session);
        const GAttributeComposite* on_b = model.FindSet(u"On B");
        ASSERT_NE(on_b, nullptr);
        EXPECT_EQ(ValueIn(on_b, k::kPaperId), ids[u"B"]);
        const auto* paper_name =
            dynamic_cast<const GStringAttribute*>(on_b->FindByKey(k::kQuickSetPaperName));
        ASSERT_NE(paper_name, nullptr);
        EXPECT_EQ(paper_name->GetValue(), RWCString("B"));
        ASSERT_TRUE(user.ActivatePage(u"Paper"));

        struct Step {
          const char16_t* deleted;  // the form deleted before the pick, or null
          const char16_t* set;
          std::uint16_t paper;  // the settings' paper after the pick (0: the set's own)
        };
        const Step steps[] = {{nullptr, u"On B", 0}, {u"C", u"On C", 1}, {u"A", u"On B", 1}};
        for (const Step& step : steps) {
          const std::u16string set_name = step.set;
          SCOPED_TRACE(std::string(set_name.begin(), set_name.end()));
          if (step.deleted != nullptr) {
            ASSERT_TRUE(DeleteFormW(forms, step.deleted));
          }
          const GAttributeComposite* before = model.FindSet(set_name);
          const std::uint16_t stored_paper =
              static_cast<std::uint16_t>(ValueIn(before, k::kPaperId));
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, set_name));
          const std::uint16_t paper = session.GetSettings().ValueOr(k::kPaperId, 0);
          const GAttributeComposite* after = model.FindSet(set_name);
          ASSERT_NE(after, nullptr);
          if (step.paper == 0) {
            EXPECT_EQ(paper, stored_paper);
            EXPECT_EQ(after, before);  // not stored again
          } else {
            EXPECT_EQ(paper, step.paper);
            EXPECT_EQ(ValueIn(after, k::kPaperId), step.paper);
            EXPECT_EQ(after->FindByKey(k::kQuickSetPaperName), nullptr);
          }
        }
        // B is still a custom paper, now at A's id.
        EXPECT_EQ(papers.Papers(),
                  (std::vector<std::pair<std::string, std::uint16_t>>{{"B", ids[u"A"]}}));
      },
      false);
}

// A sheet whose user may not change the printer's own part (opened with DM_ADVANCED): the
// system-settings rule forbids changes of the pool, so the push button stays disabled in every
// mode while the rest of the group works, and its Feature Tip shows.
TEST_F(QuickSetsSheetTest, ThePoolIsLockedWithoutRightsToThePrintersPart) {
  Sheet(
      DefaultRecord(),
      [&](ScriptedUser& user, GUISession& session) {
        HWND page = user.Target();
        GQuickSetsWrapper* group = GroupOf(page);
        ASSERT_NE(group, nullptr);
        EXPECT_NE(session.GetUIState().ValueOr(k::kSystemSettingsTipState, 0), 0);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_QUICK_SETS_TIP)));
        struct Step {
          const char* action;
          std::uint16_t mode;
        };
        const Step steps[] = {
            {"pick Draft", 1}, {"type", 3}, {"pick factory", 0}, {"type", 4}, {"change copies", 2}};
        for (const Step& step : steps) {
          const std::string action = step.action;
          if (action == "pick Draft") {
            ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
          } else if (action == "pick factory") {
            ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, kFactory));
          } else if (action == "type") {
            ASSERT_TRUE(user.Type(IDC_QUICK_SETS_COMBO, u"x"));
          } else {
            ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
            ASSERT_EQ(session.GetSettings().SetValue(k::kRequestedCopies, 6), 1);
            ASSERT_TRUE(user.ActivatePage(u"Paper"));
            ASSERT_TRUE(user.ActivatePage(u"Finishing"));
          }
          EXPECT_EQ(group->Mode(), step.mode) << action;
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QUICK_SETS_COMBO))) << action;
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_QUICK_SETS_BUTTON))) << action;
        }
      },
      false, DM_ADVANCED);
}

TEST_F(QuickSetsSheetTest, DamagedPoolAndVanishedCustomPaper) {
  Sheet(DefaultRecord(),
        [&](ScriptedUser& user, GUISession& session) {
          GQuickSetsBinding model(&session);
          GAttributeComposite* pool = model.Pool();
          ASSERT_NE(pool, nullptr);
          // A set without a name, a member that is no set, and a second "Draft" (copies 9).
          auto* nameless = new GAttributeComposite(0);
          nameless->Add(new GValueAttribute(5, k::kRequestedCopies));
          pool->Add(nameless);
          pool->Add(new GValueAttribute(3, 0));
          auto* duplicate = new GAttributeComposite(0);
          duplicate->Add(new GValueAttribute(9, k::kRequestedCopies));
          duplicate->Add(new GStringAttribute("Draft", k::kQuickSetName));
          pool->Add(duplicate);
          // A set whose custom paper is gone, with a value of a kind the settings do not have.
          auto* custom = new GAttributeComposite(0);
          custom->Add(new GValueAttribute(16400, k::kPaperId));
          custom->Add(new GStringAttribute("7", k::kRequestedCopies));
          custom->Add(new GStringAttribute("Gone", k::kQuickSetPaperName));
          custom->Add(new GStringAttribute("Custom", k::kQuickSetName));
          pool->Add(custom);
          ASSERT_TRUE(user.ActivatePage(u"Paper"));
          EXPECT_EQ(model.Names(), (std::vector<std::u16string>{u"Draft", kFactory, u"Draft",
                                                                u"Custom"}));
          ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Draft"));
          EXPECT_EQ(session.GetSettings().ValueOr(k::kRequestedCopies, 0), 1);  // the first Draft
          model.ApplyQuickSet(u"Custom");
          EXPECT_EQ(session.GetSettings().ValueOr(k::kPaperId, 0), 1);
          EXPECT_EQ(session.GetSettings().ValueOr(k::kRequestedCopies, 0), 1);
          const auto* paper =
              dynamic_cast<const GValueAttribute*>(model.FindSet(u"Custom")->FindByKey(k::kPaperId));
          ASSERT_NE(paper, nullptr);
          EXPECT_EQ(paper->GetValue(), 1);
          EXPECT_EQ(model.FindSet(u"Custom")->FindByKey(k::kQuickSetPaperName), nullptr);
          model.ApplyQuickSet(u"missing");  // nothing happens
        },
        false);
}

}  // namespace
}  // namespace vel::test

// The Quick Sets group of velui's real document sheet, driven by the scripted user: saving with
// its prompts and refusals, the pool's limit, picking, renaming and deleting sets, the mode and
// caption that every tab shares, the pool stored when the sheet ends and read back by the next,
// and damaged pools used as far as they are sound.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/winnt40/VeluiFixture.h"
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

class QuickSetsSheetTest : public VeluiSheetFixture {
 protected:
  // Runs `body` on the first tab of a document sheet on `in`; OK or Cancel ends it. The record
  // written out is answered.
  std::vector<std::uint8_t> Sheet(std::vector<std::uint8_t> in,
                                  const std::function<void(ScriptedUser&, GUISession&)>& body,
                                  bool ok) {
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
                              DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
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

TEST_F(QuickSetsSheetTest, SavedOnFinishingShownOnPaperStoredAndPickedByTheNextSheet) {
  std::vector<std::uint8_t> in = DefaultRecord();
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
          // Two-sided printing: the settings differ, mode 2 at the next display.
          ASSERT_EQ(session.GetSettings().SetValue(k::kDuplex, 1), 1);
          ASSERT_TRUE(user.ActivatePage(u"Paper"));
          ASSERT_TRUE(user.ActivatePage(u"Finishing"));
          EXPECT_EQ(group->Mode(), 2);
          EXPECT_EQ(ItemText(finishing, IDC_QUICK_SETS_COMBO), u"Untitled");
          EXPECT_EQ(ItemText(finishing, IDC_QUICK_SETS_BUTTON), u"Save");
          SaveAs(user, u"Both Sides");
          EXPECT_EQ(group->Mode(), 1);
          EXPECT_EQ(ItemText(finishing, IDC_QUICK_SETS_BUTTON), u"Delete");
          // The Paper tab shows the same set, mode and caption.
          ASSERT_TRUE(user.ActivatePage(u"Paper"));
          HWND paper = user.Target();
          EXPECT_EQ(GroupOf(paper)->Mode(), 1);
          EXPECT_EQ(ItemText(paper, IDC_QUICK_SETS_COMBO), u"Both Sides");
          EXPECT_EQ(ItemText(paper, IDC_QUICK_SETS_BUTTON), u"Delete");
          EXPECT_NE(session.GetUIState().ValueOr(k::kQuickSetsRecordSlot, 0), 0);
        },
        true);
  // The pool in the printer's data holds the set; a second sheet picks it.
  std::vector<std::uint8_t> out = Sheet(
      in,
      [&](ScriptedUser& user, GUISession& session) {
        EXPECT_EQ(session.GetSettings().ValueOr(k::kDuplex, 9), 0);
        ASSERT_TRUE(user.ActivatePage(u"Basics"));
        ASSERT_TRUE(user.SelectText(IDC_QUICK_SETS_COMBO, u"Both Sides"));
        EXPECT_EQ(GroupOf(user.Target())->Mode(), 1);
        EXPECT_EQ(session.GetSettings().ValueOr(k::kDuplex, 9), 1);
      },
      true);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  const auto* duplex = dynamic_cast<const GValueAttribute*>(saved->FindByKey(k::kDuplex));
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(duplex->GetValue(), 1);
  EXPECT_NE(AsRecord(out)->dmDuplex, 1);  // not simplex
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

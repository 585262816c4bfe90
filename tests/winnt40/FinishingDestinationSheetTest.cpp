// The Finishing and Destination tabs of the real document sheet with their dialogs (Print Quality
// Details, Job Retention Options), on velui loaded through the fixture printer's configuration
// module and driven by the scripted user: the record written out after OK holds what the controls
// chose, and Cancel leaves the caller's record as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tests/support/FwConfigureParts.h"
#include "tests/support/FwFinishingParts.h"
#include "tests/winnt40/VeluiFixture.h"
#include "tools/veldata/DriverData.h"

namespace vel::test {
namespace {

namespace k = vel::key;
using platform::ScriptedUser;

class FinishingDestinationSheetTest : public VeluiSheetFixture {
 protected:
  void SetUp() override {
    VeluiSheetFixture::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_TRUE(AddConfigureParts(*model));
    ASSERT_TRUE(AddFinishingParts(*model));
    ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
  }
};

// A fresh printer's settings are the "600 dpi" preset: the Finishing tab opens on it, and the
// quality details show 600 dpi; OK leaves the record at 600 dpi.
TEST_F(FinishingDestinationSheetTest, FreshPrinterOpensOnAQualityPreset) {
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](ScriptedUser& user) {
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_RESOLUTION_600), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_RESOLUTION_1200), BST_UNCHECKED);
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    HWND page = user.Target();
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_600_DPI), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_BEST_QUALITY), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_CUSTOM_QUALITY), BST_UNCHECKED);
    ASSERT_TRUE(user.Click(IDC_QUALITY_DETAILS));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_600_DPI), BST_CHECKED);
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  EXPECT_EQ(AsRecord(out)->dmPrintQuality, 600);
  EXPECT_EQ(AsRecord(out)->dmYResolution, 600);
}

TEST_F(FinishingDestinationSheetTest, FinishingWithQualityDetails) {
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](ScriptedUser& user) {
    TickAndProbe(user, IDC_MORE_MEMORY, true, &pictures);
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    TickAndProbe(user, IDC_BOTH_SIDES, true, &pictures);
    TickAndProbe(user, IDC_FLIP_PAGES_UP, true, &pictures);
    ASSERT_TRUE(user.Set(IDC_PAGES_PER_SHEET_EDIT, u"4"));
    ASSERT_TRUE(user.Leave(IDC_PAGES_PER_SHEET_EDIT));
    TickAndProbe(user, IDC_STAPLE, true, &pictures);
    ASSERT_TRUE(user.Click(IDC_QUALITY_DETAILS));
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_CUSTOM_QUALITY), BST_CHECKED);
    pictures.push_back(platform::PaintWindowTree(user.Target()));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  // Portrait: "Flip Pages Up" is stored as 1.
  EXPECT_EQ(ValueIn(*saved, k::kDuplex), 1);
  EXPECT_EQ(AsRecord(out)->dmDuplex, 3);  // flipped on the short edge
  EXPECT_EQ(ValueIn(*saved, k::kPagesPerSheet), 4);
  EXPECT_EQ(ValueIn(*saved, k::kStapling), 1);
  EXPECT_EQ(ValueIn(*saved, k::kPageProtection), 0);
  const GBaseObject* custom = saved->FindByKey(327);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(ValueIn(*custom, 219), 0);
  EXPECT_EQ(ValueIn(*custom, 218), 4);
  WritePictures(pictures, root_.File("finishing"));
}

TEST_F(FinishingDestinationSheetTest, BookletOnTheFinishingTab) {
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(user.Target(), IDC_PAGES_PER_SHEET_TIP)));
    const platform::Image before = platform::PaintWindowTree(user.Target());
    ASSERT_TRUE(user.SelectText(IDC_BOOKLET_COMBO, u"11x17 (Left Binding)"));
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_BOTH_SIDES), BST_CHECKED);
    // Booklet printing leaves pages per sheet a conflict: its Feature Tip shows.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(user.Target(), IDC_PAGES_PER_SHEET_TIP)));
    const platform::Image after = platform::PaintWindowTree(user.Target());
    EXPECT_GT(Differing(before, after, ItemInPicture(user.Target(), IDC_PAGES_PER_SHEET_TIP)), 0);
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kBookletMode), 1);
  EXPECT_EQ(ValueIn(*saved, k::kThirdMediaPaperId), 21);
  EXPECT_EQ(ValueIn(*saved, k::kDuplex), 1);
}

TEST_F(FinishingDestinationSheetTest, DestinationWithJobRetention) {
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_JOB_RETENTION, [&](ScriptedUser& user) {
    TickAndProbe(user, IDC_PRIVATE_JOB, true, &pictures);
    EXPECT_TRUE(user.Set(IDC_JOB_NAME_EDIT, u"q3 report"));
    EXPECT_TRUE(user.Set(IDC_PIN_EDIT, u"42"));
    EXPECT_TRUE(user.Leave(IDC_PIN_EDIT));
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Destination"));
    ASSERT_TRUE(user.SelectIndex(IDC_MAILBOX_COMBO, 2));
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_ACCESSORY_BIN), BST_CHECKED);
    pictures.push_back(platform::PaintWindowTree(user.Target()));
    ASSERT_TRUE(user.Click(IDC_FEATURES_OPTIONS));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kOutputBin), 7);
  EXPECT_EQ(ValueIn(*saved, k::kJobRetention), 4);
  EXPECT_EQ(StringIn(*saved, k::kUserName), "Q3 REPORT");
  EXPECT_EQ(StringIn(*saved, k::kPrivateJobKey), "0042");
  // The mailbox last chosen is the sheet's own state, not stored.
  EXPECT_EQ(saved->FindByKey(k::kDestinationChanged), nullptr);
  WritePictures(pictures, root_.File("destination"));
}

TEST_F(FinishingDestinationSheetTest, OffsettingWithAStacker) {
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel));
  ASSERT_TRUE(AddConfigureParts(*model));
  ASSERT_TRUE(AddFinishingParts(*model, "STACKMOUNT 2000"));
  ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Destination"));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(user.Target(), IDC_MAILBOX_COMBO)));
    ASSERT_TRUE(user.Check(IDC_ACCESSORY_BIN, true));
    ASSERT_TRUE(user.Check(IDC_OFFSETTING, true));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kOutputBin), 4);
  EXPECT_EQ(StringIn(*saved, k::kRawPJL), "@PJL SET OUTBINPROCESS =0 \r\n");
}

TEST_F(FinishingDestinationSheetTest, CancelLeavesTheRecordAndTheStore) {
  KeepStore();
  user_.OnDialog(IDD_JOB_RETENTION, [&](ScriptedUser& user) {
    EXPECT_TRUE(user.Check(IDC_PRIVATE_JOB, true));
    EXPECT_TRUE(user.Ok());
  });
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](ScriptedUser& user) {
    EXPECT_TRUE(user.Check(IDC_MORE_MEMORY, true));
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    ASSERT_TRUE(user.Check(IDC_BOTH_SIDES, true));
    ASSERT_TRUE(user.Click(IDC_QUALITY_DETAILS));
    ASSERT_TRUE(user.ActivatePage(u"Destination"));
    ASSERT_TRUE(user.SelectIndex(IDC_MAILBOX_COMBO, 2));
    ASSERT_TRUE(user.Click(IDC_FEATURES_OPTIONS));
    EXPECT_TRUE(user.Cancel());
  });
  const std::vector<std::uint8_t> in = DefaultRecord();
  EXPECT_EQ(RunDocumentSheet(IDCANCEL, in), in);
  ExpectStoreKept();
}

}  // namespace
}  // namespace vel::test

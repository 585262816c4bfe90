// The Finishing and Destination tabs of the real document sheet with their dialogs (Print Quality
// Details, Job Retention Options), on velui loaded through the fixture printer's configuration
// module and driven by the scripted user: the record written out after OK holds what the controls
// chose, and Cancel leaves the caller's record as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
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
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
using platform::ScriptedUser;

// SetUp writes the driver data file "vel-laser.dat" into root_ from the default model plus the
// configure and finishing parts. Each test registers its scripted handlers first and then runs the
// sheet through RunDocumentSheet.
class FinishingDestinationSheetTest : public VeluiSheetFixture {
 protected:
  void SetUp() override {
    VeluiSheetFixture::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_TRUE(AddConfigureParts(*model));
    ASSERT_TRUE(AddFinishingParts(*model));
    // Tests that need other hardware write this same file again after SetUp, replacing it before
    // the sheet opens.
    ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
  }
};

// A fresh printer's settings are the "600 dpi" preset: the Finishing tab opens on it, and the
// quality details show 600 dpi; OK leaves the record at 600 dpi.
TEST_F(FinishingDestinationSheetTest, FreshPrinterOpensOnAQualityPreset) {
  // A dialog handler is registered before the sheet runs and answers the dialog when the page's
  // button opens it. In this test it runs on the click at IDC_QUALITY_DETAILS below.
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
    // The details dialog was closed with OK and nothing changed, so the page must still show the
    // 600 dpi preset rather than switching to custom.
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_600_DPI), BST_CHECKED);
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  // The preset sets both fields of the written record: print quality and Y resolution are both
  // expected to be 600.
  EXPECT_EQ(AsRecord(out)->dmPrintQuality, 600);
  EXPECT_EQ(AsRecord(out)->dmYResolution, 600);
}

TEST_F(FinishingDestinationSheetTest, FinishingWithQualityDetails) {
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](ScriptedUser& user) {
    // Ticking More Memory in the details dialog moves the tab off its preset. The check at
    // IDC_CUSTOM_QUALITY after the dialog closes depends on this.
    TickAndProbe(user, IDC_MORE_MEMORY, true, &pictures);
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    TickAndProbe(user, IDC_BOTH_SIDES, true, &pictures);
    TickAndProbe(user, IDC_FLIP_PAGES_UP, true, &pictures);
    // The edit is typed into and then left, and the saved blob is expected to hold 4 pages per
    // sheet.
    ASSERT_TRUE(user.Set(IDC_PAGES_PER_SHEET_EDIT, u"4"));
    ASSERT_TRUE(user.Leave(IDC_PAGES_PER_SHEET_EDIT));
    TickAndProbe(user, IDC_STAPLE, true, &pictures);
    ASSERT_TRUE(user.Click(IDC_QUALITY_DETAILS));
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_CUSTOM_QUALITY), BST_CHECKED);
    // The painted page, with the probes' pictures, is written under "finishing" in the test root
    // at the end of the test.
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
  // The custom quality settings are a nested object found under key 327, and ValueIn is applied to
  // that object rather than to the top-level blob.
  const GBaseObject* custom = saved->FindByKey(327);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(ValueIn(*custom, 219), 0);
  EXPECT_EQ(ValueIn(*custom, 218), 4);
  WritePictures(pictures, root_.File("finishing"));
}

TEST_F(FinishingDestinationSheetTest, BookletOnTheFinishingTab) {
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    // Before a booklet is chosen, the pages-per-sheet tip is hidden. The before picture is taken
    // in this state so that painting differences can be measured.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(user.Target(), IDC_PAGES_PER_SHEET_TIP)));
    const platform::Image before = platform::PaintWindowTree(user.Target());
    ASSERT_TRUE(user.SelectText(IDC_BOOKLET_COMBO, u"11x17 (Left Binding)"));
    // Choosing a booklet also ticks Both Sides, and the saved duplex value below is 1.
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_BOTH_SIDES), BST_CHECKED);
    // Booklet printing leaves pages per sheet a conflict: its Feature Tip shows.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(user.Target(), IDC_PAGES_PER_SHEET_TIP)));
    const platform::Image after = platform::PaintWindowTree(user.Target());
    // Only pixels inside the tip's rectangle are compared, so the test checks that the tip itself
    // was painted and not some other change on the page.
    EXPECT_GT(Differing(before, after, ItemInPicture(user.Target(), IDC_PAGES_PER_SHEET_TIP)), 0);
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kBookletMode), 1);
  // The booklet choice also writes the third media paper id, 21 for the 11x17 entry chosen above.
  EXPECT_EQ(ValueIn(*saved, k::kThirdMediaPaperId), 21);
  EXPECT_EQ(ValueIn(*saved, k::kDuplex), 1);
}

TEST_F(FinishingDestinationSheetTest, DestinationWithJobRetention) {
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_JOB_RETENTION, [&](ScriptedUser& user) {
    TickAndProbe(user, IDC_PRIVATE_JOB, true, &pictures);
    // The job name is typed in lower case and the PIN as "42"; the blob is expected to hold "Q3
    // REPORT" and "0042".
    EXPECT_TRUE(user.Set(IDC_JOB_NAME_EDIT, u"q3 report"));
    EXPECT_TRUE(user.Set(IDC_PIN_EDIT, u"42"));
    EXPECT_TRUE(user.Leave(IDC_PIN_EDIT));
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Destination"));
    // Selecting mailbox index 2 ticks the accessory bin on its own, and the saved output bin is 7.
    ASSERT_TRUE(user.SelectIndex(IDC_MAILBOX_COMBO, 2));
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_ACCESSORY_BIN), BST_CHECKED);
    pictures.push_back(platform::PaintWindowTree(user.Target()));
    // This click opens the dialog that the IDD_JOB_RETENTION handler above answers; the private
    // job choice there is saved as job retention 4.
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
  // SetUp already wrote the driver data; this test writes it again with the stacker passed to
  // AddFinishingParts, so the sheet reads the stacker configuration.
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel));
  ASSERT_TRUE(AddConfigureParts(*model));
  ASSERT_TRUE(AddFinishingParts(*model, "STACKMOUNT 2000"));
  ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Destination"));
    // With the stacker, the mailbox combo is hidden, and the bin is chosen through the accessory
    // bin and offsetting boxes instead.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(user.Target(), IDC_MAILBOX_COMBO)));
    ASSERT_TRUE(user.Check(IDC_ACCESSORY_BIN, true));
    ASSERT_TRUE(user.Check(IDC_OFFSETTING, true));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kOutputBin), 4);
  // Offsetting is stored as a raw PJL line, including the trailing carriage return and newline,
  // next to output bin 4.
  EXPECT_EQ(StringIn(*saved, k::kRawPJL), "@PJL SET OUTBINPROCESS =0 \r\n");
}

TEST_F(FinishingDestinationSheetTest, CancelLeavesTheRecordAndTheStore) {
  // KeepStore before the run and ExpectStoreKept after it show that a cancelled sheet changes no
  // stored settings, even though both dialogs were closed with OK.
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
  // With Cancel, the record handed back must equal the record passed in, byte for byte.
  EXPECT_EQ(RunDocumentSheet(IDCANCEL, in), in);
  ExpectStoreKept();
}

// Cancel in the conflict box undoes the tick at once: the box shows the setting, not the click.
TEST_F(FinishingDestinationSheetTest, CancelInTheDuplexConflictClearsTheBox) {
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    ASSERT_TRUE(user.SelectText(IDC_TYPE_COMBO, u"Transparency"));
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    // The expected message box is registered before the click that raises it, and the scripted
    // user answers it with IDCANCEL.
    user.ExpectMessageBox(vel::LoadResourceString(IDS_DUPLEX_PAPER_TYPE),
                          vel::LoadResourceString(IDS_INCOMPATIBLE_OPTIONS), 0x41, IDCANCEL);
    ASSERT_TRUE(user.Check(IDC_BOTH_SIDES, true));
    // After the cancel, the box is unticked again in the same step, so the page shows the stored
    // setting rather than the click.
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_BOTH_SIDES), BST_UNCHECKED);
    // Its Feature Tip tells why.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(user.Target(), IDC_BOTH_SIDES_TIP)));
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kDuplex), 0);
  // The earlier choice on the Paper tab survives: transparency stays as the first page's media
  // type, and duplex is saved as 0.
  EXPECT_EQ(StringIn(*saved, k::kFirstPageMediaType), "Transparency");
}

// The finishing hardware of the printer's configuration, and what the Finishing tab offers.
struct Hardware {
  const char* what;
  // Only the value 1 counts as installed in the test below; 0 is used for absent.
  std::uint16_t duplex_unit;  // 308
  std::uint16_t stapler;      // 311
  // The value is converted to pixels with MapDialogRect against the page, so it does not depend on
  // the page's font.
  LONG group_top;             // of "Document Options", in dialog units
};

// SetUp runs the base SetUp, which writes the default file, and then overwrites it with the
// parameter's duplex unit and stapler, so the sheet sees the parameter's hardware.
class FinishingHardwareSheetTest : public FinishingDestinationSheetTest,
                                   public ::testing::WithParamInterface<Hardware> {
 protected:
  void SetUp() override {
    FinishingDestinationSheetTest::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_TRUE(AddConfigureParts(*model));
    ASSERT_TRUE(AddFinishingParts(*model));
    ASSERT_TRUE(SetFinishingHardware(*model, GetParam().duplex_unit, GetParam().stapler));
    ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
  }
};

// Two-sided and booklet printing are offered only with the duplex unit, Staple only with the
// stapler; the "Document Options" group starts at the first item offered and encloses the rest.
// A record asking for two sides on a printer without the unit comes back with one side.
TEST_P(FinishingHardwareSheetTest, OffersOnlyTheInstalledHardware) {
  const Hardware& hardware = GetParam();
  const bool duplex = hardware.duplex_unit == 1;
  const bool stapler = hardware.stapler == 1;
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    HWND page = user.Target();
    // Each pair is a control id and whether it must be visible. The three tips are hidden in every
    // configuration, and pages per sheet and page order are always shown.
    const std::pair<int, bool> items[] = {
        {IDC_BOTH_SIDES, duplex},    {IDC_FLIP_PAGES_UP, duplex}, {IDC_BOOKLET_LABEL, duplex},
        {IDC_BOOKLET_COMBO, duplex}, {IDC_BOTH_SIDES_TIP, false}, {IDC_BOOKLET_TIP, false},
        {IDC_STAPLE, stapler},       {IDC_STAPLE_TIP, false},     {IDC_PAGES_PER_SHEET_EDIT, true},
        {IDC_PAGE_ORDER_COMBO, true}};
    // Converts a control's screen rectangle into page client coordinates, so controls and the
    // group box are measured in the same frame.
    const auto rect_in_page = [&](int id) {
      RECT rect{};
      GetWindowRect(GetDlgItem(page, id), &rect);
      POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
      ScreenToClient(page, &corners[0]);
      ScreenToClient(page, &corners[1]);
      return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    };
    const RECT group = rect_in_page(IDC_DOCUMENT_OPTIONS);
    // Only the top is used. For example, group_top 46 (duplex unit present) puts the group above
    // the two-sided items, while 115 (neither) starts it lower, at pages per sheet.
    RECT expected{0, hardware.group_top, 0, 0};
    MapDialogRect(page, &expected);
    EXPECT_EQ(group.top, expected.top);
    for (const auto& [id, shown] : items) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(page, id)) != FALSE, shown) << id;
      const RECT inner = rect_in_page(id);
      if (shown) {
        // Shown items must lie strictly inside the group. Hidden items are not checked for
        // position.
        EXPECT_TRUE(inner.top > group.top && inner.bottom < group.bottom) << id;
      }
    }
    EXPECT_TRUE(user.Ok());
  });
  std::vector<std::uint8_t> in = DefaultRecord();
  // The incoming record asks for two sides (dmDuplex 2 with DM_DUPLEX set). Without the duplex
  // unit, the record comes back as 1, which is why dmDuplex != 1 is compared to duplex.
  AsRecord(in)->dmFields |= DM_DUPLEX | DM_ORIENTATION;
  AsRecord(in)->dmDuplex = 2;
  std::vector<std::uint8_t> out = RunDocumentSheet(IDOK, in);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kDuplex) != 0, duplex);
  EXPECT_EQ(AsRecord(out)->dmDuplex != 1, duplex);
}

// The empty prefix leaves only the generated names. Spaces are replaced because test names cannot
// hold them; for example, "duplex unit" becomes "duplex_unit".
INSTANTIATE_TEST_SUITE_P(,
                         FinishingHardwareSheetTest,
                         ::testing::Values(Hardware{"neither", 0, 0, 115},
                                           Hardware{"stapler", 0, 1, 103},
                                           Hardware{"duplex unit", 1, 0, 46},
                                           Hardware{"both", 1, 1, 46}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
}  // namespace vel::test

// The Finishing and Destination tabs of the real document sheet with their dialogs (Print Quality
// Details, Job Retention Options), on velui loaded through the fixture printer's configuration
// module and driven by the scripted user: the record written out after OK holds what the controls
// chose, and Cancel leaves the caller's record as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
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

std::unique_ptr<GAttributeComposite> BlobOf(std::vector<std::uint8_t>& record) {
  GDocumentSettingsBase reader(nullptr);
  return std::unique_ptr<GAttributeComposite>(
      reader.RestoreObject(record.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
}

std::uint16_t ValueIn(const GBaseObject& settings, std::uint32_t key) {
  const auto* found = dynamic_cast<const GValueAttribute*>(settings.FindByKey(key));
  return found != nullptr ? found->GetValue() : 0xFFFF;
}

std::string StringIn(const GBaseObject& settings, std::uint32_t key) {
  const auto* found = dynamic_cast<const GStringAttribute*>(settings.FindByKey(key));
  return found != nullptr ? std::string(found->GetValue().Data(), found->GetValue().Length())
                          : std::string("<none>");
}

class FinishingDestinationSheetTest : public VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_TRUE(AddConfigureParts(*model));
    ASSERT_TRUE(AddFinishingParts(*model));
    ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
    platform::ResetWindowing();
    platform::ResetGdi();
    user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
    platform::ResetWindowing();
    platform::ResetGdi();
    VeluiFixture::TearDown();
  }
  // The document sheet over the default record with the script; the record written out.
  std::vector<std::uint8_t> RunDocumentSheet(int expected) {
    std::vector<std::uint8_t> in = DefaultRecord();
    std::vector<std::uint8_t> out(in.size(), 0);
    std::u16string name = Name();
    EXPECT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                  AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
              expected);
    return out;
  }

  // The pictures written as PNG files, which pngcheck accepts when it is installed.
  void WritePictures(const std::vector<platform::Image>& pictures, const std::string& stem) {
    const bool check = std::system("command -v pngcheck > /dev/null 2>&1") == 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const std::string file = root_.File(stem + std::to_string(i) + ".png");
      ASSERT_TRUE(platform::WritePng(pictures[i], file));
      if (check) {
        EXPECT_EQ(std::system(("pngcheck -q '" + file + "' > /dev/null").c_str()), 0) << file;
      }
    }
  }

  ScriptedUser user_;
  std::vector<std::string> errors_;
};

// The item's rectangle in a picture of the window that holds it.
RECT ItemIn(HWND window, int id) {
  RECT outer{};
  RECT item{};
  GetWindowRect(window, &outer);
  GetWindowRect(GetDlgItem(window, id), &item);
  return RECT{item.left - outer.left, item.top - outer.top, item.right - outer.left,
              item.bottom - outer.top};
}

// Pixels of the item that differ between two pictures of its window.
int Differing(const platform::Image& before, const platform::Image& after, const RECT& rect) {
  int differing = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      differing += before.At(x, y) != after.At(x, y) ? 1 : 0;
    }
  }
  return differing;
}

// Ticks a box or a radio of the target with a picture before and after: the item's look changed.
void TickAndProbe(ScriptedUser& user, int id, std::vector<platform::Image>* pictures) {
  HWND window = user.Target();
  const platform::Image before = platform::PaintWindowTree(window);
  ASSERT_TRUE(user.Check(id, true));
  const platform::Image after = platform::PaintWindowTree(window);
  EXPECT_GT(Differing(before, after, ItemIn(window, id)), 0) << id;
  pictures->push_back(after);
}

TEST_F(FinishingDestinationSheetTest, FinishingWithQualityDetails) {
  std::vector<platform::Image> pictures;
  user_.OnDialog(IDD_QUALITY_DETAILS, [&](ScriptedUser& user) {
    TickAndProbe(user, IDC_MORE_MEMORY, &pictures);
    EXPECT_TRUE(user.Ok());
  });
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Finishing"));
    TickAndProbe(user, IDC_BOTH_SIDES, &pictures);
    TickAndProbe(user, IDC_FLIP_PAGES_UP, &pictures);
    ASSERT_TRUE(user.Set(IDC_PAGES_PER_SHEET_EDIT, u"4"));
    ASSERT_TRUE(user.Leave(IDC_PAGES_PER_SHEET_EDIT));
    TickAndProbe(user, IDC_STAPLE, &pictures);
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
  WritePictures(pictures, "finishing");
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
    EXPECT_GT(Differing(before, after, ItemIn(user.Target(), IDC_PAGES_PER_SHEET_TIP)), 0);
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
    TickAndProbe(user, IDC_PRIVATE_JOB, &pictures);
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
  WritePictures(pictures, "destination");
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
  // The printer in use: its parts stored once. A plain Cancel already writes the named parts
  // again (365 to 368), which are therefore compared by name only.
  user_.OnSheet([](ScriptedUser& user) { EXPECT_TRUE(user.Cancel()); });
  (void)RunDocumentSheet(IDCANCEL);
  const auto before = platform::spooler::DumpPrinterData(kVeluiPrinter);
  user_.OnSheet([](ScriptedUser& user) { EXPECT_TRUE(user.Cancel()); });
  (void)RunDocumentSheet(IDCANCEL);
  const auto plain = platform::spooler::DumpPrinterData(kVeluiPrinter);
  ASSERT_EQ(plain.size(), before.size());
  std::vector<bool> rewritten(plain.size(), false);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    rewritten[i] = plain[i].bytes != before[i].bytes;
  }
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
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out = in;
  std::u16string name = Name();
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDCANCEL);
  EXPECT_EQ(out, in);
  const auto after = platform::spooler::DumpPrinterData(kVeluiPrinter);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_TRUE(after[i].name == before[i].name &&
                (rewritten[i] || after[i].bytes == before[i].bytes))
        << std::string(after[i].name.begin(), after[i].name.end());
  }
}

}  // namespace
}  // namespace vel::test

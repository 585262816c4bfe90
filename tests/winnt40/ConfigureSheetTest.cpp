// The Configure tab of the real device sheet and the paper and destination pictures of the real
// document sheet, on velui loaded through the fixture printer's configuration module and driven by
// the scripted user: what the controls write reaches the printer's data (part "365") only for an
// administrator, and the pictures show and choose what the settings hold.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "resources/ResourceIds.h"
#include "tests/support/FwConfigureParts.h"
#include "tests/winnt40/VeluiFixture.h"
#include "tools/veldata/DriverData.h"
#include "ui/pages/GPrinterPictureWrapper.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/PageUtilities.h"

namespace vel::test {
namespace {

namespace k = vel::key;
using platform::ScriptedUser;

GPrinterPictureWrapper* PictureOf(HWND window) {
  GPropertyPage* page = PageOf(window);
  if (page == nullptr) {
    return nullptr;
  }
  for (const auto& wrapper : page->Wrappers()) {
    if (auto* picture = dynamic_cast<GPrinterPictureWrapper*>(wrapper.get())) {
      return picture;
    }
  }
  return nullptr;
}

// A point of the composed picture in the painted page (cut to the item: nothing when outside).
std::optional<COLORREF> Probe(const platform::Image& page_image, HWND page, int item,
                              const GPrinterPictureWrapper& picture, POINT p) {
  RECT page_rect{};
  RECT item_rect{};
  GetWindowRect(page, &page_rect);
  GetWindowRect(GetDlgItem(page, item), &item_rect);
  const int x = item_rect.left - page_rect.left + picture.Origin().x + p.x;
  const int y = item_rect.top - page_rect.top + picture.Origin().y + p.y;
  if (x < item_rect.left - page_rect.left || x >= item_rect.right - page_rect.left ||
      y < item_rect.top - page_rect.top || y >= item_rect.bottom - page_rect.top) {
    return std::nullopt;
  }
  return page_image.At(x, y);
}

class ConfigureSheetTest : public VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_TRUE(AddConfigureParts(*model));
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
  // The script of the Configure tab; the probes of its picture.
  void ConfigureScript(ScriptedUser& user) {
    ASSERT_TRUE(user.Check(IDC_DUPLEX_UNIT, true));
    ASSERT_TRUE(user.Check(IDC_HARD_DISK, true));
    ASSERT_TRUE(user.SelectText(IDC_OUTPUT_ACCESSORY_COMBO, u"5-Bin Mailbox with Stapler"));
    ASSERT_TRUE(user.SelectText(IDC_OPERATION_MODE_COMBO, u"Job Separator"));
    ASSERT_TRUE(user.SelectText(IDC_INPUT_ACCESSORY_COMBO, u"2000-Sheet Input Tray"));
    ASSERT_TRUE(user.Step(IDC_WORK_SPACE_UPDOWN, 1));
    const std::string state = user.State();
    EXPECT_NE(state.find("7041 Edit \"11.82\""), std::string::npos) << state;
    HWND page = user.Target();
    GPrinterPictureWrapper* picture = PictureOf(page);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Mask(), 0x0124);
    const platform::Image image = platform::PaintWindowTree(page);
    // The stapler's box, the 2000-sheet tray's handle and the stand, where the item shows them.
    int probed = 0;
    for (const auto& [point, colour] : std::vector<std::pair<POINT, COLORREF>>{
             {{30, 90}, RGB(128, 0, 0)},
             {{120, 132}, RGB(128, 128, 128)},
             {{154, 110}, RGB(128, 128, 128)},
             {{131, 10}, RGB(192, 192, 192)}}) {
      if (const std::optional<COLORREF> shown = Probe(image, page, IDC_PRINTER_PICTURE, *picture,
                                                      point)) {
        EXPECT_EQ(*shown, colour) << point.x << "," << point.y;
        ++probed;
      }
    }
    EXPECT_GE(probed, 3);
  }

  ScriptedUser user_;
  std::vector<std::string> errors_;
};

TEST_F(ConfigureSheetTest, AdministratorStoresTheDevicePart) {
  user_.OnSheet([&](ScriptedUser& user) {
    ConfigureScript(user);
    EXPECT_TRUE(user.Ok());
  });
  HANDLE handle = OpenPrinter(true);
  ASSERT_TRUE(PrinterProperties(nullptr, handle));
  GUIDriverObject reader(handle, RWWString(kVeluiPrinter), RWWString(u"vel-laser"),
                         RWWString(u"LPT1:"));
  const std::unique_ptr<GAttributeComposite> part(reader.LoadNamedPart(k::kDetectedConfiguration));
  ASSERT_NE(part, nullptr);
  const auto value = [&](std::uint32_t key) {
    const auto* found = dynamic_cast<const GValueAttribute*>(part->FindByKey(key));
    return found != nullptr ? found->GetValue() : 0xFFFF;
  };
  const auto text = [&](std::uint32_t key) {
    const auto* found = dynamic_cast<const GStringAttribute*>(part->FindByKey(key));
    return found != nullptr ? std::string(found->GetValue().Data(), found->GetValue().Length())
                            : std::string("<none>");
  };
  EXPECT_EQ(value(k::kDuplexUnitInstalled), 1);
  EXPECT_EQ(value(k::kPrinterHardDisk), 1);
  EXPECT_EQ(text(k::kOutputAccessory), "X5108");
  EXPECT_EQ(value(k::kOutputOperationMode), 4);
  EXPECT_EQ(value(k::kStaplerInstalled), 1);
  EXPECT_EQ(text(k::kInputAccessory), "X5101");
  EXPECT_EQ(value(k::kDriverWorkSpace), 1182);
}

TEST_F(ConfigureSheetTest, UserWithoutAdministerAccessStoresNothing) {
  // The printer in use: its parts stored once.
  user_.OnSheet([](ScriptedUser& user) { EXPECT_TRUE(user.Ok()); });
  ASSERT_TRUE(PrinterProperties(nullptr, OpenPrinter(true)));
  const auto before = platform::spooler::DumpPrinterData(kVeluiPrinter);
  platform::spooler::SetUserIsAdministrator(false);
  bool shown = false;
  user_.OnSheet([&](ScriptedUser& user) {
    shown = true;
    // Nothing the user changed could be kept: the controls are disabled.
    const std::string state = user.State();
    for (const char* line : {"\n7023 Button \"Duplexing Unit\" disabled",
                             "\n7046 Button \"Printer Hard Disk\" disabled"}) {
      EXPECT_NE(state.find(line), std::string::npos) << line << "\n" << state;
    }
    EXPECT_TRUE(user.Ok());
  });
  PrinterProperties(nullptr, OpenPrinter(false));
  EXPECT_TRUE(shown);
  const auto after = platform::spooler::DumpPrinterData(kVeluiPrinter);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_TRUE(after[i].name == before[i].name && after[i].bytes == before[i].bytes)
        << std::string(after[i].name.begin(), after[i].name.end());
  }
}

// The sources that the Paper tab offers are those the installed accessories leave: the input
// accessory and the Envelope Feeder are chosen on the Configure tab and stored, then the document
// sheet's source combo lists, from its first show, the printer's sources without the trays of
// accessories not installed (automatic selection, Tray 1, Manual Feed, Tray 2 and the middle tray
// always). Another input accessory also moves the printer's default source to automatic
// selection, which the list shows.
TEST_F(ConfigureSheetTest, PaperTabOffersTheSourcesTheAccessoriesLeave) {
  struct Case {
    const char16_t* accessory;  // as the Configure tab lists it
    bool envelope_feeder;
    std::vector<LRESULT> extra;  // offered after the sources every printer has
    const char16_t* selected;
  };
  const Case cases[] = {
      {u"(None)", false, {}, u"Tray 1"},
      {u"(None)", true, {5}, u"Tray 1"},
      {u"2000-Sheet Input Tray", false, {13}, u"Auto Select"},
      {u"2x500-Sheet Input Tray", false, {13, 20}, u"Auto Select"},
      {u"3x500-Sheet Feedspire 33", false, {13, 20, 21}, u"Auto Select"},
      {u"3x500-Sheet Feedspire 33", true, {13, 20, 21, 5}, u"Auto Select"},
      {u"4x500-Sheet Feedspire 44", false, {13, 20, 21, 22}, u"Auto Select"},
      {u"6x500-Sheet Feedspire 66", false, {13, 20, 21, 22, 23, 24}, u"Auto Select"},
      {u"7x500-Sheet Feedspire 77", true, {13, 20, 21, 22, 23, 24, 25, 5}, u"Auto Select"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        std::string(c.accessory, c.accessory + std::char_traits<char16_t>::length(c.accessory)) +
        (c.envelope_feeder ? " with the Envelope Feeder" : ""));
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.SelectText(IDC_INPUT_ACCESSORY_COMBO, c.accessory));
      ASSERT_TRUE(user.Check(IDC_ENVELOPE_FEEDER, c.envelope_feeder));
      EXPECT_TRUE(user.Ok());
    });
    ASSERT_TRUE(PrinterProperties(nullptr, OpenPrinter(true)));

    std::vector<LRESULT> listed;
    std::u16string selected;
    user_.OnSheet([&](ScriptedUser& user) {
      ASSERT_TRUE(user.ActivatePage(u"Paper"));
      HWND combo = GetDlgItem(user.Target(), IDC_SOURCE_COMBO);
      const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        listed.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      }
      selected = ItemText(user.Target(), IDC_SOURCE_COMBO);
      EXPECT_TRUE(user.Cancel());
    });
    std::vector<std::uint8_t> in = DefaultRecord();
    std::vector<std::uint8_t> out(in.size(), 0);
    std::u16string name = Name();
    ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                  AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
              IDCANCEL);
    std::vector<LRESULT> expected = {19, 6, 18, 1, 3};
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(ConfigureSheetTest, PaperPictureAndTypeAnswerTheTrayRule) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size(), 0);
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Paper"));
    HWND page = user.Target();
    GPrinterPictureWrapper* picture = PictureOf(page);
    ASSERT_NE(picture, nullptr);
    const POINT tray2{picture->Origin().x + 100, picture->Origin().y + 85};
    // Over the tray the hand stays: the sheet does not put its arrow in its place.
    platform::ClearCallLog();
    const std::string hand = "SetCursor(cursor " + std::to_string(IDCUR_HAND) + ")";
    ASSERT_TRUE(user.MouseMove(IDC_PRINTER_PICTURE, tray2));
    EXPECT_EQ(LastCursorSet(), hand);
    ASSERT_TRUE(user.MouseClick(IDC_PRINTER_PICTURE, tray2));
    EXPECT_EQ(platform::BitmapImage(picture->Picture()).At(96, 90), RGB(0, 255, 0));
    user.ExpectMessageBox(vel::LoadResourceString(5103), vel::LoadResourceString(5100),
                          MB_OKCANCEL | MB_ICONINFORMATION, IDOK);
    ASSERT_TRUE(user.SelectText(IDC_TYPE_COMBO, u"Transparency"));
    EXPECT_EQ(platform::LastMessageBoxOwner(), page);  // the page whose message began the update
    // The mark moved to Tray 1.
    const platform::Image image = platform::PaintWindowTree(page);
    EXPECT_EQ(Probe(image, page, IDC_PRINTER_PICTURE, *picture, {168, 60}),
              std::optional<COLORREF>(RGB(0, 255, 0)));
    EXPECT_NE(platform::BitmapImage(picture->Picture()).At(96, 90), RGB(0, 255, 0));
    EXPECT_TRUE(user.Ok());
  });
  std::u16string name = Name();
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kTraySelection), 6);
  const auto* type = dynamic_cast<const GStringAttribute*>(saved->FindByKey(k::kFirstPageMediaType));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetValue(), RWCString("Transparency"));
}

TEST_F(ConfigureSheetTest, DestinationPictureChoosesTheTopBin) {
  std::vector<std::uint8_t> in = DefaultRecord();
  std::vector<std::uint8_t> out(in.size(), 0);
  user_.OnSheet([&](ScriptedUser& user) {
    ASSERT_TRUE(user.ActivatePage(u"Destination"));
    GPrinterPictureWrapper* picture = PictureOf(user.Target());
    ASSERT_NE(picture, nullptr);
    // From the Left Bin (the default is the Top Bin): the mark leaves the top bin.
    ASSERT_TRUE(user.Click(IDC_LEFT_BIN));
    EXPECT_NE(platform::BitmapImage(picture->Picture()).At(129, 33), RGB(0, 255, 0));
    ASSERT_TRUE(user.MouseClick(IDC_PRINTER_PICTURE,
                                POINT{picture->Origin().x + 120, picture->Origin().y + 30}));
    EXPECT_EQ(platform::BitmapImage(picture->Picture()).At(129, 33), RGB(0, 255, 0));
    EXPECT_EQ(IsDlgButtonChecked(user.Target(), IDC_TOP_BIN), BST_CHECKED);
    EXPECT_TRUE(user.Ok());
  });
  std::u16string name = Name();
  ASSERT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  const std::unique_ptr<GAttributeComposite> saved = BlobOf(out);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ValueIn(*saved, k::kOutputBin), 1);
}

}  // namespace
}  // namespace vel::test

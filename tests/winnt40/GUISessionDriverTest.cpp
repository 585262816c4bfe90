// The UI session over the printer's real driver object: media classes, the form walk, new
// settings, the help file beside the loaded resource module and the Quick Sets pool in the
// printer's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GMedia.h"
#include "framework/core/GStringAttribute.h"
#include "tests/winnt40/HostFixture.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

// Runs the UI session over the driver object of the fixture's printer Vel Laser, with full access.
// SetUp builds a sheet record whose settings come from the object and whose configuration is the
// printer's configuration, and it points the UI data at the object, those settings, that
// configuration and the sheet. The resource module velres stays loaded for each test, so paths
// that depend on it can be resolved. The tests cover media classes, the form walk, custom papers,
// replacing the settings, the help file's path and the Quick Sets pool stored in the printer's
// data.
class GUISessionDriverTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    object_ = &MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
    // Loading velres lets the session resolve the folder of the loaded resource module, which the
    // help file path is built from.
    velres_ = LoadLibraryW(u"velres");
    ASSERT_NE(velres_, nullptr);
    // The test owns this group and deletes it in TearDown; after ReplaceSettings, sheet_.settings
    // points at the new group, so that one is deleted.
    sheet_.settings = object_->CreateAttributeGroup();
    ASSERT_NE(sheet_.settings, nullptr);
    sheet_.configuration = object_->GetPrinterConfiguration();
    data_.printer = object_;
    data_.settings = sheet_.settings;
    data_.configuration = sheet_.configuration;
    data_.sheet = &sheet_;
  }
  void TearDown() override {
    delete sheet_.settings;
    FreeLibrary(velres_);
    HostFixture::TearDown();
  }

  GUIDriverObject* object_ = nullptr;
  HMODULE velres_ = nullptr;
  GSheetRecord sheet_;
  GUIData data_;
};

TEST_F(GUISessionDriverTest, SessionReachesTheDriverObject) {
  GUISession session(&data_);
  EXPECT_EQ(session.DriverSession(), static_cast<GDeviceSession*>(object_));
  EXPECT_EQ(session.GetMediaClass(1), 1);  // Letter is in the media pool
  EXPECT_EQ(session.GetMediaClass(9999), 0);
  std::vector<std::u16string> forms;
  // Returning 1 lets the walk go on to the next form.
  const auto collect = [](const RWWString& name, void* context) -> std::int32_t {
    static_cast<std::vector<std::u16string>*>(context)->emplace_back(name.Data());
    return 1;
  };
  EXPECT_EQ(session.MapFormToMedia(collect, &forms), 1);
  EXPECT_TRUE(std::find(forms.begin(), forms.end(), u"Letter") != forms.end());

  // The help file lies beside the loaded resource module.
  delete object_->GetPrinterConfiguration()->RemoveByKey(vel::key::kHelpFileName);
  // The help file name is swapped so that only the folder has to come from the loaded velres.
  object_->GetPrinterConfiguration()->Add(
      new GStringAttribute("velui.hlp", vel::key::kHelpFileName));
  EXPECT_EQ(std::u16string(session.GetHelpFilePath().Data()),
            u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velui.hlp");
}

TEST_F(GUISessionDriverTest, CustomPapersAreMediaOfTheFormMapping) {
  // A user form of the size of Letter, and one that only fits as a custom size.
  std::u16string letter_size = u"My Letter";
  std::u16string card = u"Card 5x7";
  for (auto [name, cx, cy] :
       {std::tuple{&letter_size, 215900, 279400}, std::tuple{&card, 127000, 177800}}) {
    FORM_INFO_1W form{};
    form.pName = name->data();
    // Sizes are in thousandths of a millimetre: 215900 x 279400 matches Letter, and 127000 x
    // 177800 fits only as a custom size.
    form.Size = {cx, cy};
    form.ImageableArea = {0, 0, cx, cy};
    ASSERT_TRUE(AddFormW(object_->GetPrinterHandle(), 1, reinterpret_cast<const BYTE*>(&form)));
  }
  const auto media_id = [&](const std::u16string& name) -> std::uint16_t {
    DWORD needed = 0;
    DWORD count = 0;
    // The first call only reports the buffer size needed; the second fills a buffer of that size.
    EnumFormsW(object_->GetPrinterHandle(), 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumFormsW(object_->GetPrinterHandle(), 1, buffer.data(), needed, &needed, &count));
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (name == forms[i].pName) {
        // A custom paper's media id is 16384 plus the form's index in the enumeration.
        return static_cast<std::uint16_t>(16384 + i);
      }
    }
    ADD_FAILURE() << "no form";
    return 0;
  };
  GUISession session(&data_);
  const GSettingsRef settings = session.GetSettings();
  const std::unique_ptr<GAttribute> letter = settings.GetMediaItem(media_id(letter_size));
  const auto* medium = dynamic_cast<const GMedia*>(letter.get());
  ASSERT_NE(medium, nullptr);
  // A user form with the size of a pool paper maps to that pool medium instead of becoming a
  // custom size.
  EXPECT_EQ(medium->GetPaperId(), 1);
  const std::unique_ptr<GAttribute> custom = settings.GetMediaItem(media_id(card));
  // A form that matches no pool paper becomes a custom media size that carries the form's name.
  const auto* size = dynamic_cast<const GCustomMediaSize*>(custom.get());
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->GetName(), RWCString("Card 5x7"));
  EXPECT_EQ(settings.GetMediaItem(17383), nullptr);  // no form there
  // Ids below the custom papers are the pool's.
  const std::unique_ptr<GAttribute> a4 = settings.GetMediaItem(23);
  ASSERT_NE(dynamic_cast<const GMedia*>(a4.get()), nullptr);
}

TEST_F(GUISessionDriverTest, NewSettingsComeFromTheDriverObject) {
  GUISession session(&data_);
  GAttributeComposite* old = sheet_.settings;
  // ReplaceSettings gets a new group from the driver object and puts it into both the sheet record
  // and the UI data.
  ASSERT_EQ(session.ReplaceSettings(), 1);
  EXPECT_NE(sheet_.settings, old);
  EXPECT_EQ(data_.settings, sheet_.settings);
  EXPECT_NE(sheet_.settings->FindByKey(vel::key::kUIState), nullptr);
}

TEST_F(GUISessionDriverTest, PoolGoesToThePrintersData) {
  const auto stored = [] {
    const auto values = vel::platform::spooler::DumpPrinterData(u"Vel Laser");
    return std::any_of(values.begin(), values.end(),
                       [](const auto& value) { return value.name == u"QuicksetPool"; });
  };
  { GUISession session(&data_); }
  EXPECT_FALSE(stored());
  {
    GUISession session(&data_);
    std::int32_t created = -1;
    // The first open creates the pool, which created reports as 0; when the session ends, the pool
    // is stored.
    ASSERT_NE(session.GetQuicksetPool(&created), nullptr);
    EXPECT_EQ(created, 0);
  }
  EXPECT_TRUE(stored());
  GUISession session(&data_);
  std::int32_t created = -1;
  ASSERT_NE(session.GetQuicksetPool(&created), nullptr);
  // A later session loads the stored pool, so created is 1.
  EXPECT_EQ(created, 1);
}

}  // namespace
}  // namespace vel::test

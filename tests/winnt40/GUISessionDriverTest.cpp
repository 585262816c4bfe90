// The UI session over the printer's real driver object: media classes, the form walk, new
// settings, the help file beside the loaded resource module and the Quick Sets pool in the
// printer's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GStringAttribute.h"
#include "tests/winnt40/HostFixture.h"
#include "winnt40/GSheetRecord.h"
#include "winnt40/GUIData.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

class GUISessionDriverTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    object_ = &MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
    velres_ = LoadLibraryW(u"velres");
    ASSERT_NE(velres_, nullptr);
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
  const auto collect = [](const RWWString& name, void* context) -> std::int32_t {
    static_cast<std::vector<std::u16string>*>(context)->emplace_back(name.Data());
    return 1;
  };
  EXPECT_EQ(session.MapFormToMedia(collect, &forms), 1);
  EXPECT_TRUE(std::find(forms.begin(), forms.end(), u"Letter") != forms.end());

  // The help file lies beside the loaded resource module.
  delete object_->GetPrinterConfiguration()->RemoveByKey(vel::key::kHelpFileName);
  object_->GetPrinterConfiguration()->Add(
      new GStringAttribute("velui.hlp", vel::key::kHelpFileName));
  EXPECT_EQ(std::u16string(session.GetHelpFilePath().Data()),
            u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velui.hlp");
}

TEST_F(GUISessionDriverTest, NewSettingsComeFromTheDriverObject) {
  GUISession session(&data_);
  GAttributeComposite* old = sheet_.settings;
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
    ASSERT_NE(session.GetQuicksetPool(&created), nullptr);
    EXPECT_EQ(created, 0);
  }
  EXPECT_TRUE(stored());
  GUISession session(&data_);
  std::int32_t created = -1;
  ASSERT_NE(session.GetQuicksetPool(&created), nullptr);
  EXPECT_EQ(created, 1);
}

}  // namespace
}  // namespace vel::test

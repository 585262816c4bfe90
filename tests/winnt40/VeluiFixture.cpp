// The printer, the driver data file and the loaded velui of the export tests.
#include "VelTargetPaths.h"
#include "tests/winnt40/VeluiFixture.h"

#include <filesystem>
#include <memory>

#include "framework/core/GDriverServer.h"
#include "framework/core/GOSServices.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tests/winnt40/VeluiTestSupport.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/nt40qddi.h"

namespace vel::test {

void VeluiFixture::SetUp() {
  vel::platform::SetPlatformRoot(root_.Path().string());
  std::filesystem::create_directories(root_.Path() / "C");
  vel::platform::ClearFailures();
  vel::platform::spooler::OpenStore((root_.Path() / "state").string());
  vel::platform::spooler::SetUserIsAdministrator(true);

  const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel(vel::data::kDefaultModel));
  ASSERT_NE(model, nullptr);
  AdjustModel(*model);
  // The data file by its host path, which the UI flavour's files open as it is.
  const std::string data_path = root_.File("vel-laser.dat");
  ASSERT_TRUE(vel::data::WriteDriverData(*model, data_path));

  vel::platform::spooler::PrinterRecord printer;
  printer.name = kVeluiPrinter;
  printer.driver_name = u"vel-laser";
  printer.port_name = u"LPT1:";
  printer.driver_path = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velgr.dll";
  printer.data_file = std::u16string(data_path.begin(), data_path.end());
  printer.config_file = kVeluiPath;
  ASSERT_TRUE(vel::platform::spooler::PutPrinter(printer));

  vel::platform::SetModuleFolder(VELRES_DIR, kDriverFolder);
  // The same module with its entry and exports: the code linked into this program.
  RegisterVeluiExports(VeluiVirtualModule(kVeluiPath));
  velui_ = LoadLibraryW(u"velui.dll");
  ASSERT_NE(velui_, nullptr);
  ASSERT_TRUE(vel::velui::Attached());
}

void VeluiFixture::TearDown() {
  for (HANDLE handle : opened_) {
    ClosePrinter(handle);
  }
  opened_.clear();
  if (velui_ != nullptr) {
    FreeLibrary(velui_);
    velui_ = nullptr;
  }
  vel::DeleteDriverServer();
  vel::DeleteOSServices();
  vel::platform::ClearFailures();
  vel::platform::ResetLoaderFixture();
  vel::platform::ResetGdi();
  vel::platform::spooler::ResetStore();
}

HANDLE VeluiFixture::OpenPrinter(bool administer) {
  std::u16string name = kVeluiPrinter;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, administer ? PRINTER_ALL_ACCESS : 0x8};
  HANDLE handle = nullptr;
  EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
  opened_.push_back(handle);
  return handle;
}

std::vector<std::uint8_t> VeluiFixture::DefaultRecord() {
  std::vector<std::uint8_t> bytes(2884);
  std::u16string name = kVeluiPrinter;
  LONG needed = static_cast<LONG>(bytes.size());
  EXPECT_TRUE(DrvConvertDevMode(name.data(), nullptr, AsRecord(bytes), &needed, CDM_DRIVER_DEFAULT));
  return bytes;
}

void VeluiSheetFixture::SetUp() {
  VeluiFixture::SetUp();
  vel::platform::ResetWindowing();
  vel::platform::ResetGdi();
  user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
}

void VeluiSheetFixture::TearDown() {
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
  vel::platform::ResetWindowing();
  vel::platform::ResetGdi();
  VeluiFixture::TearDown();
}

GPropertyPage* PageOf(HWND window) {
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  const auto* record = page != nullptr ? reinterpret_cast<GPageRecord*>(page->lParam) : nullptr;
  return record != nullptr ? record->page : nullptr;
}

RECT ItemInPicture(HWND page, int id) {
  RECT page_rect{};
  RECT item{};
  GetWindowRect(page, &page_rect);
  GetWindowRect(GetDlgItem(page, id), &item);
  return RECT{item.left - page_rect.left, item.top - page_rect.top, item.right - page_rect.left,
              item.bottom - page_rect.top};
}

}  // namespace vel::test

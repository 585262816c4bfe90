// The fixture of the UI host tests: the user-mode services registered as the process's services,
// stand-in printers of the model "vel-laser" with their driver data file, and the resource module
// in the loader's folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/GOSServices.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/profile.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/winreg.h"
#include "platform/win32/winspool.h"
#include "tests/support/TempDir.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUserModeOSServices.h"
#include "VelTargetPaths.h"

namespace vel::test {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::platform::SetPlatformRoot(root_.Path().string());
    std::filesystem::create_directories(root_.Path() / "C");
    vel::platform::ClearFailures();
    vel::platform::ClearCallLog();
    vel::platform::spooler::OpenStore((root_.Path() / "state").string());
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::SetModuleFolder(VELRES_DIR, u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2");
    const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel("vel-laser"));
    data_file_ = root_.File("vel-laser.dat");
    ASSERT_TRUE(vel::data::WriteDriverData(*model, data_file_));
    AddPrinter(u"Vel Laser");
    services_ = new GUserModeOSServices;
  }
  void TearDown() override {
    objects_.clear();
    vel::DeleteOSServices();
    vel::platform::ClearFailures();
    vel::platform::ResetSystemInfo();
    vel::platform::ResetRegistry();
    vel::platform::ResetProfile();
    vel::platform::ResetLoaderFixture();
    vel::platform::spooler::ResetStore();
  }

  void AddPrinter(const std::u16string& name) {
    vel::platform::spooler::PrinterRecord printer;
    printer.name = name;
    printer.driver_name = u"vel-laser";
    printer.port_name = u"LPT1:";
    printer.data_file = std::u16string(data_file_.begin(), data_file_.end());
    ASSERT_TRUE(vel::platform::spooler::PutPrinter(printer));
  }
  // A handle of the printer with the access asked (0: the ordinary user access).
  HANDLE Open(const std::u16string& name, ACCESS_MASK access = 0) {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &handle, access != 0 ? &defaults : nullptr));
    return handle;
  }
  // A driver object of the printer over `handle`, its session filled from the model.
  GUIDriverObject& MakeObject(HANDLE handle, const std::u16string& name = u"Vel Laser") {
    auto object = std::make_unique<GUIDriverObject>(handle, RWWString(name.data(), name.size()),
                                                    RWWString(u"vel-laser"), RWWString(u"LPT1:"));
    const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel("vel-laser"));
    vel::data::FillSession(*object, *model);
    objects_.push_back(std::move(object));
    return *objects_.back();
  }

  vel::test::TempDir root_;
  std::string data_file_;
  GUserModeOSServices* services_ = nullptr;
  std::vector<std::unique_ptr<GUIDriverObject>> objects_;
};

}  // namespace vel::test

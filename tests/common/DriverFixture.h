// The fixture of the document-settings and driver-object tests: a stand-in printer "Vel Laser" of
// the model "vel-laser", the test services, and a test driver object on that printer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/GDocumentSettings.h"
#include "common/GDriverObject.h"
#include "framework/core/GOSServices.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/FwTestDriverObject.h"
#include "tests/support/FwTestOSServices.h"
#include "tests/support/TempDir.h"

namespace vel::test {

inline constexpr char16_t kPrinterName[] = u"Vel Laser";

class DriverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::platform::SetPlatformRoot(root_.Path().string());
    std::filesystem::create_directories(root_.Path() / "C");
    vel::platform::ClearFailures();
    vel::platform::spooler::OpenStore((root_.Path() / "state").string());
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::spooler::PrinterRecord printer;
    printer.name = kPrinterName;
    printer.driver_name = u"vel-laser";
    printer.port_name = u"LPT1:";
    ASSERT_TRUE(vel::platform::spooler::PutPrinter(printer));
    services_ = new TestOSServices;
    object_ = std::make_unique<TestDriverObject>(*services_, kPrinterName);
  }
  void TearDown() override {
    object_.reset();
    vel::DeleteOSServices();
    vel::platform::ClearFailures();
    vel::platform::spooler::ResetStore();
  }

  GDocumentSettings& Settings() { return *object_->GetDocumentSettings(); }
  DEVMODEW& Record() { return *Settings().GetRecord(); }
  // A copy of the settings' record, as an application would hand it back.
  std::vector<std::uint8_t> RecordCopy() {
    std::vector<std::uint8_t> bytes(vel::devmode::kRecordSize);
    Settings().CopyOut(reinterpret_cast<DEVMODEW*>(bytes.data()));
    return bytes;
  }
  // Adds a user form of that size in micrometres: its 1-based paper id.
  std::uint16_t AddUserForm(const char16_t* name, LONG cx, LONG cy) {
    vel::platform::spooler::FormRecord form;
    form.name = name;
    form.flags = FORM_USER;
    form.size = {cx, cy};
    form.imageable_area = {0, 0, cx, cy};
    EXPECT_EQ(vel::platform::spooler::AddForm(form), 0u);
    int index = -1;
    vel::platform::spooler::GetForm(name, &index);
    return static_cast<std::uint16_t>(index + 1);
  }

  vel::test::TempDir root_;
  TestOSServices* services_ = nullptr;
  std::unique_ptr<TestDriverObject> object_;
};

}  // namespace vel::test

// The UI driver object: device forms from the resource module, the printer-data write test through
// the administrator handle, capability answers, the driver data file and a reused spare of the
// driver server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GStringAttribute.h"
#include "tests/winnt40/HostFixture.h"
#include "winnt40/GUserModePrinterKey.h"

namespace {

using vel::test::HostFixture;
namespace spooler = vel::platform::spooler;

// Tests how the UI driver object reaches the fake spooler that the host fixture sets up. It
// installs forms from the resource module, finds that module's path, and opens an administrator
// handle when printer data must be written. It also answers device capabilities, finds the driver
// data file, stores the settings record as the printer's default and is reused by the driver
// server for another printer. The helpers narrow wide strings for comparison and search the call
// log. Where a test flips a spooler switch, it turns the switch back off before returning.
std::string Narrow(const RWWString& text) {
  return std::string(text.Data(), text.Data() + text.Length());
}

// Reports whether any logged call starts with the prefix; rfind from position 0 can match only at
// the start of the line.
bool Logged(const std::string& prefix) {
  const std::vector<std::string> log = vel::platform::CallLogSnapshot();
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class UIDriverObjectTest : public HostFixture {};

TEST_F(UIDriverObjectTest, DeviceFormsAreNamedFromTheResourceModule) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
  RWWString module;
  EXPECT_EQ(Narrow(object.GetResourceModuleName(module)), "velres");
  ASSERT_EQ(object.InstallDeviceForms(), 1);
  // The one unmapped medium with a name in the resource module; MaxSize and MinSize have none.
  std::vector<spooler::FormRecord> added;
  // Built-in forms come with the spooler, so any other form here was added by InstallDeviceForms.
  for (const auto& form : spooler::Forms()) {
    if (form.flags != FORM_BUILTIN) {
      added.push_back(form);
    }
  }
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].name == u"Executive (JIS)");
  EXPECT_EQ(added[0].flags, FORM_PRINTER);
  // Form sizes are in thousandths of a millimetre, and the tolerance of 100 allows for rounding of
  // up to 0.1 mm.
  EXPECT_NEAR(added[0].size.cx, 216000, 100);
  EXPECT_NEAR(added[0].size.cy, 330000, 100);
  // A second install finds nothing left to add and returns 0 rather than adding a duplicate.
  EXPECT_EQ(object.InstallDeviceForms(), 0) << "its form now exists";
}

TEST_F(UIDriverObjectTest, WithoutTheNameAttributeTheResourceModuleLiesBesideTheUIModule) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
  // RemoveByKey hands back the removed attribute, so the test deletes it; without the attribute
  // the name is derived from the image path set next.
  delete object.GetPrinterConfiguration()->RemoveByKey(vel::key::kResourceModuleName);
  vel::platform::SetProcessImagePath(u"C:\\drivers\\velui.dll");
  RWWString module;
  // The folder comes from the UI module's path and the file name from the resource base name plus
  // the platform's module suffix.
  EXPECT_EQ(Narrow(object.GetResourceModuleName(module)),
            std::string("C:\\drivers\\velres") + vel::platform::ModuleFileSuffix());
  EXPECT_EQ(Narrow(object.GetConfigurationText(module)), "C:\\drivers\\velui.dll");
}

TEST_F(UIDriverObjectTest, PrinterDataIsWrittenThroughTheAdministratorHandleWhenNeeded) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser"));
  vel::platform::ClearCallLog();
  // The object was opened without full access, so the write test reopens the printer; the log line
  // shows that second OpenPrinterW succeeded.
  ASSERT_EQ(object.CanWritePrinterData(), 1);
  EXPECT_TRUE(Logged("OpenPrinterW(Vel Laser, 0xF000C) = TRUE"));
  EXPECT_EQ(object.GetAdminMode(), 1);
  EXPECT_EQ(object.GetPrinterHandle(), object.GetAdminHandle());
  // The probe value written during the test stays in the printer's data and reads back as 1
  // through the administrator handle.
  EXPECT_EQ(services_->GetPrinterDataNumber(&object, u"RegWriteTest", 0), 1u);
  // Admin mode is turned off before the handle is closed, and afterwards the printer handle falls
  // back to the ordinary one.
  object.SetAdminMode(0);
  object.CloseAdminHandle();
  EXPECT_EQ(object.GetPrinterHandle(), object.GetOrdinaryHandle());
}

TEST_F(UIDriverObjectTest, WhenEvenTheAdministratorCannotWriteTheHandleIsClosed) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser"));
  // A user who is not an administrator gets no administrator handle at all.
  spooler::SetUserIsAdministrator(false);
  EXPECT_EQ(object.CanWritePrinterData(), 0);
  EXPECT_EQ(object.GetAdminHandle(), nullptr);
  spooler::SetUserIsAdministrator(true);
  // When even the administrator cannot write to the store, the handle that was opened is closed
  // again and admin mode stays off.
  spooler::SetStoreReadOnly(true);
  EXPECT_EQ(object.CanWritePrinterData(), 0);
  EXPECT_EQ(object.GetAdminHandle(), nullptr);
  EXPECT_EQ(object.GetAdminMode(), 0);
  spooler::SetStoreReadOnly(false);
}

TEST_F(UIDriverObjectTest, CapabilityAnswersComeFromTheModelAndTheRecord) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
  EXPECT_EQ(object.CapCopies(), 999);
  EXPECT_EQ(object.CapDuplex(), 1);
  EXPECT_EQ(object.CapSize(), 220);
  // CapSize plus CapExtra, 220 + 2664 = 2884, is the record length that the default devmode test
  // below stores.
  EXPECT_EQ(object.CapExtra(), 2664);
  EXPECT_EQ(object.CapSpecVersion(), 0x401);
  EXPECT_EQ(object.CapDriverVersion(), 14);
  EXPECT_EQ(object.CapFields(), 0x11800);
  EXPECT_EQ(object.CapNotSupported(), -1);
  std::int32_t resolutions[6] = {};
  // Three resolutions are filled in as x, y pairs: 300 x 300, 600 x 600 and 1200 x 600.
  ASSERT_EQ(object.CapResolutions(resolutions), 3);
  EXPECT_EQ(std::vector<std::int32_t>(resolutions, resolutions + 6),
            (std::vector<std::int32_t>{300, 300, 600, 600, 1200, 600}));
  // Trays 1 and 2, automatic selection, the middle tray and Tray 1 fed by hand.
  WORD bins[5] = {};
  ASSERT_EQ(object.CapBins(bins), 5);
  EXPECT_EQ(std::vector<WORD>(bins, bins + 5), (std::vector<WORD>{257, 258, 7, 261, 262}));
  char16_t names[5 * 24] = {};
  ASSERT_EQ(object.CapBinNames(names), 5);
  // Each bin name takes a fixed slot of 24 characters, so slot 2 is the third bin, 7, which the
  // earlier comment calls automatic selection.
  EXPECT_EQ(std::u16string(names + 2 * 24), u"Auto Select");
  // The largest custom size: 215.9 x 355.6 mm in tenths of a millimetre.
  const auto extent = static_cast<std::uint32_t>(object.CapMaxExtent());
  // The extent packs the width into the low 16 bits and the height into the high 16 bits.
  EXPECT_NEAR(static_cast<int>(extent & 0xFFFF), 2159, 1);
  EXPECT_NEAR(static_cast<int>(extent >> 16), 3556, 1);
  EXPECT_EQ(object.CapOrientation(), 90);
  WORD papers[24] = {};
  POINTL sizes[24] = {};
  ASSERT_EQ(object.CapPapers(papers), 24);
  ASSERT_EQ(object.CapPaperSizes(sizes), 24);
  EXPECT_EQ(papers[0], 1);
  EXPECT_EQ(sizes[0].x, 2159);
  EXPECT_EQ(sizes[0].y, 2794);
  // A raw index answers like the named calls: 18 as CapCopies, 17 as CapOrientation, and the
  // unknown 99 gives the -1 of CapNotSupported.
  EXPECT_EQ(object.DeviceCapabilities(nullptr, nullptr, 18, nullptr, nullptr), 999);
  EXPECT_EQ(object.DeviceCapabilities(nullptr, nullptr, 99, nullptr, nullptr), -1);
  EXPECT_EQ(object.DeviceCapabilities(nullptr, nullptr, 17, nullptr, nullptr), 90);
}

TEST_F(UIDriverObjectTest, TheDriverDataFileComesFromThePrintersDriver) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser"));
  RWWString name;
  EXPECT_EQ(Narrow(object.GetDriverDataFile(name)), data_file_);
  // With no handle, the object finds the driver through the printer's name.
  GUIDriverObject& by_name = MakeObject(nullptr);
  EXPECT_EQ(Narrow(by_name.GetDriverDataFile(name)), data_file_);
  // A printer the spooler does not know leaves the name empty instead of failing.
  GUIDriverObject& unknown = MakeObject(nullptr, u"Nobody");
  EXPECT_EQ(unknown.GetDriverDataFile(name).Length(), 0u);
}

TEST_F(UIDriverObjectTest, TheSettingsRecordBecomesThePrintersDefault) {
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
  ASSERT_EQ(object.Initialise(nullptr), 1);
  object.GetDocumentSettings()->GetRecord()->dmCopies = 4;
  ASSERT_EQ(object.SetPrinterDefaultDevMode(), 1);
  const auto stored = spooler::GetPrinter(u"Vel Laser");
  ASSERT_TRUE(stored.has_value());
  // The stored devmode is the public part and the driver's extra part together, 220 + 2664 bytes.
  ASSERT_EQ(stored->devmode.size(), 2884u);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(stored->devmode.data())->dmCopies, 4);
}

TEST_F(UIDriverObjectTest, AReusedSpareWritesPrinterDataToTheNewPrinter) {
  AddPrinter(u"Vel Laser 2");
  auto* server = new GDriverServer;
  std::uint32_t first = 0;
  HANDLE one = Open(u"Vel Laser", PRINTER_ALL_ACCESS);
  HANDLE two = Open(u"Vel Laser 2", PRINTER_ALL_ACCESS);
  GUIDriverInterface* ui =
      server->OpenUIDriver(new GUserModePrinterKey(one, u"Vel Laser", u"vel-laser", u"LPT1:"),
                           &first);
  ASSERT_NE(ui, nullptr);
  GUIDriverObject* spare = &ui->DriverObject();
  // This opens an administrator handle on the first printer, which the reused object must not keep
  // writing to.
  ASSERT_EQ(ui->CanWritePrinterData(), 1);
  // Closing keeps the object as a spare, and the next open takes it.
  server->CloseUIDriver(first);
  std::uint32_t second = 0;
  ui = server->OpenUIDriver(new GUserModePrinterKey(two, u"Vel Laser 2", u"vel-laser", u"LPT1:"),
                            &second);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(&ui->DriverObject(), spare) << "the spare is taken";
  // The reused object now holds the second printer's handle, so the value written next goes only
  // to Vel Laser 2.
  EXPECT_EQ(ui->GetPrinterHandle(), two);
  ASSERT_EQ(services_->SetPrinterDataNumber(&ui->DriverObject(), u"Written", 5), 1);
  spooler::PrinterDataValue value;
  EXPECT_EQ(spooler::GetPrinterDataValue(u"Vel Laser 2", u"Written", &value), ERROR_SUCCESS);
  EXPECT_EQ(spooler::GetPrinterDataValue(u"Vel Laser", u"Written", &value), ERROR_FILE_NOT_FOUND);
  server->CloseUIDriver(second);
  // The driver server is deleted before the printer handles it was given are closed.
  vel::DeleteDriverServer();
  ClosePrinter(one);
  ClosePrinter(two);
}

}  // namespace

// The render module's printer key.
#include <gtest/gtest.h>

#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GPrinterHandleRecord.h"

namespace {

using vel::test::WinntTest;
namespace spooler = vel::platform::spooler;

class GPrinterHandleRecordTest : public WinntTest {
 protected:
  void SetUp() override {
    WinntTest::SetUp();
    // Both printers are opened for each test and closed in TearDown before the base fixture's
    // teardown runs.
    office_ = spooler::OpenPrinterHandle(u"Office", 8);
    annex_ = spooler::OpenPrinterHandle(u"Annex", 8);
  }
  void TearDown() override {
    spooler::ClosePrinterHandle(office_);
    spooler::ClosePrinterHandle(annex_);
    WinntTest::TearDown();
  }
  // Distinct HDEV values made from the addresses of cells_; only their identity is compared.
  HDEV Device(int n) { return reinterpret_cast<HDEV>(&cells_[n]); }

  HANDLE office_ = nullptr;
  HANDLE annex_ = nullptr;
  char cells_[2] = {};
};

TEST_F(GPrinterHandleRecordTest, TakesTheNamesFromTheEngineAfterASizeProbe) {
  // The log is cleared so that only the constructor's engine calls are counted, and there must be
  // exactly two.
  vel::platform::ClearCallLog();
  const GPrinterHandleRecord key(office_, RWWString(), Device(0));
  EXPECT_TRUE(key.PrinterName() == u"Office");
  EXPECT_TRUE(key.DriverName() == u"Vel Laser 4000");
  EXPECT_TRUE(key.PortName() == u"LPT1:");
  EXPECT_EQ(key.GetPrinterHandle(), office_);
  EXPECT_EQ(key.GetHdev(), Device(0));
  const std::vector<std::string> log = vel::platform::CallLogSnapshot();
  ASSERT_EQ(log.size(), 2u);
  // The first EngGetPrinter call is the size probe and is logged as failing; the second, with a
  // buffer, must succeed.
  EXPECT_EQ(log[0].rfind("EngGetPrinter(2, 0) = FALSE, 122", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("EngGetPrinter(2, ", 0), 0u);
  EXPECT_NE(log[1].find("= TRUE"), std::string::npos) << log[1];

  // A given device name wins over the engine's printer name.
  const GPrinterHandleRecord named(office_, RWWString(u"Front desk"), Device(0));
  EXPECT_TRUE(named.PrinterName() == u"Front desk");
  // The given name replaces only the printer name; the driver name still comes from the engine.
  EXPECT_TRUE(named.DriverName() == u"Vel Laser 4000");
}

TEST_F(GPrinterHandleRecordTest, AFailingEngineLeavesOnlyTheGivenName) {
  // Failing the probe leaves driver and port empty and the printer name only as given.
  vel::platform::FailCalls("EngGetPrinter", 0, 1);
  const GPrinterHandleRecord failed(office_, RWWString(u"Front desk"), Device(0));
  EXPECT_TRUE(failed.PrinterName() == u"Front desk");
  EXPECT_EQ(failed.DriverName().Length(), 0u);
  EXPECT_EQ(failed.PortName().Length(), 0u);
  // The probe passes but the read fails.
  vel::platform::FailCalls("EngGetPrinter", 1, 1);
  // With the read failing and no given name, both the printer and the driver name are empty.
  const GPrinterHandleRecord half(office_, RWWString(), Device(0));
  EXPECT_EQ(half.PrinterName().Length(), 0u);
  EXPECT_EQ(half.DriverName().Length(), 0u);
  // With a null handle only the given name is kept.
  const GPrinterHandleRecord none(nullptr, RWWString(u"x"), nullptr);
  EXPECT_TRUE(none.PrinterName() == u"x");
  EXPECT_EQ(none.DriverName().Length(), 0u);
}

TEST_F(GPrinterHandleRecordTest, SamePrinterNeedsTheSameDeviceAndNamesSameDriverTheDriverName) {
  const GPrinterHandleRecord office(office_, RWWString(), Device(0));
  const GPrinterHandleRecord copy(office);
  const GPrinterHandleRecord office_other_device(office_, RWWString(), Device(1));
  const GPrinterHandleRecord annex(annex_, RWWString(), Device(0));
  const GPrinterHandleRecord renamed(office_, RWWString(u"Front desk"), Device(0));
  EXPECT_EQ(office.IsSamePrinter(copy), 1);
  // IsSamePrinter also compares the device: the same handle on another device is not the same
  // printer.
  EXPECT_EQ(office.IsSamePrinter(office_other_device), 0);
  EXPECT_EQ(office.IsSamePrinter(annex), 0);  // another port
  // A different printer name alone also makes the records differ.
  EXPECT_EQ(office.IsSamePrinter(renamed), 0);
  // IsSameDriver looks at driver names, so Annex and the other device both match.
  EXPECT_EQ(office.IsSameDriver(annex), 1);
  EXPECT_EQ(office.IsSameDriver(office_other_device), 1);
  // An empty default record has no driver name and does not match.
  EXPECT_EQ(office.IsSameDriver(GPrinterHandleRecord()), 0);
}

}  // namespace

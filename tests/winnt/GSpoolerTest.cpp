// The spooler output port and its provider.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GProviderRegistry.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "rw/RWCString.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GKernelModeOSServices.h"
#include "winnt/GSpoolerPort.h"
#include "winnt/GSpoolerProvider.h"

namespace {

using vel::test::BoundPrinter;
namespace spooler = vel::platform::spooler;

// Copies each character of the text into one BYTE, so expected output can be compared with what
// spooler::OutputBytes returns.
std::vector<BYTE> Bytes(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

using GSpoolerTest = vel::test::OfficeTest;

TEST_F(GSpoolerTest, BytesReachThePrintersOutputFileExactly) {
  const std::string path = root_.File("job.prn");
  // The printer's output is sent to a file, so every byte the port writes can be read back once
  // the handle is closed.
  ASSERT_TRUE(spooler::SetOutputFile(office_->handle, path));
  std::string expected;
  {
    GSpoolerPort port(office_->handle, u"LPT1:");
    ASSERT_EQ(port.JobStart(u"report", 0), 0);
    std::uint32_t written = 0;
    // All 256 byte values go out one at a time, zero and bytes above 0x7F included, so a dropped
    // or altered byte shows up as a mismatch.
    for (int i = 0; i < 256; ++i) {
      const char byte = static_cast<char>(i);
      ASSERT_EQ(port.WriteRaw(&byte, 1, &written), 0);
      EXPECT_EQ(written, 1u);
      expected += byte;
    }
    // WriteString counts the 15 characters of the sequence (9 for the escape part, 6 for
    // "@PJL\r\n") and no terminating zero.
    ASSERT_EQ(port.WriteString("\x1B%-12345X@PJL\r\n", &written), 0);
    EXPECT_EQ(written, 15u);
    expected += "\x1B%-12345X@PJL\r\n";
    ASSERT_EQ(port.JobEnd(), 0);
  }
  // The port has left scope before this point; the handle is then closed and cleared so nothing
  // later uses it, and the file is read only after the close.
  spooler::ClosePrinterHandle(office_->handle);
  office_->handle = nullptr;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            expected);
}

TEST_F(GSpoolerTest, JobFramingIsTheBasePortsPjl) {
  GSpoolerPort port(office_->handle, u"LPT1:");
  EXPECT_TRUE(port.IsUsable());
  ASSERT_EQ(port.JobStart(u"abc", 1), 0);
  EXPECT_TRUE(port.IsUsable());
  // The start frame is 30 bytes: 9 for the escape sequence and 21 for the PJL JOB line with the
  // quoted name "abc" and CRLF.
  const std::vector<BYTE> start = Bytes("\x1B%-12345X@PJL JOB NAME=\"abc\"\r\n");
  EXPECT_EQ(start.size(), 30u);
  // Right after JobStart the output holds the start frame and nothing else.
  EXPECT_EQ(spooler::OutputBytes(office_->handle), start);
  ASSERT_EQ(port.JobEnd(), 0);
  std::vector<BYTE> whole = start;
  // JobEnd appends an EOJ line with the same name and a final escape sequence, so the output is
  // both frames in order.
  const std::vector<BYTE> end = Bytes("\x1B%-12345X@PJL EOJ NAME=\"abc\"\r\n\x1B%-12345X");
  whole.insert(whole.end(), end.begin(), end.end());
  EXPECT_EQ(spooler::OutputBytes(office_->handle), whole);
  port.Close();
  EXPECT_FALSE(port.IsUsable());
}

TEST_F(GSpoolerTest, WriteStatusesAndTheCountWritten) {
  GSpoolerPort port(office_->handle, u"LPT1:");
  // The count is preset to 77 before each write, so every check proves the port overwrote it.
  std::uint32_t written = 77;
  EXPECT_EQ(port.WriteRaw("", 0, &written), 0);
  EXPECT_EQ(written, 0u);

  // With the store taking only 3 bytes, the port answers status 5, counts the 3 bytes and leaves
  // only "abc" in the output.
  spooler::SetShortWriteAfter(3);
  written = 77;
  EXPECT_EQ(port.WriteRaw("abcdef", 6, &written), 5);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(spooler::OutputBytes(office_->handle), Bytes("abc"));
  // -1 turns the short-write limit off again, so later writes go out whole.
  spooler::SetShortWriteAfter(-1);

  // A failing EngWritePrinter call also answers 5, with nothing counted as written.
  vel::platform::FailCalls("EngWritePrinter", 0, 1);
  written = 77;
  EXPECT_EQ(port.WriteRaw("gh", 2, &written), 5);
  EXPECT_EQ(written, 0u);
}

// A port without a printer handle still tells the caller that nothing was written.
TEST_F(GSpoolerTest, RegressionNoHandleAnswersOneWithWrittenZero) {
  // A port with a null handle answers 1, not the 5 of a failed write, and still sets the count to
  // 0.
  GSpoolerPort port(nullptr, u"LPT1:");
  std::uint32_t written = 77;
  EXPECT_EQ(port.WriteRaw("abc", 3, &written), 1);
  EXPECT_EQ(written, 0u);
}

TEST_F(GSpoolerTest, ServicesMakeThePortOfTheSessionsPrinter) {
  // The services build the port from the session's device; it must be a GSpoolerPort on the office
  // printer handle, named LPT1:.
  std::unique_ptr<GOutputPort> port(services_->CreateOutputPort(office_->device.get(), nullptr, 0));
  auto* spooler_port = dynamic_cast<GSpoolerPort*>(port.get());
  ASSERT_NE(spooler_port, nullptr);
  EXPECT_EQ(spooler_port->GetPrinterHandle(), office_->handle);
  EXPECT_TRUE(port->GetName() == u"LPT1:");
  // Without a device the services still return a port, and its writes answer 1 like a port without
  // a handle.
  std::unique_ptr<GOutputPort> none(services_->CreateOutputPort(nullptr, nullptr, 0));
  ASSERT_NE(none, nullptr);
  std::uint32_t written = 77;
  EXPECT_EQ(none->WriteRaw("x", 1, &written), 1);
}

TEST_F(GSpoolerTest, BasicSpoolerOpensOutputChannelsOnly) {
  GSpoolerProvider provider;
  EXPECT_EQ(provider.GetProviderFlags(), 3u);
  GProviderRegistry& registry = GProviderRegistry::Instance();
  // Registered under kSpoolerProviderName, the provider is found by the name "Basic Spooler".
  ASSERT_EQ(registry.Register(&provider, vel::kSpoolerProviderName), 0);
  EXPECT_EQ(registry.FindByName("Basic Spooler"), &provider);
  // Each mask from 0 to 3 opens a spooler port on the session's printer.
  for (const std::uint32_t mask : {0u, 1u, 2u, 3u}) {
    std::unique_ptr<GOutputPort> port(
        registry.OpenOutputChannel(office_->device.get(), nullptr, mask));
    auto* spooler_port = dynamic_cast<GSpoolerPort*>(port.get());
    ASSERT_NE(spooler_port, nullptr) << mask;
    EXPECT_EQ(spooler_port->GetPrinterHandle(), office_->handle);
  }
  // Masks 0x10000 and 4 open no output channel, and 0x10000 opens no status channel either.
  EXPECT_EQ(registry.OpenOutputChannel(office_->device.get(), nullptr, 0x10000), nullptr);
  EXPECT_EQ(registry.OpenOutputChannel(office_->device.get(), nullptr, 4), nullptr);
  EXPECT_EQ(registry.OpenStatusChannel(office_->device.get(), nullptr, 0x10000), nullptr);
  // Once unregistered, even mask 0 finds no provider.
  EXPECT_EQ(registry.Unregister(vel::kSpoolerProviderName), 0);
  EXPECT_EQ(registry.OpenOutputChannel(office_->device.get(), nullptr, 0), nullptr);
}

TEST_F(GSpoolerTest, ProviderStoredFormRoundTrips) {
  const GSpoolerProvider provider(9);
  EXPECT_EQ(provider.StoredByteCount(), 20u);  // root part 12, two version words
  // The provider is a kind of both the spooler provider and the status provider, but IsA names
  // only the spooler provider class.
  EXPECT_TRUE(provider.IsKindOf(vel::classid::kGSpoolerProvider));
  EXPECT_TRUE(provider.IsKindOf(vel::classid::kGStatusProvider));
  EXPECT_EQ(provider.IsA(), vel::classid::kGSpoolerProvider);
  // The sample's factory builds a new provider with the same argument 9 for each round trip that
  // CheckEveryCarrier runs.
  const vel::test::FwSample sample{"spooler provider", [] { return new GSpoolerProvider(9); }, {}};
  vel::test::CheckEveryCarrier(sample);
}

}  // namespace

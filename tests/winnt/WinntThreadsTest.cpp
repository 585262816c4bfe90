// Several printers used at once from several threads: printer data and output ports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/GProviderRegistry.h"
#include "framework/output/GOutputPort.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GKernelModeOSServices.h"
#include "winnt/GSpoolerProvider.h"

namespace {

using vel::test::BoundPrinter;
using vel::test::WinntTest;
namespace spooler = vel::platform::spooler;

// Each of the eight threads binds its own printer and runs twenty rounds against it.
constexpr int kThreads = 8;
constexpr int kRounds = 20;

std::u16string PrinterName(int index) {
  // One character is added after '0', so the names run from "Printer 0" to "Printer 7" for the
  // eight threads.
  return u"Printer " + std::u16string(1, static_cast<char16_t>(u'0' + index));
}

class WinntThreadsTest : public WinntTest {
 protected:
  void SetUp() override {
    WinntTest::SetUp();
    StartModule();
    // All eight printers share the driver and port "LPT1:", so only their handles keep one
    // thread's output apart from another's.
    for (int i = 0; i < kThreads; ++i) {
      spooler::PrinterRecord printer;
      printer.name = PrinterName(i);
      printer.driver_name = u"Vel Laser 4000";
      printer.port_name = u"LPT1:";
      ASSERT_TRUE(spooler::PutPrinter(printer));
    }
    // The spooler provider is registered once for the whole fixture so that every thread can open
    // output channels through the registry; Register must answer 0.
    ASSERT_EQ(GProviderRegistry::Instance().Register(&provider_, vel::kSpoolerProviderName), 0);
  }
  void TearDown() override {
    // Unregistering before the base tear-down stops the runtime and checks the ledgers leaves the
    // registry without a pointer to the member provider.
    static_cast<void>(GProviderRegistry::Instance().Unregister(vel::kSpoolerProviderName));
    WinntTest::TearDown();
  }

  GSpoolerProvider provider_;
};

// Each thread writes its own printer's data and job; what each printer holds afterwards is exactly
// its own thread's.
TEST_F(WinntThreadsTest, PrinterDataAndPortsOfDifferentPrintersAtOnce) {
  // Each thread writes only its own slot of these vectors, and they are read only after every
  // join, so they need no lock.
  std::vector<std::string> failures(kThreads);
  std::vector<std::vector<BYTE>> outputs(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      BoundPrinter printer(PrinterName(t));
      GDeviceSession* session = printer.device.get();
      std::string& failure = failures[t];
      // A thread stops after the first round that records a failure, so the message names the
      // first thing that went wrong.
      for (int round = 0; round < kRounds && failure.empty(); ++round) {
        // Thread 3 in round 5 writes 3005; the block is filled with the thread index, so its byte
        // 299 shows which thread wrote it.
        const std::uint32_t number = static_cast<std::uint32_t>(t * 1000 + round);
        const std::vector<std::uint8_t> block(300, static_cast<std::uint8_t>(t));
        if (services_->SetPrinterDataNumber(session, u"Round", number) != 1 ||
            services_->SetPrinterDataBinary(session, u"Block", block.data(), 300) != 1) {
          failure = "write failed";
        }
        // The buffer is larger than the 300 bytes stored, so the size that comes back shows the
        // stored length and not the buffer's.
        std::vector<std::uint8_t> back(496);
        std::uint32_t size = 0;
        if (services_->GetPrinterDataNumber(session, u"Round", 0) != number ||
            services_->GetPrinterDataBinary(session, u"Block", back.data(), 496, &size) != 1 ||
            size != 300 || back[299] != t) {
          failure = "read back another value";
        }
        // Random is called each round so that it also runs on all threads at once; its value is
        // not checked.
        static_cast<void>(services_->Random());
        std::unique_ptr<GOutputPort> port(
            GProviderRegistry::Instance().OpenOutputChannel(session, nullptr, 0));
        // Each round writes the thread's letter and the round number, so thread 2's output starts
        // 'C', 0, 'C', 1 and ends 40 bytes long.
        const char bytes[2] = {static_cast<char>('A' + t), static_cast<char>(round)};
        std::uint32_t written = 0;
        if (port == nullptr || port->WriteRaw(bytes, 2, &written) != 0 || written != 2) {
          failure = "port write failed";
        }
      }
      // The output is read inside the thread, while the bound printer still holds its handle open.
      outputs[t] = spooler::OutputBytes(printer.handle);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], "") << "thread " << t;
    ASSERT_EQ(outputs[t].size(), 2u * kRounds) << t;
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(outputs[t][2 * round], 'A' + t);
      EXPECT_EQ(outputs[t][2 * round + 1], round);
    }
    spooler::PrinterDataValue value;
    ASSERT_EQ(spooler::GetPrinterDataValue(PrinterName(t), u"Round", &value), ERROR_SUCCESS);
    // The last round's number is the one left, read from the low two bytes: thread 7 leaves 7000 +
    // 19 = 7019, which fits in those two bytes.
    EXPECT_EQ(value.bytes[0] | value.bytes[1] << 8, t * 1000 + kRounds - 1);
  }
}

}  // namespace

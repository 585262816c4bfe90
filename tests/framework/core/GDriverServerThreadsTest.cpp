// The driver server under threads: opening, finding and closing on both tables while another
// thread frees memory and releases spares (every object is deleted exactly once), and jobs printed
// at once through devices of one printer, of printers of one driver and of another driver, whose
// bytes are those each job gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "framework/core/GDriverServer.h"
#include "framework/core/GRenderDevice.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/FwOutputSinks.h"
#include "tests/support/FwTestObjects.h"
#include "tests/support/FwTestProviders.h"
#include "tests/support/FwTestRenderDevice.h"
#include "tests/support/TempDir.h"
#include "tools/veldata/DriverData.h"

namespace vel::test {
namespace {

// The model's driver data file, its chain ending in `language`.
bool WriteModel(const std::string& file, vel::data::Language language) {
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel, language));
  return model != nullptr && vel::data::WriteDriverData(*model, file);
}

// Runs `work(t)` on `threads` threads, t = 0 to threads - 1, while one more thread runs
// `beside()` over and over until they are all done.
template <typename Work, typename Beside>
void RunBeside(int threads, const Work& work, const Beside& beside) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done.load()) {
      beside();
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&work, t] { work(t); });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  done.store(true);
  other.join();
}

TEST(DriverServerThreads, OpenFindAndCloseOnBothTablesWhileMemoryIsFreed) {
  RegisterFrameworkTestClasses();
  TempDir root;
  vel::platform::SetPlatformRoot(root.Path().string());
  vel::platform::spooler::OpenStore((root.Path() / "state").string());
  const std::string file = root.File("laser.dat");
  ASSERT_TRUE(WriteModel(file, vel::data::Language::kPclXl));
  const std::u16string printers[] = {u"Laser 1", u"Laser 2"};
  for (const std::u16string& name : printers) {
    ASSERT_TRUE(PutTestPrinter(name, u"vel-laser", file));
  }
  auto* services = new BothKindsServices;
  services->make_render_device = [](const GPrinterKey& key) -> GDeviceSession* {
    return new TestRenderDevice(key);
  };
  services->make_ui_driver = [](const GPrinterKey& key) -> GDeviceSession* {
    return new TestUIObject(key);
  };
  const int render_live = TestRenderDevice::live.load();
  const int ui_live = TestUIObject::live.load();
  GDriverServer* server = CreateDriverServer();
  ASSERT_NE(server, nullptr);

  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::atomic<int> mismatches{0};
  auto work = [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      const std::u16string& printer = printers[(t + round) % 2];
      std::uint32_t render_cookie = 0;
      GRenderDevice* device =
          server->OpenRenderDriver(new TestPrinterKey(printer, u"vel-laser"), &render_cookie);
      std::uint32_t ui_cookie = 0;
      server->OpenUIDriver(new TestPrinterKey(printer, u"vel-laser"), &ui_cookie);
      if (device == nullptr || server->FindRenderDriver(render_cookie) != device ||
          device->GetCookie() != render_cookie || ui_cookie == 0) {
        mismatches.fetch_add(1);
      }
      std::uint32_t found = 0;
      if (server->FindRenderCookie(device, &found) != 1 || found != render_cookie) {
        mismatches.fetch_add(1);
      }
      server->CloseRenderDriver(render_cookie);
      server->CloseUIDriver(ui_cookie);
    }
  };
  RunBeside(kThreads, work, [server] {
    server->FreeMemory();
    server->ReleaseSpares();
  });
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(server->RenderCount(), 0u);
  EXPECT_EQ(server->UICount(), 0u);

  vel::DeleteDriverServer();
  EXPECT_EQ(TestRenderDevice::live.load(), render_live);
  EXPECT_EQ(TestUIObject::live.load(), ui_live);
  vel::DeleteOSServices();
  vel::platform::spooler::ResetStore();
}

// The bytes of the job the calling thread prints: its output ports write here.
thread_local Bytes* t_job_bytes = nullptr;

// A port that hands its bytes to the printing thread's job when the printer deletes it at the
// document end.
class JobPort : public MemoryOutputPort {
 public:
  explicit JobPort(Bytes* job) : job_(job) {}
  ~JobPort() override {
    if (job_ != nullptr) {
      *job_ = bytes();
    }
  }

 private:
  Bytes* job_;
};

struct JobPrinter {
  std::u16string name;
  std::u16string driver;
};

// Opens a device of `printer`, prints a two-page job with `copies` copies (a rectangle on each
// page) and closes the device; the job's bytes, or none when a step failed.
Bytes PrintJob(GDriverServer& server, const JobPrinter& printer, std::int16_t copies) {
  Bytes bytes;
  t_job_bytes = &bytes;
  std::uint32_t cookie = 0;
  GRenderDevice* device =
      server.OpenRenderDriver(new TestPrinterKey(printer.name, printer.driver), &cookie);
  bool sound = device != nullptr;
  if (sound) {
    device->ResetJob();
    std::int16_t granted = 0;
    device->SetCopyCount(copies, &granted);
    device->SetJobNames(RWWString(u"Two pages"), RWWString(printer.name.c_str()));
    device->SetDocumentPending(1);
    for (int page = 0; page < 2 && sound; ++page) {
      device->SetPagePending(1);
      const auto right = static_cast<std::int16_t>(300 + page);
      sound = device->SendGraphic(new GRectangleGraphic(GRect{100, 100, right, 400},
                                                        new GGraphicBundle, 0)) == 0 &&
              device->SendCommand(device->MakePageEnd()) == 0;
    }
    sound = sound && device->SendCommand(device->MakeDocumentEnd()) == 0;
    server.CloseRenderDriver(cookie);
  }
  t_job_bytes = nullptr;
  return sound ? bytes : Bytes();
}

TEST(DriverServerThreads, JobsThroughDevicesOfOneAndOfOtherPrintersGiveTheBytesTheyGiveAlone) {
  RegisterFrameworkTestClasses();
  TempDir root;
  vel::platform::SetPlatformRoot(root.Path().string());
  vel::platform::spooler::OpenStore((root.Path() / "state").string());
  const std::string laser = root.File("laser.dat");
  const std::string script = root.File("script.dat");
  ASSERT_TRUE(WriteModel(laser, vel::data::Language::kPclXl));
  ASSERT_TRUE(WriteModel(script, vel::data::Language::kPostScript));
  const JobPrinter printers[] = {
      {u"Laser 1", u"vel-laser"}, {u"Laser 2", u"vel-laser"}, {u"Script 1", u"vel-script"}};
  ASSERT_TRUE(PutTestPrinter(printers[0].name, printers[0].driver, laser));
  ASSERT_TRUE(PutTestPrinter(printers[1].name, printers[1].driver, laser));
  ASSERT_TRUE(PutTestPrinter(printers[2].name, printers[2].driver, script));
  auto* services = new BothKindsServices;
  services->make_render_device = [](const GPrinterKey& key) -> GDeviceSession* {
    return new TestRenderDevice(key);
  };
  TestProvider provider(3);
  provider.MakeOutput(
      [](const TestProvider::Request&) -> GOutputPort* { return new JobPort(t_job_bytes); });
  {
    ScopedRegistration registration(&provider, "Basic Spooler");
    ASSERT_EQ(registration.Result(), 0);
    GDriverServer* server = CreateDriverServer();
    ASSERT_NE(server, nullptr);

    // Each printer's jobs of 1, 2 and 3 copies, one at a time.
    constexpr std::int16_t kCopies[] = {1, 2, 3};
    std::map<std::pair<int, std::int16_t>, Bytes> alone;
    for (int p = 0; p < 3; ++p) {
      for (const std::int16_t copies : kCopies) {
        Bytes& bytes = alone[{p, copies}];
        bytes = PrintJob(*server, printers[p], copies);
        ASSERT_GT(bytes.size(), 200u) << p << " " << copies;
      }
    }
    // The copies reach the job: the bytes differ.
    ASSERT_NE(alone.at({0, 1}), alone.at({0, 2}));
    ASSERT_NE(alone.at({2, 1}), alone.at({2, 3}));

    // The same jobs at once: jobs of one printer run side by side with other copies, closed
    // devices wait as spares for the next printer of their driver, and another thread keeps
    // releasing the spares.
    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::atomic<int> jobs{0};
    std::atomic<int> different{0};
    auto work = [&](int t) {
      for (int round = 0; round < kRounds; ++round) {
        const int p = (t + round) % 3;
        const std::int16_t copies = kCopies[(t + 2 * round) % 3];
        if (PrintJob(*server, printers[p], copies) != alone.at({p, copies})) {
          different.fetch_add(1);
        }
        jobs.fetch_add(1);
      }
    };
    RunBeside(kThreads, work, [server] { server->ReleaseSpares(); });
    EXPECT_EQ(jobs.load(), kThreads * kRounds);
    EXPECT_EQ(different.load(), 0);
    EXPECT_EQ(server->RenderCount(), 0u);
    vel::DeleteDriverServer();
  }
  vel::DeleteOSServices();
  vel::platform::spooler::ResetStore();
}

}  // namespace
}  // namespace vel::test

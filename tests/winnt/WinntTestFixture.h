// The fixture of the render module's library tests: a fresh platform root and printer store with
// two stand-in printers, clear switches and ledgers, and (optionally) the module's runtime and
// services. Each test ends with a check that the engine's ledgers hold no fault.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include "framework/core/GRenderDevice.h"
#include "platform/engine/winddi.h"
#include "tests/support/ByteMatch.h"
#include "tests/support/TempDir.h"
#include "winnt/GPrinterHandleRecord.h"

class GDeviceNT40;
class GKernelModeOSServices;

namespace vel::test {

// A render device whose printer key is a copy of the record it was made with, as the module's
// device hands out.
class KeyedRenderDevice : public GRenderDevice {
 public:
  explicit KeyedRenderDevice(const GPrinterHandleRecord& key);
  GAttributeComposite* CreateDefaultAttributes() override { return nullptr; }
  GAttributeComposite* CreateAttributeGroup() override { return nullptr; }
  GPrinterKey* GetPrinterKey() override;
  GAttributeComposite* DelegateToOwner() override { return nullptr; }
  std::uint16_t EnsureDocumentStarted() override { return 0; }

 private:
  GPrinterHandleRecord key_;
};

// One stand-in printer opened for the engine: its handle, a device handle bound to it, and a render
// device keyed by both.
struct BoundPrinter {
  BoundPrinter(const std::u16string& name);
  ~BoundPrinter();
  BoundPrinter(const BoundPrinter&) = delete;
  BoundPrinter& operator=(const BoundPrinter&) = delete;

  HDEV Hdev() { return reinterpret_cast<HDEV>(&device_cell); }

  HANDLE handle = nullptr;
  char device_cell = 0;  // its address stands for the engine device handle
  std::unique_ptr<KeyedRenderDevice> device;
};

class WinntTest : public ::testing::Test {
 protected:
  // The printers "Office" (driver "Vel Laser 4000", port "LPT1:", data file
  // "C:\drivers\vel4000.dat") and "Annex" (the same driver, port "LPT2:").
  void SetUp() override;
  void TearDown() override;

  // Starts the runtime (the tear-down stops it) and makes the services.
  void StartModule();

  vel::test::TempDir root_;
  GKernelModeOSServices* services_ = nullptr;
  bool runtime_started_ = false;
};

// The module started, with the printer "Office" bound to a render device.
class OfficeTest : public WinntTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  GDeviceSession* Office() { return office_->device.get(); }

  std::unique_ptr<BoundPrinter> office_;
};

// The printer "Office" of the PCL XL model in a fresh printer store under `root`, bound to a
// device handle, with the render module started (EnableDriver) and a render device of it opened;
// all undone in reverse at destruction. `device` is null when a step failed.
struct ModelDevice {
  explicit ModelDevice(const std::filesystem::path& root);
  ~ModelDevice();
  ModelDevice(const ModelDevice&) = delete;
  ModelDevice& operator=(const ModelDevice&) = delete;

  HDEV Hdev() { return reinterpret_cast<HDEV>(&hdev_cell); }

  HANDLE printer = nullptr;
  char hdev_cell = 0;  // its address stands for the engine device handle
  std::uint32_t cookie = 0;
  bool started = false;
  GDeviceNT40* device = nullptr;  // held by the driver server
};

// A DEVMODE of the paper size (DMPAPER_ number), resolution and orientation (1 portrait).
std::vector<BYTE> Devmode(SHORT paper, SHORT dpi, SHORT orientation = 1);

// The PCL XL stream of a PJL-framed job: the bytes between the envelope's ENTER LANGUAGE line
// and the closing universal exit; empty when either is missing.
Bytes XlStreamOf(const std::vector<BYTE>& job);

}  // namespace vel::test

// The fixture of the tests of velui's exported functions: a stand-in printer "Vel Laser" of the
// model "vel-laser" whose configuration module is velui, the module loaded through the loader (its
// entry runs), and helpers for records and document DCs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformTypes.h"
#include "tests/support/TempDir.h"

namespace vel::test {

inline constexpr char16_t kVeluiPrinter[] = u"Vel Laser";
inline std::u16string_view kVeluiPrinterView() { return kVeluiPrinter; }

class VeluiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the fixture printer (administer access when asked); closed at tear-down.
  HANDLE OpenPrinter(bool administer = false);
  // The printer's default record as the module writes it (2884 bytes).
  std::vector<std::uint8_t> DefaultRecord();
  DEVMODEW* AsRecord(std::vector<std::uint8_t>& bytes) {
    return reinterpret_cast<DEVMODEW*>(bytes.data());
  }
  // A wide copy the exports may take as LPWSTR.
  static std::u16string Name() { return kVeluiPrinter; }

  vel::test::TempDir root_;
  HMODULE velui_ = nullptr;
  std::vector<HANDLE> opened_;
};

}  // namespace vel::test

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
#include "platform/win32/user/ScriptedUser.h"
#include "tests/support/TempDir.h"

class GPropertyPage;
class MPersistentComposite;

namespace vel::test {

inline constexpr char16_t kVeluiPrinter[] = u"Vel Laser";
inline std::u16string_view kVeluiPrinterView() { return kVeluiPrinter; }

class VeluiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Called with the fixture printer's model before its driver data is written.
  virtual void AdjustModel(MPersistentComposite& /*model*/) {}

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

// A VeluiFixture whose sheets are driven by `user_`: the windowing and drawing stand-ins are reset
// around each test, and a test ends without errors of the user and without expected message
// boxes left.
class VeluiSheetFixture : public VeluiFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  vel::platform::ScriptedUser user_;
  std::vector<std::string> errors_;
};

// The page object of a sheet's page window (null for any other window).
GPropertyPage* PageOf(HWND window);
// The item's rectangle relative to the page window's own rectangle (a painted page's origin).
RECT ItemInPicture(HWND page, int id);

}  // namespace vel::test

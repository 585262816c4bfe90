// Running velsheet as a program on a fixture printer: a driver data file of the default model
// whose page modules (attribute 63) name velui and then the test page plug-in, which velsheet
// links into its driver folder, and a printer store and platform root of its own per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace vel::test {

inline constexpr char kSheetPrinter[] = "Vel Laser";

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

class VelsheetProgram : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs velsheet with the fixture's store, platform root and plug-in before `arguments`, with
  // `terminal` as its standard input.
  ProgramRun Run(const std::vector<std::string>& arguments, const std::string& terminal = "");
  // The store's state folder files, to see that a run changed nothing.
  std::string StoreText() const;
  std::string Script(const std::string& name) const;
  // Compares `text` with golden/NAME (VEL_UPDATE_GOLDEN=1 rewrites the file).
  void ExpectGolden(const std::string& name, const std::string& text) const;

  TempDir root_;
  std::string state_;
  std::string data_;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace vel::test

// Runs the independent PCL XL interpreter on a job for tests: its verdict, its one-line summary
// and log, and the pages it drew as pixel arrays. The interpreter is a test tool kept outside
// the repository (../shared/tools/pclxl/pxl2png beside the checkout) or named by the
// environment variable VEL_PXL2PNG (any program with pxl2png's command line and exit statuses);
// without one, the tests that need it are skipped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ByteMatch.h"
#include "tests/support/Ghostscript.h"

namespace vel::test {

inline constexpr const char* kPclXlInterpreterMissing =
    "no PCL XL interpreter: ../shared/tools/pclxl/pxl2png beside the checkout is missing and "
    "VEL_PXL2PNG names none (see docs/building.md)";

// Skips the current test when no interpreter is found.
#define VEL_SKIP_WITHOUT_PCLXL_INTERPRETER()                  \
  do {                                                        \
    if (::vel::test::PclXlInterpreterPath().empty()) {        \
      GTEST_SKIP() << ::vel::test::kPclXlInterpreterMissing;  \
    }                                                         \
  } while (false)

// The interpreter program: $VEL_PXL2PNG when set and not empty, else the pxl2png beside the
// checkout; empty when that is not an executable file.
std::filesystem::path PclXlInterpreterPath();

struct XlRenderRun {
  // pxl2png's exit status: 0 clean, 1 a PCL XL error or warning, 2 the interpreter failed, 3 no
  // stream header, 4 no page; -1 when it could not be run or was killed at the time limit.
  int exit_code = -1;
  std::string summary;  // the line it printed
  std::string log;      // the interpreter's diagnostics
  std::vector<GsPage> pages;  // the pages, 8-bit RGB, in order

  bool Clean() const { return exit_code == 0; }
  // The summary and the log, for failure messages.
  std::string Report() const { return summary + "\n" + log; }
};

struct XlRenderOptions {
  int resolution = 100;  // dots per inch
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
  // Where the pictures are kept (prefix "page"); empty = a temporary folder removed after.
  std::filesystem::path output_dir;
};

// Renders `job` (a PJL-framed PCL XL job) and reads the pages back.
XlRenderRun RenderPclXl(const Bytes& job, const XlRenderOptions& options = {});

// Reads an 8-bit RGB or grey PNG file into a page; false when it is not one.
bool ReadPngPage(const std::filesystem::path& file, GsPage* page);

}  // namespace vel::test

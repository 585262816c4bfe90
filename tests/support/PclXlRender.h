// Renders a PCL XL job (with its PJL envelope) with the independent interpreter's wrapper
// pxl2png, for tests that look at the pages a printer would print. The interpreter is a test tool
// outside the project: it is found through the environment variable VEL_PXL2PNG, else at the path
// the build names (../shared/tools/pclxl/pxl2png beside the checkout); without it a test skips.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ByteMatch.h"
#include "tests/support/Ghostscript.h"

namespace vel::test {

// The wrapper's path, or empty when there is none. `built_in` is the path the build knows.
std::string FindPxl2Png(const std::string& built_in);

#define VEL_SKIP_WITHOUT_PXL2PNG(built_in)                                              \
  do {                                                                                  \
    if (::vel::test::FindPxl2Png(built_in).empty()) {                                   \
      GTEST_SKIP() << "no PCL XL interpreter: set VEL_PXL2PNG to the path of pxl2png"; \
    }                                                                                   \
  } while (false)

struct XlRenderRun {
  int exit_code = -1;         // pxl2png's: 0 clean, 1 an interpreter error or warning, ...
  std::string output;         // its summary line and the interpreter's log
  std::vector<GsPage> pages;  // the pages, 8-bit RGB, in order
};

// Renders `job` at `resolution` dots per inch with the wrapper at `pxl2png`.
XlRenderRun RenderPclXl(const std::string& pxl2png, const Bytes& job, int resolution = 50);

}  // namespace vel::test

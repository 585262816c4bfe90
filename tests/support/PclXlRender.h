// Renders PCL XL jobs for tests with the independent PCL XL interpreter (gpcl6 of
// ../shared/tools/pclxl, a test tool that is not part of the system), so that a test looks at
// the pages a printer would print rather than at the bytes alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ByteMatch.h"
#include "tests/support/Ghostscript.h"

namespace vel::test {

// The interpreter: the program that the environment variable GPCL6 names, else `gpcl6` in
// `tools_folder`; empty when neither is an executable file.
std::filesystem::path PclXlInterpreter(const std::filesystem::path& tools_folder);

// Skips the current test when the interpreter is missing.
#define VEL_SKIP_WITHOUT_PCLXL_INTERPRETER(tools_folder)                                     \
  do {                                                                                      \
    if (::vel::test::PclXlInterpreter(tools_folder).empty()) {                              \
      GTEST_SKIP() << "the PCL XL interpreter is not in " << (tools_folder)                 \
                   << " (and GPCL6 names none)";                                            \
    }                                                                                       \
  } while (false)

struct XlRender {
  bool ran = false;   // the interpreter ran and exited 0
  bool clean = false; // ran, and its log holds no PCL XL error or warning
  std::string log;    // what it wrote to standard output and error
  std::vector<GsPage> pages;  // the pages in order, 8-bit RGB
};

// Renders the job (with its PJL envelope) at `resolution` dots per inch.
XlRender RenderPclXl(const std::filesystem::path& interpreter, const Bytes& job,
                     int resolution = 20);

}  // namespace vel::test

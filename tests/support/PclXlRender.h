// Renders PCL XL jobs for tests with the independent PCL XL interpreter (gpcl6 of
// ../shared/tools/pclxl, a test tool that is not part of the system), so that a test looks at
// the pages a printer would print rather than at the bytes alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ByteMatch.h"
#include "tests/support/Ghostscript.h"

namespace vel::test {

// The interpreter: the program that the environment variable GPCL6 names, else `gpcl6` in
// `tools_folder`; empty when neither is an executable file (a test then skips what needs it).
std::filesystem::path PclXlInterpreter(const std::filesystem::path& tools_folder);

struct XlRender {
  bool ran = false;           // the interpreter ran and exited 0
  bool clean = false;         // ran, and its log holds no PCL XL error or warning
  std::string log;            // what it wrote to standard output and error
  std::vector<GsPage> pages;  // the pages in order, 8-bit RGB
};

// Renders the job (with its PJL envelope) at `resolution` dots per inch.
XlRender RenderPclXl(const std::filesystem::path& interpreter,
                     const Bytes& job,
                     int resolution = 20);

}  // namespace vel::test

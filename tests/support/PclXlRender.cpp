// The PCL XL interpreter run for tests: the job in a temporary file, one PPM picture a page.
#include "tests/support/PclXlRender.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/TempDir.h"

namespace vel::test {

// Only execute permission is checked. A GPCL6 that is set but not executable gives an empty path;
// it does not fall back to tools_folder.
std::filesystem::path PclXlInterpreter(const std::filesystem::path& tools_folder) {
  const char* named = std::getenv("GPCL6");
  const std::filesystem::path program =
      named != nullptr && *named != '\0' ? std::filesystem::path(named) : tools_folder / "gpcl6";
  return ::access(program.c_str(), X_OK) == 0 ? program : std::filesystem::path();
}

XlRender RenderPclXl(const std::filesystem::path& interpreter, const Bytes& job, int resolution) {
  XlRender render;
  TempDir temp;
  const std::filesystem::path input = temp.Path() / "job.prn";
  const std::filesystem::path log = temp.Path() / "log.txt";
  // The temporary ofstream is destroyed at the end of the statement, which flushes the job before
  // the shell runs.
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  // -E1 prints the interpreter's error block; the interpreter exits 0 also after an error, so
  // only its log tells.
  const std::string command = "'" + interpreter.string() + "' -E1 -dNOPAUSE -dBATCH -dSAFER" +
                              " -sDEVICE=ppmraw -r" + std::to_string(resolution) + " -o '" +
                              (temp.Path() / "page-%03d.ppm").string() + "' '" + input.string() +
                              "' > '" + log.string() + "' 2>&1";
  // `ran` is true only when the shell command exits with status 0. Every path is in single quotes,
  // so spaces in them survive.
  render.ran = std::system(command.c_str()) == 0;
  std::ifstream log_in(log, std::ios::binary);
  render.log.assign(std::istreambuf_iterator<char>(log_in), {});
  // Cleanliness comes from the log text alone: any of the three substrings, wherever it appears,
  // marks the run as not clean.
  render.clean = render.ran && render.log.find("PCL XL error") == std::string::npos &&
                 render.log.find("Warning") == std::string::npos &&
                 render.log.find("error code") == std::string::npos;
  // Pages are read from page-001.ppm upward until one is missing. A page that ParsePpm rejects
  // marks the run as not clean and ends the list there.
  for (int page = 1;; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.ppm", page);
    std::ifstream in(temp.Path() / name, std::ios::binary);
    if (!in) {
      break;
    }
    const Bytes bytes(std::istreambuf_iterator<char>(in), {});
    GsPage parsed;
    if (!ParsePpm(bytes, &parsed)) {
      render.clean = false;
      break;
    }
    render.pages.push_back(std::move(parsed));
  }
  return render;
}

}  // namespace vel::test

// The PCL XL interpreter's wrapper run for tests; its PNG pages read back with libpng.
#include "tests/support/PclXlRender.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/support/TempDir.h"

namespace vel::test {

namespace {

// One 8-bit RGB page from a PNG file; false when the file is not one libpng reads.
bool ReadPng(const std::filesystem::path& file, GsPage* page) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  page->width = static_cast<int>(image.width);
  page->height = static_cast<int>(image.height);
  page->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, page->rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  return true;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string FindPxl2Png(const std::string& built_in) {
  const char* named = std::getenv("VEL_PXL2PNG");
  const std::string path = named != nullptr && named[0] != 0 ? named : built_in;
  return !path.empty() && ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

XlRenderRun RenderPclXl(const std::string& pxl2png, const Bytes& job, int resolution) {
  XlRenderRun run;
  TempDir folder;
  const std::filesystem::path input = folder.File("job.prn");
  {
    std::ofstream out(input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  }
  const std::filesystem::path summary = folder.File("summary.txt");
  const std::string command = "'" + pxl2png + "' -r " + std::to_string(resolution) + " '" +
                              input.string() + "' '" + (folder.Path() / "page").string() +
                              "' > '" + summary.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadText(summary) + ReadText(folder.Path() / "page.log");
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", number);
    GsPage page;
    if (!ReadPng(folder.Path() / name, &page)) {
      break;
    }
    run.pages.push_back(std::move(page));
  }
  return run;
}

}  // namespace vel::test

// The PCL XL interpreter runner for tests: pxl2png in a child process with a time limit, its
// pictures read back through libpng.
#include "tests/support/PclXlInterpreter.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include "VelTargetPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace vel::test {

namespace {

// Runs the program with its output in `output_file`; the exit status, or -1.
int RunChild(const std::vector<std::string>& args,
             const std::filesystem::path& output_file,
             std::chrono::milliseconds time_limit) {
  // Each argv entry points into a string held by `args`, which outlives the spawn. The const_cast
  // only fits posix_spawn's char* const[] parameter.
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  // posix_spawn needs a null pointer to end the argument list.
  argv.push_back(nullptr);
  // Spawned, not forked: a fork copies the page tables of this sanitized test process.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  // argv[0] is used as a path and is not looked up in PATH. The child gets this process's
  // environment, and both its standard output and its standard error go into `output_file`,
  // because stderr is duplicated from the stdout opened there.
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns -1, the same value as a timeout, so callers cannot tell the two apart.
  if (spawned != 0) {
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int status = 0;
  // Polls with WNOHANG every 5 ms rather than blocking, so the deadline can be checked between
  // polls.
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      break;
    }
    // A waitpid error other than EINTR, or a passed deadline, kills the child and then reaps it
    // with a blocking wait, so no zombie is left behind.
    if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal gives -1, like one that could not be run; otherwise the result is
  // the exit status, 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::filesystem::path PclXlInterpreterPath() {
  std::filesystem::path path;
  // A set, non-empty VEL_PXL2PNG wins over the built-in path, even when it names a file that turns
  // out not to be executable; there is no fallback then.
  if (const char* named = std::getenv("VEL_PXL2PNG"); named != nullptr && *named != '\0') {
    path = named;
  } else {
    path = VEL_PXL2PNG_BESIDE_CHECKOUT;
  }
  std::error_code error;
  // The error_code overload keeps is_regular_file from throwing, so a missing or unreadable path
  // simply yields an empty result.
  if (!std::filesystem::is_regular_file(path, error) || ::access(path.c_str(), X_OK) != 0) {
    return {};
  }
  return path;
}

bool ReadPngPage(const std::filesystem::path& file, GsPage* page) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Uses libpng's simplified API. Begin only reads the header, so nothing needs freeing when it
  // fails.
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
    return false;
  }
  // The format is set after the header is read, so any input is converted to 8-bit RGB.
  // PNG_IMAGE_SIZE then sizes the buffer as width × height × 3.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, and a null background is used. On failure the
  // image is freed by hand here.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  page->width = static_cast<int>(image.width);
  page->height = static_cast<int>(image.height);
  page->rgb = std::move(rgb);
  return true;
}

XlRenderRun RenderPclXl(const Bytes& job, const XlRenderOptions& options) {
  XlRenderRun run;
  const std::filesystem::path program = PclXlInterpreterPath();
  if (program.empty()) {
    run.summary = kPclXlInterpreterMissing;
    return run;
  }
  TempDir temp;
  const std::filesystem::path input = temp.Path() / "job.prn";
  {
    std::ofstream out(input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  }
  // With no output_dir, the pictures go into the TempDir and vanish with it when this function
  // returns.
  const bool keep = !options.output_dir.empty();
  const std::filesystem::path dir = keep ? options.output_dir : temp.Path() / "pages";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const std::filesystem::path summary = temp.Path() / "summary.txt";
  // The last argument is the prefix dir/page. The log and the pictures are then looked for under
  // that prefix, as page.log and page-NNN.png.
  run.exit_code = RunChild({program.string(), "-r", std::to_string(options.resolution),
                            input.string(), (dir / "page").string()},
                           summary, options.time_limit);
  run.summary = FileText(summary);
  // Trailing line feeds are dropped so the summary is one line, e.g. "ok\n\n" becomes "ok".
  while (!run.summary.empty() && run.summary.back() == '\n') {
    run.summary.pop_back();
  }
  run.log = FileText(dir / "page.log");
  // Numbering starts at 1 and stops at the first page that is missing or unreadable. So with
  // page-001 and page-002 present and page-003 missing, two pages are returned even if page-004
  // exists.
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", number);
    GsPage page;
    if (!std::filesystem::exists(dir / name, error) || !ReadPngPage(dir / name, &page)) {
      break;
    }
    run.pages.push_back(std::move(page));
  }
  return run;
}

}  // namespace vel::test

// Ghostscript runner for tests: a child process with a time limit, its output captured in a file.
#include "tests/support/Ghostscript.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace vel::test {

namespace {

// Splits PATH on ':' and returns the first entry that access() reports executable for this
// process. An unset PATH or no match gives an empty path, which callers read as "not found". Empty
// entries are skipped rather than taken as the current folder.
std::filesystem::path FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return {};
  }
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) {
      continue;
    }
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

// Truncates any earlier content. The answer is the stream's state after the write, so a failed
// open or a short write gives false.
bool WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Runs argv with standard output and error sent to log_path; kills it at the time limit.
void RunChild(const std::vector<std::string>& args,
              const std::filesystem::path& log_path,
              std::chrono::milliseconds time_limit,
              GsRun* run) {
  // argv points into the strings of `args`, so `args` must outlive the spawn. The null pushed last
  // ends the list, as posix_spawn requires.
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);

  // Spawned, not forked: a fork copies the page tables of this sanitized test process, whose
  // shadow memory makes that cost more than Ghostscript's own run on a small job.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // argv[0] is used as the program path with no PATH search, so callers pass the full path that
  // FindOnPath found. posix_spawn returns its error number instead of setting errno, hence
  // strerror(spawned).
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run->output = "cannot start " + args[0] + ": " + std::string(std::strerror(spawned));
    return;
  }

  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int status = 0;
  // Polls with WNOHANG every 5 ms instead of blocking, so the deadline can be checked between
  // polls; an EINTR failure just polls again.
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      break;
    }
    if (done < 0 && errno != EINTR) {
      run->output = "waitpid failed";
      return;
    }
    // At the deadline the child is killed and then reaped with a blocking wait, so it does not
    // stay a zombie; exit_code keeps its default.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run->timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The log is read only once the child has ended or been killed. The waitpid failure path returns
  // earlier and never reads it.
  run->output = FileText(log_path);
  // A child ended by a signal also leaves exit_code at its default.
  if (!run->timed_out && WIFEXITED(status)) {
    run->exit_code = WEXITSTATUS(status);
  }
}

// Skips blanks and '#' comments of a PPM header, then reads a decimal number.
bool PpmNumber(const Bytes& bytes, std::size_t* pos, long* value) {
  while (*pos < bytes.size()) {
    const std::uint8_t c = bytes[*pos];
    if (c == '#') {
      while (*pos < bytes.size() && bytes[*pos] != '\n') {
        ++*pos;
      }
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*pos;
    } else {
      break;
    }
  }
  long number = 0;
  std::size_t digits = 0;
  // At most nine digits are taken, so the number stays below 10^9 and fits a long; a tenth digit
  // is left for the next call. For example, " 640 480" read after "P6" gives 640, with pos on the
  // blank before 480.
  while (*pos < bytes.size() && bytes[*pos] >= '0' && bytes[*pos] <= '9' && digits < 9) {
    number = number * 10 + (bytes[*pos] - '0');
    ++*pos;
    ++digits;
  }
  *value = number;
  return digits > 0;
}

}  // namespace

// Packs one pixel as 0xRRGGBB. For example, width 4, x 1, y 2 starts at byte (2*4+1)*3 = 27. at()
// throws std::out_of_range past the data.
std::uint32_t GsPage::Pixel(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         3;
  return (std::uint32_t{rgb.at(at)} << 16) | (std::uint32_t{rgb.at(at + 1)} << 8) | rgb.at(at + 2);
}

bool GsRun::Succeeded() const {
  // A run whose output holds "Error:" counts as failed even with exit code 0.
  return exit_code == 0 && !timed_out && output.find("Error:") == std::string::npos;
}

bool GhostscriptAvailable() {
  return !FindOnPath("gs").empty();
}

bool ParsePpm(const Bytes& bytes, GsPage* page) {
  // Only binary P6 with a maximum value of 255 is accepted, so every sample is one byte.
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
    return false;
  }
  std::size_t pos = 2;
  long width = 0;
  long height = 0;
  long maxval = 0;
  if (!PpmNumber(bytes, &pos, &width) || !PpmNumber(bytes, &pos, &height) ||
      !PpmNumber(bytes, &pos, &maxval) || maxval != 255 || pos >= bytes.size()) {
    return false;
  }
  // P6 has exactly one blank after the maximum value; skipping more could eat a first pixel byte
  // that happens to equal a blank.
  ++pos;  // the single blank after the maximum value
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  // pos is below the size here, so the subtraction cannot wrap. Bytes after the raster are
  // ignored.
  if (bytes.size() - pos < size) {
    return false;
  }
  page->width = static_cast<int>(width);
  page->height = static_cast<int>(height);
  page->rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
  return true;
}

GsRun RunGhostscript(const Bytes& job, const GsOptions& options) {
  GsRun run;
  const std::filesystem::path gs = FindOnPath("gs");
  if (gs.empty()) {
    run.output = kGhostscriptMissing;
    return run;
  }
  TempDir temp;
  const std::filesystem::path input = temp.Path() / "job.ps";
  if (!WriteFile(input, job.data(), job.size())) {
    run.output = "cannot write " + input.string();
    return run;
  }
  // With output_dir set, pages are written there and listed in page_files; otherwise they go under
  // the temporary folder.
  const bool keep = !options.output_dir.empty();
  const std::filesystem::path pages_dir = keep ? options.output_dir : temp.Path() / "pages";
  std::error_code error;
  // A create_directories failure is ignored here; it shows up as a Ghostscript error or as no
  // pages.
  std::filesystem::create_directories(pages_dir, error);
  // nullpage draws nothing, so it gets no OutputFile and no pages are gathered. Devices named
  // "ppmraw" get ".ppm", names starting with "png" get ".png", and all others get ".out".
  const bool renders = options.device != "nullpage";
  const std::string extension = options.device == "ppmraw"            ? ".ppm"
                                : options.device.rfind("png", 0) == 0 ? ".png"
                                                                      : ".out";

  std::vector<std::string> args = {gs.string(),
                                   "-q",
                                   "-dSAFER",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-sDEVICE=" + options.device,
                                   "-r" + std::to_string(options.resolution)};
  if (renders) {
    // Ghostscript expands %04d to the page number, giving page-0001.ppm and so on, the names the
    // loop below looks for.
    args.push_back("-sOutputFile=" + (pages_dir / ("page-%04d" + extension)).string());
  }
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  args.push_back(input.string());
  RunChild(args, temp.Path() / "log.txt", options.time_limit, &run);

  if (renders) {
    // Counts up from page 1 until the first missing file, so a gap in the numbers ends the list.
    // Only ppmraw pages are decoded. A page that fails to read or parse is left out of `pages` but
    // is still listed in page_files.
    for (int number = 1;; ++number) {
      char name[32];
      std::snprintf(name, sizeof name, "page-%04d%s", number, extension.c_str());
      const std::filesystem::path file = pages_dir / name;
      if (!std::filesystem::exists(file, error)) {
        break;
      }
      if (options.device == "ppmraw") {
        const std::optional<Bytes> bytes = FileBytes(file);
        GsPage page;
        if (bytes && ParsePpm(*bytes, &page)) {
          run.pages.push_back(std::move(page));
        }
      }
      if (keep) {
        run.page_files.push_back(file);
      }
    }
  }
  return run;
}

GsRun RunGhostscript(const std::string& job, const GsOptions& options) {
  // The text's characters are taken as bytes, one for one.
  return RunGhostscript(Bytes(job.begin(), job.end()), options);
}

}  // namespace vel::test

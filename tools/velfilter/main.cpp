// velfilter: the print system's filter that prints a PDF (or PostScript, made a PDF by
// Ghostscript) through the driver with velpdf, so that n-up, booklet, page ranges, copies and
// collation are done once, by the driver.
//
//   velfilter job-id user title copies options [file]
//
// Each argument is read by its position only. The PPD of the printer (the environment's PPD)
// names the driver data (*velModel) and gives the defaults of its options and the installed
// accessories. The printer's bytes go to standard output as the driver makes them; DEBUG:, INFO:,
// WARNING:, ERROR: and PAGE: lines (one PAGE: a side as it leaves, with its copies) to standard
// error. Exit status 0 printed (a damaged document that printed whole has a WARNING: line), 1
// pages or the job could not print (with an ERROR: line that says which).
//
// The job runs in a child process; this process only waits for it and passes its messages on,
// so that on SIGTERM (a cancelled job) it ends the child and everything the child started
// (Ghostscript) at once, and removes the job's temporary folder, which holds every file of the
// job. A message of a library that is not the print system's line gets a WARNING: prefix.
//
// velfilter links MuPDF through velpdf and is therefore under the GNU AGPL.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/velfilter/FilterJob.h"
#include "tools/velfilter/JobMessages.h"
#include "tools/velpdf/DocumentInput.h"
#include "tools/velpdf/Velpdf.h"

extern char** environ;

namespace {

using namespace vel::velfilter;

int Fail(const std::string& message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A small file read whole (the PPD); nullopt with *why when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path, std::string* why) {
  *why = vel::velpdf::NotAFile(path);
  if (!why->empty()) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *why = "a read fails";
    return std::nullopt;
  }
  return text;
}

// The first bytes of a file ("" when it cannot be read).
std::string FileHead(const std::string& path) {
  std::string why;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return "";
  const std::optional<std::string> head =
      vel::velpdf::ReadHead(descriptor, vel::velpdf::kHeadBytes, &why);
  close(descriptor);
  return head.value_or("");
}

// What the document is, by its first bytes (the print system may name it otherwise: it hands on
// the PDF its own filter made of PostScript with the PostScript's type).
DocumentKind KindOfFile(const std::string& path) { return KindOf(FileHead(path)); }

// Why a document of these first bytes does not print.
std::string NotPrintable(const std::string& head) {
  return head.empty() ? "the file is empty" : "the file is not a PDF (nor PostScript)";
}

// Ghostscript's lines as the print system's: its errors as ERROR:, the rest as DEBUG:.
void PassOn(const std::string& line) {
  if (line.empty()) return;
  const bool error = line.rfind("Error", 0) == 0 || line.find("Unrecoverable error") == 0;
  std::fprintf(stderr, "%s: Ghostscript: %s\n", error ? "ERROR" : "DEBUG", line.c_str());
}

// The pages Ghostscript completed: a PDF it wrote before it stopped.
bool UsablePdf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_size > 0 && KindOfFile(path) == DocumentKind::kPdf;
}

// PostScript to PDF by Ghostscript's PDF writer, its messages passed on as lines. 0 converted;
// 1 Ghostscript stopped with an error (what it wrote before may still be a PDF); -1 it cannot run.
int ToPdf(const std::string& postscript, const std::string& pdf) {
  std::vector<std::string> words = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                    "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, "-f", postscript};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  pid_t child = 0;
  // Ghostscript takes SIGPIPE as a program does by default: the job ignores it for its own
  // writes, and an ignored signal would otherwise pass on to the programs it starts.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawnp(&child, "gs", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return -1;
  }
  std::string line;
  char block[4096];
  for (;;) {
    const ssize_t got = read(pipe_ends[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t k = 0; k < got; ++k) {
      if (block[k] == '\n') {
        PassOn(line);
        line.clear();
      } else if (line.size() < 4096) {
        line += block[k];
      }
    }
  }
  PassOn(line);
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The job itself, in the child process: the document where it lies (standard input copied into
// the job's folder), PostScript made a PDF, and velpdf with the job's options. Its exit status.
int PrintJob(const Arguments& job_arguments, const std::string& folder) {
  std::string why;
  const std::string ppd_path = Environment("PPD");
  if (ppd_path.empty()) return Fail("no PPD (the environment's PPD names none)");
  const std::optional<std::string> ppd_text = ReadFile(ppd_path, &why);
  if (!ppd_text) return Fail("cannot read the PPD " + ppd_path + " (" + why + ")");
  const Ppd ppd = ParsePpd(*ppd_text);
  if (ppd.model.empty()) return Fail("the PPD " + ppd_path + " names no driver data (*velModel)");
  const vel::vocabulary::RequestReading job = ReadFilterRequest(job_arguments, ppd);
  if (!job.request) return Fail(job.problem);
  const vel::vocabulary::PrintRequest& request = *job.request;
  for (const std::string& warning : job.warnings) {
    std::fprintf(stderr, "WARNING: %s\n", warning.c_str());
  }
  for (const std::string& name : job.ignored) {
    std::fprintf(stderr, "DEBUG: option %s is not the driver's; left to the print system\n",
                 name.c_str());
  }

  // The document is judged by its first bytes before the rest is read: standard input is kept
  // in the job's folder, up to the bound, only once it is a PDF or PostScript.
  const std::string name = job_arguments.title.empty() ? "the document" : job_arguments.title;
  std::string document;
  if (job_arguments.has_file) {
    document = job_arguments.file;
    why = vel::velpdf::NotAFile(document);
    if (!why.empty()) return Fail(name + ": cannot read the file (" + why + ")");
    const std::string head = FileHead(document);
    if (KindOf(head) == DocumentKind::kOther) return Fail(name + ": " + NotPrintable(head));
  } else {
    document = folder + "/input";
    const std::optional<std::string> head = vel::velpdf::ReadHead(0, vel::velpdf::kHeadBytes, &why);
    if (!head) return Fail(name + ": cannot read the file (" + why + ")");
    if (KindOf(*head) == DocumentKind::kOther) return Fail(name + ": " + NotPrintable(*head));
    const vel::velpdf::InputResult kept =
        vel::velpdf::SpoolToFile(0, *head, document, vel::velpdf::kMaxDocumentBytes);
    if (kept.problem == vel::velpdf::InputProblem::kCannotKeep) {
      return Fail(name + ": cannot keep the file in the job's folder (" + kept.why + ")");
    }
    if (kept.problem == vel::velpdf::InputProblem::kCannotRead) {
      return Fail(name + ": cannot read the file (" + kept.why + ")");
    }
    if (kept.problem != vel::velpdf::InputProblem::kNone) return Fail(name + ": " + kept.why);
  }
  bool postscript_failed = false;
  if (KindOfFile(document) == DocumentKind::kPostScript) {
    std::fprintf(stderr, "INFO: Reading PostScript with Ghostscript\n");
    std::fflush(stderr);
    const std::string pdf = folder + "/document.pdf";
    const int converted = ToPdf(document, pdf);
    if (converted < 0) return Fail("cannot run Ghostscript (gs) to read PostScript");
    if (converted > 0) {
      if (!UsablePdf(pdf)) return Fail("Ghostscript cannot read the PostScript; nothing printed");
      // What Ghostscript wrote before the error prints; the job is still reported failed.
      std::fprintf(stderr, "ERROR: the PostScript stops with an error; the pages before it print\n");
      postscript_failed = true;
    }
    document = pdf;
  }

  vel::velpdf::RunSettings run;
  run.input = document;
  run.name = name;  // messages name the document by the job's title, not the spool file
  run.data = ppd.model;
  std::fprintf(stderr, "DEBUG: velpdf prints %s with %s\n", document.c_str(), ppd.model.c_str());
  std::fflush(stderr);

  // PAGE: lines as the sides leave, each with the copies the printer makes of it: only what
  // reached the printer is counted.
  int sides_told = 0;
  vel::velpdf::Hooks hooks;
  hooks.entry = [&](const vel::velpdf::JobEntry& entry) {
    std::fprintf(stderr, "%s\n", PrintSystemLine(entry, folder).c_str());
    std::fflush(stderr);
  };
  hooks.job_begins = [&](int pages) {
    std::fprintf(stderr, "INFO: Printing %d page%s through the driver\n", pages,
                 pages == 1 ? "" : "s");
    std::fflush(stderr);
  };
  hooks.side_done = [&](int copies) {
    std::fprintf(stderr, "PAGE: %d %d\n", ++sides_told, copies);
    std::fflush(stderr);
  };
  const vel::velpdf::JobResult result = vel::velpdf::Run(run, request, hooks);
  std::fflush(stdout);
  const JobEnd end = EndOfJob(result);
  if (!end.error.empty()) return Fail(end.error);
  return end.exit_status != 0 || postscript_failed ? 1 : 0;
}

// Ends the job's process group and waits for the job: a cancelled job leaves nothing running.
void EndJob(pid_t child) {
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// The job's standard error passed on line by line: the print system's lines as they are, any
// other line (a library's own message) as a WARNING:.
class LineRelay {
 public:
  // Reads what the pipe holds; false at its end.
  bool Read(int from) {
    char block[4096];
    const ssize_t got = read(from, block, sizeof block);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) return false;
    for (ssize_t k = 0; k < got; ++k) {
      if (block[k] == '\n') {
        Pass();
      } else if (line_.size() < 8192) {
        line_ += block[k];
      }
    }
    std::fflush(stderr);
    return true;
  }
  void Finish() {
    if (!line_.empty()) Pass();
    std::fflush(stderr);
  }

 private:
  void Pass() {
    static const char* const kPrefixes[] = {"DEBUG:", "DEBUG2:", "INFO:", "NOTICE:", "WARNING:",
                                            "ERROR:", "CRIT:", "ALERT:", "EMERG:", "PAGE:",
                                            "ATTR:", "STATE:", "PPD:"};
    bool known = false;
    for (const char* prefix : kPrefixes) known = known || line_.rfind(prefix, 0) == 0;
    if (!line_.empty()) std::fprintf(stderr, "%s%s\n", known ? "" : "WARNING: ", line_.c_str());
    line_.clear();
  }
  std::string line_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<Arguments> arguments =
      ReadArguments(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!arguments) return Fail(error);

  // The job's folder, in the print system's temporary folder: every file of the job (the copy
  // of standard input, Ghostscript's PDF, velpdf's own folders) is made in it.
  std::string temp = Environment("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  std::string folder = temp + "/velfilter-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    return Fail("cannot make a temporary folder in " + temp + " (" + std::strerror(errno) + ")");
  }
  setenv("TMPDIR", folder.c_str(), 1);

  // The signals that end a job, and the child's end, are waited for, never handled: the job
  // runs in its own process group, which a cancel ends whole. The job's standard error comes
  // through here, so that a library's own line (libjpeg's "Corrupt JPEG data") reaches the print
  // system with a prefix too.
  sigset_t waited;
  sigemptyset(&waited);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&waited, number);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &waited, &before);
  const int signals = signalfd(-1, &waited, SFD_CLOEXEC);
  int messages[2] = {-1, -1};
  if (signals < 0 || pipe2(messages, O_CLOEXEC) != 0) {
    std::error_code removing;
    std::filesystem::remove_all(folder, removing);
    return Fail("cannot start the job (" + std::string(std::strerror(errno)) + ")");
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::error_code removing;
    std::filesystem::remove_all(folder, removing);
    return Fail("cannot start the job (" + std::string(std::strerror(errno)) + ")");
  }
  if (child == 0) {
    setpgid(0, 0);
    dup2(messages[1], 2);
    close(messages[0]);
    close(messages[1]);
    close(signals);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // A closed output (the printer's connection gone) fails the job's write with its reason.
    signal(SIGPIPE, SIG_IGN);
    vel::velpdf::EndJobProcess(PrintJob(*arguments, folder));
  }
  setpgid(child, child);
  close(messages[1]);

  LineRelay relay;
  int status = 0;
  bool cancelled = false;
  bool ended = false;
  bool messages_open = true;
  while (!ended) {
    pollfd watched[2] = {{signals, POLLIN, 0}, {messages[0], POLLIN, 0}};
    if (poll(watched, messages_open ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (messages_open && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      messages_open = relay.Read(messages[0]);
    }
    if ((watched[0].revents & POLLIN) != 0) {
      signalfd_siginfo info {};
      if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      if (info.ssi_signo == SIGCHLD) {
        ended = waitpid(child, &status, WNOHANG) == child;
      } else {
        EndJob(child);
        relay.Finish();
        std::fprintf(stderr, "INFO: the job is cancelled\n");
        cancelled = true;
        ended = true;
      }
    }
  }
  // What the job wrote last, up to the end of the pipe (nothing else of the job writes to it).
  if (!cancelled) {
    while (messages_open && relay.Read(messages[0])) {
    }
    relay.Finish();
  }
  close(messages[0]);
  close(signals);
  // Whatever the job left in its process group (a Ghostscript of a job that crashed) ends too.
  kill(-child, SIGKILL);
  std::error_code removing;
  std::filesystem::remove_all(folder, removing);
  if (cancelled) {
    // Nothing is left to do: the process ends at once, without the exit handlers' work.
    std::fflush(stderr);
    _exit(0);
  }
  if (WIFSIGNALED(status)) {
    return Fail("the job ends unexpectedly (signal " + std::to_string(WTERMSIG(status)) + ")");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A job in a child process. The child tells its parent how it goes on a pipe of lines:
//
//   P DONE TOTAL          page DONE of TOTAL has left for the printer
//   E KIND PAGE TEXT      a message of the job (KIND the EntryKind's number, PAGE 0 for none)
//   R STATUS TEXT         the end: STATUS 0 printed, 1 failed, TEXT why ("" when printed)
//
// and sends the printer's bytes on a second pipe. TEXT holds no line break.
#include "tools/printerapp/JobProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "tools/printerapp/DocumentPdf.h"
#include "tools/printerapp/PrinterOffer.h"
#include "tools/velfilter/JobMessages.h"
#include "tools/velpdf/Velpdf.h"
#include "tools/vocabulary/OptionWords.h"
#include "tools/vocabulary/RequestReader.h"

extern char** environ;

namespace vel::printerapp {
namespace {

// A line to the parent, written whole (lines are short: a pipe takes them at once).
void Tell(int pipe, std::string line) {
  for (char& c : line) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  line += '\n';
  std::size_t at = 0;
  while (at < line.size()) {
    const ssize_t wrote = write(pipe, line.data() + at, line.size() - at);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return;
    at += static_cast<std::size_t>(wrote);
  }
}

constexpr int kTellDescriptor = 3;

std::string ReadWhole(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return "";
  std::string text;
  char block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    text.append(block, got);
  std::fclose(file);
  return text;
}

// The child's work: the request, the document as a PDF, then velpdf, its bytes on standard
// output (the data pipe). Its exit status: 0 printed, 1 not.
int PrintInChild(const JobInput& input, int tell) {
  std::string problem;
  const std::optional<ModelOffer> model = ReadModelOffer(ReadWhole(input.ppd), &problem);
  if (!model) {
    Tell(tell, "R 1 the printer's model cannot be read (" + input.ppd + ": " + problem + ")");
    return 1;
  }
  vocabulary::PrintRequest start;
  start.job_name = input.name;
  start.user = input.user;
  const vocabulary::RequestReading reading =
      vocabulary::ReadRequest(vocabulary::ReadOptionWords(input.options).words,
                              vocabulary::Door::kPrintSystem, &model->ppd, std::move(start));
  if (!reading.request) {
    Tell(tell, "R 1 " + reading.problem);
    return 1;
  }
  for (const std::string& warning : reading.warnings) {
    Tell(tell,
         "E " + std::to_string(static_cast<int>(velpdf::EntryKind::kWarning)) + " 0 " + warning);
  }
  const vocabulary::PrintRequest& request = *reading.request;
  std::string pdf = input.document;
  if (input.format != "application/pdf") {
    pdf = input.folder + "/document.pdf";
    std::string why;
    if (!DocumentToPdf(input.document, input.format, pdf, &why)) {
      Tell(tell, "R 1 " + input.name + ": " + why);
      return 1;
    }
  }
  velpdf::RunSettings run;
  run.input = pdf;
  run.name = input.name;
  run.data = model->ppd.model;
  run.quiet = true;
  velpdf::Hooks hooks;
  hooks.entry = [&](const velpdf::JobEntry& entry) {
    Tell(tell, "E " + std::to_string(static_cast<int>(entry.kind)) + " " +
                   std::to_string(entry.page.value_or(0)) + " " + entry.text);
  };
  // The sides that left (each with its copies), told with the job's pages.
  int pages = 0;
  int sides = 0;
  hooks.job_begins = [&](int count) { pages = count; };
  hooks.side_done = [&](int copies) {
    sides += copies;
    Tell(tell, "P " + std::to_string(sides) + " " + std::to_string(pages));
  };
  const velpdf::JobResult result = velpdf::Run(run, request, hooks);
  std::fflush(stdout);
  const velfilter::JobEnd end = velfilter::EndOfJob(result);
  const bool printed = end.error.empty() && end.exit_status == 0;
  Tell(tell, std::string("R ") + (printed ? "0 " : "1 ") + end.error);
  return printed ? 0 : 1;
}

// Lines as they come from a pipe.
class Lines {
 public:
  // Reads what the pipe holds and hands each whole line on; false at its end.
  template <typename Each>
  bool Read(int from, Each each) {
    char block[4096];
    const ssize_t got = read(from, block, sizeof block);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
      return true;
    if (got <= 0)
      return false;
    for (ssize_t k = 0; k < got; ++k) {
      if (block[k] == '\n') {
        each(line_);
        line_.clear();
      } else if (line_.size() < 8192) {
        line_ += block[k];
      }
    }
    return true;
  }

 private:
  std::string line_;
};

void EndChild(pid_t child) {
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
}

}  // namespace

JobOutcome RunJobProcess(const JobInput& input, const JobHooks& hooks) {
  JobOutcome outcome;
  int data[2] = {-1, -1};
  int told[2] = {-1, -1};
  if (pipe2(data, O_CLOEXEC) != 0 || pipe2(told, O_CLOEXEC) != 0) {
    outcome.message = "cannot start the job (" + std::string(std::strerror(errno)) + ")";
    for (int end : {data[0], data[1], told[0], told[1]}) {
      if (end >= 0)
        close(end);
    }
    return outcome;
  }
  // Everything the child needs is made before the fork: between fork and exec only calls that
  // are safe in a copy of a process with many threads.
  char self[4096];
  const ssize_t self_size = readlink("/proc/self/exe", self, sizeof self - 1);
  if (self_size <= 0) {
    outcome.message = "cannot start the job (the program's own file is not found)";
    for (int end : {data[0], data[1], told[0], told[1]})
      close(end);
    return outcome;
  }
  self[self_size] = '\0';
  std::vector<std::string> words = {self,         kJobArgument,  input.document,
                                    input.format, input.name,    input.user,
                                    input.ppd,    input.options, input.folder};
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"TMPDIR=" + input.folder};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "TMPDIR=", 7) != 0)
      variables.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = fork();
  if (child < 0) {
    outcome.message = "cannot start the job (" + std::string(std::strerror(errno)) + ")";
    for (int end : {data[0], data[1], told[0], told[1], null}) {
      if (end >= 0)
        close(end);
    }
    return outcome;
  }
  if (child == 0) {
    setpgid(0, 0);
    // The pipes land on 1 and 3 (dup2 clears their close-on-exec); nothing else of the
    // server's stays open in the job.
    const int tell_copy = fcntl(told[1], F_DUPFD, 10);
    if (null >= 0)
      dup2(null, 0);
    dup2(data[1], 1);
    if (tell_copy >= 0)
      dup2(tell_copy, kTellDescriptor);
    close_range(kTellDescriptor + 1, ~0U, 0);
    // A closed pipe (the server gone) fails the job's write with its reason.
    signal(SIGPIPE, SIG_IGN);
    execve(self, argv.data(), envp.data());
    _exit(127);
  }
  if (null >= 0)
    close(null);
  setpgid(child, child);
  close(data[1]);
  close(told[1]);

  int idle_limit = kJobIdleSeconds;
  if (const char* limit = std::getenv("VEL_PRINTER_APP_JOB_IDLE")) {
    if (std::atoi(limit) > 0)
      idle_limit = std::atoi(limit);
  }
  auto last_sign = std::chrono::steady_clock::now();
  bool data_open = true, told_open = true;
  bool ended_early = false;
  bool told_end = false;
  bool child_printed = false;
  std::string child_message;
  Lines lines;
  auto on_line = [&](const std::string& line) {
    if (line.size() < 2)
      return;
    if (line[0] == 'P') {
      int done = 0, total = 0;
      if (std::sscanf(line.c_str() + 2, "%d %d", &done, &total) == 2) {
        outcome.pages = done;
        if (hooks.page_done)
          hooks.page_done(done, total);
      }
    } else if (line[0] == 'E') {
      int kind = 0, page = 0, used = 0;
      if (std::sscanf(line.c_str() + 2, "%d %d %n", &kind, &page, &used) >= 2 && hooks.entry) {
        velpdf::JobEntry entry;
        entry.kind = static_cast<velpdf::EntryKind>(kind);
        if (page > 0)
          entry.page = page;
        entry.text = line.substr(2 + static_cast<std::size_t>(used));
        hooks.entry(entry);
      }
    } else if (line[0] == 'R') {
      told_end = true;
      child_printed = line.size() > 2 && line[2] == '0';
      child_message = line.size() > 4 ? line.substr(4) : "";
    }
  };
  while (data_open || told_open) {
    pollfd watched[2] = {{data_open ? data[0] : -1, POLLIN, 0},
                         {told_open ? told[0] : -1, POLLIN, 0}};
    const int ready = poll(watched, 2, 1000);
    if (ready < 0 && errno != EINTR)
      break;
    if (hooks.cancelled && hooks.cancelled()) {
      EndChild(child);
      outcome.end = JobEnd::kCancelled;
      ended_early = true;
      break;
    }
    if (ready <= 0) {
      if (std::chrono::steady_clock::now() - last_sign > std::chrono::seconds(idle_limit)) {
        EndChild(child);
        outcome.message = input.name + ": the document takes too long to read (nothing for " +
                          std::to_string(idle_limit) + " seconds); the job is stopped";
        ended_early = true;
        break;
      }
      continue;
    }
    if (data_open && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char block[65536];
      const ssize_t got = read(data[0], block, sizeof block);
      if (got > 0) {
        last_sign = std::chrono::steady_clock::now();
        if (!hooks.write(block, static_cast<std::size_t>(got))) {
          EndChild(child);
          ended_early = true;
          outcome.message.clear();  // the caller names the device's reason
          break;
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        data_open = false;
      }
    }
    if (told_open && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      last_sign = std::chrono::steady_clock::now();
      told_open = lines.Read(told[0], on_line);
    }
  }
  close(data[0]);
  close(told[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the child left in its process group ends too.
  kill(-child, SIGKILL);
  if (ended_early)
    return outcome;
  if (told_end && child_printed && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    outcome.end = JobEnd::kPrinted;
    return outcome;
  }
  outcome.end = JobEnd::kFailed;
  if (told_end && !child_message.empty()) {
    outcome.message = child_message;
  } else if (WIFSIGNALED(status)) {
    outcome.message = input.name + ": reading the document ended unexpectedly (signal " +
                      std::to_string(WTERMSIG(status)) + "); the job is stopped";
  } else {
    outcome.message = input.name + ": the document could not print";
  }
  return outcome;
}

int JobProcessMain(int argc, char** argv) {
  if (argc != 9)
    return 2;
  JobInput input;
  input.document = argv[2];
  input.format = argv[3];
  input.name = argv[4];
  input.user = argv[5];
  input.ppd = argv[6];
  input.options = argv[7];
  input.folder = argv[8];
  return PrintInChild(input, kTellDescriptor);
}

}  // namespace vel::printerapp

// velpdf: prints a PDF through a printer driver module with the driver's options. See --help.
//
// The job runs in a child process inside a temporary folder of its own (the platform's folders,
// the printer store); this process only waits for it, so that however the job ends (done, an
// error, a crash, SIGTERM, SIGINT or SIGHUP) the folder is removed and nothing of the job is left.
// The exit status is the job's; a job ended by a signal ends this process by the same signal.
//
// velpdf links MuPDF and is therefore under the GNU AGPL.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/velpdf/Velpdf.h"

namespace {

// Ends this process as `signal` would have, once the job's folder is gone.
[[noreturn]] void EndBy(int signal, const sigset_t& before) {
  std::fflush(nullptr);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t unblocked = before;
  sigdelset(&unblocked, signal);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) temp = "/tmp";
  std::string folder = (temp / "velpdf-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    std::fprintf(stderr, "velpdf: cannot make a temporary folder in %s (%s)\n", temp.c_str(),
                 std::strerror(errno));
    return 2;
  }
  // The signals that end a job, and the job's end, are waited for here, never handled: the job
  // itself takes them as a program without handlers does.
  sigset_t waited;
  sigemptyset(&waited);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&waited, number);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &waited, &before);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "velpdf: cannot start the job (%s)\n", std::strerror(errno));
    std::filesystem::remove_all(folder, error);
    return 2;
  }
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // A closed output (a pipe whose reader is gone) fails the job's write with its reason
    // instead of ending the job unheard.
    signal(SIGPIPE, SIG_IGN);
    setenv("TMPDIR", folder.c_str(), 1);
    vel::velpdf::EndJobProcess(vel::velpdf::ExitStatus(vel::velpdf::RunCommandLine(args).status));
  }
  int status = 0;
  int ending = 0;  // the signal that ended the job from outside, if one did
  for (;;) {
    siginfo_t info{};
    if (sigwaitinfo(&waited, &info) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (info.si_signo != SIGCHLD) {
      ending = info.si_signo;
      kill(child, SIGKILL);
    }
    const pid_t got = waitpid(child, &status, ending != 0 ? 0 : WNOHANG);
    if (got == child || (got < 0 && errno != EINTR)) break;
  }
  std::filesystem::remove_all(folder, error);
  if (ending != 0) EndBy(ending, before);
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // Ended from outside (a kill): as the job was. A crash is told.
    if (signal == SIGPIPE || signal == SIGKILL || signal == SIGTERM || signal == SIGINT ||
        signal == SIGHUP) {
      EndBy(signal, before);
    }
    std::fprintf(stderr, "velpdf: the job ends unexpectedly (signal %d)\n", signal);
    return 128 + signal;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

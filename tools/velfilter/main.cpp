// velfilter: the print system's filter that prints a PDF (or PostScript, made a PDF by
// Ghostscript) through the driver with velpdf, so that n-up, booklet, page ranges, copies and
// collation are done once, by the driver.
//
//   velfilter job-id user title copies options [file]
//
// The PPD of the printer (the environment's PPD) names the driver data (*velModel) and gives the
// defaults of its options and the installed accessories. The printer's bytes go to standard
// output; DEBUG:, INFO:, ERROR: and PAGE: lines (one PAGE: a sheet) to standard error. Exit status
// 0 printed, 1 failed (with an ERROR: line).
//
// velfilter links MuPDF through velpdf and is therefore under the GNU AGPL.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/velfilter/FilterJob.h"
#include "tools/velfilter/JobName.h"
#include "tools/velpdf/PdfDocument.h"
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

std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The job's temporary folder, removed with what it holds when the job ends.
class TempFolder {
 public:
  TempFolder() {
    std::string folder = Environment("TMPDIR");
    if (folder.empty()) folder = "/tmp";
    path_ = folder + "/velfilter-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~TempFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The file name the driver gives the job (the PJL job name): the job's title as the printer's
// PJL takes it, without path separators.
std::string JobFileName(const std::string& title) {
  std::string name = PjlJobName(title);
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '-';
  }
  return name.empty() || name == "." || name == ".." ? "job" : name;
}

bool IsPostScript(const std::string& bytes) {
  const std::string type = Environment("CONTENT_TYPE");
  if (!type.empty()) return type == "application/postscript";
  const std::size_t start = !bytes.empty() && bytes[0] == '\x04' ? 1 : 0;
  return bytes.compare(start, 2, "%!") == 0;
}

// PostScript to PDF by Ghostscript's PDF writer; its own output goes to standard error.
bool ToPdf(const std::string& postscript, const std::string& pdf, std::string* problem) {
  std::vector<std::string> words = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                    "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, "-f", postscript};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "gs", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    *problem = "cannot run Ghostscript (gs) to read PostScript";
    return false;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *problem = "Ghostscript cannot read the PostScript";
    return false;
  }
  return true;
}

// The value of velpdf argument NAME=..., or "".
std::string Argument(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& arg : args) {
    if (arg.rfind(name + "=", 0) == 0) return arg.substr(name.size() + 1);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "usage: velfilter job-id user title copies options [file]\n");
    return 1;
  }
  char* end = nullptr;
  const long copies = std::strtol(argv[4], &end, 10);
  if (*argv[4] == '\0' || *end != '\0' || copies < 1 || copies > 9999) {
    return Fail(std::string("copies ") + argv[4] + " is no count of 1 to 9999");
  }
  const std::string ppd_path = Environment("PPD");
  std::ifstream ppd_file(ppd_path, std::ios::binary);
  if (ppd_path.empty() || !ppd_file) return Fail("no PPD (the environment's PPD names none)");
  const Ppd ppd = ParsePpd(ReadAll(ppd_file));
  if (ppd.model.empty()) return Fail("the PPD names no driver data (*velModel)");

  // The job's document, in a file of its own.
  std::string bytes;
  if (argc == 7) {
    std::ifstream in(argv[6], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[6]);
    bytes = ReadAll(in);
  } else {
    bytes = ReadAll(std::cin);
  }
  TempFolder folder;
  if (folder.Path().empty()) return Fail("cannot make a temporary folder");
  const std::string document = folder.Path() + "/" + JobFileName(argv[3]);
  const bool postscript = IsPostScript(bytes);
  const std::string input = postscript ? folder.Path() + "/input.ps" : document;
  {
    std::ofstream out(input, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return Fail("cannot write a temporary file");
  }
  if (postscript) {
    std::fprintf(stderr, "INFO: Reading PostScript with Ghostscript\n");
    std::string problem;
    if (!ToPdf(input, document, &problem)) return Fail(problem);
    std::ifstream in(document, std::ios::binary);
    bytes = ReadAll(in);
  }

  const Translation job = Translate(ParseOptions(argv[5]), ppd, static_cast<int>(copies));
  if (!job.error.empty()) return Fail(job.error);
  for (const std::string& warning : job.warnings) {
    std::fprintf(stderr, "WARNING: %s\n", warning.c_str());
  }
  for (const std::string& name : job.ignored) {
    std::fprintf(stderr, "DEBUG: option %s is not the driver's; left to the print system\n",
                 name.c_str());
  }
  std::vector<std::string> args = {"--data", ppd.model};
  args.insert(args.end(), job.args.begin(), job.args.end());
  args.push_back(document);
  std::string line = "DEBUG: velpdf";
  for (const std::string& arg : args) line += " " + arg;
  std::fprintf(stderr, "%s\n", line.c_str());

  // The pages the job prints, for its sheets' PAGE: lines.
  int pages = 0;
  {
    vel::pdfin::OpenStatus status{};
    std::string reason;
    auto pdf = vel::pdfin::PdfDocument::Open(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                             "", &status, &reason);
    if (pdf) {
      pages = pdf->PageCount();
      const std::string ranges = Argument(args, "page-ranges");
      if (!ranges.empty()) pages = CountPages(ranges, pages).value_or(0);
    }
  }
  std::fprintf(stderr, "INFO: Printing %d pages through the driver\n", pages);
  std::fflush(stderr);

  // velpdf's messages become the print system's lines once its status is known.
  std::ostringstream messages;
  std::streambuf* const standard_error = std::cerr.rdbuf(messages.rdbuf());
  const int status = vel::velpdf::Run(args);
  std::cerr.rdbuf(standard_error);
  std::cout.flush();
  std::istringstream lines(messages.str());
  while (std::getline(lines, line)) {
    if (line.rfind("velpdf: ", 0) == 0) line.erase(0, 8);
    // The job's file by its title, not by the temporary folder it is in.
    for (std::size_t at = line.find(folder.Path() + "/"); at != std::string::npos;
         at = line.find(folder.Path() + "/")) {
      line.erase(at, folder.Path().size() + 1);
    }
    if (line.empty()) continue;
    const bool note = line.find(" leaves out ") != std::string::npos;
    std::fprintf(stderr, "%s: %s\n", status == 0 || note ? "INFO" : "ERROR", line.c_str());
  }
  if (status != 0) {
    if (messages.str().empty()) std::fprintf(stderr, "ERROR: the driver fails the job (%d)\n", status);
    return 1;
  }
  const std::string booklet = Argument(args, "booklet");
  const std::string sides = Argument(args, "sides");
  const std::string number_up = Argument(args, "number-up");
  const int sheets = SheetsPerCopy(pages, number_up.empty() ? 1 : std::atoi(number_up.c_str()),
                                   !booklet.empty() && booklet != "none",
                                   !sides.empty() && sides != "one-sided");
  for (long n = 1; n <= sheets * copies; ++n) std::fprintf(stderr, "PAGE: %ld 1\n", n);
  return 0;
}

// xlcheck FILE [--dump]: checks a PJL-framed PCL XL job (a .prn file) and prints its findings
// (byte offset, operator index and name, message), or with --dump the decoded job as well. A file
// that holds several jobs one after another (a DC that printed several documents) has each job
// checked on its own: a job starts at a UEL followed by "@PJL JOB"; offsets are the job's own.
// Exit code: 0 without errors, 1 with errors, 2 on a usage or read error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/PclXlChecker.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: xlcheck FILE [--dump]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dump") {
      dump = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (path.empty()) {
    return Usage();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xlcheck: cannot read %s\n", path.c_str());
    return 2;
  }
  const vel::test::Bytes bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "xlcheck: cannot read %s\n", path.c_str());
    return 2;
  }
  static constexpr char kJobStart[] = "\x1B%-12345X@PJL JOB";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find(kJobStart, 1); at != std::string_view::npos;
       at = text.find(kJobStart, at + 1)) {
    starts.push_back(at);
  }
  starts.push_back(bytes.size());
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const vel::test::Bytes job(bytes.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                               bytes.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]));
    const vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(job);
    if (starts.size() > 2) {
      std::printf("job %zu at offset %zu:\n", k + 1, starts[k]);
    }
    if (dump) {
      std::fputs(vel::test::DumpPclXlJob(result.job).c_str(), stdout);
    }
    std::fputs(result.Report().c_str(), stdout);
    errors += result.ErrorCount();
    warnings += result.WarningCount();
  }
  std::printf("%s: %zu bytes, %zu errors, %zu warnings\n", path.c_str(), bytes.size(), errors,
              warnings);
  return errors == 0 ? 0 : 1;
}

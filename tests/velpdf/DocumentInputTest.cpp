// A job's document is judged by its first bytes before the rest is read, and read where it lies or
// kept on disk only up to a bound: endless or huge input is refused early, never read to its end.
#include "tools/velpdf/DocumentInput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace vel::velpdf {
namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kPdf = "%PDF-1.4\n" + std::string(3000, 'x') + "\n%%EOF\n";

TEST(DocumentInputTest, JudgePdfJudgesTheHeadAndBoundsTheWhole) {
  test::TempDir folder;
  WriteFile(folder.File("doc.pdf"), kPdf);
  WriteFile(folder.File("empty.pdf"), "");
  WriteFile(folder.File("text.pdf"), "plain text, no PDF\n");
  // A PDF header after some junk, as printers' drivers and mail programs leave it.
  WriteFile(folder.File("late.pdf"), std::string(500, ' ') + kPdf);
  mkfifo(folder.File("fifo").c_str(), 0600);
  const struct {
    std::string path;
    std::uint64_t max_bytes;
    InputProblem problem;
    std::string why;
  } cases[] = {
      {folder.File("doc.pdf"), kMaxDocumentBytes, InputProblem::kNone, ""},
      {folder.File("late.pdf"), kMaxDocumentBytes, InputProblem::kNone, ""},
      {folder.File("doc.pdf"), kPdf.size(), InputProblem::kNone, ""},
      {folder.File("doc.pdf"), 2048, InputProblem::kTooLarge, "the file is larger than 2 KB"},
      {folder.File("empty.pdf"), kMaxDocumentBytes, InputProblem::kEmpty, "the file is empty"},
      {folder.File("text.pdf"), kMaxDocumentBytes, InputProblem::kNotWanted,
       "the file is not a PDF (no %PDF- header)"},
      {folder.File("absent.pdf"), kMaxDocumentBytes, InputProblem::kCannotRead,
       "No such file or directory"},
      {folder.Path().string(), kMaxDocumentBytes, InputProblem::kCannotRead, "it is a folder"},
      // Devices and pipes have no size: endless input is refused, never read.
      {"/dev/zero", kMaxDocumentBytes, InputProblem::kCannotRead,
       "it is a character device, not a file"},
      {folder.File("fifo"), kMaxDocumentBytes, InputProblem::kCannotRead,
       "it is a pipe, not a file; give it on standard input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " up to " + std::to_string(c.max_bytes));
    const InputResult result = JudgePdf(c.path, c.max_bytes);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(result.why, c.why);
  }
}

// What a pipe (standard input) brings is kept on disk up to the bound: a copy that grows past it
// is removed, and input that never ends stops at the bound.
TEST(DocumentInputTest, SpoolToFileKeepsAPipeUpToTheBound) {
  test::TempDir folder;
  // The writer of endless input meets a closed pipe, which it must hear as a failed write.
  struct sigaction ignored {}, before {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &ignored, &before), 0);
  const struct {
    std::string what;
    std::string bytes;  // what the pipe brings after the head
    bool endless;       // zeros after them, without end
    std::uint64_t max_bytes;
    InputProblem problem;
  } cases[] = {
      {"a PDF", kPdf, false, 4096, InputProblem::kNone},
      {"a PDF of exactly the bound", kPdf, false, kPdf.size(), InputProblem::kNone},
      {"one byte past the bound", kPdf, false, kPdf.size() - 1, InputProblem::kTooLarge},
      {"endless input", kPdf, true, 1 << 20, InputProblem::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&c, end = ends[1]] {
      std::string rest = c.bytes;
      for (bool more = true; more;) {
        if (write(end, rest.data(), rest.size()) != static_cast<ssize_t>(rest.size())) break;
        more = c.endless;
        rest.assign(65536, '\0');
      }
      close(end);
    });
    const std::string head = c.bytes.substr(0, kHeadBytes);
    std::string why;
    ASSERT_EQ(ReadHead(ends[0], kHeadBytes, &why), head);
    const std::string path = folder.File("input");
    const InputResult result = SpoolToFile(ends[0], head, path, c.max_bytes);
    close(ends[0]);  // the writer of endless input stops at a closed pipe
    writer.join();
    EXPECT_EQ(result.problem, c.problem);
    if (c.problem == InputProblem::kNone) {
      std::ifstream kept(path, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace vel::velpdf

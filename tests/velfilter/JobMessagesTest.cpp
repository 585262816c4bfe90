// The job's messages and its end as the print system hears them: each kind under its prefix,
// and a job's status and report as the ERROR: line and the exit status.
#include "tools/velfilter/JobMessages.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vel::velfilter {
namespace {

using velpdf::EntryKind;
using velpdf::JobStatus;

TEST(JobMessagesTest, EachKindOfMessageTakesItsPrefixWithoutTheJobFolder) {
  const std::string folder = "/tmp/velfilter-Ab12Cd";
  const struct {
    EntryKind kind;
    std::optional<int> page;
    std::string text;
    std::string line;
  } cases[] = {
      {EntryKind::kError, 3, "page 3 cannot be read: no page object",
       "ERROR: page 3 cannot be read: no page object"},
      {EntryKind::kWarning, std::nullopt,
       folder + "/document.pdf is damaged: its cross-reference table was rebuilt",
       "WARNING: document.pdf is damaged: its cross-reference table was rebuilt"},
      {EntryKind::kLeftOut, 2, "page 2 leaves out a shading", "INFO: page 2 leaves out a shading"},
      {EntryKind::kNote, 1, "page 1: a region is drawn at 300 dpi",
       "INFO: page 1: a region is drawn at 300 dpi"},
      {EntryKind::kDetail, 1, "page 1: the PDF reader says: exception stack overflow!",
       "DEBUG: page 1: the PDF reader says: exception stack overflow!"},
      // Every path of the folder goes, and a folder's name without its slash stays.
      {EntryKind::kLeftOut, std::nullopt,
       folder + "/a.pdf and " + folder + "/b.pdf, not " + folder,
       "INFO: a.pdf and b.pdf, not " + folder},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintSystemLine({c.page, c.kind, c.text}, folder), c.line) << c.text;
  }
}

TEST(JobMessagesTest, TheJobEndsWithTheFailedPagesNamed) {
  auto numbers = [](int first, int count) {
    std::vector<int> list(static_cast<std::size_t>(count));
    std::iota(list.begin(), list.end(), first);
    return list;
  };
  const struct {
    const char* what;
    JobStatus status;
    int pages;
    std::vector<int> failed;
    std::string error;
    int exit_status;
    std::string write_error = "";
    bool told = false;  // the job told an ERROR: line of its own
  } cases[] = {
      {"printed", JobStatus::kDone, 3, {}, "", 0},
      {"a damaged document read whole", JobStatus::kDamaged, 4, {}, "", 0},
      {"one page lost", JobStatus::kDamaged, 5, {2}, "page 2 of the document could not print", 1},
      {"twenty-five pages lost", JobStatus::kDamaged, 30, numbers(1, 25),
       "pages 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and 5 more of "
       "the document could not print",
       1},
      // A job refused (an option the sheets refuse) said why: one line, not a second.
      {"refused", JobStatus::kRefused, 0, {}, "", 1, "", true},
      {"no driver, untold", JobStatus::kNoDriver, 3, {}, "the job cannot print", 1},
      // A write that failed (told as it happened) fails the job.
      {"a full disk at page 3", JobStatus::kDamaged, 5, {}, "", 1, "No space left on device"},
      {"a full disk at the first page", JobStatus::kRefused, 5, {}, "", 1,
       "No space left on device"},
  };
  for (const auto& c : cases) {
    velpdf::JobResult result;
    result.status = c.status;
    result.report.pages = c.pages;
    result.report.failed = c.failed;
    result.report.write_error = c.write_error;
    if (c.told) result.report.entries.push_back({std::nullopt, EntryKind::kError, "refused"});
    const JobEnd end = EndOfJob(result);
    EXPECT_EQ(end.error, c.error) << c.what;
    EXPECT_EQ(end.exit_status, c.exit_status) << c.what;
  }
}

}  // namespace
}  // namespace vel::velfilter

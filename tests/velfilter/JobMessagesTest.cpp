// The job's messages and its end as the print system hears them: each kind under its prefix,
// and a job's status and report as the sides printed, the ERROR: line and the exit status.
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

TEST(JobMessagesTest, TheJobEndsWithItsSidesAndTheFailedPagesNamed) {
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
    int copies;
    bool collated, two_sided;
    int number_up;
    bool booklet;
    std::optional<int> sides;
    std::string error;
    int exit_status;
    int written = -1;  // the pages whose bytes left; -1: every page
    std::string write_error = "";
    bool told = false;  // the job told an ERROR: line of its own
  } cases[] = {
      {"printed", JobStatus::kDone, 3, {}, 1, false, false, 1, false, 3, "", 0},
      {"two up", JobStatus::kDone, 5, {}, 1, false, false, 2, false, 3, "", 0},
      {"a booklet", JobStatus::kDone, 5, {}, 1, false, false, 1, true, 4, "", 0},
      {"a damaged document read whole", JobStatus::kDamaged, 4, {}, 1, false, false, 1, false, 4,
       "", 0},
      {"one page lost", JobStatus::kDamaged, 5, {2}, 1, false, false, 1, false, 4,
       "page 2 of the document could not print", 1},
      {"twenty-five pages lost", JobStatus::kDamaged, 30, numbers(1, 25), 1, false, false, 1,
       false, 5,
       "pages 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and 5 more of "
       "the document could not print",
       1},
      // A collated copy of an odd count of sides, two-sided, ends on a blank back of its own.
      {"collated two-sided copies", JobStatus::kDone, 3, {}, 2, true, true, 1, false, 4, "", 0},
      {"uncollated two-sided copies", JobStatus::kDone, 3, {}, 2, false, true, 1, false, 3, "", 0},
      // A job refused (an option the sheets refuse) said why: one line, not a second.
      {"refused", JobStatus::kRefused, 0, {}, 1, false, false, 1, false, std::nullopt, "", 1, -1,
       "", true},
      {"no driver, untold", JobStatus::kNoDriver, 3, {}, 1, false, false, 1, false, std::nullopt,
       "the job cannot print", 1},
      // A write that failed (told as it happened) fails the job; only what left counts.
      {"a full disk at page 3", JobStatus::kDamaged, 5, {}, 1, false, false, 1, false, 2, "", 1, 2,
       "No space left on device"},
      {"a closed pipe at page 3, two up", JobStatus::kDamaged, 5, {}, 1, false, false, 2, false, 1,
       "", 1, 2, "Broken pipe"},
      {"a full disk at the first page", JobStatus::kRefused, 5, {}, 1, false, false, 1, false, 0,
       "", 1, 0, "No space left on device"},
  };
  for (const auto& c : cases) {
    velpdf::JobResult result;
    result.status = c.status;
    result.report.pages = c.pages;
    result.report.failed = c.failed;
    result.report.copies = c.copies;
    result.report.collated = c.collated;
    result.report.two_sided = c.two_sided;
    result.report.written = c.written < 0 ? c.pages : c.written;
    result.report.write_error = c.write_error;
    if (c.told) result.report.entries.push_back({std::nullopt, EntryKind::kError, "refused"});
    const JobEnd end = EndOfJob(result, c.number_up, c.booklet);
    EXPECT_EQ(end.sides, c.sides) << c.what;
    EXPECT_EQ(end.error, c.error) << c.what;
    EXPECT_EQ(end.exit_status, c.exit_status) << c.what;
  }
}

}  // namespace
}  // namespace vel::velfilter

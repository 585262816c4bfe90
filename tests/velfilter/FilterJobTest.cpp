// The filter's arguments, its print request over the PPD, and the sides the print system counts.
#include "tools/velfilter/FilterJob.h"
#include "tools/vocabulary/PjlNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vel::velfilter {
namespace {

// The job's request: its options over the PPD, the user and title of the command line, and the
// command line's copies whatever the options say (the print system counts those).
TEST(FilterJobTest, TheRequestTakesTheCommandLinesUserTitleAndCopies) {
  const Ppd ppd = ParsePpd(
      "*velModel: \"@pclxl\"\n*DefaultDuplex: DuplexNoTumble\n*OpenUI *OptionDuplex/Duplex Unit: "
      "Boolean\n*DefaultOptionDuplex: True\n*CloseUI: *OptionDuplex\n");
  std::string error;
  auto arguments =
      ReadArguments({"7", "j\xc3\xbcrgen", "Report\tQ3", "3", "copies=7 job-uuid=x nocollate"},
                    &error);
  ASSERT_TRUE(arguments.has_value()) << error;
  const vocabulary::RequestReading reading = ReadFilterRequest(*arguments, ppd);
  ASSERT_TRUE(reading.request.has_value()) << reading.problem;
  const vocabulary::PrintRequest& request = *reading.request;
  EXPECT_EQ(request.copies, 3);
  EXPECT_EQ(request.user, "j\xc3\xbcrgen");
  EXPECT_EQ(request.job_name, vocabulary::PjlJobName("Report\tQ3"));
  EXPECT_EQ(request.sides, vocabulary::Sides::kTwoSidedLongEdge);
  EXPECT_EQ(request.collate, false);
  EXPECT_EQ(request.installed, "duplex");
  EXPECT_EQ(reading.ignored, std::vector<std::string>{"job-uuid"});
}

// The print system counts sides (impressions), one or two to a sheet; each side is told when its
// last page has left, a booklet's when the job ends.
TEST(FilterJobTest, SidesCountPagesPerSideAndLeaveWithTheirLastPage) {
  struct Sides {
    int pages, number_up;
    bool booklet;
    int sides;
    int done_after_half;  // the sides told once half the pages have printed
  } cases[] = {{0, 1, false, 0, 0}, {3, 1, false, 3, 1}, {3, 2, false, 2, 0},
               {6, 2, false, 3, 1}, {6, 4, false, 2, 0}, {8, 4, false, 2, 1},
               {5, 1, true, 4, 0},  {8, 1, true, 4, 0},  {1, 16, false, 1, 0}};
  for (const Sides& c : cases) {
    EXPECT_EQ(SidesPerCopy(c.pages, c.number_up, c.booklet), c.sides)
        << c.pages << " pages " << c.number_up << "-up";
    EXPECT_EQ(SidesDone(c.pages / 2, c.pages, c.number_up, c.booklet), c.done_after_half)
        << c.pages << " pages " << c.number_up << "-up";
    EXPECT_EQ(SidesDone(c.pages, c.pages, c.number_up, c.booklet), c.sides);
  }
}


// Each argument is what its position says: a title or a file that looks like an option is a
// title or a file; the copies are a count.
TEST(FilterJobTest, ArgumentsAreReadByPosition) {
  std::string error;
  auto job = ReadArguments({"7", "ann", "https://example.com/view?id=5", "2", "number-up=2",
                            "--data=x"},
                           &error);
  ASSERT_TRUE(job.has_value()) << error;
  EXPECT_EQ(job->title, "https://example.com/view?id=5");
  EXPECT_EQ(job->copies, 2);
  EXPECT_EQ(job->options, "number-up=2");
  EXPECT_TRUE(job->has_file);
  EXPECT_EQ(job->file, "--data=x");
  job = ReadArguments({"7", "ann", "t", "1", ""}, &error);
  ASSERT_TRUE(job.has_value());
  EXPECT_FALSE(job->has_file);
  for (const char* copies : {"0", "", "10000", "-1", "2x", " 2"}) {
    EXPECT_FALSE(ReadArguments({"7", "ann", "t", copies, ""}, &error).has_value()) << copies;
    EXPECT_NE(error.find("copies"), std::string::npos);
  }
  EXPECT_FALSE(ReadArguments({"7", "ann", "t", "1"}, &error).has_value());
}

TEST(FilterJobTest, DocumentsAreToldByTheirFirstBytes) {
  struct Case {
    std::string_view head;
    DocumentKind kind;
  } cases[] = {
      {"%PDF-1.7\n", DocumentKind::kPdf},
      {"\n\n%PDF-1.4", DocumentKind::kPdf},
      {"%!PS-Adobe-3.0\n", DocumentKind::kPostScript},
      {"\x04%!PS\n", DocumentKind::kPostScript},
      {"\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS\n", DocumentKind::kPostScript},
      {"\x1b%-12345X@PJL JOB", DocumentKind::kOther},
      {"GIF89a", DocumentKind::kOther},
      {"", DocumentKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOf(c.head), c.kind) << c.head;
}

}  // namespace
}  // namespace vel::velfilter

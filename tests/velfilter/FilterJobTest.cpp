// The filter's arguments and its print request over the PPD.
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

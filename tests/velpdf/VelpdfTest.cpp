// velpdf as a call: a run keeps nothing between calls, so one made twice in one process (the
// command line's or a front end's request) prints the same bytes and tells the same report.
#include "tools/velpdf/Velpdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/velpdf/OnePagePdf.h"

namespace vel::velpdf {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VelpdfTest, ARunMadeTwiceInOneProcessBehavesTheSame) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / "velpdf-twice";
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "two.pdf").string();
  {
    const std::string content = "0 0 0 rg 72 600 144 144 re f";
    const std::vector<std::uint8_t> pdf = pdfin::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream"});
    std::ofstream out(input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  }
  // The sheets run (two-sided, two pages to a side, a retained job) and the copies.
  vocabulary::PrintRequest request;
  request.installed = "duplex,disk";
  request.sides = vocabulary::Sides::kTwoSidedLongEdge;
  request.number_up = 2;
  request.copies = 2;
  request.retention = vocabulary::Retention::kStored;
  request.job_name = "twice";
  const std::vector<std::string> words = {
      "--installed", "duplex,disk", "sides=two-sided-long-edge", "number-up=2", "-n", "2",
      "job-retention=stored", "--job-name", "twice", "-q"};

  std::vector<std::string> outputs;
  std::vector<JobReport> reports;
  for (int k = 0; k < 4; ++k) {
    const std::string output = (folder / ("out-" + std::to_string(k) + ".pxl")).string();
    RunSettings settings;
    settings.input = input;
    settings.output = output;
    settings.quiet = true;
    std::vector<std::string> args = words;
    args.insert(args.end(), {"-o", output, input});
    // A refused run between them leaves nothing behind either.
    if (k == 2) {
      vocabulary::PrintRequest wrong = request;
      wrong.media = "Nonsense";
      Hooks quiet;
      quiet.entry = [](const JobEntry&) {};
      const JobResult refused = velpdf::Run(settings, wrong, quiet);
      EXPECT_EQ(refused.status, JobStatus::kRefused);
    }
    const JobResult result = k % 2 == 0 ? velpdf::Run(settings, request) : RunCommandLine(args);
    ASSERT_EQ(result.status, JobStatus::kDone) << k;
    outputs.push_back(FileText(output));
    reports.push_back(result.report);
  }
  ASSERT_FALSE(outputs[0].empty());
  for (std::size_t k = 1; k < outputs.size(); ++k) {
    EXPECT_TRUE(outputs[k] == outputs[0]) << "run " << k << " printed other bytes";
    EXPECT_EQ(reports[k].entries, reports[0].entries);
    EXPECT_EQ(reports[k].pages, 2);
    EXPECT_EQ(reports[k].copies, 2);
    EXPECT_TRUE(reports[k].two_sided);
  }
}

}  // namespace
}  // namespace vel::velpdf

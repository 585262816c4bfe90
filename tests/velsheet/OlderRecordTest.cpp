// Records of older DEVMODE versions (0x400 of 212 bytes, 0x30A of 102 bytes, beside 0x401 of the
// public part alone) that an application hands in: the spooler's conversion and the document
// sheet keep the paper they ask for, with their orientation and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void PutShort(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

struct Version {
  std::uint16_t spec;
  std::uint16_t size;
};

struct Paper {
  std::uint16_t id;  // dmPaperSize
  const char* name;  // its form
  int media;         // the settings' paper (260)
};

constexpr Version kVersions[] = {{0x400, 212}, {0x30A, 102}, {0x401, 220}};
constexpr Paper kPapers[] = {{9, "A4", 23}, {5, "Legal", 6}};

class OlderRecordTest : public vel::test::VelsheetProgram {
 protected:
  void SetUp() override {
    VelsheetProgram::SetUp();
    const std::string record = root_.File("default.dm");
    ASSERT_EQ(Run({"convert", kSheetPrinter, "--out", record}).status, 0);
    default_ = vel::test::ReadWholeFile(record);
    ASSERT_EQ(default_.size(), 2884u);
  }

  // An application's record of that version: its public part alone, asking for landscape, two
  // copies and the paper by its size (no form name).
  std::string Record(const Version& version, const Paper& paper) {
    std::string bytes = default_.substr(0, version.size);
    PutShort(bytes, 64, version.spec);
    PutShort(bytes, 66, 0x100);  // dmDriverVersion: an application's
    PutShort(bytes, 68, version.size);
    PutShort(bytes, 70, 0);  // dmDriverExtra
    // dmFields: orientation, paper size, copies, default source, duplex.
    PutShort(bytes, 72, 0x1 | 0x2 | 0x100 | 0x200 | 0x1000);
    PutShort(bytes, 74, 0);
    PutShort(bytes, 76, 2);
    PutShort(bytes, 78, paper.id);
    PutShort(bytes, 86, 2);
    const std::string path = root_.File("in.dm");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string default_;
};

TEST_F(OlderRecordTest, EachVersionKeepsItsPaperThroughConversionAndTheSheet) {
  for (const Version& version : kVersions) {
    for (const Paper& paper : kPapers) {
      SCOPED_TRACE(std::to_string(version.spec) + " " + paper.name);
      const std::string in = Record(version, paper);
      const ProgramRun converted =
          Run({"convert", kSheetPrinter, "--in", in, "--mode", "convert351"});
      ASSERT_EQ(converted.status, 0) << converted.err;
      EXPECT_TRUE(Has(converted.out, "dmPaperSize = " + std::to_string(paper.id) + "\n"))
          << converted.out;
      // No form name of another paper stands before the paper size.
      EXPECT_FALSE(Has(converted.out, "|FORMNAME\n") &&
                   !Has(converted.out, std::string("dmFormName = \"") + paper.name + "\""))
          << converted.out;

      const ProgramRun opened =
          Run({"document", kSheetPrinter, "--in", in, "--mode", "in_buffer|out_buffer|in_prompt",
               "-e", "page \"Paper\"\nshow\nok"});
      ASSERT_EQ(opened.status, 0) << opened.err << opened.out;
      EXPECT_TRUE(Has(opened.out, std::string("\n2015 ComboBox \"") + paper.name + "\""))
          << opened.out;
      for (const std::string& line :
           {"dmPaperSize = " + std::to_string(paper.id),
            std::string("dmFormName = \"") + paper.name + "\"",
            " 260 = " + std::to_string(paper.media), std::string("dmOrientation = 2"),
            std::string("dmCopies = 2")}) {
        EXPECT_TRUE(Has(opened.out, line + "\n")) << line << "\n" << opened.out;
      }
    }
  }
}

}  // namespace

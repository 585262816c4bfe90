// A record holding a value that its field cannot take, as the printer's stored default and as an
// application's record: the document sheet shows and writes, the device sheet writes back, the
// print-time check judges and the job prints the one answer of the field's rule, and velprint
// tells the person printing that the record was read otherwise than it says.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;
using vel::test::ReadWholeFile;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void Put16(std::string& record, std::size_t offset, std::int16_t value) {
  record[offset] = static_cast<char>(value & 0xFF);
  record[offset + 1] = static_cast<char>((static_cast<std::uint16_t>(value) >> 8) & 0xFF);
}

struct Case {
  const char* name;
  std::vector<std::pair<std::size_t, std::int16_t>> damage;  // offset, value
  const char* field;    // as velprint names it
  const char* shows;    // in the document sheet's `show`, or empty
  const char* written;  // in the records the sheets write
  const char* printed;  // in the job
};

class DamagedRecordTest : public vel::test::VelsheetProgram {
 protected:
  // Prints a one-page job whose printer has `devmode` as its stored record (velprint keeps it in
  // the store): the PCL XL dump, and velprint's messages in `said`.
  std::string Print(const std::string& devmode, std::string* said) {
    const std::string job = root_.File("job.vjob");
    std::ofstream(job, std::ios::binary)
        << "vjob 1\nprinter \"" << kSheetPrinter << "\" devmode=" << devmode << "\n"
        << "dc\ndoc \"Damaged\"\npage\nrect 1in 1in 2in 2in fill\nendpage\nenddoc\n";
    const std::string out = root_.File("job.prn");
    const std::string messages = root_.File("velprint.txt");
    const std::string command = std::string(VEL_VELPRINT) + " --state '" + state_ + "' --root '" +
                                root_.File("root") + "' --data @pclxl -o '" + out + "' '" + job +
                                "' > '" + messages + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    *said = ReadWholeFile(messages);
    const std::string dump = root_.File("xlcheck.txt");
    (void)std::system(
        (std::string(VEL_XLCHECK) + " --dump '" + out + "' > '" + dump + "' 2>&1").c_str());
    return ReadWholeFile(dump);
  }
};

TEST_F(DamagedRecordTest, EachDamagedFieldHasOneAnswerOnEveryPath) {
  const std::string good_file = root_.File("good.dm");
  ASSERT_EQ(Run({"document", kSheetPrinter, "--out", good_file, "-e", "ok"}).status, 0);
  const std::string good = ReadWholeFile(good_file);
  ASSERT_EQ(good.size(), 2884u);
  const Case cases[] = {
      {"copies -1", {{86, -1}}, "copies", "1021 Edit \"1\"", "  dmCopies = 1\n", "PageCopies=uint16:1\n"},
      {"copies 0", {{86, 0}}, "copies", "1021 Edit \"1\"", "  dmCopies = 1\n", "PageCopies=uint16:1\n"},
      {"copies 32767", {{86, 32767}}, "copies", "1021 Edit \"999\"", "  dmCopies = 999\n",
       "PageCopies=uint16:999\n"},
      {"resolution 30000", {{90, 30000}, {96, 30000}}, "resolution", "", "  dmPrintQuality = 600\n",
       "UnitsPerMeasure=uint16_xy:(600 600)"},
      {"resolution -7", {{90, -7}}, "resolution", "", "  dmPrintQuality = 600\n",
       "UnitsPerMeasure=uint16_xy:(600 600)"},
      {"y resolution -3", {{96, -3}}, "resolution", "", "  dmYResolution = 600\n",
       "UnitsPerMeasure=uint16_xy:(600 600)"},
      {"duplex 7", {{94, 7}}, "two-sided printing", "", "  dmDuplex = 1\n", "DUPLEX=OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = good;
    for (const auto& [offset, value] : c.damage) {
      Put16(damaged, offset, value);
    }
    const std::string file = root_.File("damaged.dm");
    std::ofstream(file, std::ios::binary) << damaged;

    // The print-time check of the application's record.
    const ProgramRun query = Run({"query", kSheetPrinter, "--in", file});
    EXPECT_EQ(query.out, "result: printable\n") << query.err;

    // The job of a printer whose stored default it is, told what was read otherwise.
    std::string said;
    const std::string printed = Print(file, &said);
    EXPECT_TRUE(Has(printed, c.printed)) << printed.substr(0, 1500);
    EXPECT_TRUE(Has(said, "warning: velgr: the settings record holds values its fields cannot "
                          "take (" + std::string(c.field) + ")"))
        << said;

    // The sheets on that printer show and write the same (velprint put the printer in the store
    // anew; adding it again gives it back its modules for the sheets, and keeps its record).
    ASSERT_EQ(Run({"add-printer", kSheetPrinter, "--data", data_}).status, 0);
    const ProgramRun document =
        Run({"document", kSheetPrinter, "-e", "page \"Basics\"\nshow\nok"});
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_TRUE(Has(document.out, c.shows)) << document.out.substr(0, 800);
    EXPECT_TRUE(Has(document.out, c.written)) << document.out.substr(0, 1500);
    const ProgramRun device = Run({"device", kSheetPrinter, "-e", "ok"});
    ASSERT_EQ(device.status, 0) << device.err;
    EXPECT_TRUE(Has(device.out, c.written)) << device.out.substr(0, 1500);
  }
}

}  // namespace

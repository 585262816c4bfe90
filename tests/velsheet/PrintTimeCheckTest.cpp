// The print-time check (velsheet query) against what the administrator installed on the
// Configure tab: a record that the document sheet wrote while an accessory was installed is
// printable while it stays installed, and once it is gone is refused with the reason, or taken
// as it is where the job drops what it asks (finishing, bins, retention).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

constexpr char kPrintable[] = "result: printable\n";
constexpr char kNoTray[] =
    "result: refused \"Mismatch: User selected a tray that has not been installed.\"\n";

struct Accessory {
  const char* name;
  // The Configure tab's line that installs it, and the one that takes it away.
  const char* install;
  const char* remove;
  // The document sheet's commands that ask for it.
  const char* asks;
  // The answer of the check once it is taken away.
  const char* without;
};

const Accessory kAccessories[] = {
    {"duplex unit", "check 7023", "uncheck 7023", "page \"Finishing\"\ncheck 3011",
     "result: refused \"Mismatch: User selected duplexing when duplex unit not installed.\"\n"},
    {"tray 3", "select 7037 \"7x500-Sheet Feedspire 77\"", "select 7037 \"(None)\"",
     "page \"Paper\"\nselect 2020 \"Tray 3\"", kNoTray},
    // The 2000-sheet tray has Tray 3 alone.
    {"tray 9", "select 7037 \"7x500-Sheet Feedspire 77\"", "select 7037 \"2000-Sheet Input Tray\"",
     "page \"Paper\"\nselect 2020 \"Tray 9\"", kNoTray},
    {"envelope feeder", "check 7022", "uncheck 7022",
     "page \"Paper\"\nselect 2015 \"Envelope #10\"\nselect 2020 \"Envelope Feeder\"", kNoTray},
    {"stapler", "select 7033 \"5-Bin Mailbox with Stapler\"", "select 7033 \"7-Bin Mailbox\"",
     "page \"Finishing\"\ncheck 3027", kPrintable},
    {"mailbox bins", "select 7033 \"5-Bin Mailbox with Stapler\"", "select 7033 \"(None)\"",
     "page \"Destination\"\nclick 4013\nselect 4014 \"Mailbox 3\"", kPrintable},
    {"hard disk", "check 7046", "uncheck 7046",
     "on dialog 11000\n  click 11004\n  ok\nend\npage \"Destination\"\nclick 4019", kPrintable},
};

class PrintTimeCheckTest : public vel::test::VelsheetProgram {
 protected:
  // The Configure tab with every accessory installed, then `last` (a removal), then OK.
  ProgramRun Configure(const std::string& last) {
    std::string script = "page \"Configure\"\n";
    for (const Accessory& accessory : kAccessories) {
      script += std::string(accessory.install) + "\n";
    }
    return Run({"device", kSheetPrinter, "-e", script + last + "\nok"});
  }

  std::string Query(const std::string& record) {
    const ProgramRun run = Run({"query", kSheetPrinter, "--in", record});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

TEST_F(PrintTimeCheckTest, EachAccessoryIsJudgedByWhatTheAdministratorInstalled) {
  const ProgramRun installed = Configure("");
  ASSERT_EQ(installed.status, 0) << installed.err << installed.out;
  for (const Accessory& accessory : kAccessories) {
    SCOPED_TRACE(accessory.name);
    const std::string record = root_.File(std::string(accessory.name) + ".dm");
    const ProgramRun written = Run(
        {"document", kSheetPrinter, "--out", record, "-e", std::string(accessory.asks) + "\nok"});
    ASSERT_EQ(written.status, 0) << written.err << written.out;
    EXPECT_EQ(Query(record), kPrintable);
  }
  for (const Accessory& accessory : kAccessories) {
    SCOPED_TRACE(accessory.name);
    const ProgramRun removed = Configure(accessory.remove);
    ASSERT_EQ(removed.status, 0) << removed.err << removed.out;
    EXPECT_EQ(Query(root_.File(std::string(accessory.name) + ".dm")), accessory.without);
  }
}

// The collation an application asks for (dmCollate 1) needs the printer's own collation, which
// the Replicor option gives.
TEST_F(PrintTimeCheckTest, CollationFollowsTheReplicorOption) {
  const std::string record = root_.File("default.dm");
  ASSERT_EQ(Run({"convert", kSheetPrinter, "--out", record}).status, 0);
  std::string bytes = vel::test::ReadWholeFile(record);
  bytes[100] = 1;                                   // dmCollate
  bytes[73] = static_cast<char>(bytes[73] | 0x80);  // dmFields |= DM_COLLATE (0x8000)
  std::ofstream(record, std::ios::binary) << bytes;
  const struct {
    const char* line;
    const char* answer;
  } kCases[] = {
      {"check 7024", kPrintable},
      {"uncheck 7024",
       "result: refused \"Mismatch: User selected collation when Printer Based Collation not "
       "enabled.\"\n"},
  };
  for (const auto& step : kCases) {
    const ProgramRun set = Run(
        {"device", kSheetPrinter, "-e", std::string("page \"Configure\"\n") + step.line + "\nok"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(Query(record), step.answer) << step.line;
  }
}

}  // namespace

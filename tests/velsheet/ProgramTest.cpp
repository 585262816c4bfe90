// velsheet run as a program on the fixture printer: its statuses, the stable text of the spooler
// calls, and the property sheets driven by the script files beside these tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GValueAttribute.h"
#include "tests/velsheet/VelsheetTestSupport.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

// Where the spooler keeps the replaced driver's files during an update.
constexpr char kOldDrivers[] = "C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\Old\\1";

class ProgramTest : public vel::test::VelsheetProgram {
 protected:
  // The first sheet on a new printer stores its default parts, the write test's value and the
  // Quick Sets pool (which a document sheet stores when it ends, after Cancel too, once it differs
  // from the stored one), OK or Cancel; what a later sheet stores is compared with the store after
  // that, the pool included.
  std::string StoreAfterFirstSheet() {
    const ProgramRun first = Run({"document", kSheetPrinter, "-e", "cancel"});
    EXPECT_EQ(first.status, 0) << first.err;
    return StoreText();
  }
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines of the section that starts with `title` and ends before the next unindented line.
std::string Section(const std::string& text, const std::string& title) {
  const std::size_t start = text.find("\n" + title + "\n");
  if (start == std::string::npos) {
    return std::string();
  }
  std::size_t end = start + title.size() + 2;
  while (end < text.size() && text[end] == ' ') {
    end = text.find('\n', end);
    end = end == std::string::npos ? text.size() : end + 1;
  }
  return text.substr(start + 1, end - start - 1);
}

TEST_F(ProgramTest, UsageAndSetupFaultsHaveTheirStatuses) {
  const ProgramRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "ScriptedUser.h")) << help.out;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{}, 2, "no command"},
      {{"dance"}, 2, "unknown command dance"},
      {{"--bogus", "printers"}, 2, "unknown option --bogus"},
      {{"document", kSheetPrinter}, 2, "needs the user's commands"},
      {{"document", kSheetPrinter, "-e", "ok", "-i"}, 2, "one of --script, -e and -i"},
      {{"document", kSheetPrinter, "--mode", "sideways", "-e", "ok"}, 2, "unknown mode"},
      {{"caps", kSheetPrinter, "colours"}, 2, "unknown capability colours"},
      {{"event", kSheetPrinter, "party"}, 2, "unknown event party"},
      {{"upgrade", kSheetPrinter}, 2, "upgrade needs --old-drivers DIR"},
      {{"document", "No Such Printer", "-e", "ok"}, 3, "no printer \"No Such Printer\""},
      {{"add-printer", "Other", "--data", "/nonexistent/data.dat"}, 3, "no driver data file"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
}

TEST_F(ProgramTest, AModuleThatDoesNotLoadIsASetupFault) {
  const ProgramRun run = Run({"--velui", "/nonexistent/velui.so", "caps", kSheetPrinter, "copies"});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(Has(run.err, "velui.dll does not load (error 126)")) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(ProgramTest, TheSpoolerCallsPrintStableText) {
  const std::string record = root_.File("default.dm");
  const ProgramRun convert = Run({"convert", kSheetPrinter, "--out", record});
  ASSERT_EQ(convert.status, 0) << convert.err;
  ExpectGolden("convert_driver_default.txt", convert.out);
  ASSERT_EQ(std::filesystem::file_size(record), 2884u);

  std::string caps;
  for (const char* capability : {"papernames", "papers", "enumresolutions", "binnames", "duplex",
                                 "copies", "size", "extra"}) {
    const ProgramRun run = Run({"caps", kSheetPrinter, capability});
    EXPECT_EQ(run.status, 0) << run.err;
    caps += run.out;
  }
  ExpectGolden("caps.txt", caps);

  const ProgramRun events = Run({"doc-events", kSheetPrinter, "--pages", "2", "--in", record});
  EXPECT_EQ(events.status, 0) << events.err;
  ExpectGolden("doc_events.txt", events.out);

  const ProgramRun query = Run({"query", kSheetPrinter, "--in", record});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "result: printable\n");

  const ProgramRun printers = Run({"printers"});
  EXPECT_EQ(printers.out, "\"Vel Laser\" driver \"vel-laser\" port \"LPT1:\"\n");

  // The spooler's own calls, and what they leave in the printer's data.
  std::string spooler;
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"event", kSheetPrinter, "cache-refresh"},
        std::vector<std::string>{"upgrade", kSheetPrinter, "--old-drivers", kOldDrivers}}) {
    const ProgramRun run = Run(call);
    EXPECT_EQ(run.status, 0) << run.err;
    spooler += "$ velsheet " + call[0] + "\n" + run.out;
  }
  ExpectGolden("spooler_calls.txt", spooler);
}

TEST_F(ProgramTest, AQueryNamesWhatTheModuleRefuses) {
  const std::string record = root_.File("default.dm");
  ASSERT_EQ(Run({"convert", kSheetPrinter, "--out", record}).status, 0);
  // DM_PAPERLENGTH flagged: a record no printer takes.
  std::string bytes = vel::test::ReadWholeFile(record);
  bytes[72] = static_cast<char>(bytes[72] | 0x04);
  const std::string refused = root_.File("refused.dm");
  std::ofstream(refused, std::ios::binary) << bytes;
  const ProgramRun query = Run({"query", kSheetPrinter, "--in", refused});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "result: refused \"Paper size not supported on the device\"\n");

  // A file shorter than the record it claims is never handed to the module.
  const std::string cut = root_.File("cut.dm");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 1000);
  const ProgramRun short_run = Run({"query", kSheetPrinter, "--in", cut});
  EXPECT_EQ(short_run.status, 2);
  EXPECT_TRUE(Has(short_run.err, "claims 2884 bytes")) << short_run.err;
}

// A printer whose record is the replaced driver's (an older version, of another size): the upgrade
// makes it a record of this driver that keeps what the old one chose, and the sheet shows that.
TEST_F(ProgramTest, AnUpgradeKeepsWhatTheReplacedDriversRecordChose) {
  // 212 public bytes of version 0x400 and 8 private ones: landscape, A4, two copies.
  std::string old(220, '\0');
  const std::u16string device = u"Old Laser";
  for (std::size_t i = 0; i < device.size(); ++i) {
    old[2 * i] = static_cast<char>(device[i]);
  }
  const auto put = [&old](std::size_t at, unsigned value) {
    old[at] = static_cast<char>(value & 0xFF);
    old[at + 1] = static_cast<char>(value >> 8);
  };
  put(64, 0x400);
  put(66, 0x301);
  put(68, 212);
  put(70, 8);
  put(72, 0x1 | 0x2 | 0x100);  // dmFields: orientation, paper size, copies
  put(76, 2);
  put(78, 9);
  put(86, 2);
  // The store keeps the printer's record as its byte count and hex digits.
  const std::string store_file = state_ + "/printers.txt";
  std::string store = vel::test::ReadWholeFile(store_file);
  const std::size_t line = store.find("\ndevmode ");
  ASSERT_NE(line, std::string::npos) << store;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : old) {
    hex += kHex[(byte >> 4) & 0xF];
    hex += kHex[byte & 0xF];
  }
  store.replace(line + 1, store.find('\n', line + 1) - line - 1, "devmode 220 " + hex);
  std::ofstream(store_file, std::ios::binary) << store;

  const ProgramRun upgrade = Run({"upgrade", kSheetPrinter, "--old-drivers", kOldDrivers});
  ASSERT_EQ(upgrade.status, 0) << upgrade.err;
  EXPECT_EQ(upgrade.out.rfind("result: TRUE\n", 0), 0U) << upgrade.out;
  const std::string record = Section(upgrade.out, "printer devmode:");
  for (const char* field :
       {"dmDriverExtra = 2664\n", "dmOrientation = 2\n", "dmPaperSize = 9\n", "dmCopies = 2\n"}) {
    EXPECT_TRUE(Has(record, field)) << field << "\n" << upgrade.out;
  }
  const ProgramRun sheet =
      Run({"document", kSheetPrinter, "-e", "page \"Paper\"\nshow\npage \"Basics\"\nshow\ncancel"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  for (const char* line_shown : {"\n2015 ComboBox \"A4\" ", "\n1021 Edit \"2\" ",
                                 "\n1032 Button \"Landscape\" enabled visible kind=autoradio "
                                 "checked=1"}) {
    EXPECT_TRUE(Has(sheet.out, line_shown)) << line_shown << "\n" << sheet.out;
  }
}

TEST_F(ProgramTest, ConvertTakesTheModulesOwnRecords) {
  // The module's default, and a record of the document sheet with A4 chosen, each converted
  // between two records of the driver: the result keeps what the record chose.
  const std::string record = root_.File("default.dm");
  ASSERT_EQ(Run({"convert", kSheetPrinter, "--out", record}).status, 0);
  const std::string a4 = root_.File("a4.dm");
  ASSERT_EQ(Run({"document", kSheetPrinter, "--out", a4, "-e",
                 "page \"Paper\"\nselect 2015 \"A4\"\nok"})
                .status,
            0);
  struct Case {
    std::string in;
    const char* form;
  };
  for (const Case& c : {Case{record, "Letter"}, Case{a4, "A4"}}) {
    const std::string out = root_.File("converted.dm");
    const ProgramRun run = Run({"convert", kSheetPrinter, "--in", c.in, "--out", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "result: TRUE needed 2884\n")) << run.out;
    EXPECT_TRUE(Has(run.out, std::string("  dmFormName = \"") + c.form + "\"\n")) << run.out;
    EXPECT_EQ(std::filesystem::file_size(out), 2884u);
  }
  // A record of another driver is still refused.
  std::string foreign = vel::test::ReadWholeFile(record);
  foreign[66] = 13;  // dmDriverVersion
  const std::string other = root_.File("other.dm");
  std::ofstream(other, std::ios::binary) << foreign;
  const ProgramRun refused = Run({"convert", kSheetPrinter, "--in", other});
  EXPECT_EQ(refused.status, 0) << refused.err;
  EXPECT_TRUE(Has(refused.out, "result: FALSE (error 87)")) << refused.out;
}

TEST_F(ProgramTest, AddPrinterRefusesFilesThatAreNoDriverData) {
  const std::string model = vel::test::ReadWholeFile(data_);
  // The model's driver data with one part taken out, as a file of its own.
  auto without = [&](std::uint32_t key, const std::string& name) {
    const std::unique_ptr<GBaseObject> data(vel::data::DriverDataFromBytes(model));
    EXPECT_NE(data, nullptr);
    delete data->RemoveByKey(key);
    const std::string path = root_.File(name);
    EXPECT_TRUE(vel::data::WriteDriverData(*data, path));
    return path;
  };
  const std::string text = root_.File("notes.txt");
  std::ofstream(text) << "these are notes, not a printer\n";
  const std::string cut = root_.File("cut.dat");
  std::ofstream(cut, std::ios::binary) << model.substr(0, model.size() / 2);
  const std::string empty = root_.File("empty.dat");
  std::ofstream(empty, std::ios::binary).flush();
  struct Case {
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      {text, "is no driver data file: its 31 bytes hold no whole framework object record"},
      {cut, "is no driver data file: its "},
      {empty, "is empty"},
      {without(vel::key::kHeadPeripheral, "no-chain.dat"), "holds no peripheral chain (part 353)"},
      {without(vel::key::kTrayMappingList, "no-trays.dat"),
       "holds no tray mapping list (part 84)"},
  };
  const std::string before = StoreText();
  for (const Case& c : cases) {
    const ProgramRun run = Run({"add-printer", "Other", "--data", c.file});
    EXPECT_EQ(run.status, 3) << c.message;
    EXPECT_TRUE(Has(run.err, c.file + " " + c.message)) << run.err;
  }
  EXPECT_EQ(StoreText(), before);
  EXPECT_EQ(Run({"printers"}).out, "\"Vel Laser\" driver \"vel-laser\" port \"LPT1:\"\n");
}

// The PPD says what the driver data it is given says: a colour model's PPD is a colour device's,
// names the model as a colour one and names its own data file (the build's models go by @NAME).
TEST_F(ProgramTest, ThePpdFollowsTheDataItIsGiven) {
  const std::unique_ptr<GBaseObject> data(
      vel::data::DriverDataFromBytes(vel::test::ReadWholeFile(data_)));
  ASSERT_NE(data, nullptr);
  auto* flag = dynamic_cast<GValueAttribute*>(
      vel::data::PrinterConfigurationOf(*data)->FindByKey(vel::key::kColourCapable));
  ASSERT_NE(flag, nullptr);
  for (const bool colour : {false, true}) {
    flag->SetValue(colour ? 1 : 0);
    const std::string file = root_.File(colour ? "colour.dat" : "pclxl.dat");
    ASSERT_TRUE(vel::data::WriteDriverData(*data, file));
    const std::string out = root_.File("model.ppd");
    const ProgramRun run =
        Run({"ppd", "vel-laser", "--data", file, "--language", "pclxl", "--out", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string ppd = vel::test::ReadWholeFile(out);
    EXPECT_TRUE(Has(ppd, colour ? "*ColorDevice: True" : "*ColorDevice: False")) << colour;
    EXPECT_TRUE(Has(ppd, colour ? "*DefaultColorSpace: RGB" : "*DefaultColorSpace: Gray"));
    EXPECT_TRUE(Has(ppd, colour ? "*ModelName: \"Vel vel-laser Colour PCL XL\""
                                : "*ModelName: \"Vel vel-laser PCL XL\""));
    EXPECT_TRUE(Has(ppd, colour ? "*velModel: \"" + file + "\"" : "*velModel: \"@pclxl\""))
        << colour;
    EXPECT_TRUE(Has(ppd, "*cupsIPPFinishings 4/staple: \"*Staple True\""));
  }
}

// --- The sheets -------------------------------------------------------------------------------

TEST_F(ProgramTest, OkOnTheDocumentSheetStoresWhatThePlugInTicked) {
  const std::string pictures = root_.File("pictures");
  const std::string out = root_.File("out.dm");
  const ProgramRun run = Run({"document", kSheetPrinter, "--script", Script("document_ok.vss"),
                              "--out", out, "--png", pictures});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_TRUE(Has(run.out, "\nresult: OK\n")) << run.out;
  const std::string devmode = Section(run.out, "devmode:");
  // Duplex 2 in portrait is the long-edge binding: dmDuplex 2 (vertical).
  EXPECT_TRUE(Has(devmode, "  dmDuplex = 2\n")) << devmode;
  EXPECT_TRUE(Has(run.out, " 253 = 2\n")) << run.out;
  EXPECT_EQ(std::filesystem::file_size(out), 2884u);
  // One picture per page, each one pngcheck accepts.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    files.push_back(entry.path().filename().string());
    EXPECT_EQ(std::system(("pngcheck -q '" + entry.path().string() + "' >/dev/null").c_str()), 0)
        << entry.path();
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"page-Basics.png", "page-Destination.png",
                                             "page-Effects.png", "page-Finishing.png",
                                             "page-Paper.png", "page-Plug-in.png"}));
}

// The model as it comes has no duplex unit: no booklet is offered, and neither a booklet nor the
// two-sided printing that comes with one reaches the record. (The booklet rule's refusal of a
// booklet chosen where the printer cannot make it is in the rule's table of cases.)
TEST_F(ProgramTest, NoBookletWithoutADuplexUnit) {
  const ProgramRun run =
      Run({"document", kSheetPrinter, "-e", "page \"Finishing\"\nshow\nok"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_TRUE(Has(run.out, "3025 ComboBox \"Off\" ")) << run.out;
  const std::string devmode = Section(run.out, "devmode:");
  EXPECT_TRUE(Has(devmode, "  dmDuplex = 1\n")) << devmode;
  EXPECT_TRUE(Has(run.out, "\n      253 = 0\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "\n      279 = 0\n")) << run.out;
}

TEST_F(ProgramTest, CancelOnTheDocumentSheetWritesNothing) {
  const std::string before = StoreAfterFirstSheet();
  const std::string out = root_.File("out.dm");
  const ProgramRun run =
      Run({"document", kSheetPrinter, "--script", Script("document_cancel.vss"), "--out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "result: Cancel\ndevmode: (not written)\n")) << run.out;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(StoreText(), before);
}

TEST_F(ProgramTest, ADisabledControlFailsTheScriptAtItsLine) {
  const std::string before = StoreAfterFirstSheet();
  const ProgramRun run =
      Run({"document", kSheetPrinter, "--script", Script("disabled_control.vss")});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_TRUE(Has(run.err, "disabled_control.vss: line 3: ")) << run.err;
  EXPECT_TRUE(Has(run.err, "102")) << run.err;
  // The sheet of a failed script is cancelled; nothing after the failing line runs.
  EXPECT_TRUE(Has(run.out, "result: Cancel\n")) << run.out;
  EXPECT_EQ(StoreText(), before);
}

TEST_F(ProgramTest, ATerminalUserSeesThePageAfterEachCommandAndMayCorrectAMistake) {
  const ProgramRun run = Run({"document", kSheetPrinter, "-i"},
                             "page \"Plug-in\"\nclick 102\ncheck 101\nok\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // The state of the first page, then of the plug-in's page before and after the tick.
  EXPECT_TRUE(Has(run.out, "> page \"Plug-in\" of sheet \"Vel Laser\"")) << run.out;
  EXPECT_TRUE(Has(run.out, "101 Button \"Print on both sides\" enabled visible focus kind=autocheck "
                           "checked=1")) << run.out;
  EXPECT_TRUE(Has(run.err, "terminal: line 2: ")) << run.err;  // the click is refused, not fatal
  EXPECT_TRUE(Has(run.out, "result: OK\n")) << run.out;
  EXPECT_TRUE(Has(run.out, " 253 = 2\n")) << run.out;

  // The end of the input with the sheet open cancels it.
  const ProgramRun ended = Run({"document", kSheetPrinter, "-i"}, "page \"Plug-in\"\n");
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(Has(ended.err, "end of input with the sheet open: Cancel")) << ended.err;
  EXPECT_TRUE(Has(ended.out, "result: Cancel\n")) << ended.out;
}

TEST_F(ProgramTest, AMessageBoxIsExpectedByTheScriptOrAskedAtTheTerminal) {
  // Expected: answered as the script says.
  const ProgramRun expected = Run({"document", kSheetPrinter, "-e",
                                   "page \"Plug-in\"\n"
                                   "expect box \"Print on both sides?\" \"Plug-in\" 4 yes\n"
                                   "click 103\nok"});
  EXPECT_EQ(expected.status, 0) << expected.err;
  EXPECT_TRUE(Has(expected.out, " 253 = 2\n")) << expected.out;

  // Unexpected: the script fails at the line that brought the box up.
  const ProgramRun unexpected =
      Run({"document", kSheetPrinter, "-e", "page \"Plug-in\"\nclick 103\nok"});
  EXPECT_EQ(unexpected.status, 1) << unexpected.err;
  EXPECT_TRUE(Has(unexpected.err, "-e: line 2: unexpected message box \"Print on both sides?\""))
      << unexpected.err;
  EXPECT_TRUE(Has(unexpected.out, "result: Cancel\n")) << unexpected.out;

  // Expected but never shown: the script fails, although the sheet itself ended with OK.
  const ProgramRun missing =
      Run({"document", kSheetPrinter, "-e",
           "page \"Plug-in\"\nexpect box \"Print on both sides?\" \"Plug-in\" 4 yes\nok"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_TRUE(Has(missing.err, "-e: line 3: 1 expected message box(es) never shown"))
      << missing.err;

  // At the terminal: the person answers it.
  const ProgramRun asked =
      Run({"document", kSheetPrinter, "-i"}, "page \"Plug-in\"\nclick 103\nmaybe\nyes\nok\n");
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(Has(asked.out, "message box \"Plug-in\": Print on both sides?\n")) << asked.out;
  EXPECT_TRUE(Has(asked.out, " 253 = 2\n")) << asked.out;
}

TEST_F(ProgramTest, TheDeviceSheetStoresOnlyForAnAdministrator) {
  const std::string log = root_.File("calls.log");
  const std::string before = StoreText();
  const ProgramRun user =
      Run({"--user", "--log", log, "device", kSheetPrinter, "--script", Script("device_ok.vss")});
  ASSERT_EQ(user.status, 0) << user.err;
  std::string calls = vel::test::ReadWholeFile(log);
  EXPECT_TRUE(Has(calls, "OpenPrinterW(Vel Laser, 0x8) = TRUE\n")) << calls;
  EXPECT_FALSE(Has(calls, "0xF000C) = TRUE")) << calls;
  EXPECT_FALSE(Has(calls, "SetPrinterW(Vel Laser, 2) = TRUE")) << calls;
  EXPECT_EQ(StoreText(), before);

  const ProgramRun administrator =
      Run({"--log", log, "device", kSheetPrinter, "--script", Script("device_ok.vss")});
  ASSERT_EQ(administrator.status, 0) << administrator.err;
  calls = vel::test::ReadWholeFile(log);
  EXPECT_TRUE(Has(calls, "OpenPrinterW(Vel Laser, 0xF000C) = TRUE\n")) << calls;
  EXPECT_TRUE(Has(calls, "SetPrinterW(Vel Laser, 2) = TRUE\n")) << calls;
  EXPECT_TRUE(Has(administrator.out, "result: OK\nprinter devmode:\n  dmDeviceName = \"Vel Laser\""))
      << administrator.out;
  EXPECT_NE(StoreText(), before);
}

}  // namespace

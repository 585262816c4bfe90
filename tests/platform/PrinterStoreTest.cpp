// The spooler's printer store: printers and their data, forms, handles and output, persistence in
// the state folder and what a damaged state folder loads.
#include "platform/spooler/PrinterStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/TempDir.h"

namespace vel::platform::spooler {
namespace {

// Reads the file in binary mode so its bytes are compared exactly as written, with no newline
// translation.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes two 16-bit little-endian counts at offsets 68 and 70 of a DEVMODEW, its dmSize and
// dmDriverExtra; the tests below show the store refuses a record whose two counts do not add up to
// its length.
void SetSizes(std::vector<BYTE>& devmode, int size, int extra) {
  devmode[68] = static_cast<BYTE>(size);
  devmode[69] = static_cast<BYTE>(size >> 8);
  devmode[70] = static_cast<BYTE>(extra);
  devmode[71] = static_cast<BYTE>(extra >> 8);
}

// A printer with every string set and a 2884-byte devmode filled with the pattern i * 7 (cut to a
// byte); its header then claims 220 + 2664 = 2884 bytes, so the record is whole and the store
// accepts it.
PrinterRecord SamplePrinter(std::u16string name) {
  PrinterRecord printer;
  printer.name = std::move(name);
  printer.driver_name = u"Model 4000";
  printer.port_name = u"LPT1:";
  printer.server_name = u"\\\\server";
  printer.attributes = 0x240;
  printer.driver_path = u"C:\\WINNT\\System32\\spool\\drivers\\velgr.dll";
  printer.data_file = u"C:\\drivers\\model4000.dat";
  printer.config_file = u"C:\\drivers\\velui.dll";
  printer.devmode.resize(2884);
  for (std::size_t i = 0; i < printer.devmode.size(); ++i) {
    printer.devmode[i] = static_cast<BYTE>(i * 7);
  }
  SetSizes(printer.devmode, 220, 2664);
  return printer;
}

// The imageable area spans the whole sheet, from (0, 0) to the form's size; flags default to
// FORM_USER.
FormRecord UserForm(std::u16string name, LONG cx, LONG cy, DWORD flags = FORM_USER) {
  return FormRecord{std::move(name), flags, SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
}

// Compares every field SamplePrinter sets, so a round trip that drops or changes any of them fails
// here.
void ExpectSamePrinter(const PrinterRecord& a, const PrinterRecord& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.driver_name, b.driver_name);
  EXPECT_EQ(a.port_name, b.port_name);
  EXPECT_EQ(a.server_name, b.server_name);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.driver_path, b.driver_path);
  EXPECT_EQ(a.data_file, b.data_file);
  EXPECT_EQ(a.config_file, b.config_file);
  EXPECT_EQ(a.devmode, b.devmode);
}

// Each test opens the store over its own empty temporary folder and resets it afterwards, so no
// printer, value or user form carries over from one test to the next.
class PrinterStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenStore(folder_.Path().string()); }
  void TearDown() override { ResetStore(); }

  test::TempDir folder_;
};

TEST_F(PrinterStoreTest, AFreshStoreOverTheSameFolderReadsEverythingBack) {
  PrinterRecord first = SamplePrinter(u"Office Printer");
  // The second printer has an empty driver name and an empty devmode, to check that empty fields
  // also survive a save and a reload.
  PrinterRecord second = SamplePrinter(u"Empty");
  second.driver_name.clear();
  second.devmode.clear();
  ASSERT_TRUE(PutPrinter(first));
  ASSERT_TRUE(PutPrinter(second));
  const std::vector<BYTE> block = {0, 1, 2, 0xFF, 0x80};
  // The lower-case name still reaches "Office Printer", because printer names match without regard
  // to case, as GetPrinter(u"EMPTY") also shows below.
  ASSERT_EQ(SetPrinterDataValue(u"office printer", u"Chunk:0", REG_BINARY, block.data(), 5), 0u);
  DWORD number = 0x12345678;
  ASSERT_EQ(SetPrinterDataValue(u"Office Printer", u"Count", REG_DWORD, &number, 4), 0u);
  // A zero-byte value with a null pointer is stored and reloaded like any other value.
  ASSERT_EQ(SetPrinterDataValue(u"Office Printer", u"Empty", REG_SZ, nullptr, 0), 0u);
  ASSERT_EQ(AddForm(UserForm(u"Custom \u00c9", 100000, 200000)), 0u);
  ASSERT_EQ(AddForm(UserForm(u"Tray Form", 99000, 99000, FORM_PRINTER)), 0u);
  const std::vector<FormRecord> forms_before = Forms();
  const std::vector<PrinterDataValue> data_before = DumpPrinterData(u"Office Printer");

  // Opening the store again over the same folder rebuilds its state only from the files the
  // earlier changes wrote.
  LoadReport report = OpenStore(folder_.Path().string());
  // gtest evaluates the streamed message only when the expectation fails, so front() runs only
  // when at least one problem was reported.
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
  EXPECT_EQ(report.printers, 2);
  // All three values belong to "Office Printer"; report.forms counts only the two user forms,
  // because the built-in forms are not read from the folder.
  EXPECT_EQ(report.values, 3);
  EXPECT_EQ(report.forms, 2);
  ExpectSamePrinter(*GetPrinter(u"Office Printer"), first);
  ExpectSamePrinter(*GetPrinter(u"EMPTY"), second);
  const std::vector<PrinterDataValue> data_after = DumpPrinterData(u"Office Printer");
  ASSERT_EQ(data_after.size(), data_before.size());
  // Values must come back in the same order, with the same types and the same bytes.
  for (std::size_t i = 0; i < data_after.size(); ++i) {
    EXPECT_EQ(data_after[i].name, data_before[i].name);
    EXPECT_EQ(data_after[i].type, data_before[i].type);
    EXPECT_EQ(data_after[i].bytes, data_before[i].bytes);
  }
  const std::vector<FormRecord> forms_after = Forms();
  ASSERT_EQ(forms_after.size(), forms_before.size());
  for (std::size_t i = 0; i < forms_after.size(); ++i) {
    EXPECT_EQ(forms_after[i].name, forms_before[i].name);
    EXPECT_EQ(forms_after[i].flags, forms_before[i].flags);
    EXPECT_EQ(forms_after[i].size.cx, forms_before[i].size.cx);
    EXPECT_EQ(forms_after[i].imageable_area.bottom, forms_before[i].imageable_area.bottom);
  }
}

TEST_F(PrinterStoreTest, PrinterDataIsSortedByNameAndKeptPerPrinter) {
  PutPrinter(SamplePrinter(u"A"));
  PutPrinter(SamplePrinter(u"B"));
  DWORD one = 1;
  SetPrinterDataValue(u"A", u"zeta", REG_DWORD, &one, 4);
  SetPrinterDataValue(u"A", u"Alpha", REG_DWORD, &one, 4);
  // "ALPHA" matches the existing "Alpha" without regard to case, so it overwrites that value's
  // type and bytes but keeps the first spelling; two values remain.
  SetPrinterDataValue(u"A", u"ALPHA", REG_SZ, u"x", 2);  // the same value, renamed not
  std::vector<PrinterDataValue> values = DumpPrinterData(u"A");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, u"Alpha");
  EXPECT_EQ(values[0].type, REG_SZ);
  EXPECT_EQ(values[1].name, u"zeta");
  EXPECT_TRUE(DumpPrinterData(u"B").empty());
  // An unknown value on a known printer gives ERROR_FILE_NOT_FOUND, while an unknown printer gives
  // ERROR_INVALID_PRINTER_NAME, so a caller can tell the two cases apart.
  EXPECT_EQ(GetPrinterDataValue(u"B", u"zeta", nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataValue(u"C", u"zeta", nullptr), ERROR_INVALID_PRINTER_NAME);
  // Deleting also matches without regard to case, so "ZETA" removes "zeta".
  EXPECT_EQ(DeletePrinterDataValue(u"A", u"ZETA"), 0u);
  EXPECT_EQ(DumpPrinterData(u"A").size(), 1u);
}

TEST_F(PrinterStoreTest, AReadOnlyStoreRefusesChanges) {
  PutPrinter(SamplePrinter(u"P"));
  SetStoreReadOnly(true);
  DWORD one = 1;
  EXPECT_EQ(SetPrinterDataValue(u"P", u"v", REG_DWORD, &one, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(AddForm(UserForm(u"X", 1000, 1000)), ERROR_ACCESS_DENIED);
  // Switching read-only off again lets the same change through.
  SetStoreReadOnly(false);
  EXPECT_EQ(SetPrinterDataValue(u"P", u"v", REG_DWORD, &one, 4), 0u);
}

TEST_F(PrinterStoreTest, BuiltinFormsComeFirstInPaperCodeOrder) {
  // A fresh store holds only the built-in forms.
  std::vector<FormRecord> forms = Forms();
  ASSERT_EQ(forms.size(), static_cast<std::size_t>(kBuiltinFormCount));
  struct Expected {
    int paper_code;
    const char16_t* name;
    LONG cx;
    LONG cy;
  };
  // Sizes are in thousandths of a millimetre: Letter's width of 215900 is 215.9 mm, which is 8.5
  // inches.
  const Expected expected[] = {
      {1, u"Letter", 215900, 279400},       {5, u"Legal", 215900, 355600},
      {7, u"Executive", 184150, 266700},    {8, u"A3", 297000, 420000},
      {9, u"A4", 210000, 297000},           {11, u"A5", 148000, 210000},
      {12, u"B4 (JIS)", 257000, 364000},    {13, u"B5 (JIS)", 182000, 257000},
      {17, u"11x17", 279400, 431800},       {20, u"Envelope #10", 104775, 241300},
      {27, u"Envelope DL", 110000, 220000}, {28, u"Envelope C5", 162000, 229000},
      {34, u"Envelope B5", 176000, 250000}, {37, u"Envelope Monarch", 98425, 190500},
      {69, u"Japanese Double Postcard", 200000, 148000},
      {93, u"PRC 16K", 146000, 215000},     {118, u"PRC Envelope #10 Rotated", 458000, 324000},
  };
  for (const Expected& e : expected) {
    // The built-in form with paper code k sits at index k − 1; for example A4, paper code 9, is
    // forms[8].
    const FormRecord& form = forms[e.paper_code - 1];
    EXPECT_EQ(form.name, e.name) << e.paper_code;
    EXPECT_EQ(form.flags, FORM_BUILTIN);
    EXPECT_EQ(form.size.cx, e.cx) << e.paper_code;
    EXPECT_EQ(form.size.cy, e.cy) << e.paper_code;
    // Each built-in form's imageable area reaches the full width of its sheet.
    EXPECT_EQ(form.imageable_area.right, e.cx);
  }
}

TEST_F(PrinterStoreTest, FormRulesForAddingChangingAndDeleting) {
  // The limit counts user forms only: the built-in forms are already present, yet the first three
  // additions succeed.
  SetFormLimit(3);
  EXPECT_EQ(AddForm(UserForm(u"One", 1000, 1000)), 0u);
  EXPECT_EQ(AddForm(UserForm(u"Two", 2000, 2000)), 0u);
  EXPECT_EQ(AddForm(UserForm(u"Three", 3000, 3000)), 0u);
  const struct {
    FormRecord form;
    DWORD expected;
  } refused[] = {
      {UserForm(u"Four", 4000, 4000), ERROR_NOT_ENOUGH_QUOTA},
      {UserForm(u"ONE", 1000, 1000), ERROR_FILE_EXISTS},
      {UserForm(u"letter", 1000, 1000), ERROR_FILE_EXISTS},
      {UserForm(u"", 1000, 1000), ERROR_INVALID_PARAMETER},
      {UserForm(u"Five", 1000, 1000, FORM_BUILTIN), ERROR_INVALID_PARAMETER},
  };
  // A fourth form is over quota; name clashes ignore case and include built-in names such as
  // "letter"; an empty name or the FORM_BUILTIN flag is rejected as invalid.
  for (const auto& c : refused) {
    EXPECT_EQ(AddForm(c.form), c.expected);
  }
  // Built-in forms can be neither changed nor deleted, whatever the case of the name.
  EXPECT_EQ(SetForm(u"A4", UserForm(u"A4", 1, 1)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteForm(u"a4"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteForm(u"Missing"), ERROR_INVALID_FORM_NAME);
  EXPECT_EQ(SetForm(u"Missing", UserForm(u"Missing", 1, 1)), ERROR_INVALID_FORM_NAME);
  // Renaming "Two" to the existing "Three" is refused; keeping its own name while changing its
  // size is accepted.
  EXPECT_EQ(SetForm(u"two", UserForm(u"Three", 1, 1)), ERROR_FILE_EXISTS);
  EXPECT_EQ(SetForm(u"two", UserForm(u"Two", 2500, 2600)), 0u);

  // GetForm reports the form's zero-based position in Forms(): user forms follow the built-in
  // forms in the order they were added, so "Three" is at kBuiltinFormCount + 2.
  int index = -1;
  ASSERT_TRUE(GetForm(u"THREE", &index).has_value());
  EXPECT_EQ(index, kBuiltinFormCount + 2);
  EXPECT_EQ(DeleteForm(u"One"), 0u);
  std::optional<FormRecord> three = GetForm(u"Three", &index);
  EXPECT_EQ(index, kBuiltinFormCount + 1);  // moved down one position
  std::optional<FormRecord> two = GetForm(u"Two", &index);
  EXPECT_EQ(index, kBuiltinFormCount);
  EXPECT_EQ(two->size.cx, 2500);
  ASSERT_TRUE(GetForm(u"a4", &index).has_value());
  EXPECT_EQ(index, 8);
  // Deleting "One" freed a slot, so the fourth form now fits under the limit of 3.
  EXPECT_EQ(AddForm(UserForm(u"Four", 4000, 4000)), 0u);  // room again under the limit
}

TEST_F(PrinterStoreTest, HandlesCarryTheirPrinterAccessAndSink) {
  PutPrinter(SamplePrinter(u"P"));
  DWORD error = 0;
  // A failed open returns null and reports the reason through the optional error pointer.
  EXPECT_EQ(OpenPrinterHandle(u"missing", 8, &error), nullptr);
  EXPECT_EQ(error, ERROR_INVALID_PRINTER_NAME);
  // "p" opens printer "P"; the handle stores the printer's own spelling, as the next checks show.
  HANDLE memory = OpenPrinterHandle(u"p", 8, &error);
  HANDLE file = OpenPrinterHandle(u"P", 0xF000C);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(*HandlePrinterName(memory), u"P");
  EXPECT_EQ(*HandleAccess(file), 0xF000Cu);
  // Only the file handle gets a file sink; the other handle keeps its output in memory, where
  // OutputBytes reads it.
  ASSERT_TRUE(SetOutputFile(file, folder_.File("job.prn")));
  EXPECT_EQ(WriteOutput(memory, "abc", 3), 3u);
  // A zero-length write returns 0 bytes taken rather than a failure.
  EXPECT_EQ(WriteOutput(memory, "", 0), 0u);
  EXPECT_EQ(WriteOutput(file, "0123456789", 10), 10u);
  EXPECT_EQ(OutputBytes(memory), (std::vector<BYTE>{'a', 'b', 'c'}));
  // The file's contents are read only after the handle is closed.
  EXPECT_TRUE(ClosePrinterHandle(file));
  EXPECT_EQ(ReadText(folder_.File("job.prn")), "0123456789");
  // Once closed, the handle is no longer recognised: a write returns no value and a second close
  // fails.
  EXPECT_FALSE(IsPrinterHandle(file));
  EXPECT_FALSE(WriteOutput(file, "x", 1).has_value());
  EXPECT_FALSE(ClosePrinterHandle(file));
  EXPECT_TRUE(ClosePrinterHandle(memory));
}

// A descriptor sink writes through as a port does: what is flushed can be read at once, before
// the job ends, and nothing is kept in memory.
TEST_F(PrinterStoreTest, DescriptorSinkWritesThrough) {
  PutPrinter(SamplePrinter(u"P"));
  HANDLE handle = OpenPrinterHandle(u"P", 8);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_TRUE(SetOutputDescriptor(handle, ends[1]));
  // After this close, the handle's copy is the only write end left, so the read at the end sees
  // end of file once the handle is closed.
  close(ends[1]);  // the handle writes to its own copy
  EXPECT_EQ(WriteOutput(handle, "page1", 5), 5u);
  // The bytes can be read from the pipe only after the flush.
  ASSERT_TRUE(FlushOutput(handle));
  char got[8] = {};
  EXPECT_EQ(read(ends[0], got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "page1");
  // A descriptor sink keeps no copy of the bytes in memory.
  EXPECT_TRUE(OutputBytes(handle).empty());
  EXPECT_TRUE(ClosePrinterHandle(handle));
  EXPECT_EQ(read(ends[0], got, sizeof got), 0);  // closing the handle closed its copy
  close(ends[0]);
  // A closed handle refuses a new sink and a flush.
  EXPECT_FALSE(SetOutputDescriptor(handle, 1));
  EXPECT_FALSE(FlushOutput(handle));
}

// A port whose bytes cannot leave (a full disk, a pipe whose reader is gone) keeps the system's
// reason of its first failure and takes nothing more: the job must fail, saying why, and never
// count on later bytes.
TEST_F(PrinterStoreTest, FailedWriteKeepsTheSystemsReason) {
  PutPrinter(SamplePrinter(u"P"));
  // SIGPIPE is ignored so that writing to a pipe with no reader fails with EPIPE instead of ending
  // the test process; the previous action is restored at the end.
  struct sigaction ignored {}, before {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &ignored, &before), 0);
  // Every write to /dev/full fails with ENOSPC; the pipe has both of its ends closed by the test,
  // so it has no reader.
  for (const bool full_disk : {true, false}) {
    SCOPED_TRACE(full_disk ? "/dev/full" : "a closed pipe");
    HANDLE handle = OpenPrinterHandle(u"P", 8);
    int ends[2] = {-1, -1};
    if (full_disk) {
      ASSERT_TRUE(SetOutputFile(handle, "/dev/full"));
    } else {
      ASSERT_EQ(pipe(ends), 0);
      ASSERT_TRUE(SetOutputDescriptor(handle, ends[1]));
      close(ends[1]);
      close(ends[0]);
    }
    // A fresh sink starts with no recorded error.
    EXPECT_EQ(OutputError(handle), 0);
    // Bytes a buffer takes may seem written; the flush that sends them fails.
    const std::optional<std::size_t> taken = WriteOutput(handle, "page1", 5);
    // Either the write or the flush that follows it must fail, because a buffer may accept the
    // bytes first.
    EXPECT_FALSE(taken.has_value() && FlushOutput(handle));
    EXPECT_EQ(OutputError(handle), full_disk ? ENOSPC : EPIPE);
    // After the first failure, later writes and flushes keep failing, and OutputError still
    // reports the first errno.
    EXPECT_FALSE(WriteOutput(handle, "page2", 5).has_value());
    EXPECT_FALSE(FlushOutput(handle));
    EXPECT_EQ(OutputError(handle), full_disk ? ENOSPC : EPIPE);
    EXPECT_TRUE(ClosePrinterHandle(handle));
  }
  sigaction(SIGPIPE, &before, nullptr);
}

TEST_F(PrinterStoreTest, ShortWriteSwitchTakesOnlyWhatRemains) {
  PutPrinter(SamplePrinter(u"P"));
  HANDLE handle = OpenPrinterHandle(u"P", 8);
  // Store-wide, the next five bytes get through: all 3 of "abc", then 2 of "defg", then none of
  // "h"; −1 removes the limit, leaving 3 + 2 + 1 = 6 bytes stored.
  SetShortWriteAfter(5);
  EXPECT_EQ(WriteOutput(handle, "abc", 3), 3u);
  EXPECT_EQ(WriteOutput(handle, "defg", 4), 2u);
  EXPECT_EQ(WriteOutput(handle, "h", 1), 0u);
  SetShortWriteAfter(-1);
  EXPECT_EQ(WriteOutput(handle, "h", 1), 1u);
  EXPECT_EQ(OutputBytes(handle).size(), 6u);
  ClosePrinterHandle(handle);
}

// Damaged state files load their sound part and report the rest.
TEST_F(PrinterStoreTest, DamagedFilesLoadTheirSoundPart) {
  PutPrinter(SamplePrinter(u"Good"));
  DWORD one = 1;
  SetPrinterDataValue(u"Good", u"v1", REG_DWORD, &one, 4);
  SetPrinterDataValue(u"Good", u"v2", REG_DWORD, &one, 4);
  AddForm(UserForm(u"Kept", 1000, 2000));
  const std::string printers = SavePrintersText();
  const std::string forms = SaveFormsText();
  // The store is cleared so the saved text is the only source each case loads from.
  ResetStore();

  struct Case {
    const char* what;
    std::string printers_text;
    std::string forms_text;
    int printers;
    int values;
    int forms;
  };
  // The saved line of value "v2", with its name written as hex, followed by type 4 (REG_DWORD),
  // size 4 and the little-endian bytes of 1.
  const std::string v2_line = "value 76003200 4 4 01000000\n";
  // Replaces only the first occurrence, and returns the text unchanged when `from` is absent.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // "Truncated" keeps "value 760032", cutting v2's line in its name so only v1 loads, and drops
  // the last three characters of the forms text, which breaks the only form line; "huge size" uses
  // twenty nines, above the largest 64-bit unsigned value (about 1.8e19); "printer 4" leaves the
  // name an odd number of hex digits, which drops the whole block, values included, while the
  // forms still load.
  const Case cases[] = {
      {"intact", printers, forms, 1, 2, 1},
      {"truncated in the middle of a line", printers.substr(0, printers.find(v2_line) + 12),
       forms.substr(0, forms.size() - 3), 1, 1, 0},
      {"bad hex in a value", replace(printers, "01000000\n", "0100zz00\n"), forms, 1, 1, 1},
      {"huge size", replace(printers, "4 4 01000000", "4 99999999999999999999 01000000"), forms,
       1, 1, 1},
      {"size that does not match its bytes", replace(printers, "4 4 01000000", "4 400 01000000"),
       forms, 1, 1, 1},
      {"unknown keyword", replace(printers, "attributes", "attribs"), forms, 1, 2, 1},
      {"bad printer name drops its block", replace(printers, "printer 47", "printer 4"), forms, 0,
       0, 1},
      {"garbage", std::string("\x01\x02\n\xff\n"), std::string("form\n"), 0, 0, 0},
      {"empty", std::string(), std::string(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    LoadReport report = LoadStoreText(c.printers_text, c.forms_text);
    EXPECT_EQ(report.printers, c.printers) << c.what;
    EXPECT_EQ(report.values, c.values) << c.what;
    EXPECT_EQ(report.forms, c.forms) << c.what;
    // Only the intact text and the empty text load with no problem reported; every damaged case
    // reports at least one.
    const bool sound = std::string(c.what) == "intact" || std::string(c.what) == "empty";
    EXPECT_EQ(report.problems.empty(), sound) << c.what;
    // When the printer loads, the fields after the damaged line are still read.
    if (c.printers == 1) {
      EXPECT_EQ(GetPrinter(u"Good")->driver_name, u"Model 4000") << c.what;
    }
  }
}

TEST_F(PrinterStoreTest, OnlyWholeDevModesAreKept) {
  PrinterRecord printer = SamplePrinter(u"P");
  ASSERT_TRUE(PutPrinter(printer));
  std::vector<BYTE> devmode = printer.devmode;
  // 220 + 2665 = 2885, one byte more than the 2884 given, so the record is refused.
  SetSizes(devmode, 220, 2665);  // one byte more than the record holds
  EXPECT_FALSE(SetPrinterDevMode(u"P", devmode));
  // 71 bytes cannot hold both counts at offsets 68 to 71.
  EXPECT_FALSE(SetPrinterDevMode(u"P", std::vector<BYTE>(71, 0)));
  printer.devmode = devmode;
  // PutPrinter applies the same check, and a refused change leaves the stored devmode as it was.
  EXPECT_FALSE(PutPrinter(printer));
  EXPECT_EQ(GetPrinter(u"P")->devmode, SamplePrinter(u"P").devmode);
  // An empty devmode is accepted.
  EXPECT_TRUE(SetPrinterDevMode(u"P", {}));

  // A stored record whose sizes disagree with its length is dropped on load, the rest kept.
  std::string text = "vel-printers 1\nprinter 5000\nport 4c00\ndevmode 72 " +
                     std::string(68 * 2, '0') + "4800" + "0100" + "\nend\n";
  // The devmode has 72 bytes but its counts read 0x48 = 72 and 1, adding to 73, so only the
  // devmode is dropped, with one problem reported, while printer "P" and its port "L" load.
  LoadReport report = LoadStoreText(text, "");
  EXPECT_EQ(report.problems.size(), 1u);
  EXPECT_TRUE(GetPrinter(u"P")->devmode.empty());
  EXPECT_EQ(GetPrinter(u"P")->port_name, u"L");
}

TEST_F(PrinterStoreTest, AnUnterminatedBlockKeepsWhatItRead) {
  // With no "end" line, the printer read so far still counts, and the missing end is reported as
  // one problem.
  LoadReport report = LoadStoreText("vel-printers 1\nprinter 5000\nport 4c00\n", "");
  EXPECT_EQ(report.printers, 1);
  EXPECT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(GetPrinter(u"P")->port_name, u"L");
}

TEST_F(PrinterStoreTest, FilesOnDiskAreWrittenOnEveryChange) {
  // Each change rewrites the files at once, with no explicit save.
  PutPrinter(SamplePrinter(u"P"));
  EXPECT_NE(ReadText(folder_.File("printers.txt")).find("printer 5000\n"), std::string::npos);
  AddForm(UserForm(u"F", 1, 2));
  // The form line holds the name "F" in hex, flags 0, size 1 × 2, and the area from (0, 0) to (1,
  // 2).
  EXPECT_EQ(ReadText(folder_.File("forms.txt")), "vel-forms 1\nform 4600 0 1 2 0 0 1 2\n");
  DeleteForm(u"F");
  // Deleting the only user form leaves just the header line.
  EXPECT_EQ(ReadText(folder_.File("forms.txt")), "vel-forms 1\n");
}

}  // namespace
}  // namespace vel::platform::spooler

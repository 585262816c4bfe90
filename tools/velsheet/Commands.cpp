// The commands of velsheet.
#include "tools/velsheet/Commands.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "platform/CallLog.h"
#include "platform/WideText.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/text.h"
#include "platform/win32/winspool.h"
#include "framework/core/GConfiguration.h"
#include "tools/veldata/DriverData.h"
#include "tools/veldata/PpdWriter.h"
#include "tools/velsheet/DriverDataCheck.h"
#include "tools/velsheet/Dumps.h"
#include "tools/velsheet/SheetRules.h"

namespace vel::velsheet {

namespace platform = vel::platform;
namespace spooler = vel::platform::spooler;

namespace {

// What a command needs besides its options: the streams.
struct Context {
  // The command's parsed options. Every command reads its operands from arguments, where
  // arguments[0] is the command word itself.
  const Options& options;
  // The script runner's interactive input; only RunSheet passes it on.
  std::istream& terminal;
  std::ostream& out;
  std::ostream& errors;
};

// Reads the whole file as bytes. It gives nullopt only when the file cannot be opened, so an empty
// file gives an empty vector.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

// Writes the bytes over any earlier file. It returns false when opening or writing failed, since
// the stream's state records either.
bool WriteFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// A DEVMODE record from a file: it must hold the bytes its dmSize and dmDriverExtra claim, so
// that the module is never handed a record shorter than it says.
std::optional<std::vector<std::uint8_t>> ReadRecord(const Context& c, const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) {
    c.errors << "velsheet: cannot read " << path << "\n";
    return std::nullopt;
  }
  // dmFields begins at byte 72 of DEVMODEW, so a file at least that long holds bytes 68 to 71,
  // which are read next.
  if (bytes->size() < offsetof(DEVMODEW, dmFields)) {
    c.errors << "velsheet: " << path << ": " << bytes->size()
             << " bytes are too few for a DEVMODE record\n";
    return std::nullopt;
  }
  // dmSize and dmDriverExtra are little-endian 16-bit words at bytes 68 and 70. Example: 220 and
  // 100 ask for 320 bytes, so a 300-byte file is refused.
  const std::size_t claimed = std::size_t{(*bytes)[68]} | (std::size_t{(*bytes)[69]} << 8);
  const std::size_t extra = std::size_t{(*bytes)[70]} | (std::size_t{(*bytes)[71]} << 8);
  if (bytes->size() < claimed + extra) {
    c.errors << "velsheet: " << path << ": the record claims " << claimed + extra
             << " bytes (dmSize + dmDriverExtra); the file holds " << bytes->size() << "\n";
    return std::nullopt;
  }
  return bytes;
}

// An empty vector stands for no record. The calls below then get a null DEVMODE pointer, as when
// --in is not given.
DEVMODEW* AsRecord(std::vector<std::uint8_t>& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(bytes.data());
}

// Only the number is given; the error is not turned into text.
std::string LastErrorText() { return "error " + std::to_string(GetLastError()); }

// The printer's record, or a setup message.
std::optional<spooler::PrinterRecord> FindPrinter(const Context& c, const std::string& name) {
  // A store lookup by name, where nullopt means no such printer. The message is written here, so
  // callers only return kSetup.
  auto record = spooler::GetPrinter(platform::ToUtf16(name));
  if (!record) {
    c.errors << "velsheet: no printer \"" << name << "\" in the store";
    const std::string folder = spooler::StateFolder();
    // The store's folder is named when it is known, to show where the lookup went.
    c.errors << (folder.empty() ? std::string() : " under " + folder) << "\n";
  }
  return record;
}

// Loads the printer's configuration module to see that it and the export are there: a module
// that does not load is a setup fault, not a result of the module. The module then stays loaded
// for the run, as it does in the spooler's process: its process-wide objects (the driver server
// with its printer objects) live from its first load to the end of the process, and the spooler
// calls that load it again only count.
bool ProbeModule(const Context& c, const spooler::PrinterRecord& printer, const char* export_name) {
  // The module is loaded by the configuration path of the store's record, the same file that the
  // spooler calls load.
  HMODULE module = LoadLibraryW(printer.config_file.c_str());
  if (module == nullptr) {
    c.errors << "velsheet: the configuration module " << platform::ToUtf8(printer.config_file)
             << " does not load (" << LastErrorText() << ")\n";
    return false;
  }
  if (GetProcAddress(module, export_name) == nullptr) {
    c.errors << "velsheet: the configuration module " << platform::ToUtf8(printer.config_file)
             << " has no " << export_name << "\n";
    // The module is freed only when the export is missing; a module that has it stays loaded.
    FreeLibrary(module);
    return false;
  }
  return true;
}

// Opens the printer with administer access, or with the default (use) access.
HANDLE OpenPrinterAs(const Context& c, const std::string& name, bool administer) {
  std::u16string wide = platform::ToUtf16(name);
  // The defaults are used only when administer is true; a null defaults pointer asks for the
  // default access.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(wide.data(), &handle, administer ? &defaults : nullptr)) {
    c.errors << "velsheet: cannot open the printer \"" << name << "\" (" << LastErrorText()
             << ")\n";
    return nullptr;
  }
  return handle;
}

// Opens the printer as an application of this user does: administer access for an
// administrator, the default (use) access with --user.
HANDLE OpenForUser(const Context& c, const std::string& name) {
  // --user sets use access, so administer is its negation.
  return OpenPrinterAs(c, name, !c.options.user);
}

// Closes the printer handle when the command returns, on any path. Copying is removed so one
// handle is never closed twice.
class PrinterHandle {
 public:
  explicit PrinterHandle(HANDLE handle) : handle_(handle) {}
  ~PrinterHandle() {
    if (handle_ != nullptr) {
      // A null handle, from a failed open, is never closed.
      ClosePrinter(handle_);
    }
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Writes a title, then either "(none)" for an empty record or its decoded fields, in hex when
// --hex is given.
void PrintRecord(const Context& c, const char* title, const std::vector<std::uint8_t>& record) {
  c.out << title << ":\n";
  if (record.empty()) {
    c.out << "  (none)\n";
    return;
  }
  c.out << DevModeText(record.data(), record.size(), DumpOptions{c.options.hex});
}

// Dumps the printer's stored data by printer name, so a command can show what a module changed.
void PrintPrinterData(const Context& c, const std::string& name) {
  c.out << "printer data:\n"
        << PrinterDataText(spooler::DumpPrinterData(platform::ToUtf16(name)),
                           DumpOptions{c.options.hex});
}

// Reads the record back from the store, so it shows what the module saved rather than what the
// command passed. A missing printer prints as "(none)".
void PrintStoredRecord(const Context& c, const std::string& name) {
  auto record = spooler::GetPrinter(platform::ToUtf16(name));
  PrintRecord(c, "printer devmode", record ? record->devmode : std::vector<std::uint8_t>{});
}

// count is the number of operands after the command word, hence the + 1. Too few and too many both
// print the usage.
bool Operands(const Context& c, std::size_t count, const char* usage) {
  if (c.options.arguments.size() != count + 1) {
    c.errors << "velsheet: usage: velsheet " << usage << "\n";
    return false;
  }
  return true;
}

// The common start of the commands on a printer: the operands, the printer, its module with
// the export the command calls, and the --in record when one is given. kDone to go on, else the
// status to exit with.
int Begin(const Context& c, std::size_t operands, const char* usage, const char* export_name,
          std::vector<std::uint8_t>* input, spooler::PrinterRecord* record = nullptr) {
  // The order matters: operands first (a usage fault), then the printer and module (setup faults),
  // then the --in file.
  if (!Operands(c, operands, usage)) {
    return kUsage;
  }
  auto printer = FindPrinter(c, c.options.arguments[1]);
  if (!printer || !ProbeModule(c, *printer, export_name)) {
    return kSetup;
  }
  // The record is copied out only for callers that need its paths, as DocEvents does for the
  // module.
  if (record != nullptr) {
    *record = *printer;
  }
  // --in is read only for commands that pass an input vector; otherwise it is ignored here.
  if (input != nullptr && !c.options.in.empty()) {
    auto read = ReadRecord(c, c.options.in);
    if (!read) {
      // An unreadable or short --in record counts as the caller's fault, not the setup's.
      return kUsage;
    }
    *input = std::move(*read);
  }
  return kDone;
}

// The size of the module's DEVMODE records (DocumentPropertiesW without a mode); 0 or less with
// the message written.
LONG RecordSize(const Context& c, HANDLE handle, std::u16string device) {
  // A zero mode with null buffers asks only for the record size the module needs. The handle may
  // be null, as Convert and DocEvents pass it.
  const LONG size = DocumentPropertiesW(nullptr, handle, device.data(), nullptr, nullptr, 0);
  if (size <= 0) {
    c.errors << "velsheet: DocumentPropertiesW gives no record size (" << size << ", "
             << LastErrorText() << ")\n";
  }
  return size;
}

// --- add-printer, printers --------------------------------------------------------------------

int AddPrinter(const Context& c) {
  // One operand, the printer name; everything else comes from the options.
  if (!Operands(c, 1, "add-printer NAME --data FILE")) {
    return kUsage;
  }
  if (c.options.data.empty()) {
    c.errors << "velsheet: add-printer needs --data FILE (a driver data file of veldata)\n";
    return kUsage;
  }
  std::error_code error;
  // The error_code overload keeps a filesystem error from throwing; any such error reads as "no
  // file".
  if (!std::filesystem::is_regular_file(c.options.data, error)) {
    c.errors << "velsheet: no driver data file " << c.options.data << "\n";
    return kSetup;
  }
  // DriverDataFault returns an empty string for a good file, else text that names the fault.
  if (const std::string fault = DriverDataFault(c.options.data); !fault.empty()) {
    c.errors << "velsheet: " << c.options.data << " " << fault
             << "; a driver data file is written by veldata\n";
    return kSetup;
  }
  const std::u16string name = platform::ToUtf16(c.options.arguments[1]);
  spooler::PrinterRecord printer;
  // An existing printer's record is the base. A second add-printer therefore keeps its other
  // fields and changes only the name, driver, port, modules and data file.
  if (auto existing = spooler::GetPrinter(name)) {
    printer = *existing;
  }
  printer.name = name;
  printer.driver_name = platform::ToUtf16(c.options.model);
  printer.port_name = platform::ToUtf16(c.options.port);
  // The modules by their paths in the driver folder, as the spooler keeps them.
  if (!spooler::PutPrinter(printer) ||
      !spooler::SetPrinterModules(name, std::u16string(kDriverFolder) + u"\\velgr.dll",
                                  std::u16string(kDriverFolder) + u"\\velui.dll") ||
      !spooler::SetPrinterDataFile(
          name, platform::ToUtf16(std::filesystem::absolute(c.options.data).string()))) {
    // The || chain stops at the first refusal, so a later setting is not written when an earlier
    // one failed. Writes already made stay.
    c.errors << "velsheet: the store refused the printer \"" << c.options.arguments[1] << "\"\n";
    return kSetup;
  }
  c.out << "added \"" << c.options.arguments[1] << "\"\n";
  return kDone;
}

int Printers(const Context& c) {
  if (!Operands(c, 0, "printers")) {
    return kUsage;
  }
  // Lists the printers in the store's order; a name whose record cannot be read is skipped, not
  // reported.
  for (const std::u16string& name : spooler::PrinterNames()) {
    auto printer = spooler::GetPrinter(name);
    if (!printer) {
      continue;
    }
    c.out << "\"" << platform::ToUtf8(name) << "\" driver \""
          << platform::ToUtf8(printer->driver_name) << "\" port \""
          << platform::ToUtf8(printer->port_name) << "\"\n";
  }
  return kDone;
}

// --- document, device -------------------------------------------------------------------------

// Runs one sheet call with the script's user answering it.
int RunSheet(const Context& c, const char* what, const std::function<LONG()>& open,
             LONG* result) {
  // A sheet waits for a user, so without a script nothing could answer it.
  if (!c.options.has_script) {
    c.errors << "velsheet: " << what
             << " needs the user's commands: --script FILE, -e 'commands' or -i\n";
    return kUsage;
  }
  ScriptRunner runner(c.options.runner, c.terminal, c.out, c.errors);
  if (!runner.Prepare()) {
    return kUsage;
  }
  // The runner is installed before the call, so it is in place when the sheet opens inside open().
  runner.Install();
  *result = open();
  // A sheet that never showed means the call ended before any user could act, which is a setup
  // fault; its result is still reported.
  if (!runner.SheetShown()) {
    c.errors << "velsheet: the " << what << " did not open (result " << *result << ")\n";
    return kSetup;
  }
  // Returns kScriptFailed when the script's checks did not pass, even though the sheet ran.
  return runner.Succeeded() ? kDone : kScriptFailed;
}

int Document(const Context& c) {
  std::vector<std::uint8_t> input;
  if (const int status =
          Begin(c, 1, "document NAME [--in DEVMODE] [--out DEVMODE] [--mode FLAGS]",
                "DrvDocumentProperties", &input);
      status != kDone) {
    return status;
  }
  const std::string& name = c.options.arguments[1];
  // The printer is opened as this user's application would open it, so --user tests the sheet with
  // use access only.
  PrinterHandle handle(OpenForUser(c, name));
  if (handle.Get() == nullptr) {
    return kSetup;
  }
  std::u16string device = platform::ToUtf16(name);
  const LONG size = RecordSize(c, handle.Get(), device);
  if (size <= 0) {
    return kSetup;
  }
  // Without --mode: show the sheet, start from --in if given, and ask for the result record.
  const DWORD mode = c.options.mode.value_or(DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  // Sized from the module's own answer, so the output record has the room the module reports.
  std::vector<std::uint8_t> output(static_cast<std::size_t>(size), 0);
  LONG result = 0;
  const int status = RunSheet(c, "document sheet", [&] {
    // With no --in, AsRecord(input) is null and the module starts from its own default.
    return DocumentPropertiesW(nullptr, handle.Get(), device.data(), AsRecord(output),
                               AsRecord(input), mode);
  }, &result);
  // kScriptFailed goes on: the result and record are still printed before that status is returned.
  if (status == kUsage || status == kSetup) {
    return status;
  }
  c.out << "result: "
        << (result == IDOK ? std::string("OK")
                           : result == IDCANCEL ? std::string("Cancel")
                                                : "failed (" + std::to_string(result) + ")")
        << "\n";
  // The record is printed and saved only when it was asked for and the sheet ended with OK;
  // otherwise the buffer holds no answer.
  if ((mode & DM_OUT_BUFFER) == 0) {
    c.out << "devmode: (not asked for)\n";
  } else if (result != IDOK) {
    c.out << "devmode: (not written)\n";
  } else {
    PrintRecord(c, "devmode", output);
    if (!c.options.out.empty() && !WriteFile(c.options.out, output.data(), output.size())) {
      c.errors << "velsheet: cannot write " << c.options.out << "\n";
      return kSetup;
    }
  }
  // Printed for every outcome, since a sheet may change printer data even when cancelled.
  PrintPrinterData(c, name);
  return status;
}

int Device(const Context& c) {
  if (const int status = Begin(c, 1, "device NAME", "PrinterProperties", nullptr);
      status != kDone) {
    return status;
  }
  const std::string& name = c.options.arguments[1];
  PrinterHandle handle(OpenForUser(c, name));
  if (handle.Get() == nullptr) {
    return kSetup;
  }
  LONG result = 0;
  const int status = RunSheet(c, "device sheet", [&] {
    // PrinterProperties returns a BOOL, widened to LONG for RunSheet's result.
    return static_cast<LONG>(PrinterProperties(nullptr, handle.Get()));
  }, &result);
  if (status == kUsage || status == kSetup) {
    return status;
  }
  // Any non-zero result counts as OK.
  c.out << "result: " << (result != 0 ? "OK" : "Cancel") << "\n";
  // The device sheet saves into the store, so the stored record and data show its effect.
  PrintStoredRecord(c, name);
  PrintPrinterData(c, name);
  return status;
}

// --- caps -------------------------------------------------------------------------------------

struct Capability {
  // The word accepted on the command line.
  const char* name;
  WORD index;
  // Example: "binnames" entries are 48 bytes, 24 UTF-16 characters each.
  std::size_t item_size;  // bytes per item written to the output; 0: the answer is all
};
// Each entry can be named by its word or by its DC_ number in decimal.
constexpr Capability kCapabilities[] = {
    {"fields", DC_FIELDS, 0},          {"papers", DC_PAPERS, 2},
    {"papersize", DC_PAPERSIZE, 8},    {"minextent", DC_MINEXTENT, 0},
    {"maxextent", DC_MAXEXTENT, 0},    {"bins", DC_BINS, 2},
    {"duplex", DC_DUPLEX, 0},          {"size", DC_SIZE, 0},
    {"extra", DC_EXTRA, 0},            {"version", DC_VERSION, 0},
    {"driver", DC_DRIVER, 0},          {"binnames", DC_BINNAMES, 48},
    {"enumresolutions", DC_ENUMRESOLUTIONS, 8},
    {"filedependencies", DC_FILEDEPENDENCIES, 0},
    {"truetype", DC_TRUETYPE, 0},      {"papernames", DC_PAPERNAMES, 128},
    {"orientation", DC_ORIENTATION, 0}, {"copies", DC_COPIES, 0},
};

std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // Little-endian; the top byte goes through uint32_t so the shift by 24 stays unsigned. Example:
  // bytes 10 27 00 00 read as 0x2710, which is 10000.
  return static_cast<std::int32_t>(bytes[offset] | (bytes[offset + 1] << 8) |
                                   (bytes[offset + 2] << 16) |
                                   (static_cast<std::uint32_t>(bytes[offset + 3]) << 24));
}

std::string WideAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t chars) {
  // Reads at most chars UTF-16 units, little-endian, and stops at the first zero, so a name that
  // fills its slot needs no terminator.
  std::u16string text;
  for (std::size_t i = 0; i < chars; ++i) {
    const char16_t ch =
        static_cast<char16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
    if (ch == 0) {
      break;
    }
    text += ch;
  }
  // The name is quoted, so empty names and surrounding spaces stay visible.
  return "\"" + platform::ToUtf8(text) + "\"";
}

int Caps(const Context& c) {
  // The operand count is checked here as well as in Begin, because the capability word must be
  // read before Begin runs.
  if (!Operands(c, 2, "caps NAME CAPABILITY [--in DEVMODE]")) {
    return kUsage;
  }
  const std::string& name = c.options.arguments[1];
  const std::string& wanted = c.options.arguments[2];
  const Capability* capability = nullptr;
  for (const Capability& known : kCapabilities) {
    // A number matches by its decimal text, so "3" finds the entry whose index is 3 but "0x3"
    // finds none.
    if (wanted == known.name || wanted == std::to_string(known.index)) {
      capability = &known;
    }
  }
  if (capability == nullptr) {
    c.errors << "velsheet: unknown capability " << wanted << " (one of";
    for (const Capability& known : kCapabilities) {
      c.errors << " " << known.name;
    }
    c.errors << ", or its number)\n";
    return kUsage;
  }
  std::vector<std::uint8_t> input;
  // The capability is looked up first, so a mistyped one is a usage error without touching the
  // printer.
  if (const int status = Begin(c, 2, "caps NAME CAPABILITY [--in DEVMODE]",
                               "DrvDeviceCapabilities", &input);
      status != kDone) {
    return status;
  }
  const std::u16string device = platform::ToUtf16(name);
  // A null output asks for the count, or the single answer for the kinds without items. --in, when
  // given, is the record the answer is for.
  const INT count =
      DeviceCapabilitiesW(device.c_str(), nullptr, capability->index, nullptr, AsRecord(input));
  c.out << capability->name << " = " << count << "\n";
  // Kinds with item_size 0 answer fully in the count. A zero or negative count (none, or a
  // failure) has nothing to list.
  if (capability->item_size == 0 || count <= 0) {
    return kDone;
  }
  // The answer counts items; the output is sized for them with room to spare.
  std::vector<std::uint8_t> bytes((static_cast<std::size_t>(count) + 1) * capability->item_size,
                                  0);
  const INT again = DeviceCapabilitiesW(device.c_str(), nullptr, capability->index,
                                        reinterpret_cast<LPWSTR>(bytes.data()), AsRecord(input));
  // Lists only the items both calls agree on, so a second answer larger than the first never reads
  // past the buffer.
  for (INT i = 0; i < again && i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * capability->item_size;
    c.out << "  " << i << ": ";
    switch (capability->index) {
      case DC_PAPERS:
      case DC_BINS:
        // Paper and bin numbers are little-endian 16-bit words.
        c.out << (bytes[at] | (bytes[at + 1] << 8));
        break;
      case DC_PAPERSIZE:
        // Point pairs, width then height, in the units the module reports.
        c.out << Int32At(bytes, at) << " x " << Int32At(bytes, at + 4);
        break;
      case DC_ENUMRESOLUTIONS:
        c.out << Int32At(bytes, at) << " x " << Int32At(bytes, at + 4) << " dpi";
        break;
      case DC_BINNAMES:
        c.out << WideAt(bytes, at, 24);
        break;
      // Among the kinds with items, only DC_PAPERNAMES reaches here: 64-character names in
      // 128-byte slots.
      default:
        c.out << WideAt(bytes, at, 64);
        break;
    }
    c.out << "\n";
  }
  return kDone;
}

// --- convert, query, upgrade, event -----------------------------------------------------------

int Convert(const Context& c) {
  std::vector<std::uint8_t> input;
  if (const int status =
          Begin(c, 1, "convert NAME [--in A] [--out B] [--mode convert|convert351|driver_default]",
                "DrvConvertDevMode", &input);
      status != kDone) {
    return status;
  }
  const std::string& name = c.options.arguments[1];
  // With no --in, the module is asked for its default record; with one, for a conversion of it.
  const DWORD mode = c.options.mode.value_or(input.empty() ? CDM_DRIVER_DEFAULT : CDM_CONVERT);
  std::u16string device = platform::ToUtf16(name);
  // A null printer handle: the size comes by device name alone.
  const LONG size = RecordSize(c, nullptr, device);
  if (size <= 0) {
    return kSetup;
  }
  std::vector<std::uint8_t> output(static_cast<std::size_t>(size), 0);
  // needed is both in and out: it carries the output's size in and may carry the module's answer
  // back.
  LONG needed = size;
  if (mode == CDM_CONVERT) {
    // A conversion between two records of the driver writes into a record of the driver's own
    // format, which names the form wanted: the spooler hands the module such a record, never
    // zeroed bytes. The driver's default is that record.
    if (!platform::SpoolerConvertDevMode(device.data(), nullptr, AsRecord(output), &needed,
                                         CDM_DRIVER_DEFAULT)) {
      c.errors << "velsheet: no default record from the module to convert into ("
               << LastErrorText() << ")\n";
      return kSetup;
    }
    // Reset after the default fill, so the conversion call is again told the buffer's full size.
    needed = size;
  }
  const BOOL ok = platform::SpoolerConvertDevMode(device.data(), AsRecord(input),
                                                  AsRecord(output), &needed, mode);
  // A refused conversion is reported and the command still returns kDone, since the module's
  // answer is the result being tested.
  c.out << "result: " << (ok ? "TRUE" : "FALSE (" + LastErrorText() + ")") << " needed "
        << needed << "\n";
  if (!ok) {
    return kDone;
  }
  PrintRecord(c, "devmode", output);
  if (!c.options.out.empty() && !WriteFile(c.options.out, output.data(), output.size())) {
    c.errors << "velsheet: cannot write " << c.options.out << "\n";
    return kSetup;
  }
  return kDone;
}

int Query(const Context& c) {
  // Checked before Begin, because Begin treats --in as optional.
  if (c.options.in.empty()) {
    c.errors << "velsheet: query needs --in DEVMODE\n";
    return kUsage;
  }
  std::vector<std::uint8_t> record;
  if (const int status = Begin(c, 1, "query NAME --in DEVMODE", "DevQueryPrintEx", &record);
      status != kDone) {
    return status;
  }
  const std::string& name = c.options.arguments[1];
  // Use access, as an application's print request would have.
  PrinterHandle handle(OpenPrinterAs(c, name, false));
  if (handle.Get() == nullptr) {
    return kSetup;
  }
  // Room for 256 characters of the module's refusal text, zero-filled so an unwritten message
  // reads as empty.
  std::u16string message(256, u'\0');
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof(DEVQUERYPRINT_INFO);
  info.Level = 1;
  info.hPrinter = handle.Get();
  info.pDevMode = AsRecord(record);
  info.pszErrorStr = message.data();
  // The size is in characters, not bytes.
  info.cchErrorStr = static_cast<DWORD>(message.size());
  const BOOL ok = platform::SpoolerDevQueryPrintEx(&info);
  if (ok) {
    c.out << "result: printable\n";
  } else {
    // Cut at the first NUL so the zero padding is not printed.
    message.resize(platform::WideLength(message.c_str()));
    c.out << "result: refused \"" << platform::ToUtf8(message) << "\"\n";
  }
  return kDone;
}

int Upgrade(const Context& c) {
  // The spooler names the folder it moved the replaced driver's files into; the module takes
  // no upgrade without one.
  if (c.options.old_drivers.empty()) {
    c.errors << "velsheet: upgrade needs --old-drivers DIR, the folder of the replaced driver\n";
    return kUsage;
  }
  if (const int status =
          Begin(c, 1, "upgrade NAME --old-drivers DIR", "DrvUpgradePrinter", nullptr);
      status != kDone) {
    return status;
  }
  const std::string& name = c.options.arguments[1];
  std::u16string device = platform::ToUtf16(name);
  std::u16string old_drivers = platform::ToUtf16(c.options.old_drivers);
  // Level 1 info: the printer name and the folder of the replaced driver, both pointing into
  // strings that outlive the call.
  DRIVER_UPGRADE_INFO_1W info{device.data(), old_drivers.data()};
  const BOOL ok =
      platform::SpoolerUpgradePrinter(device.data(), 1, reinterpret_cast<LPBYTE>(&info));
  // The upgrade's effect shows in the stored record and printer data printed next, whatever the
  // result.
  c.out << "result: " << (ok ? "TRUE" : "FALSE (" + LastErrorText() + ")") << "\n";
  PrintStoredRecord(c, name);
  PrintPrinterData(c, name);
  return kDone;
}

// Each event by its word; its number in decimal is also accepted.
constexpr std::pair<const char*, INT> kEvents[] = {
    {"initialize", PRINTER_EVENT_INITIALIZE},
    {"delete", PRINTER_EVENT_DELETE},
    {"cache-refresh", PRINTER_EVENT_CACHE_REFRESH},
    {"add-connection", PRINTER_EVENT_ADD_CONNECTION},
    {"delete-connection", PRINTER_EVENT_DELETE_CONNECTION},
    {"cache-delete", PRINTER_EVENT_CACHE_DELETE},
};

int Event(const Context& c) {
  if (!Operands(c, 2, "event NAME EVENT")) {
    return kUsage;
  }
  const std::string& name = c.options.arguments[1];
  const std::string& wanted = c.options.arguments[2];
  std::optional<INT> event;
  for (const auto& [word, number] : kEvents) {
    if (wanted == word || wanted == std::to_string(number)) {
      event = number;
    }
  }
  if (!event) {
    c.errors << "velsheet: unknown event " << wanted << " (one of";
    for (const auto& [word, number] : kEvents) {
      c.errors << " " << word;
    }
    c.errors << ", or its number)\n";
    return kUsage;
  }
  if (const int status = Begin(c, 2, "event NAME EVENT", "DrvPrinterEvent", nullptr);
      status != kDone) {
    return status;
  }
  std::u16string device = platform::ToUtf16(name);
  // The event is sent with zero flags and a zero parameter.
  const BOOL ok = platform::SpoolerPrinterEvent(device.data(), *event, 0, 0);
  c.out << "result: " << (ok ? "TRUE" : "FALSE") << "\n";
  PrintPrinterData(c, name);
  return kDone;
}

// --- doc-events -------------------------------------------------------------------------------

int DocEvents(const Context& c) {
  std::vector<std::uint8_t> record;
  spooler::PrinterRecord printer;
  if (const int status = Begin(c, 1, "doc-events NAME [--in DEVMODE] [--pages N]",
                               "DrvDocumentEvent", &record, &printer);
      status != kDone) {
    return status;
  }
  const std::string& name = c.options.arguments[1];
  std::u16string device = platform::ToUtf16(name);
  // Without --in, the record is the module's default, filled through a conversion as an
  // application's first record would be.
  if (record.empty()) {
    // The application's record: the printer's default as the module converts it.
    const LONG size = RecordSize(c, nullptr, device);
    // A failed size gives an empty record, which is refused just below.
    record.assign(size > 0 ? static_cast<std::size_t>(size) : 0, 0);
    LONG needed = size;
    if (size <= 0 || !platform::SpoolerConvertDevMode(device.data(), nullptr, AsRecord(record),
                                                      &needed, CDM_DRIVER_DEFAULT)) {
      c.errors << "velsheet: no default record from the module (" << LastErrorText() << ")\n";
      return kSetup;
    }
  }
  // The module is loaded again by path. Begin's probe left it loaded, so this adds a reference
  // that the FreeLibrary calls below give back.
  HMODULE module = LoadLibraryW(printer.config_file.c_str());
  auto event_function =
      reinterpret_cast<DrvDocumentEventFunction>(GetProcAddress(module, "DrvDocumentEvent"));
  PrinterHandle handle(OpenPrinterAs(c, name, false));
  if (handle.Get() == nullptr) {
    FreeLibrary(module);
    return kSetup;
  }
  platform::PrinterDevice surface;
  // The device is registered with a drawing surface under the same name that CreateDCW is given,
  // before that call.
  surface.surface = true;
  platform::RegisterPrinterDevice(device, surface);
  HDC dc = CreateDCW(nullptr, device.c_str(), nullptr, AsRecord(record));
  if (dc == nullptr) {
    c.errors << "velsheet: CreateDCW refused the printer \"" << name << "\"\n";
    FreeLibrary(module);
    return kSetup;
  }
  // Cleared after CreateDCW, so the journal printed below holds only what happened during the
  // events.
  platform::ClearGdiJournal();
  // Sends one document event with zero-sized input and output, and prints the module's return
  // value under the event's name.
  auto send = [&](const char* title, INT event, void* input, void* output) {
    const INT result = event_function(handle.Get(), dc, event, 0, input, 0, output);
    c.out << title << " = " << result << "\n";
  };
  // The DC creation request: no driver name, the device and the record, with FALSE for an
  // information context.
  DOCEVENT_CREATEDCPRE pre{nullptr, device.data(), AsRecord(record), FALSE};
  DEVMODEW* chosen = nullptr;
  // In CREATEDCPRE the module may hand back a record of its own through chosen; CREATEDCPOST is
  // given that one, else the original.
  send("CREATEDCPRE", DOCUMENTEVENT_CREATEDCPRE, &pre, &chosen);
  DEVMODEW* post = chosen != nullptr ? chosen : AsRecord(record);
  send("CREATEDCPOST", DOCUMENTEVENT_CREATEDCPOST, &post, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"velsheet", nullptr, nullptr, 0};
  DOCINFOW* info_pointer = &info;
  // STARTDOC's input is a pointer to the DOCINFOW pointer, hence info_pointer.
  send("STARTDOC", DOCUMENTEVENT_STARTDOC, &info_pointer, nullptr);
  send("STARTDOCPOST", DOCUMENTEVENT_STARTDOCPOST, nullptr, nullptr);
  // One STARTPAGE and ENDPAGE pair is sent per page; a --pages of zero or less sends none.
  for (int page = 0; page < c.options.pages; ++page) {
    send("STARTPAGE", DOCUMENTEVENT_STARTPAGE, nullptr, nullptr);
    send("ENDPAGE", DOCUMENTEVENT_ENDPAGE, nullptr, nullptr);
  }
  // The closing events follow in the order of a print job, with DELETEDC last.
  send("ENDDOC", DOCUMENTEVENT_ENDDOC, nullptr, nullptr);
  send("ENDDOCPOST", DOCUMENTEVENT_ENDDOCPOST, nullptr, nullptr);
  send("DELETEDC", DOCUMENTEVENT_DELETEDC, nullptr, nullptr);
  c.out << "journal:\n";
  for (const std::string& line : platform::GdiJournal()) {
    c.out << "  " << line << "\n";
  }
  // The DC is deleted only after DELETEDC has been sent to the module.
  DeleteDC(dc);
  FreeLibrary(module);
  return kDone;
}

}  // namespace

// Parses flags joined by '|', each a name below or a number in C notation. Example:
// "in_buffer|0x100" gives DM_IN_BUFFER | 0x100, and empty text gives nullopt.
std::optional<std::uint32_t> ParseMode(const std::string& text) {
  static const std::map<std::string, std::uint32_t> kNames = {
      {"update", DM_UPDATE},
      {"out_buffer", DM_OUT_BUFFER},
      {"in_prompt", DM_IN_PROMPT},
      {"in_buffer", DM_IN_BUFFER},
      {"advanced", DM_ADVANCED},
      {"nopermission", DM_NOPERMISSION},
      {"user_default", DM_USER_DEFAULT},
      {"convert", CDM_CONVERT},
      {"convert351", CDM_CONVERT351},
      {"driver_default", CDM_DRIVER_DEFAULT},
  };
  std::uint32_t mode = 0;
  std::stringstream words(text);
  std::string word;
  bool any = false;
  // getline yields no word after a final '|', so "update|" parses as "update".
  // "update||out_buffer" yields an empty word and fails.
  while (std::getline(words, word, '|')) {
    if (auto it = kNames.find(word); it != kNames.end()) {
      mode |= it->second;
    } else {
      char* end = nullptr;
      // Base 0: a leading 0x is hex, a leading 0 is octal, else the number is decimal.
      const unsigned long value = std::strtoul(word.c_str(), &end, 0);
      // An empty word, or one with characters left after the number, makes the whole text invalid.
      if (word.empty() || *end != '\0' || value > UINT32_MAX) {
        return std::nullopt;
      }
      mode |= static_cast<std::uint32_t>(value);
    }
    any = true;
  }
  return any ? std::optional<std::uint32_t>(mode) : std::nullopt;
}

// --- ppd --------------------------------------------------------------------------------------

int Ppd(const Context& c) {
  // The operand is a model name, not a printer: the command works from the data file alone.
  if (!Operands(c, 1, "ppd MODEL --data FILE --language pclxl|postscript --out FILE.ppd")) {
    return kUsage;
  }
  const std::string& model = c.options.arguments[1];
  const std::string& language = c.options.language;
  if (c.options.data.empty() || c.options.out.empty() ||
      (language != "pclxl" && language != "postscript")) {
    c.errors << "velsheet: ppd needs --data FILE (the model's driver data), --language pclxl or "
                "postscript, and --out FILE\n";
    return kUsage;
  }
  // The model name is checked by building its configuration and deleting it at once; a null result
  // means no such model.
  if (!std::unique_ptr<GConfiguration>(vel::data::BuildPrinterConfiguration(model))) {
    c.errors << "velsheet: unknown model " << model << " (veldata --list)\n";
    return kUsage;
  }
  if (const std::string fault = DriverDataFault(c.options.data); !fault.empty()) {
    c.errors << "velsheet: " << c.options.data << " " << fault << "\n";
    return kSetup;
  }
  // The PPD says what the data given says of the printer (its papers, trays, colour).
  const std::unique_ptr<GBaseObject> data(vel::data::ReadDriverData(c.options.data));
  const GConfiguration* configuration =
      data != nullptr ? vel::data::PrinterConfigurationOf(*data) : nullptr;
  if (configuration == nullptr) {
    c.errors << "velsheet: " << c.options.data << " holds no printer configuration\n";
    return kSetup;
  }
  std::vector<vel::data::PpdNeed> needs;
  std::string message;
  // SheetNeeds fills needs, or fills message when it fails.
  if (!SheetNeeds(c.options.data, vel::data::PpdInstallables(*configuration),
                  vel::data::PpdConstrainableChoices(*configuration), &needs, &message)) {
    c.errors << "velsheet: " << message << "\n";
    return kSetup;
  }
  // The paper sources and papers that the sheets keep apart, with the accessories that give
  // sources of their own and no rule of their own installed (the input accessories' trays are
  // the sheets' to judge at print time: their rules differ by accessory).
  std::vector<vel::data::PpdInstallable> feeders;
  // Installables with no entry of their own are the feeders; those with an entry are left out.
  for (const vel::data::PpdInstallable& installable : vel::data::PpdInstallables(*configuration)) {
    if (installable.entry.empty()) feeders.push_back(installable);
  }
  std::vector<vel::data::PpdTrayPaper> refused;
  if (!TrayPaperRefusals(c.options.data, feeders,
                         vel::data::PpdConstrainableChoices(*configuration),
                         vel::data::PpdPapers(*configuration), &refused, &message)) {
    c.errors << "velsheet: " << message << "\n";
    return kSetup;
  }
  const bool pclxl = language == "pclxl";
  // The build's and the installed models are named by the models' folder (@pclxl for
  // pclxl.dat); any other data file by its own path, where the filter finds it.
  const std::filesystem::path data_file(c.options.data);
  // Example: --data models/pclxl.dat with --language pclxl gives "@pclxl", while --data
  // a/../mine.dat gives the absolute path with the ".." removed.
  const std::string driver_data =
      data_file.filename() == language + ".dat"
          ? "@" + language
          : std::filesystem::absolute(data_file).lexically_normal().string();
  const bool colour = vel::data::PpdColour(*configuration);
  // The last field is the PPD's file name: a colour pclxl model gives VELCPXL.PPD and a monochrome
  // PostScript one gives VELLPS.PPD.
  const std::string text = vel::data::WritePpd(
      *configuration,
      {model, pclxl ? "PCL XL" : "PostScript", driver_data,
       std::string(colour ? "VELC" : "VELL") + (pclxl ? "PXL.PPD" : "PS.PPD")},
      needs, refused);
  std::ofstream out(c.options.out, std::ios::binary);
  out << text;
  // flush reports any failure of the open or the write.
  if (!out.flush()) {
    c.errors << "velsheet: cannot write " << c.options.out << "\n";
    return kSetup;
  }
  return kDone;
}

int RunCommand(const Options& options, std::istream& terminal, std::ostream& out,
               std::ostream& errors) {
  // Built once and passed by reference, so every command shares the caller's streams.
  const Context c{options, terminal, out, errors};
  static const std::map<std::string, int (*)(const Context&)> kCommands = {
      {"add-printer", &AddPrinter}, {"printers", &Printers}, {"document", &Document},
      {"device", &Device},          {"caps", &Caps},         {"convert", &Convert},
      {"query", &Query},            {"upgrade", &Upgrade},   {"event", &Event},
      {"doc-events", &DocEvents},   {"ppd", &Ppd},
  };
  // With no arguments the lookup is for the empty string, which no command has, so the message
  // reads "no command".
  auto it = kCommands.find(options.arguments.empty() ? std::string() : options.arguments[0]);
  if (it == kCommands.end()) {
    errors << "velsheet: "
           << (options.arguments.empty() ? std::string("no command")
                                         : "unknown command " + options.arguments[0])
           << " (see velsheet --help)\n";
    return kUsage;
  }
  const int status = it->second(c);
  // The call log is written after every command that ran, whatever its status, and replaces any
  // earlier log file.
  if (!options.log.empty()) {
    std::ofstream log(options.log, std::ios::trunc);
    for (const std::string& line : platform::CallLogSnapshot()) {
      log << line << "\n";
    }
    if (!log) {
      errors << "velsheet: cannot write the call log " << options.log << "\n";
      // A log that could not be written makes the status at least kSetup; std::max keeps a larger
      // status.
      return std::max(status, kSetup);
    }
  }
  return status;
}

}  // namespace vel::velsheet

// The printer, the driver data file and the loaded velui of the export tests.
#include "VelTargetPaths.h"
#include "tests/winnt40/VeluiFixture.h"

#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <memory>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/profile.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/prsht.h"
#include "platform/win32/user/winuser.h"
#include "platform/win32/winspool.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tests/winnt40/VeluiTestSupport.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/nt40qddi.h"

namespace vel::test {

// Builds, for each test, one printer whose data file comes from the default model and whose
// configuration module is the linked-in velui, then loads that module through the loader so its
// entry runs. SetUp and TearDown bracket every test; OpenPrinter, DefaultRecord and
// RunDocumentSheet depend on the printer and module that SetUp leaves in place. VeluiSheetFixture
// adds a scripted user whose handlers drive the sheet. KeepStore must run before ExpectStoreKept,
// because it fills kept_ and rewritten_. The free helpers read pages, forms, settings blobs, call
// logs and painted pictures for the tests.
void VeluiFixture::SetUp() {
  // The platform root must be set first: the "C" folder and the store's "state" folder are both
  // placed under it.
  vel::platform::SetPlatformRoot(root_.Path().string());
  std::filesystem::create_directories(root_.Path() / "C");
  vel::platform::ClearFailures();
  vel::platform::spooler::OpenStore((root_.Path() / "state").string());
  vel::platform::spooler::SetUserIsAdministrator(true);

  const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel(vel::data::kDefaultModel));
  ASSERT_NE(model, nullptr);
  // Derived fixtures change the model here, before it is written, so the printer sees their
  // changes from its first open.
  AdjustModel(*model);
  // The data file by its host path, which the UI flavour's files open as it is.
  const std::string data_path = root_.File("vel-laser.dat");
  ASSERT_TRUE(vel::data::WriteDriverData(*model, data_path));

  vel::platform::spooler::PrinterRecord printer;
  printer.name = kVeluiPrinter;
  printer.driver_name = u"vel-laser";
  printer.port_name = u"LPT1:";
  printer.driver_path = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velgr.dll";
  printer.data_file = std::u16string(data_path.begin(), data_path.end());
  printer.config_file = kVeluiPath;
  // The printer's data_file is the host path just written; a failed write or put stops the test
  // before the module loads.
  ASSERT_TRUE(vel::platform::spooler::PutPrinter(printer));

  // The module folder and the export registration must exist before LoadLibraryW, or the load
  // finds no velui to bind.
  vel::platform::SetModuleFolder(VELRES_DIR, kDriverFolder);
  // The same module with its entry and exports: the code linked into this program.
  RegisterVeluiExports(VeluiVirtualModule(kVeluiPath));
  velui_ = LoadLibraryW(u"velui.dll");
  ASSERT_NE(velui_, nullptr);
  // The load alone does not prove the entry ran; Attached confirms the module saw its attach.
  ASSERT_TRUE(vel::velui::Attached());
}

void VeluiFixture::TearDown() {
  // Handles are closed before the module is freed, because closing a printer may still call into
  // velui.
  for (HANDLE handle : opened_) {
    ClosePrinter(handle);
  }
  opened_.clear();
  if (velui_ != nullptr) {
    FreeLibrary(velui_);
    velui_ = nullptr;
  }
  // Deleting the servers and resetting each platform part leaves the next test starting from
  // nothing.
  vel::DeleteDriverServer();
  vel::DeleteOSServices();
  vel::platform::ClearFailures();
  vel::platform::ResetLoaderFixture();
  vel::platform::ResetGdi();
  vel::platform::ResetProfile();
  vel::platform::spooler::ResetStore();
}

// The handle is kept in opened_ even when the open fails, so tear-down closes whatever was
// returned.
HANDLE VeluiFixture::OpenPrinter(bool administer) {
  std::u16string name = kVeluiPrinter;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, administer ? PRINTER_ALL_ACCESS : 0x8};
  HANDLE handle = nullptr;
  EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
  opened_.push_back(handle);
  return handle;
}

std::vector<std::uint8_t> VeluiFixture::DefaultRecord() {
  // The buffer size goes in as `needed`; on return it holds the driver default record written by
  // the module.
  std::vector<std::uint8_t> bytes(2884);
  std::u16string name = kVeluiPrinter;
  LONG needed = static_cast<LONG>(bytes.size());
  EXPECT_TRUE(DrvConvertDevMode(name.data(), nullptr, AsRecord(bytes), &needed, CDM_DRIVER_DEFAULT));
  return bytes;
}

void VeluiSheetFixture::SetUp() {
  // Base set-up comes first so the printer and module exist; windowing and GDI are then reset for
  // the sheet.
  VeluiFixture::SetUp();
  vel::platform::ResetWindowing();
  vel::platform::ResetGdi();
  // User errors are collected rather than failing at once, and tear-down reports the first of
  // them.
  user_.SetErrorSink([this](const std::string& error) { errors_.push_back(error); });
}

void VeluiSheetFixture::TearDown() {
  // These checks run before the base tear-down, while the user and its message-box queue are still
  // alive.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
  vel::platform::ResetWindowing();
  vel::platform::ResetGdi();
  VeluiFixture::TearDown();
}

std::vector<std::uint8_t> VeluiSheetFixture::RunDocumentSheet(int expected,
                                                               std::vector<std::uint8_t> in) {
  // An empty `in` means the test passed no record, so the driver default is used.
  if (in.empty()) {
    in = DefaultRecord();
  }
  std::vector<std::uint8_t> out = in;
  std::u16string name = Name();
  // Each call opens a new administer handle, which the base tear-down closes with the others.
  EXPECT_EQ(DocumentPropertiesW(nullptr, OpenPrinter(true), name.data(), AsRecord(out),
                                AsRecord(in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
            expected);
  return out;
}

void VeluiSheetFixture::KeepStore() {
  const auto cancel = [this] {
    user_.OnSheet([](vel::platform::ScriptedUser& user) { EXPECT_TRUE(user.Cancel()); });
    (void)RunDocumentSheet(IDCANCEL);
  };
  // The first Cancel stores the parts that the sheet writes on close; the second shows which of
  // them change between runs.
  cancel();
  const auto first = vel::platform::spooler::DumpPrinterData(kVeluiPrinter);
  cancel();
  const auto second = vel::platform::spooler::DumpPrinterData(kVeluiPrinter);
  // Both dumps must list the same entries in the same order, because entries are paired by index.
  ASSERT_EQ(first.size(), second.size());
  kept_.clear();
  rewritten_.clear();
  for (std::size_t i = 0; i < first.size(); ++i) {
    kept_.emplace_back(first[i].name, first[i].bytes);
    // An entry whose bytes differ between two identical Cancels is marked as rewritten, and only
    // its name is checked later.
    rewritten_.push_back(first[i].bytes != second[i].bytes);
  }
}

void VeluiSheetFixture::ExpectStoreKept() {
  const auto now = vel::platform::spooler::DumpPrinterData(kVeluiPrinter);
  ASSERT_EQ(now.size(), kept_.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Names must match in order; bytes must match unless the entry was marked as rewritten.
    EXPECT_TRUE(now[i].name == kept_[i].first &&
                (rewritten_[i] || now[i].bytes == kept_[i].second))
        << std::string(now[i].name.begin(), now[i].name.end());
  }
}

GPropertyPage* PageOf(HWND window) {
  // A page window's DWLP_USER holds its PROPSHEETPAGEW, whose lParam points at the GPageRecord;
  // any null step gives null.
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  const auto* record = page != nullptr ? reinterpret_cast<GPageRecord*>(page->lParam) : nullptr;
  return record != nullptr ? record->page : nullptr;
}

void AddForm(HANDLE printer, const char16_t* name) {
  FORM_INFO_1W form{};
  form.pName = const_cast<LPWSTR>(name);
  // The imageable area covers the whole sheet, 127000 by 203200 micrometres.
  form.Size = {127000, 203200};
  form.ImageableArea = {0, 0, 127000, 203200};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form)));
}

std::string LastCursorSet() {
  std::string cursor;
  for (const std::string& line : platform::CallLogSnapshot()) {
    // rfind at position 0 is a prefix test, and each later match replaces the earlier one, so the
    // last SetCursor line wins.
    cursor = line.rfind("SetCursor(", 0) == 0 ? line : cursor;
  }
  return cursor;
}

RECT ItemInPicture(HWND page, int id) {
  RECT page_rect{};
  RECT item{};
  GetWindowRect(page, &page_rect);
  GetWindowRect(GetDlgItem(page, id), &item);
  // For example, a page at screen (100, 50) and an item at (130, 80, 190, 100) give (30, 30, 90,
  // 50).
  return RECT{item.left - page_rect.left, item.top - page_rect.top, item.right - page_rect.left,
              item.bottom - page_rect.top};
}

std::unique_ptr<GAttributeComposite> BlobOf(std::vector<std::uint8_t>& record) {
  // The caller owns the restored composite; a null result means the blob could not be restored.
  GDocumentSettingsBase reader(nullptr);
  return std::unique_ptr<GAttributeComposite>(
      reader.RestoreObject(record.data() + vel::devmode::kBlobOffset, vel::devmode::kBlobSize));
}

std::uint16_t ValueIn(const GBaseObject& settings, std::uint32_t key) {
  const auto* found = dynamic_cast<const GValueAttribute*>(settings.FindByKey(key));
  // A key held by an attribute of another class also gives 0xFFFF, because dynamic_cast then
  // yields null.
  return found != nullptr ? found->GetValue() : 0xFFFF;
}

std::string StringIn(const GBaseObject& settings, std::uint32_t key) {
  const auto* found = dynamic_cast<const GStringAttribute*>(settings.FindByKey(key));
  return found != nullptr ? std::string(found->GetValue().Data(), found->GetValue().Length())
                          : std::string("<none>");
}

void PrintTo(const Form& form, std::ostream* out) {
  *out << std::string(form.name.begin(), form.name.end()) << " " << form.cx << " x " << form.cy;
}

std::vector<Form> UserForms(HANDLE printer) {
  DWORD needed = 0;
  DWORD count = 0;
  (void)EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  std::vector<Form> forms;
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) {
    return forms;
  }
  const auto* infos = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Only entries whose Flags are zero are kept; the other forms of the spooler are skipped.
    if (infos[i].Flags == 0) {
      forms.push_back({infos[i].pName, infos[i].Size.cx, infos[i].Size.cy});
    }
  }
  return forms;
}

std::u16string ItemText(HWND window, int id) {
  char16_t text[128] = {};
  // Longer text is cut to 127 characters plus the terminator.
  GetDlgItemTextW(window, id, text, 128);
  return text;
}

void CheckPng(const vel::platform::Image& image, const std::string& path) {
  ASSERT_TRUE(vel::platform::WritePng(image, path));
  // pngcheck is run only when the shell finds it; without it, the check stops after the write.
  if (std::system("command -v pngcheck > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q '" + path + "' > /dev/null").c_str()), 0) << path;
  }
}

void WritePictures(const std::vector<vel::platform::Image>& pictures, const std::string& stem) {
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    CheckPng(pictures[i], stem + std::to_string(i) + ".png");
  }
}

int Differing(const vel::platform::Image& before, const vel::platform::Image& after,
              const RECT& rect) {
  int differing = 0;
  // The rectangle is half-open: right and bottom are not counted.
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      differing += before.At(x, y) != after.At(x, y) ? 1 : 0;
    }
  }
  return differing;
}

void TickAndProbe(vel::platform::ScriptedUser& user, int id, bool checked,
                  std::vector<vel::platform::Image>* pictures) {
  HWND window = user.Target();
  const vel::platform::Image before = vel::platform::PaintWindowTree(window);
  ASSERT_TRUE(user.Check(id, checked));
  const vel::platform::Image after = vel::platform::PaintWindowTree(window);
  // At least one pixel inside the item must change, otherwise the check left no visible mark.
  EXPECT_GT(Differing(before, after, ItemInPicture(window, id)), 0) << id;
  pictures->push_back(after);
}

}  // namespace vel::test

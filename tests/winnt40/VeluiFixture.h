// The fixture of the tests of velui's exported functions: a stand-in printer "Vel Laser" of the
// model "vel-laser" whose configuration module is velui, the module loaded through the loader (its
// entry runs), and helpers for records and document DCs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/user/ScriptedUser.h"
#include "tests/support/TempDir.h"

class GAttributeComposite;
class GBaseObject;
class GPropertyPage;
class MPersistentComposite;

namespace vel::test {

inline constexpr char16_t kVeluiPrinter[] = u"Vel Laser";
inline std::u16string_view kVeluiPrinterView() { return kVeluiPrinter; }

class VeluiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Called with the fixture printer's model before its driver data is written.
  virtual void AdjustModel(MPersistentComposite& /*model*/) {}

  // Opens the fixture printer (administer access when asked); closed at tear-down.
  HANDLE OpenPrinter(bool administer = false);
  // The printer's default record as the module writes it (2884 bytes).
  std::vector<std::uint8_t> DefaultRecord();
  DEVMODEW* AsRecord(std::vector<std::uint8_t>& bytes) {
    return reinterpret_cast<DEVMODEW*>(bytes.data());
  }
  // A wide copy the exports may take as LPWSTR.
  static std::u16string Name() { return kVeluiPrinter; }

  vel::test::TempDir root_;
  HMODULE velui_ = nullptr;
  std::vector<HANDLE> opened_;
};

// A VeluiFixture whose sheets are driven by `user_`: the windowing and drawing stand-ins are reset
// around each test, and a test ends without errors of the user and without expected message
// boxes left.
class VeluiSheetFixture : public VeluiFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The document sheet over `in` (the printer's default record when empty) with the handlers set
  // on `user_`, expecting the result `expected`: the record written out, which starts as a copy of
  // the one given (so that Cancel leaves it equal to `in`).
  std::vector<std::uint8_t> RunDocumentSheet(int expected, std::vector<std::uint8_t> in = {});
  // Keeps the printer data after a plain Cancel of the document sheet, run twice: the values the
  // second run wrote again (the named parts, stored whenever the sheet closes) count as kept when
  // only their bytes change.
  void KeepStore();
  // The printer data holds the same values as when kept.
  void ExpectStoreKept();

  vel::platform::ScriptedUser user_;
  std::vector<std::string> errors_;

 private:
  std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> kept_;
  std::vector<bool> rewritten_;
};

// The page object of a sheet's page window (null for any other window).
GPropertyPage* PageOf(HWND window);
// Adds a user form (a custom paper) of 5 by 8 inches to the store through `printer`.
void AddForm(HANDLE printer, const char16_t* name);
// The last cursor set in the platform's call log ("SetCursor(cursor N)"; empty when none): the
// cursor the user sees after a move.
std::string LastCursorSet();
// The item's rectangle relative to the page window's own rectangle (a painted page's origin).
RECT ItemInPicture(HWND page, int id);

// The settings of a record's blob as the settings library restores them (null when unreadable).
std::unique_ptr<GAttributeComposite> BlobOf(std::vector<std::uint8_t>& record);
// A value setting of the blob (0xFFFF when missing), and a string setting ("<none>" when missing).
std::uint16_t ValueIn(const GBaseObject& settings, std::uint32_t key);
std::string StringIn(const GBaseObject& settings, std::uint32_t key);
// A spooler form: its name and size in micrometres.
struct Form {
  std::u16string name;
  LONG cx;
  LONG cy;
  bool operator==(const Form&) const = default;
};
void PrintTo(const Form& form, std::ostream* out);
// The user forms of the printer, in the spooler's order.
std::vector<Form> UserForms(HANDLE printer);
// The text of a window's item.
std::u16string ItemText(HWND window, int id);
// Writes the picture as a PNG file, which pngcheck must accept when it is installed.
void CheckPng(const vel::platform::Image& image, const std::string& path);
// Writes the pictures as <stem>0.png, <stem>1.png and so on, checked as above.
void WritePictures(const std::vector<vel::platform::Image>& pictures, const std::string& stem);
// Ticks (or clears) a box or a radio of the user's target with a picture before and after: the
// item's look changed. The picture after is kept in `pictures`.
void TickAndProbe(vel::platform::ScriptedUser& user, int id, bool checked,
                  std::vector<vel::platform::Image>* pictures);
// The pixels inside `rect` that differ between two pictures of one window.
int Differing(const vel::platform::Image& before, const vel::platform::Image& after,
              const RECT& rect);

}  // namespace vel::test

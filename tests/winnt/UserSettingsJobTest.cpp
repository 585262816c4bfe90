// What the user asks for reaches the paper through the render module velgr, for both default
// models: copies (collated and not) print as many sheets, a custom paper of a size no built-in
// paper has prints on a page of its size, a DEVMODE whose settings area is empty or damaged gives
// a DC with the defaults and the record's public fields, and SETCOPYCOUNT clamps every count.
// The pages are looked at as printed: Ghostscript renders the PostScript, the independent PCL XL
// interpreter of ../shared/tools/pclxl the PCL XL (a test without it is skipped).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/GAttributeComposite.h"
#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PclXlInterpreter.h"
#include "tests/support/TempDir.h"
#include "tests/winnt/ModelJobTest.h"
#include "tests/winnt/WinntTestFixture.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"
#include "winnt/GDeviceNT40.h"

namespace {

namespace spooler = vel::platform::spooler;
namespace dm = vel::devmode;
using vel::platform::engine::DeviceContext;
using vel::platform::engine::DriverHost;

constexpr int kDpi = 20;  // the resolution the pages are rendered at

class UserSettingsJobTest : public vel::test::ModelJobTest<> {
 protected:
  // The printer's bytes of the job text played to the model ("pclxl" or "postscript"); `state`
  // is the spooler's state folder (empty: none).
  vel::test::Bytes Play(const std::string& text,
                        const std::string& model,
                        const std::string& state = "") {
    vel::velprint::PlayOptions options = Options(model, "job");
    options.state = state;
    return ModelJobTest::Play(text, root_.File("job.vjob"), options, model);
  }
};

bool SkipRendering(const std::string& model) {
  return model == "postscript" ? !vel::test::GhostscriptAvailable()
                               : vel::test::PclXlInterpreterPath().empty();
}

// Black at (x, y) inches of a page rendered at kDpi.
bool BlackAt(const vel::test::GsPage& page, double x, double y) {
  return page.Pixel(static_cast<int>(x * kDpi), static_cast<int>(y * kDpi)) == 0x000000;
}

// The number of copies of the whole job that the PJL envelope asks the printer for (QTY).
int JobQuantity(const vel::test::Bytes& job) {
  const std::string text(job.begin(), job.end());
  const std::size_t at = text.find("@PJL SET QTY=");
  return at == std::string::npos ? 1 : std::atoi(text.c_str() + at + 13);
}

// --- Copies -------------------------------------------------------------------------------------

// Page 1 has a black square from 1 to 3 inches, page 2 one from 2 to 4 inches: at (1.5, 1.5)
// only page 1 is black, at (3.5, 3.5) only page 2.
const char kTwoPages[] = R"(vjob 1
printer "Copies"
dc copies=3 collate=COLLATE
doc "Copies"
page
brush solid #000000
rect 1in 1in 3in 3in fill
endpage
page
rect 2in 2in 4in 4in fill
endpage
enddoc
)";

// The sheets that come out: the rendered pages, the whole job repeated as often as its PJL
// envelope asks (the printer collates; neither interpreter reads PJL). Each sheet by the number of
// the document page it shows (0 for neither).
std::vector<int> Sheets(const vel::test::Bytes& job, const std::vector<vel::test::GsPage>& pages) {
  std::vector<int> sheets;
  for (int copy = 0; copy < JobQuantity(job); ++copy) {
    for (const vel::test::GsPage& page : pages) {
      sheets.push_back(BlackAt(page, 1.5, 1.5) && !BlackAt(page, 3.5, 3.5)   ? 1
                       : !BlackAt(page, 1.5, 1.5) && BlackAt(page, 3.5, 3.5) ? 2
                                                                             : 0);
    }
  }
  return sheets;
}

TEST_F(UserSettingsJobTest, ThreeCopiesPrintThreeSheetsOfEveryPageCollatedOrNot) {
  if (SkipRendering("pclxl") || SkipRendering("postscript")) {
    GTEST_SKIP() << "Ghostscript or the PCL XL interpreter is missing ("
                 << vel::test::kPclXlInterpreterMissing << ")";
  }
  for (const std::string model : {"pclxl", "postscript"}) {
    for (const char* collate : {"0", "1"}) {
      std::string text = kTwoPages;
      text.replace(text.find("COLLATE"), 7, collate);
      const vel::test::Bytes job = Play(text, model);
      const std::vector<int> sheets = Sheets(job, Render(job, model, kDpi));
      // The printer collates (its kDetectedConfiguration says it makes the copies): the whole
      // document three times; otherwise each page three times over.
      const std::vector<int> expected = collate[0] == '1' ? std::vector<int>{1, 2, 1, 2, 1, 2}
                                                          : std::vector<int>{1, 1, 1, 2, 2, 2};
      EXPECT_EQ(sheets, expected) << model << " collate=" << collate;
    }
  }
}

// --- Custom paper -------------------------------------------------------------------------------

TEST_F(UserSettingsJobTest, ACustomPaperOfASizeNoBuiltInPaperHasPrintsOnAPageOfItsSize) {
  // The form "Photo", 5 x 7 inches, as the Paper tab saves it: a user form in the spooler.
  const std::filesystem::path state = root_.Path() / "state";
  std::filesystem::create_directories(state);
  std::ofstream(state / "forms.txt")
      << "vel-forms 1\nform 500068006f0074006f00 0 127000 177800 0 0 127000 177800\n";
  const std::string text = R"(vjob 1
printer "Photo printer"
dc form="Photo"
doc "Photo"
page
brush solid #000000
rect 0.5in 0.5in 4.5in 6.5in fill
endpage
enddoc
)";
  for (const std::string model : {"pclxl", "postscript"}) {
    std::filesystem::remove(state / "printers.txt");
    const vel::test::Bytes job = Play(text, model, state.string());
    ASSERT_FALSE(job.empty()) << model;
    if (SkipRendering(model)) {
      continue;
    }
    const std::vector<vel::test::GsPage> pages = Render(job, model, kDpi);
    ASSERT_EQ(pages.size(), 1u) << model;
    EXPECT_EQ(pages[0].width, 5 * kDpi) << model;
    EXPECT_EQ(pages[0].height, 7 * kDpi) << model;
    EXPECT_TRUE(BlackAt(pages[0], 2.5, 3.5)) << model;
    EXPECT_FALSE(BlackAt(pages[0], 0.25, 0.25)) << model;
  }
}

// --- SETCOPYCOUNT
// ---------------------------------------------------------------------------------

TEST_F(UserSettingsJobTest, SetCopyCountClampsEveryCountToTheRangeOfThePrinter) {
  // The printer makes 1 to 999 copies. The count asked for and the count granted are 32-bit
  // little-endian words.
  const struct {
    std::uint32_t asked;
    const char* granted;
  } kCases[] = {{0, "01000000"},          {3, "03000000"},         {999, "E7030000"},
                {1000, "E7030000"},       {32767, "E7030000"},     {32768, "E7030000"},
                {40000, "E7030000"},      {65536, "E7030000"},     {65539, "E7030000"},
                {0x7FFFFFFF, "E7030000"}, {0xFFFFFFFF, "01000000"}};
  std::string text = "vjob 1\nprinter \"Copies\"\ndc\n";
  for (const auto& c : kCases) {
    char in[9];
    std::snprintf(in, sizeof in, "%02x%02x%02x%02x", c.asked & 0xFF, (c.asked >> 8) & 0xFF,
                  (c.asked >> 16) & 0xFF, c.asked >> 24);
    text += std::string("escape 17 in=") + in + " out=4\nexpect true out=" + c.granted + "\n";
  }
  for (const std::string model : {"pclxl", "postscript"}) {
    Play(text, model);
  }
}

// --- Damaged settings areas
// -----------------------------------------------------------------------

// A sound record of the PCL XL model: the default settings stored in its settings area, landscape
// and two copies in its public fields.
std::vector<BYTE> SoundRecord(const std::filesystem::path& root) {
  vel::test::ModelDevice model(root);
  GDeviceNT40* device = model.device;
  GDocumentSettings* settings = device != nullptr ? device->GetDocumentSettings() : nullptr;
  const std::unique_ptr<GAttributeComposite> defaults(
      device != nullptr ? device->CreateDefaultAttributes() : nullptr);
  if (settings == nullptr || defaults == nullptr || settings->StoreSettings(defaults.get()) == 0) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(settings->GetRecord());
  std::vector<BYTE> record(bytes, bytes + settings->RecordSize());
  auto* public_part = reinterpret_cast<DEVMODEW*>(record.data());
  public_part->dmFields |= DM_ORIENTATION | DM_COPIES;
  public_part->dmOrientation = 2;
  public_part->dmCopies = 2;
  return record;
}

// The settings areas that the DC must survive: an empty one (all zero) and damaged copies of the
// sound one (one to four bytes of its stream overwritten, or the stream cut short), each named.
std::vector<std::pair<std::string, std::vector<BYTE>>> DamagedRecords(
    const std::vector<BYTE>& sound) {
  std::size_t used = 0;
  while (used < dm::kBlobSize && sound[dm::kBlobOffset + used] != 0) {
    ++used;
  }
  std::vector<std::pair<std::string, std::vector<BYTE>>> records;
  std::vector<BYTE> empty = sound;
  std::fill(empty.begin() + dm::kBlobOffset, empty.begin() + dm::kBlobOffset + dm::kBlobSize, 0);
  records.emplace_back("an all-zero settings area", empty);
  std::vector<BYTE> cut = sound;
  std::fill(cut.begin() + dm::kBlobOffset + used / 2, cut.begin() + dm::kBlobOffset + dm::kBlobSize,
            0);
  records.emplace_back("a stream cut in half", cut);
  std::mt19937 random(82);
  for (int i = 0; i < 60; ++i) {
    std::vector<BYTE> damaged = sound;
    const int bytes = 1 + static_cast<int>(random() % 4);
    std::string name = "damage " + std::to_string(i) + " at";
    for (int b = 0; b < bytes; ++b) {
      const std::size_t at = random() % used;
      damaged[dm::kBlobOffset + at] = static_cast<BYTE>(random());
      name += " " + std::to_string(at);
    }
    records.emplace_back(name, damaged);
  }
  return records;
}

TEST_F(UserSettingsJobTest, ADamagedSettingsAreaGivesTheDefaultsWithThePublicFieldsAndTheDcPrints) {
  const std::vector<BYTE> sound = SoundRecord(root_.Path() / "model");
  ASSERT_EQ(sound.size(), dm::kRecordSize);
  vel::platform::SetPlatformRoot(root_.Path().string());
  std::string error;
  const std::unique_ptr<DriverHost> host =
      DriverHost::Load(VEL_VELGR, vel::platform::engine::DriverHostOptions{}, &error);
  ASSERT_NE(host, nullptr) << error;
  const std::string data = std::string(VEL_MODELS_DIR) + "/pclxl.dat";
  for (const auto& [name, record] : DamagedRecords(sound)) {
    // As the printer's stored default (the DC gets no DEVMODE), and as an application's record.
    for (const bool stored : {true, false}) {
      spooler::OpenStore("");
      spooler::PrinterRecord printer;
      printer.name = u"Office";
      printer.driver_name = u"vel-laser";
      printer.port_name = u"LPT1:";
      printer.data_file = std::u16string(data.begin(), data.end());
      if (stored) {
        printer.devmode = record;
      }
      ASSERT_TRUE(spooler::PutPrinter(printer));
      HANDLE handle = spooler::OpenPrinterHandle(u"Office", 8);
      {
        const std::unique_ptr<DeviceContext> dc =
            host->CreateDC({handle, u"Office", u"LPT1:", stored ? std::vector<BYTE>() : record});
        const std::string what = name + (stored ? " (stored default)" : " (application)");
        ASSERT_NE(dc, nullptr) << what;
        // The public fields hold: landscape.
        EXPECT_GT(dc->GdiInfo().ulHorzRes, dc->GdiInfo().ulVertRes) << what;
        EXPECT_TRUE(dc->StartDoc(u"Damaged", 1) && dc->StartPage() && dc->EndPage() &&
                    dc->EndDoc(0))
            << what;
      }
      const std::vector<BYTE> output = spooler::OutputBytes(handle);
      const std::string text(output.begin(), output.end());
      EXPECT_NE(text.find("@PJL EOJ"), std::string::npos) << name;
      spooler::ClosePrinterHandle(handle);
      spooler::ResetStore();
    }
  }
}

}  // namespace

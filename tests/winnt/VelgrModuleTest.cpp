// The module velgr as the engine loads it: its exports, DrvEnableDriver's checks and table, the
// PDEV's GDIINFO and DEVINFO, the device surface, escapes, and whole jobs to PCL XL and PostScript.
//
// The golden signature of the five-page job is in golden/five_pages.xlsig; regenerate it with
// VEL_UPDATE_GOLDEN=1 and review the difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "common/PrivateEscapes.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/JpegHeaders.h"
#include "tests/support/PclXlDecoder.h"
#include "tests/support/TempDir.h"
#include "tests/winnt/WinntTestFixture.h"
#include "VelTargetPaths.h"

namespace {

using vel::platform::engine::BitmapSpec;
using vel::platform::engine::BitmapStride;
using vel::platform::engine::ClipSpec;
using vel::platform::engine::DeviceContext;
using vel::platform::engine::DriverHost;
using vel::platform::engine::DriverHostOptions;
using vel::platform::engine::kInfoMarker;
namespace spooler = vel::platform::spooler;

constexpr WORD kLetter = 1;
constexpr WORD kLegal = 5;
constexpr WORD kExecutive = 7;

std::vector<BYTE> Devmode(WORD paper, SHORT dpi, SHORT orientation = 1) {
  std::vector<BYTE> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm->dmPaperSize = static_cast<SHORT>(paper);
  dm->dmOrientation = orientation;
  dm->dmPrintQuality = dpi;
  dm->dmYResolution = dpi;
  return record;
}

std::vector<std::string> Log() {
  return vel::platform::CallLogSnapshot();
}

bool Logged(const std::string& line) {
  const std::vector<std::string> log = Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

class VelgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::platform::SetPlatformRoot(root_.Path().string());
    spooler::OpenStore("");
    vel::platform::ClearFailures();
    vel::platform::ClearCallLog();
    vel::platform::engine::ClearLedgers();
    vel::platform::engine::SetDebugPrintEcho(false);
  }

  void TearDown() override {
    dc_.reset();
    host_.reset();
    if (printer_ != nullptr) {
      spooler::ClosePrinterHandle(printer_);
    }
    vel::platform::ClearFailures();
    spooler::ResetStore();
    for (const std::string& problem : vel::platform::engine::LedgerProblems()) {
      // The static lock of each of the module's units is made at its first use and lives as long
      // as the process (the module stays mapped): a test that first uses a unit sees its lock.
      if (problem.find("semaphore(s) never deleted") != std::string::npos) {
        continue;
      }
      ADD_FAILURE() << "ledger: " << problem;
    }
  }

  std::unique_ptr<DriverHost> Load(const DriverHostOptions& options = {}) {
    std::string error;
    auto host = DriverHost::Load(VEL_VELGR, options, &error);
    EXPECT_NE(host, nullptr) << error;
    return host;
  }

  // The printer "Office" of the given default model, its output in memory.
  HANDLE Printer(const std::string& model = "pclxl") {
    spooler::PrinterRecord record;
    record.name = u"Office";
    record.driver_name = u"vel-laser";
    record.port_name = u"LPT1:";
    const std::string data = std::string(VEL_MODELS_DIR) + "/" + model + ".dat";
    record.data_file = std::u16string(data.begin(), data.end());
    EXPECT_TRUE(spooler::PutPrinter(record));
    printer_ = spooler::OpenPrinterHandle(u"Office", 8);
    return printer_;
  }

  DeviceContext* Dc(const std::vector<BYTE>& devmode, const std::string& model = "pclxl") {
    host_ = Load();
    if (!host_) {
      return nullptr;
    }
    dc_ = host_->CreateDC({Printer(model), u"Office", u"LPT1:", devmode});
    return dc_.get();
  }

  std::vector<BYTE> Output() { return spooler::OutputBytes(printer_); }

  vel::test::TempDir root_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<DriverHost> host_;
  std::unique_ptr<DeviceContext> dc_;
};

// --- The module and DrvEnableDriver --------------------------------------------------------------

TEST_F(VelgrTest, ExportsOnlyTheTwoDriverEntries) {
  const std::string command = std::string("nm -D --defined-only ") + VEL_VELGR;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    names.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(names, (std::set<std::string>{"DrvDisableDriver", "DrvEnableDriver"}));
}

TEST_F(VelgrTest, DrvEnableDriverRefusesAnOldEngineAndAShortTable) {
  DriverHostOptions options;
  std::string error;
  options.engine_version = 0x1FFFF;
  EXPECT_EQ(DriverHost::Load(VEL_VELGR, options, &error), nullptr);
  options.engine_version = 0x20000;
  options.enable_data_size = sizeof(DRVENABLEDATA) - 1;
  EXPECT_EQ(DriverHost::Load(VEL_VELGR, options, &error), nullptr);
  EXPECT_TRUE(vel::platform::engine::LedgerProblems().empty());
}

TEST_F(VelgrTest, DrvEnableDriverHandsOutTheTwentyThreeFunctions) {
  DriverHostOptions options;
  options.engine_version = 0x20000;
  auto host = Load(options);
  ASSERT_NE(host, nullptr);
  const DRVENABLEDATA& data = host->EnableData();
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  ASSERT_EQ(data.c, 23u);
  std::vector<ULONG> indices;
  for (ULONG i = 0; i < data.c; ++i) {
    indices.push_back(data.pdrvfn[i].iFunc);
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
  }
  EXPECT_EQ(indices, (std::vector<ULONG>{0,  7,  1,  2,  3,  4,  35, 34, 33, 32, 12, 14,
                                         15, 16, 17, 18, 20, 19, 23, 43, 24, 57, 58}));
}

TEST_F(VelgrTest, EnableDisableAndEnableAgainInOneProcess) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr) << "round " << round;
    ASSERT_TRUE(dc_->StartDoc(u"Again", 1));
    ASSERT_TRUE(dc_->StartPage());
    ASSERT_TRUE(dc_->EndPage());
    ASSERT_TRUE(dc_->EndDoc(0));
    dc_.reset();
    host_.reset();
  }
}

// --- GDIINFO, DEVINFO and the surface ----------------------------------------------------------

TEST_F(VelgrTest, GdiInfoAndDevInfoOfTheFixturePrinter) {
  struct Case {
    SHORT dpi;
    LONG font_height;
  };
  for (const Case& c : {Case{600, -83}, Case{300, -42}}) {
    ASSERT_NE(Dc(Devmode(kLetter, c.dpi)), nullptr) << c.dpi;
    const GDIINFO& gdi = dc_->GdiInfo();
    EXPECT_EQ(gdi.ulVersion, 0x401u);
    EXPECT_EQ(gdi.ulTechnology, 2u);
    EXPECT_EQ(gdi.ulLogPixelsX, static_cast<ULONG>(c.dpi));
    EXPECT_EQ(gdi.ulLogPixelsY, static_cast<ULONG>(c.dpi));
    EXPECT_EQ(gdi.ulAspectXY, static_cast<ULONG>(c.dpi) * 1414 / 1000);
    EXPECT_EQ(gdi.denStyleStep, c.dpi / 25);
    EXPECT_EQ(gdi.ulHTPatternSize, 5u);
    EXPECT_EQ(gdi.ulHTOutputFormat, 2u);
    EXPECT_EQ(gdi.flHTFlags, 2u);
    // The text capabilities of the fixture's bit sets 126 and 127.
    EXPECT_EQ(gdi.flTextCaps, 0x4000u | 0x8 | 0x10 | 0x20 | 0x80 | 0x100 | 0x400 | 0x800 | 0x1000);
    const DEVINFO& dev = dc_->DevInfo();
    EXPECT_EQ(dev.flGraphicsCaps, 0x211Du);
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, c.font_height);
    EXPECT_EQ(dev.lfDefaultFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(dev.lfAnsiVarFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(dev.lfAnsiVarFont.lfFaceName), u"Helvetica");
    EXPECT_EQ(std::u16string(dev.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(dev.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_NE(dev.hpalDefault, nullptr);
    if (c.dpi == 600) {
      EXPECT_EQ(gdi.ulAspectXY, 848u);
      EXPECT_EQ(gdi.denStyleStep, 24);
    }
    dc_.reset();
    host_.reset();
    spooler::ClosePrinterHandle(printer_);
    printer_ = nullptr;
  }
}

// The records are filled whole inside the driver and copied out only as far as the engine's sizes
// reach: the bytes beyond a short cjCaps or cjDevInfo keep the engine's marker.
TEST_F(VelgrTest, ShortRecordsAreCopiedOnlyAsFarAsTheirSizes) {
  host_ = Load();
  ASSERT_NE(host_, nullptr);
  Printer();
  auto enable = reinterpret_cast<PFN_DrvEnablePDEV>(host_->Function(INDEX_DrvEnablePDEV));
  auto disable = reinterpret_cast<PFN_DrvDisablePDEV>(host_->Function(INDEX_DrvDisablePDEV));
  std::vector<BYTE> devmode = Devmode(kLetter, 600);
  std::array<BYTE, sizeof(GDIINFO)> caps;
  std::array<BYTE, sizeof(DEVINFO)> info;
  caps.fill(kInfoMarker);
  info.fill(kInfoMarker);
  constexpr ULONG kShortCaps = 48;  // up to ulLogPixelsX
  constexpr ULONG kShortInfo = 8;
  std::u16string port = u"LPT1:";
  std::u16string name = u"Office";
  HSURF patterns[6];
  char hdev_cell = 0;
  HDEV hdev = reinterpret_cast<HDEV>(&hdev_cell);
  vel::platform::engine::BindDevice(hdev, printer_);
  DHPDEV pdev = enable(reinterpret_cast<DEVMODEW*>(devmode.data()), port.data(), 6, patterns,
                       kShortCaps, reinterpret_cast<ULONG*>(caps.data()), kShortInfo,
                       reinterpret_cast<DEVINFO*>(info.data()), hdev, name.data(), printer_);
  ASSERT_NE(pdev, nullptr);
  GDIINFO filled;
  std::memcpy(&filled, caps.data(), kShortCaps);
  EXPECT_EQ(filled.ulHorzRes, 4902u);
  EXPECT_EQ(filled.ulVertRes, 6402u);
  for (std::size_t i = kShortCaps; i < caps.size(); ++i) {
    ASSERT_EQ(caps[i], kInfoMarker) << "GDIINFO byte " << i;
  }
  FLONG graphics;
  std::memcpy(&graphics, info.data(), sizeof graphics);
  EXPECT_EQ(graphics, 0x211Du);
  for (std::size_t i = kShortInfo; i < info.size(); ++i) {
    ASSERT_EQ(info[i], kInfoMarker) << "DEVINFO byte " << i;
  }
  disable(pdev);
  vel::platform::engine::UnbindDevice(hdev);
}

TEST_F(VelgrTest, TheSurfaceCoversThePrintableAreaAndAtLeast4858By6400) {
  struct Case {
    WORD paper;
    const char* surface;
  };
  // Executive is 4153 x 6102 printable, Letter 4902 x 6402, Legal 4902 x 8202 at 600 dpi.
  for (const Case& c : {Case{kExecutive, "EngCreateDeviceSurface(4858 x 6400, format 5)"},
                        Case{kLetter, "EngCreateDeviceSurface(4902 x 6402, format 5)"},
                        Case{kLegal, "EngCreateDeviceSurface(4902 x 8202, format 5)"}}) {
    vel::platform::ClearCallLog();
    ASSERT_NE(Dc(Devmode(c.paper, 600)), nullptr) << c.paper;
    EXPECT_TRUE(Logged(c.surface)) << c.paper;
    EXPECT_TRUE(Logged("EngAssociateSurface(hooks 0x4EB)"));
    EXPECT_FALSE(dc_->Banding());
    if (c.paper == kLegal) {
      // A call near the bottom of a Legal page reaches the device: the host does not clip it.
      ASSERT_TRUE(dc_->StartDoc(u"Legal", 1));
      ASSERT_TRUE(dc_->StartPage());
      vel::platform::ClearCallLog();
      vel::platform::engine::ClipSpec clip;
      vel::platform::engine::BrushSpec brush = vel::platform::engine::BrushSpec::Solid(0);
      EXPECT_TRUE(dc_->Paint(clip, brush, POINTL{0, 0}, 0x0D0D));
      EXPECT_TRUE(dc_->BitBlt(nullptr, clip, nullptr, RECTL{100, 8000, 400, 8200}, POINTL{0, 0},
                              &brush, POINTL{0, 0}, 0xF0F0));
      for (const std::string& line : Log()) {
        EXPECT_EQ(line.find("not passed on"), std::string::npos) << line;
      }
      ASSERT_TRUE(dc_->EndPage());
      ASSERT_TRUE(dc_->EndDoc(0));
    }
    dc_.reset();
    host_.reset();
    spooler::ClosePrinterHandle(printer_);
    printer_ = nullptr;
  }
}

// A quality class (-4 .. -1) is no resolution: the merged settings give the printer's.
TEST_F(VelgrTest, AQualityClassPrintsAtItsResolvedResolution) {
  ASSERT_NE(Dc(Devmode(kLetter, -4)), nullptr);
  const GDIINFO& gdi = dc_->GdiInfo();
  EXPECT_GT(gdi.ulLogPixelsX, 0u);
  EXPECT_GT(gdi.ulLogPixelsY, 0u);
  EXPECT_GT(gdi.denStyleStep, 0);
  ASSERT_TRUE(dc_->StartDoc(u"Quality", 1));
  ASSERT_TRUE(dc_->StartPage());
  ASSERT_TRUE(dc_->EndPage());
  ASSERT_TRUE(dc_->EndDoc(0));
}

// --- Document flow ------------------------------------------------------------------------------

TEST_F(VelgrTest, ADocumentWithoutPagesSendsNothing) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  // Out of order first: a page outside a document fails and sets no last error.
  EngSetLastError(0);
  EXPECT_FALSE(dc_->StartPage());
  EXPECT_EQ(EngGetLastError(), 0u);
  ASSERT_TRUE(dc_->StartDoc(u"Nothing", 1));
  ASSERT_TRUE(dc_->EndDoc(0));
  EXPECT_TRUE(Output().empty());
}

TEST_F(VelgrTest, ADocumentNameWithQuotesAndLineEndsLeavesThePjlLinesWhole) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  ASSERT_TRUE(dc_->StartDoc(u"Q\"1\r\n@PJL SET COPIES=99", 1));
  ASSERT_TRUE(dc_->StartPage());
  ASSERT_TRUE(dc_->EndPage());
  ASSERT_TRUE(dc_->EndDoc(0));
  const std::vector<BYTE> out = Output();
  const std::string text(out.begin(), out.end());
  const std::size_t header_end = text.find("@PJL ENTER LANGUAGE");
  ASSERT_NE(header_end, std::string::npos);
  // Every line of the header is a PJL line of its own, and the name asked for no copies.
  std::istringstream lines(text.substr(0, header_end));
  std::string line;
  int count = 0;
  while (std::getline(lines, line, '\n')) {
    ++count;
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << line;
    EXPECT_NE(line.find("@PJL"), std::string::npos) << line;
    EXPECT_EQ(line.find("COPIES=99"), std::string::npos) << line;
  }
  EXPECT_GE(count, 2);
}

// After a failed page start nothing draws (a drawing call is accepted and ignored), the page end
// reports the error state (1906), and the document end and the DC's deletion still succeed.
TEST_F(VelgrTest, AfterAFailedPageStartOnlyTheEndsSucceed) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  ASSERT_TRUE(dc_->StartDoc(u"Failing", 1));
  vel::platform::FailCalls("EngWritePrinter", 0, 1);
  EngSetLastError(0);
  EXPECT_FALSE(dc_->StartPage());
  EXPECT_EQ(EngGetLastError(), 1223u);
  vel::platform::ClearFailures();
  vel::platform::engine::ClipSpec clip;
  EXPECT_TRUE(dc_->Paint(clip, vel::platform::engine::BrushSpec::Solid(0), POINTL{0, 0}, 0x0D0D));
  EngSetLastError(0);
  EXPECT_FALSE(dc_->EndPage());
  EXPECT_EQ(EngGetLastError(), 1906u);
  EXPECT_TRUE(dc_->EndDoc(0));
}

// DrvEndDoc with a page still open ends the page and the document: the job is closed with its
// page, and the next document starts and prints on its own.
TEST_F(VelgrTest, EndDocWithAPageOpenEndsThePageAndTheDocument) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  ASSERT_TRUE(dc_->StartDoc(u"First", 1));
  ASSERT_TRUE(dc_->StartPage());
  EXPECT_TRUE(dc_->EndDoc(0));
  EXPECT_TRUE(dc_->StartDoc(u"Second", 2));
  EXPECT_TRUE(dc_->StartPage());
  EXPECT_TRUE(dc_->EndPage());
  EXPECT_TRUE(dc_->EndDoc(0));
  const std::vector<BYTE> out = Output();
  const std::string text(out.begin(), out.end());
  const std::size_t first_end = text.find("@PJL EOJ NAME=\"First\"");
  const std::size_t second = text.find("@PJL JOB NAME=\"Second\"");
  ASSERT_NE(first_end, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first_end, second);
  EXPECT_NE(text.find("@PJL EOJ NAME=\"Second\"", second), std::string::npos);
}

// A DC deleted inside a page aborts the job: the open page is dropped and the job is closed (PJL
// end of job and UEL), so that the printer is ready for the next one; the page already ended stays.
TEST_F(VelgrTest, ADcDeletedInsideAPageClosesTheJob) {
  for (const std::string model : {"pclxl", "postscript"}) {
    SCOPED_TRACE(model);
    ASSERT_NE(Dc(Devmode(kLetter, 600), model), nullptr);
    ASSERT_TRUE(dc_->StartDoc(u"Deleted", 1));
    ASSERT_TRUE(dc_->StartPage());
    ASSERT_TRUE(dc_->EndPage());
    ASSERT_TRUE(dc_->StartPage());
    dc_.reset();
    const std::vector<BYTE> out = Output();
    const std::string text(out.begin(), out.end());
    const std::string trailer = "\x1b%-12345X@PJL EOJ NAME=\"Deleted\"\r\n\x1b%-12345X";
    ASSERT_GE(text.size(), trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
    if (model == "pclxl") {
      // One page begun and ended, and the session ended.
      const vel::test::XlDecoded decoded = vel::test::DecodePclXl(vel::test::XlStreamOf(out));
      ASSERT_TRUE(decoded.error.empty()) << decoded.error;
      const std::string signature = " " + vel::test::XlSignature(decoded.items) + " ";
      const auto count = [&signature](const std::string& op) {
        std::size_t found = 0;
        for (std::size_t at = signature.find(op); at != std::string::npos;
             at = signature.find(op, at + 1)) {
          ++found;
        }
        return found;
      };
      EXPECT_EQ(count(" op43 "), 1u) << signature;  // BeginPage
      EXPECT_EQ(count(" op44 "), 1u) << signature;  // EndPage
      EXPECT_EQ(count(" op42 "), 1u) << signature;  // EndSession
    } else {
      std::size_t pages = 0;
      for (std::size_t at = text.find("showpage"); at != std::string::npos;
           at = text.find("showpage", at + 1)) {
        ++pages;
      }
      EXPECT_EQ(pages, 1u);
    }
    host_.reset();
    spooler::ClosePrinterHandle(printer_);
    printer_ = nullptr;
  }
}

// The entries find a device only through a device surface or a PDEV block the driver server
// knows; anything else fails at once, and an unknown block is still freed.
TEST_F(VelgrTest, EntriesRefuseWhatIsNoDeviceOfTheirs) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  auto bitblt = reinterpret_cast<PFN_DrvBitBlt>(host_->Function(INDEX_DrvBitBlt));
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  bitmap.dhpdev = dc_->Dhpdev();
  RECTL target{0, 0, 10, 10};
  EXPECT_FALSE(bitblt(&bitmap, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                      nullptr, nullptr, 0xF0F0));
  auto reset = reinterpret_cast<PFN_DrvResetPDEV>(host_->Function(INDEX_DrvResetPDEV));
  std::array<std::uint32_t, 3> unknown{0, 0xDEADBEEF, 0};
  EXPECT_FALSE(reset(reinterpret_cast<DHPDEV>(unknown.data()), dc_->Dhpdev()));
  EXPECT_FALSE(reset(dc_->Dhpdev(), reinterpret_cast<DHPDEV>(unknown.data())));
  // A block of the module's own kind whose device is gone: freed, nothing closed.
  auto disable = reinterpret_cast<PFN_DrvDisablePDEV>(host_->Function(INDEX_DrvDisablePDEV));
  auto* orphan = new std::array<std::uint32_t, 3>{0, 0xDEADBEEF, 0};
  disable(reinterpret_cast<DHPDEV>(orphan));
  // The DC's own device is still there and prints.
  ASSERT_TRUE(dc_->StartDoc(u"Still", 1));
  ASSERT_TRUE(dc_->StartPage());
  ASSERT_TRUE(dc_->EndPage());
  ASSERT_TRUE(dc_->EndDoc(0));
  EXPECT_FALSE(Output().empty());
}

// --- Escapes ------------------------------------------------------------------------------------

// One pass-through command carries at most 65535 bytes: a longer input goes as several, and the
// answer is the bytes passed.
TEST_F(VelgrTest, APassThroughLongerThan65535BytesGoesWhole) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  ASSERT_TRUE(dc_->StartDoc(u"Passing", 1));
  ASSERT_TRUE(dc_->StartPage());
  std::vector<BYTE> bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<BYTE>('a' + i % 26);
  }
  EXPECT_EQ(dc_->Escape(19025, static_cast<ULONG>(bytes.size()), bytes.data(), 0, nullptr), 70000u);
  ASSERT_TRUE(dc_->EndPage());
  ASSERT_TRUE(dc_->EndDoc(0));
  const std::vector<BYTE> out = Output();
  const auto found = std::search(out.begin(), out.end(), bytes.begin(), bytes.end());
  EXPECT_NE(found, out.end()) << "the 70,000 bytes are in the output, in one piece";
}

// CHECKJPEGFORMAT answers for a file what a stretch blit of it as a BMF_JPEG bitmap then does:
// a baseline grey or YCbCr file that the model's output takes is taken whole and reaches the
// printer as it is; anything else is refused, and the application sends pixels.
TEST_F(VelgrTest, JpegFilesTheDriverTakesReachThePrinterAsTheyAre) {
  struct Case {
    const char* name;
    const char* model;
    bool colour;  // the DEVMODE asks for colour
    vel::test::JpegHeaderSpec file;
    bool taken;
  };
  const Case cases[] = {
      {"grey, PCL XL", "pclxl", false, {.width = 40, .height = 30, .components = 1}, true},
      {"YCbCr in colour, PCL XL", "pclxl", true, {.width = 40, .height = 30}, true},
      {"YCbCr in grey, PCL XL", "pclxl", false, {.width = 40, .height = 30}, false},
      {"YCbCr in colour, PostScript", "postscript", true, {.width = 40, .height = 30}, true},
      {"progressive", "pclxl", true, {.width = 40, .height = 30, .frame = 0xC2}, false},
      {"RGB components", "pclxl", true, {.width = 40, .height = 30, .adobe_transform = 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> devmode = Devmode(kLetter, 600);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmFields |= DM_COLOR;
    dm->dmColor = c.colour ? 2 : 1;
    ASSERT_NE(Dc(devmode, c.model), nullptr);
    std::vector<BYTE> file = vel::test::JpegHeader(c.file);
    ULONG asked = vel::escape::kCheckJpegFormat;
    EXPECT_EQ(dc_->Escape(vel::escape::kQueryEscSupport, 4, &asked, 0, nullptr), 1u);
    ASSERT_TRUE(dc_->StartDoc(u"Pictures", 1));
    ASSERT_TRUE(dc_->StartPage());
    EXPECT_EQ(dc_->Escape(CHECKJPEGFORMAT, static_cast<ULONG>(file.size()), file.data(), 0,
                          nullptr),
              c.taken ? 1u : 0u);
    BitmapSpec jpeg;
    jpeg.format = BMF_JPEG;
    jpeg.width = c.file.width;
    jpeg.height = c.file.height;
    jpeg.top_down = true;
    jpeg.bits = file;
    const ClipSpec page;
    const RECTL whole{0, 0, c.file.width, c.file.height};
    EXPECT_EQ(dc_->StretchBlt(jpeg, page, nullptr, RECTL{100, 100, 500, 400}, whole, 4),
              c.taken ? TRUE : FALSE);
    // Only the whole picture, without a mask, goes as a file; no other blit takes one.
    BitmapSpec mask;
    mask.format = BMF_1BPP;
    mask.width = c.file.width;
    mask.height = c.file.height;
    mask.bits.assign(BitmapStride(BMF_1BPP, c.file.width) * c.file.height, 0xFF);
    EXPECT_FALSE(dc_->StretchBlt(jpeg, page, nullptr, RECTL{100, 100, 500, 400}, whole, 4, &mask));
    EXPECT_FALSE(dc_->StretchBlt(jpeg, page, nullptr, RECTL{100, 100, 500, 400},
                                 RECTL{0, 0, c.file.width / 2, c.file.height}, 4));
    EXPECT_FALSE(dc_->CopyBits(jpeg, page, nullptr, RECTL{0, 0, 40, 30}, POINTL{0, 0}));
    ASSERT_TRUE(dc_->EndPage());
    ASSERT_TRUE(dc_->EndDoc(0));
    const std::vector<BYTE> out = Output();
    if (std::string(c.model) == "pclxl") {
      EXPECT_EQ(std::search(out.begin(), out.end(), file.begin(), file.end()) != out.end(),
                c.taken);
    }
    dc_.reset();
    host_.reset();
    spooler::ClosePrinterHandle(printer_);
    printer_ = nullptr;
    spooler::ResetStore();
    spooler::OpenStore("");
  }
}

// --- Whole jobs ---------------------------------------------------------------------------------

// Five pages, a reset between the second and the third, copies asked by escape.
void FivePages(DeviceContext& dc) {
  ASSERT_TRUE(dc.StartDoc(u"Five", 5));
  ULONG copies = 2;
  ULONG granted = 0;
  EXPECT_EQ(dc.Escape(17, 4, &copies, 4, &granted), 1u);
  EXPECT_EQ(granted, 2u);
  for (int page = 1; page <= 5; ++page) {
    if (page == 3) {
      ASSERT_TRUE(dc.Reset(Devmode(kLetter, 600, 2)));
    }
    ASSERT_TRUE(dc.StartPage()) << page;
    ASSERT_TRUE(dc.EndPage()) << page;
  }
  ASSERT_TRUE(dc.EndDoc(0));
}

TEST_F(VelgrTest, FivePagesToPclXlDecodeToTheirGoldenSignature) {
  ASSERT_NE(Dc(Devmode(kLetter, 600)), nullptr);
  FivePages(*dc_);
  dc_.reset();
  const std::vector<BYTE> out = Output();
  const vel::test::Bytes stream = vel::test::XlStreamOf(out);
  ASSERT_FALSE(stream.empty());
  const vel::test::XlDecoded decoded = vel::test::DecodePclXl(stream);
  ASSERT_TRUE(decoded.error.empty()) << decoded.error << " at " << decoded.error_offset;
  const std::string signature = vel::test::XlSignature(decoded.items) + "\n";
  const std::string golden = std::string(VEL_WINNT_GOLDEN_DIR) + "/five_pages.xlsig";
  const char* update = std::getenv("VEL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << signature;
  }
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(signature, expected.str()) << "regenerate with VEL_UPDATE_GOLDEN=1";
}

TEST_F(VelgrTest, FivePagesToPostScriptRunInGhostscript) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  ASSERT_NE(Dc(Devmode(kLetter, 600), "postscript"), nullptr);
  FivePages(*dc_);
  dc_.reset();
  const std::vector<BYTE> out = Output();
  vel::test::GsOptions options;
  options.device = "ppmraw";
  options.resolution = 36;
  const vel::test::GsRun run =
      vel::test::RunGhostscript(vel::test::Bytes(out.begin(), out.end()), options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(run.output.empty()) << run.output;
  // The two copies asked by escape print pages 1 and 2 twice; the reset's DEVMODE asks one copy
  // of pages 3 to 5.
  EXPECT_EQ(run.pages.size(), 7u);
}

}  // namespace

// Text of one loaded velgr on two threads: two DCs share an engine font object while each also
// draws with a font of its own, and then one DC destroys the shared font while the other keeps
// drawing, so that the font bridge drops the other device's cache entries from the first thread.
// The module leaves nothing behind (consumer records, cache entries, glyph blocks).
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineFonts.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/TempDir.h"
#include "tests/winnt/WinntTestFixture.h"
#include "VelTargetPaths.h"

namespace {

namespace engine = vel::platform::engine;
namespace spooler = vel::platform::spooler;

struct FontDeleter {
  void operator()(FONTOBJ* font) const { engine::DeleteFontObject(font); }
};
using Font = std::unique_ptr<FONTOBJ, FontDeleter>;

Font TrueTypeFont(double em) {
  engine::FontSpec spec;
  spec.path = vel::test::kDejaVuSans.path;
  spec.em_pixels = em;
  return Font(engine::CreateFontObject(spec));
}

BOOL Text(engine::DeviceContext& dc, FONTOBJ* font, const std::u16string& text, LONG y) {
  engine::TextSpec spec;
  spec.text = text;
  spec.origin = POINTL{600, y};
  return dc.TextOut(font, spec, engine::ClipSpec{}, {}, nullptr, engine::BrushSpec::Solid(0),
                    engine::BrushSpec::Solid(0x00FFFFFF), POINTL{0, 0}, R2_COPYPEN);
}

TEST(VelgrTextThreadsTest, ASharedFontDestroyedOnOneThreadWhileTheOtherDraws) {
  vel::test::TempDir root;
  vel::platform::SetPlatformRoot(root.Path().string());
  engine::SetDebugPrintEcho(false);
  spooler::OpenStore("");
  engine::ClearLedgers();
  for (const char16_t* name : {u"Left", u"Right"}) {
    spooler::PrinterRecord record;
    record.name = name;
    record.driver_name = u"vel-laser";
    record.port_name = u"LPT1:";
    const std::string data = std::string(VEL_MODELS_DIR) + "/pclxl.dat";
    record.data_file = std::u16string(data.begin(), data.end());
    ASSERT_TRUE(spooler::PutPrinter(record));
  }
  HANDLE printers[2] = {spooler::OpenPrinterHandle(u"Left", 8),
                        spooler::OpenPrinterHandle(u"Right", 8)};
  Font shared = TrueTypeFont(50);
  Font own[2] = {TrueTypeFont(40), TrueTypeFont(60)};
  ASSERT_TRUE(shared && own[0] && own[1]);
  {
    std::string error;
    auto host = engine::DriverHost::Load(VEL_VELGR, {}, &error);
    ASSERT_NE(host, nullptr) << error;
    std::unique_ptr<engine::DeviceContext> dcs[2];
    for (int i = 0; i < 2; ++i) {
      dcs[i] = host->CreateDC({printers[i], i == 0 ? u"Left" : u"Right", u"LPT1:", vel::test::Devmode(1, 600)});
      ASSERT_NE(dcs[i], nullptr);
      ASSERT_TRUE(dcs[i]->StartDoc(u"Threads", 1));
      ASSERT_TRUE(dcs[i]->StartPage());
    }
    // The shared font's record is made before the threads start.
    ASSERT_TRUE(Text(*dcs[0], shared.get(), u"First", 600));

    std::barrier phase(2);
    bool ok[2] = {true, true};
    auto run = [&](int i) {
      engine::DeviceContext& dc = *dcs[i];
      for (int round = 0; round < 20; ++round) {
        ok[i] = ok[i] && Text(dc, shared.get(), u"Shared text", 700 + 50 * round) == TRUE;
        ok[i] = ok[i] && Text(dc, own[i].get(), u"Own text", 720 + 50 * round) == TRUE;
      }
      phase.arrive_and_wait();
      if (i == 0) {
        dc.DestroyFont(shared.get());
      } else {
        for (int round = 0; round < 20; ++round) {
          ok[i] = ok[i] && Text(dc, own[i].get(), u"Still drawing", 2000 + 50 * round) == TRUE;
        }
      }
    };
    std::thread left(run, 0);
    std::thread right(run, 1);
    left.join();
    right.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
    for (auto& dc : dcs) {
      EXPECT_TRUE(dc->EndPage());
      EXPECT_TRUE(dc->EndDoc(0));
      EXPECT_FALSE(spooler::OutputBytes(printers[&dc - dcs]).empty());
      dc.reset();
    }
  }
  for (HANDLE printer : printers) {
    spooler::ClosePrinterHandle(printer);
  }
  spooler::ResetStore();
  for (const std::string& problem : engine::LedgerProblems()) {
    if (problem.find("semaphore(s) never deleted") != std::string::npos) {
      continue;  // the module's unit locks live as long as the process
    }
    ADD_FAILURE() << "ledger: " << problem;
  }
}

}  // namespace

// Two devices' object caches on two threads sharing one engine font, as two DCs drawing text: the
// fonts are made, kept and their glyphs fetched at once; then one thread destroys the shared font
// while the other draws on with its own, and the shared font's entries leave the other's cache.
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <string>
#include <thread>

#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "tests/support/SfntBuilder.h"
#include "tests/winnt/WinntFonts.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GDeviceObjectCacheNT.h"
#include "winnt/GRenderFontPool.h"
#include "winnt/GTTFont.h"

namespace {

using vel::test::EngineFont;
using vel::test::FontAt;

constexpr int kRounds = 40;

class FontBridgeThreadsTest : public vel::test::FontPoolTest {};

// What a text call does with a font: find the cached font for the state, or make and keep it, and
// fetch the glyphs of the text.
bool DrawWith(GDeviceObjectCache& cache, FONTOBJ* font, std::uint32_t state) {
  if (vel::MakeConsumerRecord(font) == nullptr) {
    return false;
  }
  const std::uintptr_t key = vel::FontKeyOf(font);
  std::unique_ptr<GBaseObject> copy(cache.FindCopyWithState(key, state));
  if (copy == nullptr) {
    GFontFaceRecord face;
    face.char_set = state == 18 ? 1 : 16;
    GFontInstanceRecord instance;
    instance.flags = 1;
    cache.StoreWithState(key, state, GCountedPtr(new GTTFont(font, face, instance, nullptr)));
    copy.reset(cache.FindCopyWithState(key, state));
  }
  auto* text_font = dynamic_cast<GFont*>(copy.get());
  if (text_font == nullptr || text_font->GetImplementation() == nullptr) {
    return false;
  }
  const std::uint16_t glyphs[] = {1, 2, 3};
  const GTextString text(GCharacterBuffer::CopyOf(GCharacterBuffer(glyphs, 3)), 3, 2, 1);
  return text_font->GetImplementation()->DownloadGlyphs(&text, 1) == 1;
}

TEST_F(FontBridgeThreadsTest, DestroyingASharedFontDropsItFromTheOtherDevicesCache) {
  const std::string path =
      vel::test::WriteFontFile(root_.File("test.ttf"), vel::test::MakeTestFont());
  auto shared = std::make_unique<EngineFont>(FontAt(path, 40));
  EngineFont first_own(FontAt(path, 30));
  EngineFont second_own(FontAt(path, 60));
  ASSERT_NE(shared->Record(), nullptr);  // made before the threads start
  GDeviceObjectCacheNT first(nullptr);
  GDeviceObjectCacheNT second(nullptr);
  FONTOBJ* shared_font = shared->Get();
  std::barrier<> phase(2);
  bool failed[2] = {false, false};

  std::thread one([&] {
    for (int round = 0; round < kRounds; ++round) {
      failed[0] |= !DrawWith(first, shared_font, round % 2 == 0 ? 16 : 18);
      failed[0] |= !DrawWith(first, first_own.Get(), 16);
    }
    phase.arrive_and_wait();
    vel::ReleaseEngineFont(shared_font);  // DrvDestroyFont
    for (int round = 0; round < kRounds; ++round) {
      failed[0] |= !DrawWith(first, first_own.Get(), 16);
    }
  });
  std::thread two([&] {
    for (int round = 0; round < kRounds; ++round) {
      failed[1] |= !DrawWith(second, shared_font, 16);
      failed[1] |= !DrawWith(second, second_own.Get(), round % 2 == 0 ? 16 : 18);
    }
    phase.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
      failed[1] |= !DrawWith(second, second_own.Get(), 16);
    }
  });
  one.join();
  two.join();
  EXPECT_FALSE(failed[0]);
  EXPECT_FALSE(failed[1]);
  const std::uintptr_t key = vel::FontKeyOf(shared_font);
  EXPECT_EQ(vel::ConsumerRecordOf(shared_font), nullptr);
  for (GDeviceObjectCacheNT* cache : {&first, &second}) {
    EXPECT_FALSE(cache->ContainsWithState(key, 16));
    EXPECT_FALSE(cache->ContainsWithState(key, 18));
  }
  EXPECT_EQ(first.Count(2), 1u);
  EXPECT_EQ(second.Count(2), 2u);
  shared.reset();
}

}  // namespace

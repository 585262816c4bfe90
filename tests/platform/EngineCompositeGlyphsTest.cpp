// The cost of a face's composite glyphs, judged before a glyph loader meets it: nesting, loops
// and the simple glyphs one glyph draws.
#include "platform/engine/CompositeGlyphs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/EngineFonts.h"
#include "tests/support/SfntBuilder.h"

namespace vel::platform::engine {
namespace {

// A composite glyph: each component by glyph index, placed by word offsets.
std::vector<std::uint8_t> Composite(const std::vector<std::uint16_t>& components) {
  test::SfntWriter w;
  w.I16(-1).I16(0).I16(0).I16(100).I16(100);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool more = i + 1 < components.size();
    w.U16(static_cast<std::uint16_t>(0x0003 | (more ? 0x0020 : 0))).U16(components[i]);
    w.I16(static_cast<std::int16_t>(i)).I16(0);
  }
  return w.Data();
}

// The test font with its glyphs replaced: glyph 0 empty and then `glyphs`.
std::vector<std::uint8_t> Face(const std::vector<std::vector<std::uint8_t>>& glyphs) {
  std::vector<test::SfntTable> tables = test::TestFontTables({.long_loca = true});
  test::SfntWriter glyf, loca;
  loca.U32(0).U32(0);  // glyph 0, empty
  for (const auto& glyph : glyphs) {
    glyf.Bytes(glyph);
    if (glyph.size() % 4 != 0) glyf.Zeros(4 - glyph.size() % 4);
    loca.U32(static_cast<std::uint32_t>(glyf.Data().size()));
  }
  for (test::SfntTable& table : tables) {
    if (table.tag == "glyf") table.data = glyf.Data();
    if (table.tag == "loca") table.data = loca.Data();
    if (table.tag == "maxp") {
      table.data[4] = static_cast<std::uint8_t>((glyphs.size() + 1) >> 8);
      table.data[5] = static_cast<std::uint8_t>(glyphs.size() + 1);
    }
  }
  return test::BuildSfnt(tables);
}

// Glyph 1 empty, glyph k the glyph k - 1 used `uses` times, up to glyph `last`.
std::vector<std::uint8_t> Chain(int last, int uses) {
  std::vector<std::vector<std::uint8_t>> glyphs{{}};
  for (int k = 2; k <= last; ++k) {
    glyphs.push_back(Composite(std::vector<std::uint16_t>(uses, static_cast<std::uint16_t>(k - 1))));
  }
  return Face(glyphs);
}

TEST(CompositeGlyphsTest, BoundsNestingLoopsAndParts) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> face;
    bool bounded;
  } cases[] = {
      {"the test font", test::MakeTestFont(), true},
      {"nested 16 deep, 65536 parts", Chain(17, 2), true},
      {"nested 17 deep", Chain(18, 2), false},
      {"nested 45 deep, each using the next twice", Chain(46, 2), false},
      {"two levels of 300 components: 90000 parts", Chain(3, 300), false},
      {"a loop", Face({Composite({2}), Composite({1})}), false},
      {"a glyph using itself", Face({Composite({1})}), false},
      {"a component that is no glyph", Face({{}, Composite({1, 999})}), true},
      {"not a font", std::vector<std::uint8_t>(64, 0x41), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompositeGlyphsBounded(c.face.data(), c.face.size()), c.bounded) << c.what;
  }
  // A face cut short anywhere is read without going past its end.
  const std::vector<std::uint8_t> deep = Chain(46, 2);
  for (std::size_t size = 0; size < deep.size(); size += 7) {
    (void)CompositeGlyphsBounded(deep.data(), size);
  }
}

// The engine refuses such a face before its glyph loader meets it (it would draw 2^45 parts).
TEST(CompositeGlyphsTest, TheEngineRefusesACostlyFace) {
  FontSpec spec;
  spec.data = std::make_shared<const std::vector<BYTE>>(Chain(46, 2));
  EXPECT_EQ(CreateFontObject(spec), nullptr);
  spec.data = std::make_shared<const std::vector<BYTE>>(Chain(5, 2));
  FONTOBJ* font = CreateFontObject(spec);
  EXPECT_NE(font, nullptr);
  if (font != nullptr) DeleteFontObject(font);
}

}  // namespace
}  // namespace vel::platform::engine

// Text-string graphics of engine strings: glyph placement, the codes of each kind of font and
// string, and enumerated glyph positions.
#include "winnt/TextStrings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/output/GTextEscapements.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GFont.h"
#include "framework/pipeline/GTextStringGraphic.h"
#include "platform/CallLog.h"
#include "platform/engine/EngineObjects.h"

namespace vel::text {
namespace {

namespace engine = vel::platform::engine;

// A font of a kind and an encoding code, without an implementation.
class KindFont : public GFont {
 public:
  // FontKind and EncodingCode give back exactly these two values, and they are all
  // MakeTextStringGraphic reads from the font to choose the string's kind.
  KindFont(std::int32_t kind, std::uint32_t code) : kind_(kind), code_(code) {}
  std::uint32_t EncodingCode() const override { return code_; }
  std::int32_t FontKind() const override { return kind_; }

 private:
  std::int32_t kind_;
  std::uint32_t code_;
};

// Makes one glyph position per point, with no glyph bits and handles counting up from 0x10040, so
// the first three are 0x10040, 0x10041 and 0x10042.
std::vector<GLYPHPOS> Glyphs(const std::vector<POINTL>& points) {
  std::vector<GLYPHPOS> glyphs;
  HGLYPH handle = 0x10040;
  for (const POINTL& point : points) {
    glyphs.push_back(GLYPHPOS{handle++, nullptr, point});
  }
  return glyphs;
}

// With SO_HORIZONTAL every glyph takes the first glyph's y (200). A nonzero char_inc steps from
// the first glyph's x by that amount, backwards under SO_REVERSED: 100, 90, 80 for an increment of
// 10.
TEST(TextStringsTest, GlyphPlacement) {
  const auto glyphs = Glyphs({{100, 200}, {130, 203}, {160, 206}});
  const struct {
    const char* what;
    FLONG accel;
    ULONG char_inc;
    std::vector<GPoint> points;
  } cases[] = {
      {"own points", 0, 0, {{100, 200}, {130, 203}, {160, 206}}},
      {"horizontal", SO_HORIZONTAL, 0, {{100, 200}, {130, 200}, {160, 200}}},
      {"vertical", SO_VERTICAL, 0, {{100, 200}, {100, 203}, {100, 206}}},
      {"fixed advance across", SO_HORIZONTAL, 10, {{100, 200}, {110, 200}, {120, 200}}},
      {"fixed advance reversed", SO_HORIZONTAL | SO_REVERSED, 10,
       {{100, 200}, {90, 200}, {80, 200}}},
      {"fixed advance down", SO_VERTICAL, 12, {{100, 200}, {100, 212}, {100, 224}}},
      {"fixed advance up", SO_VERTICAL | SO_REVERSED, 12, {{100, 200}, {100, 188}, {100, 176}}},
  };
  for (const auto& c : cases) {
    std::vector<GPoint> points(glyphs.size());
    PlaceGlyphs(glyphs.data(), static_cast<std::uint32_t>(glyphs.size()), c.accel, c.char_inc,
                points.data());
    EXPECT_EQ(points, c.points) << c.what;
  }
  // Coordinates are cut to 16 bits.
  const auto far = Glyphs({{0x12345, -70000}});
  GPoint point;
  // 0x12345 keeps only its low 16 bits, 0x2345, and -70000 comes out as its int16_t cast.
  PlaceGlyphs(far.data(), 1, 0, 0, &point);
  EXPECT_EQ(point, (GPoint{0x2345, static_cast<std::int16_t>(-70000)}));
}

// A stand-in engine string of `text` (glyph handles 0x10041... for the raster font's characters).
struct EngineString {
  // The string is built on the engine's raster font from a default spec, at origin (0, 0), under
  // the given settings.
  explicit EngineString(const engine::TextSpec& spec, engine::TextSettings settings = {}) {
    font = engine::CreateFontObject(engine::FontSpec{});
    string = engine::detail::MakeString(font, spec, POINTL{0, 0}, settings);
  }
  // The string is reset before its font is deleted, so it never outlives the font it was made
  // from.
  ~EngineString() {
    string.reset();
    engine::DeleteFontObject(font);
  }
  STROBJ* Get() { return &string->so; }
  FONTOBJ* font = nullptr;
  std::unique_ptr<engine::detail::String> string;
};

// The vector is sized from GetLength first, because CopyCodes writes into the buffer it is given.
std::vector<std::uint16_t> Codes(const GTextString& text) {
  std::vector<std::uint16_t> codes(text.GetLength());
  text.CopyCodes(codes.data());
  return codes;
}

TEST(TextStringsTest, CodesOfEachFontAndString) {
  engine::TextSpec text;
  text.text = u"AB";
  engine::TextSpec glyphs;
  // The handles differ above 16 bits, yet the expected codes are 0x0041 and 0x0042, only their low
  // halves.
  glyphs.glyphs = {0x10041, 0x20042};
  const struct {
    const char* what;
    const engine::TextSpec* spec;
    std::int32_t font_kind;
    std::uint32_t encoding;
    std::uint32_t kind;
    bool borrowed;
    std::vector<std::uint16_t> codes;
  } cases[] = {
      {"TrueType text", &text, 3, 16, kKindUnicode, true, {'A', 'B'}},
      {"TrueType text of a code page", &text, 3, 4, kKindUnicode, true, {'A', 'B'}},
      {"symbol TrueType", &text, 3, 3, kKindSymbolGlyphs, false, {'A', 'B'}},
      {"bitmap font", &text, 1, 16, kKindGlyphs, false, {'A', 'B'}},
      {"glyph indices", &glyphs, 3, 1, kKindGlyphs, false, {0x0041, 0x0042}},
      {"symbol glyph indices", &glyphs, 3, 3, kKindGlyphs, false, {0x0041, 0x0042}},
  };
  // Only the two TrueType text cases (kind 3 with encoding 16 or 4) expect the codes to sit at the
  // engine string's own pwszOrg. Every other case expects them elsewhere.
  for (const auto& c : cases) {
    EngineString string(*c.spec);
    std::unique_ptr<GTextStringGraphic> graphic(
        MakeTextStringGraphic(string.Get(), new KindFont(c.font_kind, c.encoding)));
    ASSERT_NE(graphic, nullptr) << c.what;
    const GTextString* codes = graphic->GetTextString();
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->GetEncoding(), c.kind) << c.what;
    EXPECT_EQ(Codes(*codes), c.codes) << c.what;
    EXPECT_EQ(codes->GetData() == string.Get()->pwszOrg, c.borrowed) << c.what;
  }
}

// Clearing pwszOrg takes away the characters, so even a TrueType Unicode font gets glyph codes.
// The raster font's handles 0x10041 and 0x10042 give 'A' and 'B'.
TEST(TextStringsTest, StringWithoutCharactersUsesTheGlyphHandles) {
  engine::TextSpec text;
  text.text = u"AB";
  EngineString string(text);
  string.Get()->pwszOrg = nullptr;
  std::unique_ptr<GTextStringGraphic> graphic(
      MakeTextStringGraphic(string.Get(), new KindFont(3, 16)));
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->GetTextString()->GetEncoding(), kKindGlyphs);
  EXPECT_EQ(Codes(*graphic->GetTextString()), (std::vector<std::uint16_t>{'A', 'B'}));
}

TEST(TextStringsTest, EnumeratedPositionsInBatches) {
  engine::TextSpec text;
  text.text = u"ABCDE";
  text.origin = POINTL{300, 400};
  text.char_inc = 0;
  // Batch sizes 0 to 3 with no glyph positions in the string force the graphic to enumerate them,
  // one batch at a time for sizes above zero. Every size must give the same origin, five advances
  // and five codes.
  for (const ULONG batch : {0U, 1U, 2U, 3U}) {
    engine::TextSettings settings;
    settings.batch = batch;
    settings.null_glyph_positions = true;
    EngineString string(text, settings);
    // This precondition keeps the test on the enumeration path rather than on positions the string
    // already holds.
    ASSERT_EQ(string.Get()->pgp, nullptr);
    std::unique_ptr<GTextStringGraphic> graphic(
        MakeTextStringGraphic(string.Get(), new KindFont(1, 16)));
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->GetOrigin(), (GPoint{300, 400}));
    const GTextEscapements* advances = graphic->GetEscapements();
    ASSERT_NE(advances, nullptr);
    ASSERT_EQ(advances->GetCount(), 5);
    // Only the first four advances are checked, each equal to the raster font's 8-unit cell.
    for (std::uint32_t i = 0; i + 1 < 5; ++i) {
      EXPECT_EQ(advances->GetX(i), 8) << batch;  // the raster font's cell
    }
    EXPECT_EQ(Codes(*graphic->GetTextString()),
              (std::vector<std::uint16_t>{'A', 'B', 'C', 'D', 'E'}));
  }
}

TEST(TextStringsTest, FailedEnumerationGivesNoGraphic) {
  engine::TextSpec text;
  text.text = u"AB";
  engine::TextSettings settings;
  settings.null_glyph_positions = true;
  EngineString string(text, settings);
  // The first STROBJ_bEnum call fails. With no positions given and none enumerated, no graphic is
  // made, and the failures are cleared for later tests.
  platform::FailCalls("STROBJ_bEnum", 0, 1);
  EXPECT_EQ(MakeTextStringGraphic(string.Get(), new KindFont(3, 16)), nullptr);
  platform::ClearFailures();
}

}  // namespace
}  // namespace vel::text

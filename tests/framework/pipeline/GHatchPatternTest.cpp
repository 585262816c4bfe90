// The hatch pattern: the style table, the colours, and a stored hatch that stays a hatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <memory>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/GHatchPattern.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GRGBColor.h"
#include "tests/support/FwPersistHarness.h"

namespace {

using vel::test::Bytes;
using vel::test::Carrier;
namespace classid = vel::classid;

// Every case uses these two colours. The palette checks expect the first as entry 0 and the second
// as entry 1.
const GRGBColor kRed(255, 0, 0, 255);
const GRGBColor kWhite(255, 255, 255, 255);

// Hands the persist harness two hatch samples under the hatch class id: one built from style 4 and
// the two colours, and one built by the default constructor.
FW_PERSIST_SAMPLES(classid::kGHatchPattern,
                   {{"hatch pattern style 4", [] { return new GHatchPattern(4, kRed, kWhite); }},
                    {"hatch pattern default", [] { return new GHatchPattern; }}});

// Each style is expected to give a fixed 8x8 one-bit pattern with a two-entry palette. Styles 5, 7
// and -1 are all expected to give the same rows.
TEST(GHatchPatternTest, StyleTable) {
  struct Case {
    std::int32_t style;
    std::uint8_t rows[8];
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {2, {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}},
      {3, {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E}},
      {4, {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72}},
      {5, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {7, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {-1, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
  };
  // SCOPED_TRACE tags each failure with the style, because one loop covers all the cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const GHatchPattern hatch(c.style, kRed, kWhite);
    ASSERT_FALSE(hatch.IsNull());
    GRect bounds;
    hatch.GetBounds(bounds);
    EXPECT_EQ(bounds, (GRect{0, 0, 8, 8}));
    EXPECT_EQ(hatch.GetBitsPerPixel(), 1);
    EXPECT_EQ(hatch.GetAlignment(), 1);
    EXPECT_EQ(hatch.GetDataSize(), 8u);
    // The hatch owns its own pixel data; it does not borrow someone else's buffer.
    EXPECT_EQ(hatch.GetImplementation()->GetOwnsData(), 1);
    for (std::int32_t y = 0; y < 8; ++y) {
      // The row starts at 0xAA, which is in no expected row. A GetRow call that wrote nothing
      // would therefore fail the comparison.
      std::uint8_t row = 0xAA;
      // Eight pixels at one bit each fill exactly one byte, which matches the expected return of
      // 1.
      EXPECT_EQ(hatch.GetRow(&row, 0, 8, y, 0), 1u);
      EXPECT_EQ(row, c.rows[y]) << "row " << y;
    }
    const GPaletteTable* palette = hatch.GetPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->GetCount(), 2u);
    EXPECT_TRUE(palette->GetEntry(0)->IsSameKey(&kRed));
    EXPECT_TRUE(palette->GetEntry(1)->IsSameKey(&kWhite));
    // The palette keeps its own copies of the colours: each entry has the same key as the constant
    // but a different address.
    EXPECT_NE(palette->GetEntry(0), &kRed);  // a copy
  }
}

TEST(GHatchPatternTest, AStoredHatchRestoresAsAHatch) {
  const GHatchPattern hatch(2, kRed, kWhite);
  EXPECT_EQ(hatch.IsA(), classid::kGHatchPattern);
  // The hatch is expected to report itself as a hatch, as a bitmap and as a base object.
  for (const RWClassID kind : {classid::kGHatchPattern, classid::kGBitmap, classid::kGBaseObject}) {
    EXPECT_TRUE(hatch.IsKindOf(kind)) << kind;
  }
  // Every carrier must round-trip the hatch and then save the restored copy to the same bytes.
  for (const Carrier carrier : vel::test::kAllCarriers) {
    SCOPED_TRACE(vel::test::CarrierName(carrier));
    const Bytes bytes = vel::test::SaveGraph(carrier, &hatch);
    // Only the file carrier's first six bytes are checked, against a fixed header.
    if (carrier == Carrier::kFile) {
      EXPECT_TRUE(vel::test::BytesEqual(vel::test::HexBytes("88 88 00 00  2B 02"),
                                        Bytes(bytes.begin(), bytes.begin() + 6)));
    }
    vel::test::Restored restored = vel::test::RestoreGraph(carrier, bytes);
    ASSERT_FALSE(restored.failed);
    // The cast checks that the restored object is a hatch, not merely a bitmap.
    auto* read = dynamic_cast<GHatchPattern*>(restored.object);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsSameKey(&hatch));
    // Saved again, the restored hatch (which owns its pixels) gives the same bytes.
    EXPECT_TRUE(vel::test::BytesEqual(bytes, vel::test::SaveGraph(carrier, read)));
    vel::test::DeleteRestored(read);
  }

  // A plain bitmap with the same pixels is another class.
  const GBitmap plain(hatch);
  // The hatch is viewed as a GBitmap, so that IsSameKey is called through the base type.
  const GBitmap* as_bitmap = &hatch;
  // The plain copy shares the hatch's implementation object, so the pixels are identical.
  EXPECT_EQ(plain.GetImplementation(), hatch.GetImplementation());
  // Even with identical pixels, the keys differ in both directions, so the key comparison also
  // takes the class into account.
  EXPECT_FALSE(as_bitmap->IsSameKey(&plain));
  EXPECT_FALSE(plain.IsSameKey(&hatch));
}

// The render-only classes are in the framework's table under their own ids and names; the hatch
// under 555, apart from the bitmap's 551.
TEST(GHatchPatternTest, RenderOnlyClassesAreRegistered) {
  // Each expected class id is paired with the registered name it must carry.
  const std::pair<RWClassID, std::string_view> expected[] = {
      {classid::kGTextGraphic, "GTextGraphic"},
      {classid::kGEllipseGraphic, "GEllipseGraphic"},
      {classid::kGPolyBezierGraphic, "GPolyBezierGraphic"},
      {classid::kGPolyBezierToGraphic, "GPolyBezierToGraphic"},
      {classid::kGPolyLineGraphic, "GPolyLineGraphic"},
      {classid::kGPolyLineToGraphic, "GPolyLineToGraphic"},
      {classid::kGRasterPaint, "GRasterPaint"},
      {classid::kGRasterPaintImp, "GRasterPaintImp"},
      {classid::kGHatchPattern, "GHatchPattern"},
  };
  EXPECT_EQ(classid::kGHatchPattern, 555);
  std::size_t count = 0;
  // GFrameworkClasses returns the start of the registration array and writes its length into
  // count.
  const RWClassRegistration* classes = GFrameworkClasses(&count);
  for (const auto& [id, name] : expected) {
    // The lambda captures id by copy because a structured binding cannot be captured directly
    // before C++20. The search is linear, over the whole table.
    const auto* entry = std::find_if(classes, classes + count,
                                     [id = id](const RWClassRegistration& e) { return e.id == id; });
    // find_if returns classes + count when no entry has the id.
    ASSERT_NE(entry, classes + count) << name;
    EXPECT_EQ(std::string_view(entry->name), name);
  }
}

}  // namespace

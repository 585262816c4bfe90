// Media and custom media sizes: the unit conversion, sizes in dots, equality across units, custom
// media made at a resolution with margins and orientation, and the stored forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GMedia.h"
#include "framework/core/GValueAttribute.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwRecordingHandlers.h"

namespace {

using vel::test::Bytes;
using vel::test::Carrier;

// Tests how media and custom media sizes convert lengths between unit codes, turn sizes into dots
// at a resolution, compare across units, and are built by MakeCustomMedia from a custom size plus
// a settings composite and a margins composite. Letter builds a GMedia with every constructor
// argument set, at a chosen resolution, for the persistence samples and the equality tests. The
// expected dot counts all match the size in ten-thousandths of an inch times the resolution
// divided by 10,000, with the fraction cut off. Extents that do not fit the media's 16-bit fields
// are held at 32,767.
GMedia* Letter(std::uint16_t resolution_x, std::uint16_t resolution_y) {
  const std::int16_t size[2] = {5100, 6600};
  const std::int16_t printable[2] = {4800, 6300};
  const std::int16_t origin[2] = {150, 150};
  return new GMedia("Letter", size, printable, origin, 0, 1, resolution_x, resolution_y,
                    vel::key::kMedia, 7, "Letter (second)", "Plain");
}

// Registers one default-constructed GMedia and one with every argument set; the letter sample uses
// 600 by 300, so its stored X and Y resolutions differ and a swap between them would show.
FW_PERSIST_SAMPLES(vel::classid::kGMedia,
                   {{"media default", [] { return new GMedia; }},
                    {"media letter", [] { return Letter(600, 300); }}});

// Pairs a default custom size with one in millimetres that carries a name, an id and a nonzero
// last argument.
FW_PERSIST_SAMPLES(vel::classid::kGCustomMediaSize,
                   {{"custom size default", [] { return new GCustomMediaSize; }},
                    {"custom size a4", [] {
                       return new GCustomMediaSize(16385, "My A4", vel::kUnitMillimetre, 210, 297,
                                                   9);
                     }}});

// One conversion: the unit codes to convert from and to, the input value, and the expected result.
struct ConversionCase {
  std::uint32_t from, to;
  std::uint32_t in;
  std::uint32_t want;
};

TEST(ConvertMediaSizeUnitsTest, RoundsHalvesUpAndLeavesUnknownUnitsAlone) {
  // In the first 64-bit row, 100,000 × 50,000 = 5,000,000,000 passes 2^32 before the division by
  // 127 gives 39,370,078.7, which rounds to 39,370,079; in the last row the all-ones input,
  // converted up from code 0 to code 3, cannot fit and stays at 0xFFFFFFFF.
  const ConversionCase cases[] = {
      {1, 0, 210, 827},  // 10,500,000 / 12700 = 826 remainder 9,800: up
      {0, 1, 1, 0},      // 12,700 / 50,000: down
      {2, 0, 50, 1},     // a half rounds up
      {2, 0, 49, 0},
      {1, 2, 5, 1969},       // 250,000 / 127 = 1968 remainder 64: up
      {1, 2, 122, 48031},    // 6,100,000 / 127 = 48031 remainder 63: down
      {3, 3, 12345, 12345},  // the same unit
      {4, 0, 777, 777},      // unit codes from 4 up
      {0, 7, 777, 777},
      {1, 3, 297, 297000},
      {3, 2, 25400, 10000},
      // Products beyond 32 bits are taken in 64 bits (no wrap to a small size), and a result
      // beyond 32 bits saturates.
      {1, 2, 100000, 39370079},
      {3, 0, 0xFFFFFFFFu, 16909320},
      {0, 3, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  // Each input fills both halves of the pair, so a conversion that handled only the first element
  // would fail the second check.
  for (const ConversionCase& c : cases) {
    const std::uint32_t in[2] = {c.in, c.in};
    std::uint32_t out[2] = {};
    ConvertMediaSizeUnits(out, c.from, c.to, in);
    EXPECT_EQ(out[0], c.want) << c.from << " -> " << c.to << " of " << c.in;
    EXPECT_EQ(out[1], c.want);
  }
}

// Each pair first goes the way the table shows a whole multiplier (0 to 2 by 100, 1 to 3 by
// 1,000), so the way back divides exactly; the second element is value + 1 so the two halves can
// be told apart.
TEST(ConvertMediaSizeUnitsTest, ExactFactorsGoThereAndBack) {
  for (const auto& [there, back] : {std::pair{0u, 2u}, std::pair{1u, 3u}}) {
    for (std::uint32_t value : {0u, 1u, 827u, 85899u}) {
      const std::uint32_t in[2] = {value, value + 1};
      std::uint32_t mid[2];
      std::uint32_t out[2];
      ConvertMediaSizeUnits(mid, there, back, in);
      ConvertMediaSizeUnits(out, back, there, mid);
      EXPECT_EQ(out[0], in[0]);
      EXPECT_EQ(out[1], in[1]);
    }
  }
}

// 210 mm and 210,000 µm are the same length, so IsEqual and IsSameKey hold across the two units; a
// trailing space in the name, another id or one more micrometre of width breaks the match.
TEST(GCustomMediaSizeTest, EqualAcrossUnitsWhenTheMicrometresAgree) {
  const GCustomMediaSize millimetres(16384, "A4", vel::kUnitMillimetre, 210, 297, 0);
  const GCustomMediaSize micrometres(16384, "A4", vel::kUnitMicrometre, 210000, 297000, 0);
  EXPECT_TRUE(millimetres.IsEqual(&micrometres));
  EXPECT_TRUE(micrometres.IsSameKey(&millimetres));

  const GCustomMediaSize other_name(16384, "A4 ", vel::kUnitMicrometre, 210000, 297000, 0);
  const GCustomMediaSize other_id(16385, "A4", vel::kUnitMicrometre, 210000, 297000, 0);
  const GCustomMediaSize other_size(16384, "A4", vel::kUnitMicrometre, 210001, 297000, 0);
  EXPECT_FALSE(millimetres.IsSameKey(&other_name));
  EXPECT_FALSE(millimetres.IsSameKey(&other_id));
  EXPECT_FALSE(millimetres.IsSameKey(&other_size));
}

TEST(GCustomMediaSizeTest, UnitsSizesAndDots) {
  GCustomMediaSize size(16384, "A4", vel::kUnitMillimetre, 210, 297, 0);
  std::uint32_t pair[2];
  // 210 mm is 82,677.2 ten-thousandths of an inch and 297 mm is 116,929.1; both are rounded to the
  // nearest whole value.
  size.GetSizeInUnit(pair, vel::kUnitTenThousandthInch);
  EXPECT_EQ(pair[0], 82677u);
  EXPECT_EQ(pair[1], 116929u);
  // Dots are cut, not rounded: 82,677 × 600 / 10,000 = 4,960.6 gives 4,960, and 116,929 × 300 /
  // 10,000 = 3,507.9 gives 3,507.
  size.GetSizeInDots(pair, 600, 300);
  EXPECT_EQ(pair[0], 4960u);
  EXPECT_EQ(pair[1], 3507u);

  // SetUnit converts the stored size into the new unit rather than relabelling it: 210 mm becomes
  // 826.8 hundredths, rounded to 827, and 297 mm becomes 1,169.3, rounded to 1,169.
  size.SetUnit(vel::kUnitHundredthInch);
  EXPECT_EQ(size.GetUnit(), vel::kUnitHundredthInch);
  size.GetSize(pair);
  EXPECT_EQ(pair[0], 827u);
  EXPECT_EQ(pair[1], 1169u);

  // An absurd size does not wrap to a small number of dots: it saturates.
  size.SetUnitAndSize(vel::kUnitMicrometre, 0xFFFFFFFFu, 1000);
  // For the height, 1,000 µm rounds to 394 ten-thousandths, and 394 × 65,535 / 10,000 = 2,582.1 is
  // cut to 2,582; the width's product is too large for 32 bits and saturates.
  size.GetSizeInDots(pair, 65535, 65535);
  EXPECT_EQ(pair[0], 0xFFFFFFFFu);
  EXPECT_EQ(pair[1], 2582u);
}

TEST(GCustomMediaSizeTest, DotsConstructorDividesByTheResolution) {
  // The dot pair is read against the two resolutions in order, 5,100 / 600 and 3,300 / 300 inches,
  // and then rounded to millimetres: 215.9 becomes 216 and 279.4 becomes 279.
  const GCustomMediaSize size(16390, "Dots", 600, 300, vel::kUnitMillimetre, 5100, 3300, 4);
  std::uint32_t pair[2];
  size.GetSize(pair);
  EXPECT_EQ(size.GetUnit(), vel::kUnitMillimetre);
  EXPECT_EQ(pair[0], 216u);  // 850 hundredths
  EXPECT_EQ(pair[1], 279u);  // 1100 hundredths

  // A resolution of 0 gives size 0 rather than a division by zero.
  const GCustomMediaSize zero(16390, "Dots", 0, 0, vel::kUnitHundredthInch, 5100, 3300, 4);
  zero.GetSize(pair);
  EXPECT_EQ(pair[0], 0u);
  EXPECT_EQ(pair[1], 0u);
}

// Settings with resolution (group 249) and orientation (265), margins in group 330.
struct CustomMediaInputs {
  // settings holds the resolution group and the orientation value, and margins holds the one
  // margin group; 1 and 2 are the composites' own keys.
  GAttributeComposite settings{1};
  GAttributeComposite margins{2};

  // Builds complete inputs for MakeCustomMedia at 600 by 600; margin lists left, top, right and
  // bottom, and each value is stored as a 16-bit unsigned value.
  CustomMediaInputs(std::uint16_t orientation, const std::int16_t (&margin)[4]) {
    auto* resolution = new GAttributeComposite(vel::key::kPageStartGroup);
    resolution->Add(new GValueAttribute(600, vel::key::kResolutionX));
    resolution->Add(new GValueAttribute(600, vel::key::kResolutionY));
    settings.Add(resolution);
    settings.Add(new GValueAttribute(orientation, vel::key::kOrientation));
    auto* group = new GAttributeComposite(vel::key::kMargins);
    const std::uint32_t keys[4] = {vel::key::kLeftMargin, vel::key::kTopMargin,
                                   vel::key::kRightMargin, vel::key::kBottomMargin};
    for (int i = 0; i < 4; ++i) {
      group->Add(new GValueAttribute(static_cast<std::uint16_t>(margin[i]), keys[i]));
    }
    margins.Add(group);
  }
};

// Checks the three pairs GMedia keeps, with index 0 for width or x and index 1 for height or y.
void ExpectPairs(const GMedia& media,
                 std::int16_t width,
                 std::int16_t height,
                 std::int16_t printable_width,
                 std::int16_t printable_height,
                 std::int16_t origin_x,
                 std::int16_t origin_y) {
  EXPECT_EQ(media.GetSize()[0], width);
  EXPECT_EQ(media.GetSize()[1], height);
  EXPECT_EQ(media.GetPrintableSize()[0], printable_width);
  EXPECT_EQ(media.GetPrintableSize()[1], printable_height);
  EXPECT_EQ(media.GetPrintableOrigin()[0], origin_x);
  EXPECT_EQ(media.GetPrintableOrigin()[1], origin_y);
}

TEST(MakeCustomMediaTest, A4At600DpiUprightAndTurned) {
  const GCustomMediaSize a4(16386, "A4 custom", vel::kUnitMillimetre, 210, 297, 0);
  {
    CustomMediaInputs inputs(0, {2500, 2500, 2500, 2500});
    std::unique_ptr<GMedia> media(MakeCustomMedia(a4, inputs.settings, inputs.margins));
    ASSERT_NE(media, nullptr);
    // Margins of 2,500 give 2,500 × 600 / 10,000 = 150 dots, so the printable width is 4,960 − 300
    // = 4,660 and the height is 7,015 − 300 = 6,715.
    ExpectPairs(*media, 4960, 7015, 4660, 6715, 150, 150);
    EXPECT_EQ(media->GetKey(), vel::key::kMedia);
    EXPECT_EQ(media->GetPaperId(), 16386);
    EXPECT_EQ(media->GetName(), RWCString("A4 custom"));
    EXPECT_EQ(media->GetOrientation(), 0);
    EXPECT_EQ(media->GetResolutionX(), 600);
    EXPECT_EQ(media->GetAuxiliaryValue(), 0);
  }
  {
    CustomMediaInputs inputs(90, {2500, 2500, 2500, 2500});
    std::unique_ptr<GMedia> media(MakeCustomMedia(a4, inputs.settings, inputs.margins));
    ASSERT_NE(media, nullptr);
    // Turned by 90, the paper and printable pairs swap, while the origin, taken from the left and
    // top margins, stays at 150, 150.
    ExpectPairs(*media, 7015, 4960, 6715, 4660, 150, 150);
    EXPECT_EQ(media->GetOrientation(), 90);
  }
}

TEST(MakeCustomMediaTest, MarginsWiderThanThePaperLeaveNoPrintableArea) {
  const GCustomMediaSize tiny(16387, "Tiny", vel::kUnitMillimetre, 10, 10, 0);
  CustomMediaInputs inputs(0, {3000, 100, 3000, 32767});
  std::unique_ptr<GMedia> media(
      MakeCustomMediaAtResolution(tiny, inputs.settings, inputs.margins, 600, 600));
  ASSERT_NE(media, nullptr);
  // 10 mm is 3,937 ten-thousandths, which is 236 dots at 600; the margins become 180, 6, 180 and
  // 1,966 dots, so both 236 − 360 and 236 − 1,972 are negative and are held at 0, while the origin
  // still takes the left and top margins.
  ExpectPairs(*media, 236, 236, 0, 0, 180, 6);
}

TEST(MakeCustomMediaTest, SizesBeyondTheMediaFieldsAreHeldAt32767) {
  const GCustomMediaSize banner(16388, "Banner", vel::kUnitMillimetre, 2000, 100, 0);
  CustomMediaInputs inputs(0, {0, 0, 0, 0});
  std::unique_ptr<GMedia> media(
      MakeCustomMediaAtResolution(banner, inputs.settings, inputs.margins, 1200, 1200));
  ASSERT_NE(media, nullptr);
  // 2,000 mm is 787,402 ten-thousandths, which is 94,488 dots at 1,200 and far past 16 bits, so
  // the width and printable width stop at 32,767; 100 mm gives 39,370 × 1,200 / 10,000 = 4,724.4,
  // cut to 4,724.
  ExpectPairs(*media, 32767, 4724, 32767, 4724, 0, 0);
}

TEST(MakeCustomMediaTest, MissingAttributesGiveNull) {
  const GCustomMediaSize a4(16386, "A4", vel::kUnitMillimetre, 210, 297, 0);
  // complete is built first and used last to show that unaltered inputs do give a media, so each
  // null in the loops comes from the one removed key.
  CustomMediaInputs complete(0, {0, 0, 0, 0});
  for (std::uint32_t key : {vel::key::kResolutionX, vel::key::kResolutionY,
                            vel::key::kPageStartGroup, vel::key::kOrientation}) {
    CustomMediaInputs inputs(0, {0, 0, 0, 0});
    // Each pass starts from fresh inputs and removes one key, so the removals never add up.
    delete inputs.settings.RemoveByKey(key);
    EXPECT_EQ(MakeCustomMedia(a4, inputs.settings, inputs.margins), nullptr) << key;
  }
  for (std::uint32_t key : {vel::key::kMargins, vel::key::kLeftMargin, vel::key::kTopMargin,
                            vel::key::kRightMargin, vel::key::kBottomMargin}) {
    CustomMediaInputs inputs(0, {0, 0, 0, 0});
    // The same applies to each margin key and to the margin group as a whole.
    delete inputs.margins.RemoveByKey(key);
    EXPECT_EQ(MakeCustomMedia(a4, inputs.settings, inputs.margins), nullptr) << key;
  }
  std::unique_ptr<GMedia> media(MakeCustomMedia(a4, complete.settings, complete.margins));
  EXPECT_NE(media, nullptr);
}

TEST(GMediaTest, DefaultsEqualityAndPrintableRect) {
  const GMedia media;
  EXPECT_EQ(media.GetKey(), vel::key::kMedia);
  EXPECT_EQ(media.GetResolutionX(), 600);
  EXPECT_EQ(media.GetResolutionY(), 600);
  EXPECT_TRUE(media.IsKindOf(vel::classid::kGAttribute));

  std::unique_ptr<GMedia> a(Letter(600, 600));
  std::unique_ptr<GMedia> only_x(Letter(300, 600));
  std::unique_ptr<GMedia> only_y(Letter(600, 300));
  // A clone compares equal; the same media at another X or Y resolution does not, and neither does
  // the clone once its media type changes.
  std::unique_ptr<GMedia> copy(static_cast<GMedia*>(a->Clone()));
  EXPECT_TRUE(a->IsEqual(copy.get()));
  EXPECT_FALSE(a->IsEqual(only_x.get()));
  EXPECT_FALSE(a->IsEqual(only_y.get()));
  copy->SetMediaType("Glossy");
  EXPECT_FALSE(a->IsEqual(copy.get()));

  std::int16_t left, top, right, bottom;
  // GetPrintableRect adds the printable size to the origin: right is 150 + 4,800 = 4,950 and
  // bottom is 150 + 6,300 = 6,450.
  a->GetPrintableRect(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 150);
  EXPECT_EQ(top, 150);
  EXPECT_EQ(right, 4950);
  EXPECT_EQ(bottom, 6450);
}

// Two media are equal only when every field is: one media made with each field changed in turn
// (the paper's size, printable size and origin each by one of their two values).
TEST(GMediaTest, EachFieldTakesPartInEquality) {
  // Holds Letter's constructor arguments at 600 by 600; each entry in changes alters exactly one
  // of them.
  struct Fields {
    const char* name = "Letter";
    std::int16_t size[2] = {5100, 6600};
    std::int16_t printable[2] = {4800, 6300};
    std::int16_t origin[2] = {150, 150};
    std::int32_t orientation = 0;
    std::int16_t paper_id = 1;
    std::uint16_t resolution_x = 600;
    std::uint16_t resolution_y = 600;
    std::uint32_t key = vel::key::kMedia;
    std::uint16_t auxiliary = 7;
    const char* second_name = "Letter (second)";
    const char* media_type = "Plain";
  };
  auto make = [](const Fields& f) {
    return std::make_unique<GMedia>(f.name, f.size, f.printable, f.origin, f.orientation,
                                    f.paper_id, f.resolution_x, f.resolution_y, f.key,
                                    f.auxiliary, f.second_name, f.media_type);
  };
  const std::unique_ptr<GMedia> base = make(Fields{});
  // Two objects built from the same defaults compare equal, so any inequality in the loop comes
  // from the one changed field.
  EXPECT_TRUE(base->IsSameKey(make(Fields{}).get()));
  const std::pair<const char*, void (*)(Fields&)> changes[] = {
      {"name", [](Fields& f) { f.name = "Letter2"; }},
      {"width", [](Fields& f) { f.size[0] = 5101; }},
      {"height", [](Fields& f) { f.size[1] = 6601; }},
      {"printable width", [](Fields& f) { f.printable[0] = 4801; }},
      {"printable height", [](Fields& f) { f.printable[1] = 6301; }},
      {"origin x", [](Fields& f) { f.origin[0] = 151; }},
      {"origin y", [](Fields& f) { f.origin[1] = 151; }},
      {"orientation", [](Fields& f) { f.orientation = 90; }},
      {"paper id", [](Fields& f) { f.paper_id = 2; }},
      {"resolution x", [](Fields& f) { f.resolution_x = 300; }},
      {"resolution y", [](Fields& f) { f.resolution_y = 300; }},
      {"key", [](Fields& f) { f.key = vel::key::kSelectedMedia; }},
      {"auxiliary value", [](Fields& f) { f.auxiliary = 8; }},
      {"second name", [](Fields& f) { f.second_name = "Other"; }},
      {"media type", [](Fields& f) { f.media_type = "Bond"; }},
  };
  // Both directions are checked, so neither object's comparison may skip the changed field.
  for (const auto& [what, change] : changes) {
    Fields fields;
    change(fields);
    const std::unique_ptr<GMedia> other = make(fields);
    EXPECT_FALSE(base->IsSameKey(other.get())) << what;
    EXPECT_FALSE(other->IsSameKey(base.get())) << what;
  }
}

// GMedia's Accept calls HandleMedia and returns 0; GCustomMediaSize's Accept also returns 0, but
// the call count stays at one, so it reaches no handler the recorder logs.
TEST(GMediaTest, AcceptCallsTheMediaHandler) {
  vel::test::FwRecordingHandlers handlers;
  GMedia media;
  EXPECT_EQ(media.Accept(handlers), 0);
  EXPECT_EQ(handlers.Names(), std::vector<std::string>{"HandleMedia"});
  GCustomMediaSize size;
  EXPECT_EQ(size.Accept(handlers), 0);
  EXPECT_EQ(handlers.Calls().size(), 1u);
}

}  // namespace

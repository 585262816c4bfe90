// GCustomMediaSize, the unit conversion and the making of custom media.
#include "framework/core/GCustomMediaSize.h"

#include <algorithm>
#include <new>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GMedia.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"

namespace {

// Largest 32-bit value; results of 64-bit arithmetic are clamped to it rather than wrapped.
constexpr std::uint64_t kMaxU32 = 0xFFFFFFFFu;

// Clamps instead of truncating, so an overflowing result such as 5000000000 answers 4294967295.
std::uint32_t Saturate(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min(value, kMaxU32));
}

// value x multiplier / divisor, rounding halves up.
std::uint32_t Scale(std::uint32_t value, std::uint32_t multiplier, std::uint32_t divisor) {
  // The product is taken in 64 bits, so a 32-bit value times a multiplier as large as 50000 cannot
  // overflow; only the final result is clamped. Rounding: value 3, multiplier 1, divisor 2 gives
  // quotient 1 and remainder 1, and since 2 × 1 ≥ 2 the answer is 2. Value 1 with 1/4 gives
  // remainder 1, and since 2 < 4 the answer is 0.
  const std::uint64_t product = std::uint64_t{value} * multiplier;
  const std::uint64_t quotient = product / divisor;
  const std::uint64_t remainder = product % divisor;
  return Saturate(2 * remainder >= divisor ? quotient + 1 : quotient);
}

// A conversion kept as an exact fraction, so the unit ratios need no floating point.
struct Factor {
  std::uint32_t multiplier;
  std::uint32_t divisor;
};

// [from][to]; the diagonal is never used.
constexpr Factor kFactors[4][4] = {
    {{1, 1}, {12700, 50000}, {100, 1}, {12700, 50}},
    {{50000, 12700}, {1, 1}, {50000, 127}, {1000, 1}},
    {{1, 100}, {127, 50000}, {1, 1}, {127, 50}},
    {{50, 12700}, {1, 1000}, {50, 127}, {1, 1}},
};

// Keeps a dot count within the signed 16-bit fields of a media record. Larger counts become 32767
// and never turn negative.
std::int16_t ClampToField(std::uint32_t value) {
  return static_cast<std::int16_t>(std::min<std::uint32_t>(value, 32767));
}

// A null name becomes the empty string, so name_ always holds a valid string.
RWCString TextOrEmpty(const char* text) {
  return text != nullptr ? RWCString(text) : RWCString();
}

// The value attribute under `key` found in `object`, or null.
const GValueAttribute* FindValue(const GBaseObject& object, std::uint32_t key) {
  // Only an exact GValueAttribute counts, because IsA is compared for equality rather than as a
  // kind-of test. Any other class under the key answers null, just as a missing key does.
  const GBaseObject* found = object.FindByKey(key);
  if (found == nullptr || found->IsA() != vel::classid::kGValueAttribute) {
    return nullptr;
  }
  return static_cast<const GValueAttribute*>(found);
}

}  // namespace

// Converts a width and height pair between units 0 to 3 using the table's exact fractions,
// rounding halves up. Equal or unknown units copy the pair unchanged, so a unit above 3 is never
// an error. Both out and in need two entries. out may be the same array as in, because each input
// entry is read before its own output is written.
void ConvertMediaSizeUnits(std::uint32_t* out,
                           std::uint32_t from_unit,
                           std::uint32_t to_unit,
                           const std::uint32_t* in) {
  if (from_unit == to_unit || from_unit > 3 || to_unit > 3) {
    out[0] = in[0];
    out[1] = in[1];
    return;
  }
  // The table is indexed [from][to], and the bounds test above keeps both indices inside it.
  const Factor factor = kFactors[from_unit][to_unit];
  out[0] = Scale(in[0], factor.multiplier, factor.divisor);
  out[1] = Scale(in[1], factor.multiplier, factor.divisor);
}

// Stores the size exactly as given, in unit, with no conversion and no check of the unit.
GCustomMediaSize::GCustomMediaSize(std::int16_t media_id,
                                   const char* name,
                                   std::uint32_t unit,
                                   std::uint32_t width,
                                   std::uint32_t height,
                                   std::uint32_t key)
    : GAttribute(key),
      media_id_(media_id),
      name_(TextOrEmpty(name)),
      unit_(unit),
      width_(width),
      height_(height) {}

GCustomMediaSize::GCustomMediaSize(std::int16_t media_id,
                                   const char* name,
                                   std::uint16_t resolution_x,
                                   std::uint16_t resolution_y,
                                   std::uint32_t unit,
                                   std::uint32_t width_in_dots,
                                   std::uint32_t height_in_dots,
                                   std::uint32_t key)
    : GAttribute(key), media_id_(media_id), name_(TextOrEmpty(name)) {
  // Converts dots to hundredths of an inch as dots × 100 / resolution, truncated. For example, 850
  // dots at 100 per inch give 850. A zero resolution gives 0 instead of dividing by zero.
  auto hundredths = [](std::uint32_t dots, std::uint16_t resolution) -> std::uint32_t {
    return resolution == 0 ? 0 : Saturate(std::uint64_t{dots} * 100 / resolution);
  };
  // The dot counts are first stored in hundredths of an inch, the unit they were just converted
  // to. SetUnit then converts them to the requested unit, so the stored size ends up in unit.
  SetUnitAndSize(vel::kUnitHundredthInch, hundredths(width_in_dots, resolution_x),
                 hundredths(height_in_dots, resolution_y));
  SetUnit(unit);
}

VEL_DEFINE_CLASS(GCustomMediaSize, GAttribute)

void GCustomMediaSize::SetName(const char* name) {
  name_ = TextOrEmpty(name);
}

// size needs room for two entries: the width, then the height, in the stored unit.
void GCustomMediaSize::GetSize(std::uint32_t* size) const {
  size[0] = width_;
  size[1] = height_;
}

void GCustomMediaSize::SetSize(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
}

void GCustomMediaSize::SetUnitAndSize(std::uint32_t unit,
                                      std::uint32_t width,
                                      std::uint32_t height) {
  unit_ = unit;
  width_ = width;
  height_ = height;
}

// Converts the stored pair without changing the object. A unit equal to the stored one, or any
// unknown unit, answers the stored values.
void GCustomMediaSize::GetSizeInUnit(std::uint32_t* size, std::uint32_t unit) const {
  const std::uint32_t stored[2] = {width_, height_};
  ConvertMediaSizeUnits(size, unit_, unit, stored);
}

// Converts the stored size to unit and keeps it in that unit. Each change of unit rounds again.
void GCustomMediaSize::SetUnit(std::uint32_t unit) {
  std::uint32_t size[2];
  GetSizeInUnit(size, unit);
  SetUnitAndSize(unit, size[0], size[1]);
}

// Goes through ten-thousandths of an inch, then multiplies by the resolution and truncates. For
// example, 85000 ten-thousandths at 300 per inch give 85000 × 300 / 10000 = 2550 dots.
void GCustomMediaSize::GetSizeInDots(std::uint32_t* size,
                                     std::uint16_t resolution_x,
                                     std::uint16_t resolution_y) const {
  std::uint32_t inches[2];
  GetSizeInUnit(inches, vel::kUnitTenThousandthInch);
  size[0] = Saturate(std::uint64_t{inches[0]} * resolution_x / 10000);
  size[1] = Saturate(std::uint64_t{inches[1]} * resolution_y / 10000);
}

// Adds the fixed part of the record plus one byte per character of the name to the base
// attribute's count. It must stay in step with what Save writes.
std::uint32_t GCustomMediaSize::StoredByteCount() const {
  return GAttribute::StoredByteCount() + 22 + static_cast<std::uint32_t>(name_.Length());
}

// Writes the base contents, then the version, then the fields in a fixed order that Restore reads
// back in the same order. The unit goes out as a signed 32-bit field.
template <typename Carrier>
void GCustomMediaSize::Save(Carrier& carrier) const {
  GAttribute::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, media_id_);
  vel::WriteString(carrier, name_);
  vel::WriteField(carrier, static_cast<std::int32_t>(unit_));
  vel::WriteField(carrier, width_);
  vel::WriteField(carrier, height_);
}

void GCustomMediaSize::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GCustomMediaSize::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

// Stops early if the base contents or the version cannot be read, and a field that fails marks the
// carrier failed. The other fields are read straight into the members, but the unit is stored only
// after every read has succeeded.
template <typename Carrier>
void GCustomMediaSize::Restore(Carrier& carrier) {
  GAttribute::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::int32_t unit = 0;
  const bool good = vel::ReadField(carrier, media_id_) && vel::ReadString(carrier, name_) &&
                    vel::ReadField(carrier, unit) && vel::ReadField(carrier, width_) &&
                    vel::ReadField(carrier, height_);
  if (!good) {
    vel::FailCarrier(carrier);
    return;
  }
  unit_ = static_cast<std::uint32_t>(unit);
}

void GCustomMediaSize::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GCustomMediaSize::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Two sizes have the same key when they are of the same class, the base attribute agrees, and both
// id and name match. Sizes in different units are compared after both are converted to
// micrometres, so equal lengths given in different units can match within the rounding of the
// conversion.
bool GCustomMediaSize::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GAttribute::IsSameKey(other)) {
    return false;
  }
  const auto& size = static_cast<const GCustomMediaSize&>(*other);
  if (media_id_ != size.media_id_ || name_ != size.name_) {
    return false;
  }
  // When the units are the same, the stored numbers are compared directly, without conversion.
  if (unit_ == size.unit_) {
    return width_ == size.width_ && height_ == size.height_;
  }
  std::uint32_t mine[2];
  std::uint32_t theirs[2];
  GetSizeInUnit(mine, vel::kUnitMicrometre);
  size.GetSizeInUnit(theirs, vel::kUnitMicrometre);
  return mine[0] == theirs[0] && mine[1] == theirs[1];
}

// Visits no handler and answers 0.
std::uint16_t GCustomMediaSize::Accept(GTypedHandlers& /*handlers*/) {
  return 0;
}

// Reads both resolutions from the page start group in settings. A missing group, or a resolution
// that is not a value attribute, answers null before anything is made.
GMedia* MakeCustomMedia(const GCustomMediaSize& size,
                        const GBaseObject& settings,
                        const GBaseObject& margins) {
  const GBaseObject* group = settings.FindByKey(vel::key::kPageStartGroup);
  if (group == nullptr) {
    return nullptr;
  }
  const GValueAttribute* resolution_x = FindValue(*group, vel::key::kResolutionX);
  const GValueAttribute* resolution_y = FindValue(*group, vel::key::kResolutionY);
  if (resolution_x == nullptr || resolution_y == nullptr) {
    return nullptr;
  }
  return MakeCustomMediaAtResolution(size, settings, margins, resolution_x->GetValue(),
                                     resolution_y->GetValue());
}

// Builds a media record from the size at the given resolution, all in dots: the paper size, an
// origin taken from the left and top margins, and the printable area. It answers null when the
// margins group, the orientation or any of the four margins is missing, or when allocation fails.
// Otherwise the caller receives the new GMedia.
GMedia* MakeCustomMediaAtResolution(const GCustomMediaSize& size,
                                    const GBaseObject& settings,
                                    const GBaseObject& margins,
                                    std::uint16_t resolution_x,
                                    std::uint16_t resolution_y) {
  const GBaseObject* group = margins.FindByKey(vel::key::kMargins);
  const GValueAttribute* orientation_value = FindValue(settings, vel::key::kOrientation);
  if (group == nullptr || orientation_value == nullptr) {
    return nullptr;
  }
  std::int32_t margin[4];  // left, top, right, bottom
  const std::uint32_t margin_keys[4] = {vel::key::kLeftMargin, vel::key::kTopMargin,
                                        vel::key::kRightMargin, vel::key::kBottomMargin};
  for (int i = 0; i < 4; ++i) {
    const GValueAttribute* value = FindValue(*group, margin_keys[i]);
    if (value == nullptr) {
      return nullptr;
    }
    // Each margin is read as a signed 16-bit value, which the conversions below treat as
    // ten-thousandths of an inch.
    margin[i] = static_cast<std::int16_t>(value->GetValue());
  }
  const std::int32_t orientation = static_cast<std::int16_t>(orientation_value->GetValue());
  // A quarter turn swaps the width and height of the paper and of the lengths used for the
  // printable area. The margins keep their left, top, right and bottom meaning against the turned
  // sizes.
  const bool turned = orientation == 90 || orientation == 270;

  std::uint32_t dots[2];
  size.GetSizeInDots(dots, resolution_x, resolution_y);
  if (turned) {
    std::swap(dots[0], dots[1]);
  }
  const std::int16_t paper[2] = {ClampToField(dots[0]), ClampToField(dots[1])};

  // A scratch size used only to run the margins and printable lengths through the same dot
  // conversion as the paper.
  GCustomMediaSize scratch;
  scratch.SetUnitAndSize(vel::kUnitTenThousandthInch, static_cast<std::uint16_t>(margin[0]),
                         static_cast<std::uint16_t>(margin[1]));
  scratch.GetSizeInDots(dots, resolution_x, resolution_y);
  const std::int16_t origin[2] = {ClampToField(dots[0]), ClampToField(dots[1])};

  std::uint32_t inches[2];
  size.GetSizeInUnit(inches, vel::kUnitTenThousandthInch);
  if (turned) {
    std::swap(inches[0], inches[1]);
  }
  // Length minus both margins, computed in 64 bits so that margins larger than the length give 0
  // rather than wrapping. For example, 85000 with margins 2500 and 2500 gives 80000.
  auto printable = [](std::uint32_t length, std::int32_t before, std::int32_t after) {
    const std::int64_t rest = std::int64_t{length} - after - before;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(rest, 0, kMaxU32));
  };
  scratch.SetUnitAndSize(vel::kUnitTenThousandthInch, printable(inches[0], margin[0], margin[2]),
                         printable(inches[1], margin[1], margin[3]));
  scratch.GetSizeInDots(dots, resolution_x, resolution_y);
  const std::int16_t printable_size[2] = {ClampToField(dots[0]), ClampToField(dots[1])};

  // new (std::nothrow) answers null instead of throwing when memory runs out.
  return new (std::nothrow)
      GMedia(size.GetName().Data(), paper, printable_size, origin, orientation, size.GetMediaId(),
             resolution_x, resolution_y, vel::key::kMedia, 0, nullptr, nullptr);
}

// GTextStringGraphic: a run of text, its queries and its stored form.
#include "framework/pipeline/GTextStringGraphic.h"

#include <algorithm>
#include <new>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/StoredFields.h"
#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GTextEscapements.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GFont.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GDDAStepper.h"
#include "framework/pipeline/GShapeGraphic.h"
#include "framework/pipeline/HeldRecord.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

// The escapement mode of a font: 1 when its text is in glyph indices, else 2.
constexpr std::uint32_t kGlyphIndexEncoding = 1;

// A list of n advances along one axis (p[i+1] - p[i], 0 last), owned; empty when no two
// neighbours differ on that axis or memory is short. Point i is points[min(i, available - 1)]:
// the points past the given ones repeat the last, so their advances are 0.
template <typename Axis>
GCharacterBuffer AdvancesOf(const GPoint* points, std::uint32_t available, std::uint16_t count,
                            Axis axis) {
  // Points past available are never read. given caps the loop, and the zeroed entries past it
  // stand for the repeated last point.
  const std::uint32_t given = std::min<std::uint32_t>(available, count);
  std::uint32_t first = 0;
  // Skips leading neighbours that are equal on this axis. Example: x values 10, 10, 15, 22 with
  // count 6 give first 1 and advances 0, 5, 7, 0, 0, 0. y values that are all 0 give an empty
  // buffer.
  while (first + 1 < given && axis(points[first + 1]) == axis(points[first])) {
    ++first;
  }
  if (first + 1 >= given) {
    return GCharacterBuffer();
  }
  // The trailing () zeroes the array, so entries before first, and from given - 1 on, stay 0.
  auto* advances = new (std::nothrow) std::uint16_t[count]();
  if (advances == nullptr) {
    return GCharacterBuffer();
  }
  for (std::uint32_t i = first; i + 1 < given; ++i) {
    // The cast wraps modulo 65536, so a backward step of -3 is stored as 65533.
    advances[i] = static_cast<std::uint16_t>(axis(points[i + 1]) - axis(points[i]));
  }
  // The buffer adopts the array and takes over freeing it.
  return GCharacterBuffer::Adopt(advances, count);
}

// Both or neither present, or the first's own test says equal.
template <typename T>
bool SameHeld(const T* a, const T* b) {
  // Two nulls match, while one null against an object never does.
  return a == b || (a != nullptr && b != nullptr && a->IsSameKey(b));
}

// An owned copy of a held object through its own Clone (null for none or when memory is short).
template <typename T>
T* CopyOfHeld(const T* object) {
  // Clone's result is cast back to T, and a clone of any other class gives null.
  return object != nullptr ? dynamic_cast<T*>(object->Clone()) : nullptr;
}

bool InRange(std::uint16_t code, std::uint16_t first, std::uint16_t last) {
  return code >= first && code <= last;
}

// The user-defined areas of the kinds that have one.
bool IsUserDefined(std::uint32_t kind, std::uint16_t code) {
  // Only kinds 16, 17, 18, 21 and 23 list ranges. Any other kind answers false for every code.
  switch (kind) {
    case 16:
      return InRange(code, 0xE000, 0xEDE7);
    case 17:
      return InRange(code, 0xF040, 0xF9FC);
    case 18:
      return InRange(code, 0x9A41, 0xA0FE) || InRange(code, 0xAA41, 0xAFFE) ||
             InRange(code, 0xF8A1, 0xFEFE);
    case 21:
      return InRange(code, 0xC9A1, 0xC9FE) || InRange(code, 0xFEA1, 0xFEFE);
    case 23:
      return InRange(code, 0x8140, 0x8DFE) || InRange(code, 0x8E40, 0xA0FE) ||
             InRange(code, 0xC6A1, 0xC8FE) || InRange(code, 0xFA40, 0xFEFE);
    default:
      return false;
  }
}

}  // namespace

// The list's count may differ from count: fewer positions repeat the last one, and extra ones are
// ignored.
GTextStringGraphic::GTextStringGraphic(GFont* font, const std::uint16_t* codes,
                                       std::int32_t owned, std::uint32_t kind,
                                       const GPointList* positions, std::uint16_t count,
                                       GGraphicBundle* bundle)
    : GGraphic(bundle, 0) {
  Build(font, codes, owned, kind, positions != nullptr ? positions->Points() : nullptr,
        positions != nullptr ? positions->Count() : 0, count);
}

GTextStringGraphic::GTextStringGraphic(GFont* font, const std::uint16_t* codes,
                                       std::int32_t owned, std::uint32_t kind,
                                       const GPoint* positions, std::uint16_t count,
                                       GGraphicBundle* bundle)
    : GGraphic(bundle, 0) {
  // The array must hold count points. Null means no positions.
  Build(font, codes, owned, kind, positions, positions != nullptr ? count : 0, count);
}

void GTextStringGraphic::Build(GFont* font, const std::uint16_t* codes, std::int32_t owned,
                               std::uint32_t kind, const GPoint* positions,
                               std::uint32_t available, std::uint16_t count) {
  // Takes the font over, and the destructor deletes it.
  font_ = font;
  GCharacterBuffer buffer;
  // owned 1 hands codes to the buffer, which then frees them. Any other value builds the buffer
  // from codes without adopting them, and null codes leave it empty.
  if (owned == 1) {
    buffer = GCharacterBuffer::Adopt(codes, count);
  } else if (codes != nullptr) {
    buffer = GCharacterBuffer(codes, count);
  }
  // A null text_ after a failed allocation is tolerated, because every method here tests text_
  // before use.
  text_ = new (std::nothrow) GTextString(std::move(buffer), count, 2, kind);

  // The positions of all characters: those given, and the last one given for the rest. Without
  // any, every character is at the origin.
  GCharacterBuffer x;
  GCharacterBuffer y;
  // origin_ is the first given position, and the advances are measured from it.
  if (count != 0 && available != 0) {
    origin_ = positions[0];
    x = AdvancesOf(positions, available, count, [](const GPoint& p) { return p.x; });
    y = AdvancesOf(positions, available, count, [](const GPoint& p) { return p.y; });
  }
  // With no positions both buffers are empty, as is the buffer of any axis whose positions never
  // change.
  escapements_ = new (std::nothrow) GTextEscapements(std::move(x), std::move(y), count);
}

// Each held object is cloned, so each graphic frees its own. A failed clone leaves that member
// null.
GTextStringGraphic::GTextStringGraphic(const GTextStringGraphic& other)
    : GGraphic(other),
      font_(CopyOfHeld(other.font_)),
      text_(CopyOfHeld(other.text_)),
      escapements_(CopyOfHeld(other.escapements_)),
      flags_(other.flags_),
      origin_(other.origin_) {}

GTextStringGraphic::~GTextStringGraphic() {
  delete font_;
  delete text_;
  delete escapements_;
}

VEL_DEFINE_CLASS(GTextStringGraphic, GGraphic)

bool GTextStringGraphic::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* text = dynamic_cast<const GTextStringGraphic*>(other);
  // flags_ and origin_ are compared before the held objects' own tests.
  return text != nullptr && SameClass(other) && GGraphic::IsSameKey(other) &&
         flags_ == text->flags_ && origin_ == text->origin_ && SameHeld(font_, text->font_) &&
         SameHeld(text_, text->text_) && SameHeld(escapements_, text->escapements_);
}

std::uint16_t GTextStringGraphic::Accept(GTypedHandlers& handlers) {
  return handlers.HandleTextStringGraphic(*this);
}

void GTextStringGraphic::SetFont(GFont* font) {
  // Passing the current font again must not delete it before storing it.
  if (font == font_) {
    return;
  }
  delete font_;
  font_ = font;
}

void GTextStringGraphic::EnsureDownloaded() const {
  if (font_ != nullptr && text_ != nullptr) {
    // Encoding code 1 gives mode 1 and anything else mode 2. The download's result is ignored.
    const std::uint32_t mode = font_->EncodingCode() == kGlyphIndexEncoding ? 1 : 2;
    (void)font_->EnsureDownloaded(text_, mode);
  }
}

void GTextStringGraphic::MakeUnique() {
  // Runs the download before the text is made owned.
  EnsureDownloaded();
  if (text_ != nullptr) {
    (void)text_->MakeOwned();
  }
}

// --- Character-set queries ---------------------------------------------------------------------

bool GTextStringGraphic::HasUserDefinedCharacters() const {
  // Only two-byte text is scanned.
  if (text_ == nullptr || text_->GetCharSize() != 2) {
    return false;
  }
  const std::uint32_t kind = text_->GetEncoding();
  for (std::uint32_t i = 0; i < text_->GetLength(); ++i) {
    if (IsUserDefined(kind, text_->GetCharAt(i))) {
      return true;
    }
  }
  return false;
}

bool GTextStringGraphic::ContainsAnyCode(const std::uint16_t* codes) const {
  // codes[0] is the number of codes that follow, and they must be in ascending order for
  // binary_search. Example: {2, 0x20, 0x41} checks each character against 0x20 and 0x41.
  if (codes == nullptr || codes[0] == 0 || text_ == nullptr) {
    return false;
  }
  const std::uint32_t size = text_->GetCharSize();
  if (size != 1 && size != 2) {
    return false;
  }
  const std::uint16_t* first = codes + 1;
  const std::uint16_t* last = first + codes[0];
  for (std::uint32_t i = 0; i < text_->GetLength(); ++i) {
    if (std::binary_search(first, last, text_->GetCharAt(i))) {
      return true;
    }
  }
  return false;
}

// Any kind without a listed range answers false.
bool GTextStringGraphic::IsLeadByte(std::uint32_t kind, std::uint8_t byte) {
  switch (kind) {
    case 17:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 18:
    case 20:
      return byte >= 0xA1 && byte <= 0xFE;
    case 19:
    case 21:
    case 23:
      return byte >= 0x81 && byte <= 0xFE;
    case 22:
      return byte >= 0x84 && byte <= 0xF9;
    default:
      return false;
  }
}

std::uint32_t GTextStringGraphic::GetBytesPerCharacter(std::uint32_t kind) {
  // Kinds 1 and 16 use one byte and kinds 17 to 23 use two. Anything else gives 0, so kind 24
  // gives 0.
  if (kind == 1 || kind == 16) {
    return 1;
  }
  return kind >= 17 && kind <= 23 ? 2 : 0;
}

// --- Spacing -------------------------------------------------------------------------------------

std::int32_t GTextStringGraphic::SumAdvances(GDDAStepper* stepper) {
  // Without escapements there is nothing to sum.
  if (escapements_ == nullptr) {
    return 0;
  }
  (void)escapements_->MakeXOwned();
  // The X advances were made the escapements' own just above, before SetX changes them. The result
  // of that call is ignored.
  const std::uint32_t count = escapements_->GetCount();
  // Steps are added only when a stepper is given and HasSteps is false. Each character then takes
  // one step in index order: break characters take StepBoth and the others StepAxis2.
  if (stepper != nullptr && !stepper->HasSteps()) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const bool is_break = font_ != nullptr && text_ != nullptr &&
                            text_->GetCharAt(i) == font_->GetMetricBlock().break_char;
      const std::int16_t step = is_break ? stepper->StepBoth() : stepper->StepAxis2();
      // Each new advance is cast back to 16 bits, so it wraps on overflow.
      escapements_->SetX(i, static_cast<std::int16_t>(escapements_->GetX(i) + step));
    }
  }
  // The total is kept in 32 bits, so three advances of 30,000 sum to 90,000 without wrapping.
  std::int32_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    sum += escapements_->GetX(i);
  }
  return sum;
}

// --- Stored form ---------------------------------------------------------------------------------

std::uint32_t GTextStringGraphic::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // The trailing 6 bytes are flags_ and the two origin coordinates that Save writes last.
  return GGraphic::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(font_) +
         RWTotalStoredSize(text_) + RWTotalStoredSize(escapements_) + 6;
}

template <typename Carrier>
void GTextStringGraphic::Save(Carrier& carrier) const {
  // Runs the download step before writing, as MakeUnique does.
  EnsureDownloaded();
  const vel::SaveScope scope(this);
  GGraphic::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // The held objects go out as collectables in their own stored forms, in the order Restore
  // expects.
  carrier << static_cast<const RWCollectable*>(font_);
  carrier << static_cast<const RWCollectable*>(text_);
  carrier << static_cast<const RWCollectable*>(escapements_);
  vel::WriteField(carrier, flags_);
  vel::WriteField(carrier, origin_.x);
  vel::WriteField(carrier, origin_.y);
}

void GTextStringGraphic::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GTextStringGraphic::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GTextStringGraphic::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GGraphic::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  GBaseObject* font = nullptr;
  GBaseObject* text = nullptr;
  GBaseObject* escapements = nullptr;
  std::uint16_t flags = 0;
  GPoint origin;
  // Each record is checked against its expected class id, and reading stops at the first failure.
  if (!vel::RestoreOwnedRecord(carrier, GFont::ClassId(), font) ||
      !vel::RestoreOwnedRecord(carrier, GTextString::ClassId(), text) ||
      !vel::RestoreOwnedRecord(carrier, GTextEscapements::ClassId(), escapements) ||
      !vel::ReadField(carrier, flags) || !vel::ReadField(carrier, origin.x) ||
      !vel::ReadField(carrier, origin.y)) {
    // Whatever was restored before the failure is freed; deleting the null ones does nothing.
    delete font;
    delete text;
    delete escapements;
    vel::FailCarrier(carrier);
    return;
  }
  // The old members are freed only once every field has been read.
  delete font_;
  delete text_;
  delete escapements_;
  font_ = static_cast<GFont*>(font);
  text_ = static_cast<GTextString*>(text);
  escapements_ = static_cast<GTextEscapements*>(escapements);
  flags_ = flags;
  origin_ = origin;
}

void GTextStringGraphic::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTextStringGraphic::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Frees and nulls each held object so the destructor cannot free it again, then lets GGraphic do
// the same for its part.
void GTextStringGraphic::ForgetRestoredMembers() {
  delete font_;
  font_ = nullptr;
  delete text_;
  text_ = nullptr;
  delete escapements_;
  escapements_ = nullptr;
  GGraphic::ForgetRestoredMembers();
}

// GFontImp.
#include "framework/output/fonts/GFontImp.h"

#include <memory>
#include <new>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GOSServices.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"
#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GDownloadedFont.h"
#include "framework/output/fonts/GFontDatabase.h"
#include "framework/output/fonts/GFontMetrics.h"
#include "framework/pipeline/HeldRecord.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWCollectable.h"
#include "rw/RWVirtualStream.h"

namespace {

// Gives `glyphs` an owned array of `count` 16-bit entries: its own entries made owned when it has
// that many, else a new one.
bool PrepareGlyphs(GCharacterBuffer& glyphs, std::uint32_t count) {
  // The buffer is reused only when it already holds exactly `count` two-byte entries. MakeOwned's
  // result becomes this function's result, so a failure there fails the caller's mapping.
  if (!glyphs.IsEmpty() && glyphs.Width() == 2 && glyphs.Count() == count) {
    return glyphs.MakeOwned();
  }
  GCharacterBuffer fresh = GCharacterBuffer::Zeros(2, count);
  // A zero count may yield an empty buffer, so emptiness is a failure only when entries were asked
  // for.
  if (count != 0 && fresh.IsEmpty()) {
    return false;
  }
  glyphs = std::move(fresh);
  return true;
}

}  // namespace

VEL_DEFINE_ABSTRACT_CLASS(GFontImp, GBaseObject)

GFontImp::GFontImp() : font_id_(GFontDatabase::NextFontId()) {}

// The face and instance records are copied in. Metrics come from the OS services, if any; without
// them metrics_ stays null, every mapping returns 0 and CodeMetrics and CodeBitmap return 0.
GFontImp::GFontImp(void* font_handle, const GFontFaceRecord& face,
                   const GFontInstanceRecord& instance)
    : font_handle_(font_handle),
      font_id_(GFontDatabase::NextFontId()),
      face_(face),
      instance_(instance) {
  if (GOSServices* services = GetOSServices()) {
    metrics_ = services->CreateFontMetrics();
  }
}

// The font owns both objects: pointers given to AdoptMetrics and SetDownloadedFont are deleted
// here unless TakeDownloadedFont handed the downloaded font out first.
GFontImp::~GFontImp() {
  delete metrics_;
  delete downloaded_font_;
}

bool GFontImp::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // Keys match only for the same class and base key, an equal face, instances that draw the same,
  // and metrics that are the same pointer (both null included) or both present with equal keys.
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& that = static_cast<const GFontImp&>(*other);
  if (!(face_ == that.face_) || !instance_.SameDrawing(that.instance_)) {
    return false;
  }
  if (metrics_ == that.metrics_) {
    return true;
  }
  return metrics_ != nullptr && that.metrics_ != nullptr && metrics_->IsSameKey(that.metrics_);
}

// Passing the current metrics again must not delete them, or metrics_ would dangle.
void GFontImp::AdoptMetrics(GFontMetrics* metrics) {
  if (metrics != metrics_) {
    delete metrics_;
    metrics_ = metrics;
  }
}

void GFontImp::Merge(GFontImp& /*other*/) {}

// The count saturates at kMaxChangeCount instead of wrapping back to 0, and the new value is
// returned.
std::uint32_t GFontImp::Touch() {
  if (change_count_ != kMaxChangeCount) {
    ++change_count_;
  }
  return change_count_;
}

// Maps the face's default_char at most once per mapping call, because `mapped` and `cached` are
// the caller's locals: a string with many unmappable characters asks the metrics only once. Fails
// when there are no metrics or the default character itself does not map.
bool GFontImp::DefaultGlyph(std::uint16_t& glyph, bool& mapped, std::uint16_t& cached) {
  if (!mapped) {
    if (metrics_ == nullptr || metrics_->MapCode(font_handle_, face_.default_char, cached) != 1) {
      return false;
    }
    mapped = true;
  }
  glyph = cached;
  return true;
}

// Returns 1 once every character has a glyph and 0 when the buffer cannot be prepared or a
// character and the default character both fail to map. On failure `glyphs` keeps whatever entries
// were set before the failing character.
std::int32_t GFontImp::MapString(const GTextString& text, GCharacterBuffer& glyphs) {
  const std::uint32_t length = text.GetLength();
  if (!PrepareGlyphs(glyphs, length)) {
    return 0;
  }
  bool default_mapped = false;
  std::uint16_t default_glyph = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    std::uint16_t glyph = 0;
    // Only a MapCode result of exactly 1 counts as mapped; anything else falls back to the default
    // glyph.
    if ((metrics_ == nullptr || metrics_->MapCode(font_handle_, text.GetCharAt(i), glyph) != 1) &&
        !DefaultGlyph(glyph, default_mapped, default_glyph)) {
      return 0;
    }
    (void)glyphs.Set(i, glyph);
  }
  return 1;
}

std::int32_t GFontImp::MapRange(std::uint16_t first, std::uint16_t last,
                                GCharacterBuffer& glyphs) {
  // An inverted range maps nothing and fails.
  if (last < first) {
    return 0;
  }
  // The count is taken in 32 bits so that the full range 0..0xFFFF gives 65536 without wrapping.
  const std::uint32_t count = static_cast<std::uint32_t>(last - first) + 1;
  if (!PrepareGlyphs(glyphs, count)) {
    return 0;
  }
  bool default_mapped = false;
  std::uint16_t default_glyph = 0;
  const std::uint16_t first_char = face_.first_char;
  const std::uint16_t last_char = face_.last_char;
  // Codes outside the face's first_char..last_char all get the default glyph, mapped once up
  // front. For example, with a face of 32..126 and a request of 20..130, codes 20..31 and 127..130
  // get it.
  if (first < first_char || last > last_char) {
    std::uint16_t glyph = 0;
    if (!DefaultGlyph(glyph, default_mapped, default_glyph)) {
      return 0;
    }
    // A 32-bit counter lets the loop end when last is 0xFFFF, where a 16-bit one would wrap.
    for (std::uint32_t code = first; code <= last; ++code) {
      if (code < first_char || code > last_char) {
        (void)glyphs.Set(code - first, glyph);
      }
    }
  }
  // The codes inside the font's range, if any.
  const std::uint16_t low = first < first_char ? first_char : first;
  const std::uint16_t high = last > last_char ? last_char : last;
  // This happens when the request lies wholly outside the font, such as 200..210 against 32..126;
  // every entry was already filled with the default glyph.
  if (low > high) {
    return 1;
  }
  // In the 20..130 example the range is clamped to 32..126, giving 95 codes whose glyphs land from
  // offset 32 - 20 = 12.
  const std::uint32_t inside = static_cast<std::uint32_t>(high - low) + 1;
  // A bulk mapping into a zeroed temporary is tried first. If the allocation fails, there are no
  // metrics, or MapRange does not return 1, each code is mapped one at a time instead.
  std::unique_ptr<std::uint16_t[]> mapped(new (std::nothrow) std::uint16_t[inside]());
  if (mapped != nullptr && metrics_ != nullptr &&
      metrics_->MapRange(font_handle_, low, high, mapped.get()) == 1) {
    for (std::uint32_t i = 0; i < inside; ++i) {
      (void)glyphs.Set(low - first + i, mapped[i]);
    }
    return 1;
  }
  // In the per-code fallback, codes that do not map take the default glyph, and the first code
  // that the default cannot cover either fails the whole call.
  for (std::uint32_t code = low; code <= high; ++code) {
    std::uint16_t glyph = 0;
    if ((metrics_ == nullptr ||
         metrics_->MapCode(font_handle_, static_cast<std::uint16_t>(code), glyph) != 1) &&
        !DefaultGlyph(glyph, default_mapped, default_glyph)) {
      return 0;
    }
    (void)glyphs.Set(code - first, glyph);
  }
  return 1;
}

std::int32_t GFontImp::CodeMetrics(std::uint32_t code, void* out) {
  if (metrics_ == nullptr) {
    return 0;
  }
  // The cell height is the size plus the internal leading, cut to 16 bits; a size of 12 and a
  // leading of 2 give 14.
  const auto cell = static_cast<std::int16_t>(face_.size + face_.internal_leading);
  return metrics_->CodeMetrics(font_handle_, cell, code, out);
}

std::int32_t GFontImp::CodeBitmap(std::uint32_t code, void* out) {
  if (metrics_ == nullptr) {
    return 0;
  }
  const auto cell = static_cast<std::int16_t>(face_.size + face_.internal_leading);
  return metrics_->CodeBitmap(font_handle_, cell, code, out);
}

// Here finishing a download does nothing and reports success.
std::int32_t GFontImp::FinishDownload() {
  return 1;
}

// Downloads each recorded code in the face's char_set. After the first failure the callback skips
// the remaining codes, and FinishDownload runs only when no code failed.
std::int32_t GFontImp::DownloadUsedGlyphs() {
  struct Walk {
    GFontImp* font;
    bool failed;
  } walk{this, false};
  (void)used_glyphs_.ForEach(
      [](std::uint32_t code, void* context) -> std::uint32_t {
        auto& state = *static_cast<Walk*>(context);
        if (state.failed) {
          return 0;
        }
        if (state.font->DownloadCode(code, state.font->face_.char_set) == 0) {
          state.failed = true;
        }
        return 0;
      },
      &walk);
  return walk.failed ? 0 : FinishDownload();
}

std::int32_t GFontImp::EnsureDownloaded(const void* glyphs, std::uint32_t flags) {
  // Instances flagged for outline download report success at once, without finishing or sending
  // glyphs.
  if ((instance_.flags & GFontInstanceRecord::kOutlineDownload) != 0) {
    return 1;
  }
  // The pending download must finish with 1 before the new glyphs are sent.
  if (FinishDownload() != 1) {
    return 0;
  }
  return DownloadGlyphs(glyphs, flags);
}

// Records each character of the text and returns the text's length, not the number of codes newly
// added.
std::uint32_t GFontImp::AddUsedGlyphs(const GTextString& text) {
  const std::uint32_t length = text.GetLength();
  for (std::uint32_t i = 0; i < length; ++i) {
    (void)used_glyphs_.Add(text.GetCharAt(i));
  }
  return length;
}

// Takes ownership and deletes the previous downloaded font, unless it is the same pointer; returns
// the argument.
GDownloadedFont* GFontImp::SetDownloadedFont(GDownloadedFont* font) {
  if (font != downloaded_font_) {
    delete downloaded_font_;
    downloaded_font_ = font;
  }
  return font;
}

// Ownership passes to the caller, and the font keeps nothing to delete.
GDownloadedFont* GFontImp::TakeDownloadedFont() {
  return std::exchange(downloaded_font_, nullptr);
}

// The size is the base size plus the name's length, a fixed 104 bytes for the other fields, and
// the stored size of the metrics record.
std::uint32_t GFontImp::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + static_cast<std::uint32_t>(face_.name.Length()) + 104 +
         RWTotalStoredSize(metrics_);
}

// The field order here must match Restore field for field. The two angles are written as integers
// through RealToLong and come back as whole-number GReals.
template <typename Carrier>
void GFontImp::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, face_.resolution_x);
  vel::WriteField(carrier, face_.resolution_y);
  vel::WriteField(carrier, face_.ascender);
  vel::WriteField(carrier, face_.internal_leading);
  vel::WriteField(carrier, face_.external_leading);
  vel::WriteField(carrier, face_.italic);
  vel::WriteField(carrier, face_.underline);
  vel::WriteField(carrier, face_.strike_out);
  vel::WriteField(carrier, face_.weight);
  vel::WriteField(carrier, face_.char_set);
  vel::WriteField(carrier, face_.width_scale);
  vel::WriteField(carrier, face_.height_scale);
  vel::WriteField(carrier, face_.size);
  vel::WriteField(carrier, face_.fixed_pitch);
  vel::WriteField(carrier, face_.family_class);
  vel::WriteField(carrier, face_.average_width);
  vel::WriteField(carrier, face_.max_width);
  vel::WriteField(carrier, face_.first_char);
  vel::WriteField(carrier, face_.last_char);
  vel::WriteField(carrier, face_.default_char);
  vel::WriteField(carrier, face_.break_char);
  vel::WriteString(carrier, face_.name);
  vel::WriteField(carrier, face_.vertical);
  vel::WriteField(carrier, RealToLong(instance_.escapement));
  vel::WriteField(carrier, RealToLong(instance_.char_angle));
  vel::WriteField(carrier, instance_.weight);
  vel::WriteField(carrier, instance_.italic);
  vel::WriteField(carrier, instance_.underline);
  vel::WriteField(carrier, instance_.strike_out);
  vel::WriteField(carrier, instance_.flags);
  // Metrics are saved as a collectable pointer, which may be null.
  carrier << static_cast<const RWCollectable*>(metrics_);
  vel::WriteField(carrier, font_id_);
  vel::WriteField(carrier, change_count_);
}

void GFontImp::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GFontImp::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GFontImp::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // Everything is read into locals so that a failed read leaves the font's current state
  // untouched; members change only after every field, the metrics, the id and the count have been
  // read.
  GFontFaceRecord face;
  GFontInstanceRecord instance;
  std::int32_t escapement = 0;
  std::int32_t char_angle = 0;
  const bool read =
      vel::ReadField(carrier, face.resolution_x) && vel::ReadField(carrier, face.resolution_y) &&
      vel::ReadField(carrier, face.ascender) && vel::ReadField(carrier, face.internal_leading) &&
      vel::ReadField(carrier, face.external_leading) && vel::ReadField(carrier, face.italic) &&
      vel::ReadField(carrier, face.underline) && vel::ReadField(carrier, face.strike_out) &&
      vel::ReadField(carrier, face.weight) && vel::ReadField(carrier, face.char_set) &&
      vel::ReadField(carrier, face.width_scale) && vel::ReadField(carrier, face.height_scale) &&
      vel::ReadField(carrier, face.size) && vel::ReadField(carrier, face.fixed_pitch) &&
      vel::ReadField(carrier, face.family_class) && vel::ReadField(carrier, face.average_width) &&
      vel::ReadField(carrier, face.max_width) && vel::ReadField(carrier, face.first_char) &&
      vel::ReadField(carrier, face.last_char) && vel::ReadField(carrier, face.default_char) &&
      vel::ReadField(carrier, face.break_char) && vel::ReadString(carrier, face.name) &&
      vel::ReadField(carrier, face.vertical) && vel::ReadField(carrier, escapement) &&
      vel::ReadField(carrier, char_angle) && vel::ReadField(carrier, instance.weight) &&
      vel::ReadField(carrier, instance.italic) && vel::ReadField(carrier, instance.underline) &&
      vel::ReadField(carrier, instance.strike_out) && vel::ReadField(carrier, instance.flags);
  if (!read) {
    // The carrier is marked failed so that later readers stop.
    vel::FailCarrier(carrier);
    return;
  }
  GBaseObject* metrics = nullptr;
  if (!vel::RestoreOwnedRecord(carrier, GFontMetrics::ClassId(), metrics)) {
    return;
  }
  std::uint32_t font_id = 0;
  std::uint32_t change_count = 0;
  if (!vel::ReadField(carrier, font_id) || !vel::ReadField(carrier, change_count)) {
    // The restored metrics are owned here until they are assigned, so a failed trailing read must
    // delete them.
    delete metrics;
    vel::FailCarrier(carrier);
    return;
  }
  instance.escapement = GReal(static_cast<int>(escapement));
  instance.char_angle = GReal(static_cast<int>(char_angle));
  face_ = face;
  instance_ = instance;
  // The old metrics are deleted only now, after everything has been read.
  delete metrics_;
  metrics_ = static_cast<GFontMetrics*>(metrics);
  font_id_ = font_id;
  change_count_ = change_count;
}

void GFontImp::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GFontImp::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

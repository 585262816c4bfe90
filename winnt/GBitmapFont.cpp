// GBitmapFont and GBitmapFontImp.
#include "winnt/GBitmapFont.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GOSServices.h"
#include "framework/output/GCharacterBuffer.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GGlyphBitmap.h"
#include "framework/output/fonts/GMemoryBlock.h"

namespace {

GBitmapFontManager* NewManager() {
  GOSServices* services = GetOSServices();
  return services != nullptr ? services->CreateBitmapFontManager() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GBitmapFontImp

GBitmapFontImp::GBitmapFontImp() : manager_(NewManager()) {}

// Each implementation asks the services for its own manager, so two implementations share a glyph
// cache only after Merge has moved one over; without services the manager is null, and every
// method that needs it then answers 0.
GBitmapFontImp::GBitmapFontImp(void* font_object, const GFontFaceRecord& face,
                               const GFontInstanceRecord& instance)
    : GFontImp(font_object, face, instance), manager_(NewManager()) {}

// The implementation owns its manager; Merge hands a manager over with std::exchange, so only one
// implementation ever deletes a given manager.
GBitmapFontImp::~GBitmapFontImp() {
  delete manager_;
}

VEL_DEFINE_CLASS_KINDS(GBitmapFontImp, GFontImp)

RWCollectable* GBitmapFontImp::Create() {
  return new (std::nothrow) GBitmapFontImp;
}

RWCollectable* GBitmapFontImp::CreateInstance() const {
  return Create();
}

std::uint32_t GBitmapFontImp::StoredByteCount() const {
  return GFontImp::StoredByteCount() + vel::kClassVersionSize;
}

bool GBitmapFontImp::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (!GFontImp::IsSameKey(other)) {
    return false;
  }
  const auto* that = static_cast<const GBitmapFontImp*>(other);
  // Two null managers, or one shared manager, count as the same key; a null manager against a
  // non-null one does not, and only two non-null managers reach IsEqual.
  if (manager_ == that->manager_) {
    return true;
  }
  return manager_ != nullptr && that->manager_ != nullptr && manager_->IsEqual(that->manager_);
}

// The base part is read first; the class version word is read only while the carrier is still
// good, and its value is dropped. The manager is not restored, so the one made by the constructor
// stays, without glyphs.
template <typename Carrier>
void GBitmapFontImp::Restore(Carrier& carrier) {
  GFontImp::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GBitmapFontImp::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBitmapFontImp::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Writes in the order Restore reads: the base part, then the version word.
void GBitmapFontImp::SaveContents(RWVirtualOutStream& stream) const {
  GFontImp::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GBitmapFontImp::SaveContents(RWBinaryFile& file) const {
  GFontImp::SaveContents(file);
  vel::WriteClassVersion(file);
}

std::int32_t GBitmapFontImp::FontKind() const {
  return 1;
}

std::uint32_t GBitmapFontImp::EncodingCode() const {
  return GetMetricBlock().char_set;
}

std::uint32_t GBitmapFontImp::GlyphBitmap(std::uint16_t glyph, bool store,
                                          GGlyphMetricsRecord& metrics, GMemoryBlock*& block) {
  // The outputs are cleared first, so without a manager the caller gets a null block and a zeroed
  // record along with the answer 0.
  block = nullptr;
  metrics = GGlyphMetricsRecord{};
  if (manager_ == nullptr) {
    return 0;
  }
  return manager_->GlyphBitmap(GetFontHandle(), glyph, store, metrics, block);
}

std::uint16_t GBitmapFontImp::GlyphOfCode(std::uint32_t code) {
  return static_cast<std::uint16_t>(code);
}

std::uint16_t GBitmapFontImp::GlyphOfCharacter(std::uint16_t character) {
  return character;
}

std::int32_t GBitmapFontImp::MapString(const GTextString& text, GCharacterBuffer& glyphs) {
  const std::uint32_t length = text.GetLength();
  GCharacterBuffer mapped = GCharacterBuffer::Zeros(2, length);
  // An empty buffer for a non-empty text means the buffer could not be made; an empty text gives
  // an empty buffer and the answer 1.
  if (length != 0 && mapped.IsEmpty()) {
    return 0;
  }
  const std::uint32_t kind = text.GetEncoding();
  const bool glyph_codes = kind == 1 || kind == 3;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint16_t code = text.GetCharAt(i);
    (void)mapped.Set(i, glyph_codes ? code : GlyphOfCode(code));
  }
  // The caller's buffer is replaced only on success, so a failed call leaves it unchanged.
  glyphs = std::move(mapped);
  return 1;
}

std::int32_t GBitmapFontImp::MapRange(std::uint16_t first, std::uint16_t last,
                                      GCharacterBuffer& glyphs) {
  if (last < first) {
    return 0;
  }
  // The count is formed in 32 bits, so the full range fits: first 0 and last 0xFFFF give 65536
  // entries, and first 32 and last 126 give 95.
  const std::uint32_t count = static_cast<std::uint32_t>(last - first) + 1;
  GCharacterBuffer mapped = GCharacterBuffer::Zeros(2, count);
  if (mapped.IsEmpty()) {
    return 0;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    (void)mapped.Set(i, GlyphOfCharacter(static_cast<std::uint16_t>(first + i)));
  }
  glyphs = std::move(mapped);
  return 1;
}

// The encoding value is not used, and the glyph is cut to 16 bits before the fetch.
std::int32_t GBitmapFontImp::DownloadCode(std::uint32_t glyph, std::uint32_t /*value*/) {
  if (manager_ == nullptr) {
    return 0;
  }
  const auto index = static_cast<std::uint16_t>(glyph);
  // Comparing the glyph count before and after the fetch tells whether a new node was kept; only
  // then is Touch called, so a glyph already in the cache does not mark the implementation.
  const std::uint32_t before = manager_->GlyphCount();
  GGlyphMetricsRecord metrics;
  GMemoryBlock* block = nullptr;
  (void)GlyphBitmap(index, true, metrics, block);
  // The block is the caller's copy, and the cache keeps its own bytes, so it is dropped at once.
  delete block;
  if (manager_->GlyphCount() > before) {
    (void)Touch();
  }
  // Success is judged by the cache and not by the byte count. An empty glyph such as a space
  // answers 1 once kept, while a glyph that could not be kept for lack of memory answers 0.
  return manager_->FindGlyph(index) != nullptr ? 1 : 0;
}

std::int32_t GBitmapFontImp::DownloadGlyphs(const void* glyphs, std::uint32_t flags) {
  const auto* text = static_cast<const GTextString*>(glyphs);
  // With bit 0 clear, or without text, nothing is fetched and the answer is 1.
  if ((flags & 1) == 0 || text == nullptr) {
    return 1;
  }
  for (std::uint32_t i = 0; i < text->GetLength(); ++i) {
    // The loop stops at the first failure; glyphs fetched before it stay in the cache.
    if (DownloadCode(text->GetCharAt(i), text->GetEncoding()) == 0) {
      return 0;
    }
  }
  return 1;
}

void GBitmapFontImp::Merge(GFontImp& other) {
  GFontImp::Merge(other);
  auto* that = dynamic_cast<GBitmapFontImp*>(&other);
  // With that == this, deleting manager_ and then taking that->manager_ would leave a deleted
  // manager in place. A non-bitmap implementation keeps this one's manager.
  if (that == nullptr || that == this) {
    return;
  }
  delete manager_;
  manager_ = std::exchange(that->manager_, nullptr);
}

std::int32_t GBitmapFontImp::CodeBitmap(std::uint32_t code, void* out) {
  auto* bitmap = static_cast<GGlyphBitmap*>(out);
  if (bitmap == nullptr || manager_ == nullptr) {
    return 0;
  }
  const std::uint16_t glyph = GlyphOfCode(code);
  GGlyphMetricsRecord metrics;
  GMemoryBlock* block = nullptr;
  const std::uint32_t before = manager_->GlyphCount();
  const std::uint32_t size = GlyphBitmap(glyph, true, metrics, block);
  // The unique_ptr frees the caller's copy of the bytes on every return below.
  std::unique_ptr<GMemoryBlock> held(block);
  if (manager_->GlyphCount() > before) {
    (void)Touch();
  }
  // Fails only when the glyph is neither kept nor produced bytes; a kept empty glyph still answers
  // 1, with zero sizes.
  if (manager_->FindGlyph(glyph) == nullptr && size == 0) {
    return 0;
  }
  *bitmap = GGlyphBitmap{};
  // metrics.width is the row stride × 8, so dividing by 8 gives the stride. For example, a glyph
  // 10 pixels wide has a 4-byte stride, a metric width of 32 and a pitch of 4.
  const std::int32_t pitch = metrics.width / 8;
  bitmap->height = metrics.height;
  bitmap->pitch = pitch;
  bitmap->left = metrics.origin_x;
  bitmap->top = metrics.origin_y;
  // The bitmap's width is its row stride; the rows' spare bits are zero.
  bitmap->width = metrics.width;
  // Bytes are copied only when the block holds pitch × height of them, for example 4 × 12 = 48
  // bytes. Otherwise the bitmap is reported empty, keeping its origin.
  if (pitch > 0 && metrics.height > 0 && held != nullptr &&
      held->GetSize() >= static_cast<std::uint32_t>(pitch) * static_cast<std::uint32_t>(metrics.height)) {
    const std::uint8_t* data = held->GetData();
    bitmap->bits.assign(data, data + static_cast<std::size_t>(pitch) * metrics.height);
  } else {
    bitmap->width = 0;
    bitmap->height = 0;
    bitmap->pitch = 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// GBitmapFont

GBitmapFont::GBitmapFont(FONTOBJ* font, const GFontFaceRecord& face,
                         const GFontInstanceRecord& instance, GRenderDevice* device)
    : GFont(new (std::nothrow) GBitmapFontImp(font, face, instance), device) {}

VEL_DEFINE_CLASS(GBitmapFont, GFont)

std::uint32_t GBitmapFont::StoredByteCount() const {
  return GFont::StoredByteCount() + vel::kClassVersionSize;
}

std::uint32_t GBitmapFont::EncodingCode() const {
  // Forwards to the implementation; a font without one answers 0.
  return GetImplementation() != nullptr ? GetImplementation()->EncodingCode() : 0;
}

std::int32_t GBitmapFont::FontKind() const {
  return GetImplementation() != nullptr ? GetImplementation()->FontKind() : 0;
}

template <typename Carrier>
void GBitmapFont::Restore(Carrier& carrier) {
  GFont::RestoreContents(carrier);
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GBitmapFont::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GBitmapFont::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GBitmapFont::SaveContents(RWVirtualOutStream& stream) const {
  GFont::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GBitmapFont::SaveContents(RWBinaryFile& file) const {
  GFont::SaveContents(file);
  vel::WriteClassVersion(file);
}

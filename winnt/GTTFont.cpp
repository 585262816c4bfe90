// GTTFont and GTTFontImp.
#include "winnt/GTTFont.h"

#include <new>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GTTFontFile.h"
#include "framework/output/fonts/GTTFontPool.h"

// ---------------------------------------------------------------------------------------------
// GTTFontImp

GTTFontImp::GTTFontImp(void* font_object, const GFontFaceRecord& face,
                       const GFontInstanceRecord& instance)
    : GBitmapFontImp(font_object, face, instance) {
  // A file is asked for only when the process pool exists and a font object was given. Otherwise
  // file_ stays null, and every TrueType read below answers 0.
  if (GTTFontPool* pool = GTTFontPool::Instance(); pool != nullptr && font_object != nullptr) {
    file_ = pool->OpenFontFile(font_object);
  }
}

GTTFontImp::~GTTFontImp() {
  // Deleting the pointer is how the implementation lets go of its pooled file. Default-made and
  // restored implementations hold null, and deleting null does nothing.
  delete file_;
}

VEL_DEFINE_CLASS_KINDS(GTTFontImp, GBitmapFontImp)

RWCollectable* GTTFontImp::Create() {
  // The nothrow form returns null when memory is short instead of throwing, so callers must check
  // the result.
  return new (std::nothrow) GTTFontImp;
}

RWCollectable* GTTFontImp::CreateInstance() const {
  return Create();
}

std::uint32_t GTTFontImp::StoredByteCount() const {
  return GBitmapFontImp::StoredByteCount() + vel::kClassVersionSize;
}

bool GTTFontImp::IsSameKey(const GBaseObject* other) const {
  // Comparing an object with itself skips both the base comparison and the file comparison.
  if (other == this) {
    return true;
  }
  if (!GBitmapFontImp::IsSameKey(other)) {
    return false;
  }
  // This line is reached only after the base check has passed. The downcast depends on that check
  // having ruled out objects of other classes.
  const auto* that = static_cast<const GTTFontImp*>(other);
  // The same pointer counts as equal, and that includes both being null. Two implementations
  // without files then compare by their bitmap parts alone.
  if (file_ == that->file_) {
    return true;
  }
  // When only one side has a file they differ. When both do, the files' own IsEqual decides.
  return file_ != nullptr && that->file_ != nullptr && file_->IsEqual(that->file_);
}

template <typename Carrier>
void GTTFontImp::Restore(Carrier& carrier) {
  GBitmapFontImp::RestoreContents(carrier);
  // The version word is read only after a good base restore, and its value is discarded.
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GTTFontImp::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTTFontImp::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GTTFontImp::SaveContents(RWVirtualOutStream& stream) const {
  GBitmapFontImp::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GTTFontImp::SaveContents(RWBinaryFile& file) const {
  GBitmapFontImp::SaveContents(file);
  vel::WriteClassVersion(file);
}

std::int32_t GTTFontImp::FontKind() const {
  return 3;
}

std::int32_t GTTFontImp::DownloadGlyphs(const void* glyphs, std::uint32_t flags) {
  const auto* text = static_cast<const GTextString*>(glyphs);
  // Without bit 1 (value 2) in the flags, or without a text, nothing is downloaded and success (1)
  // is reported.
  if ((flags & 2) == 0 || text == nullptr) {
    return 1;
  }
  std::int32_t result = 1;
  // The loop does not stop at a failure, so every code is attempted. For codes A, B and C where
  // only B fails, A and C are still downloaded and the result is 0.
  for (std::uint32_t i = 0; i < text->GetLength(); ++i) {
    if (DownloadCode(text->GetCharAt(i), text->GetEncoding()) == 0) {
      result = 0;
    }
  }
  return result;
}

std::uint16_t GTTFontImp::GlyphOfCode(std::uint32_t code) {
  const std::uint32_t encoding = EncodingCode();
  // For encodings 1 and 3 the code is cut to 16 bits and used as the glyph itself. Without a file
  // the same happens, because there is no character map to consult.
  if (encoding == 1 || encoding == 3 || file_ == nullptr) {
    return static_cast<std::uint16_t>(code);
  }
  // The flag is true only when the metric block's vertical field is exactly 1.
  return MapCharToGlyph(GetMetricBlock().vertical == 1, static_cast<std::uint16_t>(code),
                        encoding);
}

std::uint16_t GTTFontImp::GlyphOfCharacter(std::uint16_t character) {
  const std::uint32_t encoding = EncodingCode();
  // Encoding 1 is looked up as character set 16, which is Unicode. Every other encoding, 3
  // included, is passed through unchanged, so this method differs from GlyphOfCode for encoding 3.
  return MapCharToGlyph(GetMetricBlock().vertical == 1, character, encoding == 1 ? 16 : encoding);
}

int GTTFontImp::CheckFile() {
  // With no pooled file the check fails with 0.
  return file_ != nullptr ? file_->HasRequiredTables(GetFontHandle()) : 0;
}

std::uint32_t GTTFontImp::ReadTableData(std::uint32_t index, std::uint32_t offset, bool cache,
                                        std::uint8_t* buffer, std::uint32_t length) {
  return file_ != nullptr ? file_->ReadTableData(GetFontHandle(), index, offset, cache, buffer,
                                                 length)
                          : 0;
}

std::uint32_t GTTFontImp::GetTable(std::uint32_t index, bool cache, GMemoryBlock*& block) {
  // The out-block is cleared before the call, so a caller never sees a stale pointer when there is
  // no file.
  block = nullptr;
  return file_ != nullptr ? file_->GetTable(GetFontHandle(), index, cache, block) : 0;
}

std::uint32_t GTTFontImp::GetTableSize(std::uint32_t index) {
  return file_ != nullptr ? file_->GetTableSize(GetFontHandle(), index) : 0;
}

std::uint32_t GTTFontImp::GetGlyphData(bool cache, std::uint16_t glyph, GMemoryBlock*& block) {
  // The out-block is cleared first here for the same reason as in GetTable.
  block = nullptr;
  return file_ != nullptr ? file_->GetGlyphData(GetFontHandle(), cache, glyph, block) : 0;
}

std::uint16_t GTTFontImp::MapCharToGlyph(bool vertical, std::uint16_t code,
                                         std::uint32_t char_set) {
  // Without a file every character maps to glyph 0.
  return file_ != nullptr ? file_->MapCharToGlyph(GetFontHandle(), vertical, code, char_set) : 0;
}

int GTTFontImp::CacheGlyph(std::uint16_t glyph) {
  return file_ != nullptr ? file_->CacheGlyph(GetFontHandle(), glyph) : 0;
}

int GTTFontImp::GetNumGlyphs(std::uint16_t& count) {
  return file_ != nullptr ? file_->GetNumGlyphs(GetFontHandle(), count) : 0;
}

int GTTFontImp::GetTypoDescender(std::int16_t& descender) {
  return file_ != nullptr ? file_->GetTypoDescender(GetFontHandle(), descender) : 0;
}

int GTTFontImp::GetHMetrics(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& bearing) {
  return file_ != nullptr ? file_->GetHMetrics(GetFontHandle(), glyph, advance, bearing) : 0;
}

int GTTFontImp::GetVMetrics(std::uint16_t glyph, std::uint16_t& advance, std::int16_t& bearing) {
  return file_ != nullptr ? file_->GetVMetrics(GetFontHandle(), glyph, advance, bearing) : 0;
}

// ---------------------------------------------------------------------------------------------
// GTTFont

GTTFont::GTTFont(FONTOBJ* font, const GFontFaceRecord& face, const GFontInstanceRecord& instance,
                 GRenderDevice* device)
    : GBitmapFont(new (std::nothrow) GTTFontImp(font, face, instance), device) {}

VEL_DEFINE_CLASS(GTTFont, GBitmapFont)

std::uint32_t GTTFont::StoredByteCount() const {
  return GBitmapFont::StoredByteCount() + vel::kClassVersionSize;
}

int GTTFont::CheckFile() const {
  // The base class hands back its implementation through a general pointer. The dynamic_cast turns
  // both null and a non-TrueType implementation into a 0 result.
  auto* implementation = dynamic_cast<GTTFontImp*>(GetImplementation());
  return implementation != nullptr ? implementation->CheckFile() : 0;
}

template <typename Carrier>
void GTTFont::Restore(Carrier& carrier) {
  GBitmapFont::RestoreContents(carrier);
  // The version word is read only when the base restore succeeded, and its value is discarded.
  if (vel::CarrierGood(carrier)) {
    (void)vel::ReadClassVersion(carrier);
  }
}

void GTTFont::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTTFont::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GTTFont::SaveContents(RWVirtualOutStream& stream) const {
  GBitmapFont::SaveContents(stream);
  vel::WriteClassVersion(stream);
}

void GTTFont::SaveContents(RWBinaryFile& file) const {
  GBitmapFont::SaveContents(file);
  vel::WriteClassVersion(file);
}

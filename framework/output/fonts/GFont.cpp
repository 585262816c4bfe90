// GFont.
#include "framework/output/fonts/GFont.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/output/fonts/FontDevices.h"
#include "framework/output/fonts/GDownloadedFont.h"
#include "framework/output/fonts/GFontDatabase.h"
#include "framework/output/fonts/GFontImp.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// These are shared empty records for fonts without an implementation, so GetMetricBlock and
// GetTransform hand back a reference in either case.
const GFontFaceRecord& EmptyFace() {
  static const GFontFaceRecord kEmpty;
  return kEmpty;
}

const GFontInstanceRecord& EmptyInstance() {
  static const GFontInstanceRecord kEmpty;
  return kEmpty;
}

}  // namespace

VEL_DEFINE_ABSTRACT_CLASS(GFont, GBaseObject)

GFont::GFont(GFontImp* implementation, GRenderDevice* device)
    : implementation_(implementation), device_(device) {
  // A GFont holding an implementation owns one font reference on it. That reference is given back
  // in DropImplementation.
  if (implementation_ != nullptr) {
    implementation_->AddFontReference();
  }
}

GFont::GFont(const GFont& other)
    : GBaseObject(other), implementation_(other.implementation_), device_(other.device_) {
  if (implementation_ != nullptr) {
    implementation_->AddFontReference();
  }
}

GFont& GFont::operator=(const GFont& other) {
  if (&other == this) {
    return *this;
  }
  GBaseObject::operator=(other);
  // The new reference is taken before the old one is dropped. Assigning a font that shares this
  // font's implementation therefore goes 1 → 2 → 1 instead of reaching 0 and deleting it in
  // between.
  if (other.implementation_ != nullptr) {
    other.implementation_->AddFontReference();
  }
  DropImplementation();
  implementation_ = other.implementation_;
  device_ = other.device_;
  return *this;
}

GFont::~GFont() {
  DropImplementation();
}

void GFont::DropImplementation() {
  // The implementation is deleted only when the drop leaves no references. The pointer is cleared
  // either way, so a second call (the destructor after a failed Restore) does nothing.
  if (implementation_ != nullptr && implementation_->DropFontReference() <= 0) {
    delete implementation_;
  }
  implementation_ = nullptr;
}

bool GFont::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto& that = static_cast<const GFont&>(*other);
  // Two fonts sharing one implementation, or both without one, have the same key. If one has an
  // implementation and the other has none, the check below answers false.
  if (implementation_ == that.implementation_) {
    return true;
  }
  return implementation_ != nullptr && that.implementation_ != nullptr &&
         implementation_->IsSameKey(that.implementation_);
}

const GFontFaceRecord& GFont::GetMetricBlock() const {
  return implementation_ != nullptr ? implementation_->GetMetricBlock() : EmptyFace();
}

const GFontInstanceRecord& GFont::GetTransform() const {
  return implementation_ != nullptr ? implementation_->GetTransform() : EmptyInstance();
}

GAngle GFont::GetCharAngle() const {
  return implementation_ != nullptr ? implementation_->GetCharAngle() : GAngle();
}

std::int32_t GFont::MapString(const GTextString& text, GCharacterBuffer& glyphs) {
  return implementation_ != nullptr ? implementation_->MapString(text, glyphs) : 0;
}

std::int32_t GFont::MapRange(std::uint16_t first, std::uint16_t last, GCharacterBuffer& glyphs) {
  return implementation_ != nullptr ? implementation_->MapRange(first, last, glyphs) : 0;
}

std::int32_t GFont::CodeMetrics(std::uint32_t code, void* out) {
  return implementation_ != nullptr ? implementation_->CodeMetrics(code, out) : 0;
}

std::int32_t GFont::CodeBitmap(std::uint32_t code, void* out) {
  return implementation_ != nullptr ? implementation_->CodeBitmap(code, out) : 0;
}

GDownloadedFont* GFont::GetDownloadedFont() const {
  return implementation_ != nullptr ? implementation_->GetDownloadedFont() : nullptr;
}

// Without an implementation the handle has nowhere to go, so it is deleted here and null is
// answered.
GDownloadedFont* GFont::SetDownloadedFont(GDownloadedFont* font) {
  if (implementation_ == nullptr) {
    delete font;
    return nullptr;
  }
  return implementation_->SetDownloadedFont(font);
}

GDownloadedFont* GFont::TakeDownloadedFont() {
  return implementation_ != nullptr ? implementation_->TakeDownloadedFont() : nullptr;
}

std::uint32_t GFont::AddUsedGlyphs(const GTextString& text) {
  return implementation_ != nullptr ? implementation_->AddUsedGlyphs(text) : 0;
}

std::int32_t GFont::EnsureDownloaded(const void* glyphs, std::uint32_t flags) {
  return implementation_ != nullptr ? implementation_->EnsureDownloaded(glyphs, flags) : 0;
}

GRenderDevice* GFont::SetDevice(GRenderDevice* device) {
  GRenderDevice* old = device_;
  device_ = device;
  return old;
}

// Unlike DropImplementation, this leaves the pointer and the reference count as they are. The font
// still holds the implementation it answers.
GFontImp* GFont::DetachImplementation() {
  if (implementation_ != nullptr) {
    implementation_->ClearFontHandle();
  }
  return implementation_;
}

std::uint32_t GFont::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + 16;
}

template <typename Carrier>
void GFont::Save(Carrier& carrier) const {
  // Save writes the base contents, class version, device cookie, font id and change count in the
  // order Restore reads them. A font without an implementation writes kNoFontId in both the id and
  // the count slots.
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, vel::RenderDeviceCookie(device_));
  if (implementation_ == nullptr) {
    vel::WriteField(carrier, kNoFontId);
    vel::WriteField(carrier, kNoFontId);
    return;
  }
  vel::WriteField(carrier, implementation_->GetFontId());
  vel::WriteField(carrier, implementation_->GetChangeCount());
  // The next font file carries the implementation, so that the font is found again when the
  // command is read back.
  implementation_->MarkForSave();
  // If the device's table does not yet hold this id, Add gives the table its own reference. The
  // marked implementation then outlives this font until a font file is written.
  if (GFontDatabase* table = vel::RenderDeviceFontTable(device_)) {
    (void)table->Add(implementation_);
  }
}

void GFont::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GFont::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GFont::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // If the base contents left the carrier failed, or the version is rejected, this font keeps its
  // old implementation and device.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint32_t cookie = 0;
  std::uint32_t font_id = 0;
  std::uint32_t change_count = 0;
  // A short read fails the carrier and returns before anything is dropped, so the font keeps its
  // previous implementation.
  if (!vel::ReadField(carrier, cookie) || !vel::ReadField(carrier, font_id) ||
      !vel::ReadField(carrier, change_count)) {
    vel::FailCarrier(carrier);
    return;
  }
  // The old implementation is dropped before the lookup. If the device, its table or the id is not
  // found, the font ends with no implementation and its getters answer the empty records.
  DropImplementation();
  device_ = vel::FindRenderDevice(cookie);
  GFontDatabase* table = vel::RenderDeviceFontTable(device_);
  if (table != nullptr && font_id != kNoFontId) {
    // Find answers null when the table's copy knows less than was saved. For example, a saved
    // count of 5 against a held count of 3 leaves the font without an implementation instead of a
    // stale one.
    implementation_ = table->Find(font_id, change_count);
  }
}

void GFont::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GFont::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

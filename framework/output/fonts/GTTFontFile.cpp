// GTTFontFile.
#include "framework/output/fonts/GTTFontFile.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

// Takes a share of `reader`: its reference count rises by one under the reader's own lock, so
// holders on other threads see a consistent count. A null reader is held as none and counts
// nothing. LetGo gives the share back.
GTTFontFile::GTTFontFile(GTTFontPool* pool, GTTFontReader* reader)
    : reader_(reader), pool_(pool) {
  if (reader_ != nullptr) {
    reader_->Lock();
    reader_->SetReferenceCount(static_cast<std::int16_t>(reader_->GetReferenceCount() + 1));
    reader_->Unlock();
  }
}

// Delegating to the two-pointer constructor makes the copy a second counted holder of the same
// reader. Only then is the base part copied.
GTTFontFile::GTTFontFile(const GTTFontFile& other)
    : GTTFontFile(other.pool_, other.reader_) {
  GBaseObject::operator=(other);
}

GTTFontFile::~GTTFontFile() {
  LetGo();
}

// reader_ is cleared first, so a second call (the destructor after Restore has already let go)
// finds nothing to release. With a pool, the pool takes the share back. Without one, the count
// drops under the reader's lock and the reader is deleted at zero or below. With two holders, the
// first call takes 2 to 1 and keeps the reader; the second takes 1 to 0 and deletes it.
void GTTFontFile::LetGo() {
  GTTFontReader* reader = reader_;
  reader_ = nullptr;
  if (reader == nullptr) {
    return;
  }
  if (pool_ != nullptr) {
    (void)pool_->Release(reader);
    return;
  }
  reader->Lock();
  const auto count = static_cast<std::int16_t>(reader->GetReferenceCount() - 1);
  reader->SetReferenceCount(count);
  reader->Unlock();
  if (count <= 0) {
    // The reader is unlocked before this delete because its destructor deletes the semaphore it
    // would still be holding.
    delete reader;
  }
}

VEL_DEFINE_CLASS(GTTFontFile, GBaseObject)

bool GTTFontFile::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  // The readers are compared only once the class and base key agree. One pointer for both is a
  // match, and one null reader against one present is a mismatch. Otherwise the readers' own keys
  // decide, with both readers held locked.
  GTTFontReader* a = reader_;
  GTTFontReader* b = static_cast<const GTTFontFile*>(other)->reader_;
  if (a == b) {
    return true;
  }
  if (a == nullptr || b == nullptr) {
    return false;
  }
  // Two readers are locked in address order, so that two comparisons never wait on each other.
  GTTFontReader* first = a < b ? a : b;
  GTTFontReader* second = a < b ? b : a;
  first->Lock();
  second->Lock();
  const bool same = a->IsSameKey(b);
  second->Unlock();
  first->Unlock();
  return same;
}

// Runs `call` on the reader while holding its lock and returns its result. A file without a reader
// returns `fallback`, which every forwarding method below sets to 0.
template <typename Result, typename Call>
Result GTTFontFile::Locked(Result fallback, Call call) {
  if (reader_ == nullptr) {
    return fallback;
  }
  reader_->Lock();
  const Result result = call(*reader_);
  reader_->Unlock();
  return result;
}

int GTTFontFile::HasRequiredTables(GTTFontHandle font) {
  return Locked(0, [&](GTTFontReader& r) { return r.HasRequiredTables(font); });
}

std::uint32_t GTTFontFile::ReadTableData(GTTFontHandle font, std::uint32_t index,
                                         std::uint32_t offset, bool cache, std::uint8_t* buffer,
                                         std::uint32_t length) {
  return Locked(std::uint32_t{0}, [&](GTTFontReader& r) {
    return r.ReadTableData(font, index, offset, cache, buffer, length);
  });
}

std::uint32_t GTTFontFile::GetTable(GTTFontHandle font, std::uint32_t index, bool cache,
                                    GMemoryBlock*& block) {
  // The out block is cleared first, so a file without a reader leaves it null rather than stale.
  block = nullptr;
  return Locked(std::uint32_t{0},
                [&](GTTFontReader& r) { return r.GetTable(font, index, cache, block); });
}

std::uint32_t GTTFontFile::GetTableSize(GTTFontHandle font, std::uint32_t index) {
  return Locked(std::uint32_t{0}, [&](GTTFontReader& r) { return r.GetTableSize(font, index); });
}

std::uint32_t GTTFontFile::GetGlyphData(GTTFontHandle font, bool cache, std::uint16_t glyph,
                                        GMemoryBlock*& block) {
  block = nullptr;
  return Locked(std::uint32_t{0},
                [&](GTTFontReader& r) { return r.GetGlyphData(font, cache, glyph, block); });
}

std::uint16_t GTTFontFile::MapCharToGlyph(GTTFontHandle font, bool vertical, std::uint16_t code,
                                          std::uint32_t char_set) {
  return Locked(std::uint16_t{0}, [&](GTTFontReader& r) {
    return r.MapCharToGlyph(font, vertical, code, char_set);
  });
}

int GTTFontFile::CacheGlyph(GTTFontHandle font, std::uint16_t glyph) {
  return Locked(0, [&](GTTFontReader& r) { return r.CacheGlyph(font, glyph); });
}

int GTTFontFile::Preload(GTTFontHandle font, std::uint32_t char_set) {
  return Locked(0, [&](GTTFontReader& r) { return r.Preload(font, char_set); });
}

int GTTFontFile::GetNumGlyphs(GTTFontHandle font, std::uint16_t& count) {
  return Locked(0, [&](GTTFontReader& r) { return r.GetNumGlyphs(font, count); });
}

int GTTFontFile::GetTypoDescender(GTTFontHandle font, std::int16_t& descender) {
  return Locked(0, [&](GTTFontReader& r) { return r.GetTypoDescender(font, descender); });
}

int GTTFontFile::GetHMetrics(GTTFontHandle font, std::uint16_t glyph, std::uint16_t& advance,
                             std::int16_t& bearing) {
  return Locked(0, [&](GTTFontReader& r) { return r.GetHMetrics(font, glyph, advance, bearing); });
}

int GTTFontFile::GetVMetrics(GTTFontHandle font, std::uint16_t glyph, std::uint16_t& advance,
                             std::int16_t& bearing) {
  return Locked(0, [&](GTTFontReader& r) { return r.GetVMetrics(font, glyph, advance, bearing); });
}

std::int32_t GTTFontFile::PlatformOperation1(GTTFontHandle font, std::uint32_t first,
                                             std::uint32_t second, void* data) {
  return Locked(std::int32_t{0}, [&](GTTFontReader& r) {
    return r.PlatformOperation1(font, first, second, data);
  });
}

std::int32_t GTTFontFile::PlatformOperation2(GTTFontHandle font, std::uint32_t first,
                                             std::uint32_t second, void* data) {
  return Locked(std::int32_t{0}, [&](GTTFontReader& r) {
    return r.PlatformOperation2(font, first, second, data);
  });
}

// Records `owner` once in the reader's save requests; a repeated owner is not listed twice. The
// reader then goes to the pool, and the pool's answer is returned. The result is 0 with no reader
// or no pool, but the request is still recorded when only the pool is missing.
int GTTFontFile::RequestSave(std::uint32_t owner) {
  if (reader_ == nullptr) {
    return 0;
  }
  reader_->Lock();
  (void)reader_->AddSaveRequest(owner);
  reader_->Unlock();
  return pool_ != nullptr ? pool_->Add(reader_) : 0;
}

// The 12 bytes must cover what Save writes after the base part: the class version and the two
// 32-bit fields. Any change to Save changes this count.
std::uint32_t GTTFontFile::StoredByteCount() const {
  return GBaseObject::StoredByteCount() + 12;
}

template <typename Carrier>
void GTTFontFile::Save(Carrier& carrier) const {
  // kNoReader in both fields marks a file with no reader, which Restore recognises and leaves
  // without one. The id and change count are taken under the reader's lock.
  std::uint32_t font_id = kNoReader;
  std::uint32_t change_count = kNoReader;
  if (reader_ != nullptr) {
    reader_->Lock();
    font_id = reader_->GetFontId();
    change_count = reader_->GetChangeCount();
    reader_->Unlock();
  }
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, font_id);
  vel::WriteField(carrier, change_count);
}

template <typename Carrier>
void GTTFontFile::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::uint32_t font_id = 0;
  std::uint32_t change_count = 0;
  if (!vel::ReadField(carrier, font_id) || !vel::ReadField(carrier, change_count)) {
    vel::FailCarrier(carrier);
    return;
  }
  // The current reader is given back only after both fields have been read, so a short or failed
  // carrier leaves the file holding what it held. The pool then becomes the shared instance, and
  // the reader becomes whatever that pool finds for this id and change count.
  LetGo();
  pool_ = GTTFontPool::Instance();
  if (pool_ == nullptr || (font_id == kNoReader && change_count == kNoReader)) {
    return;
  }
  reader_ = pool_->Lookup(font_id, change_count);
}

// All four entry points go through the same templates, so a stream and a binary file carry the
// same fields in the same order.
void GTTFontFile::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GTTFontFile::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GTTFontFile::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GTTFontFile::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

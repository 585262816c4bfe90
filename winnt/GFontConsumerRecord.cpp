// The consumer records of engine font objects.
#include "winnt/GFontConsumerRecord.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "winnt/GFontUsageRegistry.h"
#include "winnt/GTTFontKey.h"
#include "winnt/SfntDirectory.h"

namespace {

// Makes and frees records; readers load pvConsumer without it.
std::mutex& RecordsLock() {
  // A function-local static, constructed once even when the first calls come from several threads
  // at the same time.
  static std::mutex lock;
  return lock;
}

// Gives atomic access to the engine's plain pvConsumer field without changing its declared type.
std::atomic_ref<PVOID> ConsumerOf(FONTOBJ* font) {
  return std::atomic_ref<PVOID>(font->pvConsumer);
}

}  // namespace

GFontConsumerRecord::~GFontConsumerRecord() {
  delete[] char_table;
  delete[] second_buffer;
}

// The old table is freed before the copy, so on failure the record holds no table. The length word
// counts itself: table[0] == 3 copies three words, the length and two entries.
bool GFontConsumerRecord::CopyCharTable(const std::uint16_t* table) {
  delete[] char_table;
  char_table = nullptr;
  if (table == nullptr || table[0] == 0) {
    return true;
  }
  char_table = new (std::nothrow) std::uint16_t[table[0]];
  if (char_table == nullptr) {
    return false;
  }
  std::memcpy(char_table, table, sizeof(std::uint16_t) * table[0]);
  return true;
}

GFontConsumerRecord::FileView GFontConsumerRecord::TrueTypeFile() const {
  std::lock_guard<std::mutex> hold(file_lock_);
  return FileView{file_view, file_size, face_offset};
}

// A null view gets size 0, so a reader that bounds its reads by the size reads nothing.
void GFontConsumerRecord::SetTrueTypeFile(const std::uint8_t* view, std::uint32_t size) {
  std::lock_guard<std::mutex> hold(file_lock_);
  file_view = view;
  file_size = view != nullptr ? size : 0;
}

namespace vel {

GFontConsumerRecord* ConsumerRecordOf(FONTOBJ* font) {
  if (font == nullptr) {
    return nullptr;
  }
  // The acquire load pairs with the release store in MakeConsumerRecord, so a caller that sees the
  // pointer also sees the filled fields.
  return static_cast<GFontConsumerRecord*>(ConsumerOf(font).load(std::memory_order_acquire));
}

// Writes the fields without the record's lock; in MakeConsumerRecord it runs on a record that is
// not yet published through pvConsumer.
void FillTrueTypeView(FONTOBJ* font, GFontConsumerRecord& record) {
  ULONG size = 0;
  const auto* view = static_cast<const std::uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  record.file_view = view;
  record.file_size = view != nullptr ? size : 0;
  record.face_offset = 0;
  if (view == nullptr) {
    return;
  }
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  const std::u16string face = ifi != nullptr ? IfiName(ifi, ifi->dpwszFaceName, true) : u"";
  // The offset stays 0 when no face matches the name or the lookup fails; a missing IFIMETRICS
  // gives an empty name.
  std::uint32_t offset = 0;
  if (sfnt::FaceOffsetByName(sfnt::ByteView(view, record.file_size), face, offset)) {
    record.face_offset = offset;
  }
}

void RefreshTrueTypeView(FONTOBJ* font, GFontConsumerRecord& record) {
  if (font == nullptr || (font->flFontType & FO_TYPE_TRUETYPE) == 0) {
    return;
  }
  ULONG size = 0;
  const auto* view = static_cast<const std::uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  record.SetTrueTypeFile(view, size);
}

GFontConsumerRecord* MakeConsumerRecord(FONTOBJ* font,
                                        const std::function<void(GFontConsumerRecord&)>& fill) {
  if (font == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(RecordsLock());
  // Checked again under the lock, so two DCs meeting a new font make one record; an existing
  // record is returned without running fill.
  if (auto* record = ConsumerRecordOf(font)) {
    return record;
  }
  auto* record = new (std::nothrow) GFontConsumerRecord;
  if (record == nullptr) {
    return nullptr;
  }
  if ((font->flFontType & FO_TYPE_TRUETYPE) != 0) {
    FillTrueTypeView(font, *record);
  }
  if (fill) {
    fill(*record);
  }
  ConsumerOf(font).store(record, std::memory_order_release);
  return record;
}

void DestroyConsumerRecord(FONTOBJ* font) {
  if (font == nullptr) {
    return;
  }
  GFontConsumerRecord* record = nullptr;
  {
    std::lock_guard<std::mutex> hold(RecordsLock());
    record = static_cast<GFontConsumerRecord*>(
        ConsumerOf(font).exchange(nullptr, std::memory_order_acq_rel));
  }
  // A second call finds null and deletes nothing.
  delete record;
}

void ReleaseEngineFont(FONTOBJ* font) {
  if (font == nullptr) {
    return;
  }
  if (GFontUsageRegistry* registry = GFontUsageRegistry::Existing()) {
    (void)registry->Release(FontKeyOf(font));
  }
  DestroyConsumerRecord(font);
}

}  // namespace vel

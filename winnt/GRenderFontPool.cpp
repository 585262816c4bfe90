// GRenderFontPool.
#include "winnt/GRenderFontPool.h"

#include <new>

#include "framework/output/fonts/GTTFontFile.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/GTTFontFileNT.h"

namespace {

// Gives back the reference that Lookup added (the new handle holds its own).
void DropLookupReference(GTTFontReader& reader) {
  reader.Lock();
  reader.SetReferenceCount(static_cast<std::int16_t>(reader.GetReferenceCount() - 1));
  reader.Unlock();
}

}  // namespace

GTTFontFile* GRenderFontPool::OpenFontFile(void* font_object) {
  auto* font = static_cast<FONTOBJ*>(font_object);
  if (font == nullptr) {
    return nullptr;
  }
  const GFontConsumerRecord* record = vel::ConsumerRecordOf(font);
  // Faces of one family, weight and slant in different files (or collection faces) stay apart.
  const GFontConsumerRecord::FileView view =
      record != nullptr ? record->TrueTypeFile() : GFontConsumerRecord::FileView{};
  const std::uint32_t value = view.size ^ view.face_offset;
  const GTTFontKey key = GTTFontKey::Of(font, value);
  std::lock_guard<std::mutex> hold(mutex_);
  auto known = ids_.find(key);
  if (known != ids_.end()) {
    if (GTTFontReader* reader = Lookup(known->second, 0)) {
      auto* same = dynamic_cast<GTTFontFileNT*>(reader);
      if (same != nullptr && same->GetKey() == key) {
        GTTFontFile* file = NewFontFile(reader);
        DropLookupReference(*reader);
        return file;
      }
      // The pool was reset since, and the id now names another reader.
      DropLookupReference(*reader);
    }
    ids_.erase(known);
  }
  auto* reader = new (std::nothrow) GTTFontFileNT(NextFontId());
  if (reader == nullptr) {
    return nullptr;
  }
  reader->SetKey(key);
  (void)Add(reader);
  ids_[key] = reader->GetFontId();
  return NewFontFile(reader);
}

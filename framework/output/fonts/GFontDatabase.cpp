// GFontDatabase.
#include "framework/output/fonts/GFontDatabase.h"

#include <atomic>
#include <new>

#include "framework/core/StringWidth.h"
#include "framework/output/fonts/FontDevices.h"
#include "framework/output/fonts/GFontImp.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWCString.h"
#include "vel_flavour.h"

namespace {

// fetch_add answers the value before the increment, so the first id handed out is 0.
std::atomic<std::uint32_t> g_next_font_id{0};

// The cache stores entries as RWCollectable. The cast goes through GBaseObject to reach the
// GFontImp that was inserted.
GFontImp* AsImplementation(RWCollectable* object) {
  return static_cast<GFontImp*>(static_cast<GBaseObject*>(object));
}

// The verdicts of the table on its entries (see GObjectCache's states).
std::uint32_t TableState(RWCollectable* first, RWCollectable* second, std::uint32_t state) {
  switch (state) {
    case 1: {  // purge: keep what a font still holds
      GFontImp* held = AsImplementation(second);
      // A count of exactly 1 is the table's own reference: it is zeroed and 1 is answered. A count
      // of 2 or more means a font still holds it, so the answer is 0.
      if (held->FontReferences() != 1) {
        return 0;
      }
      held->SetFontReferences(0);
      return 1;
    }
    case 2:
      return 1;
    case 3:  // a restored implementation for a new id: the table's reference
      AsImplementation(first)->SetFontReferences(1);
      return 1;
    case 5: {  // a restored implementation meets the held one of its id
      GFontImp* restored = AsImplementation(first);
      GFontImp* held = AsImplementation(second);
      // The held copy wins when it knows as much or more. With held 4 and restored 4 the answer is
      // 0 and the held entry stays.
      if (held->GetChangeCount() >= restored->GetChangeCount()) {
        return 0;
      }
      if (held->FontReferences() < 2) {
        // Only the table holds the old copy: the restored one takes its place.
        held->DropFontReference();
        restored->SetFontReferences(1);
        return 1;
      }
      // Fonts still point at the held copy, so it stays in place. It absorbs the restored contents
      // and takes the higher change count; answering 0 keeps the held entry.
      held->Merge(*restored);
      held->SetChangeCount(restored->GetChangeCount());
      return 0;
    }
    case 6:
      // Answers 1 only when the held entry has the same key as the given one.
      return AsImplementation(second)->IsSameKey(AsImplementation(first)) ? 1 : 0;
    default:
      return 0;
  }
}

// Which implementations a font file carries: those marked for saving, unmarked once written.
std::uint32_t SaveFilter(RWCollectable* value, std::uint32_t state, void* /*user_data*/) {
  GFontImp* implementation = AsImplementation(value);
  // State 2 follows the write. The mark is cleared so the implementation goes into no later file
  // unless it is marked again.
  if (state == 2) {
    implementation->ClearSaveFlag();
    return 0;
  }
  return implementation->GetSaveFlag() == 1 ? 1 : 0;
}

}  // namespace

GFontDatabase::GFontDatabase(GRenderDevice* owner)
    : cache_(&TableState, GFontImp::ClassId()), owner_(owner) {}

GFontDatabase::~GFontDatabase() {
  Flush();
}

std::uint32_t GFontDatabase::NextFontId() {
  return g_next_font_id.fetch_add(1);
}

std::uint32_t GFontDatabase::OwnerId() const {
  return vel::RenderDeviceCookie(owner_);
}

int GFontDatabase::Add(GFontImp* implementation) {
  if (implementation == nullptr) {
    return 0;
  }
  // An id already held answers 1 without another reference. GFont::Save calling Add on every save
  // therefore costs the table one reference in all.
  if (cache_.Contains(implementation->GetFontId()) != 0) {
    return 1;
  }
  if (cache_.Insert(implementation->GetFontId(), implementation) == 0) {
    return 0;
  }
  // The reference is taken only after a successful insert, so a failed insert leaves the count
  // unchanged.
  implementation->AddFontReference();
  return 1;
}

GFontImp* GFontDatabase::Find(std::uint32_t font_id, std::uint32_t change_count) {
  RWCollectable* found = cache_.Find(font_id);
  if (found == nullptr) {
    return nullptr;
  }
  GFontImp* implementation = AsImplementation(found);
  // Example: a saved count of 7 against a held count of 5 answers null, and no reference is taken.
  if (implementation->GetChangeCount() < change_count) {
    return nullptr;
  }
  implementation->AddFontReference();
  return implementation;
}

GFontImp* GFontDatabase::Remove(std::uint32_t font_id) {
  RWCollectable* removed = cache_.Remove(font_id);
  return removed != nullptr ? AsImplementation(removed) : nullptr;
}

int GFontDatabase::Release(std::uint32_t font_id) {
  GFontImp* implementation = Remove(font_id);
  if (implementation == nullptr) {
    return 0;
  }
  // This drops the table's reference. The implementation is deleted only when no font holds it any
  // more.
  if (implementation->DropFontReference() <= 0) {
    delete implementation;
  }
  return 1;
}

int GFontDatabase::Contains(std::uint32_t font_id) const {
  return cache_.Contains(font_id);
}

std::uint32_t GFontDatabase::Count() const {
  return cache_.Count();
}

int GFontDatabase::AddFontFile(const RWWString& name, FontFileRemoval removal) {
  RWCString narrow;
  (void)NarrowString(name, narrow);
  int result = 0;
  {
    // The file object is scoped so that it is destroyed before Purge runs and before the name is
    // recorded.
    RWBinaryFile file(narrow.Data(), "wb");
    if (!file.IsOpen()) {
      return 0;
    }
    // The file is written anew: what was read from it before is no longer what it holds, so the
    // next selection of that name reads it again.
    if (current_file_ == name) {
      current_file_ = RWWString();
    }
    GTTFontPool* pool = GTTFontPool::Instance();
    // The pool's part comes first, then the table's part. Without a font pool the pool's part is
    // skipped and counts as success.
    result = pool != nullptr ? pool->Save(file, OwnerId()) : 1;
    if (result == 1) {
      result = cache_.Save(file, &SaveFilter, nullptr);
    }
    if (result == 1) {
      // Either a failed flush or an error state on the file turns success into 0.
      result = file.Flush() && !file.Error() ? 1 : 0;
    }
  }
  if (result == 1) {
    // Purge runs only after a whole write, which keeps the implementations only the table holds
    // until they are in the file.
    Purge();
  }
  if (removal == FontFileRemoval::kByWriter) {
    return result;
  }
  // The name is recorded even when the write failed, so a partly written file is still deleted at
  // Flush. If the node cannot be allocated, the name is lost and the file stays on disk.
  if (auto* written = new (std::nothrow) WrittenFile{written_, name}) {
    written_ = written;
  }
  return result;
}

int GFontDatabase::SelectFontFile(const RWWString& name) {
  // An empty current name never matches, so every selection made while no file is current opens
  // its file.
  if (current_file_.Length() != 0 && current_file_ == name) {
    return 1;
  }
  RWCString narrow;
  (void)NarrowString(name, narrow);
  RWBinaryFile file(narrow.Data(), "rb");
  if (!file.IsOpen()) {
    return 0;
  }
  // Purge runs only once the file has opened, so a file that cannot be opened leaves the table as
  // it was.
  Purge();
  GTTFontPool* pool = GTTFontPool::Instance();
  int result = pool != nullptr ? pool->Restore(file) : 1;
  if (result == 1) {
    result = cache_.Restore(file);
  }
  current_file_ = result == 1 ? name : RWWString();
  return result;
}

int GFontDatabase::Save(RWVirtualOutStream& stream) {
  GTTFontPool* pool = GTTFontPool::Instance();
  const int result = pool != nullptr ? pool->Save(stream, OwnerId()) : 1;
  if (result != 1) {
    return result;
  }
  return cache_.Save(stream, &SaveFilter, nullptr);
}

int GFontDatabase::Restore(RWVirtualInStream& stream) {
  // Unlike SelectFontFile, the stream path neither checks nor sets a current file name.
  Purge();
  GTTFontPool* pool = GTTFontPool::Instance();
  const int result = pool != nullptr ? pool->Restore(stream) : 1;
  if (result != 1) {
    return result;
  }
  return cache_.Restore(stream);
}

void GFontDatabase::Purge() {
  cache_.Purge();
  if (GTTFontPool* pool = GTTFontPool::Instance()) {
    pool->Purge(OwnerId());
  }
}

void GFontDatabase::Flush() {
  std::uint32_t* keys = nullptr;
  // Keys fills a separate array, freed below, so Release can remove entries while the loop walks
  // the copy.
  const std::uint32_t count = cache_.Keys(keys);
  for (std::uint32_t i = 0; i < count; ++i) {
    (void)Release(keys[i]);
  }
  delete[] keys;
  if (GTTFontPool* pool = GTTFontPool::Instance()) {
    pool->Purge(OwnerId());
  }
  // Each written file is removed from disk and its node freed. The newest is removed first, since
  // AddFontFile pushes at the head.
  while (written_ != nullptr) {
    WrittenFile* next = written_->next;
    RWCString narrow;
    (void)NarrowString(written_->name, narrow);
    (void)vel::flavour::FileRemove(narrow.Data());
    delete written_;
    written_ = next;
  }
  // The name is cleared last, so the next SelectFontFile reads its file again even under the same
  // name.
  current_file_ = RWWString();
}

// RecordedBooklet: the walk that makes each page as it is reached.
#include "framework/pipeline/RecordedBooklet.h"

#include <new>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GIterator.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/StringWidth.h"
#include "framework/pipeline/GCommandCompositeOnDisk.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GPageCommand.h"
#include "vel_flavour.h"

namespace vel {

namespace {

// Appended to the folder and the hex key to name a page's file and its font file.
constexpr char16_t kPageExtension[] = u".pg";
constexpr char16_t kFontExtension[] = u".fnt";

RWWString Wide(const RWCString& narrow) {
  RWWString wide;
  (void)WidenString(narrow, wide);
  return wide;
}

RWCString Narrow(const RWWString& wide) {
  RWCString narrow;
  (void)NarrowString(wide, narrow);
  return narrow;
}

}  // namespace

// Deletes the page file of every recorded key when the list is destroyed. A name that narrows to
// empty is skipped, and a failed removal is ignored.
BookletPageList::~BookletPageList() {
  for (const std::uint32_t key : keys) {
    const RWCString name = Narrow(RecordedBooklet::PageFileName(folder, key));
    if (name.Length() != 0) {
      (void)vel::flavour::FileRemove(name.Data());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The walk. Items are numbered from 0: the list's first child, the pages, the list's other
// children. A page item holds the page made for it while the walk stands on it; a list item is
// the list's own iterator standing on that child.

class RecordedBooklet::Walk : public GIterator {
 public:
  // The qualified call gets the plain composite's iterator over the list's children, not
  // RecordedBooklet's CreateIterator, which would make another Walk.
  explicit Walk(const RecordedBooklet& booklet)
      : booklet_(booklet), list_(booklet.GCommandComposite::CreateIterator()) {}

  bool Usable() const { return list_ != nullptr; }

  GBaseObject* Current() const override {
    if (item_ < 0) {
      return nullptr;
    }
    // A page item answers with the page made when the walk arrived on it, and any other item
    // answers through the list's iterator.
    return OnPage() ? page_.Get() : list_->Current();
  }
  GCountedPtr CurrentRef() const override {
    if (item_ < 0) {
      return GCountedPtr();
    }
    return OnPage() ? page_ : list_->CurrentRef();
  }
  void ReplaceCurrent(GBaseObject* object) override { ReplaceCurrentRef(GCountedPtr(object)); }
  void ReplaceCurrentRef(const GCountedPtr& reference) override {
    if (item_ < 0) {
      return;
    }
    if (!OnPage()) {
      list_->ReplaceCurrentRef(reference);
      return;
    }
    // On a page item a null reference is ignored, and removing a page goes through RemoveCurrent
    // instead.
    if (reference) {
      // Storing the replacement in held makes MakePage return it on later visits instead of
      // building the page again.
      booklet_.pages_->held[Place()] = reference;
      page_ = reference;
    }
  }
  void RemoveCurrent() override {
    if (item_ < 0) {
      return;
    }
    if (OnPage()) {
      // A null entry in held marks the page as removed: Removed skips it and Count subtracts it.
      booklet_.pages_->held[Place()] = GCountedPtr();
      page_.Reset();
      return;
    }
    list_->RemoveCurrent();
    // The next item takes the removed one's number.
    --item_;
  }
  int Advance() override { return MoveTo(item_ + 1, 1); }
  // Stepping back from before the start lands on the last item.
  int StepBack() override { return MoveTo(item_ < 0 ? Total() - 1 : item_ - 1, -1); }
  void Reset() override {
    item_ = -1;
    page_.Reset();
    list_->Reset();
  }

 private:
  // The pages come after the list's first child. With an empty list there is no head, and the
  // pages start at item 0.
  std::int64_t Head() const { return booklet_.GCommandComposite::Count() != 0 ? 1 : 0; }
  std::int64_t Total() const {
    return static_cast<std::int64_t>(booklet_.GCommandComposite::Count()) + booklet_.PageCount();
  }
  bool IsPage(std::int64_t item) const {
    return item >= Head() && item < Head() + booklet_.PageCount();
  }
  bool OnPage() const { return IsPage(item_); }
  std::uint32_t Place() const { return static_cast<std::uint32_t>(item_ - Head()); }
  bool Removed(std::int64_t item) const {
    if (!IsPage(item)) {
      return false;
    }
    const auto& held = booklet_.pages_->held;
    const auto found = held.find(static_cast<std::uint32_t>(item - Head()));
    return found != held.end() && !found->second;
  }

  int MoveTo(std::int64_t item, int step) {
    // Removed pages are skipped in the direction of travel. Leaving the range resets the walk and
    // returns 0.
    while (item >= 0 && item < Total() && Removed(item)) {
      item += step;
    }
    if (item < 0 || item >= Total()) {
      Reset();
      return 0;
    }
    item_ = item;
    page_.Reset();
    if (OnPage()) {
      // Every arrival on a page calls MakePage, so a recorded page that is not kept in held is a
      // new on-disk composite on each visit.
      page_ = booklet_.MakePage(Place());
      return 1;
    }
    // The list's iterator stands on the list's child of that number.
    const std::int64_t child = item < Head() ? item : item - booklet_.PageCount();
    // The list's iterator is repositioned by resetting it and advancing child + 1 times. With 2
    // pages and a head, item 3 is child 1, reached by two advances.
    list_->Reset();
    for (std::int64_t i = 0; i <= child; ++i) {
      (void)list_->Advance();
    }
    return 1;
  }

  const RecordedBooklet& booklet_;
  std::unique_ptr<GIterator> list_;
  std::int64_t item_ = -1;
  GCountedPtr page_;
};

// ---------------------------------------------------------------------------------------------
// Pages

RecordedBooklet::RecordedBooklet() = default;

// Gives lower-case hex with no leading zeros and at least one digit: 0 gives "0" and 0x1A2B gives
// "1a2b". Eight digits cover any 32-bit key, and the ninth char holds the terminator.
RWCString RecordedBooklet::KeyText(std::uint32_t key) {
  char digits[9];
  int at = 8;
  digits[at] = '\0';
  do {
    digits[--at] = "0123456789abcdef"[key & 0xF];
    key >>= 4;
  } while (key != 0);
  return RWCString(digits + at);
}

RWWString RecordedBooklet::PageFileName(const RWWString& folder, std::uint32_t key) {
  return folder + Wide(KeyText(key)) + kPageExtension;
}

RWWString RecordedBooklet::FontFileName(const RWWString& folder, std::uint32_t key) {
  return folder + Wide(KeyText(key)) + kFontExtension;
}

GCommandCompositeOnDisk* RecordedBooklet::MakeRecordedPage(
    const RWWString& folder,
    std::uint32_t key,
    std::uint32_t device_cookie,
    MPersistentCompositeOnDisk::Opening opening) {
  // If the bundle cannot be allocated, the page is still returned, but without its font-file and
  // device-cookie attributes.
  auto* page = new (std::nothrow) GCommandCompositeOnDisk(PageFileName(folder, key), 0, 0, opening);
  if (page == nullptr) {
    return nullptr;
  }
  auto* bundle = new (std::nothrow) GGraphicBundle(vel::key::kGraphicsGroup);
  if (bundle != nullptr) {
    bundle->Add(new (std::nothrow) GStringAttribute(Narrow(FontFileName(folder, key)),
                                                    vel::key::kRecordedFontFile));
    bundle->Add(new (std::nothrow)
                    GStringAttribute(KeyText(device_cookie), vel::key::kRecordedDeviceCookie));
    page->SetGraphicBundle(bundle);
  }
  return page;
}

std::uint32_t RecordedBooklet::PageCount() const {
  return pages_ != nullptr ? static_cast<std::uint32_t>(pages_->order.size()) : 0;
}

GCountedPtr RecordedBooklet::MakePage(std::uint32_t place) const {
  if (place >= PageCount()) {
    return GCountedPtr();
  }
  if (const auto found = pages_->held.find(place); found != pages_->held.end()) {
    return found->second;
  }
  const std::uint32_t number = pages_->order[place];
  // order holds 1-based indexes into keys. A 0, or any number beyond keys.size(), stands for a
  // blank page.
  if (number >= 1 && number <= pages_->keys.size()) {
    // Closed, as it was left when recorded: a walk over it opens the file for that walk only.
    return GCountedPtr(MakeRecordedPage(pages_->folder, pages_->keys[number - 1],
                                        pages_->device_cookie,
                                        MPersistentCompositeOnDisk::Opening::kAtFirstUse));
  }
  // A blank page lives in memory, where a stage changes it in place: it is made once and kept
  // (there are at most three).
  auto* blank = new (std::nothrow) GCommandComposite;
  if (blank == nullptr) {
    return GCountedPtr();
  }
  GCountedPtr held(blank);
  // Each blank page gets its own deep copy of the blank settings, so changes to one page reach
  // neither the others nor the source. Without settings, the page start gets a null bundle.
  const auto* settings = static_cast<const GState*>(pages_->blank_settings.Get());
  auto* copy = settings != nullptr ? static_cast<GState*>(settings->DeepCopy()) : nullptr;
  blank->Add(new (std::nothrow) GPageStart(copy, 0));
  blank->Add(new (std::nothrow) GPageEnd(0));
  pages_->held[place] = held;
  return held;
}

// ---------------------------------------------------------------------------------------------
// The composite

RWCollectable* RecordedBooklet::Clone() const {
  return new (std::nothrow) RecordedBooklet(*this);
}

// Counts the base list's children plus the pages, minus the null entries in held, which are the
// removed pages.
std::uint32_t RecordedBooklet::Count() const {
  std::uint32_t removed = 0;
  if (pages_ != nullptr) {
    for (const auto& [place, page] : pages_->held) {
      removed += page ? 0 : 1;
    }
  }
  return GCommandComposite::Count() + PageCount() - removed;
}

std::uint32_t RecordedBooklet::TotalCount() const {
  // Starts at 1 for the booklet itself and adds each child's total. The count goes through Walk,
  // so each page is made in order to be counted.
  std::uint32_t total = 1;
  const std::unique_ptr<GIterator> children(CreateIterator());
  while (children != nullptr && children->Advance() != 0) {
    if (const GBaseObject* child = children->Current()) {
      total += child->TotalCount();
    }
  }
  return total;
}

GIterator* RecordedBooklet::CreateIterator() const {
  auto* walk = new (std::nothrow) Walk(*this);
  // A Walk whose list iterator could not be made is replaced by an empty GNullIterator.
  if (walk != nullptr && !walk->Usable()) {
    delete walk;
    return new (std::nothrow) GNullIterator;
  }
  return walk;
}

GCommandComposite* RecordedBooklet::Materialize() const {
  // Builds an in-memory composite with the same bundle and key that holds every child in walk
  // order, including the pages made from disk. Removed pages are left out.
  auto* all = new (std::nothrow) GCommandComposite(GetGraphicBundle(), GetKey());
  if (all == nullptr) {
    return nullptr;
  }
  const std::unique_ptr<GIterator> children(CreateIterator());
  while (children != nullptr && children->Advance() != 0) {
    all->Add(children->Current());
  }
  return all;
}

std::uint32_t RecordedBooklet::StoredByteCount() const {
  // The stored size and content are those of the materialized composite. If building it fails, the
  // base composite's own form is used instead.
  const GCommandRef all(Materialize());
  return all ? all->StoredByteCount() : GCommandComposite::StoredByteCount();
}

void RecordedBooklet::SaveContents(RWVirtualOutStream& stream) const {
  const GCommandRef all(Materialize());
  if (all) {
    all->SaveContents(stream);
  } else {
    GCommandComposite::SaveContents(stream);
  }
}

void RecordedBooklet::SaveContents(RWBinaryFile& file) const {
  const GCommandRef all(Materialize());
  if (all) {
    all->SaveContents(file);
  } else {
    GCommandComposite::SaveContents(file);
  }
}

}  // namespace vel

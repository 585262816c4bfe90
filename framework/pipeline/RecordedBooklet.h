// RecordedBooklet: the command list a booklet filter sends on at its document end, whose pages
// are made as a walk reaches them, so that a booklet of any length holds no object per page.
//
// Its children are the first child of its own list (the document start), then the pages in the
// order they leave, then the rest of its list (the document end). A recorded page is rebuilt from
// its key alone: a GCommandCompositeOnDisk on "<folder><key>.pg" (closed, never deleting its
// file) whose bundle (group 102) names the font file "<folder><key>.fnt" (407) and the device
// (408, its cookie as lower-case hexadecimal text), as the filter made it while recording. A blank
// page is a GCommandComposite of a page start (a deep copy of the blank-page settings) and a page
// end. `folder` ends with the separator; a key is lower-case hexadecimal without leading zeros.
//
// What a stage changes in a recorded page it writes back to the page's file; a blank page, which
// lives in memory, is made once and kept, and a page a walk replaces or removes stays replaced or
// removed for later walks. A recorded page has no object between walks otherwise. The finds,
// removals and edits by plain pointer see only the list (the document start and end).
//
// The record files of the recorded pages belong to the page list, which copies of the command
// share: the last one to go deletes them.
//
// It is a command composite to every stage and is stored as one: saving makes every page once
// (the only time all pages are in memory) and writes the GCommandComposite form of all children.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/GCountedPtr.h"
#include "framework/core/MPersistentCompositeOnDisk.h"
#include "framework/pipeline/GCommandComposite.h"
#include "framework/pipeline/GCommandRef.h"
#include "rw/RWWString.h"

class GCommandCompositeOnDisk;

namespace vel {

// The pages of one recorded booklet.
struct BookletPageList {
  BookletPageList() = default;
  BookletPageList(const BookletPageList&) = delete;
  BookletPageList& operator=(const BookletPageList&) = delete;
  // Deletes the record file of every recorded page.
  ~BookletPageList();

  // "<temporary directory>\" (the folder the page files lie in, with the separator).
  RWWString folder;
  std::uint32_t device_cookie = 0;
  // The keys of the recorded pages, numbered 1 to n in the order received.
  std::vector<std::uint32_t> keys;
  // The page numbers in the order the pages leave; a number past the recorded pages is blank.
  std::vector<std::uint32_t> order;
  // The bundle of a blank page's page start (a deep copy is made for each blank page).
  GCountedPtr blank_settings;
  // The pages that keep their object between walks, by their place in `order`: the blank pages
  // (made once: a stage changes them in place) and the pages a walk replaced. An empty
  // reference: the page was removed.
  std::map<std::uint32_t, GCountedPtr> held;
};

class RecordedBooklet : public GCommandComposite {
 public:
  RecordedBooklet();
  // Shares the list, the bundle and the pages.
  RecordedBooklet(const RecordedBooklet& other) = default;
  RecordedBooklet& operator=(const RecordedBooklet&) = delete;

  // Lower-case hexadecimal without leading zeros ("0" for 0).
  static RWCString KeyText(std::uint32_t key);
  static RWWString PageFileName(const RWWString& folder, std::uint32_t key);
  static RWWString FontFileName(const RWWString& folder, std::uint32_t key);
  // A recorded page as the booklet filter makes it (never deleting its file), or null when memory
  // is short: opened at once to be recorded, or left closed until its first use to be replayed.
  static GCommandCompositeOnDisk* MakeRecordedPage(const RWWString& folder,
                                                   std::uint32_t key,
                                                   std::uint32_t device_cookie,
                                                   MPersistentCompositeOnDisk::Opening opening);

  // The pages, placed behind the first child of the list.
  void SetPages(std::shared_ptr<BookletPageList> pages) { pages_ = std::move(pages); }
  const std::shared_ptr<BookletPageList>& Pages() const { return pages_; }

  RWCollectable* Clone() const override;
  std::uint32_t StoredByteCount() const override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // The list's children and the pages.
  std::uint32_t Count() const override;
  // 1 + the TotalCount of each child (every page is made once).
  std::uint32_t TotalCount() const override;
  // A walk over the children as above, before the first one.
  GIterator* CreateIterator() const override;

  // The number of pages (recorded and blank) in the order they leave.
  std::uint32_t PageCount() const;
  // The page at `place` in the leaving order, made anew (or the replacement a walk left); empty
  // when it was removed or `place` is off the list.
  GCountedPtr MakePage(std::uint32_t place) const;

 private:
  class Walk;

  // A GCommandComposite holding every child (for storing).
  GCommandComposite* Materialize() const;

  std::shared_ptr<BookletPageList> pages_;
};

}  // namespace vel

// The PDF reader over MuPDF: opening a document, its pages' boxes, and drawing a page through the
// sink device (SinkDevice.h, PageRuns.h).
//
// MuPDF reports errors by long jumps: every MuPDF call that may throw is made inside fz_try in a
// small helper whose frame holds nothing with a destructor (MuPdfCalls.h, PageTree.h).
#include "tools/velpdf/PdfDocument.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/velpdf/ClipStack.h"
#include "tools/velpdf/GlyphPainting.h"
#include "tools/velpdf/HeapBudget.h"
#include "tools/velpdf/ImagePixels.h"
#include "tools/velpdf/MuPdfCalls.h"
#include "tools/velpdf/PageNesting.h"
#include "tools/velpdf/PageRuns.h"
#include "tools/velpdf/PageTree.h"
#include "tools/velpdf/ReaderWords.h"
#include "tools/velpdf/SinkDevice.h"

namespace vel::pdfin {
namespace {

// Pages loaded between two releases of the parsed objects (see ReleaseParsedObjects): each walks
// the cross-reference table, and the objects that pages share are parsed again after it.
constexpr int kPagesBetweenReleases = 16;
// A page that leaves MuPDF's heap this much larger than after the last release releases at once:
// a page of many links (an index) parses whole object streams for their destinations, a megabyte
// or more a page, which sixteen such pages would hold in each copy of the document.
constexpr std::size_t kGrowthBetweenReleases = std::size_t{2} << 20;

// MuPDF's warnings and errors while a document is read: its last message says why a page failed.
struct Messages {
  int warnings = 0;
  std::string last;
  bool drawn_another_way = false;  // the last warning was one of DrawnAnotherWay's
  // MuPDF's exception stack overflowed (forms nested too deep): the page leaves out what lies
  // deeper, whatever MuPDF said after it.
  bool overflowed = false;
};

constexpr char kStackOverflow[] = "exception stack overflow!";

// Whether a warning says how MuPDF drew something rather than that the document is damaged:
// FreeType's rasterizer has a fixed pool, which a glyph of many points at a large size overflows;
// MuPDF then draws that glyph as its outline, filled or stroked, and the glyph prints all the same.
// MuPDF tells a warning said again by a count of its repeats, which follows it.
bool DrawnAnotherWay(std::string_view message, bool last_was) {
  const std::string_view overflow = "(): raster overflow";
  if (message.substr(0, 3) == "FT_" && message.size() > overflow.size() &&
      message.substr(message.size() - overflow.size()) == overflow) {
    return true;
  }
  return last_was && message.substr(0, 13) == "... repeated ";
}

// MuPDF's C code calls these: nothing may leave them, and a message that cannot be kept is lost.
void OnWarning(void* user, const char* message) {
  auto* m = static_cast<Messages*>(user);
  m->drawn_another_way = DrawnAnotherWay(message, m->drawn_another_way);
  if (m->drawn_another_way) return;
  ++m->warnings;
  try {
    m->last = message;
  } catch (...) {
    m->last.clear();
  }
}

void OnError(void* user, const char* message) {
  if (std::string_view(message) == kStackOverflow) static_cast<Messages*>(user)->overflowed = true;
  try {
    static_cast<Messages*>(user)->last = message;
  } catch (...) {
    static_cast<Messages*>(user)->last.clear();
  }
}

// The memory a document may use, in the user's words.
std::string BudgetWords() { return std::to_string(kHeapBudget >> 20) + " MB"; }

bool LooksLikePdf(const std::vector<std::uint8_t>& bytes) {
  const std::size_t window = std::min<std::size_t>(bytes.size(), 1024);
  static constexpr char kHeader[] = "%PDF-";
  return std::search(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(window),
                     kHeader, kHeader + 5) != bytes.begin() + static_cast<std::ptrdiff_t>(window);
}

}  // namespace

struct PdfDocument::Impl {
  HeapBudget budget;
  fz_alloc_context allocator = BudgetAllocator(&budget);
  fz_context* ctx = nullptr;
  fz_document* doc = nullptr;
  // Where the document is: its file, read where it lies, else its bytes, shared by the job's
  // documents.
  std::string path;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  Messages messages;
  std::map<const fz_font*, Face> faces;
  // Glyph painters live for the document, so a face at a size is one raster font for the job;
  // the faces and painters themselves are the job's, shared with the other documents it opens.
  std::map<PainterKey, DocumentPainter> painters;
  std::shared_ptr<FaceTable> face_table = std::make_shared<FaceTable>();
  bool draw_glyphs_ahead = false;
  RecentImages recent_images;
  // The objects parsed from the file are released every `pages_between_releases` pages loaded
  // (see ReleaseParsedObjects); 0 never.
  int pages_between_releases = 0;
  int pages_loaded = 0;
  std::size_t used_after_release = 0;  // MuPDF's heap after the last release
  bool page_map = false;  // MuPDF's map of the page tree is loaded (pdf_load_page_tree)
  TreePath tree_path;     // the page tree's nodes above the page last read
  std::vector<int> refused_descriptors;  // the font descriptors whose faces were taken out

  // Before a page (watched by `watch`) is let go: the nodes above it are held while pages are
  // released.
  void HoldNodesAbove(const PageObjectWatch& watch) {
    if (pages_between_releases > 0) HoldPath(ctx, doc, watch, &tree_path);
  }

  // After a page has been loaded and let go.
  void PageLoaded() {
    KeepStoreSmall(ctx);
    if (pages_between_releases > 0 &&
        (++pages_loaded >= pages_between_releases ||
         budget.used > used_after_release + kGrowthBetweenReleases)) {
      pages_loaded = 0;
      ReleaseParsedObjects(ctx, doc);
      used_after_release = budget.used;
    }
  }

  ~Impl() {
    if (ctx != nullptr) {
      recent_images.Release(ctx);
      for (auto& [key, painter] : painters) {
        if (painter.shared->LazyDrawer() == painter.drawer.get()) {
          painter.shared->SetLazyDrawer(nullptr);
        }
        painter.drawer->Release();
      }
      for (auto& [font, face] : faces) {
        fz_drop_font(ctx, const_cast<fz_font*>(font));
      }
      DropPath(ctx, &tree_path);
      if (page_map) pdf_drop_page_tree(ctx, pdf_specifics(ctx, doc));
      fz_drop_document(ctx, doc);
      fz_drop_context(ctx);
    }
  }
};

std::unique_ptr<PdfDocument> PdfDocument::Open(std::vector<std::uint8_t> bytes,
                                               const std::string& password, OpenStatus* status,
                                               std::string* reason) {
  return Open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), password, status,
              reason);
}

std::unique_ptr<PdfDocument> PdfDocument::Open(
    std::shared_ptr<const std::vector<std::uint8_t>> shared, const std::string& password,
    OpenStatus* status, std::string* reason) {
  if (shared == nullptr) shared = std::make_shared<const std::vector<std::uint8_t>>();
  const std::vector<std::uint8_t>& bytes = *shared;
  if (bytes.empty()) {
    *status = OpenStatus::kEmpty;
    *reason = "the file is empty";
    return nullptr;
  }
  if (!LooksLikePdf(bytes)) {
    *status = OpenStatus::kNotPdf;
    *reason = "the file is not a PDF (no %PDF- header)";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(shared);
  return OpenImpl(std::move(impl), password, status, reason);
}

std::unique_ptr<PdfDocument> PdfDocument::OpenFile(const std::string& path,
                                                   const std::string& password,
                                                   OpenStatus* status, std::string* reason) {
  std::vector<std::uint8_t> head(1024);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *status = OpenStatus::kUnreadable;
    *reason = "the file cannot be read";
    return nullptr;
  }
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
  if (head.empty()) {
    *status = OpenStatus::kEmpty;
    *reason = "the file is empty";
    return nullptr;
  }
  if (!LooksLikePdf(head)) {
    *status = OpenStatus::kNotPdf;
    *reason = "the file is not a PDF (no %PDF- header)";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  return OpenImpl(std::move(impl), password, status, reason);
}

std::unique_ptr<PdfDocument> PdfDocument::OpenAgain(const std::string& password,
                                                    OpenStatus* status,
                                                    std::string* reason) const {
  auto impl = std::make_unique<Impl>();
  impl->path = impl_->path;
  impl->bytes = impl_->bytes;
  return OpenImpl(std::move(impl), password, status, reason, this);
}

std::unique_ptr<PdfDocument> PdfDocument::OpenImpl(std::unique_ptr<Impl> impl,
                                                   const std::string& password,
                                                   OpenStatus* status, std::string* reason,
                                                   const PdfDocument* original) {
  std::unique_ptr<PdfDocument> document(new PdfDocument());
  // A small store: pages are drawn once each, so MuPDF's cache of decoded objects need not grow
  // with the document. It is kept small by KeepStoreSmall (HeapBudget.h), not by MuPDF.
  impl->ctx = fz_new_context(&impl->allocator, nullptr, FZ_STORE_UNLIMITED);
  if (impl->ctx == nullptr) {
    *status = OpenStatus::kUnreadable;
    *reason = "out of memory";
    return nullptr;
  }
  fz_set_user_context(impl->ctx, &impl->budget);
  fz_set_warning_callback(impl->ctx, OnWarning, &impl->messages);
  fz_set_error_callback(impl->ctx, OnError, &impl->messages);
  fz_register_document_handlers(impl->ctx);
  const int open_failed =
      impl->path.empty()
          ? OpenIn(impl->ctx, impl->bytes->data(), impl->bytes->size(), &impl->doc)
          : OpenFileIn(impl->ctx, impl->path.c_str(), &impl->doc);
  if (open_failed != 0 || impl->doc == nullptr) {
    *status = OpenStatus::kUnreadable;
    *reason = impl->budget.refused
                  ? "the PDF cannot be read: opening it takes more than the " + BudgetWords() +
                        " of memory a document may use"
                  : "the PDF cannot be read" + (impl->messages.last.empty()
                                                    ? std::string()
                                                    : " (" + impl->messages.last + ")");
    return nullptr;
  }
  // A password opens the document as its user (bit 2 of the answer) or as its owner (bit 4);
  // a document that opens without one may still be given its owner's.
  // (Asking whether a password is needed tries the empty one, which sets the reader's keys: it
  // comes first.)
  const bool needs_password = fz_needs_password(impl->ctx, impl->doc) != 0;
  const int opened_as =
      password.empty() ? 0 : fz_authenticate_password(impl->ctx, impl->doc, password.c_str());
  // A password that is neither leaves the reader without the keys: the empty one gets them back.
  if (!needs_password && !password.empty() && opened_as == 0) {
    (void)fz_authenticate_password(impl->ctx, impl->doc, "");
  }
  if (needs_password && opened_as == 0) {
    *status = OpenStatus::kNeedsPassword;
    *reason = password.empty() ? "the PDF is encrypted and no password was given"
                               : "the password does not open the PDF";
    return nullptr;
  }
  // The print permission (bit 3 of the document's permissions; bit 12, printing at full quality,
  // narrows what a printer makes of it, not whether it prints).
  document->printing_allowed_ =
      (opened_as & 4) != 0 || fz_has_permission(impl->ctx, impl->doc, FZ_PERMISSION_PRINT) != 0;
  std::vector<int> page_objects;
  if (original != nullptr && original->impl_->page_map) {
    // The same file as the original: its pages are the original's, found by the original's map,
    // and the faces it refused are refused here, without walking the tree or scanning the file
    // again (each would parse a flat tree's node of every page once more).
    const std::lock_guard lock(original->mutex_);
    document->pages_ = original->pages_;
    document->not_pages_ = original->not_pages_;
    document->refused_faces_ = original->refused_faces_;
    impl->refused_descriptors = original->impl_->refused_descriptors;
    page_objects = PageObjects(original->impl_->ctx, original->impl_->doc);
    RefuseFaces(impl->ctx, impl->doc, impl->refused_descriptors);
  } else {
    int pages = 0;
    int repaired = 0;
    if (CountPages(impl->ctx, impl->doc, &pages, &repaired, &page_objects,
                   &document->not_pages_) != 0 ||
        pages <= 0) {
      *status = OpenStatus::kUnreadable;
      *reason = "the PDF has no page that can be read";
      return nullptr;
    }
    document->pages_ = pages;
    document->repaired_ = repaired != 0;
    (void)RefuseCostlyFaces(impl->ctx, impl->doc, &document->refused_faces_,
                            &impl->refused_descriptors);
  }
  // The objects parsed from the file are released as pages are read, which takes the page map
  // (without it, finding a page parses the pages before it again). A rebuilt table may hold
  // objects that only the rebuilding made: they stay. The walk's pages make the map only when
  // the page count is theirs.
  if (page_objects.size() != static_cast<std::size_t>(document->pages_)) page_objects.clear();
  if (!document->repaired_ && LoadPageTree(impl->ctx, impl->doc, page_objects) == 0) {
    impl->page_map = true;
    impl->pages_between_releases = kPagesBetweenReleases;
    ReleaseParsedObjects(impl->ctx, impl->doc);
  }
  document->opening_bytes_ = impl->budget.used;
  document->impl_ = std::move(impl);
  *status = OpenStatus::kOpened;
  return document;
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::ShareFaces(std::shared_ptr<FaceTable> table, bool draw_glyphs_ahead) {
  const std::lock_guard lock(mutex_);
  impl_->face_table = std::move(table);
  impl_->draw_glyphs_ahead = draw_glyphs_ahead;
}

std::optional<Box> PdfDocument::PageBox(int index, std::string* problem) {
  const std::lock_guard lock(mutex_);
  fz_rect box{};
  impl_->messages.last.clear();
  bool bound = false;
  if (auto not_page = not_pages_.find(index); not_page != not_pages_.end()) {
    *problem = not_page->second;
    return std::nullopt;
  }
  if (index >= 0 && index < pages_) {
    const PageObjectWatch watch = WatchPageObject(impl_->ctx, impl_->doc, index);
    bound = Bound(impl_->ctx, impl_->doc, index, &box) == 0;
    impl_->HoldNodesAbove(watch);
    EndWatch(impl_->ctx, watch);
    impl_->PageLoaded();
  }
  if (!bound) {
    *problem = InUserWords(impl_->messages.last,
                           MayBeNesting(impl_->messages.last)
                               ? MeasureNesting(impl_->ctx, impl_->doc, index)
                               : Nesting{});
    if (problem->empty()) *problem = "the page cannot be read";
    return std::nullopt;
  }
  if (!(box.x1 > box.x0 && box.y1 > box.y0) || box.x1 - box.x0 > 14400 ||
      box.y1 - box.y0 > 14400) {
    *problem = "the page has no usable size (none, or over 14400 points a side)";
    return std::nullopt;
  }
  return Box{box.x0, box.y0, box.x1, box.y1};
}

Nesting PdfDocument::PageNesting(int index) {
  const std::lock_guard lock(mutex_);
  return MeasureNesting(impl_->ctx, impl_->doc, index);
}

PageReport PdfDocument::DrawPage(int index, const Matrix& to_device, PageSink& sink) {
  const std::lock_guard lock(mutex_);
  PageReport report;
  ClipStack clips;
  std::set<std::string> left_out;
  std::set<std::string> notes;
  PageState state;
  fz_cookie cookie{};
  SinkDevice* dev = NewSinkDevice(impl_->ctx, &sink, &clips, &state, &cookie);
  if (dev == nullptr) {
    report.problem = "out of memory";
    return report;
  }
  fz_rect bounds = fz_empty_rect;
  impl_->messages.warnings = 0;
  impl_->messages.last.clear();
  impl_->messages.overflowed = false;
  impl_->budget.refused = false;
  const PageObjectWatch watch = WatchPageObject(impl_->ctx, impl_->doc, index);
  fz_page* page = LoadPage(impl_->ctx, impl_->doc, index, &bounds);
  int failed = page == nullptr ? 1 : 0;
  state.source = page;
  state.bounds = bounds;
  state.to_device = ToFz(to_device);
  state.page = fz_transform_rect(bounds, state.to_device);
  state.pixels_per_point = std::max(1e-3f, fz_matrix_expansion(state.to_device));
  // Nothing prints outside the page's box (its crop box), wherever the page lies on the paper
  // and at whatever scale: what the page draws past it is cut there, as a viewer cuts it.
  if (page != nullptr) {
    clips.PushBox(Box{state.page.x0, state.page.y0, state.page.x1, state.page.y1});
  }
  state.left_out = &left_out;
  state.notes = &notes;
  state.painters = &impl_->painters;
  state.faces = &impl_->faces;
  state.face_table = impl_->face_table.get();
  state.draw_glyphs_ahead = impl_->draw_glyphs_ahead;
  state.recent_images = &impl_->recent_images;
  UseStraightCalls(dev);
  if (page != nullptr) {
    const int warnings = impl_->messages.warnings;
    if (RunPage(impl_->ctx, page, &dev->base, &cookie) != 0 && !dev->abandoned) {
      if (impl_->messages.overflowed) {
        // Forms nested deeper than MuPDF's exception stack: the page is read again through its
        // list (MuPdfCalls.h, RecordList), and the calls drawn so far are drawn again from it
        // (opaque: the same page).
        dev->abandoned = true;
        dev->calls = 0;
      } else {
        failed = 1;
      }
    }
    if (dev->abandoned) {
      // The rest of the page from its display list; the list's reading says how the page read.
      impl_->messages.warnings = warnings;
      impl_->messages.last.clear();
      failed = 0;
      state.list = RecordList(impl_->ctx, page, bounds, &failed);
      UseListCalls(dev);
      if (state.list == nullptr) {
        failed = 1;
      } else if (PlayList(impl_->ctx, state.list, &dev->base, state.to_device) != 0) {
        failed = 1;
      }
    }
    FinishPage(dev);
  }
  fz_drop_device(impl_->ctx, &dev->base);
  fz_drop_display_list(impl_->ctx, state.list);
  fz_drop_page(impl_->ctx, page);
  impl_->HoldNodesAbove(watch);
  EndWatch(impl_->ctx, watch);
  impl_->PageLoaded();
  report.drawn = failed == 0;
  report.damaged = impl_->messages.warnings > 0 || impl_->messages.overflowed;
  // The reader's own words are kept apart; the user reads what happened in theirs.
  report.reader_words = impl_->messages.overflowed ? kStackOverflow : impl_->messages.last;
  // (The nesting is measured here: the call that measures it takes the document's turn, which
  // this call holds.)
  report.problem = InUserWords(report.reader_words,
                               MayBeNesting(report.reader_words)
                                   ? MeasureNesting(impl_->ctx, impl_->doc, index)
                                   : Nesting{});
  if (failed != 0 && report.problem.empty()) {
    report.problem = "its content is damaged";
  }
  // Memory ran out at the document's budget, not the machine's: the bound is named.
  if (impl_->budget.refused && report.problem == "out of memory") {
    report.problem = "out of memory: it needs more than the " + BudgetWords() +
                     " of memory a document may use";
  }
  if (clips.Approximated()) {
    left_out.insert("intersections of two curved clips");
  }
  if (state.failure_unnoted) {
    left_out.insert("a drawing (out of memory)");
  }
  report.left_out.assign(left_out.begin(), left_out.end());
  report.notes.assign(notes.begin(), notes.end());
  return report;
}

}  // namespace vel::pdfin

// A PDF document read with MuPDF: opening (with the reasons a file cannot be printed), its pages'
// sizes, and drawing a page into a PageSink through MuPDF's public device interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/velpdf/PageNesting.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

class FaceTable;

enum class OpenStatus : std::uint8_t {
  kOpened,
  kEmpty,          // no bytes
  kNotPdf,         // no PDF header near the start
  kNeedsPassword,  // encrypted, and no password (or a wrong one) given
  kUnreadable,     // a PDF that cannot be opened or has no page
};

// What drawing a page did.
struct PageReport {
  bool drawn = false;         // false: the page could not be read (problem says why)
  bool damaged = false;       // drawn, but the reader met damage on the way
  std::string problem;        // why, in the user's words; "" when nothing more can be said
  std::string reader_words;   // the reader's (MuPDF's) own last message, for a closer look
  std::vector<std::string> left_out;  // what could not be printed (out of memory, ...), once each
  std::vector<std::string> notes;     // how something printed (a region over the size cap)
};

// A document's calls may come from several threads: they take turns (a printing thread reads
// the boxes of pages that a worker of its own document draws).
class PdfDocument {
 public:
  // Opens the PDF file `path`, read where it lies as pages need it (never held whole); null with
  // *status and a one-line *reason when it cannot.
  static std::unique_ptr<PdfDocument> OpenFile(const std::string& path, const std::string& password,
                                               OpenStatus* status, std::string* reason);
  // Opens a document from its bytes; null with *status and a one-line *reason when it cannot.
  static std::unique_ptr<PdfDocument> Open(std::vector<std::uint8_t> bytes,
                                           const std::string& password, OpenStatus* status,
                                           std::string* reason);
  // The same on bytes that other documents of the job may share (each reads them, none copies).
  static std::unique_ptr<PdfDocument> Open(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                           const std::string& password, OpenStatus* status,
                                           std::string* reason);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // The same document opened again, for another thread to read: its file, or its bytes without
  // a copy. Null with *status and *reason when it cannot be (a file gone since).
  std::unique_ptr<PdfDocument> OpenAgain(const std::string& password, OpenStatus* status,
                                         std::string* reason) const;

  int PageCount() const { return pages_; }
  // The reader rebuilt a damaged cross-reference table to open the document.
  bool Repaired() const { return repaired_; }
  // MuPDF's heap that the opened document holds (its cross-reference table, its page map): what
  // each further opening of it (OpenAgain) costs again.
  std::size_t OpeningBytes() const { return opening_bytes_; }
  // Whether the document may be printed: its permissions allow it (at either quality), or it was
  // opened with its owner's password, which grants everything.
  bool PrintingAllowed() const { return printing_allowed_; }
  // The embedded TrueType faces left out because their composite glyphs cost without bound
  // (nested too deep, in a loop, or drawing too many parts): their names; the text prints in a
  // substitute face.
  const std::vector<std::string>& RefusedFaces() const { return refused_faces_; }

  // The page's box in points, y down, after its own rotation; nullopt (with *problem) when the
  // page cannot be loaded.
  std::optional<Box> PageBox(int index, std::string* problem);
  // Shares the faces and glyph painters of the job with the other documents opened on the same
  // bytes (see FaceTable); before the first page is drawn. With `draw_glyphs_ahead`, the glyphs
  // of a painter's runs are drawn while the page is drawn, so that the painters never use the
  // document afterwards (the runs may be printed on another thread); else they are drawn when the
  // print path asks for them.
  void ShareFaces(std::shared_ptr<FaceTable> table, bool draw_glyphs_ahead);
  // Draws page `index` (from 0) into the sink with the page-to-device transform.
  PageReport DrawPage(int index, const Matrix& to_device, PageSink& sink);
  // How deep page `index`'s forms and colour functions nest (see PageNesting.h): what a page
  // the reader could not follow is told by.
  Nesting PageNesting(int index);

 private:
  PdfDocument() = default;
  struct Impl;
  // Opens the document of `impl`; with `original` (the same document opened before), what its
  // opening learnt (the pages, the faces refused) is taken from it rather than read again.
  static std::unique_ptr<PdfDocument> OpenImpl(std::unique_ptr<Impl> impl,
                                               const std::string& password, OpenStatus* status,
                                               std::string* reason,
                                               const PdfDocument* original = nullptr);
  mutable std::mutex mutex_;  // held by each call that reads the document
  std::unique_ptr<Impl> impl_;
  int pages_ = 0;
  std::map<int, std::string> not_pages_;  // entries of the page tree that are no page, and why
  bool repaired_ = false;
  bool printing_allowed_ = true;
  std::size_t opening_bytes_ = 0;
  std::vector<std::string> refused_faces_;
};

}  // namespace vel::pdfin

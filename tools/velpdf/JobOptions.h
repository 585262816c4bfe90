// A print request (vocabulary/PrintRequest.h) made into what the driver prints with: the
// printer's installed accessories, stored as its device sheet stores them, and the job's DEVMODE,
// made on the driver's own document sheet, whose rules judge every combination. velpdf calls
// SetUpPrinter once and MakeJobSettings once per document, then prints each page on PagePaper
// with PageDevmode, placed upright when the settings say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/velpdf/JobReport.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PageSink.h"
#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/PrintRequest.h"

namespace vel::pdfin {
class PdfDocument;
}  // namespace vel::velpdf

namespace vel::velpdf {

using pdfin::Box;
using pdfin::Paper;
using pdfin::Scaling;
using vocabulary::PageSet;

// The printer a job prints on, as the platform's printer store keeps it.
struct PrinterModules {
  std::string name = "velpdf";       // the printer's name in the store
  std::string data_file;             // its driver data file (the model)
  std::string velui, velres, velgr;  // the module files
};

// The boxes of the printed pages the job is at, in points (nullopt: the page cannot be read, and
// why), read as the job comes to them: a window [First(), End()) that moves on with the job, so
// that a long job keeps no record per page.
class PageBoxes {
 public:
  std::size_t First() const { return first_; }
  std::size_t End() const { return first_ + pages_.size(); }
  bool Has(std::size_t i) const { return i >= first_ && i < End(); }
  // Printed page i's box and why it cannot be read; i within the window.
  const std::optional<Box>& At(std::size_t i) const { return pages_.at(i - first_).box; }
  const std::string& Problem(std::size_t i) const { return pages_.at(i - first_).problem; }
  // Whether a page of the window can be read.
  bool AnyReadable() const;
  // Page End()'s box.
  void Add(std::optional<Box> box, std::string problem);
  // The window from printed page `first` on: the pages before it are let go; a page before the
  // window (a pass of copies starting over) starts it anew there.
  void MoveTo(std::size_t first);

 private:
  struct Page {
    std::optional<Box> box;
    std::string problem;
  };
  std::size_t first_ = 0;
  std::deque<Page> pages_;
};

// The job as the driver prints it.
struct JobSettings {
  std::vector<std::uint8_t> devmode;  // the DEVMODE the sheet made (public and the driver's part)
  std::vector<int> pages;             // the pages that print, from 0, in page order
  PageBoxes boxes;  // of the printed pages the job is at (ReadBoxes)
  std::optional<Paper> media;             // the paper the user chose
  Paper paper;                            // the job's paper (of its first page)
  bool landscape = false;                 // the job's orientation
  bool fit_to_page = false;
  bool one_paper = false;  // n-up, booklet or fit-to-page: one paper for the whole job
  bool upright = false;    // n-up, booklet or landscape asked for: pages are never turned
  Scaling scaling = Scaling::kAuto;  // how a page is sized to its paper (print-scaling)
  double natural = 1;                // the page's own size scaled first (natural-scaling)
  pdfin::Position position = pdfin::Position::kCenter;  // a page at its size on the paper
  pdfin::Margins margins;                                // the area a fitted page fills
  int copies = 1;
  PageSet page_set = PageSet::kAll;  // the sides that print (page-set)
  bool reverse = false;              // the last sheet first (outputorder=reverse)
  // The printed pages that start a sheet of their own, in order (each the first of a document
  // of its own): after a short sheet that prints first.
  std::vector<std::size_t> breaks;
  bool half_turn = false;  // pages turned a half turn (reverse portrait and landscape)
  bool mirror = false;     // pages mirrored left to right
  // How the driver puts the printed pages on sides: `per_side` to a side, two sides to a sheet
  // when `two_sided`, or a booklet (four pages a sheet, two a side, the sheets made at the end).
  int per_side = 1;
  bool two_sided = false;
  bool booklet = false;
  // A border drawn around each page that prints, by the job, not the driver: the job's sides
  // have blank cells, which the driver would frame as it frames a page.
  bool own_borders = false;
};

// The pages of a job in the order they print, as runs that each start on a sheet of their own
// (a document of their own, which the driver ends on its last side): `per_side` pages to a side
// (n-up; 1 without), one side to a sheet, or two (`two_sided`). The sides of `set` (counted
// from 1) print; `reverse` prints them last first, each side's pages in their order, so that
// pages never move from one side to another; two-sided, an odd count of sides reversed starts
// with a blank side (kBlankPage cells), so that each sheet keeps its two sides (the back first),
// and a short side printed on a front is made whole with blank cells.
// A short side that a side follows on another sheet ends its run: the next sheet starts anew.
std::vector<std::vector<int>> SheetsInOrder(const std::vector<int>& pages, int per_side,
                                            bool two_sided, PageSet set, bool reverse);

// The pages of a booklet in the order that makes the driver, which folds pages into a booklet
// in order, print its sheets last first: made a multiple of four with kBlankPage, then the
// pairs of pages of each half of the booklet in reverse order.
std::vector<int> BookletInReverse(const std::vector<int>& pages);

// Blank cells of an n-up side, in the pages of JobSettings: a page that prints nothing.
inline constexpr int kBlankPage = -1;

// The pages of a job `per_side` to a side (n-up) in the order the driver fills its cells in
// `driver_layout` (one of lrtb, tblr, rltb, tbrl), so that they print in the cells of `layout`
// (any of the eight) on a grid of `rows` lines: each side's pages placed anew, a side short of
// pages made whole with kBlankPage where its empty cells fall. A layout the driver does its own
// (the same as `driver_layout`) keeps the pages as they are.
std::vector<int> PagesInCells(const std::vector<int>& pages, int per_side, int rows,
                              vocabulary::NumberUpLayout layout);

// The driver's own layout that lays out the lines of `layout` the same way along, from the top:
// the layout itself for lrtb, tblr, rltb and tbrl; lrtb for lrbt, rltb for rlbt, tblr for btlr,
// tbrl for btrl.
vocabulary::NumberUpLayout DriverLayout(vocabulary::NumberUpLayout layout);

// The layout that puts each page where `layout` puts it on a sheet that is then turned a half
// turn, or mirrored left to right, or both: the cells of the sheet as they then read.
vocabulary::NumberUpLayout SeenLayout(vocabulary::NumberUpLayout layout, bool half_turn,
                                      bool mirror);

// Makes the printer's entry in the store with its modules: the driver folder is the folder of
// velui. Call once, after the platform's root is set. kDone, else kNoDriver with *message.
JobStatus SetUpPrinter(const PrinterModules& printer, std::string* message);

// The request of a job printing `document` on `printer`: stores the printer's accessories (the
// request's), then makes the job's DEVMODE on the document sheet and chooses the pages, their
// papers and the job's orientation. kDone with *settings; kRefused with a one-line *message (a
// paper that is none, a choice the sheets refuse, such as a booklet without a duplex unit);
// kNoDriver when the modules cannot be set up. A selection of no page (a page range wholly
// past the document's end, page-set=even of one side) is made, with no pages and *message
// saying so: the job prints nothing.
JobStatus MakeJobSettings(const PrinterModules& printer,
                          const vocabulary::PrintRequest& request,
                          pdfin::PdfDocument& document,
                          JobSettings* settings,
                          std::string* message);

// Reads the boxes of printed pages `first` to `end` (those not read yet), after letting go of
// those before `first`, so that a page's box is read when the job comes to it.
void ReadBoxes(JobSettings& settings, pdfin::PdfDocument& document, std::size_t first,
               std::size_t end);

// The paper printed page i (an index into settings.pages, its box read) prints on: the user's, else the paper
// that holds the page (PaperForPage; with n-up, a booklet or fit-to-page, the job's paper for
// every page). *fits is false when the page is larger than every paper (it is then fitted).
Paper PagePaper(const JobSettings& settings, std::size_t i, bool* fits = nullptr);

// The job's DEVMODE with the paper a page prints on and the job's orientation. A custom paper
// is the user's, which the document sheet saved: the record keeps the sheet's paper.
std::vector<std::uint8_t> PageDevmode(const JobSettings& settings, const Paper& paper);

// The job's orientation from its pages: landscape when more of the readable pages are landscape
// than portrait (a page counts as landscape when clearly wider than high).
bool MostlyLandscape(const std::vector<std::optional<Box>>& boxes);
// A page's say in that: 1 landscape, -1 portrait, 0 unreadable.
int LandscapeVote(const std::optional<Box>& box);

}  // namespace vel::velpdf

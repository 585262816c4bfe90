// A print job as its user asks for it, typed: what every front end (velpdf's command line, the
// print system's filter) reads from the job's option words, once (RequestReader), and hands the
// printing library. Nothing here is read again from words.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vel::vocabulary {

enum class Sides { kOneSided, kTwoSidedLongEdge, kTwoSidedShortEdge };

// The order of the pages in the cells of an n-up side: the first two letters the way along a
// line of cells, the last two the way the lines follow one another (lrtb: left to right, lines
// top to bottom, as text is read).
enum class NumberUpLayout { kLrtb, kLrbt, kRltb, kRlbt, kTblr, kTbrl, kBtlr, kBtrl };

enum class PageBorder { kNone, kSingle, kSingleThick, kDouble, kDoubleThick };

// A booklet: the pages folded into a booklet bound on the left or the right.
enum class Booklet { kNone, kLeft, kRight };

// The sides of a job that print: all, or every other one (how a printer without a duplex unit
// prints two-sided by hand).
enum class PageSet { kAll, kOdd, kEven };

// How a page is sized to its paper: kAuto fits a page larger than the paper into the printable
// area and prints a smaller one at its size; kFit scales every page up or down to the printable
// area, kFill to cover the paper (the excess cut), kNone prints at its size (what leaves the
// paper is cut).
enum class Scaling { kAuto, kFit, kFill, kNone };

// The page's way up on the paper: reverse landscape and reverse portrait are landscape and
// portrait turned a half turn.
enum class Orientation { kPortrait, kLandscape, kReverseLandscape, kReversePortrait };

// Where a page printed at a size of its own (not fitted to the paper) goes on the paper: against
// the paper's edges the name says, else centred.
enum class Position {
  kCenter,
  kTop,
  kBottom,
  kLeft,
  kRight,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight
};

// The edges of the area a fitted page fills, in points from the paper's edges; a negative
// margin leaves that edge at the printable area's.
struct PageMargins {
  double left = -1;
  double top = -1;
  double right = -1;
  double bottom = -1;
};

enum class ColorMode { kColor, kMonochrome };

// Print quality as print systems number it: 3 draft (the toner saved), 4 normal, 5 high.
enum class Quality { kDraft = 3, kNormal = 4, kHigh = 5 };

// What the printer keeps of a job on its disk.
enum class Retention { kOff, kQuickCopy, kProofAndHold, kStored, kPrivate };

struct PrintRequest {
  // The sheets.
  Sides sides = Sides::kOneSided;
  int number_up = 1;  // pages to a side: 1, 2, 4, 6, 9 or 16
  NumberUpLayout number_up_layout = NumberUpLayout::kLrtb;
  PageBorder page_border = PageBorder::kNone;
  Booklet booklet = Booklet::kNone;
  bool staple = false;

  // The pages and copies.
  std::optional<std::string> page_ranges;  // "1-3,7,9-" as written (it reads); none: every page
  PageSet page_set = PageSet::kAll;
  bool reverse = false;  // the last side first
  int copies = 1;
  std::optional<bool> collate;  // none: as the driver does by default

  // The paper and the page's place on it.
  std::string media;  // a paper's name or Custom.WxH; "": the paper that holds each page
  Scaling print_scaling = Scaling::kAuto;
  bool fit_to_page = false;  // the document's paper onto `media`, by the driver
  int scaling = 100;         // the driver's scaling of the page, a percentage of 25 to 400
  int natural_scaling = 100;  // the page at a percentage of its own size, placed as any page
  Position position = Position::kCenter;  // where a page at a size of its own goes
  PageMargins margins;                    // the area a fitted page fills
  std::optional<Orientation> orientation;  // none: from the pages
  bool mirror = false;  // each side printed mirrored, left to right

  // Paper handling, by the names the driver's sheets give them; "": the driver's default.
  std::string source;      // the paper source ("Tray 2", "Manual Feed")
  std::string media_type;  // the paper type ("Letterhead")
  std::string bin;         // the output bin ("Top", "Left", "Stapler", "Mailbox 3")
  std::optional<Quality> quality;
  std::optional<ColorMode> color;
  std::string watermark;  // the watermark's name; "": none

  // Job retention on the printer's disk.
  Retention retention = Retention::kOff;
  std::string retention_name;  // the job's name on the printer; "": the driver's
  std::string retention_pin;   // one to four digits; "": none

  // The printer's installed accessories, a comma list of their names (vocabulary/Accessories.h).
  std::string installed;

  std::string job_name;  // the job's name as the printer shows it; "": the document's file name
  std::string user;      // the job's user; "": none given

  // The option word that set each option, keyed by the option's name (RequestOptions' `key`), as
  // the user wrote it ("Booklet=Left"): messages name the option the user typed.
  std::map<std::string, std::string> said;
};

}  // namespace vel::vocabulary

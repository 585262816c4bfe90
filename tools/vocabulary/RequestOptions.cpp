// The rows of the print request's options.
#include "tools/vocabulary/RequestOptions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tools/vocabulary/JobRetention.h"
#include "tools/vocabulary/MediaTypes.h"
#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/PageRanges.h"
#include "tools/vocabulary/Papers.h"
#include "tools/vocabulary/Ppd.h"
#include "tools/vocabulary/PpdNumbers.h"
#include "tools/vocabulary/StandardNames.h"

namespace vel::vocabulary {
namespace {

using Kind = NameKind;

// A whole decimal number of `low` to `high`, else nullopt.
std::optional<int> Whole(std::string_view text, int low, int high) {
  // Only one to nine digits read, so atoi cannot overflow an int (999999999 fits). Signs, blanks
  // and decimals such as "+5" or "5.0" are refused.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int n = std::atoi(std::string(text).c_str());
  // Example: Whole("0400", 25, 400) is 400, while Whole("401", 25, 400) is nullopt.
  if (n < low || n > high) return std::nullopt;
  return n;
}

// A number that reads whole, else nullopt.
std::optional<double> Number(std::string_view text) {
  const std::string digits(text);
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  // The whole text must be used and the value finite, so "12mm", "" and "inf" give nullopt. strtod
  // itself skips leading blanks.
  if (digits.empty() || end != digits.c_str() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A truth value as print systems write it.
std::optional<bool> Truth(std::string_view value) {
  // Case is ignored, so "TRUE", "Yes" and "On" are true. Anything in neither list, such as "2" or
  // "", is nullopt, which lets the caller refuse it.
  for (const char* yes : {"true", "yes", "on", "1"}) {
    if (SameName(value, yes)) return true;
  }
  for (const char* no : {"false", "no", "off", "0"}) {
    if (SameName(value, no)) return false;
  }
  return std::nullopt;
}

// The IPP name of a finishing the printer does not do, in words for a refusal ("" when the
// number has no name).
std::string_view FinishingName(int value) {
  // Exact numbers are looked up first, then the ranges below. The finishings row handles 3, 4 and
  // 20 before it ever calls here.
  static const std::pair<int, std::string_view> kNames[] = {
      {5, "punching"}, {6, "a cover"}, {7, "binding"}, {8, "saddle stitching"},
      {9, "edge stitching"}, {10, "folding"}, {11, "trimming"}, {12, "baling"},
      {13, "a booklet maker"}, {14, "jog offset"}, {15, "coating"}, {16, "laminating"},
      {21, "a staple at the bottom left"}, {22, "a staple at the top right"},
      {23, "a staple at the bottom right"}};
  for (const auto& [number, name] : kNames) {
    if (number == value) return name;
  }
  // Example: 31 is not in the table but lies in 28 to 49, so it reads "several staples". 17 to 19
  // match nothing and give "".
  if (value >= 24 && value <= 27) return "edge stitching";
  if (value >= 28 && value <= 49) return "several staples";
  if (value >= 50 && value <= 59) return "binding";
  if (value >= 60 && value <= 69) return "trimming";
  if (value >= 70 && value <= 89) return "punching";
  if (value >= 90 && value <= 99) return "folding";
  return "";
}

// The value among `names` (ignoring case) as its code, else nullopt.
template <typename T>
std::optional<T> OneOf(std::string_view value,
                       std::initializer_list<std::pair<std::string_view, T>> names) {
  // The names are scanned in order and the first one equal ignoring case gives the code, so "LRTB"
  // reads as kLrtb.
  for (const auto& [name, code] : names) {
    if (SameName(value, name)) return code;
  }
  return std::nullopt;
}

// A page margin in whole points, 0 to 20 inches.
bool Margin(std::string_view value, double* margin) {
  // 1440 points is 20 inches at 72 points an inch. A value that does not read leaves the margin as
  // it was, -1 by default.
  auto points = Whole(value, 0, 1440);
  if (points) *margin = *points;
  return points.has_value();
}

// A choice of the PPD's option `option` by its keyword, its text or the print system's standard
// name of it: its keyword, with its text in *text. nullopt for none.
std::optional<std::string> PpdChoice(const Ppd& ppd, const std::string& option,
                                     std::string_view value, std::string* text) {
  // The keyword and the text are tried first, through FindChoice. Only then is each keyword's
  // standard name compared, in the map's sorted order.
  std::string keyword;
  if (const std::string* found = FindChoice(ppd, option, value, &keyword)) {
    *text = *found;
    return keyword;
  }
  auto choices = ppd.choices.find(option);
  if (choices == ppd.choices.end()) return std::nullopt;
  for (const auto& [key, label] : choices->second) {
    // *text is written only when a keyword is found, so it means nothing after a nullopt.
    if (SameName(StandardChoiceName(option, key), value)) {
      *text = label;
      return key;
    }
  }
  return std::nullopt;
}

// The request's name of a choice of the printer's own (a paper source, a type, a bin, a
// watermark): through the PPD when there is one (its text, which the sheets show), else as the
// sheets name it. "" for the driver's default (`neutral`). False with *problem for a choice the
// PPD does not offer.
bool PrinterChoice(std::string_view value, const OptionContext& context, const char* option,
                   const char* neutral, std::string (*sheet_name)(std::string_view),
                   std::string* out, std::string* problem) {
  // An empty value, or one that names the neutral choice after conversion, clears the field. For a
  // source, "auto" and "Auto" both become "Auto Select" through SheetSource.
  if (value.empty() || SameName(sheet_name(value), sheet_name(neutral))) {
    out->clear();
    return true;
  }
  // With no PPD nothing can be checked, so the value is only converted: SheetSource("tray-2")
  // stores "Tray 2".
  if (context.ppd == nullptr) {
    *out = sheet_name(value);
    return true;
  }
  std::string text;
  // The value is tried as written first, then by its sheet name. That way "face-up" finds a PPD's
  // Left bin through SheetBin.
  std::optional<std::string> keyword = PpdChoice(*context.ppd, option, value, &text);
  // The sheets' name of it, from another name print systems give it (face-up is Left).
  if (!keyword) keyword = PpdChoice(*context.ppd, option, sheet_name(value), &text);
  // The message names the option and the value as given, for example "InputSlot Tray 9 is not
  // offered by this printer".
  if (!keyword) {
    *problem = std::string(option) + " " + std::string(value) + " is not offered by this printer";
    return false;
  }
  // A PPD keyword equal to the neutral one, such as InputSlot Auto, clears the field as an empty
  // value does. Otherwise the PPD's text is stored, except for the bins kept by keyword.
  if (SameName(*keyword, neutral)) {
    out->clear();
  } else if (std::string_view(option) == "OutputBin" &&
             (*keyword == "Top" || *keyword == "Left" || *keyword == "Stapler")) {
    *out = *keyword;  // the printer's own bins go by keyword
  } else {
    *out = text;
  }
  return true;
}

// The identity conversion, for watermark names, which are only compared ignoring case.
std::string AsIs(std::string_view value) { return std::string(value); }

// A paper type as the sheets name it, from its PPD keyword or standard name; other names as
// they are.
std::string SheetMediaType(std::string_view value) {
  // The type is matched by keyword, display text or standard name, ignoring case, and the display
  // text is returned. An unknown name passes through so the PPD can still be searched for it.
  for (const MediaTypeName& type : MediaTypes()) {
    if (SameName(value, type.keyword) || SameName(value, type.text) ||
        SameName(value, StandardChoiceName("MediaType", type.keyword))) {
      return std::string(type.text);
    }
  }
  return std::string(value);
}

// A paper as velpdf names it, from the PPD: a paper of the PPD, a custom size, or a
// self-describing size name ("iso_a4_210x297mm", "na_letter_8.5x11in") matched to the PPD's
// papers by size. velpdf's name of a paper where its paper of the name has the PPD's size, else
// the PPD's size as a custom one.
std::optional<std::string> PpdMedia(const Ppd& ppd, std::string_view value, std::string* problem) {
  // Only the part before a first comma is read, with spaces trimmed from both ends: "A4,tray"
  // reads as "A4".
  if (const std::size_t comma = value.find(','); comma != std::string_view::npos) {
    value = value.substr(0, comma);
  }
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // A custom size passes through unchecked, keeping its case and the size as written.
  if (value.size() >= 7 && SameName(value.substr(0, 7), "custom.")) return std::string(value);
  // This finds a PPD paper within 2 points of the size on both sides, the first in the map's
  // keyword order. Sizes are compared portrait only, width against width.
  auto by_size = [&](double width, double height) -> std::optional<std::string> {
    for (const auto& [name, size] : ppd.paper_sizes) {
      if (std::fabs(size.first - width) < 2 && std::fabs(size.second - height) < 2) return name;
    }
    return std::nullopt;
  };
  std::optional<std::string> paper;
  // Every PPD paper is compared, so if several names are equal ignoring case, the last one in map
  // order wins.
  for (const auto& [name, size] : ppd.paper_sizes) {
    if (SameName(name, value)) paper = name;
  }
  if (!paper) {
    // The size part of a self-describing name: WxH followed by "mm" or "in".
    const std::size_t underscore = value.rfind('_');
    const std::string size(underscore == std::string_view::npos ? std::string_view()
                                                                : value.substr(underscore + 1));
    const std::size_t x = size.find('x');
    if (size.size() > 2 && x != std::string::npos) {
      // The last two characters are the unit. Any unit other than mm or in leaves scale at 0, and
      // the name does not read.
      const std::string unit = size.substr(size.size() - 2);
      const double scale = unit == "mm" ? 72 / 25.4 : unit == "in" ? 72 : 0;
      auto width = Number(size.substr(0, x));
      // The height runs from after the 'x' to just before the unit. In "8.5x11in", x is 3 and the
      // size is 8 characters long, so 2 characters are taken: "11".
      auto height = Number(size.substr(x + 1, size.size() - x - 3));
      // Example: 210x297mm scales to 595.28 by 841.89 points. With a PPD paper of 595 by 842 it
      // becomes that paper; with none, it becomes Custom.595.28x841.89.
      if (scale > 0 && width && height && *width > 0 && *height > 0) {
        paper = by_size(*width * scale, *height * scale);
        if (!paper) {
          return "Custom." + PointsText(*width * scale) + "x" + PointsText(*height * scale);
        }
      }
    }
  }
  // This is reached both by a name the PPD lacks and by a self-describing name whose size does not
  // read.
  if (!paper) {
    *problem = "media " + std::string(value) + " is no paper of this printer";
    return std::nullopt;
  }
  // at() cannot throw here, because paper is only ever a key of paper_sizes, found by name or by
  // size.
  const auto& size = ppd.paper_sizes.at(*paper);
  const PaperName* known = PaperByKeyword(*paper);
  // velpdf's name is kept only when the driver knows the paper by a DEVMODE number and its size
  // agrees with the PPD's within 2 points. The size-only 216x330mm paper, or a keyword the driver
  // does not know, is sent as a custom size.
  if (known != nullptr && known->devmode_id != 0 && std::fabs(known->width - size.first) < 2 &&
      std::fabs(known->height - size.second) < 2) {
    return *paper;
  }
  // Example: a PPD paper of 283.46 by 419.53 points that the driver does not know gives
  // Custom.283.46x419.53.
  return "Custom." + PointsText(size.first) + "x" + PointsText(size.second);
}

// A value of a PPD's custom option ("Custom.REPORT") as it is; "None" is no value.
std::string CustomValue(std::string_view value) {
  // The "Custom." prefix is dropped ignoring case, then "None" in any case means no value. So
  // "Custom.REPORT" gives "REPORT" and "Custom.None" gives "".
  if (value.size() >= 7 && SameName(value.substr(0, 7), "custom.")) value.remove_prefix(7);
  if (SameName(value, "none")) return "";
  return std::string(value);
}

// The table is a function-local static built on the first call, so the row pointers handed out by
// the lookups stay valid. Each row's setter gets the value, the context (its ppd and the name that
// was used) and the request. It writes the request only when the value reads and returns whether
// it did; some rows also write *problem with a message of their own.
const std::vector<RequestOption>& Rows() {
  using R = PrintRequest;
  using C = OptionContext;
  using P = std::string*;
  static const std::vector<RequestOption> rows = {
      {"sides", {{"sides"}, {"Duplex", Kind::kPpd}},
       "one-sided, two-sided-long-edge, two-sided-short-edge",
       [](std::string_view v, const C&, R& r, P) {
         // Both the IPP names and the PPD's Duplex keywords read, because the row answers to sides
         // and to Duplex. For example, DuplexTumble is two-sided-short-edge and None is one-sided.
         auto sides = OneOf<Sides>(v, {{"one-sided", Sides::kOneSided},
                                       {"two-sided-long-edge", Sides::kTwoSidedLongEdge},
                                       {"two-sided-short-edge", Sides::kTwoSidedShortEdge},
                                       {"None", Sides::kOneSided},
                                       {"DuplexNoTumble", Sides::kTwoSidedLongEdge},
                                       {"DuplexTumble", Sides::kTwoSidedShortEdge}});
         if (sides) r.sides = *sides;
         return sides.has_value();
       },
       "duplex", "two-sided printing", true},
      {"number-up", {{"number-up"}}, "1, 2, 4, 6, 9, 16",
       [](std::string_view v, const C&, R& r, P) {
         // Only the listed counts read; "3" or "8" is refused, not rounded.
         auto n = OneOf<int>(v, {{"1", 1}, {"2", 2}, {"4", 4}, {"6", 6}, {"9", 9}, {"16", 16}});
         if (n) r.number_up = *n;
         return n.has_value();
       },
       "", "pages to a sheet"},
      {"number-up-layout", {{"number-up-layout"}}, "lrtb, lrbt, rltb, rlbt, tblr, tbrl, btlr, btrl",
       [](std::string_view v, const C&, R& r, P) {
         using L = NumberUpLayout;
         auto layout = OneOf<L>(v, {{"lrtb", L::kLrtb}, {"lrbt", L::kLrbt}, {"rltb", L::kRltb},
                                    {"rlbt", L::kRlbt}, {"tblr", L::kTblr}, {"tbrl", L::kTbrl},
                                    {"btlr", L::kBtlr}, {"btrl", L::kBtrl}});
         if (layout) r.number_up_layout = *layout;
         return layout.has_value();
       },
       "", "the order of the pages on a sheet"},
      {"page-border", {{"page-border"}},
       "none, single, single-thick, double, double-thick, true, false",
       [](std::string_view v, const C&, R& r, P) {
         using B = PageBorder;
         // true and false read as single and none, so a truth-valued border word works as well as
         // the named styles.
         auto border = OneOf<B>(v, {{"none", B::kNone}, {"false", B::kNone},
                                    {"single", B::kSingle}, {"true", B::kSingle},
                                    {"single-thick", B::kSingleThick}, {"double", B::kDouble},
                                    {"double-thick", B::kDoubleThick}});
         if (border) r.page_border = *border;
         return border.has_value();
       },
       "", "a border around each page"},
      {"booklet", {{"booklet"}, {"Booklet", Kind::kPpd}}, "left, right, none",
       [](std::string_view v, const C&, R& r, P) {
         auto booklet = OneOf<Booklet>(
             v, {{"left", Booklet::kLeft}, {"right", Booklet::kRight}, {"none", Booklet::kNone}});
         if (booklet) r.booklet = *booklet;
         return booklet.has_value();
       },
       "duplex", "booklet printing", true},
      {"staple", {{"staple"}, {"Staple", Kind::kPpd}}, "true, false, none",
       [](std::string_view v, const C&, R& r, P) {
         // "none" is taken as false before Truth is asked, because Truth does not know it. "1",
         // "on" and "yes" staple.
         auto staple = SameName(v, "none") ? std::optional<bool>(false) : Truth(v);
         if (staple) r.staple = *staple;
         return staple.has_value();
       },
       "stapler", "stapling", true},
      {"finishings", {{"finishings"}}, "3 (none), 4 (staple) or 20 (staple-top-left), or a list",
       [](std::string_view v, const C& c, R& r, P problem) {
         // A list of IPP finishings ("4,5"): each must be one the printer does. It staples one
         // staple at the top left corner, with the stapler installed.
         bool staple = false;
         // The <= makes an empty list, or one ending in a comma, yield an empty item, which Whole
         // refuses. So "4," and "" do not read.
         for (std::size_t at = 0; at <= v.size();) {
           std::size_t end = v.find(',', at);
           if (end == std::string_view::npos) end = v.size();
           const std::string_view item = v.substr(at, end - at);
           // Items below 3, above 1000 or not whole numbers refuse the list without a message of
           // this row's own.
           const std::optional<int> value = Whole(item, 3, 1000);
           if (!value) return false;
           // 4 (staple) and 20 (staple top left) both mean the printer's one staple. 3 (none)
           // reads and asks for nothing.
           if (*value == 4 || *value == 20) {
             staple = true;
           } else if (*value != 3) {
             // Any other finishing refuses the whole list. For "4,5" the message begins "punching
             // (finishings=5) is not done by this printer".
             const std::string_view name = FinishingName(*value);
             *problem = std::string(name.empty() ? "finishing" : name) + " (" +
                        std::string(c.name) + "=" + std::string(item) +
                        ") is not done by this printer: it staples (" + std::string(c.name) +
                        "=4) and nothing else";
             return false;
           }
           // Moving past the comma. After the last item at goes past the size, which ends the
           // loop.
           at = end + 1;
         }
         // No finishing (3) leaves stapling as the job's other options set it.
         if (staple) r.staple = true;
         return true;
       },
       "stapler", "stapling"},
      {"copies", {{"copies"}}, "1 to 9999",
       [](std::string_view v, const C&, R& r, P) {
         // 1 to 9999 copies. Whole refuses signs, so "-1" and "+2" do not read.
         auto n = Whole(v, 1, 9999);
         if (n) r.copies = *n;
         return n.has_value();
       },
       "", "copies"},
      {"collate",
       {{"collate"}, {"multiple-document-handling"}, {"Collate", Kind::kPpd}},
       "true or false",
       [](std::string_view v, const C& c, R& r, P problem) {
         // The name that was used decides the reading. Under multiple-document-handling every
         // value reads, and values other than the two below leave collate as it was.
         if (c.name == "multiple-document-handling") {
           // Only the handlings that say how copies are ordered ask for anything.
           if (v == "separate-documents-collated-copies") r.collate = true;
           if (v == "separate-documents-uncollated-copies") r.collate = false;
           return true;
         }
         auto collate = Truth(v);
         if (collate) r.collate = *collate;
         // Only the truth-valued names write a message, so "collate=maybe" is refused with
         // "collate takes true or false".
         if (!collate) *problem = std::string(c.name) + " takes true or false";
         return collate.has_value();
       },
       "", "collated copies"},
      {"page-ranges", {{"page-ranges"}}, "ranges such as 1-3,7,9-",
       [](std::string_view v, const C&, R& r, P) {
         // The ranges are read against 0 pages only to check the text, so nothing is chosen. The
         // text is then stored exactly as written.
         if (!PageRanges(v, 0)) return false;
         r.page_ranges = std::string(v);
         return true;
       },
       "", "the pages"},
      {"page-set", {{"page-set"}}, "all, odd, even",
       [](std::string_view v, const C&, R& r, P) {
         auto set = OneOf<PageSet>(
             v, {{"all", PageSet::kAll}, {"odd", PageSet::kOdd}, {"even", PageSet::kEven}});
         if (set) r.page_set = *set;
         return set.has_value();
       },
       "", "printing every other side"},
      {"outputorder", {{"outputorder"}, {"OutputOrder", Kind::kPpd}}, "normal, reverse",
       [](std::string_view v, const C&, R& r, P) {
         // normal and reverse read both from the outputorder word and from the PPD's OutputOrder
         // keyword.
         auto reverse = OneOf<bool>(v, {{"normal", false}, {"reverse", true}});
         if (reverse) r.reverse = *reverse;
         return reverse.has_value();
       },
       "", "printing the last side first"},
      {"media", {{"media"}, {"PageSize", Kind::kPpd}, {"PageRegion", Kind::kPpd}},
       "a paper name or Custom.WxH",
       [](std::string_view v, const C& c, R& r, P problem) {
         // Without a PPD any non-empty name is stored unchecked, and an empty one is refused.
         if (c.ppd == nullptr) {
           r.media = std::string(v);
           return !v.empty();
         }
         // With a PPD the paper becomes velpdf's name or a Custom.WxH size. PpdMedia writes the
         // problem when it finds no paper.
         auto paper = PpdMedia(*c.ppd, v, problem);
         if (paper) r.media = *paper;
         return paper.has_value();
       },
       "", "the paper"},
      {"print-scaling", {{"print-scaling"}}, "auto, fit, fill, none",
       [](std::string_view v, const C&, R& r, P) {
         // auto-fit reads as auto.
         auto scaling = OneOf<Scaling>(v, {{"auto", Scaling::kAuto},
                                           {"auto-fit", Scaling::kAuto},
                                           {"fit", Scaling::kFit},
                                           {"fill", Scaling::kFill},
                                           {"none", Scaling::kNone}});
         if (scaling) r.print_scaling = *scaling;
         return scaling.has_value();
       },
       "", "the page's size on the paper"},
      {"fit-to-page", {{"fit-to-page"}}, "true or false",
       [](std::string_view v, const C&, R& r, P) {
         auto fit = Truth(v);
         if (fit) r.fit_to_page = *fit;
         return fit.has_value();
       },
       "", "the document's paper fitted onto the paper"},
      {"scaling", {{"scaling"}}, "a percentage of 25 to 400",
       [](std::string_view v, const C&, R& r, P) {
         // Percentages outside 25 to 400, such as 20 or 500, are refused rather than clamped.
         auto n = Whole(v, 25, 400);
         if (n) r.scaling = *n;
         return n.has_value();
       },
       "", "the driver's scaling"},
      // The page's own size scaled, then placed as any page is (centred, or where `position`
      // says), as the print system's own queues place pages.
      {"natural-scaling", {{"natural-scaling"}}, "a percentage of 1 to 800",
       [](std::string_view v, const C&, R& r, P) {
         // 1 to 800 percent of the page's own size, refused outside that range.
         auto n = Whole(v, 1, 800);
         if (n) r.natural_scaling = *n;
         return n.has_value();
       },
       "", "the page at a percentage of its size"},
      // The print system's own names of a page's placement: fitplot fits every page to the
      // printable area (print-scaling=fit); landscape turns the document (orientation 4).
      {"fitplot", {{"fitplot"}}, "true or false",
       [](std::string_view v, const C&, R& r, P) {
         auto fit = Truth(v);
         // Only true acts. fitplot=false reads but leaves print_scaling as other words set it, so
         // it does not undo print-scaling=fit.
         if (fit && *fit) r.print_scaling = Scaling::kFit;
         return fit.has_value();
       },
       "", "every page fitted to the paper"},
      {"landscape", {{"landscape"}}, "true or false",
       [](std::string_view v, const C&, R& r, P) {
         auto landscape = Truth(v);
         // As with fitplot, landscape=false reads but does not clear an orientation that another
         // word set.
         if (landscape && *landscape) r.orientation = Orientation::kLandscape;
         return landscape.has_value();
       },
       "", "landscape"},
      {"position", {{"position"}},
       "center, top, bottom, left, right, top-left, top-right, bottom-left, bottom-right",
       [](std::string_view v, const C&, R& r, P) {
         auto position = OneOf<Position>(v, {{"center", Position::kCenter},
                                             {"top", Position::kTop},
                                             {"bottom", Position::kBottom},
                                             {"left", Position::kLeft},
                                             {"right", Position::kRight},
                                             {"top-left", Position::kTopLeft},
                                             {"top-right", Position::kTopRight},
                                             {"bottom-left", Position::kBottomLeft},
                                             {"bottom-right", Position::kBottomRight}});
         if (position) r.position = *position;
         return position.has_value();
       },
       "", "where a page at its size goes on the paper"},
      {"page-left", {{"page-left"}}, "points from 0 to 1440",
       [](std::string_view v, const C&, R& r, P) { return Margin(v, &r.margins.left); }, "",
       "the left margin of a fitted page"},
      {"page-right", {{"page-right"}}, "points from 0 to 1440",
       [](std::string_view v, const C&, R& r, P) { return Margin(v, &r.margins.right); }, "",
       "the right margin of a fitted page"},
      {"page-top", {{"page-top"}}, "points from 0 to 1440",
       [](std::string_view v, const C&, R& r, P) { return Margin(v, &r.margins.top); }, "",
       "the top margin of a fitted page"},
      {"page-bottom", {{"page-bottom"}}, "points from 0 to 1440",
       [](std::string_view v, const C&, R& r, P) { return Margin(v, &r.margins.bottom); }, "",
       "the bottom margin of a fitted page"},
      {"orientation-requested", {{"orientation-requested"}},
       "3 (portrait), 4 (landscape), 5 (reverse landscape) or 6 (reverse portrait)",
       [](std::string_view v, const C&, R& r, P) {
         // Only IPP's numbers 3 to 6 read here; words such as "landscape" do not.
         auto orientation = OneOf<Orientation>(
             v, {{"3", Orientation::kPortrait}, {"4", Orientation::kLandscape},
                 {"5", Orientation::kReverseLandscape}, {"6", Orientation::kReversePortrait}});
         if (orientation) r.orientation = *orientation;
         return orientation.has_value();
       },
       "", "the orientation"},
      {"print-color-mode", {{"print-color-mode"}, {"ColorModel", Kind::kPpd}},
       "color or monochrome",
       [](std::string_view v, const C&, R& r, P) {
         // ColorModel, the PPD's colour option of a colour model: RGB or Gray.
         auto color = OneOf<ColorMode>(v, {{"color", ColorMode::kColor},
                                           {"monochrome", ColorMode::kMonochrome},
                                           {"RGB", ColorMode::kColor},
                                           {"Gray", ColorMode::kMonochrome}});
         // RGB and Gray, the PPD's ColorModel choices, map onto the same two modes as color and
         // monochrome.
         if (color) r.color = *color;
         return color.has_value();
       },
       "", "colour"},
      {"InputSlot", {{"InputSlot", Kind::kPpd}, {"media-source"}}, "a paper source of the printer",
       [](std::string_view v, const C& c, R& r, P problem) {
         // Auto is the neutral source and clears the field. Any other source is stored as the
         // PPD's text, or as SheetSource's name when there is no PPD.
         return PrinterChoice(v, c, "InputSlot", "Auto", SheetSource, &r.source, problem);
       },
       "", "paper from", true},
      {"MediaType", {{"MediaType", Kind::kPpd}, {"media-type"}}, "a paper type of the printer",
       [](std::string_view v, const C& c, R& r, P problem) {
         // Auto is the neutral type. Names are compared through SheetMediaType, so a PPD keyword,
         // a standard name or the Paper tab's text all find the type.
         return PrinterChoice(v, c, "MediaType", "Auto", SheetMediaType, &r.media_type, problem);
       },
       "", "the paper type", true},
      {"OutputBin", {{"OutputBin", Kind::kPpd}, {"output-bin"}},
       "Top, Left, Stapler, MailboxN or the output accessory's bin",
       [](std::string_view v, const C& c, R& r, P problem) {
         // Top is the neutral bin and clears the field. Left and Stapler are stored by keyword and
         // other bins by the PPD's text.
         return PrinterChoice(v, c, "OutputBin", "Top", SheetBin, &r.bin, problem);
       },
       "", "the output bin", true},
      {"watermark", {{"watermark"}, {"Watermark", Kind::kPpd}}, "a watermark's name",
       [](std::string_view v, const C& c, R& r, P problem) {
         // Without a PPD any name is stored, and an empty one clears the watermark. With a PPD the
         // name must be one of its choices, and None clears it.
         if (c.ppd == nullptr) {
           r.watermark = std::string(v);
           return true;
         }
         return PrinterChoice(v, c, "Watermark", "None", AsIs, &r.watermark, problem);
       },
       "", "the watermark", true},
      {"print-quality", {{"print-quality"}, {"cupsPrintQuality", Kind::kPpd}},
       "3, 4, 5 (draft, normal, high)",
       [](std::string_view v, const C&, R& r, P) {
         // Both the numbers and the words read, so "5" and "High" are the same quality.
         auto quality = OneOf<Quality>(v, {{"3", Quality::kDraft},
                                           {"4", Quality::kNormal},
                                           {"5", Quality::kHigh},
                                           {"draft", Quality::kDraft},
                                           {"normal", Quality::kNormal},
                                           {"high", Quality::kHigh}});
         if (quality) r.quality = *quality;
         return quality.has_value();
       },
       "", "the print quality", true},
      {"job-retention", {{"job-retention"}, {"JobRetention", Kind::kPpd}},
       "off, quick-copy, proof-and-hold, stored, private",
       [](std::string_view v, const C&, R& r, P) {
         using T = Retention;
         // "On" and "True": an older PPD's one mode, Quick Copy.
         auto mode = OneOf<T>(v, {{"off", T::kOff}, {"false", T::kOff}, {"none", T::kOff},
                                  {"on", T::kQuickCopy}, {"true", T::kQuickCopy}});
         // The retention table is searched only when the words above matched nothing. A match by
         // name or keyword maps by position: the first entry gives 1 (kQuickCopy), the second
         // kProofAndHold, and so on. This holds only while RetentionModes lists the modes in the
         // enum's order after kOff.
         for (const RetentionModeName& known : RetentionModes()) {
           if (mode) break;
           if (SameName(v, known.name) || SameName(v, known.keyword)) {
             mode = static_cast<T>(1 + (&known - RetentionModes().data()));
           }
         }
         if (mode) r.retention = *mode;
         return mode.has_value();
       },
       "disk", "job retention", true},
      {"job-retention-name", {{"job-retention-name"}, {"RetainedJobName", Kind::kPpd}},
       "a name",
       [](std::string_view v, const C&, R& r, P) {
         // Every value is accepted: CustomValue drops a "Custom." prefix, and "None" leaves the
         // name empty.
         r.retention_name = CustomValue(v);
         return true;
       },
       "", "the retained job's name", true},
      {"job-retention-pin", {{"job-retention-pin"}, {"RetainedJobPIN", Kind::kPpd}},
       "one to four digits",
       [](std::string_view v, const C&, R& r, P) {
         const std::string pin = CustomValue(v);
         // Up to four digits read. An empty PIN, from "" or "None", reads too and means none,
         // while "12345" and "12a" are refused.
         if (pin.size() > 4 || pin.find_first_not_of("0123456789") != std::string::npos) {
           return false;
         }
         r.retention_pin = pin;
         return true;
       },
       "", "the retained job's PIN", true},
      {"mirror", {{"mirror"}}, "true or false",
       [](std::string_view v, const C&, R& r, P) {
         auto mirror = Truth(v);
         if (mirror) r.mirror = *mirror;
         return mirror.has_value();
       },
       "", "mirrored printing"},
      {"page-label", {{"page-label"}}, "nothing",
       [](std::string_view v, const C&, R&, P problem) {
         // Only an empty value reads, and it does nothing. Any text is refused with a message that
         // points to watermarks.
         if (v.empty()) return true;
         *problem = "page labels (page-label) are not printed by this driver; a watermark "
                    "(watermark=NAME) prints a text on every page";
         return false;
       },
       "", "page labels"},
  };
  return rows;
}

}  // namespace

const std::vector<RequestOption>& RequestOptions() { return Rows(); }

// Every name of every row is matched exactly, case included, in table order. *kind, when asked
// for, is the kind the matched name was listed with.
const RequestOption* RequestOptionByName(std::string_view name, NameKind* kind) {
  for (const RequestOption& option : Rows()) {
    for (const OptionName& known : option.names) {
      if (known.name == name) {
        if (kind != nullptr) *kind = known.kind;
        return &option;
      }
    }
  }
  return nullptr;
}

// The row's key is matched exactly, case included.
const RequestOption* RequestOptionByKey(std::string_view key) {
  for (const RequestOption& option : Rows()) {
    if (option.key == key) return &option;
  }
  return nullptr;
}

// Tray spellings are recognised ignoring case: "TRAY-2", "tray 2" and "Tray2" all give "Tray 2".
// The digits are taken from the original text.
std::string SheetSource(std::string_view value) {
  const std::string lower = Lower(value);
  // Tray2, tray-2, "Tray 2".
  std::string_view digits;
  // The longer prefixes are tried first. Otherwise "tray-2" would be cut after "tray", leaving
  // "-2", which is not all digits.
  if (lower.rfind("tray-", 0) == 0) digits = std::string_view(value).substr(5);
  else if (lower.rfind("tray ", 0) == 0) digits = std::string_view(value).substr(5);
  else if (lower.rfind("tray", 0) == 0) digits = std::string_view(value).substr(4);
  // A tray with no number or with letters after it, such as "Tray" or "TrayA", goes on to the
  // names below and then passes through as written.
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    return "Tray " + std::string(digits);
  }
  // "auto" and "Auto Select" both give "Auto Select". PrinterChoice compares that with the neutral
  // "Auto" after the same conversion.
  if (lower == "auto" || lower == "auto select") return "Auto Select";
  if (lower == "manual" || lower == "manualfeed" || lower == "manual-feed" ||
      lower == "manual feed") {
    return "Manual Feed";
  }
  if (lower == "middle" || lower == "middletray" || lower == "middle-tray" ||
      lower == "middle tray") {
    return "Middle Tray";
  }
  if (lower == "envelope" || lower == "envelopefeeder" || lower == "envelope-feeder" ||
      lower == "envelope feeder") {
    return "Envelope Feeder";
  }
  // Any other name passes through unchanged, case included.
  return std::string(value);
}

std::string SheetBin(std::string_view value) {
  const std::string lower = Lower(value);
  // The face-down, top and upper spellings all mean the Top bin, and face-up or rear means Left.
  if (lower == "top" || lower == "facedown" || lower == "face-down" || lower == "upper") {
    return "Top";
  }
  if (lower == "left" || lower == "faceup" || lower == "face-up" || lower == "rear") return "Left";
  if (lower == "stapler") return "Stapler";
  // A mailbox needs something after "mailbox": "Mailbox3", "mailbox-3" and "MAILBOX 3" all give
  // "Mailbox 3". What follows is not checked for digits.
  if (lower.size() > 7 && lower.rfind("mailbox", 0) == 0) {
    std::string number(value.substr(7));
    // Spaces and dashes are removed from the front of the number only.
    number.erase(0, number.find_first_not_of(" -"));
    return "Mailbox " + number;
  }
  return std::string(value);
}

}  // namespace vel::vocabulary

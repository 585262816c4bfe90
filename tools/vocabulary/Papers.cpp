// The papers' names, numbers and sizes.
#include "tools/vocabulary/Papers.h"

#include <utility>

#include "tools/vocabulary/Names.h"

namespace vel::vocabulary {
namespace {

// Points per millimetre: 72 points to the inch and 25.4 mm to the inch, so A4's 210 mm is about
// 595.28 points.
constexpr double kMm = 72.0 / 25.4;

}  // namespace

// The table is a function-local static, built on the first call and never changed. The pointers
// that PaperByKeyword and PaperByDriverName return into it stay valid for the program's life.
const std::vector<PaperName>& Papers() {
  // keyword, the driver's form, DEVMODE number, width, height (points), everyday.
  static const std::vector<PaperName> papers = {
      {"Letter", "Letter", 1, 612, 792, true},
      {"Legal", "Legal", 5, 612, 1008, true},
      {"Executive", "Executive", 7, 522, 756, true},
      {"Statement", "Statement", 6, 396, 612, true},
      {"Tabloid", "11x17", 17, 792, 1224, true},
      {"A3", "A3", 8, 297 * kMm, 420 * kMm, true},
      {"A4", "A4", 9, 210 * kMm, 297 * kMm, true},
      {"A5", "A5", 11, 148 * kMm, 210 * kMm, true},
      {"B4", "B4 (JIS)", 12, 257 * kMm, 364 * kMm, true},
      {"B5", "B5 (JIS)", 13, 182 * kMm, 257 * kMm, true},
      {"FanFoldGermanLegal", "Folio", 14, 8.5 * 72, 13 * 72, false},
      {"Quarto", "Quarto", 15, 215 * kMm, 275 * kMm, false},
      {"10x14", "10x14", 16, 720, 1008, false},
      {"ISOB5Extra", "B5 (ISO) Extra", 65, 201 * kMm, 276 * kMm, false},
      {"Env10", "Envelope #10", 20, 297, 684, false},
      {"Env9", "Envelope #9", 19, 279, 639, false},
      {"EnvMonarch", "Envelope Monarch", 37, 279, 540, false},
      {"EnvPersonal", "Envelope 6 3/4", 38, 261, 468, false},
      {"EnvDL", "Envelope DL", 27, 110 * kMm, 220 * kMm, false},
      {"EnvC5", "Envelope C5", 28, 162 * kMm, 229 * kMm, false},
      {"EnvC6", "Envelope C6", 31, 114 * kMm, 162 * kMm, false},
      {"EnvC65", "Envelope C65", 32, 114 * kMm, 229 * kMm, false},
      {"EnvISOB5", "Envelope B5", 34, 176 * kMm, 250 * kMm, false},
      {"EnvItalian", "Envelope Italy", 36, 110 * kMm, 230 * kMm, false},
      // The driver's own form with no DEVMODE number: print systems know it by its size.
      {"216x330mm", "Executive (JIS)", 0, 216 * kMm, 330 * kMm, false},
  };
  return papers;
}

// Keywords are tried first and the other names only after them. An other name resolves by calling
// again with a keyword of the table, so the recursion ends after one step. Example: "ledger" maps
// to "Tabloid", which gives the 792 by 1224 point paper.
const PaperName* PaperByKeyword(std::string_view name) {
  for (const PaperName& paper : Papers()) {
    if (SameName(paper.keyword, name)) return &paper;
  }
  static const std::pair<std::string_view, std::string_view> kOtherNames[] = {
      {"Ledger", "Tabloid"},       {"11x17", "Tabloid"}, {"Folio", "FanFoldGermanLegal"},
      {"EnvB5", "EnvISOB5"},       {"JISB5", "B5"},      {"JISB4", "B4"},
      {"Env6.75", "EnvPersonal"},  {"EnvItaly", "EnvItalian"}};
  // The other names are compared ignoring case too, so "FOLIO" finds FanFoldGermanLegal.
  for (const auto& [other, keyword] : kOtherNames) {
    if (SameName(name, other)) return PaperByKeyword(keyword);
  }
  return nullptr;
}

// This comparison is exact and case-sensitive, unlike PaperByKeyword: "letter" finds nothing here,
// while "Letter" finds the first paper.
const PaperName* PaperByDriverName(std::string_view name) {
  for (const PaperName& paper : Papers()) {
    if (paper.driver_name == name) return &paper;
  }
  return nullptr;
}

}  // namespace vel::vocabulary

// Page set-up: paper names and sizes, the nearest paper, and page placement.
#include "tools/velpdf/PageSetup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vel::pdfin {
namespace {

constexpr double kMm = 72.0 / 25.4;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A number with an optional unit, in points; nullopt when it does not read.
std::optional<double> Measure(std::string_view text, std::string_view unit) {
  std::string digits(text);
  char* end = nullptr;
  double value = std::strtod(digits.c_str(), &end);
  if (digits.empty() || end != digits.c_str() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  if (unit == "in") return value * 72;
  if (unit == "mm") return value * kMm;
  if (unit == "cm") return value * 10 * kMm;
  if (unit == "pt" || unit.empty()) return value;
  return std::nullopt;
}

}  // namespace

const std::vector<Paper>& StandardPapers() {
  // DEVMODE paper numbers of the standard sizes.
  static const std::vector<Paper> papers = {
      {"Letter", 1, 612, 792},           {"Tabloid", 3, 792, 1224},
      {"Legal", 5, 612, 1008},           {"Statement", 6, 396, 612},
      {"Executive", 7, 522, 756},        {"A3", 8, 297 * kMm, 420 * kMm},
      {"A4", 9, 210 * kMm, 297 * kMm},   {"A5", 11, 148 * kMm, 210 * kMm},
      {"B5", 13, 182 * kMm, 257 * kMm},  {"Env10", 20, 297, 684},
      {"EnvDL", 27, 110 * kMm, 220 * kMm}, {"EnvC5", 28, 162 * kMm, 229 * kMm},
      {"EnvMonarch", 37, 279, 540},
  };
  return papers;
}

std::optional<Paper> PaperByName(std::string_view name) {
  for (const Paper& paper : StandardPapers()) {
    if (SameName(paper.name, name)) {
      return paper;
    }
  }
  if (SameName(name, "Ledger")) {
    return PaperByName("Tabloid");
  }
  if (name.size() < 7 || !SameName(name.substr(0, 7), "Custom.")) {
    return std::nullopt;
  }
  std::string_view size = name.substr(7);
  std::string_view unit;
  for (std::string_view u : {"in", "mm", "cm", "pt"}) {
    if (size.size() > 2 && SameName(size.substr(size.size() - 2), u)) {
      unit = u;
      size.remove_suffix(2);
      break;
    }
  }
  const std::size_t x = size.find_first_of("xX");
  if (x == std::string_view::npos) {
    return std::nullopt;
  }
  auto width = Measure(size.substr(0, x), unit);
  auto height = Measure(size.substr(x + 1), unit);
  if (!width || !height || *width < 1 || *height < 1 || *width > 2000 || *height > 2000) {
    return std::nullopt;
  }
  return Paper{std::string(name), 256, std::min(*width, *height), std::max(*width, *height)};
}

const Paper& NearestPaper(double width, double height) {
  const double short_side = std::min(width, height);
  const double long_side = std::max(width, height);
  const Paper* best = &StandardPapers().front();
  double best_distance = 1e300;
  for (const Paper& paper : StandardPapers()) {
    const double distance = std::hypot(paper.width - short_side, paper.height - long_side);
    if (distance < best_distance) {
      best = &paper;
      best_distance = distance;
    }
  }
  return *best;
}

Matrix PageToDevice(const Placement& p, bool* turned) {
  const double width = p.page_x1 - p.page_x0;
  const double height = p.page_y1 - p.page_y0;
  // Only a clearly landscape page on a portrait surface (or the reverse) turns.
  const bool turn = !p.upright &&
                    ((width > height * 1.01 && p.surface_height > p.surface_width * 1.01) ||
                     (height > width * 1.01 && p.surface_width > p.surface_height * 1.01));
  if (turned != nullptr) {
    *turned = turn;
  }
  double scale = 1;
  if (p.upright && width > 0 && height > 0) {
    scale = std::min({1.0, p.surface_width / width, p.surface_height / height});
  }
  const double placed_width = (turn ? height : width) * scale;
  const double placed_height = (turn ? width : height) * scale;
  const double left = (p.surface_width - placed_width) / 2;
  const double top = (p.surface_height - placed_height) / 2;
  Matrix m;
  if (turn) {
    // A quarter turn counter-clockwise: the page's top edge goes to the left.
    // (x, y) -> (y - y0, x1 - x)
    m = Matrix{0, -1, 1, 0, -p.page_y0, p.page_x1};
  } else {
    m = Matrix{scale, 0, 0, scale, -p.page_x0 * scale, -p.page_y0 * scale};
  }
  const double sx = p.dpi_x / 72;
  const double sy = p.dpi_y / 72;
  return Matrix{m.a * sx,
                m.b * sy,
                m.c * sx,
                m.d * sy,
                (m.e + left) * sx - p.offset_x,
                (m.f + top) * sy - p.offset_y};
}

}  // namespace vel::pdfin

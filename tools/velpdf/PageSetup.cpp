// Page set-up: paper names and sizes, the paper a page prints on, and page placement.
#include "tools/velpdf/PageSetup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tools/vocabulary/Names.h"
#include "tools/vocabulary/Papers.h"

namespace vel::pdfin {
namespace {

using vocabulary::SameName;

constexpr double kMm = 72.0 / 25.4;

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
  // The papers print systems name that the driver takes by their DEVMODE number.
  static const std::vector<Paper> papers = [] {
    std::vector<Paper> standard;
    for (const vocabulary::PaperName& paper : vocabulary::Papers()) {
      if (paper.devmode_id != 0) {
        standard.push_back({std::string(paper.keyword), paper.devmode_id, paper.width,
                            paper.height, paper.everyday});
      }
    }
    return standard;
  }();
  return papers;
}

std::optional<Paper> PaperByName(std::string_view name) {
  if (const vocabulary::PaperName* known = vocabulary::PaperByKeyword(name);
      known != nullptr && known->devmode_id != 0) {
    for (const Paper& paper : StandardPapers()) {
      if (paper.name == known->keyword) return paper;
    }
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
  if (!width || !height || *width < 1 || *height < 1 || *width > 14400 || *height > 14400) {
    return std::nullopt;
  }
  const double short_side = std::min(*width, *height);
  const double long_side = std::max(*width, *height);
  // A custom size that is a standard paper's (a print system names some papers by their size)
  // prints on that paper.
  for (const Paper& paper : StandardPapers()) {
    if (std::fabs(paper.width - short_side) < 1.5 && std::fabs(paper.height - long_side) < 1.5) {
      return paper;
    }
  }
  return Paper{std::string(name), kCustomPaper, short_side, long_side, false};
}

const Paper& PaperForPage(double width, double height, bool* fits) {
  const double short_side = std::min(width, height);
  const double long_side = std::max(width, height);
  // A point of slack: page sizes are often given to the nearest point of a size in millimetres.
  constexpr double kSlack = 1.5;
  if (fits != nullptr) *fits = true;
  for (const Paper& paper : StandardPapers()) {
    if (std::fabs(paper.width - short_side) < kSlack &&
        std::fabs(paper.height - long_side) < kSlack) {
      return paper;
    }
  }
  const Paper* best = nullptr;
  for (const Paper& paper : StandardPapers()) {
    if (paper.everyday && short_side <= paper.width + kSlack &&
        long_side <= paper.height + kSlack &&
        (best == nullptr || paper.width * paper.height < best->width * best->height)) {
      best = &paper;
    }
  }
  if (best != nullptr) return *best;
  if (fits != nullptr) *fits = false;
  double best_scale = 0;
  for (const Paper& paper : StandardPapers()) {
    const double scale = std::min(paper.width / short_side, paper.height / long_side);
    if (paper.everyday && scale > best_scale) {
      best = &paper;
      best_scale = scale;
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
  // The page's size as the user sized it, before it is fitted to anything.
  const double natural = p.natural > 0 && std::isfinite(p.natural) ? p.natural : 1;
  const double across = (turn ? height : width) * natural;
  const double down = (turn ? width : height) * natural;
  // The printable area in points, from the paper's corner; a margin the user set moves its edge.
  const double printable_left = p.printable_width > 0 ? p.offset_x * 72 / p.dpi_x : 0;
  const double printable_top = p.printable_height > 0 ? p.offset_y * 72 / p.dpi_y : 0;
  const double printable_right =
      printable_left + (p.printable_width > 0 ? p.printable_width : p.surface_width);
  const double printable_bottom =
      printable_top + (p.printable_height > 0 ? p.printable_height : p.surface_height);
  const double area_left = p.margins.left >= 0 ? p.margins.left : printable_left;
  const double area_top = p.margins.top >= 0 ? p.margins.top : printable_top;
  const double area_width =
      (p.margins.right >= 0 ? p.surface_width - p.margins.right : printable_right) - area_left;
  const double area_height =
      (p.margins.bottom >= 0 ? p.surface_height - p.margins.bottom : printable_bottom) - area_top;
  double scale = 1;
  bool on_area = false;  // centred on the printable area rather than placed on the paper
  bool placed = false;   // at a size of its own, where `position` puts it
  if (across > 0 && down > 0) {
    // Half a point of slack: a page of the paper's size given in millimetres is not larger.
    const bool larger = across > p.surface_width + 0.5 || down > p.surface_height + 0.5;
    if (p.upright) {
      scale = std::min({1.0, p.surface_width / across, p.surface_height / down});
    } else if (p.scaling == Scaling::kFit || (p.scaling == Scaling::kAuto && larger)) {
      // Margins that leave no room are the printable area's.
      scale = area_width > 0 && area_height > 0 ? std::min(area_width / across, area_height / down)
                                                : 1;
      on_area = area_width > 0 && area_height > 0;
    } else if (p.scaling == Scaling::kFill) {
      scale = std::max(p.surface_width / across, p.surface_height / down);
    } else {
      placed = true;
    }
  }
  const double placed_width = across * scale;
  const double placed_height = down * scale;
  double left = (p.surface_width - placed_width) / 2;
  double top = (p.surface_height - placed_height) / 2;
  if (on_area) {
    left = area_left + (area_width - placed_width) / 2;
    top = area_top + (area_height - placed_height) / 2;
  } else if (placed) {
    switch (p.position) {
      case Position::kLeft:
      case Position::kTopLeft:
      case Position::kBottomLeft:
        left = 0;
        break;
      case Position::kRight:
      case Position::kTopRight:
      case Position::kBottomRight:
        left = p.surface_width - placed_width;
        break;
      default:
        break;
    }
    switch (p.position) {
      case Position::kTop:
      case Position::kTopLeft:
      case Position::kTopRight:
        top = 0;
        break;
      case Position::kBottom:
      case Position::kBottomLeft:
      case Position::kBottomRight:
        top = p.surface_height - placed_height;
        break;
      default:
        break;
    }
  }
  // The page's own units to points on the paper.
  const double total = scale * natural;
  Matrix m;
  if (turn) {
    // A quarter turn counter-clockwise: the page's top edge goes to the left.
    // (x, y) -> (y - y0, x1 - x)
    m = Matrix{0, -total, total, 0, -p.page_y0 * total, p.page_x1 * total};
  } else {
    m = Matrix{total, 0, 0, total, -p.page_x0 * total, -p.page_y0 * total};
  }
  m.e += left;
  m.f += top;
  // Turned or mirrored on the paper: x runs from the paper's right edge, y (turned) from its
  // bottom edge.
  if (p.half_turn != p.mirror) m = Matrix{-m.a, m.b, -m.c, m.d, p.surface_width - m.e, m.f};
  if (p.half_turn) m = Matrix{m.a, -m.b, m.c, -m.d, m.e, p.surface_height - m.f};
  const double sx = p.dpi_x / 72;
  const double sy = p.dpi_y / 72;
  return Matrix{m.a * sx,
                m.b * sy,
                m.c * sx,
                m.d * sy,
                m.e * sx - p.offset_x,
                m.f * sy - p.offset_y};
}

}  // namespace vel::pdfin

// GNupFilter: grid choice, cell layout, page placement and the stored form.
#include "framework/pipeline/GNupFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GClipToPage.h"
#include "framework/pipeline/GClipToRectangle.h"
#include "framework/pipeline/GClipToSingleRectangle.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/GCommandComposite.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GMarkerCommands.h"
#include "framework/pipeline/GPageCommand.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterOperation.h"
#include "framework/pipeline/GRectangleGraphic.h"
#include "framework/pipeline/PageFilterParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

namespace classid = vel::classid;
namespace key = vel::key;

// Every document starts with this margin on all four sides; DocumentStart may then widen the
// margins to the media's unprintable border.
constexpr std::int16_t kDefaultMargin = 120;
// The starting gap between neighbouring cells, both across and down.
constexpr std::int32_t kDefaultGutter = 30;
constexpr std::uint16_t kFrameRasterOperation = 240;
constexpr std::uint16_t kFramePenWidth = 2;

// The largest v with v * v not above n; -1 for n below 0.
std::int32_t IntegerSquareRoot(std::int32_t n) {
  if (n < 0) {
    return -1;
  }
  // The double square root can land one off for large inputs, so the two loops correct it in
  // either direction. The 64-bit v keeps (v + 1) * (v + 1) from overflowing. Example: n = 8 gives
  // 2 from sqrt; 2 * 2 fits, 3 * 3 = 9 does not, so 2 is returned.
  std::int64_t v = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (v * v > n) {
    --v;
  }
  while ((v + 1) * (v + 1) <= n) {
    ++v;
  }
  return static_cast<std::int32_t>(v);
}

// The box of a cell for its rotation.
void RotatedBox(GPoint origin, GPoint size, std::int16_t rotation, std::int16_t* box) {
  const std::int16_t x = origin.x;
  const std::int16_t y = origin.y;
  const std::int16_t w = size.x;
  const std::int16_t h = size.y;
  std::int16_t values[4] = {0, 0, 0, 0};
  // The box is a corner followed by a width and a height. At 90 and 270 the width and height swap,
  // and the corner moves to the far edge along the turn. Example: origin (10,20), size (100,50) at
  // 90 gives {10,70,50,100}. Any other angle leaves the box all zeros.
  switch (rotation) {
    case 0:
      values[0] = x, values[1] = y, values[2] = w, values[3] = h;
      break;
    case 90:
      values[0] = x, values[1] = static_cast<std::int16_t>(y + h), values[2] = h, values[3] = w;
      break;
    case 180:
      values[0] = static_cast<std::int16_t>(x + w), values[1] = static_cast<std::int16_t>(y + h);
      values[2] = w, values[3] = h;
      break;
    case 270:
      values[0] = static_cast<std::int16_t>(x + w), values[1] = y, values[2] = h, values[3] = w;
      break;
    default:
      break;
  }
  for (int i = 0; i < 4; ++i) {
    box[i] = values[i];
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GNupCell

GNupCell::GNupCell(std::int16_t orientation, GPoint origin, GPoint size, std::int16_t rotation)
    : orientation_(GNupFilter::ReduceAngle(orientation)),
      origin_(origin),
      size_(size),
      rotation_(GNupFilter::ReduceAngle(rotation)) {
  // box_ is worked out once, from the reduced rotation; SetOrientation does not recompute it.
  RotatedBox(origin_, size_, rotation_, box_);
}

bool GNupCell::IsEqual(const GNupCell& other) const {
  // Rotation and box play no part in equality; only orientation, origin and size are compared.
  return orientation_ == other.orientation_ && origin_ == other.origin_ && size_ == other.size_;
}

void GNupCell::SetOrientation(std::int16_t orientation) {
  orientation_ = GNupFilter::ReduceAngle(orientation);
}

// ---------------------------------------------------------------------------------------------
// GNupFilter: construction and class

GNupFilter::GNupFilter() = default;

VEL_DEFINE_PAGE_FILTER_CLASS(GNupFilter)

bool GNupFilter::IsSameKey(const GBaseObject* other) const {
  // Only the fields that the stored form writes are compared, together with the base peripheral
  // key and both media. Working state such as the page counter, the grid, the paper size and the
  // cells plays no part.
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GPeripheral::IsSameKey(other)) {
    return false;
  }
  const auto& theirs = static_cast<const GNupFilter&>(*other);
  return left_margin_ == theirs.left_margin_ && right_margin_ == theirs.right_margin_ &&
         top_margin_ == theirs.top_margin_ && bottom_margin_ == theirs.bottom_margin_ &&
         vertical_gutter_ == theirs.vertical_gutter_ &&
         horizontal_gutter_ == theirs.horizontal_gutter_ &&
         pages_per_sheet_ == theirs.pages_per_sheet_ && page_order_ == theirs.page_order_ &&
         sheet_width_ == theirs.sheet_width_ && sheet_height_ == theirs.sheet_height_ &&
         printable_width_ == theirs.printable_width_ &&
         printable_height_ == theirs.printable_height_ &&
         document_orientation_ == theirs.document_orientation_ &&
         page_orientation_ == theirs.page_orientation_ && border_ == theirs.border_ &&
         page_media_.IsSameKey(&theirs.page_media_) &&
         sheet_media_.IsSameKey(&theirs.sheet_media_);
}

// The values are taken as given, with no check. ResetForDocument, which DocumentStart runs first,
// puts all four back to kDefaultMargin.
void GNupFilter::SetMargins(std::int16_t left,
                            std::int16_t right,
                            std::int16_t top,
                            std::int16_t bottom) {
  left_margin_ = left;
  right_margin_ = right;
  top_margin_ = top;
  bottom_margin_ = bottom;
}

std::int16_t GNupFilter::ReduceAngle(std::int32_t angle) {
  // Delegates to vel::ReduceDegrees and narrows the result to 16 bits, the width the cells and
  // orientations keep.
  return static_cast<std::int16_t>(vel::ReduceDegrees(angle));
}

// ---------------------------------------------------------------------------------------------
// Geometry

GTransformAttribute GNupFilter::CellTransform(const GNupCell& cell, const GNupCell& page) {
  // The cell's and the page's rotations add into one angle. At 90 and 270 the page's width and
  // height trade places, so the page is measured as it lies in the cell.
  const std::int16_t angle = ReduceAngle(cell.GetRotation() + page.GetRotation());
  const GPoint size = page.GetSize();
  const bool turned = angle == 90 || angle == 270;
  const std::int32_t page_width = turned ? size.y : size.x;
  const std::int32_t page_height = turned ? size.x : size.y;
  // A page with no area gets the default transform instead of a division by zero.
  if (page_width <= 0 || page_height <= 0) {
    return GTransformAttribute();
  }
  const std::int32_t cell_width = cell.GetSize().x;
  const std::int32_t cell_height = cell.GetSize().y;
  std::int32_t x = cell.GetOrigin().x;
  std::int32_t y = cell.GetOrigin().y;
  // The origin moves to the cell corner where the turned page starts: the bottom edge for 90 and
  // 180, the right edge for 180 and 270.
  if (angle == 90 || angle == 180) {
    y += cell_height;
  }
  if (angle == 180 || angle == 270) {
    x += cell_width;
  }
  const float width_ratio = static_cast<float>(cell_width) / static_cast<float>(page_width);
  const float height_ratio = static_cast<float>(cell_height) / static_cast<float>(page_height);
  // The smaller ratio keeps the whole page inside the cell. Example: a cell of 1350 x 1860 and a
  // page of 2100 x 2970 at 0 give ratios 0.643 and 0.626, so s is about 0.626.
  const float s = height_ratio < width_ratio ? height_ratio : width_ratio;
  // dx and dy centre the scaled page in the cell along each axis, and then add the page's own
  // origin at the same scale.
  const float dx = (static_cast<float>(cell_width) - s * static_cast<float>(page_width)) * 0.5f +
                   static_cast<float>(page.GetOrigin().x) * s;
  const float dy = (static_cast<float>(cell_height) - s * static_cast<float>(page_height)) * 0.5f +
                   static_cast<float>(page.GetOrigin().y) * s;
  const std::int32_t shift_x = vel::TruncateToShort(dx);
  const std::int32_t shift_y = vel::TruncateToShort(dy);
  // The shift is applied along the turned axes, so its signs follow the angle; 0 and any other
  // angle use the plain direction.
  switch (angle) {
    case 90:
      x += shift_x, y -= shift_y;
      break;
    case 180:
      x -= shift_x, y -= shift_y;
      break;
    case 270:
      x -= shift_x, y += shift_y;
      break;
    default:
      x += shift_x, y += shift_y;
      break;
  }
  return GTransformAttribute(angle, GPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                             GScale{s, s});
}

bool GNupFilter::ChooseGrid() {
  // r is the floor of the square root of the page count, and k is the number of lines needed to
  // hold all pages r at a time, rounded up: 6 pages give r = 2, k = 3. DocumentStart only calls
  // this with more than one page per sheet, so r is at least 1.
  const std::int64_t pages = pages_per_sheet_;
  const std::int64_t r = IntegerSquareRoot(pages_per_sheet_);
  const std::int64_t k = pages / r + (pages % r != 0 ? 1 : 0);
  // The usable width and height inside the margins, narrowed to 16 bits like the other sizes.
  const std::int64_t w = static_cast<std::int16_t>(paper_width_ - left_margin_ - right_margin_);
  const std::int64_t h = static_cast<std::int16_t>(paper_height_ - top_margin_ - bottom_margin_);
  if (w <= 0 || h <= 0 || paper_width_ <= 0 || paper_height_ <= 0) {
    return false;
  }
  const std::int64_t hg = horizontal_gutter_;
  const std::int64_t vg = vertical_gutter_;
  // The paper's width over its height, in thousandths; 2100 x 2970 gives 707.
  const std::int64_t aspect = static_cast<std::int64_t>(paper_width_) * 1000 / paper_height_;
  // Numerator and denominator of each configuration's cell aspect, in thousandths.
  const std::int64_t numerators[4] = {(w - (r - 1) * hg) * k * 1000, (w - (k - 1) * hg) * r * 1000,
                                      (h - (r - 1) * hg) * k * 1000, (h - (k - 1) * hg) * r * 1000};
  const std::int64_t denominators[4] = {(h - (k - 1) * vg) * r, (h - (r - 1) * vg) * k,
                                        (w - (k - 1) * vg) * r, (w - (r - 1) * vg) * k};
  for (int i = 0; i < 4; ++i) {
    // Once the gutters use up a whole side, the choice stops and the caller disables the filter.
    if (denominators[i] <= 0) {
      return false;
    }
    candidates_[i] = numerators[i] / denominators[i];
  }
  // The arrangement whose cell aspect is nearest the paper's wins, and on a tie the lower index
  // stays. Example: 2 pages on 2100 x 2970 paper with margins 120 and gutters 30 give r = 1, k = 2
  // and candidates 1377, 335, 2983 and 725 against 707, so index 3 wins.
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    const std::int64_t distance = candidates_[i] - aspect;
    const std::int64_t best_distance = candidates_[best] - aspect;
    if ((distance < 0 ? -distance : distance) < (best_distance < 0 ? -best_distance : best_distance)) {
      best = i;
    }
  }
  winner_ = best;
  // When the cell is no wider for its height than the paper, its width bounds the scale; otherwise
  // its height does.
  const bool narrow = candidates_[best] <= aspect;
  // The two sides that can give the scale: a share of the width and a share of the height, each
  // a 16-bit value divided by the grid's count and by the paper's side.
  std::int64_t share = 0;
  std::int64_t count = 1;
  std::int64_t side = paper_width_;
  // Arrangements 0 and 1 keep the paper upright and 2 and 3 turn it, which swaps the sheet's width
  // and height. Odd indices put k columns across, even ones put r.
  switch (best) {
    case 0:
      columns_ = static_cast<std::int16_t>(r), rows_ = static_cast<std::int16_t>(k);
      sheet_width_ = paper_width_, sheet_height_ = paper_height_;
      sheet_orientation_ = static_cast<std::int16_t>(document_orientation_ % 180);
      share = narrow ? w - (r - 1) * hg : h - (k - 1) * vg;
      count = narrow ? r : k;
      break;
    case 1:
      columns_ = static_cast<std::int16_t>(k), rows_ = static_cast<std::int16_t>(r);
      sheet_width_ = paper_width_, sheet_height_ = paper_height_;
      sheet_orientation_ = static_cast<std::int16_t>(document_orientation_ % 180);
      share = narrow ? w - (k - 1) * hg : h - (r - 1) * vg;
      count = narrow ? k : r;
      break;
    case 2:
      columns_ = static_cast<std::int16_t>(r), rows_ = static_cast<std::int16_t>(k);
      sheet_width_ = paper_height_, sheet_height_ = paper_width_;
      sheet_orientation_ = 0;
      share = narrow ? h - (r - 1) * vg : w - (k - 1) * hg;
      count = narrow ? r : k;
      break;
    default:
      columns_ = static_cast<std::int16_t>(k), rows_ = static_cast<std::int16_t>(r);
      sheet_width_ = paper_height_, sheet_height_ = paper_width_;
      sheet_orientation_ = 90;
      share = narrow ? h - (k - 1) * vg : w - (r - 1) * hg;
      count = narrow ? k : r;
      break;
  }
  // Continuing the example: index 3 makes a 2970 x 2100 sheet with two columns and one row at
  // orientation 90. Since 725 is above 707, the scale is 1860 / 1 / 2970, about 0.63.
  side = narrow ? paper_width_ : paper_height_;
  double s = static_cast<double>(static_cast<std::int16_t>(share)) / static_cast<double>(count) /
             static_cast<double>(side);
  // A negative share gives a zero scale rather than a mirrored one.
  if (s < 0) {
    s = 0;
  }
  scale_x_ = static_cast<float>(s);
  scale_y_ = scale_x_;
  // The scale is also kept on transform_. PageStart later replaces transform_ for each page from
  // CellTransform.
  transform_.SetScale(scale_x_, scale_y_);
  return true;
}

bool GNupFilter::LayOutCells() {
  // Cells are rebuilt from scratch. A false return leaves the list empty, and DocumentStart then
  // disables the filter.
  cells_.clear();
  if (columns_ <= 0 || rows_ <= 0) {
    return false;
  }
  // Each cell gets an equal, rounded-down share of the sheet left after the margins and gutters.
  // In the two-page example, the cells are (2970 - 30 - 240) / 2 = 1350 wide and 2100 - 240 = 1860
  // high.
  const std::int64_t cell_width =
      (static_cast<std::int64_t>(sheet_width_) - (columns_ - 1) * std::int64_t{horizontal_gutter_} -
       left_margin_ - right_margin_) /
      columns_;
  const std::int64_t cell_height =
      (static_cast<std::int64_t>(sheet_height_) - (rows_ - 1) * std::int64_t{vertical_gutter_} -
       top_margin_ - bottom_margin_) /
      rows_;
  if (cell_width <= 0 || cell_height <= 0) {
    return false;
  }
  const GPoint size{static_cast<std::int16_t>(cell_width), static_cast<std::int16_t>(cell_height)};
  auto cell_at = [&](std::int32_t column, std::int32_t row) {
    // A cell starts one whole cell plus one gutter per step after the margin, so the rounding
    // remainder collects at the right and bottom edges.
    const GPoint origin{
        static_cast<std::int16_t>(left_margin_ + column * (size.x + horizontal_gutter_)),
        static_cast<std::int16_t>(top_margin_ + row * (size.y + vertical_gutter_))};
    cells_.emplace_back(0, origin, size, 0);
  };
  cells_.reserve(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_));
  // Page orders 0 and 2 fill the sheet row by row, and 1 and 3 column by column; 2 and 3 run the
  // columns from right to left. With 2 x 2 cells, order 2 gives (column, row) (1,0), (0,0), (1,1),
  // (0,1).
  const bool rows_first = page_order_ == 0 || page_order_ == 2;
  const bool from_right = page_order_ == 2 || page_order_ == 3;
  const std::int32_t outer = rows_first ? rows_ : columns_;
  const std::int32_t inner = rows_first ? columns_ : rows_;
  for (std::int32_t a = 0; a < outer; ++a) {
    for (std::int32_t b = 0; b < inner; ++b) {
      std::int32_t column = rows_first ? b : a;
      const std::int32_t row = rows_first ? a : b;
      if (from_right) {
        column = columns_ - 1 - column;
      }
      // The position in cells_ is the page's slot on the sheet, and PageStart and PageEnd index it
      // by the page counter.
      cell_at(column, row);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

void GNupFilter::ResetForDocument() {
  // Every setting and working field goes back to its starting value, so nothing carries over from
  // the previous document; winner_ at -1 means no grid has been chosen.
  left_margin_ = right_margin_ = top_margin_ = bottom_margin_ = kDefaultMargin;
  vertical_gutter_ = horizontal_gutter_ = kDefaultGutter;
  pages_per_sheet_ = 1;
  page_order_ = 0;
  scale_x_ = scale_y_ = 0;
  page_counter_ = rows_ = columns_ = sheet_orientation_ = 0;
  transform_ = GTransformAttribute();
  sheet_width_ = sheet_height_ = paper_width_ = paper_height_ = 0;
  printable_width_ = printable_height_ = 0;
  document_orientation_ = page_orientation_ = 0;
  border_ = 0;
  page_media_ = GMedia();
  sheet_media_ = GMedia();
  cells_.clear();
  candidates_[0] = candidates_[1] = candidates_[2] = candidates_[3] = 0;
  winner_ = -1;
}

bool GNupFilter::ChangedInPlace(const GCommand& command) const {
  // changed_ is cleared at the start of each HandleCommand, so this only reports whether the
  // latest call altered this very command's bundle in place.
  return changed_ == &command;
}

GCommandRef GNupFilter::HandleCommand(GCommandRef command) {
  // Reset before any branch, so a command returned untouched is never reported as changed.
  changed_ = nullptr;
  if (!command) {
    return command;
  }
  // Document and page boundaries and job aborts drive the sheet layout; every other command only
  // gets its transform and clip adjusted.
  switch (command->IsA()) {
    case classid::kGDocumentStart:
      return DocumentStart(command);
    case classid::kGPageStart:
      return PageStart(command);
    case classid::kGPageEnd:
      return PageEnd(command);
    case classid::kGDocumentEnd:
      return DocumentEnd(command);
    case classid::kGJobAbort:
      return JobAbort(command);
    default:
      return PassOn(command);
  }
}

GCommandRef GNupFilter::DocumentStart(const GCommandRef& command) {
  // The reset comes first, so margins and gutters always start from the defaults here.
  ResetForDocument();
  GState* bundle = command->GetGraphicBundle();
  GBaseObject* settings = vel::FindSetting(bundle, key::kNupGroup);
  // Without the n-up settings group, the filter switches itself off and the command goes on
  // untouched.
  if (settings == nullptr) {
    Disable();
    return command;
  }
  // A missing setting keeps the value ResetForDocument gave it: one page per sheet and order 0.
  pages_per_sheet_ =
      static_cast<std::int16_t>(vel::SettingOr(settings, key::kPagesPerSheet, pages_per_sheet_));
  page_order_ = static_cast<std::int16_t>(vel::SettingOr(settings, key::kPageOrder, page_order_));
  // Any nonzero value makes FrameCommand draw a frame around each cell.
  border_ = static_cast<std::uint32_t>(vel::SettingOr(settings, key::kNupFrames, 0));
  Enable();
  page_counter_ = 0;
  const auto* media = dynamic_cast<const GMedia*>(bundle->FindByKey(key::kSelectedMedia));
  // One page per sheet, and settings that lay out no grid, leave the document as it is.
  if (pages_per_sheet_ <= 1 || page_order_ < 0 || page_order_ > 3 || media == nullptr) {
    Disable();
    return command;
  }
  sheet_media_ = *media;
  document_orientation_ = ReduceAngle(vel::SettingOr(bundle, key::kOrientation, 0));
  paper_width_ = media->GetSize()[0];
  paper_height_ = media->GetSize()[1];
  printable_width_ = media->GetPrintableSize()[0];
  printable_height_ = media->GetPrintableSize()[1];
  // The margins grow to the unprintable border.
  if (paper_width_ - left_margin_ - right_margin_ > printable_width_) {
    left_margin_ = right_margin_ = static_cast<std::int16_t>((paper_width_ - printable_width_) / 2);
  }
  if (paper_height_ - top_margin_ - bottom_margin_ > printable_height_) {
    top_margin_ = bottom_margin_ =
        static_cast<std::int16_t>((paper_height_ - printable_height_) / 2);
  }
  // On either failure the partial grid is dropped and the document passes on unchanged.
  if (!ChooseGrid() || !LayOutCells()) {
    cells_.clear();
    Disable();
    return command;
  }
  // Turning the sheet swaps long-edge and short-edge binding.
  if (sheet_orientation_ != document_orientation_) {
    // The duplex attribute is taken out of the bundle and put back, with 1 becoming 2 and any
    // other nonzero value becoming 1; zero stays as it is. changed_ marks the command as altered
    // in place.
    std::unique_ptr<GBaseObject> duplex(bundle->RemoveByKey(key::kDuplex));
    if (duplex != nullptr) {
      if (auto* value = dynamic_cast<GValueAttribute*>(duplex.get()); value && value->GetValue() != 0) {
        value->SetValue(value->GetValue() == 1 ? 2 : 1);
      }
      bundle->SetAttribute(duplex.release());
      changed_ = command.Get();
    }
  }
  // PassOn also folds transform_ into any transform the command itself carries.
  return PassOn(command);
}

GCommandRef GNupFilter::PageStart(const GCommandRef& command) {
  // The page's bundle is taken from the command. A page with none gets a fresh page group, so the
  // sheet's orientation and media can be set on it.
  GCountedPtr bundle(command->ReleaseGraphicBundle());
  if (!bundle) {
    bundle = GCountedPtr(new (std::nothrow) GState(key::kPageGroup));
  }
  auto* state = static_cast<GState*>(bundle.Get());
  // The page's orientation and media default to the document's, and the page's own values override
  // them. Both are removed from the bundle; the sheet's values are put back below on a sheet's
  // first page.
  page_orientation_ = document_orientation_;
  page_media_ = sheet_media_;
  if (state != nullptr) {
    if (std::unique_ptr<GBaseObject> orientation(state->RemoveByKey(key::kOrientation));
        orientation != nullptr) {
      page_orientation_ = ReduceAngle(vel::SettingOr(orientation.get(), page_orientation_));
    }
    if (std::unique_ptr<GBaseObject> media(state->RemoveByKey(key::kSelectedMedia));
        media != nullptr) {
      if (const auto* page_media = dynamic_cast<const GMedia*>(media.get())) {
        page_media_ = *page_media;
      }
    }
  }
  // page_counter_ counts the pages already ended on this sheet, so it is this page's slot: with 4
  // per sheet and 2 pages ended, the slot is 2.
  const std::size_t index =
      cells_.empty() ? 0 : static_cast<std::size_t>(page_counter_ % pages_per_sheet_);
  const GNupCell cell = index < cells_.size() ? cells_[index] : GNupCell();
  // For a document at 90 or 270, the page is turned 90 degrees less: a page at 90 in a document at
  // 90 gets rotation 0.
  const std::int32_t rotation = document_orientation_ == 0 || document_orientation_ == 180
                                    ? page_orientation_
                                    : page_orientation_ - 90;
  // The page is described by its printable origin and its full size, and CellTransform fits it
  // into the cell for its slot.
  const GNupCell page(0,
                      GPoint{page_media_.GetPrintableOrigin()[0],
                             page_media_.GetPrintableOrigin()[1]},
                      GPoint{page_media_.GetSize()[0], page_media_.GetSize()[1]},
                      static_cast<std::int16_t>(rotation));
  transform_ = CellTransform(cell, page);

  GCommandRef staying = command;
  // Only a sheet's first page goes on as a real page start, carrying the sheet's orientation and
  // media. Later pages on the sheet become null commands, so one page start is emitted per sheet.
  if (index == 0) {
    if (state != nullptr) {
      state->SetAttribute(new (std::nothrow) GValueAttribute(
          static_cast<std::uint16_t>(sheet_orientation_), key::kOrientation));
      state->SetAttribute(new (std::nothrow) GMedia(sheet_media_));
    }
    command->MakeUnique();
  } else {
    staying = GCommandRef(new (std::nothrow) GNullCommand(0));
  }
  if (state != nullptr) {
    // Any transform in the page bundle is dropped; the placement transform travels in its own null
    // command below.
    std::unique_ptr<GBaseObject> old(state->RemoveByClassId(classid::kGTransformAttribute));
  }
  // The result is a composite: the staying command with the page's bundle, followed by a null
  // command whose bundle holds the cell transform.
  auto* list = new (std::nothrow) GCommandComposite;
  if (list == nullptr || !staying) {
    delete list;
    return command;
  }
  staying->SetGraphicBundle(state);
  list->Add(staying.Get());
  auto* placement = new (std::nothrow) GGraphicBundle;
  if (placement != nullptr) {
    placement->SetAttribute(new (std::nothrow) GTransformAttribute(transform_));
  }
  GCommandRef held(list);
  if (auto* carrier = new (std::nothrow) GNullCommand(placement, 0)) {
    list->Add(carrier);
  } else {
    delete placement;
  }
  return held;
}

GCommand* GNupFilter::FrameCommand(const GNupCell& cell) const {
  // The returned command owns the bundle. When border_ is 0 it is a null command with no pen;
  // otherwise a rectangle is drawn. The bundle is deleted here only when that command could not be
  // made.
  auto* bundle = new (std::nothrow) GGraphicBundle;
  if (bundle == nullptr) {
    return nullptr;
  }
  bundle->SetAttribute(new (std::nothrow) GTransformAttribute);
  bundle->SetClip(new (std::nothrow) GClipToPage(key::kBundleClip));
  bundle->SetFillMode(new (std::nothrow) GFillMode(0));
  bundle->SetRasterOperation(new (std::nothrow) GRasterOperation(kFrameRasterOperation, 0));
  bundle->SetBrush(new (std::nothrow) GNoBrush);
  if (border_ == 0) {
    bundle->SetPen(new (std::nothrow) GNoPen);
    auto* null = new (std::nothrow) GNullCommand(bundle, 0);
    if (null == nullptr) {
      delete bundle;
    }
    return null;
  }
  auto* colour = new (std::nothrow) GRGBColor(0, 0, 0, 255);
  auto* paint = colour != nullptr ? new (std::nothrow) GColorPaint(colour) : nullptr;
  if (paint == nullptr) {
    delete colour;
  }
  bundle->SetPen(new (std::nothrow) GPen(kFramePenWidth, paint));
  const GPoint origin = cell.GetOrigin();
  const GPoint size = cell.GetSize();
  // The frame lies 2 units outside the cell on every side: a cell at (120,120) of 1350 x 1860
  // gives (118,118,1472,1982).
  const GRect bounds{static_cast<std::int16_t>(origin.x - 2), static_cast<std::int16_t>(origin.y - 2),
                     static_cast<std::int16_t>(origin.x + size.x + 2),
                     static_cast<std::int16_t>(origin.y + size.y + 2)};
  auto* frame = new (std::nothrow) GRectangleGraphic(bounds, bundle, 0);
  if (frame == nullptr) {
    delete bundle;
  }
  return frame;
}

GCommandRef GNupFilter::PageEnd(const GCommandRef& command) {
  auto* list = new (std::nothrow) GCommandComposite;
  if (list == nullptr) {
    return command;
  }
  GCommandRef held(list);
  // The slot of the page now ending, counted before the counter moves on.
  const std::size_t index =
      cells_.empty() ? 0 : static_cast<std::size_t>(page_counter_ % pages_per_sheet_);
  if (index < cells_.size()) {
    // The frame, or the null command that stands in when frames are off, comes first in the
    // composite.
    if (GCommand* frame = FrameCommand(cells_[index])) {
      list->Add(frame);
    }
  }
  // When the sheet is full, the counter wraps and the real page end goes out. Otherwise the page
  // end becomes a null command keeping the page's bundle, and the sheet stays open for the next
  // page.
  ++page_counter_;
  if (page_counter_ >= pages_per_sheet_) {
    page_counter_ = 0;
    list->Add(command.Get());
  } else {
    GCountedPtr bundle(command->ReleaseGraphicBundle());
    if (auto* null = new (std::nothrow) GNullCommand(static_cast<GState*>(bundle.Get()), 0)) {
      list->Add(null);
    }
  }
  return held;
}

GCommandRef GNupFilter::DocumentEnd(const GCommandRef& command) {
  // A sheet with pages still on it is closed with a page end ahead of the document end.
  if (page_counter_ == 0) {
    return PassOn(command);
  }
  auto* list = new (std::nothrow) GCommandComposite;
  if (list == nullptr) {
    return command;
  }
  GCommandRef held(list);
  if (auto* page_end = new (std::nothrow) GPageEnd(0)) {
    list->Add(page_end);
  }
  command->MakeUnique();
  list->Add(command.Get());
  return held;
}

GCommandRef GNupFilter::JobAbort(const GCommandRef& command) {
  // The sheet is one page of the printer: cancelling it would take with it the pages that the
  // application had ended on it. What was drawn of a page still open at the abort prints with
  // them, as that page would when ended at the abort.
  if (page_counter_ == 0) {
    return command;
  }
  auto* list = new (std::nothrow) GCommandComposite;
  if (list == nullptr) {
    return command;
  }
  GCommandRef held(list);
  // With the counter back at zero, a later DocumentEnd adds no second page end.
  page_counter_ = 0;
  if (auto* page_end = new (std::nothrow) GPageEnd(0)) {
    list->Add(page_end);
  }
  command->MakeUnique();
  list->Add(command.Get());
  return held;
}

GCommandRef GNupFilter::PassOn(const GCommandRef& command) {
  GState* bundle = command->GetGraphicBundle();
  if (bundle == nullptr) {
    return command;
  }
  // A transform on the command is replaced by Concatenate of it with transform_, which places the
  // drawing inside the current cell.
  std::unique_ptr<GBaseObject> found(bundle->RemoveByClassId(classid::kGTransformAttribute));
  if (const auto* transform = dynamic_cast<const GTransformAttribute*>(found.get())) {
    bundle->SetAttribute(new (std::nothrow) GTransformAttribute(Concatenate(*transform, transform_)));
    changed_ = command.Get();
  }
  // Recasting the clip also counts as an in-place change.
  if (auto* graphic_bundle = dynamic_cast<GGraphicBundle*>(bundle);
      graphic_bundle != nullptr && ClipToPage(*graphic_bundle)) {
    changed_ = command.Get();
  }
  return command;
}

// The device clips a page's drawing to its surface, which may reach beyond the page: on a sheet
// that would draw over the neighbouring cells. A graphic clipped to the whole page, or to one
// rectangle, is clipped to the page's printable area (in the page's own coordinates, which the
// page's transform takes into its cell).
bool GNupFilter::ClipToPage(GGraphicBundle& bundle) const {
  const std::int16_t width = page_media_.GetPrintableSize()[0];
  const std::int16_t height = page_media_.GetPrintableSize()[1];
  const GClipAttribute* clip = bundle.GetClip();
  // Only clips whose region is 0 are recast. Other clips, and a page with no printable area, are
  // left alone.
  if (width <= 0 || height <= 0 || clip == nullptr || clip->GetClipRegion() != 0) {
    return false;
  }
  GRect area{0, 0, width, height};
  std::optional<GRect> own;
  if (const auto* rectangles = dynamic_cast<const GClipToRectangle*>(clip)) {
    // A rectangle clip with more than one rectangle is left as it is.
    if (rectangles->GetRectangleCount() != 1) {
      return false;
    }
    own = rectangles->GetRectangle(0);
  } else if (const auto* rectangle = dynamic_cast<const GClipToSingleRectangle*>(clip)) {
    own = rectangle->GetRectangle();
  } else if (dynamic_cast<const GClipToPage*>(clip) == nullptr) {
    return false;
  }
  if (own) {
    const GRect& r = *own;
    // The clip is intersected with the printable area: clip (100,100,3000,500) on a 1900 x 2800
    // page gives (100,100,1900,500).
    area = GRect{std::max(r.left, area.left), std::max(r.top, area.top),
                 std::min(r.right, area.right), std::min(r.bottom, area.bottom)};
    if (area.right < area.left || area.bottom < area.top) {
      area = GRect{r.left, r.top, r.left, r.top};  // nothing of it is on the page
    }
  }
  // The new single rectangle keeps the old clip's region, fill mode and key.
  auto* cut = new (std::nothrow)
      GClipToSingleRectangle(area, clip->GetClipRegion(), clip->GetFillMode(), clip->GetKey());
  if (cut == nullptr) {
    return false;
  }
  // The old clip is freed only after its replacement exists and its values have been copied.
  std::unique_ptr<GClipAttribute> old(bundle.TakeClip());
  bundle.SetClip(cut);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GNupFilter::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // The fixed count must follow the fields Save writes. The two media are sized by
  // RWTotalStoredSize because they are stored as collectables.
  return GPeripheral::StoredByteCount() + 40 + RWTotalStoredSize(&page_media_) +
         RWTotalStoredSize(&sheet_media_);
}

template <typename Carrier>
void GNupFilter::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  // Order: base peripheral, version word, the fifteen fields, then the two media. Restore reads
  // exactly this order.
  GPeripheral::SaveContents(carrier);
  vel::WriteClassVersion(carrier, kClassVersionWord);
  vel::WriteField(carrier, left_margin_);
  vel::WriteField(carrier, right_margin_);
  vel::WriteField(carrier, top_margin_);
  vel::WriteField(carrier, bottom_margin_);
  vel::WriteField(carrier, vertical_gutter_);
  vel::WriteField(carrier, horizontal_gutter_);
  vel::WriteField(carrier, pages_per_sheet_);
  vel::WriteField(carrier, page_order_);
  vel::WriteField(carrier, sheet_width_);
  vel::WriteField(carrier, sheet_height_);
  vel::WriteField(carrier, printable_width_);
  vel::WriteField(carrier, printable_height_);
  vel::WriteField(carrier, document_orientation_);
  vel::WriteField(carrier, page_orientation_);
  vel::WriteField(carrier, border_);
  carrier << static_cast<const RWCollectable*>(&page_media_);
  carrier << static_cast<const RWCollectable*>(&sheet_media_);
}

void GNupFilter::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GNupFilter::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GNupFilter::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GPeripheral::RestoreContents(carrier);
  // A bad carrier or an unexpected version word leaves the object as the base part left it.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier, kClassVersionWord)) {
    return;
  }
  // The fields are read into locals first, so a short read leaves every member unchanged.
  std::int16_t margins[4] = {0, 0, 0, 0};
  std::int32_t gutters[2] = {0, 0};
  std::int16_t fields[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::uint32_t border = 0;
  bool good = true;
  // Once good is false, the && skips every later read.
  for (auto& margin : margins) {
    good = good && vel::ReadField(carrier, margin);
  }
  for (auto& gutter : gutters) {
    good = good && vel::ReadField(carrier, gutter);
  }
  for (auto& field : fields) {
    good = good && vel::ReadField(carrier, field);
  }
  good = good && vel::ReadField(carrier, border);
  if (!good) {
    vel::FailCarrier(carrier);
    return;
  }
  // The media records fill the members themselves (a record read into a temporary would leave
  // the read table naming it).
  if (carrier >> static_cast<RWCollectable&>(page_media_) != &page_media_ ||
      !vel::CarrierGood(carrier) ||
      carrier >> static_cast<RWCollectable&>(sheet_media_) != &sheet_media_ ||
      !vel::CarrierGood(carrier)) {
    vel::FailCarrier(carrier);
    return;
  }
  // Members change only after the fields and both media have been read successfully.
  left_margin_ = margins[0], right_margin_ = margins[1];
  top_margin_ = margins[2], bottom_margin_ = margins[3];
  vertical_gutter_ = gutters[0], horizontal_gutter_ = gutters[1];
  pages_per_sheet_ = fields[0], page_order_ = fields[1];
  sheet_width_ = fields[2], sheet_height_ = fields[3];
  printable_width_ = fields[4], printable_height_ = fields[5];
  document_orientation_ = fields[6], page_orientation_ = fields[7];
  border_ = border;
  // Per-document working state is zeroed; DocumentStart rebuilds it for the next document.
  scale_x_ = scale_y_ = 0;
  page_counter_ = rows_ = columns_ = sheet_orientation_ = 0;
  transform_ = GTransformAttribute();
}

void GNupFilter::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GNupFilter::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

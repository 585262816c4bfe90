// What the printer's graphics state holds of the PCL XL back end's attributes.
#include "framework/output/XLPrinterState.h"

#include <algorithm>

namespace vel {

// Only reached when the space was unknown or differed. An unchanged space keeps the pen and brush
// known, so a later ChangePenSource with the same colour still answers false.
bool XLPrinterState::ChangeColorSpace(std::uint8_t space) {
  if (!Change(color_space_, space)) {
    return false;
  }
  pen_.reset();
  brush_.reset();
  return true;
}

bool XLPrinterState::ChangeLineDash(const std::uint16_t* dashes,
                                    std::uint32_t count,
                                    std::uint16_t offset) {
  // A null array and an empty one both become count 0 and offset 0. Two solid lines with different
  // offsets therefore compare equal, and the second answers false.
  if (dashes == nullptr || count == 0) {
    count = 0;
    offset = 0;
  }
  if (dash_known_ && dash_offset_ == offset && dashes_.size() == count &&
      std::equal(dashes_.begin(), dashes_.end(), dashes)) {
    return false;
  }
  dash_known_ = true;
  dashes_.assign(dashes, dashes + count);
  dash_offset_ = offset;
  return true;
}

}  // namespace vel

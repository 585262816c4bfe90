// What the printer's graphics state holds of the attributes the PCL XL back end sets (colour
// space, pen and brush sources, line dash, pen width, caps, joins, miter limit, fill mode, raster
// operation, clip mode), so that an attribute is written only when it changes.
//
// Every value starts unknown: an unknown value is always written. The back end forgets what it
// knows where the printer's state changes without it: at BeginPage (the printer's defaults, which
// the back end does not assume), after bytes it did not make (a pass-through), and, narrower:
//  - a SetColorSpace written forgets both sources, which were given in the colour space before;
//  - a pattern source is never known (the pattern it names may be downloaded again), so the next
//    colour or null source is written;
//  - a new page transform forgets the pen width and the dash, which are lengths in user units.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vel {

class XLPrinterState {
 public:
  // A pen or brush source: the null source, a gray level or an RGB colour.
  struct Source {
    enum class Kind : std::uint8_t { kNull, kGray, kRGB };
    Kind kind = Kind::kNull;
    std::uint8_t value[3] = {};

    friend bool operator==(const Source& a, const Source& b) {
      return a.kind == b.kind && a.value[0] == b.value[0] && a.value[1] == b.value[1] &&
             a.value[2] == b.value[2];
    }
  };

  // Everything unknown.
  void ForgetAll() { *this = XLPrinterState(); }
  void ForgetPenSource() { pen_.reset(); }
  void ForgetBrushSource() { brush_.reset(); }
  // A colour space was written that is not kept (one with a palette): the space and both
  // sources are unknown.
  void ForgetColorSpace() {
    color_space_.reset();
    pen_.reset();
    brush_.reset();
  }
  void ForgetLineLengths() {
    pen_width_.reset();
    dash_known_ = false;
  }

  // Whether the printer is known to hold the null pen; a colour or gray brush.
  bool HoldsNullPen() const { return pen_.has_value() && pen_->kind == Source::Kind::kNull; }
  bool HoldsColorBrush() const {
    return brush_.has_value() && brush_->kind != Source::Kind::kNull;
  }

  // Each Change answers true when the printer must be told (the value is unknown or differs) and
  // then takes the value as the printer's.
  // A colour space that must be written forgets the pen and brush sources.
  bool ChangeColorSpace(std::uint8_t space);
  bool ChangePenSource(const Source& source) { return Change(pen_, source); }
  bool ChangeBrushSource(const Source& source) { return Change(brush_, source); }
  // A dash array of `count` lengths from `offset`; no lengths is a solid line (any offset).
  bool ChangeLineDash(const std::uint16_t* dashes, std::uint32_t count, std::uint16_t offset);
  bool ChangePenWidth(std::uint16_t width) { return Change(pen_width_, width); }
  bool ChangeLineCap(std::uint8_t cap) { return Change(line_cap_, cap); }
  bool ChangeLineJoin(std::uint8_t join) { return Change(line_join_, join); }
  bool ChangeMiterLimit(std::uint16_t limit) { return Change(miter_limit_, limit); }
  bool ChangeFillMode(std::uint8_t mode) { return Change(fill_mode_, mode); }
  bool ChangeRop(std::uint8_t rop) { return Change(rop_, rop); }
  bool ChangeClipMode(std::uint8_t mode) { return Change(clip_mode_, mode); }

 private:
  template <typename T>
  static bool Change(std::optional<T>& known, const T& value) {
    if (known.has_value() && *known == value) {
      return false;
    }
    known = value;
    return true;
  }

  std::optional<std::uint8_t> color_space_;
  std::optional<Source> pen_;
  std::optional<Source> brush_;
  bool dash_known_ = false;
  std::vector<std::uint16_t> dashes_;
  std::uint16_t dash_offset_ = 0;
  std::optional<std::uint16_t> pen_width_;
  std::optional<std::uint8_t> line_cap_;
  std::optional<std::uint8_t> line_join_;
  std::optional<std::uint16_t> miter_limit_;
  std::optional<std::uint8_t> fill_mode_;
  std::optional<std::uint8_t> rop_;
  std::optional<std::uint8_t> clip_mode_;
};

}  // namespace vel

// MuPDF's device callbacks as one list, from which every device of the reader makes its own: a
// callback added to the list reaches each of them.
#pragma once

#include <type_traits>

extern "C" {
#include <mupdf/fitz.h>
}

namespace vel::pdfin {

// How a call nests: a drawing; the beginning of a clip, mask or group (its end follows); the end
// of a clip or group; the end of a soft mask's definition (what it masks follows, up to the end of
// the clip the mask began).
enum class CallNesting { kDraws, kBegins, kEnds, kEndsMaskDefinition };

// One row a callback: X(member, Name, nesting, what)
//   member   fz_device's member, which MuPDF's fz_<member> calls
//   Name     the sink device's callback for it (SinkDevice.h)
//   nesting  how it nests (CallNesting)
//   what     what a page's note names when the call fails
// Every device counts its calls over this whole list, in MuPDF's order: a region of the page names
// its last drawing by that count (RegionDrawing.h). A tiling pattern's beginning and end
// (begin_tile, end_tile) count as a beginning and an end too; they are not rows here because
// the beginning answers MuPDF (whether the device has the pattern's cell already), so each device
// sets them itself, answering no: the cell's drawing then comes once, between the two, and
// counts as any drawing does.
#define VEL_DEVICE_CALLS(X)                                                   \
  X(fill_path, FillPath, kDraws, "a path")                                    \
  X(stroke_path, StrokePath, kDraws, "a path")                                \
  X(clip_path, ClipPath, kBegins, "a clip")                                   \
  X(clip_stroke_path, ClipStrokePath, kBegins, "a clip")                      \
  X(fill_text, FillText, kDraws, "text")                                      \
  X(stroke_text, StrokeText, kDraws, "text")                                  \
  X(clip_text, ClipText, kBegins, "a clip")                                   \
  X(clip_stroke_text, ClipStrokeText, kBegins, "a clip")                      \
  X(fill_shade, FillShade, kDraws, "a shading")                               \
  X(fill_image, FillImage, kDraws, "an image")                                \
  X(fill_image_mask, FillImageMask, kDraws, "an image mask")                  \
  X(clip_image_mask, ClipImageMask, kBegins, "a clip")                        \
  X(pop_clip, PopClip, kEnds, "a clip")                                       \
  X(begin_mask, BeginMask, kBegins, "a soft mask")                            \
  X(end_mask, EndMask, kEndsMaskDefinition, "a soft mask")                    \
  X(begin_group, BeginGroup, kBegins, "a group")                              \
  X(end_group, EndGroup, kEnds, "a group")

// The callback's function type, as fz_device's member holds it.
template <typename Member>
using DeviceCallType = std::remove_pointer_t<Member>;
#define VEL_DEVICE_CALL_TYPE(member) ::vel::pdfin::DeviceCallType<decltype(fz_device::member)>

}  // namespace vel::pdfin

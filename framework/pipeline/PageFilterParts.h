// Pieces that the page filters share: their class set-up, placing a command's own transform after
// the filter's page transform, and narrowing numbers to the 16 bits of the commands.
#pragma once

#include <cstdint>

#include "framework/core/ClassIdentity.h"

class GCommand;
class GTransformAttribute;

namespace vel {

// A float truncated toward zero and clamped into the signed 16-bit range (NaN gives 0).
std::int16_t TruncateToShort(float value);

// An angle in degrees reduced into 0 to 359.
std::int32_t ReduceDegrees(std::int32_t angle);

// When the command's bundle holds a transform (class 103), it is taken out and its concatenation
// with `page` (Concatenate(its transform, page)) is filed in its place with SetAttribute. A command
// without a bundle or without a transform is left as it is.
void ConcatenateCommandTransform(GCommand& command, const GTransformAttribute& page);

}  // namespace vel

// The set-up every page filter shares, defined with one line: the constructor that names the
// filter's place in the peripheral chain (passed on to GPeripheral), the class identity (a kind of
// GPeripheral; framework/core/ClassIdentity.h), and the graphic state hooks, which do nothing: a
// page filter keeps no graphic state of its own and attaches none.
#define VEL_DEFINE_PAGE_FILTER_CLASS(Class)                                                \
  Class::Class(const RWCString& name, GState* page_state, GConfiguration* configuration,   \
               std::uint32_t key, std::uint32_t add_on_list_key, std::int32_t add_on_kind, \
               std::int32_t add_on_mode)                                                   \
      : GPeripheral(name, page_state, configuration, key, add_on_list_key, add_on_kind,    \
                    add_on_mode) {}                                                        \
  VEL_DEFINE_CLASS(Class, GPeripheral)                                                     \
  void Class::MergeGraphicBundle(GState* /*bundle*/) {}                                    \
  void Class::AttachState(std::uint32_t /*key*/) {}

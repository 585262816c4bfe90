// The size of a paper in inches, as the rules that measure papers see it.
#pragma once

#include <cstdint>

class GUISession;

namespace vel::rules {

struct PaperInches {
  bool known = false;
  double width = 0;
  double height = 0;
};

// The paper's width and height in inches: its dimensions in dots at the lower of the two
// resolutions of the settings (322 and 323, 600 when absent), each divided by its resolution.
// Not known when the paper cannot be found.
PaperInches MediaSizeInInches(GUISession& session, std::uint16_t media_id);

}  // namespace vel::rules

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

// The paper's width and height in inches: the dimensions in dots of the settings' medium of that
// id (GSettingsRef::GetMediaItem: the settings' resolution and orientation, spooler forms through
// the form mapping), each divided by its resolution; a spooler form that no medium matches (a
// custom size) by its own width and height. Not known when there is no such medium.
PaperInches MediaSizeInInches(GUISession& session, std::uint16_t media_id);

}  // namespace vel::rules

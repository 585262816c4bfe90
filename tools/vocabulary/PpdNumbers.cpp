// Numbers as a PPD writes them.
#include "tools/vocabulary/PpdNumbers.h"

#include <cstdio>

namespace vel::vocabulary {

std::string PointsText(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace vel::vocabulary

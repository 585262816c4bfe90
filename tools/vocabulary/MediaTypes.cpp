// The fixed media types.
#include "tools/vocabulary/MediaTypes.h"

namespace vel::vocabulary {

const std::vector<MediaTypeName>& MediaTypes() {
  // Built once on the first call. In each pair the two strings are equal except for Auto, whose
  // second string is "Auto Select".
  static const std::vector<MediaTypeName> types = {
      {"Auto", "Auto Select"},        {"Plain", "Plain"},           {"Preprinted", "Preprinted"},
      {"Letterhead", "Letterhead"},   {"Transparency", "Transparency"},
      {"Prepunched", "Prepunched"},   {"Labels", "Labels"},         {"Bond", "Bond"},
      {"Recycled", "Recycled"},       {"Color", "Color"},           {"Cardstock", "Cardstock"},
      {"Rough", "Rough"}};
  return types;
}

}  // namespace vel::vocabulary

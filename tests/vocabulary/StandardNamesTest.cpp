// The print system's standard names of a PPD's choices, as a queue made from our PPDs advertises
// them (media-source-supported, media-type-supported, output-bin-supported).
#include "tools/vocabulary/StandardNames.h"

#include <gtest/gtest.h>

namespace vel::vocabulary {
namespace {

TEST(StandardNamesTest, ChoicesByTheNamesTheQueueAdvertises) {
  struct Case {
    const char* option;
    const char* keyword;
    const char* name;
  } cases[] = {
      {"InputSlot", "Auto", "auto"},
      {"InputSlot", "Tray2", "tray-2"},
      {"InputSlot", "EnvelopeFeeder", "envelope-feeder"},
      {"InputSlot", "MiddleTray", "middle"},
      {"InputSlot", "ManualFeed", "manual-feed"},
      {"MediaType", "Plain", "stationery"},
      {"MediaType", "Preprinted", "stationery-preprinted"},
      {"MediaType", "Letterhead", "stationery-letterhead"},
      {"MediaType", "Recycled", "stationery-recycled"},
      {"MediaType", "Prepunched", "prepunched"},
      {"MediaType", "Transparency", "transparency"},
      {"OutputBin", "Top", "top"},
      // Only the paper types are stationery; a tray of another name keeps its words.
      {"OutputBin", "Letterhead", "letterhead"},
      {"InputSlot", "LargeCapacity2", "large-capacity-2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StandardChoiceName(c.option, c.keyword), c.name) << c.option << " " << c.keyword;
  }
}

}  // namespace
}  // namespace vel::vocabulary

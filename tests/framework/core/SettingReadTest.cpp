// Reading settings by key: what a value and a range attribute read as, and what reads as nothing.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"

namespace {

// A value attribute holds an unsigned 16-bit number and a range attribute a signed one; the reader
// gives each as the attribute holds it (a setting whose meaning is signed is narrowed by its
// reader), and a group searches its nested groups.
TEST(SettingReadTest, ReadsValuesAndRangesAsTheyAreHeldAndNothingElse) {
  GState group(1);
  group.Add(new GValueAttribute(40000, 10));
  group.Add(new GRangeAttribute(-100, 100, 1, -5, 11));
  group.Add(new GStringAttribute("text", 12));
  auto* nested = new GState(13);
  nested->Add(new GValueAttribute(7, 14));
  group.Add(nested);

  const struct {
    std::uint32_t key;
    bool found;
    std::int32_t value;
  } cases[] = {
      {10, true, 40000},                   // not -25536
      {11, true, -5},    {12, false, 99},  // a string is no number
      {13, false, 99},                     // nor a group
      {14, true, 7},                       // found inside the nested group
      {15, false, 99},                     // missing
  };
  for (const auto& c : cases) {
    std::int32_t value = 99;
    EXPECT_EQ(vel::ReadSetting(&group, c.key, value), c.found) << c.key;
    EXPECT_EQ(value, c.value) << "unchanged when nothing is read; key " << c.key;
    EXPECT_EQ(vel::SettingOr(&group, c.key, 99), c.value) << c.key;
  }
  std::int32_t value = 99;
  EXPECT_EQ(vel::FindSetting(nullptr, 10), nullptr);
  EXPECT_FALSE(vel::ReadSetting(nullptr, 10, value));
  EXPECT_FALSE(vel::ReadSetting(static_cast<const GBaseObject*>(nullptr), value));
  EXPECT_EQ(vel::SettingOr(nullptr, 10, -1), -1);
}

}  // namespace

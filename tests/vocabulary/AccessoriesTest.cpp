// The accessories' one table: every name an accessory goes by leads to the same row, the input
// accessories give the trays of the smaller ones, and a list names what it installs.
#include "tools/vocabulary/Accessories.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vel::vocabulary {
namespace {

TEST(AccessoriesTest, EveryNameOfAnAccessoryLeadsToOneRow) {
  struct Case {
    const AccessoryName* found;
    std::string_view name;  // the row's --installed name
  };
  const Case cases[] = {
      {AccessoryByName("DUPLEX"), "duplex"},
      {AccessoryByName("7-bin mailbox"), "mailbox7"},
      {AccessoryByPpdKeyword("OptionDuplex"), "duplex"},
      {AccessoryByPpdKeyword("OptionInputTower"), "tray9"},
      {AccessoryByPpdKeyword("OptionTray3"), "tray3"},
      {AccessoryByDevice("X5101"), "tray3"},
      {AccessoryByDevice("FEEDSPIRE 7-BIN"), "tray9"},
      {AccessoryByDevice("Envelope Feeder"), "envelope-feeder"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.found, nullptr) << c.name;
    EXPECT_EQ(c.found->name, c.name);
  }
  EXPECT_EQ(AccessoryByName("jetpack"), nullptr);
  EXPECT_EQ(AccessoryByPpdKeyword("OptionFinisher"), nullptr);
  // The keywords and devices name one row each; a check box has a caption, an entry none.
  std::set<std::string_view> keywords, devices;
  for (const AccessoryName& accessory : Accessories()) {
    SCOPED_TRACE(std::string(accessory.name));
    if (!accessory.ppd_keyword.empty()) {
      EXPECT_TRUE(keywords.insert(accessory.ppd_keyword).second);
    }
    if (!accessory.device.empty()) EXPECT_TRUE(devices.insert(accessory.device).second);
    EXPECT_EQ(accessory.kind == AccessoryKind::kCheckBox, accessory.entry.empty());
    EXPECT_EQ(accessory.kind == AccessoryKind::kCheckBox, !accessory.caption.empty());
    EXPECT_EQ(accessory.kind == AccessoryKind::kInput, accessory.last_tray >= 3);
  }
}

TEST(AccessoriesTest, AListInstallsItsAccessoriesAndTheTraysOfSmallerOnes) {
  struct Case {
    const char* list;
    const char* name;
    bool installs;
  };
  const Case cases[] = {
      {"duplex,disk", "DISK", true},
      {" Duplex ", "duplex", true},
      {"disk", "duplex", false},
      {"", "duplex", false},
      {"finisher", "stapler", true},  // another name of the same accessory
      {"mailbox7", "mailbox8", false},
      {"tray5", "tray3", true},
      {"input-tower", "tray8", true},
      {"2000-Sheet Input Tray", "tray3", true},  // by its entry's text
      {"tray3", "tray4", false},
      {"jetpack,tray4", "tray4", true},  // unknown names are passed over
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListInstalls(c.list, c.name), c.installs) << c.list << " / " << c.name;
  }
}

TEST(AccessoriesTest, InstalledAccessoriesByNameOrEntry) {
  std::string problem;
  auto accessories =
      InstalledAccessories(" duplex, DISK,tray4 , 7-bin mailbox,duplex,tray3,,", &problem);
  ASSERT_TRUE(accessories.has_value()) << problem;
  ASSERT_EQ(accessories->size(), 4U);
  EXPECT_EQ((*accessories)[0].control, 7023);
  EXPECT_EQ((*accessories)[0].entry, "");
  EXPECT_EQ((*accessories)[1].control, 7046);
  EXPECT_EQ((*accessories)[2].entry, "7-Bin Mailbox");
  // Of the input accessories named, the one with the most trays.
  EXPECT_EQ((*accessories)[3].control, 7037);
  EXPECT_EQ((*accessories)[3].entry, "2x500-Sheet Input Tray");
  ASSERT_TRUE(InstalledAccessories("", &problem).has_value());
  EXPECT_TRUE(InstalledAccessories("", &problem)->empty());
  EXPECT_FALSE(InstalledAccessories("duplex,jetpack", &problem).has_value());
  EXPECT_NE(problem.find("jetpack"), std::string::npos);
  EXPECT_FALSE(InstalledAccessories("stapler,mailbox8", &problem).has_value());
  EXPECT_NE(problem.find("output accessory"), std::string::npos);
}

}  // namespace
}  // namespace vel::vocabulary

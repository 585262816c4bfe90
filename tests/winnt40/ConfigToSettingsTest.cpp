// UI_CONFIGTOSETTINGS: what the status agent detected (device group 228 of the printer
// configuration) taken over into the device settings (kDetectedConfiguration), and the round trip
// with the device session's ApplyDetectedConfiguration, its inverse.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBin.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GTray.h"
#include "framework/core/GValueAttribute.h"
#include "tests/winnt40/HostFixture.h"
#include "winnt40/GUIData.h"
#include "winnt40/UIPlugIn.h"

namespace vel::test {
namespace {

namespace key = vel::key;

// Given as the selected option, this makes Device add no options at all to a type-1 device.
constexpr std::uint16_t kNoOptions = 0xFFFF;

// An optional device; a type-1 device gets the options 2 to 6, each with the bins given (none with
// kNoOptions).
GPaperHandlingDevice* Device(const char* name,
                             std::int32_t type,
                             bool installed,
                             std::uint16_t selected = 0,
                             std::vector<std::pair<const char*, std::int16_t>> bins = {},
                             std::int16_t tray_id = 0) {
  // The installed flag is passed on as 1 or 0.
  auto* device = new GPaperHandlingDevice(name, type, 1, installed ? 1 : 0, 0);
  if (type == 1 && selected != kNoOptions) {
    // Options 2 to 6 each get a fresh composite with their own copies of the named bins; a
    // selected value of 0 leaves the device's selection as it was made.
    for (std::uint16_t option = 2; option <= 6; ++option) {
      auto* option_bins = new GAttributeComposite(0);
      for (const auto& [bin_name, bin_id] : bins) {
        option_bins->Add(new GBin(bin_name, bin_id, 0));
      }
      device->AddOption(option, option_bins);
    }
    if (selected != 0) {
      device->SelectOption(selected);
    }
  } else if (type == 0) {
    // A type-0 device gets option 1 holding one tray named after the device with tray_id; any
    // other type gets no options.
    auto* trays = new GAttributeComposite(0);
    trays->Add(new GTray(name, tray_id, 0));
    device->AddOption(1, trays);
  }
  return device;
}

// Tries a value attribute, then a range attribute, and answers -1 when the key is missing or holds
// another type.
std::int32_t ValueOf(const GBaseObject& group, std::uint32_t k) {
  const GBaseObject* found = group.FindByKey(k);
  if (const auto* v = dynamic_cast<const GValueAttribute*>(found)) {
    return v->GetValue();
  }
  if (const auto* r = dynamic_cast<const GRangeAttribute*>(found)) {
    return r->GetValue();
  }
  return -1;
}

std::string StringOf(const GBaseObject& group, std::uint32_t k) {
  const auto* s = dynamic_cast<const GStringAttribute*>(group.FindByKey(k));
  return s != nullptr ? std::string(s->GetValue().Data(), s->GetValue().Length()) : "<none>";
}

// Only string children are collected, in the list's order; the callback returns true for every
// child.
std::vector<std::string> Strings(const GBaseObject* list) {
  std::vector<std::string> names;
  vel::ForEachChild(list, [&](GBaseObject* child) {
    if (const auto* s = dynamic_cast<const GStringAttribute*>(child)) {
      names.emplace_back(s->GetValue().Data(), s->GetValue().Length());
    }
    return true;
  });
  return names;
}

TEST(ConfigToSettingsTest, TakesTheDetectedValuesIntoTheDeviceSettings) {
  struct Case {
    const char* name;
    std::function<void(GAttributeComposite& detected, GAttributeComposite& devices)> make;
    std::function<void(const GAttributeComposite& settings)> check;
  };
  // Every case starts the settings part from values unlike the detected ones (status 1, memory 4,
  // duplex 5, disk 5, option 7, stapler 9, "old input", "Old"), so an unchanged value shows a step
  // was skipped.
  const Case cases[] = {
      {"status other than 2 copies only the status",
       [](GAttributeComposite& detected, GAttributeComposite& devices) {
         // The status 0 given here keeps the default status 2 from being added; with it only the
         // status is taken over, and memory, the first mode and the stapler keep their old 4, "old
         // input" and 9.
         detected.Add(new GValueAttribute(0, key::kStatusAgentAvailable));
         devices.Add(Device("X5102", 0, true));
       },
       [](const GAttributeComposite& settings) {
         EXPECT_EQ(ValueOf(settings, key::kStatusAgentAvailable), 0);
         EXPECT_EQ(ValueOf(settings, key::kDetectedMemory), 4);
         EXPECT_EQ(StringOf(settings, key::kModeFirst), "old input");
         EXPECT_EQ(ValueOf(settings, key::kStaplerInstalled), 9);
       }},
      {"the values and the first input accessory",
       [](GAttributeComposite&, GAttributeComposite& devices) {
         devices.Add(Device("X5102", 0, false));
         devices.Add(Device("X5103", 0, true));
         devices.Add(Device("X5102", 0, true));
       },
       [](const GAttributeComposite& settings) {
         // With status 2 the values come across: memory 24 from the memory range, duplex 1 from
         // the duplex path, copies 0 from collates 0, and a disk count of 3 becomes 1.
         EXPECT_EQ(ValueOf(settings, key::kStatusAgentAvailable), 2);
         EXPECT_EQ(ValueOf(settings, key::kDetectedMemory), 24);
         EXPECT_EQ(ValueOf(settings, key::kDuplexUnitInstalled), 1);
         EXPECT_EQ(ValueOf(settings, key::kDeviceMakesCopies), 0);
         EXPECT_EQ(ValueOf(settings, key::kPrinterHardDisk), 1);
         EXPECT_EQ(Strings(settings.FindByKey(key::kMediaNames)),
                   (std::vector<std::string>{"Plain", "Bond"}));
         EXPECT_EQ(StringOf(settings, key::kModeFirst), "X5101");
         EXPECT_EQ(ValueOf(settings, key::kDetectedTrayFlag), 0);
         EXPECT_EQ(StringOf(settings, key::kModeSecond), "");
         EXPECT_EQ(ValueOf(settings, key::kStaplerInstalled), 0);
       }},
      {"the envelope feeder",
       [](GAttributeComposite&, GAttributeComposite& devices) {
         devices.Add(Device("X5104", 0, true));
       },
       [](const GAttributeComposite& settings) {
         // With the envelope feeder installed the tray flag is 1 and the first mode is left empty.
         EXPECT_EQ(ValueOf(settings, key::kDetectedTrayFlag), 1);
         EXPECT_EQ(StringOf(settings, key::kModeFirst), "");
       }},
      {"option 3 of the stapler mailbox",
       [](GAttributeComposite&, GAttributeComposite& devices) {
         // Option 3 is selected; of its three bins only "Bin 1" and "Bin 2" are listed, the
         // "Face-Up" bin is left out, and the stapler shows as installed.
         devices.Add(Device("X5108", 1, true, 3, {{"Bin 1", 4}, {"Face-Up", 2}, {"Bin 2", 17}}));
       },
       [](const GAttributeComposite& settings) {
         EXPECT_EQ(StringOf(settings, key::kModeSecond), "X5108");
         EXPECT_EQ(ValueOf(settings, key::kDetectedOption), 4);
         EXPECT_EQ(Strings(settings.FindByKey(key::kOutputBinNames)),
                   (std::vector<std::string>{"Bin 1", "Bin 2"}));
         EXPECT_EQ(ValueOf(settings, key::kStaplerInstalled), 1);
       }},
      {"two output accessories: the first installed one",
       [](GAttributeComposite&, GAttributeComposite& devices) {
         // The uninstalled first accessory is passed over and the second, with option 6, is taken;
         // the third, though installed, is not, so its bin "Second" never appears.
         devices.Add(Device("X5108", 1, false, 2, {{"Skipped", 5}}));
         devices.Add(Device("X5105", 1, true, 6, {{"First", 5}}));
         devices.Add(Device("X5106", 1, true, 2, {{"Second", 6}}));
       },
       [](const GAttributeComposite& settings) {
         EXPECT_EQ(StringOf(settings, key::kModeSecond), "X5105");
         EXPECT_EQ(ValueOf(settings, key::kDetectedOption), 1);
         EXPECT_EQ(Strings(settings.FindByKey(key::kOutputBinNames)),
                   std::vector<std::string>{"First"});
         EXPECT_EQ(ValueOf(settings, key::kStaplerInstalled), 0);
       }},
      {"an option without a mode leaves the mode",
       [](GAttributeComposite&, GAttributeComposite& devices) {
         // This device has no options, so the detected option keeps its old 7 while the second
         // mode still takes the device's name.
         devices.Add(Device("X5106", 1, true, kNoOptions));
       },
       [](const GAttributeComposite& settings) {
         EXPECT_EQ(StringOf(settings, key::kModeSecond), "X5106");
         EXPECT_EQ(ValueOf(settings, key::kDetectedOption), 7);
       }},
      {"missing attributes skip their steps",
       [](GAttributeComposite& detected, GAttributeComposite&) {
         // These keys have not been added yet, so nothing is removed here; they are kept out by
         // the name test below, which only this case's leading 'm' meets.
         delete detected.RemoveByKey(key::kDeviceDuplexPath);
         delete detected.RemoveByKey(key::kMediaNames);
         delete detected.RemoveByKey(key::kDeviceDiskCount);
       },
       [](const GAttributeComposite& settings) {
         // With no duplex path, media names or disk count, the old 5, "Old" and 5 remain, memory
         // still becomes 24, and with no accessories the first mode is empty.
         EXPECT_EQ(ValueOf(settings, key::kDuplexUnitInstalled), 5);
         EXPECT_EQ(Strings(settings.FindByKey(key::kMediaNames)), std::vector<std::string>{"Old"});
         EXPECT_EQ(ValueOf(settings, key::kPrinterHardDisk), 5);
         EXPECT_EQ(ValueOf(settings, key::kDetectedMemory), 24);
         EXPECT_EQ(StringOf(settings, key::kModeFirst), "");
       }},
  };
  // Each case builds a fresh configuration whose device group holds the detected values and the
  // case's accessories.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GAttributeComposite configuration(key::kPeripheralConfiguration);
    auto* detected = new GAttributeComposite(key::kDeviceGroup);
    auto* devices = new GAttributeComposite(key::kPaperHandlingDevices);
    c.make(*detected, *devices);
    // Status 2 is added unless the case supplied its own.
    if (detected->FindByKey(key::kStatusAgentAvailable) == nullptr) {
      detected->Add(new GValueAttribute(2, key::kStatusAgentAvailable));
    }
    detected->Add(new GRangeAttribute(4, 132, 4, 24, key::kDeviceMemory));
    // Only the case named "missing attributes..." begins with 'm', so only it goes without the
    // duplex path, disk count and media names.
    if (c.name[0] != 'm') {
      detected->Add(new GValueAttribute(1, key::kDeviceDuplexPath));
      detected->Add(new GValueAttribute(3, key::kDeviceDiskCount));
      auto* names = new GAttributeComposite(key::kMediaNames);
      names->Add(new GStringAttribute("Plain", 0));
      names->Add(new GStringAttribute("Bond", 0));
      detected->Add(names);
    }
    // Collates is always 0, and the accessory list goes in last, after the case has filled it.
    detected->Add(new GValueAttribute(0, key::kDeviceCollates));
    detected->Add(devices);
    configuration.Add(detected);

    GAttributeComposite settings(0);
    // The settings hold only the detected-configuration part with its old values, and the checks
    // run on this part.
    auto* part = new GAttributeComposite(key::kDetectedConfiguration);
    part->Add(new GValueAttribute(1, key::kStatusAgentAvailable));
    part->Add(new GValueAttribute(4, key::kDetectedMemory));
    part->Add(new GValueAttribute(5, key::kDuplexUnitInstalled));
    part->Add(new GValueAttribute(5, key::kPrinterHardDisk));
    part->Add(new GValueAttribute(7, key::kDetectedOption));
    part->Add(new GValueAttribute(9, key::kStaplerInstalled));
    part->Add(new GStringAttribute("old input", key::kModeFirst));
    auto* old_names = new GAttributeComposite(key::kMediaNames);
    old_names->Add(new GStringAttribute("Old", 0));
    part->Add(old_names);
    settings.Add(part);

    // Only the configuration and the settings are set; no printer object is given.
    GUIData data;
    data.configuration = &configuration;
    data.settings = &settings;
    EXPECT_EQ(UI_CONFIGTOSETTINGS(&data), 0);
    c.check(*part);
  }
  // A null argument also answers 0.
  EXPECT_EQ(UI_CONFIGTOSETTINGS(nullptr), 0);
}

// Detected values applied to a printer's configuration by the device session come back
// unchanged through UI_CONFIGTOSETTINGS.
class ConfigRoundTripTest : public HostFixture {};

TEST_F(ConfigRoundTripTest, ApplyDetectedConfigurationAndBack) {
  // The printer's own configuration is used, so the device group already holds the attributes the
  // module's model defines.
  GUIDriverObject& object = MakeObject(Open(u"Vel Laser"));
  GConfiguration* configuration = object.GetPrinterConfiguration();
  ASSERT_NE(configuration, nullptr);
  GBaseObject* group = configuration->FindByKey(key::kDeviceGroup);
  ASSERT_NE(group, nullptr);
  // The accessories of the detected names, and the status the agent leaves.
  delete group->RemoveByKey(key::kPaperHandlingDevices);
  auto* devices = new GAttributeComposite(key::kPaperHandlingDevices);
  devices->Add(Device("X5102", 0, false, 0, {}, 20));
  devices->Add(Device("X5104", 0, false, 0, {}, 5));
  devices->Add(Device("X5105", 1, false, 0, {{"Bin 1", 4}, {"Bin 2", 5}}));
  devices->Add(Device("X5108", 1, false, 0, {{"Bin A", 6}}));
  static_cast<GAttributeComposite*>(group)->Add(devices);
  auto* status = dynamic_cast<GValueAttribute*>(group->FindByKey(key::kStatusAgentAvailable));
  ASSERT_NE(status, nullptr);
  status->SetValue(2);

  // These detected values are applied to the configuration, and ApplyDetectedConfiguration must
  // answer 1.
  GAttributeComposite detected(key::kDetectedConfiguration);
  detected.Add(new GValueAttribute(2, key::kStatusAgentAvailable));
  detected.Add(new GValueAttribute(16, key::kDetectedMemory));
  detected.Add(new GValueAttribute(1, key::kDuplexUnitInstalled));
  detected.Add(new GValueAttribute(0, key::kDeviceMakesCopies));
  detected.Add(new GValueAttribute(1, key::kPrinterHardDisk));
  detected.Add(new GStringAttribute("X5102", key::kModeFirst));
  detected.Add(new GStringAttribute("X5108", key::kModeSecond));
  detected.Add(new GValueAttribute(3, key::kDetectedOption));
  detected.Add(new GValueAttribute(1, key::kDetectedTrayFlag));
  ASSERT_EQ(object.ApplyDetectedConfiguration(&detected), 1);

  GAttributeComposite settings(0);
  // The part starts empty this time, so every value checked below must have been written by
  // UI_CONFIGTOSETTINGS.
  auto* part = new GAttributeComposite(key::kDetectedConfiguration);
  settings.Add(part);
  GUIData data;
  data.printer = &object;
  data.configuration = configuration;
  data.settings = &settings;
  EXPECT_EQ(UI_CONFIGTOSETTINGS(&data), 0);
  for (const std::uint32_t k :
       {key::kStatusAgentAvailable, key::kDetectedMemory, key::kDuplexUnitInstalled,
        key::kDeviceMakesCopies, key::kPrinterHardDisk, key::kDetectedOption,
        key::kDetectedTrayFlag}) {
    // Each number read back must equal the one applied.
    EXPECT_EQ(ValueOf(*part, k), ValueOf(detected, k)) << k;
  }
  EXPECT_EQ(StringOf(*part, key::kModeFirst), "X5102");
  EXPECT_EQ(StringOf(*part, key::kModeSecond), "X5108");
  // The stapler and the bin "Bin A" were never among the detected values; they come back from
  // X5108, the accessory named in the second mode.
  EXPECT_EQ(ValueOf(*part, key::kStaplerInstalled), 1);
  EXPECT_EQ(Strings(part->FindByKey(key::kOutputBinNames)), std::vector<std::string>{"Bin A"});
}

}  // namespace
}  // namespace vel::test

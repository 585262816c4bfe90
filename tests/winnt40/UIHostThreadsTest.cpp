// Driver objects of several printers on several threads: each thread makes settings and reads and
// writes printer data of its own printer, and two more share one printer (each with its own
// object, as the driver server hands out one object per open).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/GDocumentSettings.h"
#include "framework/core/GAttributeComposite.h"
#include "tests/winnt40/HostFixture.h"

namespace {

using vel::test::HostFixture;

class UIHostThreadsTest : public HostFixture {};

TEST_F(UIHostThreadsTest, PrintersOfTheirOwnAndOneSharedPrinter) {
  constexpr int kOwn = 8;
  std::vector<std::u16string> names;
  for (int i = 0; i < kOwn; ++i) {
    names.push_back(u"Laser " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    AddPrinter(names.back());
  }
  names.push_back(u"Vel Laser");
  names.push_back(u"Vel Laser");
  std::vector<GUIDriverObject*> objects;
  for (const std::u16string& name : names) {
    objects.push_back(&MakeObject(Open(name, PRINTER_ALL_ACCESS), name));
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < objects.size(); ++t) {
    threads.emplace_back([&, t] {
      GUIDriverObject& object = *objects[t];
      const RWWString value_name = RWWString(u"Thread") + RWWString(std::to_string(t).c_str());
      for (int round = 0; round < 5; ++round) {
        if (object.Initialise(nullptr) != 1) {
          ++failures;
        }
        const std::unique_ptr<GAttributeComposite> settings(object.CreateDefaultAttributes());
        if (!settings || object.SaveSettings(settings.get(), 1) != 1) {
          ++failures;
        }
        const std::unique_ptr<GAttributeComposite> restored(
            object.GetDocumentSettings()->RestoreSettings());
        if (!restored) {
          ++failures;
        }
        const auto number = static_cast<std::uint32_t>(t * 100 + round);
        if (services_->SetPrinterDataNumber(&object, value_name, number) != 1 ||
            services_->GetPrinterDataNumber(&object, value_name, 0) != number) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace

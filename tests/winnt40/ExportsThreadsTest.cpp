// velui's exports on many threads at once: document DCs of their own printer handles beside
// capability questions; the table and the pin stay consistent.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/loader.h"
#include "platform/win32/winspool.h"
#include "tests/winnt40/VeluiFixture.h"
#include "winnt40/nt40qddi.h"

namespace {

class ExportsThreadsTest : public vel::test::VeluiFixture {};

TEST_F(ExportsThreadsTest, DocumentDcsAndCapabilitiesOnEightThreads) {
  constexpr int kThreads = 8;
  constexpr int kJobs = 3;
  std::vector<HANDLE> printers;
  for (int i = 0; i < kThreads; ++i) {
    printers.push_back(OpenPrinter());
  }
  // The load count is taken after all printers are open and before any worker starts, so the check
  // at the end shows that the worker threads' calls leave the module's count as they found it.
  const int loads = vel::platform::ModuleLoadCount(velui_);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each worker captures its index t by value and the rest by reference, and writes only
    // failures[t], so the shared vector needs no lock. Each worker also uses only its own printer
    // handle from printers.
    threads.emplace_back([&, t] {
      std::u16string name = Name();
      HANDLE printer = printers[t];
      for (int job = 0; job < kJobs; ++job) {
        DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, nullptr, FALSE};
        DEVMODEW* out = nullptr;
        // CREATEDCPRE must return 1 on every job; any other result is counted as a failure rather
        // than stopping the thread, so every thread still runs all its jobs.
        if (DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, &pre, 0, &out) != 1) {
          ++failures[t];
        }
        DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
        DOCINFOW* pointer = &info;
        // STARTDOC takes the address of a DOCINFOW pointer, not the DOCINFOW itself, hence the
        // extra pointer variable.
        DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOC, 0, &pointer, 0, nullptr);
        DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr);
        for (int page = 0; page < 2; ++page) {
          DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr);
          if (DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr) !=
              1) {
            ++failures[t];
          }
          // DC_SIZE is asked between the page events of a live document DC, so capability queries
          // run while other threads' DCs are in use; every call must answer 220.
          if (DrvDeviceCapabilities(printer, name.data(), DC_SIZE, nullptr, nullptr) != 220) {
            ++failures[t];
          }
        }
        DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
        // Each of the kThreads × kJobs = 24 jobs ends with DELETEDC. This is what should bring the
        // DC count to 0 and clear the pin checked after the joins.
        DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
      }
    });
  }
  // All threads are joined before any check, so the failures vector and the module state are read
  // only after every worker has finished.
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
  }
  EXPECT_EQ(vel::velui::DocumentDcCount(), 0u);
  EXPECT_EQ(vel::velui::PinnedModule(), nullptr);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads);
}

}  // namespace

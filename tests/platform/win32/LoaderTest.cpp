// The module loader of the Win32 stand-in over virtual modules and a module shared library.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/profile.h"
#include "platform/win32/text.h"
#include "platform/win32/winreg.h"
#include "platform/win32/winspool.h"
#include "VelTargetPaths.h"

namespace {

using vel::platform::VirtualModule;

// One call seen by RecordingEntry: the handle it got and the reason. Tests use it to check the
// order of attach and detach, and that both name the same module.
struct EntryCall {
  HINSTANCE module;
  DWORD reason;
};
// Shared by the fixture and RecordingEntry. SetUp clears it, so each test sees only the entry
// calls caused by its own loads.
std::vector<EntryCall> entry_calls;
// What RecordingEntry answers to DLL_PROCESS_ATTACH. A test sets it to FALSE to make the loader
// see a refused attach, and SetUp puts it back to TRUE.
BOOL attach_answer = TRUE;

// Entry point of the virtual module. It records every call, answers attach_answer only for
// DLL_PROCESS_ATTACH and TRUE for every other reason, and expects the reserved argument to be null
// on each call.
BOOL RecordingEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
  EXPECT_EQ(reserved, nullptr);
  entry_calls.push_back({module, reason});
  return reason == DLL_PROCESS_ATTACH ? attach_answer : TRUE;
}

// Export of the virtual module; its fixed result shows that GetProcAddress returned this very
// function.
int Answer42() {
  return 42;
}

class Win32LoaderTest : public testing::Test {
 protected:
  // Registers the virtual module again before each test because TearDown's ResetLoaderFixture
  // removes it. The full Windows path given here is what later loads match, by base name or by the
  // whole path.
  void SetUp() override {
    entry_calls.clear();
    attach_answer = TRUE;
    VirtualModule hook;
    hook.path = u"C:\\WINNT\\System32\\qzkeys32.dll";
    hook.entry = RecordingEntry;
    // Registered under exactly "JobStart"; GetProcAddress compares export names with case, as
    // MissingModulesAndExports checks.
    hook.Export("JobStart", &Answer42);
    vel::platform::RegisterVirtualModule(hook);
  }
  void TearDown() override {
    // Drops registered modules and their load counts so nothing carries into the next test;
    // ClearFailures drops any forced failures a test set.
    vel::platform::ResetLoaderFixture();
    vel::platform::ClearFailures();
  }
};

// Each of the four LoadLibraryW calls adds one to the load count. The entry runs with
// DLL_PROCESS_ATTACH only on the first, and with DLL_PROCESS_DETACH only when the fourth
// FreeLibrary takes the count from 1 to 0.
TEST_F(Win32LoaderTest, CountsLoadsAndCallsTheEntryOnFirstLoadAndLastFree) {
  HMODULE first = LoadLibraryW(u"qzkeys32.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadLibraryW(u"QZKEYS32"), first);  // ".dll" optional, case ignored
  EXPECT_EQ(LoadLibraryW(u"c:\\winnt\\system32\\QZKEYS32.DLL"), first);  // by its own path
  // Forward slashes find the same module as backslashes.
  EXPECT_EQ(LoadLibraryW(u"C:/WINNT/System32/qzkeys32.dll"), first);
  EXPECT_EQ(vel::platform::ModuleLoadCount(first), 4);
  ASSERT_EQ(entry_calls.size(), 1u);
  EXPECT_EQ(entry_calls[0].module, first);
  EXPECT_EQ(entry_calls[0].reason, DLL_PROCESS_ATTACH);
  EXPECT_EQ(GetModuleHandleW(u"qzkeys32.dll"), first);
  EXPECT_EQ(vel::platform::ModuleLoadCount(first), 4);  // GetModuleHandleW does not count

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  // Three frees take the count from 4 to 1, so no detach yet.
  EXPECT_EQ(entry_calls.size(), 1u);
  EXPECT_TRUE(FreeLibrary(first));
  ASSERT_EQ(entry_calls.size(), 2u);
  EXPECT_EQ(entry_calls[1].module, first);
  EXPECT_EQ(entry_calls[1].reason, DLL_PROCESS_DETACH);
  EXPECT_EQ(vel::platform::ModuleLoadCount(first), 0);
  // Cleared so the next check sees only the error set by this failing FreeLibrary.
  SetLastError(0);
  // After the last free the handle names no loaded module, so a fifth free fails.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetModuleHandleW(u"qzkeys32.dll"), nullptr);
}

// A FALSE from the attach makes the load fail with ERROR_DLL_INIT_FAILED, and the loader still
// sends DLL_PROCESS_DETACH to the same handle before dropping the module.
TEST_F(Win32LoaderTest, RefusedAttachDetachesAndUnloads) {
  attach_answer = FALSE;
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"qzkeys32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  ASSERT_EQ(entry_calls.size(), 2u);
  EXPECT_EQ(entry_calls[0].reason, DLL_PROCESS_ATTACH);
  EXPECT_EQ(entry_calls[1].reason, DLL_PROCESS_DETACH);
  EXPECT_EQ(entry_calls[0].module, entry_calls[1].module);
  EXPECT_EQ(GetModuleHandleW(u"qzkeys32.dll"), nullptr);
  // A later load starts afresh.
  attach_answer = TRUE;
  HMODULE module = LoadLibraryW(u"qzkeys32.dll");
  ASSERT_NE(module, nullptr);
  // The count is 1, not 2, because the refused load left nothing behind.
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 1);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Win32LoaderTest, MissingModulesAndExports) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Forces loads of this name to fail as if the module were missing. The name here has another
  // case and ".dll" while the load below has neither, so the forced failure matches names the way
  // the loader does.
  vel::platform::FailModuleLoad(u"QZKEYS32.DLL");
  EXPECT_EQ(LoadLibraryW(u"qzkeys32"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Resetting the loader drops the forced failure but also removes the virtual module; calling
  // SetUp again registers it and clears entry_calls.
  vel::platform::ResetLoaderFixture();
  SetUp();

  HMODULE module = LoadLibraryW(u"qzkeys32");
  ASSERT_NE(module, nullptr);
  // The export is called through a pointer of its own function type.
  auto job_start = reinterpret_cast<int (*)()>(GetProcAddress(module, "JobStart"));
  ASSERT_NE(job_start, nullptr);
  EXPECT_EQ(job_start(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "jobstart"), nullptr);  // exact names
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Win32LoaderTest, ForcedFailuresAreLogged) {
  vel::platform::ClearCallLog();
  // LoadLibraryW is made to fail through FailCalls. The failure comes before the module is
  // reached, so the entry never runs, and the call log still gets a line for the call.
  vel::platform::FailCalls("LoadLibraryW", 0, 1);
  EXPECT_EQ(LoadLibraryW(u"qzkeys32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(entry_calls.empty());
  const auto log = vel::platform::CallLogSnapshot();
  ASSERT_FALSE(log.empty());
  // The log line holds the call's argument, its null result and the last error it set.
  EXPECT_EQ(log.back(), "LoadLibraryW(qzkeys32.dll) = null error 8");
}

// GetModuleFileNameW copies the registered Windows path. With room it returns the length without
// the NUL, 30 here. With an 8-character buffer it writes 7 characters plus a NUL, returns the
// buffer size 8 and sets ERROR_INSUFFICIENT_BUFFER.
TEST_F(Win32LoaderTest, ModuleFileNameIsTheWindowsPathCutAtTheBuffer) {
  HMODULE module = LoadLibraryW(u"qzkeys32");
  ASSERT_NE(module, nullptr);
  WCHAR path[64];
  const std::u16string full = u"C:\\WINNT\\System32\\qzkeys32.dll";
  EXPECT_EQ(GetModuleFileNameW(module, path, 64), full.size());
  EXPECT_EQ(std::u16string(path), full);
  WCHAR short_path[8];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(module, short_path, 8), 8u);
  EXPECT_EQ(std::u16string(short_path), full.substr(0, 7));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // A null module means the process image, whose path is set here; "C:\tools\host.exe" is 17
  // characters.
  vel::platform::SetProcessImagePath(u"C:\\tools\\host.exe");
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 64), 17u);
  EXPECT_EQ(std::u16string(path), u"C:\\tools\\host.exe");
  // GetModuleHandleW(nullptr) gives the same non-null handle on every call.
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Win32LoaderTest, SharedLibraryFromTheModuleFolder) {
  // Maps the Windows folder "C:\drivers" onto the build's module directory. A load by base name
  // and a load by full Windows path, spelled in different case, then resolve to one handle for the
  // real shared library.
  vel::platform::SetModuleFolder(VEL_TEST_MODULE_DIR, u"C:\\drivers");
  HMODULE module = LoadLibraryW(u"VEL_WIN32_TEST_MODULE.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadLibraryW(u"C:\\drivers\\vel_win32_test_module.dll"), module);
  auto attach_calls = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModuleAttachCalls"));
  auto own_handle =
      reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(module, "TestModuleOwnHandle"));
  ASSERT_NE(attach_calls, nullptr);
  ASSERT_NE(own_handle, nullptr);
  // The library counts its own attaches; 1 after two loads shows its entry ran only on the first.
  EXPECT_EQ(attach_calls(), 1);
  // The handle the library received in its entry is the one LoadLibraryW returned.
  EXPECT_EQ(own_handle(), module);
  // The module reaches the host's platform: its last error is the host's.
  auto set_last_error =
      reinterpret_cast<void (*)(DWORD)>(GetProcAddress(module, "TestModuleSetLastError"));
  ASSERT_NE(set_last_error, nullptr);
  set_last_error(4321);
  EXPECT_EQ(GetLastError(), 4321u);
  // And its printers: a value written in the module is in the host's store.
  vel::platform::spooler::ResetStore();
  vel::platform::spooler::PrinterRecord record;
  record.name = u"QZ 6400";
  ASSERT_TRUE(vel::platform::spooler::PutPrinter(record));
  std::u16string printer_name = u"QZ 6400";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(printer_name.data(), &printer, &defaults));
  auto write_data =
      reinterpret_cast<DWORD (*)(HANDLE)>(GetProcAddress(module, "TestModuleWritePrinterData"));
  ASSERT_NE(write_data, nullptr);
  EXPECT_EQ(write_data(printer), ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), 1234u);
  std::u16string value_name = u"RegWriteTest";
  DWORD type = 0;
  DWORD value = 0;
  DWORD needed = 0;
  // Reading the value back through the host's own handle gives 1, so the library and the host
  // share one printer store.
  EXPECT_EQ(GetPrinterDataW(printer, value_name.data(), &type, reinterpret_cast<LPBYTE>(&value), 4,
                            &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(ClosePrinter(printer));
  vel::platform::spooler::ResetStore();
  // Only the module's own exports, not what it reaches through its dependencies.
  EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "Entry"), nullptr);  // not exported

  WCHAR path[64];
  GetModuleFileNameW(module, path, 64);
  // The file name is the folder's Windows path joined with the name as the first load spelled it,
  // not the later lowercase spelling.
  EXPECT_EQ(std::u16string(path), u"C:\\drivers\\VEL_WIN32_TEST_MODULE.DLL");
  // Two frees match the two loads and bring the count to 0.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), 0);
}

}  // namespace

namespace {

// Counters for CountingEntry. They are atomic because the entry may run on any of the threads.
std::atomic<int> attaches{0};
std::atomic<int> detaches{0};

// Counts attaches and detaches; any reason other than attach counts as a detach.
BOOL CountingEntry(HINSTANCE, DWORD reason, LPVOID) {
  (reason == DLL_PROCESS_ATTACH ? attaches : detaches).fetch_add(1);
  return TRUE;
}

// Loads, frees, resource and registry reads from eight threads at once.
TEST(Win32LoaderThreadsTest, LoadFreeAndReadFromManyThreads) {
  VirtualModule module;
  module.path = u"C:\\WINNT\\System32\\shared.dll";
  module.entry = CountingEntry;
  vel::platform::RegisterVirtualModule(module);
  // This pinned load keeps the count at 1 or more while the threads run, so their load and free
  // pairs never reach zero. Attach and detach therefore each run once, at this load and at the
  // final free.
  HMODULE pinned = LoadLibraryW(u"shared.dll");
  ASSERT_NE(pinned, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&failures] {
      for (int round = 0; round < 100; ++round) {
        // Each round loads, reads the file name, opens and closes a registry key, reads a profile
        // value and frees. A failure in any step counts once, and the loop goes on.
        HMODULE handle = LoadLibraryW(u"SHARED");
        WCHAR path[64];
        HKEY key = nullptr;
        if (handle == nullptr || GetModuleFileNameW(handle, path, 64) == 0 ||
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                          0, KEY_READ, &key) != 0 ||
            RegCloseKey(key) != 0 || GetProfileIntA("intl", "iCountry", 0) != 1 ||
            !FreeLibrary(handle)) {
          failures.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
  // All 800 loads made by the threads were freed; only the pinned load remains.
  EXPECT_EQ(vel::platform::ModuleLoadCount(pinned), 1);
  EXPECT_TRUE(FreeLibrary(pinned));
  EXPECT_EQ(attaches.load(), 1);
  EXPECT_EQ(detaches.load(), 1);
  // This is not a fixture test, so it resets the loader itself.
  vel::platform::ResetLoaderFixture();
}

}  // namespace

// The recording stand-in for the per-job hook module.
#include "tests/support/FakeJobHook.h"

#include <mutex>

#include "platform/win32/loader.h"
#include "winnt40/GJobHookLibrary.h"

namespace vel::test {
namespace {

// A function-local static is built on first use, so recording works whatever order the files'
// globals are initialised in.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::vector<FakeJobHookCall>& Calls() {
  static std::vector<FakeJobHookCall> calls;
  return calls;
}
// Set by RegisterFakeJobHook and returned by both job-start entries.
std::uint32_t g_job_handle = 0;

// A null argument is recorded as "(null)", so tests can tell it apart from an empty string.
std::u16string Text(const char16_t* s) { return s != nullptr ? std::u16string(s) : u"(null)"; }

void Record(FakeJobHookCall call) {
  std::lock_guard<std::mutex> guard(Lock());
  Calls().push_back(std::move(call));
}

// A null record pointer gives an empty vector rather than a copy.
std::vector<std::uint8_t> Bytes(const void* p, std::size_t n) {
  if (p == nullptr) {
    return {};
  }
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::vector<std::uint8_t>(b, b + n);
}

// The entry points have exactly the types the driver calls them through (a call through a pointer
// of another function type is undefined, even where only a pointer parameter differs).
DWORD BeginJobEx(const char16_t* application, const char16_t* document, const char16_t* printer,
                 const char16_t* output, const char16_t* output_again, JobHookRecord* record) {
  // Only the first 32 bytes of the job record are captured.
  Record({"ksBeginJobEx",
          {Text(application), Text(document), Text(printer), Text(output), Text(output_again)},
          Bytes(record, 32)});
  return g_job_handle;
}

DWORD BeginJob(const char16_t* document, const char16_t* output, const char16_t* output_again,
               JobHookRecord* record) {
  Record({"ksBeginJob", {Text(document), Text(output), Text(output_again)}, Bytes(record, 32)});
  return g_job_handle;
}

// Captures the first 16 bytes of the page record and always answers 1.
DWORD EndPage(DWORD job, PageHookRecord* record) {
  FakeJobHookCall call{"ksEndPage", {}, Bytes(record, 16)};
  call.job = job;
  Record(call);
  return 1;
}

DWORD EndJob(DWORD job, DWORD aborted) {
  FakeJobHookCall call{"ksEndJob"};
  call.job = job;
  call.aborted = aborted;
  Record(call);
  return 1;
}

}  // namespace

// Drops earlier calls, then exports only the entries enabled in the options. This lets a test
// present a module that lacks some entry points.
void RegisterFakeJobHook(const FakeJobHookOptions& options) {
  ClearFakeJobHookCalls();
  g_job_handle = options.job_handle;
  vel::platform::VirtualModule module;
  module.path = u"C:\\WINNT\\System32\\qzkeys32.dll";
  if (options.begin_job_ex) {
    module.Export("ksBeginJobEx", &BeginJobEx);
  }
  if (options.begin_job) {
    module.Export("ksBeginJob", &BeginJob);
  }
  if (options.end_page) {
    module.Export("ksEndPage", &EndPage);
  }
  if (options.end_job) {
    module.Export("ksEndJob", &EndJob);
  }
  vel::platform::RegisterVirtualModule(module);
}

// Returns a copy taken under the lock, so the caller can inspect it while entries may still be
// recording.
std::vector<FakeJobHookCall> FakeJobHookCalls() {
  std::lock_guard<std::mutex> guard(Lock());
  return Calls();
}

void ClearFakeJobHookCalls() {
  std::lock_guard<std::mutex> guard(Lock());
  Calls().clear();
}

}  // namespace vel::test

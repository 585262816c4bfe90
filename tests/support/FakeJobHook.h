// A stand-in for the per-job hook module "qzkeys32.dll": a virtual module that exports any subset
// of its four entry points and records every call with the bytes of the records it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel::test {

struct FakeJobHookCall {
  std::string entry;              // "ksBeginJobEx", "ksBeginJob", "ksEndPage", "ksEndJob"
  std::vector<std::u16string> strings;  // the string arguments in order
  std::vector<std::uint8_t> record;     // the job or page record's bytes
  std::uint32_t job = 0;                // the job handle passed (page and job end)
  std::uint32_t aborted = 0;            // ksEndJob's flag
};

struct FakeJobHookOptions {
  bool begin_job_ex = true;
  bool begin_job = true;
  bool end_page = true;
  bool end_job = true;
  std::uint32_t job_handle = 0x5150;  // what the job starts answer; 0 refuses the job
};

// Registers "qzkeys32.dll" in the driver folder (replacing an earlier one) and clears the calls.
void RegisterFakeJobHook(const FakeJobHookOptions& options = {});
std::vector<FakeJobHookCall> FakeJobHookCalls();
void ClearFakeJobHookCalls();

}  // namespace vel::test
